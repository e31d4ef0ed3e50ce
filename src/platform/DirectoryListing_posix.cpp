#include "platform/DirectoryListing.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "platform/AppError.h"
#include "platform/FileAttributes.h"
#include "platform/Identity_posix.h"
#include "platform/RawNames.h"

namespace quillore {

namespace {

// A folder's entries with the types the directory records. On Linux getdents64 reads them
// into one buffer on the stack: opendir's buffer on the heap cost more than the reading.
class OpenDirectory {
public:
    explicit OpenDirectory(const char* path)
        : m_fd(::open(path, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC))
    {
        if (m_fd < 0)
            m_error = errno;
#ifndef __linux__
        else if (!(m_dir = ::fdopendir(m_fd)))
            m_error = errno;
#endif
    }
    ~OpenDirectory()
    {
#ifndef __linux__
        if (m_dir) {
            ::closedir(m_dir); // closes the descriptor too
            return;
        }
#endif
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenDirectory(const OpenDirectory&) = delete;
    OpenDirectory& operator=(const OpenDirectory&) = delete;

    int error() const
    {
        return m_error;
    } // errno of the failed opening or reading; 0 if none
    int fd() const
    {
        return m_fd;
    }

    // The next entry ("." and ".." included), or nullptr at the end or on a failure.
#ifdef __linux__
    const dirent64* next()
    {
        if (m_pos >= m_size) {
            const ssize_t n = ::getdents64(m_fd, m_buffer, sizeof m_buffer);
            if (n <= 0) {
                if (n < 0)
                    m_error = errno;
                return nullptr;
            }
            m_size = n;
            m_pos = 0;
        }
        const auto* entry = reinterpret_cast<const dirent64*>(m_buffer + m_pos);
        m_pos += entry->d_reclen;
        return entry;
    }
#else
    const dirent* next()
    {
        if (!m_dir)
            return nullptr;
        errno = 0;
        const dirent* entry = ::readdir(m_dir);
        if (!entry && errno != 0)
            m_error = errno;
        return entry;
    }
#endif

private:
    int m_fd;
    int m_error = 0;
#ifdef __linux__
    alignas(dirent64) char m_buffer[16384];
    ssize_t m_size = 0;
    ssize_t m_pos = 0;
#else
    DIR* m_dir = nullptr;
#endif
};

AppError listingError(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return AppError(QStringLiteral("Permission denied"), errnum::PermissionDenied);
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return AppError(QStringLiteral("Path not found"), errnum::PathNotFound);
    default:
        return AppError(QString::fromLocal8Bit(std::strerror(error)));
    }
}

// An entry's name as the listing gives it (ASCII needs no decoding); a name that is not text
// keeps its bytes too.
void setName(DirectoryEntry& entry, const char* name, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(name[i]) >= 0x80) {
            const QByteArray bytes(name, static_cast<qsizetype>(length));
            entry.name = QFile::decodeName(bytes);
            if (!isValidUtf8(name, length))
                entry.rawName = bytes;
            return;
        }
    }
    entry.name = QString::fromLatin1(name, static_cast<qsizetype>(length));
}

int readOnlyBit(mode_t mode)
{
    return (mode & S_IWUSR) ? 0 : attr::ReadOnly;
}

} // namespace

QByteArray identityOf(const struct stat& st)
{
    const quint64 key[2] = {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
    return QByteArray(reinterpret_cast<const char*>(key), sizeof key);
}

std::vector<DirectoryEntry> listDirectory(const QString& folder)
{
    OpenDirectory dir(QFile::encodeName(folder).constData());
    if (dir.error() != 0)
        throw listingError(dir.error());
    std::vector<DirectoryEntry> entries;
    entries.reserve(16); // most folders hold fewer: one allocation
    while (const auto* record = dir.next()) {
        const char* name = record->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        const bool hidden = name[0] == '.';
        DirectoryEntry entry;
        int value = hidden ? attr::Hidden : 0;
        const unsigned char type = record->d_type;
        struct stat st {};
        bool looked = false; // st holds where the entry leads
        if (type == DT_REG) {
            entry.kind = EntryKind::File;
            value |= attr::Archive;
            // Looked up from the folder already open, where the name is.
            if (hidden && ::fstatat(dir.fd(), name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                value |= readOnlyBit(st.st_mode);
        } else if (type == DT_DIR) {
            // The walk needs every folder's identity: read here, relative to the open folder.
            entry.kind = EntryKind::Folder;
            value |= attr::Directory;
            looked = ::fstatat(dir.fd(), name, &st, AT_SYMLINK_NOFOLLOW) == 0;
        } else if (type == DT_LNK || type == DT_UNKNOWN) {
            if (type == DT_LNK ||
                (::fstatat(dir.fd(), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)))
                value |= attr::ReparsePoint;
            looked = ::fstatat(dir.fd(), name, &st, 0) == 0;
            if (looked && S_ISREG(st.st_mode)) {
                entry.kind = EntryKind::File;
                value |= attr::Archive | readOnlyBit(st.st_mode);
            } else if (looked && S_ISDIR(st.st_mode)) {
                entry.kind = EntryKind::Folder;
                value |= attr::Directory;
            } else if (looked) {
                value |= readOnlyBit(st.st_mode);
            }
        }
        if (entry.kind == EntryKind::Folder && looked && S_ISDIR(st.st_mode)) {
            value |= readOnlyBit(st.st_mode);
            entry.identity = identityOf(st);
        }
        setName(entry, name, std::strlen(name));
        entry.attributes = value;
        entries.push_back(std::move(entry));
    }
    if (dir.error() != 0)
        throw listingError(dir.error());
    return entries;
}

QByteArray directoryIdentity(const QString& folder)
{
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return identityOf(st);
}

} // namespace quillore
