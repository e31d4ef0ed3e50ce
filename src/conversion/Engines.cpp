#include "conversion/Engines.h"

#include <atomic>
#include <cstdlib>
#include <memory>

#include "conversion/native/NativeEngine.h"
#include "platform/Processes.h"

namespace quillore {

namespace {

// Read by conversions on several threads of the command line.
std::atomic<OfficeEngine*> g_engine{nullptr};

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
    // Never destroyed: at exit the office runtime's own statics may be gone already, so the
    // program's workers are ended the way every termination request ends them, without a
    // word to the office.
    static OfficeEngine* const office = [] {
        std::atexit(runTerminationCleanupsNow);
        return makeDefaultOffice().release();
    }();
    return *office;
}

OfficeEngine& officeEngine()
{
    OfficeEngine* engine = g_engine.load();
    return engine ? *engine : defaultEngine();
}

void setOfficeEngine(OfficeEngine* engine)
{
    g_engine = engine;
}

} // namespace quillore

namespace quillore {

void setOfficePoolSize(int workers)
{
    defaultOfficeProgram().setParallelConversions(workers);
}

} // namespace quillore
