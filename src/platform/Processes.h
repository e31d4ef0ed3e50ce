#pragma once

#include <chrono>
#include <functional>
#include <stdexcept>

#include <QStringList>

class QProcess;

namespace quillore {

// Makes the process start a process group of its own, so that killProcessTree can end
// whatever it starts in turn (soffice is a script that starts oosplash, which starts
// soffice.bin). Call before start().
void startInOwnProcessGroup(QProcess& process);

// Ends the process and everything in its group at once, and waits for it to go.
void killProcessTree(QProcess& process);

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

// The requests to end this program (SIGTERM, SIGINT, SIGHUP; on Windows Ctrl+C, Ctrl+Break
// and closing the console) have one handler, installed by whichever of the functions below
// is called first. A signal this program was started with ignored stays ignored.

// Runs the function when this program is asked to end, on a thread of its own, before the
// program ends the way the request would have ended it. Functions run in the order they were
// added; each at most once.
void runOnTerminationRequest(std::function<void()> cleanup);

// Runs those functions now, for a program about to end at once by its own hand.
void runTerminationCleanupsNow();

// From here on an interrupt (Ctrl+C, SIGINT, SIGTERM; on Windows Ctrl+Break too) only sets a
// flag that the work looks at between documents. A hangup, or closing the console, still ends
// the program after the cleanups.
void deferInterrupts();

// True once a deferred interrupt has come.
bool interrupted();

} // namespace quillore
