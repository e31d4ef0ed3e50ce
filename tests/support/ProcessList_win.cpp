/*
 * Lists processes by executable name on Windows by running tasklist with an image-name filter. It
 * parses the header-less CSV rows for their process numbers. Command lines are not read, so
 * runningOffices treats each office found here as someone else's.
 */
#include "support/ProcessList.h"

#include <QProcess>

namespace quillore::test {

QList<RunningProcess> processesOfThisUser(const QString& executableName)
{
    QList<RunningProcess> found;
    QProcess tasklist;
    tasklist.start(QStringLiteral("tasklist"),
                   {QStringLiteral("/FI"), QStringLiteral("IMAGENAME eq ") + executableName,
                    QStringLiteral("/NH"), QStringLiteral("/FO"), QStringLiteral("CSV")});
    // A tasklist still running after ten seconds yields an empty list.
    if (!tasklist.waitForFinished(10000))
        return found;
    const QByteArray name = executableName.toLocal8Bit();
    for (const QByteArray& line : tasklist.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(',');
        // Rows with fewer than two fields, or whose first field lacks the name, are skipped.
        if (fields.size() > 1 && fields[0].contains(name)) {
            RunningProcess process;
            // The second field is quoted, so the first and last bytes are cut: "\"1234\"" gives
            // mid(1, 4), which is 1234.
            process.pid = fields[1].mid(1, fields[1].size() - 2).toLongLong();
            found << process;
        }
    }
    return found;
}

} // namespace quillore::test
