#include "discovery/FileSystemSource.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/AppError.h"
#include "platform/FileAttributes.h"

#ifndef _WIN32
#include <cerrno>
#include <sys/stat.h>

#include "platform/DirectoryEntries_posix.h"
#endif

namespace quillore {

namespace {
FileSystemSource g_real;
FileSystemSource* g_source = nullptr;
} // namespace

int FileSystemSource::attributes(const QString& path)
{
    return fileAttributes(path);
}

bool FileSystemSource::isRealFileSystem() const
{
    return typeid(*this) == typeid(FileSystemSource);
}

std::optional<int> FileSystemSource::existingFileAttributes(const QString& path)
{
    if (isRealFileSystem())
        return fileAttributesIfFile(path);
    if (!FileExists(path))
        return std::nullopt;
    return attributes(path);
}

bool FileSystemSource::isRootFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isRoot();
}

#ifndef _WIN32
namespace {

// An entry's name as the listing gives it; ASCII needs no decoding.
QString decodedName(const char* name)
{
    const std::size_t length = std::strlen(name);
    for (std::size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(name[i]) >= 0x80)
            return QFile::decodeName(name);
    return QString::fromLatin1(name, static_cast<qsizetype>(length));
}

template <typename Keep> bool listFolder(const QByteArray& native, int& error, Keep keep)
{
    DirectoryEntries dir(native.constData());
    if (!dir.isOpen()) {
        error = dir.error();
        return false;
    }
    while (const auto* entry = dir.next()) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // Looked up from the folder already open, where the name is.
            struct stat st {};
            regular = ::fstatat(dir.fd(), name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        keep(name, regular);
    }
    return true;
}

} // namespace
#endif

QStringList FileSystemSource::subFolderNames(const QString& folder)
{
#ifdef _WIN32
    const QFileInfo info(folder);
    if (!info.exists() || !info.isDir())
        throw AppError(QStringLiteral("Path not found"), errnum::PathNotFound);
    QDir dir(folder);
    if (!dir.isReadable())
        throw AppError(QStringLiteral("Permission denied"), errnum::PermissionDenied);
    QStringList names = dir.entryList(
        QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
#else
    // What counts as a subfolder is what a listing with Dirs | Hidden | System counts on
    // Windows' side of the code: everything but files (so also pipes, devices and links that
    // lead nowhere; the walk's own tests leave those out).
    QStringList names;
    int error = 0;
    const bool listed =
        listFolder(QFile::encodeName(folder), error, [&](const char* name, bool regular) {
            if (!regular)
                names << decodedName(name);
        });
    if (!listed) {
        switch (error) {
        case EACCES:
        case EPERM:
            throw AppError(QStringLiteral("Permission denied"), errnum::PermissionDenied);
        case ENOENT:
        case ENOTDIR:
        case ELOOP:
        case ENAMETOOLONG:
            throw AppError(QStringLiteral("Path not found"), errnum::PathNotFound);
        default:
            break; // a folder that is there but gives no listing simply has no subfolders
        }
    }
#endif
    sortFileNames(names);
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
    const quint64 key[2] = {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
    return QByteArray(reinterpret_cast<const char*>(key), sizeof key);
#endif
}

FileSystemSource& fileSystemSource()
{
    return g_source ? *g_source : g_real;
}

void setFileSystemSource(FileSystemSource* source)
{
    g_source = source;
}

bool fileNameLess(const QString& a, const QString& b)
{
    const int byCapitals = QString::compare(a.toUpper(), b.toUpper(), Qt::CaseSensitive);
    if (byCapitals != 0)
        return byCapitals < 0;
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

void sortFileNames(QStringList& names)
{
    if (names.size() < 2)
        return;
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(static_cast<std::size_t>(names.size()));
    for (QString& name : names) {
        QString upper = name;
        QChar* c = upper.data();
        bool ascii = true;
        for (qsizetype i = 0; i < upper.size() && ascii; ++i) {
            const char16_t u = c[i].unicode();
            ascii = u < 0x80;
            if (u >= 'a' && u <= 'z')
                c[i] = QChar(u - 32);
        }
        // Capitals of ASCII letters are ASCII letters; anything else asks the Unicode tables.
        keyed.emplace_back(ascii ? std::move(upper) : name.toUpper(), std::move(name));
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const int byCapitals = QString::compare(a.first, b.first, Qt::CaseSensitive);
        if (byCapitals != 0)
            return byCapitals < 0;
        return QString::compare(a.second, b.second, Qt::CaseSensitive) < 0;
    });
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[static_cast<std::size_t>(i)].second);
}

} // namespace quillore
