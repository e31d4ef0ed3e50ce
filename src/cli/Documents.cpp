/*
 * Finds the documents that command-line paths stand for. A named file is taken as given, while a
 * named folder is searched by a TreeSearch subclass for the chosen extensions. A set shared across
 * all paths keeps each path once. The result also records missing paths, counts of left-out files
 * per extension, names that cannot be carried, and folders that could not be searched. Each
 * document keeps its root and a key relative to that root, which the sharding hash and the
 * placement of templates under an output folder both use.
 */
#include "cli/Documents.h"

#include <algorithm>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "core/ErrorTrap.h"
#include "core/PathHelpers.h"
#include "discovery/TreeSearch.h"
#include "platform/RawNames.h"

namespace quillore::cli {

// Appended to a shown name; it becomes the whole failure line for that file.
const QString NotCarried =
    QStringLiteral(": the name is not valid UTF-8, so it cannot be carried unchanged; rename it "
                   "with characters this system's names can hold");

namespace {

// The folder as the folder browser would return it: no separator at the end, except for a
// root.
QString withoutTrailingSeparator(QString folder)
{
    // Example: "C:\docs\" becomes "C:\docs", while a root such as "/" or "C:\" is left whole.
    const QChar separator = nativeSeparator();
    while (folder.size() > 1 && folder.endsWith(separator) && !QFileInfo(folder).isRoot())
        folder.chop(1);
    return folder;
}

QString patternFor(const QString& extension)
{
    // "*" becomes "*.*"; any other extension, such as "doc", becomes "*.doc".
    return QStringLiteral("*.") +
           (extension == QLatin1String("*") ? QStringLiteral("*") : extension);
}

// The extension a left-out file is counted under: ".docm", or "" for a name without one.
QString extensionOf(const QString& name)
{
    // dot <= 0 covers a name with no dot and one whose only dot leads it, such as ".profile".
    // "Report.DOCM" gives ".docm".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot).toLower();
}

// One folder given, searched as "Add All Word Doc Files In Folder" searches it, once for all
// the extensions.
class FolderGiven : public TreeSearch {
public:
    FolderGiven(const QString& root, FoundDocuments& found, QSet<QString>& seen)
        : m_root(root), m_found(found), m_seen(seen)
    {
    }

protected:
    void found(const QString& path, const DirectoryEntry&) override
    {
        // The set is shared with the other paths given, so a path found again in another folder,
        // or given as a file, is added once.
        if (m_seen.contains(path))
            return;
        m_seen.insert(path);
        // The key drops the root, so "/docs/" and "/docs/a/x.doc" give "a/x.doc"; a path outside
        // the root falls back to its file name.
        const QString key = path.startsWith(m_root) ? path.mid(m_root.size()) : GetFileName(path);
        m_found.documents.append({path, m_root, QDir::fromNativeSeparators(key)});
    }
    void leftOut(const DirectoryEntry& file) override { ++m_found.leftOut[extensionOf(file.name)]; }
    void notCarried(const QString& folder, const DirectoryEntry& entry) override
    {
        const QString shown = shownName(QFile::encodeName(folder) + entry.rawName);
        // A folder that cannot be carried is named with a trailing separator, and it is said that
        // nothing inside it was searched.
        if (entry.kind == EntryKind::Folder)
            m_found.failures << shown + nativeSeparator() +
                                    QStringLiteral(": the folder's name is not valid UTF-8, so "
                                                   "it cannot be carried unchanged; nothing in "
                                                   "it was searched");
        else
            m_found.failures << shown + NotCarried;
    }
    void notListed(const QString& folder, std::exception_ptr error) override
    {
        m_found.failures << QStringLiteral("%1: the folder could not be searched: %2")
                                .arg(shownName(folder), describeException(error));
    }

private:
    QString m_root;
    FoundDocuments& m_found;
    QSet<QString>& m_seen;
};

void addFolder(const QString& given, const QStringList& extensions, FoundDocuments& found,
               QSet<QString>& seen)
{
    const QString chosen = withoutTrailingSeparator(QDir::toNativeSeparators(given));
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns << patternFor(extension);
    // The root carries a trailing separator, so keys cut from it start without one.
    FolderGiven(NormalizePath(chosen + nativeSeparator()), found, seen).run(chosen, patterns);
}

} // namespace

FoundDocuments findDocuments(const QStringList& paths, const QStringList& extensions)
{
    FoundDocuments found;
    QSet<QString> seen;
    for (const QString& given : paths) {
        const QFileInfo info(given);
        if (!info.exists()) {
            found.missing << given;
        } else if (info.isDir()) {
            addFolder(given, extensions, found, seen);
        } else {
            // A file given directly has no root, and its key is its whole path with "/"
            // separators.
            const QString path = NormalizePath(QDir::toNativeSeparators(given));
            if (seen.contains(path))
                continue;
            seen.insert(path);
            found.documents.append({path, QString(), QDir::fromNativeSeparators(path)});
        }
    }
    return found;
}

QString leftOutText(const QMap<QString, int>& leftOut, const QStringList& extensions)
{
    QList<std::pair<QString, int>> counts;
    int total = 0;
    for (auto it = leftOut.cbegin(); it != leftOut.cend(); ++it) {
        counts.append({it.key(), it.value()});
        total += it.value();
    }
    if (total == 0)
        return {};
    // Stable sort on a QMap's key order. Example: {"": 3, ".docm": 3, ".txt": 5} gives "5 .txt, 3
    // .docm, 3 without an extension".
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        // The most first; names without an extension last among equals.
        if (a.second != b.second)
            return a.second > b.second;
        return !a.first.isEmpty() && b.first.isEmpty();
    });
    QStringList parts;
    for (const auto& [extension, count] : counts)
        parts << QStringLiteral("%1 %2").arg(count).arg(
            extension.isEmpty() ? QStringLiteral("without an extension") : extension);
    // The word "file" is singular only when exactly one file was left out in all.
    return QStringLiteral("--ext %1 left out %2 %3 of the folders given (%4); name their "
                          "extensions in --ext, or give --ext '*' for every file")
        .arg(extensions.join(QLatin1Char(',')))
        .arg(total)
        .arg(total == 1 ? QStringLiteral("file") : QStringLiteral("files"),
             parts.join(QStringLiteral(", ")));
}

quint64 fnv1a64(const QByteArray& bytes)
{
    // The standard 64-bit FNV-1a offset basis and prime, applied byte by byte.
    quint64 hash = 14695981039346656037ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

int shardOf(const Document& document, int count)
{
    // Hashing the key rather than the full path puts a tree in the same shards wherever its root
    // lies. A remainder of 0 maps to shard 1, so shards run 1..count.
    return static_cast<int>(fnv1a64(document.key.toUtf8()) % static_cast<quint64>(count)) + 1;
}

QString placeUnder(const QString& outputDir, const Document& document,
                   const QString& templateBeside)
{
    const QString separator(nativeSeparator());
    // Example: root "/home/docs/" and template "/home/docs/a/x.dotx" place it at "out/a/x.dotx". A
    // file given directly, with no root, lands at "out/x.dotx".
    const QString below = !document.root.isEmpty() && templateBeside.startsWith(document.root)
                              ? templateBeside.mid(document.root.size())
                              : GetFileName(templateBeside);
    QString dir = QDir::toNativeSeparators(outputDir);
    if (!dir.endsWith(separator))
        dir += separator;
    return NormalizePath(dir + below);
}

} // namespace quillore::cli
