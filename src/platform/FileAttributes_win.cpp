#include "platform/FileAttributes.h"

#include "platform/AppError.h"
#include "platform/WinFiles_win.h"

namespace quillore {

// QString holds UTF-16 and wchar_t is UTF-16 on Windows, so paths pass through unchanged.

int fileAttributes(const QString& path)
{
    try {
        return static_cast<int>(win::fileAttributes(path.toStdWString()));
    } catch (const win::FileAttributeError& e) {
        // ERROR_ACCESS_DENIED; every other failure means the path cannot be reached.
        throw AppError(std::string(e.what()),
                       e.code() == 5 ? errnum::PermissionDenied : errnum::PathNotFound);
    }
}

bool FileExists(const QString& path)
{
    return win::fileExists(path.toStdWString());
}

bool IsFolder(const QString& path)
{
    return win::isFolder(path.toStdWString());
}

} // namespace quillore
