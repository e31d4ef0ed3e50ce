/*
 * Starts helper programs with CreateProcessW and keeps them in one job that ends them with this
 * program; killing and waiting go by process id, opening the process again each time, since no
 * handle is kept. startInOwnProcessGroup does nothing here, and killProcessTree ends the QProcess
 * with kill and waits up to ten seconds.
 */
#include "platform/Processes.h"

#include <string>
#include <vector>

#include <QProcess>

#include <windows.h>

namespace quillore {

void startInOwnProcessGroup(QProcess&) {}

void killProcessTree(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(10000);
}

namespace {

std::wstring quoted(const QString& argument)
{
    // The quoting rules CommandLineToArgvW undoes: backslashes count only before a quote.
    std::wstring text = argument.toStdWString();
    // A non-empty argument without space, tab or quote passes as it is; an empty one still becomes
    // "" so that it is not lost.
    if (!text.empty() && text.find_first_of(L" \t\"") == std::wstring::npos)
        return text;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : text) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

// Every owned process is put in one job that ends its processes when its last handle closes,
// which the system does when this program ends, however it ends.
HANDLE ownedJob()
{
    static HANDLE job = [] {
        HANDLE made = ::CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (made)
            ::SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits,
                                      sizeof limits);
        return made;
    }();
    return job;
}

} // namespace

qint64 startOwnedProcess(const QString& program, const QStringList& arguments)
{
    std::wstring commandLine = quoted(program);
    for (const QString& argument : arguments)
        commandLine += L" " + quoted(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    const std::wstring application = program.toStdWString();
    // Started suspended so it is in the job before it can run or start anything; with no job it is
    // simply resumed outside one.
    if (!::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                          CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr,
                          nullptr, &startup, &info))
        throw std::runtime_error("CreateProcess failed with error " +
                                 std::to_string(::GetLastError()));
    if (HANDLE job = ownedJob())
        ::AssignProcessToJobObject(job, info.hProcess);
    ::ResumeThread(info.hThread);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    // Both handles are closed, so later calls find the process only by this id.
    return static_cast<qint64>(info.dwProcessId);
}

void killOwnedProcess(qint64 pid)
{
    HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return;
    ::TerminateProcess(process, 1);
    ::CloseHandle(process);
}

bool waitForOwnedProcess(qint64 pid, std::chrono::milliseconds limit, int* exitCode)
{
    HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                   static_cast<DWORD>(pid));
    // A process that cannot be opened, such as one already gone, counts as ended with code -1.
    if (!process) {
        if (exitCode)
            *exitCode = -1;
        return true;
    }
    const bool ended =
        ::WaitForSingleObject(process, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
    if (ended && exitCode) {
        DWORD code = 0;
        *exitCode = ::GetExitCodeProcess(process, &code) ? static_cast<int>(code) : -1;
    }
    ::CloseHandle(process);
    return ended;
}

} // namespace quillore
