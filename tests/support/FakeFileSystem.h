#pragma once

#include <QDir>
#include <QHash>
#include <QSet>
#include <QString>

#include "discovery/FileSystemSource.h"
#include "platform/AppError.h"

namespace quillore::test {

// The real file system with chosen answers laid over it: attribute values Unix has no bits
// for (hidden + system, a hidden file without the archive bit), a folder taken for a drive
// root, a folder whose listing fails with a given error number (permission denied cannot be
// made on disk when the tests run as root). Paths are looked up without their trailing
// separator and with doubled separators made single; a chosen value also stands in the
// listing of the folder that holds the path. Installs itself while it lives.
class FakeFileSystem : public FileSystemSource {
public:
    QHash<QString, int> attributeValues;
    QHash<QString, int> listingErrors;
    QSet<QString> roots;
    QStringList listed; // every folder whose listing was asked for, in order

    FakeFileSystem() { setFileSystemSource(this); }
    ~FakeFileSystem() override { setFileSystemSource(nullptr); }

    static QString key(const QString& path) { return QDir::cleanPath(path); }

    int attributes(const QString& path) override
    {
        const auto it = attributeValues.constFind(key(path));
        return it != attributeValues.cend() ? *it : FileSystemSource::attributes(path);
    }
    int attributesAndIdentity(const QString& path, QByteArray& identity) override
    {
        const int value = FileSystemSource::attributesAndIdentity(path, identity);
        const auto it = attributeValues.constFind(key(path));
        return it != attributeValues.cend() ? *it : value;
    }
    bool isRootFolder(const QString& path) override
    {
        return roots.contains(key(path)) || FileSystemSource::isRootFolder(path);
    }
    std::vector<DirectoryEntry> listFolder(const QString& folder) override
    {
        listed << folder;
        const auto it = listingErrors.constFind(key(folder));
        if (it != listingErrors.cend())
            throw AppError(QStringLiteral("Listing refused"), *it);
        std::vector<DirectoryEntry> entries = FileSystemSource::listFolder(folder);
        for (DirectoryEntry& entry : entries) {
            const auto value = attributeValues.constFind(key(folder + '/' + entry.name));
            if (value != attributeValues.cend())
                entry.attributes = *value;
        }
        return entries;
    }
};

} // namespace quillore::test
