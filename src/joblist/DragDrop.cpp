#include "joblist/DragDrop.h"

#include <QDir>
#include <QStringBuilder>

#include "core/PathHelpers.h"
#include "discovery/FileSystemSource.h"
#include "discovery/FolderWalk.h"
#include "discovery/FoundFileFilters.h"
#include "platform/FileAttributes.h"

namespace quillore {

namespace {

void addDroppedFolder(JobList& list, const QString& dropped)
{
    const QString separator(QDir::separator());
    FolderWalk walk;
    QStringList folders{dropped + separator};
    walk.GetSubDirectories2016(folders, true);
    for (const QString& entry : folders) {
        QString folder = entry;
        folder.chop(1);
        for (const DirectoryEntry& file : walk.filesInFolder(folder, QStringLiteral("*.*"))) {
            if (isOfficeLockName(file.name) || !isListableFile(file))
                continue;
            list.AddFileToList(NormalizePath(folder % separator % file.name));
        }
    }
}

} // namespace

void addDroppedPaths(JobList& list, const QStringList& paths)
{
    for (const QString& path : paths) {
        // A drop is an event handler: a failure must not escape into the event loop, and
        // the drop reports none of its own, so the item is given up quietly.
        try {
            int value = 0;
            try {
                value = fileSystemSource().attributes(path);
            } catch (...) {
                continue; // moved or deleted since the drag began
            }
            if (value & attr::Directory)
                addDroppedFolder(list, path);
            else
                list.AddFileToList(path);
        } catch (...) {
        }
    }
}

} // namespace quillore
