#include "cli/Documents.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "cli/RawNames.h"
#include "core/PathHelpers.h"
#include "discovery/FolderWalk.h"
#include "discovery/FoundFileFilters.h"
#include "discovery/Wildcard.h"

namespace quillore::cli {

namespace {

// The folder as the folder browser would return it: no separator at the end, except for a
// root.
QString withoutTrailingSeparator(QString folder)
{
    const QChar separator = nativeSeparator();
    while (folder.size() > 1 && folder.endsWith(separator) && !QFileInfo(folder).isRoot())
        folder.chop(1);
    return folder;
}

QString patternFor(const QString& extension)
{
    return QStringLiteral("*.") +
           (extension == QLatin1String("*") ? QStringLiteral("*") : extension);
}

void addFolder(const QString& given, const QStringList& extensions, FoundDocuments& found,
               QSet<QString>& seen)
{
    const QString separator(nativeSeparator());
    const QString chosen = withoutTrailingSeparator(QDir::toNativeSeparators(given));
    const QString root = NormalizePath(chosen + separator);
    QList<Wildcard> patterns;
    for (const QString& extension : extensions)
        patterns.append(Wildcard(patternFor(extension)));

    // The add-folder command's own steps: seed, walk, list each folder, filter each file.
    FolderWalk walk;
    QStringList folders{chosen + separator};
    walk.GetSubDirectories2016(folders, true);
    for (const QString& entry : folders) {
        QString folder = entry;
        folder.chop(1);
        // The listing gives such names decoded with replacement characters: a path that leads
        // nowhere, or to another file.
        const QList<RawName> undecodable = undecodableNames(folder);
        QSet<QString> mangled;
        for (const RawName& raw : undecodable)
            mangled.insert(raw.decoded);
        // One extension asks exactly as the command does; several take the folder's whole
        // listing (in the same name order) and keep what any of them matches.
        std::vector<DirectoryEntry> files =
            walk.filesInFolder(folder, extensions.size() == 1 ? patternFor(extensions.first())
                                                              : QStringLiteral("*.*"));
        for (const DirectoryEntry& file : files) {
            if (extensions.size() > 1 &&
                std::none_of(patterns.cbegin(), patterns.cend(),
                             [&](const Wildcard& w) { return w.matches(file.name); }))
                continue;
            if (mangled.contains(file.name) || isOfficeLockName(file.name) || !isListableFile(file))
                continue;
            const QString normalized = NormalizePath(folder + separator + file.name);
            if (seen.contains(normalized))
                continue;
            seen.insert(normalized);
            const QString key =
                normalized.startsWith(root) ? normalized.mid(root.size()) : GetFileName(normalized);
            found.documents.append({normalized, root, QDir::fromNativeSeparators(key)});
        }
        for (const RawName& raw : undecodable) {
            const QString shown = folder + separator + raw.shown;
            if (raw.folder) {
                found.skipped << QStringLiteral("%1%2: the folder's name is not valid in the file "
                                                "system's encoding; nothing in it was searched")
                                     .arg(shown, separator);
                continue;
            }
            if (std::any_of(patterns.cbegin(), patterns.cend(),
                            [&](const Wildcard& w) { return w.matches(raw.decoded); }))
                found.skipped << QStringLiteral("%1: the name is not valid in the file system's "
                                                "encoding")
                                     .arg(shown);
        }
    }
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
            const QString path = NormalizePath(QDir::toNativeSeparators(given));
            if (seen.contains(path))
                continue;
            seen.insert(path);
            found.documents.append({path, QString(), QDir::fromNativeSeparators(path)});
        }
    }
    return found;
}

quint64 fnv1a64(const QByteArray& bytes)
{
    quint64 hash = 14695981039346656037ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

int shardOf(const Document& document, int count)
{
    return static_cast<int>(fnv1a64(document.key.toUtf8()) % static_cast<quint64>(count)) + 1;
}

QString placeUnder(const QString& outputDir, const Document& document,
                   const QString& templateBeside)
{
    const QString separator(nativeSeparator());
    const QString below = !document.root.isEmpty() && templateBeside.startsWith(document.root)
                              ? templateBeside.mid(document.root.size())
                              : GetFileName(templateBeside);
    QString dir = QDir::toNativeSeparators(outputDir);
    if (!dir.endsWith(separator))
        dir += separator;
    return NormalizePath(dir + below);
}

} // namespace quillore::cli
