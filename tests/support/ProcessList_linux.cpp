#include "support/ProcessList.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace quillore::test {

QList<RunningProcess> processesOfThisUser(const QString& executableName)
{
    QList<RunningProcess> found;
    const uint uid = ::getuid();
    const QByteArray name = executableName.toLocal8Bit();
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QFileInfo dir(it.next());
        bool numeric = false;
        const qint64 pid = dir.fileName().toLongLong(&numeric);
        if (!numeric || dir.ownerId() != uid)
            continue;
        QFile comm(dir.filePath() + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name)
            continue;
        QFile cmdline(dir.filePath() + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        // A process that has ended but is not reaped yet keeps its name and loses its command
        // line; killed offices linger so for a while, for good where nothing reaps orphans.
        const QByteArray args = cmdline.readAll();
        if (args.isEmpty())
            continue;
        RunningProcess process;
        process.pid = pid;
        process.argumentsKnown = true;
        for (const QByteArray& arg : args.split('\0'))
            if (!arg.isEmpty())
                process.arguments << QString::fromLocal8Bit(arg);
        found << process;
    }
    return found;
}

} // namespace quillore::test
