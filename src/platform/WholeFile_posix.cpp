#include "platform/WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/WholeFileCommon.h"

namespace quillore {

namespace wholefile {

std::string hostIdentityText()
{
    // Processes are visible to each other within one kernel boot and one process-id
    // namespace: a container has its own, another machine another boot.
    std::string text;
    std::ifstream boot("/proc/sys/kernel/random/boot_id");
    std::getline(boot, text);
    struct stat ns {};
    if (::stat("/proc/self/ns/pid", &ns) == 0)
        text += ':' + std::to_string(ns.st_ino);
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0)
        text += ':' + std::string(host);
    return text;
}

unsigned long processId()
{
    return static_cast<unsigned long>(::getpid());
}

bool processGone(unsigned long id)
{
    return ::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH;
}

} // namespace wholefile

namespace {

using wholefile::injected;
using wholefile::refused;

std::string describe(int error)
{
    switch (error) {
    case ENAMETOOLONG:
        return "the path or the file name is too long for this system";
    case ENOSPC:
        return "the disk is full";
#ifdef EDQUOT
    case EDQUOT:
        return "the disk quota is used up";
#endif
    case EROFS:
        return "the disk or folder is read-only";
    case EACCES:
    case EPERM:
        return "permission denied";
    case ENOENT:
    case ENOTDIR:
        return "its folder does not exist";
    case ELOOP:
        return "its folder path holds a loop of links";
    default:
        return std::strerror(error);
    }
}

WriteResult failure(int error)
{
    return wholefile::systemError(error, describe(error));
}

struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    void reset()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

std::pair<std::string, std::string> splitPath(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

int writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int copyAll(int from, int to)
{
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        if (const int error = writeAll(to, buffer.data(), static_cast<std::size_t>(n)))
            return error;
    }
}

// May this user write the file, by the effective user and its groups (and any access
// list)? The administrator may write anything; the owner's bit already held them back.
bool mayWrite(int dir, const std::string& name, const std::string& target)
{
    if (const int fault = injected(WriteStep::Access, target))
        return fault != EACCES && fault != EPERM;
    if (::geteuid() == 0)
        return true;
    if (::faccessat(dir, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    // A read-only disk is said as such when the temporary file cannot be made.
    return errno != EACCES && errno != EPERM;
}

// Judges what lies at the name now, without following a link.
WriteResult judgeTarget(int dir, const std::string& name, const std::string& target,
                        const struct stat* document, struct stat& st, bool& exists)
{
    exists = false;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return {};
        return failure(errno);
    }
    exists = true;
    if (S_ISLNK(st.st_mode))
        return refused(WriteRefusal::Link);
    if (S_ISDIR(st.st_mode))
        return refused(WriteRefusal::Folder);
    if (!S_ISREG(st.st_mode))
        return refused(WriteRefusal::NotAFile);
    if (document && st.st_dev == document->st_dev && st.st_ino == document->st_ino)
        return refused(WriteRefusal::Document);
    // The owner's write bit, as the file's read-only attribute shows it: the administrator,
    // who may write anyway, is held to it like everyone else.
    if (!(st.st_mode & S_IWUSR))
        return refused(WriteRefusal::ReadOnly);
    // In a folder anyone may write, anyone could rename over another user's template: the
    // template's own permissions decide.
    if (!mayWrite(dir, name, target))
        return refused(WriteRefusal::ReadOnly, wholefile::ReadOnlyForThisUser);
    return {};
}

// Temporary files (and their office lock files) whose writer has gone, or that are older
// than a day: the next write into that folder removes them. Each folder is looked through
// once per process.
void sweepStaleTemporaries(const std::string& folder, int dir)
{
    struct stat st {};
    if (::fstat(dir, &st) != 0 ||
        !wholefile::firstSweepOf(folder + '\n' + std::to_string(st.st_dev) + ':' +
                                 std::to_string(st.st_ino)))
        return;
    const int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (!isTemporaryName(name))
            continue;
        struct stat file {};
        if (::fstatat(dir, name.c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(file.st_mode) && wholefile::isStale(name, now - file.st_mtime))
            ::unlinkat(dir, name.c_str(), 0);
    }
    ::closedir(entries);
}

// Where the content comes from: bytes written into the temporary file, or a finished file
// another program wrote, adopted as it is when it lies on the target's file system.
struct Source {
    std::function<int(int fd)> fill;
    std::string writtenPath;
    int writtenFd = -1;
};

// A template on its way to its name: the opened folder, what lies at the name, and the
// temporary file that holds the new content. Whatever was made and not placed is removed.
struct Pending {
    std::string path;
    std::string folder;
    std::string name;
    Descriptor dir;
    struct stat document {};
    bool haveDocument = false;
    struct stat existing {};
    bool replacing = false;
    Descriptor file;
    std::string temporary; // the temporary file's name in the folder, when it has one
    bool unnamed = false;
    bool adopted = false; // the file is the one another program wrote
    bool placed = false;

    explicit Pending(std::string target) : path(std::move(target)) {}
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending()
    {
        file.reset();
        if (!placed && !temporary.empty() && dir.fd >= 0)
            ::unlinkat(dir.fd, temporary.c_str(), 0);
    }
    const struct stat* documentStat() const { return haveDocument ? &document : nullptr; }
};

// Opens the folder, judges the target, and makes the temporary file with the content.
WriteResult create(Pending& p, const WriteOptions& options, const Source& source)
{
    if (p.path.empty())
        return refused(WriteRefusal::Folder, "the path is empty");
    std::tie(p.folder, p.name) = splitPath(p.path);
    if (p.name.empty() || p.name == "." || p.name == "..")
        return refused(WriteRefusal::Folder, "the path names a folder");
    p.dir.fd = ::open(p.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (p.dir.fd < 0)
        return failure(errno);
    p.haveDocument =
        !options.document.empty() && ::stat(options.document.c_str(), &p.document) == 0;
    if (WriteResult judged =
            judgeTarget(p.dir.fd, p.name, p.path, p.documentStat(), p.existing, p.replacing);
        !judged)
        return judged;
    sweepStaleTemporaries(p.folder, p.dir.fd);

    if (!source.writtenPath.empty()) {
        struct stat folder {};
        struct stat written {};
        p.adopted = ::fstat(p.dir.fd, &folder) == 0 && ::fstat(source.writtenFd, &written) == 0 &&
                    written.st_dev == folder.st_dev;
    }
    if (p.adopted) {
        p.file.fd = ::dup(source.writtenFd);
        return p.file.fd < 0 ? failure(errno) : WriteResult{};
    }

    const mode_t mode = p.replacing ? 0600 : 0666;
#ifdef O_TMPFILE
    // An unnamed file becomes visible only once it is complete: a kill before the link
    // leaves nothing behind at all. It is given its name through /proc; without /proc, a
    // named one.
    static const bool haveProc = ::access("/proc/self/fd", X_OK) == 0;
    int error = injected(WriteStep::UnnamedTemporary, p.path);
    if (error == 0 && !haveProc)
        error = EOPNOTSUPP;
    if (error == 0) {
        p.file.fd = ::openat(p.dir.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        error = p.file.fd < 0 ? errno : 0;
    }
    if (p.file.fd >= 0)
        p.unnamed = true;
    else if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL && error != ENOENT)
        return failure(error);
#endif
    for (int attempt = 0; p.file.fd < 0 && attempt < 1000; ++attempt) {
        if (const int fault = injected(WriteStep::NamedTemporary, p.path))
            return failure(fault);
        const std::string candidate = wholefile::temporaryName();
        p.file.fd = ::openat(p.dir.fd, candidate.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (p.file.fd >= 0)
            p.temporary = candidate;
        else if (errno != EEXIST)
            return failure(errno);
    }
    if (p.file.fd < 0)
        return failure(EEXIST);

    int filled = injected(WriteStep::Write, p.path);
    if (filled == 0)
        filled = source.fill(p.file.fd);
    return filled != 0 ? failure(filled) : WriteResult{};
}

// Gives a replacing template the old one's owner, group and mode, and puts its content on
// the disk before it takes the old one's place; a new one, made by the administrator, the
// document's owner and group.
WriteResult secure(Pending& p)
{
    if (p.replacing) {
        struct stat mine {};
        if (::fstat(p.file.fd, &mine) != 0)
            return failure(errno);
        // Only the administrator may give a file away; anyone may keep a group they are in.
        // A template that would change hands is not this user's to replace.
        int error = injected(WriteStep::Owner, p.path);
        if (error == 0 && (mine.st_uid != p.existing.st_uid || mine.st_gid != p.existing.st_gid) &&
            ::fchown(p.file.fd, p.existing.st_uid, p.existing.st_gid) != 0)
            error = errno;
        if (error != 0)
            return refused(WriteRefusal::ReadOnly, wholefile::OwnerNotKept);
        // After the owner: changing it clears the set-id bits.
        if (::fchmod(p.file.fd, p.existing.st_mode & 07777) != 0)
            return failure(errno);
        error = injected(WriteStep::Flush, p.path);
        if (error == 0 && ::fsync(p.file.fd) != 0)
            error = errno;
        if (error != 0)
            return failure(error);
    } else if (p.haveDocument && ::geteuid() == 0) {
        struct stat mine {};
        if (::fstat(p.file.fd, &mine) != 0)
            return failure(errno);
        if ((mine.st_uid != p.document.st_uid || mine.st_gid != p.document.st_gid) &&
            ::fchown(p.file.fd, p.document.st_uid, p.document.st_gid) != 0)
            return failure(errno);
    }
    return {};
}

// Judged again right before the file takes its place: the rename and link below never
// follow a link, and a new file's link fails when anything has appeared at the name.
WriteResult place(Pending& p, const Source& source)
{
    struct stat now {};
    bool existsNow = false;
    if (WriteResult judged =
            judgeTarget(p.dir.fd, p.name, p.path, p.documentStat(), now, existsNow);
        !judged)
        return judged;
    if (const int fault = injected(WriteStep::Place, p.path))
        return failure(fault);

    if (p.adopted) {
        p.file.reset();
        int result = -1;
        if (!existsNow) {
            result = ::linkat(AT_FDCWD, source.writtenPath.c_str(), p.dir.fd, p.name.c_str(), 0);
            if (result != 0 && errno == EEXIST)
                return refused(WriteRefusal::Taken);
            if (result == 0)
                ::unlink(source.writtenPath.c_str());
        }
        // Replacing, or a file system without hard links: the rename is the way.
        if (result != 0 &&
            ::renameat(AT_FDCWD, source.writtenPath.c_str(), p.dir.fd, p.name.c_str()) != 0)
            return failure(errno);
    } else if (p.unnamed) {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", p.file.fd);
        if (!existsNow) {
            // Straight from the descriptor where the system allows it (it asks for the
            // right to search any folder), otherwise through /proc.
            int linked = -1;
            int error = EOPNOTSUPP;
#ifdef AT_EMPTY_PATH
            linked = ::linkat(p.file.fd, "", p.dir.fd, p.name.c_str(), AT_EMPTY_PATH);
            error = linked == 0 ? 0 : errno;
#endif
            if (linked != 0 && error != EEXIST) {
                linked = ::linkat(AT_FDCWD, self, p.dir.fd, p.name.c_str(), AT_SYMLINK_FOLLOW);
                error = linked == 0 ? 0 : errno;
            }
            if (linked != 0)
                return error == EEXIST ? refused(WriteRefusal::Taken) : failure(error);
        } else {
            for (int attempt = 0; p.temporary.empty() && attempt < 1000; ++attempt) {
                const std::string candidate = wholefile::temporaryName();
                if (::linkat(AT_FDCWD, self, p.dir.fd, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
                    p.temporary = candidate;
                else if (errno != EEXIST)
                    return failure(errno);
            }
            if (p.temporary.empty())
                return failure(EEXIST);
            if (::renameat(p.dir.fd, p.temporary.c_str(), p.dir.fd, p.name.c_str()) != 0)
                return failure(errno);
        }
        p.file.reset();
    } else {
        const int closed = ::close(p.file.fd);
        p.file.fd = -1;
        if (closed != 0)
            return failure(errno);
        if (!existsNow) {
            // A link cannot replace anything, so a name taken meanwhile is never lost.
            if (::linkat(p.dir.fd, p.temporary.c_str(), p.dir.fd, p.name.c_str(), 0) == 0) {
                ::unlinkat(p.dir.fd, p.temporary.c_str(), 0);
            } else if (errno == EEXIST) {
                return refused(WriteRefusal::Taken);
            } else if (::renameat(p.dir.fd, p.temporary.c_str(), p.dir.fd, p.name.c_str()) != 0) {
                // A file system without hard links: the rename is the only way.
                return failure(errno);
            }
        } else if (::renameat(p.dir.fd, p.temporary.c_str(), p.dir.fd, p.name.c_str()) != 0) {
            return failure(errno);
        }
    }
    p.placed = true;
    wholefile::noteWritten(existsNow ? p.folder + "/" : p.path);
    return {};
}

WriteResult put(const std::string& path, const WriteOptions& options, const Source& source)
{
    Pending pending(path);
    if (WriteResult created = create(pending, options, source); !created)
        return created;
    if (WriteResult secured = secure(pending); !secured)
        return secured;
    return place(pending, source);
}

} // namespace

ReadOutcome readWholeFile(const std::string& path, std::int64_t maxSize, QByteArray& bytes,
                          std::string& error)
{
    // O_NONBLOCK: opening a pipe must not wait for a writer; regular files ignore it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int openError = errno;
        if (openError == ENAMETOOLONG) {
            error =
                "the path is too long for this system (" + std::to_string(path.size()) + " bytes)";
            return ReadOutcome::CannotOpen;
        }
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                return ReadOutcome::Missing;
            error = describe(errno);
            return ReadOutcome::CannotOpen;
        }
        if (!S_ISREG(st.st_mode))
            return ReadOutcome::NotAFile;
        if (st.st_size > maxSize)
            return ReadOutcome::TooLarge;
        error = describe(openError);
        return ReadOutcome::CannotOpen;
    }
    struct stat st {};
    ReadOutcome outcome = ReadOutcome::Read;
    if (::fstat(fd, &st) != 0) {
        error = describe(errno);
        outcome = ReadOutcome::CannotRead;
    } else if (!S_ISREG(st.st_mode)) {
        outcome = ReadOutcome::NotAFile;
    } else if (st.st_size > maxSize) {
        outcome = ReadOutcome::TooLarge;
    } else {
        bytes = QByteArray(static_cast<qsizetype>(st.st_size), Qt::Uninitialized);
        std::size_t done = 0;
        const std::size_t size = static_cast<std::size_t>(st.st_size);
        while (done < size) {
            const ssize_t n = ::read(fd, bytes.data() + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A file that shrank while it was read is as unreadable as a failing disk.
                error = n < 0 ? describe(errno) : "the file ended early";
                outcome = ReadOutcome::CannotRead;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    if (outcome != ReadOutcome::Read)
        bytes.clear();
    return outcome;
}

WriteResult replaceFileContents(const std::string& path, const char* data, std::size_t size,
                                const WriteOptions& options)
{
    Source source;
    source.fill = [&](int fd) { return writeAll(fd, data, size); };
    return put(path, options, source);
}

WriteResult commitWrittenFile(const std::string& writtenPath, const std::string& target,
                              const WriteOptions& options)
{
    const Descriptor written(::open(writtenPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (written.fd < 0) {
        const int error = errno;
        ::unlink(writtenPath.c_str());
        return wholefile::systemError(error,
                                      "the written file cannot be read (" + describe(error) + ")");
    }
    struct stat st {};
    if (::fstat(written.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::unlink(writtenPath.c_str());
        return refused(WriteRefusal::NotAFile, "the written file is not a regular file");
    }
    Source source;
    source.writtenPath = writtenPath;
    source.writtenFd = written.fd;
    source.fill = [&](int fd) {
        if (::lseek(written.fd, 0, SEEK_SET) != 0)
            return errno;
        return copyAll(written.fd, fd);
    };
    WriteResult result = put(target, options, source);
    // Gone either way: adopted, copied, or refused.
    ::unlink(writtenPath.c_str());
    return result;
}

WriteResult flushNewFiles()
{
    const std::vector<std::string> paths = wholefile::takeWritten();
    WriteResult first;
    const auto note = [&](const std::string& what, int error) {
        // A folder removed since (a test's, a user's): nothing of it is left to flush.
        if (first && error != ENOENT)
            first = wholefile::systemError(error, what + ": " + describe(error));
    };
    std::set<std::string> folders;
    for (const std::string& path : paths)
        if (const int fault = injected(WriteStep::FlushNew, path))
            note(path, fault);
#ifdef __linux__
    // One call writes back the whole file system: a flush per template costs a journal
    // commit each, some hundred times more when a run made hundreds of them.
    std::set<dev_t> synced;
    for (const std::string& path : paths) {
        const std::string folder = splitPath(path).first;
        if (!folders.insert(folder).second)
            continue;
        const Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st {};
        if (dir.fd < 0 || ::fstat(dir.fd, &st) != 0)
            note(folder, errno);
        else if (synced.insert(st.st_dev).second && ::syncfs(dir.fd) != 0)
            note(folder, errno);
    }
#else
    for (const std::string& path : paths) {
        const auto [folder, name] = splitPath(path);
        folders.insert(folder);
        if (name.empty())
            continue; // a replaced template: its content was flushed before the rename
        const Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (file.fd < 0 || ::fsync(file.fd) != 0)
            note(path, errno);
    }
    for (const std::string& folder : folders) {
        const Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.fd < 0 || ::fsync(dir.fd) != 0)
            note(folder, errno);
    }
#endif
    return first;
}

std::string temporaryPathBeside(const std::string& target)
{
    const auto [folder, name] = splitPath(target);
    return (folder == "/" ? folder : folder + '/') + wholefile::temporaryName();
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

} // namespace quillore
