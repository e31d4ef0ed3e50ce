#pragma once

#include <sys/stat.h>

#include <QByteArray>

namespace quillore {

// A directory's identity on POSIX: its device and inode.
QByteArray identityOf(const struct stat& st);

} // namespace quillore
