#pragma once

#include "core/JobList.h"
#include "core/MainWindowPort.h"

namespace quillore {

// "Add All Word Doc Files In Folder": asks for an extension and a folder, then adds every
// file of that extension in the folder's whole tree to the job list.
void addFolderCommand(JobList& list, MainWindowPort& window);

} // namespace quillore
