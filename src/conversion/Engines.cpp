#include "conversion/Engines.h"

#include <atomic>
#include <memory>

#include "conversion/native/NativeEngine.h"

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
    static const std::unique_ptr<OfficeEngine> office = makeDefaultOffice();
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
