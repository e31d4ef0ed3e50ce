#include "conversion/Engines.h"

#include "conversion/engines/LibreOfficeEngine.h"
#include "conversion/engines/NativeEngine.h"

namespace quillore {

namespace {

OfficeEngine* g_engine = nullptr;

// Made on first use and kept for the life of the process, so that the office program is
// looked for, and its profile set up, once.
OfficeEngine& defaultEngine()
{
#ifdef _WIN32
    // Windows: Word when it is installed, with LibreOffice as the fallback.
#endif
    static LibreOfficeEngine libreOffice;
    // Word files that only need their template mark changed never reach the office program.
    static NativeEngine nativeFirst(libreOffice);
    return nativeFirst;
}

} // namespace

OfficeEngine& officeEngine() { return g_engine ? *g_engine : defaultEngine(); }

void setOfficeEngine(OfficeEngine* engine) { g_engine = engine; }

} // namespace quillore
