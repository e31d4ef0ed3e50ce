#pragma once

// A folder's entries with the types the directory records, read in one buffer that lives on
// the stack: a scan lists two folders for every folder of the tree, and opendir's buffer on
// the heap cost more than the reading itself.

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace quillore {

class DirectoryEntries {
public:
    explicit DirectoryEntries(const char* path)
        : m_fd(::open(path, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC))
    {
        if (m_fd < 0)
            m_error = errno;
#ifndef __linux__
        else if (!(m_dir = ::fdopendir(m_fd)))
            m_error = errno;
#endif
    }
    ~DirectoryEntries()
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
    DirectoryEntries(const DirectoryEntries&) = delete;
    DirectoryEntries& operator=(const DirectoryEntries&) = delete;

    bool isOpen() const
    {
        return m_error == 0;
    }
    int error() const
    {
        return m_error;
    } // errno of the failed opening
    int fd() const
    {
        return m_fd;
    }

    // The next entry ("." and ".." included), or nullptr at the end.
#ifdef __linux__
    const dirent64* next()
    {
        if (m_pos >= m_size) {
            const ssize_t n = ::getdents64(m_fd, m_buffer, sizeof m_buffer);
            if (n <= 0)
                return nullptr;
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
        return m_dir ? ::readdir(m_dir) : nullptr;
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

} // namespace quillore
