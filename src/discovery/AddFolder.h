#pragma once

#include <QString>
#include <QStringList>

namespace quillore {

// Where the error report says a failure of this procedure happened.
namespace location {
inline const char* const GetSubDirectories2016 =
    "in Kestrin2021/08/31.AddFolder.GetSubDirectories2016 ";
} // namespace location

// Appends to the folder list every folder beneath its entries that may be searched, level by
// level (the seed entries first, then every folder one level down, then two, ...). Entries
// end with the native separator; the caller seeds the list the same way. A folder whose
// subfolders cannot be listed (permission denied, path not found) loses its first entry in
// the list. Each directory is entered and listed at most once per call, so a link back to a
// parent cannot make the tree endless.
void GetSubDirectories2016(QStringList& folders, bool recursive);

// True when a folder name must not be entered: a character whose Windows-1252 code is below
// 32, from 127 to 159, a "?" or a character Windows-1252 cannot carry.
bool HasInvalidChars(const QString& name);

// The names (no folder part) of the folder's files that match the pattern, in name order:
// normal, hidden and system files, never folders, each confirmed by FileExists. Empty when
// none matches. The folder may end with the separator or not.
QStringList GetFilesInFolder(const QString& folder, const QString& pattern);

// The filters every adder of a folder tree applies to a found file. Office keeps its lock
// files beside the document, named "~$" and the document's name.
bool isOfficeLockName(const QString& name);
// The path is still an existing file and its attribute value is not exactly hidden + archive
// (the state of lock and temporary files office programs leave).
bool isListableFile(const QString& path);

// The Windows wildcard rules: "*" any run of characters, "?" exactly one, letters without
// regard to case, and a pattern ending in ".*" also matches the name without an extension
// (so "*.*" matches every name).
bool matchesWildcard(const QString& name, const QString& pattern);

} // namespace quillore
