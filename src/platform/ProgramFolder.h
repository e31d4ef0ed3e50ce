#pragma once

#include <QString>

namespace quillore {

// The folder of the program's executable, in native form and without a trailing separator.
// The optional files (pointers, skin, Samples) are named relative to it.
QString programFolder();

// True when the modification time of the path can be read; never fails.
bool PathExists(const QString& path);

} // namespace quillore
