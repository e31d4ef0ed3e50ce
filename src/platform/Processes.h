#pragma once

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

} // namespace quillore
