/*
 * Walks a folder tree level by level, keeping beside the folder list a parallel vector of records
 * that hold each folder's attribute value, identity and files as a listing read them. A per-walk
 * open-addressing table keyed by directory identity marks folders as collected or entered, so a
 * folder reached twice, through a link or another path, is queued and listed once. After
 * GetSubDirectories2016 the object keeps the final list and records; takeListing and the file
 * queries consume the stored listings in list order and list a folder afresh when none is kept.
 * The free functions use a new object per call.
 */
#include "discovery/FolderWalk.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include <QDir>
#include <QStringBuilder>

#include "core/ErrorTrap.h"
#include "core/Yield.h"
#include "discovery/FileSystemSource.h"
#include "discovery/FolderNames.h"
#include "discovery/NameOrder.h"
#include "discovery/Wildcard.h"
#include "platform/AppError.h"
#include "platform/FileAttributes.h"

namespace quillore {

namespace {

// Hidden + system folders (with or without the reparse bit) hold the system's own data:
// recycle bins, "System Volume Information". Only these exact values are left alone.
constexpr int HiddenSystemFolder = attr::Directory | attr::Hidden | attr::System;
constexpr int HiddenSystemLink = HiddenSystemFolder | attr::ReparsePoint;

bool isSearchable(FileSystemSource& fs, const QString& folder, std::optional<int> value)
{
    // Without a value the folder is not judged at all: error ObjectRequired is raised instead.
    // With one, only the two exact hidden and system values shut a folder out, and a drive root
    // passes even with them.
    if (!value)
        throw AppError(QStringLiteral("Object required"), errnum::ObjectRequired);
    return (*value != HiddenSystemFolder && *value != HiddenSystemLink) || fs.isRootFolder(folder);
}

// A folder's listing as the walk keeps it: its files; the folders beneath it (when asked for);
// apart, the entries whose names are not text, which are never entered nor taken.
std::vector<DirectoryEntry> splitListing(std::vector<DirectoryEntry> entries,
                                         std::vector<DirectoryEntry>* folders,
                                         std::vector<DirectoryEntry>& notCarried)
{
    std::vector<DirectoryEntry> files;
    files.reserve(entries.size());
    for (DirectoryEntry& entry : entries) {
        // A non-empty raw name marks a name that is not text. Entries of any other kind are
        // dropped, and so are folders when no folder vector is given.
        if (!entry.rawName.isEmpty())
            notCarried.push_back(std::move(entry));
        else if (entry.kind == EntryKind::File)
            files.push_back(std::move(entry));
        else if (entry.kind == EntryKind::Folder && folders)
            folders->push_back(std::move(entry));
    }
    return files;
}

template <class Record>
void removeFirstEqual(QStringList& folders, std::vector<Record>& records, const QString& folder,
                      qsizetype& current)
{
    const qsizetype at = folders.indexOf(folder);
    if (at < 0)
        return;
    folders.removeAt(at);
    // The record at the same position goes too, so records stays parallel with folders. Example:
    // current 3 and the match at 3 make current 2, and the loop's increment lands on the entry
    // that moved into position 3.
    records.erase(records.begin() + at);
    // The walk goes on with the entry that followed the current one.
    if (at <= current)
        --current;
}

} // namespace

void FolderWalk::SeenTable::clear()
{
    // Resetting the flags at the start of each walk keeps one walk's folders from hiding
    // another's.
    m_slots.assign(4096, Slot()); // a tree of a couple of thousand folders without growing
    m_used = 0;
}

unsigned char& FolderWalk::SeenTable::operator[](const QByteArray& identity)
{
    // Grows before inserting, so at most half the slots are used and a probe always reaches a free
    // slot. Example: 64 slots with 32 used gives 2 * 33 = 66 > 64, so the table doubles to 128.
    if (m_slots.empty() || 2 * (m_used + 1) > m_slots.size())
        grow();
    // The hash is kept in the slot, so grow never hashes again and most unequal identities are
    // told apart without comparing bytes.
    const std::size_t hash = std::hash<std::string_view>()(
        std::string_view(identity.constData(), static_cast<std::size_t>(identity.size())));
    // The size is always a power of two (4096, or doubled from at least 64), so the mask wraps the
    // linear probe.
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        Slot& slot = m_slots[at];
        if (!slot.used) {
            // A new identity starts with no flags; the caller's reference sets them.
            slot = Slot{identity, hash, 0, true};
            ++m_used;
            return slot.seen;
        }
        if (slot.hash == hash && slot.identity == identity)
            return slot.seen;
    }
}

