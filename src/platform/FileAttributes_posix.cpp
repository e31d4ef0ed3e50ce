#include "platform/FileAttributes.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include <QFile>

#include "platform/AppError.h"

namespace quillore {

namespace {

AppError errorFor(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return AppError(QStringLiteral("Path not found"), errnum::PathNotFound);
    case EACCES:
    case EPERM:
        return AppError(QStringLiteral("Permission denied"), errnum::PermissionDenied);
    default:
        return AppError(QString::fromLocal8Bit(std::strerror(error)));
    }
}

// The last component of the path; trailing separators do not count.
QString lastName(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

int fileAttributes(const QString& path)
{
    if (path.isEmpty())
        throw AppError(QStringLiteral("Path not found"), errnum::PathNotFound);
    const QByteArray native = QFile::encodeName(path);
    struct stat link {};
    if (::lstat(native.constData(), &link) != 0)
        throw errorFor(errno);

    int value = 0;
    const QString name = lastName(path);
    // Unix hides dot files where Windows has a bit for it.
    if (name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") &&
        name != QLatin1String(".."))
        value |= attr::Hidden;

    struct stat target = link;
    if (S_ISLNK(link.st_mode)) {
        value |= attr::ReparsePoint;
        // A dangling link keeps only what the link itself says.
        if (::stat(native.constData(), &target) != 0)
            return value;
    }
    if (S_ISDIR(target.st_mode))
        value |= attr::Directory;
    else if (S_ISREG(target.st_mode))
        value |= attr::Archive; // what a new or changed file carries on Windows
    if (!(target.st_mode & S_IWUSR))
        value |= attr::ReadOnly;
    return value;
}

bool FileExists(const QString& path)
{
    // stat needs no read permission on the file itself, like opening it with no access.
    // Only regular files count: a FIFO or a device is no document.
    if (path.isEmpty())
        return false;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode);
}

bool IsFolder(const QString& path)
{
    try {
        return (fileAttributes(path) & attr::Directory) != 0;
    } catch (...) {
        return false;
    }
}

} // namespace quillore
