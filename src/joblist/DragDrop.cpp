#include "joblist/DragDrop.h"

#include "discovery/FileSystemSource.h"
#include "discovery/TreeSearch.h"
#include "platform/FileAttributes.h"

namespace quillore {

namespace {

// A drop reports nothing of its own: a step that fails is given up quietly (a folder that
// cannot be listed contributes no files), and the search goes on.
class DroppedFolder : public TreeSearch {
public:
    explicit DroppedFolder(JobList& list) : m_list(list) {}

protected:
    void step(int, StepBody body) override
    {
        try {
            body();
        } catch (...) {
        }
    }
    void found(const QString& path, const DirectoryEntry&) override { m_list.AddFileToList(path); }

private:
    JobList& m_list;
};

} // namespace

void addDroppedPaths(JobList& list, const QStringList& paths)
{
    for (const QString& path : paths) {
        // A drop is an event handler: a failure must not escape into the event loop.
        try {
            int value = 0;
            try {
                value = fileSystemSource().attributes(path);
            } catch (...) {
                continue; // moved or deleted since the drag began
            }
            if (value & attr::Directory)
                DroppedFolder(list).run(path, {QStringLiteral("*.*")});
            else
                list.AddFileToList(path);
        } catch (...) {
        }
    }
}

} // namespace quillore
