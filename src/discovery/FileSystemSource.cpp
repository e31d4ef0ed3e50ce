/*
 * Forwards each query of the default source to the platform helpers, and keeps one process-wide
 * pointer through which a replacement source can answer instead.
 */
#include "discovery/FileSystemSource.h"

#include <QFileInfo>

#include "platform/FileAttributes.h"

namespace quillore {

namespace {
FileSystemSource g_real;
FileSystemSource* g_source = nullptr;
} // namespace

int FileSystemSource::attributes(const QString& path)
{
    return fileAttributes(path);
}

bool FileSystemSource::isRootFolder(const QString& path)
{
    // An empty path is never a root and is not handed to QFileInfo.
    return !path.isEmpty() && QFileInfo(path).isRoot();
}

std::vector<DirectoryEntry> FileSystemSource::listFolder(const QString& folder)
{
    return listDirectory(folder);
}

int FileSystemSource::attributesAndIdentity(const QString& path, QByteArray& identity)
{
    return fileAttributes(path, identity);
}

FileSystemSource& fileSystemSource()
{
    // The static real source answers whenever no replacement is set.
    return g_source ? *g_source : g_real;
}

void setFileSystemSource(FileSystemSource* source)
{
    g_source = source;
}

} // namespace quillore
