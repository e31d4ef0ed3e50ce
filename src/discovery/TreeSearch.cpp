#include "discovery/TreeSearch.h"

#include <algorithm>
#include <vector>

#include <QDir>
#include <QStringBuilder>

#include "core/PathHelpers.h"
#include "discovery/FolderWalk.h"
#include "discovery/FoundFileFilters.h"
#include "discovery/NameOrder.h"
#include "discovery/Wildcard.h"

namespace quillore {

void TreeSearch::step(int, StepBody body)
{
    body();
}

void TreeSearch::leftOut(const DirectoryEntry&) {}

void TreeSearch::notCarried(const QString&, const DirectoryEntry&) {}

void TreeSearch::notListed(const QString&, std::exception_ptr error)
{
    std::rethrow_exception(error);
}

// A guarded test: one whose evaluation fails counts as passed.
template <class F> bool TreeSearch::test(int number, F&& condition)
{
    bool passed = true;
    step(number, [&] { passed = condition(); });
    return passed;
}

void TreeSearch::run(const QString& chosen, const QStringList& patterns)
{
    const QString separator(QDir::separator());
    std::vector<Wildcard> wildcards;
    for (const QString& pattern : patterns)
        wildcards.emplace_back(pattern);
    const auto matches = [&](const QString& name) {
        return std::any_of(wildcards.cbegin(), wildcards.cend(),
                           [&](const Wildcard& w) { return w.matches(name); });
    };
    const auto counts = [](const DirectoryEntry& file) {
        return !isOfficeLockName(file.name) && isListableFile(file);
    };

    FolderWalk walk;
    QStringList folders;
    step(114, [&] { folders = QStringList{chosen + separator}; });
    step(116, [&] { walk.GetSubDirectories2016(folders, true); });

    // The loops keep their step numbers in comments: walking a list in memory cannot fail.
    for (const QString& entry : folders) { // step 118
        QString folder;
        FolderWalk::Listing listing;
        step(120, [&] {
            folder = entry;
            folder.chop(1);
        });
        // The walk read every folder once already: the files come from that listing, each
        // confirmed as an existing file with its attribute value there.
        step(122, [&] {
            try {
                listing = walk.takeListing(folder);
            } catch (...) {
                notListed(entry, std::current_exception());
                return;
            }
            // The files no pattern matches are told as they are met, the others kept in place.
            std::vector<DirectoryEntry>& files = listing.files;
            auto kept = files.begin();
            for (auto it = files.begin(); it != files.end(); ++it) {
                if (!matches(it->name)) {
                    if (counts(*it))
                        leftOut(*it);
                    continue;
                }
                if (kept != it)
                    *kept = std::move(*it);
                ++kept;
            }
            files.erase(kept, files.end());
            sortByName(files);
        });
        for (const DirectoryEntry& file : listing.files) { // step 124
            if (test(126, [&] { return isOfficeLockName(file.name); }))
                continue;
            QString path;
            step(128, [&] { path = folder % separator % file.name; });
            if (test(132, [&] { return isListableFile(file); }))
                step(132, [&] { found(NormalizePath(path), file); });
        } // step 134
        for (const DirectoryEntry& odd : listing.notCarried) {
            if (odd.kind == EntryKind::Folder ||
                (odd.kind == EntryKind::File && matches(odd.name) && !isOfficeLockName(odd.name)))
                notCarried(entry, odd);
            else if (odd.kind == EntryKind::File && counts(odd))
                leftOut(odd);
        }
    }
}

} // namespace quillore
