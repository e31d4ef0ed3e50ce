/*
 * Returns the folder set by setProgramFolder, or else the executable's folder, both in native form
 * with trailing separators removed.
 */
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace quillore {

namespace {
QString g_override;

QString withoutTrailingSeparator(QString folder)
{
    folder = QDir::toNativeSeparators(folder);
    // size > 1 keeps a lone root separator.
    while (folder.size() > 1 && folder.endsWith(QDir::separator()))
        folder.chop(1);
    return folder;
}
} // namespace

QString programFolder()
{
    if (!g_override.isEmpty())
        return g_override;
    return withoutTrailingSeparator(QCoreApplication::applicationDirPath());
}

void setProgramFolder(const QString& folder)
{
    // An empty folder clears the override, so programFolder falls back to the executable's folder.
    g_override = folder.isEmpty() ? QString() : withoutTrailingSeparator(folder);
}

bool PathExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.lastModified().isValid();
}

} // namespace quillore
