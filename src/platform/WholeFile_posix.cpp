#include "platform/WholeFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillore {

namespace {

// ".~ql" + 8 hex digits of the process id + 4 of a counter + ".tmp": 20 bytes whatever the
// target's name, so a template whose name is as long as the file system allows can still be
// replaced through a temporary file beside it.
constexpr const char* kTemporaryPrefix = ".~ql";
constexpr const char* kTemporarySuffix = ".tmp";
constexpr std::size_t kTemporaryNameSize = 20;

std::mutex g_hookMutex;
WriteFaultHook g_hook;

std::mutex g_stateMutex;
std::vector<std::string> g_newFiles; // created since the last flush
// Folders whose stale temporary files were removed, by path and identity (a folder made in
// the place of a removed one may get its number again).
std::set<std::pair<std::string, std::pair<dev_t, ino_t>>> g_foldersSwept;

int injected(WriteStep step, const std::string& target)
{
    const std::lock_guard lock(g_hookMutex);
    return g_hook ? g_hook(step, target) : 0;
}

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

std::string temporaryName()
{
    static std::atomic<unsigned> counter{0};
    char name[32];
    std::snprintf(name, sizeof name, "%s%08x%04x%s", kTemporaryPrefix,
                  static_cast<unsigned>(::getpid()), counter.fetch_add(1) & 0xFFFFu,
                  kTemporarySuffix);
    return name;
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

// Judges what lies at the name now, without following a link. Empty when it may be written.
std::string judgeTarget(int dir, const std::string& name, const struct stat* document,
                        struct stat& st, bool& exists)
{
    exists = false;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return {};
        return describe(errno);
    }
    exists = true;
    if (S_ISLNK(st.st_mode))
        return "it is a symbolic link, and Quillore neither writes through a link nor replaces it";
    if (S_ISDIR(st.st_mode))
        return "it is a folder";
    if (!S_ISREG(st.st_mode))
        return "it is not a regular file";
    if (document && st.st_dev == document->st_dev && st.st_ino == document->st_ino)
        return "it is the document itself, which is never replaced";
    // The owner's write bit, as the file's read-only attribute shows it: the administrator,
    // who may write anyway, is held to it like everyone else.
    if (!(st.st_mode & S_IWUSR))
        return "it is read-only";
    return {};
}

bool processGone(unsigned pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Temporary files whose writer was killed: the next write into that folder removes them.
// Each folder is looked through once per process.
void sweepStaleTemporaries(const std::string& folder, int dir)
{
    struct stat st {};
    if (::fstat(dir, &st) != 0)
        return;
    {
        const std::lock_guard lock(g_stateMutex);
        if (!g_foldersSwept.insert({folder, {st.st_dev, st.st_ino}}).second)
            return;
    }
    const int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    const auto self = static_cast<unsigned>(::getpid());
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (!isTemporaryName(name))
            continue;
        const unsigned pid = static_cast<unsigned>(
            std::stoul(name.substr(std::strlen(kTemporaryPrefix), 8), nullptr, 16));
        struct stat file {};
        if (pid != self && processGone(pid) &&
            ::fstatat(dir, name.c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(file.st_mode))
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

std::string put(const std::string& path, const WriteOptions& options, const Source& source)
{
    if (path.empty())
        return "the path is empty";
    const auto [folder, name] = splitPath(path);
    if (name.empty() || name == "." || name == "..")
        return "the path names a folder";
    const Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0)
        return describe(errno);
    struct stat document {};
    const bool haveDocument =
        !options.document.empty() && ::stat(options.document.c_str(), &document) == 0;
    const struct stat* documentStat = haveDocument ? &document : nullptr;

    struct stat existing {};
    bool replacing = false;
    if (std::string problem = judgeTarget(dir.fd, name, documentStat, existing, replacing);
        !problem.empty())
        return problem;
    sweepStaleTemporaries(folder, dir.fd);

    struct stat folderStat {};
    ::fstat(dir.fd, &folderStat);
    bool adopt = false;
    if (!source.writtenPath.empty()) {
        struct stat written {};
        adopt = ::fstat(source.writtenFd, &written) == 0 && written.st_dev == folderStat.st_dev;
    }

    Descriptor file;
    std::string temporary; // the temporary file's name in the folder, when it has one
    bool unnamed = false;
    if (adopt) {
        file.fd = ::dup(source.writtenFd);
        if (file.fd < 0)
            return describe(errno);
    } else {
        const mode_t mode = replacing ? 0600 : 0666;
#ifdef O_TMPFILE
        // An unnamed file becomes visible only once it is complete: a kill before the link
        // leaves nothing behind at all.
        // The unnamed file is given its name through /proc; without /proc, a named one.
        static const bool haveProc = ::access("/proc/self/fd", X_OK) == 0;
        int error = injected(WriteStep::UnnamedTemporary, path);
        if (error == 0 && !haveProc)
            error = EOPNOTSUPP;
        if (error == 0) {
            file.fd = ::openat(dir.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
            error = file.fd < 0 ? errno : 0;
        }
        if (file.fd >= 0)
            unnamed = true;
        else if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL && error != ENOENT)
            return describe(error);
#endif
        for (int attempt = 0; file.fd < 0 && attempt < 1000; ++attempt) {
            if (const int fault = injected(WriteStep::NamedTemporary, path))
                return describe(fault);
            temporary = temporaryName();
            file.fd = ::openat(dir.fd, temporary.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (file.fd < 0 && errno != EEXIST)
                return describe(errno);
        }
        if (file.fd < 0)
            return describe(EEXIST);
    }

    // From here on every failure removes what was made.
    const auto failWith = [&](const std::string& problem) {
        file.reset();
        if (!temporary.empty())
            ::unlinkat(dir.fd, temporary.c_str(), 0);
        return problem;
    };

    if (!adopt) {
        int error = injected(WriteStep::Write, path);
        if (error == 0)
            error = source.fill(file.fd);
        if (error != 0)
            return failWith(describe(error));
    }
    if (replacing) {
        // Only the administrator may give a file away; anyone may keep a group they are in.
        if (::fchown(file.fd, existing.st_uid, existing.st_gid) != 0 && ::geteuid() == 0)
            return failWith(describe(errno));
        // After the owner: changing it clears the set-id bits.
        if (::fchmod(file.fd, existing.st_mode & 07777) != 0)
            return failWith(describe(errno));
        int error = injected(WriteStep::Flush, path);
        if (error == 0 && ::fsync(file.fd) != 0)
            error = errno;
        if (error != 0)
            return failWith(describe(error));
    } else if (haveDocument && ::geteuid() == 0) {
        if (::fchown(file.fd, document.st_uid, document.st_gid) != 0)
            return failWith(describe(errno));
    }

    // Judged again right before the file takes its place: the rename and link below never
    // follow a link, and a new file's link fails when anything has appeared at the name.
    struct stat now {};
    bool existsNow = false;
    if (std::string problem = judgeTarget(dir.fd, name, documentStat, now, existsNow);
        !problem.empty())
        return failWith(problem);
    if (const int fault = injected(WriteStep::Place, path))
        return failWith(describe(fault));

    if (adopt) {
        file.reset();
        int result = -1;
        if (!existsNow) {
            result = ::linkat(AT_FDCWD, source.writtenPath.c_str(), dir.fd, name.c_str(), 0);
            if (result != 0 && errno == EEXIST)
                return "another file appeared at its name meanwhile";
            if (result == 0)
                ::unlink(source.writtenPath.c_str());
        }
        // Replacing, or a file system without hard links: the rename is the way.
        if (result != 0 &&
            ::renameat(AT_FDCWD, source.writtenPath.c_str(), dir.fd, name.c_str()) != 0)
            return describe(errno);
    } else if (unnamed) {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", file.fd);
        if (!existsNow) {
            if (::linkat(AT_FDCWD, self, dir.fd, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
                return failWith(errno == EEXIST ? "another file appeared at its name meanwhile"
                                                : describe(errno));
        } else {
            for (int attempt = 0; temporary.empty() && attempt < 1000; ++attempt) {
                const std::string candidate = temporaryName();
                if (::linkat(AT_FDCWD, self, dir.fd, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
                    temporary = candidate;
                else if (errno != EEXIST)
                    return failWith(describe(errno));
            }
            if (temporary.empty() ||
                ::renameat(dir.fd, temporary.c_str(), dir.fd, name.c_str()) != 0)
                return failWith(describe(temporary.empty() ? EEXIST : errno));
        }
        file.reset();
    } else {
        if (::close(file.fd) != 0) {
            file.fd = -1;
            return failWith(describe(errno));
        }
        file.fd = -1;
        if (!existsNow) {
            // A link cannot replace anything, so a name taken meanwhile is never lost.
            if (::linkat(dir.fd, temporary.c_str(), dir.fd, name.c_str(), 0) == 0) {
                ::unlinkat(dir.fd, temporary.c_str(), 0);
            } else if (errno == EEXIST) {
                return failWith("another file appeared at its name meanwhile");
            } else if (::renameat(dir.fd, temporary.c_str(), dir.fd, name.c_str()) != 0) {
                // A file system without hard links: the rename is the only way.
                return failWith(describe(errno));
            }
        } else if (::renameat(dir.fd, temporary.c_str(), dir.fd, name.c_str()) != 0) {
            return failWith(describe(errno));
        }
    }

    const std::lock_guard lock(g_stateMutex);
    if (!existsNow)
        g_newFiles.push_back(path);
    else
        g_newFiles.push_back(folder + "/"); // the rename itself reaches the disk at the end
    return {};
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

std::string replaceFileContents(const std::string& path, const char* data, std::size_t size,
                                const WriteOptions& options)
{
    Source source;
    source.fill = [&](int fd) { return writeAll(fd, data, size); };
    return put(path, options, source);
}

std::string commitWrittenFile(const std::string& writtenPath, const std::string& target,
                              const WriteOptions& options)
{
    const Descriptor written(::open(writtenPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (written.fd < 0) {
        const int error = errno;
        ::unlink(writtenPath.c_str());
        return "the written file cannot be read (" + describe(error) + ")";
    }
    struct stat st {};
    if (::fstat(written.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::unlink(writtenPath.c_str());
        return "the written file is not a regular file";
    }
    Source source;
    source.writtenPath = writtenPath;
    source.writtenFd = written.fd;
    source.fill = [&](int fd) {
        if (::lseek(written.fd, 0, SEEK_SET) != 0)
            return errno;
        return copyAll(written.fd, fd);
    };
    const std::string problem = put(target, options, source);
    // Gone either way: adopted, copied, or refused.
    ::unlink(writtenPath.c_str());
    return problem;
}

std::string flushNewFiles()
{
    std::vector<std::string> paths;
    {
        const std::lock_guard lock(g_stateMutex);
        paths.swap(g_newFiles);
    }
    std::string firstProblem;
    const auto note = [&](const std::string& what, int error) {
        // A folder removed since (a test's, a user's): nothing of it is left to flush.
        if (firstProblem.empty() && error != ENOENT)
            firstProblem = what + ": " + describe(error);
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
    return firstProblem;
}

std::string temporaryPathBeside(const std::string& target)
{
    const auto [folder, name] = splitPath(target);
    return (folder == "/" ? folder : folder + '/') + temporaryName();
}

bool isTemporaryName(const std::string& name)
{
    const std::size_t prefix = std::strlen(kTemporaryPrefix);
    if (name.size() != kTemporaryNameSize || name.compare(0, prefix, kTemporaryPrefix) != 0 ||
        name.compare(kTemporaryNameSize - 4, 4, kTemporarySuffix) != 0)
        return false;
    for (std::size_t i = prefix; i < kTemporaryNameSize - 4; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void setWriteFaultHook(WriteFaultHook hook)
{
    const std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

} // namespace quillore
