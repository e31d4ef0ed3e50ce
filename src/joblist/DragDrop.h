#pragma once

#include <QStringList>

#include "core/JobList.h"

namespace quillore {

// Adds what was dropped on the job list, in drop order: a file as it stands; a folder as
// every file of its whole tree (no "~" lock files, no hidden archive files), each found by
// the folder scanner. A path that no longer exists is skipped. The paths are local and in
// native form.
void addDroppedPaths(JobList& list, const QStringList& paths);

} // namespace quillore
