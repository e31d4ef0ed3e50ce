/*
 * Maps the Windows look-up onto fileAttributes: the path goes to win::fileAttributes as a wide
 * string, its error kinds become AppError numbers, and the identity overload adds a directory's
 * identity through a separate directoryIdentity call.
 */
#include "platform/FileAttributes.h"

#include "platform/AppError.h"
#include "platform/DirectoryListing.h"
#include "platform/WinFiles_win.h"

namespace quillore {

// QString holds UTF-16 and wchar_t is UTF-16 on Windows, so paths pass through unchanged.

int fileAttributes(const QString& path)
{
    try {
        return static_cast<int>(win::fileAttributes(path.toStdWString()));
    } catch (const win::FileAttributeError& e) {
        using Kind = win::FileAttributeError::Kind;
        // Only the two kinds the POSIX side also reports get a number; any other kind is thrown
        // with 0.
        const int number = e.kind() == Kind::PathNotFound       ? errnum::PathNotFound
                           : e.kind() == Kind::PermissionDenied ? errnum::PermissionDenied
                                                                : 0;
        throw AppError(std::string(e.what()), number);
    }
}

int fileAttributes(const QString& path, QByteArray& identity)
{
    identity.clear();
    const int value = fileAttributes(path);
    if (value & attr::Directory)
        identity = directoryIdentity(path);
    return value;
}

} // namespace quillore
