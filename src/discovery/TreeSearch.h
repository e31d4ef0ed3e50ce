#pragma once

#include <exception>
#include <memory>
#include <type_traits>

#include <QString>
#include <QStringList>

#include "platform/DirectoryListing.h"

namespace quillore {

// A step's body, called while the step runs: a reference to a callable, never kept.
class StepBody {
public:
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, StepBody>)
        StepBody(F&& body) // NOLINT: made from every lambda on the spot
        : m_body(const_cast<void*>(static_cast<const void*>(std::addressof(body)))),
          m_call([](void* b) { (*static_cast<std::remove_reference_t<F>*>(b))(); })
    {
    }
    void operator()() const { m_call(m_body); }

private:
    void* m_body;
    void (*m_call)(void*);
};

// One search of a folder tree, the way "Add All Word Doc Files In Folder" searches: the
// folder list seeded with the folder and walked (GetSubDirectories2016), then, folder by
// folder in list order, the files a pattern matches, in name order, less office lock files
// ("~" first) and files that are exactly hidden + archive. The add-folder command, a dropped
// folder and the command line all search so; each says here what becomes of what is found
// and of a failure.
class TreeSearch {
public:
    virtual ~TreeSearch() = default;

    // Searches the folder (no separator at its end, except for a root) for the files any of
    // the patterns matches ("*." and an extension, "*.*" for every file).
    void run(const QString& folder, const QStringList& patterns);

protected:
    // Runs one step, numbered as the add-folder command numbers its steps. The default lets a
    // failure through.
    virtual void step(int number, StepBody body);

    // A file found, its path normalised.
    virtual void found(const QString& path, const DirectoryEntry& file) = 0;

    // A file of the folder that no pattern matched (lock files and hidden archive files are
    // not told).
    virtual void leftOut(const DirectoryEntry& file);

    // An entry whose name is not text (see DirectoryEntry::rawName): a folder, never entered,
    // or a file a pattern matches, never taken. The folder ends with the separator.
    virtual void notCarried(const QString& folder, const DirectoryEntry& entry);

    // A folder (ending with the separator) that exists but whose files could not be listed.
    // The default hands the failure on to its step (122).
    virtual void notListed(const QString& folder, std::exception_ptr error);

private:
    template <class F> bool test(int number, F&& condition);
};

} // namespace quillore
