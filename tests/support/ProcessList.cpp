#include "support/ProcessList.h"

#include "conversion/office/LibreOfficeEngine.h"

namespace quillore::test {

QString libreOfficeProcessName()
{
#ifdef __APPLE__
    return QStringLiteral("soffice");
#else
    return QStringLiteral("soffice.bin");
#endif
}

QList<qint64> runningOffices(const QString& ownProfileFolder)
{
    const auto isOwnProfile = [](const QString& argument, const QString& profileBase) {
        return argument.startsWith(LibreOfficeEngine::profileArgument(profileBase));
    };
    QList<qint64> found;
    for (const RunningProcess& process : processesOfThisUser(libreOfficeProcessName())) {
        // Where the command line cannot be read, every office counts as someone else's.
        bool ours = false;
        // The workers of any Quillore count as Quillore's own too.
        for (const QString& arg : process.arguments)
            ours = ours || isOwnProfile(arg, ownProfileFolder) ||
                   isOwnProfile(arg, LibreOfficeEngine::workersFolder() + '/');
        if (!ours)
            found << process.pid;
    }
    return found;
}

} // namespace quillore::test
