/*
 * Tests listDirectory and directoryIdentity against real folders. The listing must give each entry
 * once, with its kind, the same attributes fileAttributes gives for its path, and, for folders
 * only, the identity directoryIdentity gives. On Unix, links, a dangling link and a pipe are
 * checked as well. An empty folder lists nothing, and a missing path or a file fails with
 * PathNotFound. Identities match exactly when two paths lead to the same directory.
 */
#include <gtest/gtest.h>

#include <map>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/AppError.h"
#include "platform/DirectoryListing.h"
#include "platform/FileAttributes.h"
#include "support/TestEnvironment.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace quillore;
using quillore::test::writeFile;

namespace {

// Keys the entries by name; emplace returns false for a name already present, so any entry listed
// twice fails the test.
std::map<QString, DirectoryEntry> byName(const std::vector<DirectoryEntry>& entries)
{
    std::map<QString, DirectoryEntry> out;
    for (const DirectoryEntry& entry : entries)
        EXPECT_TRUE(out.emplace(entry.name, entry).second) << "twice: " << entry.name.toStdString();
    return out;
}

} // namespace

TEST(DirectoryListing, EachEntryOnceWithItsKindAndAttributes)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    writeFile(d + "/plain.doc");
    writeFile(d + "/.hidden.doc");
    // A name with non-ASCII characters, written as UTF-8 bytes, checks that names come back
    // decoded to the same text.
    writeFile(d + QString::fromUtf8("/\xC3\x84rger \xE2\x80\x93 Q1.doc"));
    QDir(d).mkpath("folder");
    QDir(d).mkpath(".config");
    QDir(d).mkpath("readonly");
    struct Case {
        const char* name;
        EntryKind kind;
    };
    std::vector<Case> cases{{"plain.doc", EntryKind::File},
                            {".hidden.doc", EntryKind::File},
                            {"\xC3\x84rger \xE2\x80\x93 Q1.doc", EntryKind::File},
                            {"folder", EntryKind::Folder},
                            {".config", EntryKind::Folder},
                            {"readonly", EntryKind::Folder}};
#ifndef _WIN32
    // The folder keeps its execute bit, so it can still be entered while counting as read-only.
    QFile::setPermissions(d + "/readonly", QFile::ReadOwner | QFile::ExeOwner);
    writeFile(d + "/.hiddenro.doc");
    QFile::setPermissions(d + "/.hiddenro.doc", QFile::ReadOwner);
    // A link's kind follows its target: a link to a file is a File and a link to a folder is a
    // Folder. A dangling link and a FIFO are both Other.
    QFile::link(d + "/plain.doc", d + "/tofile");
    QFile::link(d + "/folder", d + "/tofolder");
    QFile::link(d + "/nowhere", d + "/dangling");
    ::mkfifo(QFile::encodeName(d + "/pipe").constData(), 0600);
    cases.insert(cases.end(), {{".hiddenro.doc", EntryKind::File},
                               {"tofile", EntryKind::File},
                               {"tofolder", EntryKind::Folder},
                               {"dangling", EntryKind::Other},
                               {"pipe", EntryKind::Other}});
#endif
    // Listing with and without a trailing slash must give the same entries with the same values.
    for (const QString& folder : {d, d + '/'}) {
        const auto entries = byName(listDirectory(folder));
        EXPECT_EQ(entries.size(), cases.size());
        for (const Case& c : cases) {
            const QString name = QString::fromUtf8(c.name);
            SCOPED_TRACE(c.name);
            const auto found = entries.find(name);
            ASSERT_NE(found, entries.end());
            const DirectoryEntry& entry = found->second;
            EXPECT_EQ(entry.kind, c.kind);
            // The same value a look-up of the path gives, hidden + archive told from hidden +
            // archive + read-only.
            EXPECT_EQ(entry.attributes, fileAttributes(d + '/' + name));
            // A folder comes with the identity of the directory it leads to.
            EXPECT_EQ(entry.identity, directoryIdentity(d + '/' + name));
            // Identity is empty exactly for entries that are not folders, so the link to a folder
            // carries one too.
            EXPECT_EQ(entry.identity.isEmpty(), entry.kind != EntryKind::Folder);
        }
    }
}

TEST(DirectoryListing, AnEmptyFolderHasNoEntries)
{
    QTemporaryDir dir;
    EXPECT_TRUE(listDirectory(dir.path()).empty());
}

TEST(DirectoryListing, WhatCannotBeListedFailsWithPathNotFound)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/file.doc");
    // A missing folder, a plain file and a path below a missing folder all fail with PathNotFound,
    // not with some other number.
    for (const QString& path :
         {dir.path() + "/missing", dir.path() + "/file.doc", dir.path() + "/missing/deeper"}) {
        SCOPED_TRACE(path.toStdString());
        try {
            listDirectory(path);
            ADD_FAILURE() << "listed";
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), errnum::PathNotFound);
        }
    }
}

TEST(DirectoryListing, IdentitiesMatchExactlyForTheSameDirectory)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    QDir(d).mkpath("a/b");
    QDir(d).mkpath("c");
    writeFile(d + "/file.doc");
    EXPECT_FALSE(directoryIdentity(d + "/a").isEmpty());
    // A trailing slash, a ".." step and, on Unix, a link all lead to the same directory, so each
    // must give the identical identity.
    EXPECT_EQ(directoryIdentity(d + "/a"), directoryIdentity(d + "/a/"));
    EXPECT_EQ(directoryIdentity(d + "/a"), directoryIdentity(d + "/a/b/.."));
    EXPECT_NE(directoryIdentity(d + "/a"), directoryIdentity(d + "/c"));
    // A missing path and a file both give an empty identity rather than throwing.
    EXPECT_TRUE(directoryIdentity(d + "/missing").isEmpty());
    EXPECT_TRUE(directoryIdentity(d + "/file.doc").isEmpty());
#ifndef _WIN32
    QFile::link(d + "/a", d + "/toA");
    EXPECT_EQ(directoryIdentity(d + "/toA"), directoryIdentity(d + "/a"));
#endif
}
