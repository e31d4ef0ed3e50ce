#pragma once

#include <optional>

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
// separator, with doubled separators made single and with either separator on Windows; a
// chosen value also stands in the listing of the folder that holds the path. Installs itself
// while it lives.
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
        return chosen(attributeValues, path).value_or(FileSystemSource::attributes(path));
    }
    int attributesAndIdentity(const QString& path, QByteArray& identity) override
    {
        const int value = FileSystemSource::attributesAndIdentity(path, identity);
        return chosen(attributeValues, path).value_or(value);
    }
    bool isRootFolder(const QString& path) override
    {
        for (const QString& root : roots)
            if (key(root) == key(path))
                return true;
        return FileSystemSource::isRootFolder(path);
    }
    std::vector<DirectoryEntry> listFolder(const QString& folder) override
    {
        listed << folder;
        if (const std::optional<int> error = chosen(listingErrors, folder))
            throw AppError(QStringLiteral("Listing refused"), *error);
        std::vector<DirectoryEntry> entries = FileSystemSource::listFolder(folder);
        for (DirectoryEntry& entry : entries)
            if (const std::optional<int> value = chosen(attributeValues, folder + '/' + entry.name))
                entry.attributes = *value;
        return entries;
    }

private:
    static std::optional<int> chosen(const QHash<QString, int>& values, const QString& path)
    {
        const QString wanted = key(path);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (key(it.key()) == wanted)
                return *it;
        return std::nullopt;
    }
};

} // namespace quillore::test
