#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

namespace quillore {

// What a folder's entry is, following a link to where it leads.
enum class EntryKind {
    File,   // a regular file
    Folder, // a directory
    Other,  // a device, a pipe, a socket, a link that leads nowhere
};

struct DirectoryEntry {
    QString name;
    EntryKind kind = EntryKind::Other;
    // The classic attribute value (see FileAttributes.h). On Windows the listing carries all
    // of it. POSIX keeps the owner's write permission in the entry's inode, not in the
    // directory, and reading every inode would cost a look-up per file: the listing reads it
    // only for links, for entries whose type the directory does not record, and for hidden
    // (dot) names, where hidden + archive (34, the state of office lock files) must be told
    // from hidden + archive + read-only (35). Other files and entries do not report the
    // read-only bit (1); folders carry all of it.
    int attributes = 0;
    // For a folder, what identifies the directory it leads to (see directoryIdentity); empty
    // for anything else.
    QByteArray identity;
    // The name's bytes when they are not valid UTF-8 (POSIX names are bytes): name then holds a
    // lossy decoding that leads nowhere, or to another file. Empty for every other name.
    QByteArray rawName;
};

// The folder's entries ("." and ".." left out) in the order the system gives them, read in
// one pass. The folder may end with the separator or not. Throws AppError: path not found
// (also for a file), permission denied, or the system's own text for any other failure.
std::vector<DirectoryEntry> listDirectory(const QString& folder);

// Equal for two paths exactly when they lead to the same directory (device and inode on
// POSIX, the final path on Windows); empty when it cannot be read.
QByteArray directoryIdentity(const QString& folder);

} // namespace quillore
