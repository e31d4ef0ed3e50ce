#include "platform/WholeFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillore {

namespace {

// A link chain longer than this is left as it is: the link itself is replaced.
constexpr int kMaxLinkDepth = 40;

std::string errorText(int error)
{
    return std::strerror(error);
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a link at the path leads, following links to links; the path itself when it is no
// link (or does not exist yet). Also says whether something is there, and its status.
std::string resolveLinks(const std::string& path, struct stat& st, bool& exists)
{
    std::string current = path;
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        if (::lstat(current.c_str(), &st) != 0) {
            exists = false;
            return current;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            return current;
        }
        char buffer[4096];
        const ssize_t n = ::readlink(current.c_str(), buffer, sizeof buffer);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer)
            break;
        const std::string target(buffer, static_cast<std::size_t>(n));
        current = target[0] == '/' ? target : folderOf(current) + "/" + target;
    }
    // A chain too long to follow: the link itself is replaced.
    exists = ::stat(path.c_str(), &st) == 0;
    return path;
}

// A name beside the target that no other writer picks: the process id and a counter, with
// the clock for processes that reuse an id.
std::string temporaryName(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%lx.%x.%lx.tmp", static_cast<unsigned long>(::getpid()),
                  counter.fetch_add(1), static_cast<unsigned long>(now.tv_nsec));
    const auto slash = target.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return folder + "." + name + suffix;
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

// Renames the finished temporary file over the target; the temporary file goes either way.
std::string moveIntoPlace(const std::string& temporary, const std::string& target)
{
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return errorText(error);
    }
    return {};
}

// Without O_TMPFILE (an older kernel, a file system that lacks it, no /proc): a named
// temporary file. A crash in the middle leaves that file beside the target, never a part
// of it at the target.
std::string replaceThroughNamedFile(const std::string& target, const char* data, std::size_t size,
                                    bool replacing, mode_t mode)
{
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryName(target);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    replacing ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return errorText(errno);
    }
    if (fd < 0)
        return errorText(EEXIST);
    if (replacing)
        ::fchmod(fd, mode);
    int error = writeAll(fd, data, size);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return errorText(error);
    }
    return moveIntoPlace(temporary, target);
}

} // namespace

ReadOutcome readWholeFile(const std::string& path, std::int64_t maxSize, QByteArray& bytes,
                          std::string& error)
{
    // O_NONBLOCK: opening a pipe must not wait for a writer; regular files ignore it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int openError = errno;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return ReadOutcome::Missing;
        if (!S_ISREG(st.st_mode))
            return ReadOutcome::NotAFile;
        if (st.st_size > maxSize)
            return ReadOutcome::TooLarge;
        error = errorText(openError);
        return ReadOutcome::CannotOpen;
    }
    struct stat st {};
    ReadOutcome outcome = ReadOutcome::Read;
    if (::fstat(fd, &st) != 0) {
        error = errorText(errno);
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
                error = n < 0 ? errorText(errno) : "the file ended early";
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

std::string replaceFileContents(const std::string& path, const char* data, std::size_t size)
{
    if (path.empty())
        return errorText(ENOENT);
    struct stat existing {};
    bool replacing = false;
    const std::string target = resolveLinks(path, existing, replacing);
    if (replacing && S_ISDIR(existing.st_mode))
        return "the path is a folder";
    if (replacing && ::access(target.c_str(), W_OK) != 0)
        return "the existing file is not writable (" + errorText(errno) + ")";
    const mode_t mode = existing.st_mode & 0777;

#ifdef O_TMPFILE
    // An unnamed file becomes visible only once it is complete: a kill before the link
    // leaves nothing behind at all.
    const int fd =
        ::open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, replacing ? 0600 : 0666);
    if (fd >= 0) {
        if (replacing)
            ::fchmod(fd, mode);
        const int error = writeAll(fd, data, size);
        if (error != 0) {
            ::close(fd);
            return errorText(error);
        }
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        std::string linked;
        if (!replacing &&
            ::linkat(AT_FDCWD, self, AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            linked = target;
        } else {
            for (int attempt = 0; attempt < 100; ++attempt) {
                const std::string temporary = temporaryName(target);
                if (::linkat(AT_FDCWD, self, AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                    linked = temporary;
                    break;
                }
                if (errno != EEXIST)
                    break;
            }
        }
        if (::close(fd) != 0 && !linked.empty()) {
            const int closeError = errno;
            ::unlink(linked.c_str());
            return errorText(closeError);
        }
        if (linked == target)
            return {};
        if (!linked.empty())
            return moveIntoPlace(linked, target);
        // No way to name the file (no /proc): write it again under a name.
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return errorText(errno);
    }
#endif
    return replaceThroughNamedFile(target, data, size, replacing, mode);
}

} // namespace quillore
