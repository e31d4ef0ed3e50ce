#include "joblist/DragDrop.h"

#include <QDir>

#include "core/PathHelpers.h"
#include "discovery/AddFolder.h"
#include "discovery/FileSystemSource.h"
#include "platform/FileAttributes.h"

namespace quillore {

namespace {

void addDroppedFolder(JobList& list, const QString& dropped)
{
    const QString separator(QDir::separator());
    QStringList folders{dropped + separator};
    GetSubDirectories2016(folders, true);
    for (const QString& entry : folders) {
        QString folder = entry;
        folder.chop(1);
        const QStringList names = GetFilesInFolder(folder, QStringLiteral("*.*"));
        for (const QString& name : names) {
            if (isOfficeLockName(name))
                continue;
            const QString path = folder + separator + name;
            bool listable = false;
            try {
                listable = isListableFile(path);
            } catch (...) {
                // gone between the two looks: skipped
            }
            if (listable)
                list.AddFileToList(NormalizePath(path));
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
