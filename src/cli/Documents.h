#pragma once

#include <QList>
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
    // Names that are not valid in the file system's encoding: never converted under a
    // mangled name; each is one line of the summary.
    QStringList skipped;
};

// The documents the paths stand for: a file as it is, a folder's whole tree searched the way
// "Add All Word Doc Files In Folder" searches it, once for each extension ("*" for every
// file). A document found twice is taken once.
FoundDocuments findDocuments(const QStringList& paths, const QStringList& extensions);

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
