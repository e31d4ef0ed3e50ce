#include "platform/Processes.h"
#include "platform/TerminationCleanups.h"

#include <atomic>
#include <mutex>

#include <windows.h>

namespace quillore {

namespace {

std::atomic<bool> g_deferring{false};
std::atomic<bool> g_interrupted{false};

// The system calls it on a thread of its own.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (g_deferring && (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)) {
        g_interrupted = true;
        return TRUE; // handled: the work ends at the next document
    }
    // Closing the console ends the program whatever the handler answers.
    termination::runAll();
    return FALSE; // the default handler ends the program
}

void installOnce()
{
    static std::once_flag installed;
    std::call_once(installed, [] { ::SetConsoleCtrlHandler(onConsoleEvent, TRUE); });
}

} // namespace

void runOnTerminationRequest(std::function<void()> cleanup)
{
    installOnce();
    termination::add(std::move(cleanup));
}

void deferInterrupts()
{
    g_deferring = true;
    installOnce();
}

bool interrupted()
{
    return g_interrupted;
}

} // namespace quillore
