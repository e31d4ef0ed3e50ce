/*
 * Holds an open descriptor of the folder reached so far and takes each name of relative against
 * it: mkdirat makes it, openat with O_NOFOLLOW enters it, and the new descriptor replaces the old.
 * No step resolves a whole path again, so a link met anywhere below the root ends the walk.
 */
#include "platform/FoldersBelow.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillore {

namespace {

// Owns one descriptor, closed on replace and on destruction; copying is deleted so that it is
// closed only once.
class Folder {
public:
    explicit Folder(int fd) : m_fd(fd) {}
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int fd() const { return m_fd; }
    void replace(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

} // namespace

std::string makeFoldersBelow(const std::string& root, const std::string& relative)
{
    Folder folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd() < 0)
        return "the folder \"" + root + "\" cannot be opened: " + std::strerror(errno);
    std::string reached = root;
    std::size_t start = 0;
    // Splits at each "/": "a//b" gives "a", "", "b". The last name sets start past the size, which
    // ends the loop, and an empty relative runs once with an empty name.
    while (start <= relative.size()) {
        const std::size_t end = relative.find('/', start);
        const std::string name =
            relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? relative.size() + 1 : end + 1;
        if (name.empty() || name == ".")
            continue;
        reached += '/' + name;
        if (name == "..")
            return "\"" + reached + "\" climbs out of the folder it is made in";
        // An entry that already exists is accepted here; openat then decides whether it can be
        // entered.
        if (::mkdirat(folder.fd(), name.c_str(), 0777) != 0 && errno != EEXIST)
            return "the folder \"" + reached + "\" cannot be made: " + std::strerror(errno);
        const int next =
            ::openat(folder.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            struct stat info {};
            if (errno == ELOOP ||
                (::fstatat(folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                 S_ISLNK(info.st_mode)))
                return "\"" + reached +
                       "\" is a symbolic link, and Quillore never makes templates through a "
                       "link below the output folder";
            return "the folder \"" + reached + "\" cannot be entered: " + std::strerror(errno);
        }
        folder.replace(next);
    }
    return {};
}

} // namespace quillore
