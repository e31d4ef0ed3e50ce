#pragma once

#include <QByteArray>
#include <QString>

namespace quillore {

// The classic attribute bits of a path.
namespace attr {
inline constexpr int ReadOnly = 1;
inline constexpr int Hidden = 2;
inline constexpr int System = 4;
inline constexpr int Directory = 16;
inline constexpr int Archive = 32;
inline constexpr int ReparsePoint = 1024;
} // namespace attr

// The attribute value of a path. On Windows GetFileAttributesW; on POSIX 16 for a directory,
// 2 when the name begins with ".", 1 when the owner may not write, 32 for a regular file,
// 1024 for a symbolic link, 4 never. Throws AppError (path not found, permission denied)
// when the attributes cannot be read.
int fileAttributes(const QString& path);

// The same, and for a path that leads to a directory its identity (see directoryIdentity;
// empty for anything else), from the same look-up.
int fileAttributes(const QString& path, QByteArray& directoryIdentity);

} // namespace quillore
