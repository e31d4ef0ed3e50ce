#pragma once

#include <vector>

#include "platform/DirectoryListing.h"

namespace quillore {

// The order every listing is given in: letters compared by their capitals (the order NTFS
// keeps its names in), names that differ only in case by their code units. The directory's
// own order differs between systems and file systems, and the list must not.
void sortByName(std::vector<DirectoryEntry>& entries);

} // namespace quillore
