#include "cli/Documents.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "cli/RawNames.h"
#include "core/PathHelpers.h"
#include "discovery/AddFolder.h"
#include "discovery/FileSystemSource.h"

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
    // The add-folder command's own steps: seed, walk, list each folder, filter each name.
    QStringList folders{chosen + separator};
    const QString root = NormalizePath(chosen + separator);
    GetSubDirectories2016(folders, true);
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns << patternFor(extension);

    for (const QString& entry : folders) {
        QString folder = entry;
        folder.chop(1);
        QStringList names;
        for (const QString& pattern : patterns) {
            for (const QString& name : GetFilesInFolder(folder, pattern))
                if (!names.contains(name))
                    names << name;
        }
        if (patterns.size() > 1)
            sortFileNames(names);
        for (const QString& name : names) {
            if (isOfficeLockName(name))
                continue;
            const QString path = folder + separator + name;
            if (!isListableFile(path))
                continue;
            const QString normalized = NormalizePath(path);
            if (seen.contains(normalized))
                continue;
            seen.insert(normalized);
            const QString key =
                normalized.startsWith(root) ? normalized.mid(root.size()) : GetFileName(normalized);
            found.documents.append({normalized, root, QDir::fromNativeSeparators(key)});
        }
        for (const RawName& raw : undecodableNames(folder)) {
            const QString shown = folder + separator + raw.shown;
            if (raw.folder) {
                found.skipped << QStringLiteral("%1%2: the folder's name is not valid in the file "
                                                "system's encoding; nothing in it was searched")
                                     .arg(shown, separator);
                continue;
            }
            bool matches = false;
            for (const QString& pattern : patterns)
                matches = matches || matchesWildcard(raw.decoded, pattern);
            if (matches)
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
