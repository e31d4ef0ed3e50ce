#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

#include "platform/DirectoryListing.h"

namespace quillore {

// What the folder scanner and the commands that filter its results ask of the file system:
// attribute values, the root flag, a folder's listing and a folder's identity. The real file
// system by default; tests put in a stand-in for what they cannot make on disk (a hidden
// system folder, a folder that refuses to be listed, attribute values Unix has no bits for).
class FileSystemSource {
public:
    virtual ~FileSystemSource() = default;

    // The classic attribute value; throws AppError (path not found, permission denied).
    virtual int attributes(const QString& path);

    // True for the root of a drive ("C:\"), or "/".
    virtual bool isRootFolder(const QString& path);

    // The folder's entries, read once, in the system's order (see listDirectory). Throws
    // AppError 76 (path not found) or 70 (permission denied) when the folder cannot be
    // listed.
    virtual std::vector<DirectoryEntry> listFolder(const QString& folder);

    // attributes(path), and for a path that leads to a directory its identity: equal for two
    // paths exactly when they lead to the same directory; empty for anything else. One
    // look-up answers both.
    virtual int attributesAndIdentity(const QString& path, QByteArray& identity);
};

// The source in use.
FileSystemSource& fileSystemSource();

// Puts a stand-in in place; nullptr goes back to the real file system.
void setFileSystemSource(FileSystemSource* source);

} // namespace quillore
