#include "conversion/Engines.h"

#include <atomic>
#include <cstdlib>

#include "TestSeams.h"
#include "conversion/office/DefaultOffice.h"
#include "platform/Processes.h"

namespace quillore {

namespace {

// Read by conversions on several threads of the command line.
std::atomic<OfficeEngine*> g_engine{nullptr};
std::atomic<OfficeEngine*> g_default{nullptr};

} // namespace

OfficeEngine& defaultOfficeProgram()
{
    // Never destroyed: at exit the office runtime's own statics may be gone already, so the
    // program's workers are ended the way every termination request ends them, without a
    // word to the office. Made once, so that the office program is looked for, and its
    // profiles set up, once.
    static OfficeEngine* const office = [] {
        std::atexit(runTerminationCleanupsNow);
        OfficeEngine* made = makeDefaultOffice().release();
        g_default = made;
        return made;
    }();
    return *office;
}

OfficeEngine& officeEngine()
{
    OfficeEngine* engine = g_engine.load();
    return engine ? *engine : defaultOfficeProgram();
}

void setOfficeEngine(OfficeEngine* engine)
{
    g_engine = engine;
}

bool officeEngineReplaced()
{
    OfficeEngine* engine = g_engine.load();
    return engine && engine != g_default.load();
}

} // namespace quillore
