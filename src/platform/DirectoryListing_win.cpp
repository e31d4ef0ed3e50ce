#include "platform/DirectoryListing.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

#include <QFileInfo>

#include "platform/AppError.h"
#include "platform/FileAttributes.h"
#include "platform/WinFiles_win.h"

namespace quillore {

namespace {

// QString holds UTF-16 and wchar_t is UTF-16 on Windows, so names pass through unchanged.
std::wstring wide(const QString& text)
{
    return text.toStdWString();
}

AppError listingError(DWORD code)
{
    using Kind = win::FileAttributeError::Kind;
    const win::FileAttributeError error(code, win::systemMessage(code));
    const int number = error.kind() == Kind::PathNotFound       ? errnum::PathNotFound
                       : error.kind() == Kind::PermissionDenied ? errnum::PermissionDenied
                                                                : 0;
    return AppError(std::string(error.what()), number);
}

class FindHandle {
public:
    explicit FindHandle(HANDLE handle) : m_handle(handle) {}
    ~FindHandle()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            FindClose(m_handle);
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

} // namespace

std::vector<DirectoryEntry> listDirectory(const QString& folder)
{
    std::wstring base = wide(folder);
    if (base.empty() || (base.back() != L'\\' && base.back() != L'/'))
        base += L'\\';
    WIN32_FIND_DATAW data{};
    // The basic information leaves out the short 8.3 names, which nothing here reads.
    FindHandle find(FindFirstFileExW((base + L'*').c_str(), FindExInfoBasic, &data,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    std::vector<DirectoryEntry> entries;
    if (find.get() == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // The root of an empty drive has no "." entry, so nothing at all matches there.
        if (code == ERROR_FILE_NOT_FOUND && win::isFolder(base))
            return entries;
        throw listingError(code);
    }
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        DirectoryEntry entry;
        entry.name = QString::fromStdWString(name);
        entry.attributes = static_cast<int>(data.dwFileAttributes);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            entry.kind = EntryKind::Folder;
            entry.identity = directoryIdentity(QString::fromStdWString(base + name));
        } else if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
                   win::fileExists(base + name))
            entry.kind = EntryKind::File; // a link to a file counts where it leads somewhere
        entries.push_back(std::move(entry));
    } while (FindNextFileW(find.get(), &data));
    const DWORD end = GetLastError();
    if (end != ERROR_NO_MORE_FILES)
        throw listingError(end);
    return entries;
}

QByteArray directoryIdentity(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return {};
    // Windows compares names without regard to case.
    return info.canonicalFilePath().toLower().toUtf8();
}

} // namespace quillore
