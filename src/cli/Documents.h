#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace quillore::cli {

struct Document {
    QString path; // as the job list would hold it
    // The folder given on the command line that the document was found under, ending with the
    // separator; empty for a document named directly.
    QString root;
    // The path below root ("/" between names); for a document named directly, the path as
    // given. Templates under --output-dir mirror it, and the shard is a hash of it.
    QString key;
};

struct FoundDocuments {
    QList<Document> documents;
    // Paths given that do not exist.
    QStringList missing;
    // Each a failure of the run, one line of the summary: names that are not valid UTF-8
    // (never converted under a mangled name, and a folder so named never searched), shown
    // escaped; folders that could not be searched.
    QStringList failures;
    // The files of the folders given that no extension of --ext named, by extension (".docm";
    // "" for a name without one).
    QMap<QString, int> leftOut;
};

// What follows a name that cannot be carried in its line of the summary.
extern const QString NotCarried;

// The documents the paths stand for: a file as it is, a folder's whole tree searched the way
// "Add All Word Doc Files In Folder" searches it, once for each extension ("*" for every
// file). A document found twice is taken once.
FoundDocuments findDocuments(const QStringList& paths, const QStringList& extensions);

// One line saying what --ext left out of the folders given, by extension, and how to take it;
// empty when nothing was.
QString leftOutText(const QMap<QString, int>& leftOut, const QStringList& extensions);

// FNV-1a (64 bits) of the bytes.
quint64 fnv1a64(const QByteArray& bytes);

// The shard (1..count) a document falls in: FNV-1a 64 of its key's UTF-8, modulo count,
// plus 1. The key does not depend on where the share is mounted.
int shardOf(const Document& document, int count);

// Where the template of a document goes under the output folder, given the path it would
// have beside the document.
QString placeUnder(const QString& outputDir, const Document& document,
                   const QString& templateBeside);

} // namespace quillore::cli
