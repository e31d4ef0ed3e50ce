#pragma once

// The Windows file tests in plain C++ (no Qt), on the wide-character API so that every path
// Windows can hold is reachable, whatever the ANSI code page.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quillore::win {

// A path's attributes could not be read; carries the Win32 error code and the system's text.
class FileAttributeError : public std::runtime_error {
public:
    enum class Kind { PathNotFound, PermissionDenied, Other };

    FileAttributeError(unsigned long code, const std::string& description);
    unsigned long code() const { return m_code; }
    // The two failures that callers tell apart: the path cannot be reached, or may not be.
    Kind kind() const;

private:
    unsigned long m_code;
};

// UTF-8 <-> UTF-16 for the Win32 wide calls.
std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);

// The system's own text for a Win32 error code or an HRESULT, as UTF-8 without the trailing
// line break; "Error 0x…" when the system has none.
std::string systemMessage(unsigned long code);

// True when the path opens as an existing file. Access 0 needs no read permission; without
// backup semantics a folder does not open, so a folder is not a file.
bool fileExists(const std::wstring& path);
bool fileExists(const std::string& utf8Path);

// True when the directory bit is set; false when the attributes cannot be read.
bool isFolder(const std::wstring& path);
bool isFolder(const std::string& utf8Path);

// The GetFileAttributesW value; throws FileAttributeError when it cannot be read.
std::uint32_t fileAttributes(const std::wstring& path);
std::uint32_t fileAttributes(const std::string& utf8Path);

// The pieces of a never-partial write. Each returns the Win32 error code, or 0.
// Moves a finished file over the target (replace) or to a name that must be free (no
// replace), writing the move through to the disk.
unsigned long moveFile(const std::wstring& from, const std::wstring& to, bool replace);
// Flushes a file's content to the disk.
unsigned long flushFile(const std::wstring& path);
// Whether a Win32 error code says the file or its folder is not there (any more).
bool isGone(unsigned long code);

// True when both paths open as the same file (the volume and the file index agree).
bool sameFile(const std::wstring& a, const std::wstring& b);

// True when no process with this id runs any more.
bool processGone(unsigned long id);
unsigned long currentProcessId();

} // namespace quillore::win
