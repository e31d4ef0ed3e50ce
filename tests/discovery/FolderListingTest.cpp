#include <gtest/gtest.h>

#include <cstring>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "discovery/FolderWalk.h"
#include "support/FakeFileSystem.h"
#include "support/TestEnvironment.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace quillore;
using quillore::test::FakeFileSystem;
using quillore::test::namesKeepCase;
using quillore::test::native;

namespace {

void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// A folder holding what a listing has to tell apart: files whose names differ in case and
// in letters beyond ASCII, a folder and links named like documents, and on Unix a pipe.
QString makeMixedFolder(const QTemporaryDir& dir)
{
    const QString d = dir.filePath("mixed");
    QDir().mkpath(d);
    for (const char* name : {"b.doc", "A.doc", "a.doc", "_.doc", "Z.DOC", "x.docx", "y.txt",
                             "nodot", ".hidden.doc", "~$lock.doc"})
        if (namesKeepCase() || std::strcmp(name, "a.doc") != 0)
            touch(d + "/" + name);
    touch(d + QString::fromUtf8("/\xC3\x84.doc")); // Ä
    touch(d + QString::fromUtf8(
                  "/\xE2\x84\xAA.doc")); // Kelvin sign: folds to k, not to any letter of "doc"
    QDir().mkpath(d + "/folder.doc");
    QDir().mkpath(d + "/Sub");
    QDir().mkpath(d + "/sub2");
#ifndef _WIN32
    QFile::link("b.doc", d + "/link.doc");
    QFile::link("nowhere", d + "/broken.doc");
    QFile::link("Sub", d + "/linkToSub");
    ::mkfifo(QFile::encodeName(d + "/pipe.doc").constData(), 0600);
#endif
    return d;
}

} // namespace

TEST(FolderListing, GetFilesInFolderMatchesWithoutCaseAndSortsByCapitals)
{
    QTemporaryDir dir;
    const QString d = native(makeMixedFolder(dir));
    const QString ae = QString::fromUtf8("\xC3\x84.doc");
    const QString kelvin = QString::fromUtf8("\xE2\x84\xAA.doc");
    QStringList docs{".hidden.doc", "A.doc", "a.doc", "b.doc"};
    if (!namesKeepCase())
        docs.removeOne("a.doc"); // the same file as "A.doc"
#ifndef _WIN32
    docs << "link.doc";
#endif
    docs << "Z.DOC"
         << "_.doc"
         << "~$lock.doc" << ae << kelvin;
    QStringList withDocx = docs;
    withDocx.insert(withDocx.indexOf("Z.DOC"), "x.docx"); // X before Z
    const struct {
        const char* pattern;
        QStringList expected;
    } cases[] = {
        {"*.doc", docs}, {"*.DoC", docs}, {"*.d?c", docs}, {"*.doc*", withDocx}, {"*.pdf", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(GetFilesInFolder(d, c.pattern), c.expected);
        EXPECT_EQ(GetFilesInFolder(d + QDir::separator(), c.pattern), c.expected);
    }
    // Every file, in name order; no folder, pipe or link that leads nowhere.
    QStringList all = withDocx;
    all.insert(all.indexOf("x.docx"), "nodot");
    all.insert(all.indexOf("Z.DOC"), "y.txt");
    EXPECT_EQ(GetFilesInFolder(d, "*.*"), all);
}

TEST(FolderListing, AWalkReadsEachFolderOnceAndItsFilesComeFromThatReading)
{
    QTemporaryDir dir;
    const QString d = native(makeMixedFolder(dir));
    touch(d + "/Sub/inner.doc");
    touch(d + "/sub2/other.txt");
    FakeFileSystem fs;
    FolderWalk walk;
    QStringList folders{d + QDir::separator()};
    walk.GetSubDirectories2016(folders, true);
    QStringList names;
    for (const QString& folder : folders)
        for (const DirectoryEntry& file : walk.filesInFolder(folder.chopped(1), "*.doc"))
            names << file.name;
    EXPECT_EQ(fs.listed.size(), folders.size());
    EXPECT_EQ(QSet<QString>(fs.listed.begin(), fs.listed.end()).size(), folders.size());
    EXPECT_TRUE(names.contains("inner.doc"));
    EXPECT_FALSE(names.contains("other.txt"));

    // Asked again, a folder is read again: nothing stale is handed out twice.
    fs.listed.clear();
    EXPECT_EQ(walk.GetFilesInFolder(d, "*.doc"), GetFilesInFolder(d, "*.doc"));
    EXPECT_EQ(fs.listed.size(), 2);
}
