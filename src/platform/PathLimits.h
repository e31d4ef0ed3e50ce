#pragma once

#include <QtGlobal>

namespace quillore {

// The longest folder path and folder name the program enters.
struct PathLimits {
    enum class Unit {
        Utf16,        // characters as Windows counts them
        EncodedBytes, // bytes of the name as the file system stores it (QFile::encodeName)
    };
    Unit unit = Unit::Utf16;
    qsizetype longestPath = 0; // a folder path with its trailing separator
    qsizetype longestName = 0; // one folder's name
};

// This system's limits. Windows: 259 characters for both, because Word cannot open a longer
// path. POSIX: what the system itself can open (PATH_MAX bytes with the terminating NUL) and
// name (NAME_MAX bytes).
PathLimits systemPathLimits();

} // namespace quillore
