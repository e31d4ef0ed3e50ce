#pragma once

#include <QString>

#include "platform/PathLimits.h"

namespace quillore {

// True when a folder name must not be entered: it holds a control character (U+0000 to
// U+001F, U+007F to U+009F). Every other character is carried by the wide file APIs and by
// the file names of POSIX, so the folder's documents can be reached. An empty name is valid.
bool HasInvalidChars(const QString& name);

// True when the folder path (with its trailing separator) is within the limits.
bool fitsPathLimit(const QString& folder, const PathLimits& limits = systemPathLimits());

// True when one folder's name is within the limits.
bool fitsNameLimit(const QString& name, const PathLimits& limits = systemPathLimits());

} // namespace quillore
