#pragma once

#include "core/JobList.h"
#include "core/MainWindowPort.h"

namespace quillore {

// Where the error report says a failure of this procedure happened.
namespace location {
inline const char* const PushButton4 = "in Tamsel2021/08/31.Form1.PushButton4_Click ";
} // namespace location

// "Add All Word Doc Files In Folder": asks for an extension and a folder, then adds every
// file of that extension in the folder's whole tree to the job list.
void addFolderCommand(JobList& list, MainWindowPort& window);

} // namespace quillore