void FolderWalk::SeenTable::grow()
{
    std::vector<Slot> old =
        std::exchange(m_slots, std::vector<Slot>(std::max<std::size_t>(64, 2 * m_slots.size())));
    const std::size_t mask = m_slots.size() - 1;
    for (Slot& slot : old) {
        if (!slot.used)
            continue;
        std::size_t at = slot.hash & mask;
        while (m_slots[at].used)
            at = (at + 1) & mask;
        m_slots[at] = std::move(slot);
    }
}

void FolderWalk::walk(QStringList& folders, std::vector<Folder>& records, bool recursive)
{
    ErrorTrap trap(QString::fromLatin1(location::GetSubDirectories2016));
    FileSystemSource* fs = nullptr;
    QStringList local;
    std::vector<Folder> localRecords;
    const QString separator(QDir::separator());
    const PathLimits limits = systemPathLimits();

    trap.step(100, [&] { fs = &fileSystemSource(); });
    trap.step(104, [&] {
        local.clear();
        localRecords.clear();
    });
    if (!fs)
        return;

    for (qsizetype i = 0; i < folders.size(); ++i) { // 106
        const QString folder = folders.at(i);
        Folder& state = records[static_cast<std::size_t>(i)];
        // The look-up behind IsFolder is the attribute query of 112, and it reads the folder's
        // identity too: read once, it answers all three. A folder the walk collected was read
        // by its parent's listing.
        std::optional<int> value;
        // Caches the value and identity in the record. A failed query answers false, as IsFolder
        // does, and leaves hasValue unset so a later call asks again.
        const auto isFolder = [&] {
            if (!state.hasValue) {
                try {
                    state.value = fs->attributesAndIdentity(folder, state.identity);
                } catch (...) {
                    return false; // as IsFolder answers
                }
                state.hasValue = true;
            }
            value = state.value;
            return (*value & attr::Directory) != 0;
        };
        if (!trap.test(108, isFolder))
            continue;
        if (!trap.test(110, [&] { return fitsPathLimit(folder, limits); }))
            continue;
        trap.step(112, [&] {
            // Only when 108 left no value is the attribute value queried again.
            if (!value)
                value = fs->attributes(folder);
        });
        trap.step(114, [&] { yieldToEvents(); });
        if (!trap.test(116, [&] { return isSearchable(*fs, folder, value); }))
            continue;

        // The identity is moved out, leaving the record's empty. An empty identity skips the
        // duplicate check, so such a folder is always listed.
        const QByteArray identity = std::exchange(state.identity, QByteArray());
        unsigned char* seen = nullptr;
        if (!identity.isEmpty()) {
            seen = &m_seen[identity];
            // Entered is set only after a listing succeeds, so a folder whose listing failed can
            // still be tried on another way in.
            if (*seen & Entered)
                continue;
            *seen |= Collected;
        }

        // A listing failure is no error for the user: the folder is simply not searched.
        try {
            std::vector<DirectoryEntry> entries = fs->listFolder(folder); // 118
            if (seen)
                *seen |= Entered;
            std::vector<DirectoryEntry> subFolders;
            // The files are kept in the record for a later takeListing, which saves listing the
            // folder a second time.
            state.files = splitListing(std::move(entries), &subFolders, state.notCarried);
            state.hasFiles = true;
            // Sorting by name makes each level's new entries appear in name order.
            sortByName(subFolders);
            for (const DirectoryEntry& entry : subFolders) {
                const QString& name = entry.name;
                yieldToEvents();                  // 120
                if (!fitsNameLimit(name, limits)) // 124
                    continue;
                if (HasInvalidChars(name)) // 126
                    continue;
                if (name == QLatin1String(".") || name == QLatin1String("..")) // 130
                    continue;
                const QString sub = folder % name % separator; // 132
                // The listing read the folder's attribute value and identity already.
                Folder record;
                // The values come from the parent's listing, so 108 at the next level asks the
                // file system nothing.
                record.value = entry.attributes;
                record.hasValue = true;
                record.identity = entry.identity;
                if (!record.identity.isEmpty()) {
                    unsigned char& subSeen = m_seen[record.identity];
                    // A folder already queued at this or an earlier level, through a link or
                    // another path, is not queued again.
                    if (subSeen & Collected)
                        continue; // collected already, on another way
                    subSeen |= Collected;
                }
                local << sub; // 134
                localRecords.push_back(std::move(record));
            }
        } catch (const AppError& e) {
            // Other errors are swallowed: the folder stays in the list but contributes no
            // subfolders.
            if (e.number() == errnum::PermissionDenied || e.number() == errnum::PathNotFound)
                removeFirstEqual(folders, records, folder, i); // 138 to 148
        } catch (...) {
        }
    }

    // The deeper call appends its own levels to local before local joins folders, which yields
    // level order. Example: seed A with child B and grandchild C: local becomes [A\B\, A\B\C\],
    // then folders becomes [A, A\B\, A\B\C\].
    trap.step(150, [&] {
        if (recursive && !local.isEmpty())
            walk(local, localRecords, true);
    });

    for (qsizetype j = 0; j < local.size(); ++j) { // 152
        const QString& deeper = local.at(j);
        Folder& record = localRecords[static_cast<std::size_t>(j)];
        // The value read when the level below reached the folder; read now if it never did.
        std::optional<int> value;
        const auto isFolder = [&] {
            if (record.hasValue) {
                value = record.value;
            } else {
                try {
                    value = fs->attributes(deeper);
                } catch (...) {
                    return false;
                }
            }
            return (*value & attr::Directory) != 0;
        };
        if (!trap.test(154, isFolder))
            continue;
        trap.step(156, [&] { yieldToEvents(); });
        if (trap.test(158, [&] { return isSearchable(*fs, deeper, value); }))
            trap.step(160, [&] {
                folders << deeper;
                // The record moves with its folder, so folders and records stay parallel and the
                // kept files follow the entry.
                records.push_back(std::move(record));
            });
    }
}

