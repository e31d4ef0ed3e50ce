#include "conversion/OfficeChecks.h"

#include <exception>
#include <memory>

#include "conversion/Engines.h"

namespace quillore {

OfficeStatus probeOffice(ProbeDetail detail)
{
    OfficeStatus status;
    OfficeEngine& engine = officeEngine();
    try {
        status.product = QString::fromStdString(engine.productName());
    } catch (...) {
    }
    std::unique_ptr<OfficeApplication> application;
    try {
        application = engine.create();
    } catch (const std::exception& e) {
        status.reason = QString::fromStdString(e.what());
    } catch (...) {
        status.reason = QStringLiteral("The office program could not be started.");
    }
    if (!application) {
        if (status.reason.isEmpty())
            status.reason = QStringLiteral("The office program could not be started.");
        return status;
    }
    status.available = true;
    if (detail == ProbeDetail::WithVersion) {
        try {
            status.version = QString::fromStdString(application->version());
        } catch (...) {
        }
    }
    try {
        application->quit();
    } catch (...) {
    }
    return status;
}

} // namespace quillore
