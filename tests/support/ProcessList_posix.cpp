/*
 * Lists this user's processes by executable name on Unix systems other than Linux by running
 * pgrep. It reads one process number from each output line. Command lines stay unread, so
 * argumentsKnown stays false and runningOffices counts every such office as someone else's.
 */
#include "support/ProcessList.h"

#include <QProcess>
#include <QRegularExpression>

#include <unistd.h>

namespace quillore::test {

// Other Unix systems: the process list gives no command lines here.
QList<RunningProcess> processesOfThisUser(const QString& executableName)
{
    QList<RunningProcess> found;
    QProcess pgrep;
    // The name is escaped because pgrep takes a regular expression, and -x makes it match the
    // whole name only.
    pgrep.start(QStringLiteral("pgrep"),
                {QStringLiteral("-U"), QString::number(::getuid()), QStringLiteral("-x"),
                 QRegularExpression::escape(executableName)});
    // A pgrep that has not finished within ten seconds yields an empty list.
    if (!pgrep.waitForFinished(10000))
        return found;
    for (const QByteArray& line : pgrep.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty()) {
            RunningProcess process;
            process.pid = line.trimmed().toLongLong();
            found << process;
        }
    return found;
}

} // namespace quillore::test
