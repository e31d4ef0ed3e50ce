#include "discovery/FolderWalk.h"

#include <optional>
#include <utility>

#include <QDir>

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
    if (!value)
        throw AppError(QStringLiteral("Object required"), 424);
    return (*value != HiddenSystemFolder && *value != HiddenSystemLink) || fs.isRootFolder(folder);
}

void removeFirstEqual(QStringList& folders, const QString& folder, qsizetype& current)
{
    const qsizetype at = folders.indexOf(folder);
    if (at < 0)
        return;
    folders.removeAt(at);
    // The walk goes on with the entry that followed the current one.
    if (at <= current)
        --current;
}

} // namespace

void FolderWalk::walk(QStringList& folders, bool recursive)
{
    ErrorTrap trap(QString::fromLatin1(location::GetSubDirectories2016));
    FileSystemSource* fs = nullptr;
    QStringList local;
    const QString separator(QDir::separator());
    const PathLimits limits = systemPathLimits();

    trap.step(100, [&] { fs = &fileSystemSource(); });
    trap.step(104, [&] { local.clear(); });
    if (!fs)
        return;

    for (qsizetype i = 0; i < folders.size(); ++i) { // 106
        const QString folder = folders.at(i);
        // Valid until the next folder comes into m_folders, after the listing below.
        Folder& state = m_folders[folder];
        // The look-up behind IsFolder is the attribute query of 112: read once, it answers
        // both.
        std::optional<int> value;
        const auto isFolder = [&] {
            try {
                value = fs->attributes(folder);
            } catch (...) {
                return false; // as IsFolder answers
            }
            state.value = *value;
            state.hasValue = true;
            return (*value & attr::Directory) != 0;
        };
        if (!trap.test(108, isFolder))
            continue;
        if (!trap.test(110, [&] { return fitsPathLimit(folder, limits); }))
            continue;
        trap.step(112, [&] {
            if (!value)
                value = fs->attributes(folder);
        });
        trap.step(114, [&] { yieldToEvents(); });
        if (!trap.test(116, [&] { return isSearchable(*fs, folder, value); }))
            continue;

        QByteArray identity = std::exchange(state.identity, QByteArray());
        if (identity.isEmpty())
            identity = fs->folderIdentity(folder);
        if (!identity.isEmpty()) {
            if (m_entered.contains(identity))
                continue;
            m_collected.insert(identity);
        }

        // A listing failure is no error for the user: the folder is simply not searched.
        try {
            std::vector<DirectoryEntry> entries = fs->listFolder(folder); // 118
            if (!identity.isEmpty())
                m_entered.insert(identity);
            std::vector<DirectoryEntry> subFolders;
            state.files.clear();
            state.files.reserve(entries.size());
            for (DirectoryEntry& entry : entries) {
                if (entry.kind == EntryKind::Folder)
                    subFolders.push_back(std::move(entry));
                else if (entry.kind == EntryKind::File)
                    state.files.push_back(std::move(entry));
            }
            state.hasFiles = true;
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
                const QString sub = folder + name + separator; // 132
                const QByteArray subIdentity = fs->folderIdentity(sub);
                if (!subIdentity.isEmpty()) {
                    const qsizetype before = m_collected.size();
                    m_collected.insert(subIdentity);
                    if (m_collected.size() == before)
                        continue; // collected already, on another way
                    if (recursive)
                        m_folders[sub].identity = subIdentity;
                }
                local << sub; // 134
            }
        } catch (const AppError& e) {
            if (e.number() == errnum::PermissionDenied || e.number() == errnum::PathNotFound)
                removeFirstEqual(folders, folder, i); // 138 to 148
        } catch (...) {
        }
    }

    trap.step(150, [&] {
        if (recursive && !local.isEmpty())
            walk(local, true);
    });

    for (const QString& deeper : local) { // 152
        // The value read when the level below reached the folder; read now if it never did.
        std::optional<int> value;
        const auto isFolder = [&] {
            const auto read = m_folders.constFind(deeper);
            if (read != m_folders.cend() && read->hasValue) {
                value = read->value;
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
            trap.step(160, [&] { folders << deeper; });
    }
}

void FolderWalk::GetSubDirectories2016(QStringList& folders, bool recursive)
{
    walk(folders, recursive);
}

std::vector<DirectoryEntry> FolderWalk::filesInFolder(const QString& folder, const QString& pattern)
{
    const QString separator(QDir::separator());
    const QString base = folder.endsWith(separator) ? folder : folder + separator;
    std::vector<DirectoryEntry> files;
    const auto listed = m_folders.find(base);
    if (listed != m_folders.end() && listed->hasFiles) {
        files = std::exchange(listed->files, {});
        listed->hasFiles = false;
    } else {
        try {
            for (DirectoryEntry& entry : fileSystemSource().listFolder(base))
                if (entry.kind == EntryKind::File)
                    files.push_back(std::move(entry));
        } catch (...) {
            return {}; // a folder that cannot be listed has no files to give
        }
    }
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
    FolderWalk().GetSubDirectories2016(folders, recursive);
}

QStringList GetFilesInFolder(const QString& folder, const QString& pattern)
{
    return FolderWalk().GetFilesInFolder(folder, pattern);
}

} // namespace quillore
