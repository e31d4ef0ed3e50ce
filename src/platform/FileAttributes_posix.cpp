#include "platform/FileAttributes.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include <QFile>

#include "platform/AppError.h"
#include "platform/Identity_posix.h"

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

// Unix hides dot files where Windows has a bit for it. Looks at the last component of the
// path (trailing separators do not count) in its encoded form: "." is the same byte there.
bool isDotName(const QByteArray& native)
{
    qsizetype end = native.size();
    while (end > 1 && native[end - 1] == '/')
        --end;
    const qsizetype slash = native.lastIndexOf('/', end - 1);
    const qsizetype begin = slash < 0 ? 0 : slash + 1;
    const qsizetype length = end - begin;
    if (length < 1 || native[begin] != '.')
        return false;
    return !(length == 1 || (length == 2 && native[begin + 1] == '.'));
}

// The value for a path whose lstat gave link; follows a link for the rest. The directory's
// identity, when asked for, comes from the same look-up.
int attributesOf(const QByteArray& native, const struct stat& link, QByteArray* identity = nullptr)
{
    int value = isDotName(native) ? attr::Hidden : 0;
    struct stat target = link;
    if (S_ISLNK(link.st_mode)) {
        value |= attr::ReparsePoint;
        // A dangling link keeps only what the link itself says.
        if (::stat(native.constData(), &target) != 0)
            return value;
    }
    if (S_ISDIR(target.st_mode)) {
        value |= attr::Directory;
        if (identity)
            *identity = identityOf(target);
    } else if (S_ISREG(target.st_mode)) {
        value |= attr::Archive; // what a new or changed file carries on Windows
    }
    if (!(target.st_mode & S_IWUSR))
        value |= attr::ReadOnly;
    return value;
}

} // namespace

int fileAttributes(const QString& path)
{
    QByteArray unused;
    return fileAttributes(path, unused);
}

int fileAttributes(const QString& path, QByteArray& directoryIdentity)
{
    directoryIdentity.clear();
    if (path.isEmpty())
        throw AppError(QStringLiteral("Path not found"), errnum::PathNotFound);
    const QByteArray native = QFile::encodeName(path);
    struct stat link {};
    if (::lstat(native.constData(), &link) != 0)
        throw errorFor(errno);
    return attributesOf(native, link, &directoryIdentity);
}

} // namespace quillore
