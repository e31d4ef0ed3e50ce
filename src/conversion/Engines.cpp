#include "conversion/Engines.h"

#include <memory>

#include "conversion/native/NativeEngine.h"

namespace quillore {

namespace {

OfficeEngine* g_engine = nullptr;

// Made on first use and kept for the life of the process, so that the office program is
// looked for, and its profile set up, once.
OfficeEngine& defaultEngine()
{
    // Word files that only need their template mark changed never reach the office program.
    static NativeEngine nativeFirst(defaultOfficeProgram());
    return nativeFirst;
}

} // namespace

OfficeEngine& defaultOfficeProgram()
{
    static const std::unique_ptr<OfficeEngine> office = makeDefaultOffice();
    return *office;
}

OfficeEngine& officeEngine()
{
    return g_engine ? *g_engine : defaultEngine();
}

void setOfficeEngine(OfficeEngine* engine)
{
    g_engine = engine;
}

} // namespace quillore
