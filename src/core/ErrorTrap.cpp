/*
 * Turns a caught exception into report text and hands it, with the trap's location and current
 * step number, to the calling thread's error sink.
 */
#include "core/ErrorTrap.h"

#include <stdexcept>

#include "core/ErrorReport.h"
#include "platform/AppError.h"

namespace quillore {

QString describeException(std::exception_ptr error)
{
    try {
        // Rethrowing lets the catch clauses sort the stored exception; the first one that matches
        // wins.
        std::rethrow_exception(error);
    } catch (const AppError& e) {
        return e.description();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown failure");
    }
}

void ErrorTrap::report(std::exception_ptr error)
{
    ShowErrorReport(m_location, m_line, describeException(error));
}

} // namespace quillore
