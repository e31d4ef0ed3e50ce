#pragma once

#include <QString>

#include "platform/DirectoryListing.h"

namespace quillore {

// The filters every adder of a folder tree applies to a found file.

// Office keeps its lock files beside the document, named "~$" and the document's name.
bool isOfficeLockName(const QString& name);

// The entry is an existing file and its attribute value is not exactly hidden + archive (the
// state of lock and temporary files office programs leave).
bool isListableFile(const DirectoryEntry& entry);

} // namespace quillore
