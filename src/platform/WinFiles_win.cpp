/*
 * Thin Win32 wrappers, built on the wide-character API, that the whole-file code uses to test
 * paths, move and flush files, compare file identities and check processes. UTF-8 paths are
 * widened with MultiByteToWideChar before each call. Failures come back either as Win32 codes,
 * with 0 meaning success, or, for attributes, as a thrown FileAttributeError carrying the system
 * text from FormatMessageW.
 */
#include "platform/WinFiles_win.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>

namespace quillore::win {

FileAttributeError::FileAttributeError(unsigned long code, const std::string& description)
    : std::runtime_error(description), m_code(code)
{
}

bool isGone(unsigned long code)
{
    // These are the codes for a file or folder that is not there.
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

FileAttributeError::Kind FileAttributeError::kind() const
{
    // Maps causes that make a path unreachable, such as bad names, missing drives, unreachable
    // network shares and drives that are not ready, to PathNotFound, which WholeFile treats as "no
    // file there".
    switch (m_code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_NOT_READY:
        return Kind::PathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return Kind::PermissionDenied;
    default:
        return Kind::Other;
    }
}

std::wstring widen(const std::string& utf8)
{
    // An empty input is returned early; Win32 does not accept a zero length.
    if (utf8.empty())
        return {};
    // The first call, with no buffer, returns the needed length in UTF-16 units; the second call
    // fills a string of that length.
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

std::string narrow(const std::wstring& wide)
{
    if (wide.empty())
        return {};
    // The same two-call pattern: first measure the UTF-8 byte count, then convert.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                        nullptr, nullptr);
    return utf8;
}

namespace {

std::wstring formatMessage(unsigned long code)
{
    wchar_t* buffer = nullptr;
    // The system allocates the buffer, which LocalFree releases below. IGNORE_INSERTS leaves
    // placeholders such as %1 untouched instead of reading arguments.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text;
    if (length > 0 && buffer)
        text.assign(buffer, length);
    if (buffer)
        LocalFree(buffer);
    // System messages end in a line break, which is trimmed along with trailing spaces.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    return text;
}

} // namespace

std::string systemMessage(unsigned long code)
{
    std::wstring text = formatMessage(code);
    // An HRESULT that wraps a Win32 error: not every system carries texts for both forms.
    if (text.empty() && HRESULT_FACILITY(code) == FACILITY_WIN32 && (code & 0x80000000u))
        text = formatMessage(HRESULT_CODE(code));
    if (text.empty()) {
        char fallback[32];
        // For example, code 1234 gives "Error 0x000004D2".
        std::snprintf(fallback, sizeof fallback, "Error 0x%08lX", code);
        return fallback;
    }
    return narrow(text);
}

bool fileExists(const std::wstring& path)
{
    SECURITY_ATTRIBUTES security{};
    security.nLength = sizeof security;
    // Access 0 asks only for existence, and only the handle's validity matters.
    const HANDLE handle =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, &security, OPEN_EXISTING,
                    FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    return true;
}

bool fileExists(const std::string& utf8Path)
{
    return fileExists(widen(utf8Path));
}

bool isFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isFolder(const std::string& utf8Path)
{
    return isFolder(widen(utf8Path));
}

std::uint32_t fileAttributes(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // GetLastError is read right away, before systemMessage can make other calls that reset
        // it.
        const DWORD error = GetLastError();
        throw FileAttributeError(error, systemMessage(error));
    }
    return attributes;
}

std::uint32_t fileAttributes(const std::string& utf8Path)
{
    return fileAttributes(widen(utf8Path));
}

unsigned long moveFile(const std::wstring& from, const std::wstring& to, bool replace)
{
    // With the write-through flag, MoveFileExW returns only after the move has reached the disk.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    return MoveFileExW(from.c_str(), to.c_str(), flags) ? 0 : GetLastError();
}

unsigned long flushFile(const std::wstring& path)
{
    // FlushFileBuffers needs a handle with write access. FILE_FLAG_OPEN_REPARSE_POINT opens a link
    // itself rather than the file it points to.
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError();
    const DWORD error = FlushFileBuffers(handle) ? 0 : GetLastError();
    CloseHandle(handle);
    return error;
}

namespace {

bool identity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info)
{
    const HANDLE handle =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    return ok;
}

} // namespace

bool sameFile(const std::wstring& a, const std::wstring& b)
{
    BY_HANDLE_FILE_INFORMATION ia{};
    BY_HANDLE_FILE_INFORMATION ib{};
    // If either path fails to open, the result is false. Two files match only when the volume
    // serial number and both halves of the file index agree.
    return identity(a, ia) && identity(b, ib) &&
           ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

bool processGone(unsigned long id)
{
    // SYNCHRONIZE is the least access that still allows waiting on the process.
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    // Only an invalid id counts as ended; a refusal such as access denied means the process is
    // still there.
    if (!process)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    // A zero timeout only polls: the process has ended exactly when its handle is already
    // signalled.
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

unsigned long currentProcessId()
{
    return GetCurrentProcessId();
}

} // namespace quillore::win
