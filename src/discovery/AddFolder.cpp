#include "discovery/AddFolder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include "core/ErrorTrap.h"
#include "core/Windows1252.h"
#include "core/Yield.h"
#include "discovery/FileSystemSource.h"
#include "platform/AppError.h"
#include "platform/FileAttributes.h"

#ifndef _WIN32
#include <sys/stat.h>

#include "platform/DirectoryEntries_posix.h"
#endif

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
    // The identities read when the folders were collected, until the level below enters them.
    QHash<QString, QByteArray> identities;
};

bool isSearchable(FileSystemSource& fs, const QString& folder, std::optional<int> value)
{
    if (!value)
        throw AppError(QStringLiteral("Object required"), 424);
    return (*value != HiddenSystemFolder && *value != HiddenSystemLink) || fs.isRootFolder(folder);
}

bool isFolderNoting(FileSystemSource& fs, const QString& folder, std::optional<int>& attributes)
{
    if (!fs.isRealFileSystem())
        return IsFolder(folder);
    try {
        attributes = fileAttributes(folder);
    } catch (...) {
        return false; // as IsFolder answers
    }
    return (*attributes & attr::Directory) != 0;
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
        // On the real file system the look-up behind IsFolder is the attribute query of 112:
        // read once, it answers both.
        std::optional<int> looked;
        if (!trap.test(108, [&] { return isFolderNoting(*fs, folder, looked); }))
            continue;
        if (!trap.test(110, [&] { return folder.size() < MaxPath; }))
            continue;
        std::optional<int> value;
        trap.step(112, [&] { value = looked ? looked : fs->attributes(folder); });
        trap.step(114, [&] { yieldToEvents(); });
        if (!trap.test(116, [&] { return isSearchable(*fs, folder, value); }))
            continue;

        const auto known = memory.identities.constFind(folder);
        QByteArray identity;
        if (known != memory.identities.cend()) {
            identity = *known;
            memory.identities.erase(known);
        } else {
            identity = fs->folderIdentity(folder);
        }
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
                yieldToEvents();            // 120
                if (name.size() >= MaxPath) // 124
                    continue;
                if (HasInvalidChars(name)) // 126
                    continue;
                if (name == QLatin1String(".") || name == QLatin1String("..")) // 130
                    continue;
                const QString sub = folder + name + separator; // 132
                const QByteArray subIdentity = fs->folderIdentity(sub);
                if (!subIdentity.isEmpty()) {
                    if (memory.collected.contains(subIdentity))
                        continue;
                    memory.collected.insert(subIdentity);
                    if (recursive)
                        memory.identities.insert(sub, subIdentity);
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
        } else if (p < pattern.size() && (pattern[p] == QLatin1Char('?') ||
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
    // "*.doc" and the like, the usual pattern: a suffix compared without regard to case.
    if (pattern.startsWith(QLatin1Char('*'))) {
        const QStringView literal = QStringView(pattern).mid(1);
        if (!literal.contains(QLatin1Char('*')) && !literal.contains(QLatin1Char('?'))) {
            const qsizetype offset = name.size() - literal.size();
            if (offset < 0)
                return false;
            for (qsizetype i = 0; i < literal.size(); ++i)
                if (literal[i].toCaseFolded() != name[offset + i].toCaseFolded())
                    return false;
            return true;
        }
    }
    if (matchFrom(name, 0, pattern, 0))
        return true;
    // Windows lets a trailing ".*" match nothing at all: "*.*" finds "README" too.
    if (pattern.endsWith(QLatin1String(".*")))
        return matchFrom(name, 0, pattern.chopped(2), 0);
    return false;
}

#ifndef _WIN32
namespace {

bool isAscii(const char* s, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            return false;
    return true;
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// For "*" followed by ASCII text without wildcards (the usual "*.doc"): that text, lower
// case. An ASCII name matches such a pattern exactly when its bytes end with it, letters
// compared without regard to case, so most names need not become strings at all.
std::optional<QByteArray> asciiSuffixOf(const QString& pattern)
{
    if (!pattern.startsWith(QLatin1Char('*')))
        return std::nullopt;
    QByteArray suffix;
    for (qsizetype i = 1; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c.unicode() >= 0x80 || c == QLatin1Char('*') || c == QLatin1Char('?'))
            return std::nullopt;
        suffix += asciiLower(static_cast<char>(c.unicode()));
    }
    return suffix;
}

bool endsWithNoCase(const char* name, std::size_t length, const QByteArray& suffix)
{
    const std::size_t n = static_cast<std::size_t>(suffix.size());
    if (length < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (asciiLower(name[length - n + i]) != suffix[static_cast<qsizetype>(i)])
            return false;
    return true;
}

} // namespace
#endif

QStringList GetFilesInFolder(const QString& folder, const QString& pattern)
{
    const QString separator(QDir::separator());
    const QString base = folder.endsWith(separator) ? folder : folder + separator;
#ifdef _WIN32
    QStringList names =
        QDir(base).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    names.removeIf([&](const QString& name) { return !matchesWildcard(name, pattern); });
    sortFileNames(names);
    QStringList result;
    for (const QString& name : names)
        if (FileExists(base + name))
            result << name;
    return result;
#else
    // One pass over the folder. A folder's name is never a file's, so entries the directory
    // records as folders are passed over; everything else that matches is confirmed by
    // FileExists, asked relative to the folder already open for ASCII names (the same path,
    // looked up from where the listing stands).
    DirectoryEntries dir(QFile::encodeName(base).constData());
    if (!dir.isOpen())
        return {};
    const std::optional<QByteArray> suffix = asciiSuffixOf(pattern);
    struct Candidate {
        QString upper;
        QString name;
        QByteArray ascii; // the name's bytes when it is all ASCII
    };
    std::vector<Candidate> candidates;
    while (const auto* entry = dir.next()) {
        const char* raw = entry->d_name;
        if (entry->d_type == DT_DIR)
            continue; // also "." and ".."
        const std::size_t length = std::strlen(raw);
        const bool ascii = isAscii(raw, length);
        if (ascii && suffix) {
            if (!endsWithNoCase(raw, length, *suffix))
                continue;
        }
        QString name =
            ascii ? QString::fromLatin1(raw, static_cast<qsizetype>(length))
                  : QFile::decodeName(QByteArray::fromRawData(raw, static_cast<qsizetype>(length)));
        if (!(ascii && suffix) && !matchesWildcard(name, pattern))
            continue;
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        QString upper;
        if (ascii) {
            // Capitals of ASCII letters are ASCII letters: no need for the Unicode tables.
            upper = QString(static_cast<qsizetype>(length), Qt::Uninitialized);
            QChar* out = upper.data();
            for (std::size_t i = 0; i < length; ++i)
                out[i] = QLatin1Char(raw[i] >= 'a' && raw[i] <= 'z' ? raw[i] - 32 : raw[i]);
        } else {
            upper = name.toUpper();
        }
        candidates.push_back(
            {std::move(upper), std::move(name),
             ascii ? QByteArray(raw, static_cast<qsizetype>(length)) : QByteArray()});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        const int byCapitals = QString::compare(a.upper, b.upper, Qt::CaseSensitive);
        if (byCapitals != 0)
            return byCapitals < 0;
        return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    });
    QStringList result;
    const int fd = dir.fd();
    for (const Candidate& c : candidates) {
        bool exists = false;
        if (!c.ascii.isEmpty()) {
            struct stat st {};
            exists = ::fstatat(fd, c.ascii.constData(), &st, 0) == 0 && S_ISREG(st.st_mode);
        } else {
            exists = FileExists(base + c.name);
        }
        if (exists)
            result << c.name;
    }
    return result;
#endif
}

bool isOfficeLockName(const QString& name)
{
    return name.startsWith(QLatin1Char('~'));
}

bool isListableFile(const QString& path)
{
    const std::optional<int> value = fileSystemSource().existingFileAttributes(path);
    return value && *value != (attr::Hidden | attr::Archive);
}

} // namespace quillore
