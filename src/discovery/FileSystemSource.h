#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quillore {

// What the folder scanner and the commands that filter its results ask of the file system:
// attribute values, the root flag, a folder's subfolder names and a folder's identity. The
// real file system by default; tests put in a stand-in for what they cannot make on disk
// (a hidden system folder, a folder that refuses to be listed, attribute values Unix has
// no bits for).
class FileSystemSource {
public:
    virtual ~FileSystemSource() = default;

    // The classic attribute value; throws AppError (path not found, permission denied).
    virtual int attributes(const QString& path);

    // True for the root of a drive ("C:\"), or "/".
    virtual bool isRootFolder(const QString& path);

    // The names of the folder's subfolders (links to folders included), in name order.
    // Throws AppError 76 (path not found) or 70 (permission denied) when the folder cannot
    // be listed.
    virtual QStringList subFolderNames(const QString& folder);

    // FileExists(path), and then attributes(path) for an existing file; nothing when the path
    // is no existing file. The real file system answers both from one look-up; a stand-in
    // answers through its own attributes().
    std::optional<int> existingFileAttributes(const QString& path);

    // True for the real file system itself, not a stand-in: its attributes() is
    // fileAttributes(), which callers may then read once for several questions.
    bool isRealFileSystem() const;

    // Something that is equal for two paths exactly when they lead to the same directory
    // (device and inode on Unix); empty when it cannot be read.
    virtual QByteArray folderIdentity(const QString& folder);
};

// The source in use.
FileSystemSource& fileSystemSource();

// Puts a stand-in in place; nullptr goes back to the real file system.
void setFileSystemSource(FileSystemSource* source);

// The order a directory listing is given in: letters compared by their capitals (the order
// NTFS keeps its names in), names that differ only in case by their code units.
bool fileNameLess(const QString& a, const QString& b);

// Sorts names into that order, working out each name's capitals once.
void sortFileNames(QStringList& names);

} // namespace quillore
