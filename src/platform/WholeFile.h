#pragma once

// A document read into memory at once, and a template put in place as a whole: the one way
// Quillore writes a template, whichever engine made its bytes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include <QByteArray>

namespace quillore {

// The bytes read, as the parsers take them.
inline std::span<const std::uint8_t> bytesOf(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

enum class ReadOutcome {
    Read,       // the bytes hold the whole file
    Missing,    // nothing at the path (or it cannot be reached)
    NotAFile,   // a folder, a device, a pipe, ...
    TooLarge,   // larger than the limit: not read
    CannotOpen, // see the error text
    CannotRead, // see the error text
};

// Reads the regular file at the path. Never blocks on a pipe or a device. On CannotOpen and
// CannotRead the error holds a plain description (a path too long for the system is one).
ReadOutcome readWholeFile(const std::string& path, std::int64_t maxSize, QByteArray& bytes,
                          std::string& error);

// What a template write knows about the document it was made from.
struct WriteOptions {
    // The document's path. A target that is this very file (the same path, a link to it, a
    // hard link: the same file on disk) is refused, and when Quillore runs as the
    // administrator a new template gets the document's owner and group.
    std::string document;
};

// Why a write left the target as it was.
enum class WriteRefusal {
    None,       // written
    Link,       // the target is a symbolic link
    Folder,     // the target is a folder, or the path names one
    NotAFile,   // a device, a pipe, ...
    Document,   // the target is the document itself
    ReadOnly,   // read-only, not this user's to write, or its owner and group cannot be kept
    Taken,      // another file appeared at the name while the template was written
    SystemError // the system refused: see error
};

// The outcome of a write: what the platform says, for the conversion to report.
struct [[nodiscard]] WriteResult {
    WriteRefusal refusal = WriteRefusal::None;
    int error = 0;       // SystemError: the system's error number (on Windows the Win32 code)
    std::string problem; // a plain description of why nothing was written; empty when written

    bool ok() const { return refusal == WriteRefusal::None; }
    explicit operator bool() const { return ok(); }
};

// Puts data at the path so that the path only ever holds its old file (or nothing) or the
// whole new file. The rules, checked at the moment of writing on the opened folder:
// - a target that is a symbolic link (dangling or not) is neither written through nor
//   replaced;
// - a target whose permission bits say read-only is refused, also for the administrator;
//   so is one this user may not write (by the effective user and groups) and one whose
//   owner and group cannot be kept;
// - the document itself is never the target (see WriteOptions);
// - a replaced template keeps its owner, group and mode, and its new content reaches the
//   disk before it takes the old one's place;
// - a new template is flushed by flushNewFiles();
// - the temporary file is unnamed where the file system allows it, otherwise a short name
//   of fixed length that is removed on every failure. Such a name says which machine and
//   process wrote it: one left by a process of this machine that no longer runs, or older
//   than a day, is removed when a template is next written in that folder (with the lock
//   file an office program may have left beside it).
WriteResult replaceFileContents(const std::string& path, const char* data, std::size_t size,
                                const WriteOptions& options = {});

// The same for a file another program has written completely (in the target's folder or
// anywhere else): it is put at the target under the same rules. The written file is gone
// afterwards, whether or not it could be put in place.
WriteResult commitWrittenFile(const std::string& writtenPath, const std::string& target,
                              const WriteOptions& options = {});

// A new temporary name in the target's folder, of the kind the seam recognises (a stale one
// is swept there later), for another program to write the template at before
// commitWrittenFile puts it in place.
std::string temporaryPathBeside(const std::string& target);

// Flushes every template created since the last call to the disk, with the folders that
// name them. A run calls it once at its end, before it says it is done. The problem names
// the first failure.
WriteResult flushNewFiles();

// True when the name (a file name without its folder) is one of the temporary names this
// seam gives, or the lock file an office program makes beside such a name.
bool isTemporaryName(const std::string& name);

// True when both paths lead to the same file on disk (links followed; hard links count).
// False when either cannot be reached.
bool sameFile(const std::string& a, const std::string& b);

} // namespace quillore
