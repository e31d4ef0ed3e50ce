#pragma once

#include <chrono>
#include <functional>
#include <stdexcept>

#include <QList>
#include <QStringList>

class QProcess;

namespace quillore {

// Makes the process start a process group of its own, so that killProcessTree can end
// whatever it starts in turn (soffice is a script that starts oosplash, which starts
// soffice.bin). Call before start().
void startInOwnProcessGroup(QProcess& process);

// Ends the process and everything in its group at once, and waits for it to go.
void killProcessTree(QProcess& process);

struct RunningProcess {
    qint64 pid = 0;
    // Where the system tells a process's command line; elsewhere argumentsKnown is false.
    bool argumentsKnown = false;
    QStringList arguments;
};

// The running processes of this user whose executable has the name (e.g. "soffice.bin").
// A process that has ended but is not reaped yet is not running.
QList<RunningProcess> processesOfThisUser(const QString& executableName);

// A helper program that this program owns: started with its arguments as a list (never through
// a shell), in a process group of its own, its output discarded, and ended by the system when
// this program ends however it ends (a parent-death signal where the system has one; elsewhere
// a watcher that sees the pipe to this program close). Returns its process id; throws
// std::runtime_error with the system's description when it cannot be started.
qint64 startOwnedProcess(const QString& program, const QStringList& arguments);

// Ends an owned process and everything in its group at once.
void killOwnedProcess(qint64 pid);

// Waits up to the limit for an owned process to end, and reaps it. True when it has ended;
// exitCode is then its exit code, or -1 when a signal ended it.
bool waitForOwnedProcess(qint64 pid, std::chrono::milliseconds limit, int* exitCode = nullptr);

// Runs the function when this program is asked to end by SIGTERM, SIGINT or SIGHUP (or the
// platform's equivalent), on a thread of its own, before the program ends the way the signal
// would have ended it. Functions run in the order they were added; each at most once. A signal
// the program already answers itself (or ignores) is left to it.
void runOnTerminationRequest(std::function<void()> cleanup);

// Runs those functions now, for a program about to end at once by its own hand.
void runTerminationCleanupsNow();

} // namespace quillore
