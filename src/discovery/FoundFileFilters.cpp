/*
 * Two tests that the tree search applies to each found file: a lock-file name, and an exact
 * attribute value.
 */
#include "discovery/FoundFileFilters.h"

#include "platform/FileAttributes.h"

namespace quillore {

bool isOfficeLockName(const QString& name)
{
    return name.startsWith(QLatin1Char('~'));
}

bool isListableFile(const DirectoryEntry& entry)
{
    return entry.kind == EntryKind::File && entry.attributes != (attr::Hidden | attr::Archive);
}

} // namespace quillore
