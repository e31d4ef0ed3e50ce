#include "discovery/AddFolder.h"

#include <optional>

#include <QDir>
#include <QSet>

#include "discovery/FileSystemSource.h"
#include "platform/AppError.h"
#include "platform/FileAttributes.h"
#include "platform/Windows1252.h"
#include "platform/Yield.h"
#include "shell/ErrorTrap.h"

namespace quillore {

namespace {

// Hidden + system folders (with or without the reparse bit) hold the system's own data:
// recycle bins, "System Volume Information". Only these exact values are left alone.
constexpr int HiddenSystemFolder = attr::Directory | attr::Hidden | attr::System;
constexpr int HiddenSystemLink = HiddenSystemFolder | attr::ReparsePoint;
constexpr int MaxPath = 260;

// What one walk remembers across its levels, so that a link back up the tree (or a second
// way into the same folder) brings no folder in twice.
struct WalkMemory {
    QSet<QByteArray> entered;
    QSet<QByteArray> collected;
};

bool isSearchable(FileSystemSource& fs, const QString& folder, std::optional<int> value)
{
    if (!value)
        throw AppError(QStringLiteral("Object required"), 424);
    return (*value != HiddenSystemFolder && *value != HiddenSystemLink) ||
           fs.isRootFolder(folder);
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

void walk(QStringList& folders, bool recursive, WalkMemory& memory)
{
    ErrorTrap trap(QString::fromLatin1(location::GetSubDirectories2016));
    FileSystemSource* fs = nullptr;
    QStringList local;
    const QString separator(QDir::separator());

    trap.step(100, [&] { fs = &fileSystemSource(); });
    trap.step(104, [&] { local.clear(); });
    if (!fs)
        return;

    for (qsizetype i = 0; i < folders.size(); ++i) { // 106
        const QString folder = folders.at(i);
        if (!trap.test(108, [&] { return IsFolder(folder); }))
            continue;
        if (!trap.test(110, [&] { return folder.size() < MaxPath; }))
            continue;
        std::optional<int> value;
        trap.step(112, [&] { value = fs->attributes(folder); });
        trap.step(114, [&] { yieldToEvents(); });
        if (!trap.test(116, [&] { return isSearchable(*fs, folder, value); }))
            continue;

        const QByteArray identity = fs->folderIdentity(folder);
        if (!identity.isEmpty()) {
            if (memory.entered.contains(identity))
                continue;
            memory.collected.insert(identity);
        }

        // A listing failure is no error for the user: the folder is simply not searched.
        try {
            const QStringList names = fs->subFolderNames(folder); // 118
            if (!identity.isEmpty())
                memory.entered.insert(identity);
            for (const QString& name : names) {
                yieldToEvents(); // 120
                if (name.size() >= MaxPath)                        // 124
                    continue;
                if (HasInvalidChars(name))                         // 126
                    continue;
                if (name == QLatin1String(".") || name == QLatin1String("..")) // 130
                    continue;
                const QString sub = folder + name + separator;     // 132
                const QByteArray subIdentity = fs->folderIdentity(sub);
                if (!subIdentity.isEmpty()) {
                    if (memory.collected.contains(subIdentity))
                        continue;
                    memory.collected.insert(subIdentity);
                }
                local << sub;                                      // 134
            }
        } catch (const AppError& e) {
            if (e.number() == errnum::PermissionDenied || e.number() == errnum::PathNotFound)
                removeFirstEqual(folders, folder, i); // 138 to 148
        } catch (...) {
        }
    }

    trap.step(150, [&] {
        if (recursive && !local.isEmpty())
            walk(local, true, memory);
    });

    for (const QString& deeper : local) { // 152
        if (!trap.test(154, [&] { return IsFolder(deeper); }))
            continue;
        trap.step(156, [&] { yieldToEvents(); });
        if (trap.test(158, [&] { return isSearchable(*fs, deeper, fs->attributes(deeper)); }))
            trap.step(160, [&] { folders << deeper; });
    }
}

bool matchFrom(const QString& name, qsizetype n, const QString& pattern, qsizetype p)
{
    // Iterative glob with one backtrack point: the last "*" seen.
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == QLatin1Char('?') ||
                    pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

} // namespace

void GetSubDirectories2016(QStringList& folders, bool recursive)
{
    WalkMemory memory;
    walk(folders, recursive, memory);
}

bool HasInvalidChars(const QString& name)
{
    for (const QChar ch : name) {
        const int code = windows1252Code(ch); // -1 when the code page cannot carry it
        if (code < 32 || (code >= 127 && code <= 159) || code == '?')
            return true;
    }
    return false;
}

bool matchesWildcard(const QString& name, const QString& pattern)
{
    if (matchFrom(name, 0, pattern, 0))
        return true;
    // Windows lets a trailing ".*" match nothing at all: "*.*" finds "README" too.
    if (pattern.endsWith(QLatin1String(".*")))
        return matchFrom(name, 0, pattern.chopped(2), 0);
    return false;
}

QStringList GetFilesInFolder(const QString& folder, const QString& pattern)
{
    const QString separator(QDir::separator());
    const QString base = folder.endsWith(separator) ? folder : folder + separator;
    QStringList names = QDir(base).entryList(QDir::Files | QDir::Hidden | QDir::System,
                                             QDir::Unsorted);
    std::sort(names.begin(), names.end(), fileNameLess);
    QStringList result;
    for (const QString& name : names) {
        if (matchesWildcard(name, pattern) && FileExists(base + name))
            result << name;
    }
    return result;
}

} // namespace quillore