void FolderWalk::GetSubDirectories2016(QStringList& folders, bool recursive)
{
    m_seen.clear();
    // Seeds start with empty records, so their values are read by 108 at the top level.
    std::vector<Folder> records(static_cast<std::size_t>(folders.size()));
    walk(folders, records, recursive);
    // The final list is copied so that recordOf can map an entry to its record by position.
    m_list = folders;
    m_records = std::move(records);
    m_next = 0;
}

FolderWalk::Folder* FolderWalk::recordOf(const QString& entry)
{
    // The search starts after the last match, so listings must be asked for in list order. An
    // entry that is earlier, absent or already taken gives nullptr. With duplicate entries, each
    // call takes the next occurrence.
    for (qsizetype at = m_next; at < m_list.size(); ++at) {
        if (m_list.at(at) == entry) {
            m_next = at + 1;
            return &m_records[static_cast<std::size_t>(at)];
        }
    }
    return nullptr;
}

FolderWalk::Listing FolderWalk::takeListing(const QString& folder)
{
    const QString separator(QDir::separator());
    // The separator is added so the path compares equal to the entries the walk built.
    const QString base = folder.endsWith(separator) ? folder : folder + separator;
    Listing listing;
    Folder* listed = recordOf(base);
    // A kept listing is handed out once; hasFiles is cleared and m_next has moved past it.
    if (listed && listed->hasFiles) {
        listing.files = std::exchange(listed->files, {});
        listing.notCarried = std::exchange(listed->notCarried, {});
        listed->hasFiles = false;
        return listing;
    }
    std::vector<DirectoryEntry> entries;
    try {
        entries = fileSystemSource().listFolder(base);
    } catch (const AppError& e) {
        // Where nothing is, a search finds nothing; any other failure is the caller's to tell.
        if (e.number() == errnum::PathNotFound)
            return listing;
        throw;
    }
    // With no folder vector the subfolders are dropped; only files and names that are not text
    // remain.
    listing.files = splitListing(std::move(entries), nullptr, listing.notCarried);
    return listing;
}

std::vector<DirectoryEntry> FolderWalk::filesInFolder(const QString& folder, const QString& pattern)
{
    std::vector<DirectoryEntry> files = takeListing(folder).files;
    // The pattern is parsed once and then applied to every name.
    const Wildcard wildcard(pattern);
    std::erase_if(files,
                  [&](const DirectoryEntry& entry) { return !wildcard.matches(entry.name); });
    sortByName(files);
    return files;
}

QStringList FolderWalk::GetFilesInFolder(const QString& folder, const QString& pattern)
{
    QStringList names;
    for (DirectoryEntry& entry : filesInFolder(folder, pattern))
        names << std::move(entry.name);
    return names;
}

void GetSubDirectories2016(QStringList& folders, bool recursive)
{
    // A new object per call means no listing kept by this walk reaches any later query.
    FolderWalk().GetSubDirectories2016(folders, recursive);
}

QStringList GetFilesInFolder(const QString& folder, const QString& pattern)
{
    // The new object has no records, so the folder is always listed afresh here.
    return FolderWalk().GetFilesInFolder(folder, pattern);
}

} // namespace quillore
