#include "conversion/Engines.h"

#include "conversion/engines/LibreOfficeEngine.h"
#include "conversion/engines/NativeEngine.h"
#ifdef _WIN32
#include "conversion/engines/WordEngine_win.h"
#endif

#include <memory>

namespace quillore {

namespace {

OfficeEngine* g_engine = nullptr;

// Made on first use and kept for the life of the process, so that the office program is
// looked for, and its profile set up, once.
OfficeEngine& defaultEngine()
{
#ifdef _WIN32
    // Word first; LibreOffice serves once Word cannot be created.
    static const std::unique_ptr<OfficeEngine> office =
        makeWordEngine(std::make_unique<LibreOfficeEngine>());
#else
    static const std::unique_ptr<OfficeEngine> office = std::make_unique<LibreOfficeEngine>();
#endif
    // Word files that only need their template mark changed never reach the office program.
    static NativeEngine nativeFirst(*office);
    return nativeFirst;
}

} // namespace

OfficeEngine& officeEngine() { return g_engine ? *g_engine : defaultEngine(); }

void setOfficeEngine(OfficeEngine* engine) { g_engine = engine; }

} // namespace quillore
