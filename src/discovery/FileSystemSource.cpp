#include "discovery/FileSystemSource.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/AppError.h"
#include "platform/FileAttributes.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace quillore {

namespace {
FileSystemSource g_real;
FileSystemSource* g_source = nullptr;
} // namespace

int FileSystemSource::attributes(const QString& path) { return fileAttributes(path); }

bool FileSystemSource::isRootFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isRoot();
}

QStringList FileSystemSource::subFolderNames(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.exists() || !info.isDir())
        throw AppError(QStringLiteral("Path not found"), errnum::PathNotFound);
    QDir dir(folder);
    if (!dir.isReadable())
        throw AppError(QStringLiteral("Permission denied"), errnum::PermissionDenied);
    QStringList names = dir.entryList(
        QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    std::sort(names.begin(), names.end(), fileNameLess);
    return names;
}

QByteArray FileSystemSource::folderIdentity(const QString& folder)
{
#ifdef _WIN32
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.toLower().toUtf8();
#else
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return {};
    return QByteArray::number(static_cast<qulonglong>(st.st_dev)) + ':' +
           QByteArray::number(static_cast<qulonglong>(st.st_ino));
#endif
}

FileSystemSource& fileSystemSource() { return g_source ? *g_source : g_real; }

void setFileSystemSource(FileSystemSource* source) { g_source = source; }

bool fileNameLess(const QString& a, const QString& b)
{
    const int byCapitals = QString::compare(a.toUpper(), b.toUpper(), Qt::CaseSensitive);
    if (byCapitals != 0)
        return byCapitals < 0;
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

} // namespace quillore
