#include "cli/Console.h"

#include <atomic>

#include <io.h>
#include <stdio.h>
#include <windows.h>

namespace quillore::cli {

namespace {

std::atomic<bool> g_interrupted{false};

BOOL WINAPI onConsoleEvent(DWORD)
{
    g_interrupted = true;
    // Handled: the run ends at the next document and writes its summary.
    return TRUE;
}

} // namespace

void installInterruptHandlers()
{
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool interrupted()
{
    return g_interrupted;
}

bool stderrIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

int terminalColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
    return 80;
}

} // namespace quillore::cli
