#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quillore::test {

// What the tests ask of the process list: which offices run, and whether a test's own is gone.

struct RunningProcess {
    qint64 pid = 0;
    // Where the system tells a process's command line; elsewhere argumentsKnown is false.
    bool argumentsKnown = false;
    QStringList arguments;
};

// The running processes of this user whose executable has the name (e.g. "soffice.bin").
// A process that has ended but is not reaped yet is not running.
QList<RunningProcess> processesOfThisUser(const QString& executableName);

// The name of LibreOffice's own process, as the process list shows it.
QString libreOfficeProcessName();

// The LibreOffice processes running for this user, leaving out those on the given profile
// folder (a test's own conversions) and Quillore's workers.
QList<qint64> runningOffices(const QString& ownProfileFolder);

} // namespace quillore::test
