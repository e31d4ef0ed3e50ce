#pragma once

// What both platforms' template writes share: the temporary names and when one is stale,
// the fault hook, the ledger of new templates, and the texts of the refusals. Internal to
// the write seam.

#include <cstdint>
#include <string>
#include <vector>

#include "TestSeams.h"
#include "platform/WholeFile.h"

namespace quillore::wholefile {

// Each platform's own answers.
// Text that tells this machine (and, where processes are set apart, this set of processes)
// from every other one writing into the same folders: another machine on a shared disk,
// another container.
std::string hostIdentityText();
unsigned long processId();
bool processGone(unsigned long id);

// ".~ql" + 8 hex digits of the machine + 8 of the process id + 4 of a counter + ".tmp": 28
// bytes whatever the target's name, so a template whose name is as long as the file system
// allows can still be replaced through a temporary file beside it.
std::string temporaryName();

// True when a temporary file (or the lock file an office program left beside one) may be
// removed: its name says it is this machine's and its process has ended, or it is older
// than a day. A name of the older form, which says nothing of its machine, only by its age.
bool isStale(const std::string& name, std::int64_t ageSeconds);

// The office program's lock file beside a file of this name.
std::string lockFileOf(const std::string& name);

// The error the test hook injects at this step, or 0.
int injected(WriteStep step, const std::string& target);

// True the first time a folder (by a key that says which folder it is) is seen: each
// folder is looked through for stale temporaries once per process.
bool firstSweepOf(const std::string& key);

// New templates since the last flush (a replaced one is given as its folder ending in "/":
// the rename itself reaches the disk at the end).
void noteWritten(const std::string& path);
std::vector<std::string> takeWritten();

// The refusals, with their one text each.
WriteResult refused(WriteRefusal refusal);
WriteResult refused(WriteRefusal refusal, std::string text);
WriteResult systemError(int error, std::string description);

// What the refusal texts say; tests and callers match on the refusal, not the text.
inline constexpr const char* ReadOnlyForThisUser = "it is read-only for this user";
inline constexpr const char* OwnerNotKept =
    "it is read-only for this user: its owner and group cannot be kept";

} // namespace quillore::wholefile
