#pragma once

// A document read into memory at once, and a file replaced as a whole, for the native
// conversions.

#include <cstddef>
#include <cstdint>
#include <string>

#include <QByteArray>

namespace quillore {

enum class ReadOutcome {
    Read,       // the bytes hold the whole file
    Missing,    // nothing at the path (or it cannot be reached)
    NotAFile,   // a folder, a device, a pipe, ...
    TooLarge,   // larger than the limit: not read
    CannotOpen, // see the error text
    CannotRead, // see the error text
};

// Reads the regular file at the path. Never blocks on a pipe or a device. On CannotOpen and
// CannotRead the error holds the system's description.
ReadOutcome readWholeFile(const std::string& path, std::int64_t maxSize, QByteArray& bytes,
                          std::string& error);

// Puts data at the path so that the path only ever holds its old file (or nothing) or the
// whole new file: the bytes go to a temporary file in the same folder, which is then renamed
// over the path. A link at the path is followed, so the file it leads to is replaced, and a
// file that is replaced keeps its permissions. There is no fsync: the file is as durable as
// one written by an office program, and the rename keeps a crash from showing half of it.
// Returns the system's description of the failure, or an empty string.
std::string replaceFileContents(const std::string& path, const char* data, std::size_t size);

} // namespace quillore
