#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "discovery/AddFolder.h"
#include "discovery/FileSystemSource.h"
#include "platform/AppError.h"
#include "platform/FileAttributes.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace quillore;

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
    const QString d = makeMixedFolder(dir);
    const QString ae = QString::fromUtf8("\xC3\x84.doc");
    const QString kelvin = QString::fromUtf8("\xE2\x84\xAA.doc");
    QStringList docs{".hidden.doc", "A.doc", "a.doc", "b.doc"};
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
        EXPECT_EQ(GetFilesInFolder(d + "/", c.pattern), c.expected);
    }
    const QStringList all = GetFilesInFolder(d, "*.*");
    EXPECT_TRUE(all.contains("nodot"));
    EXPECT_FALSE(all.contains("folder.doc"));
    EXPECT_FALSE(all.contains("Sub"));
    QStringList sorted = all;
    std::sort(sorted.begin(), sorted.end(), fileNameLess);
    EXPECT_EQ(all, sorted);
}

TEST(FolderListing, SubFolderNamesAreEverythingButFilesInNameOrder)
{
    QTemporaryDir dir;
    const QString d = makeMixedFolder(dir);
    QStringList expected{"folder.doc", "Sub", "sub2"};
#ifndef _WIN32
    // Links to folders count; so do a pipe and a link that leads nowhere, as in a listing of
    // folders with the system entries; the walk's IsFolder test leaves those out later.
    expected = QStringList{"broken.doc", "folder.doc", "linkToSub", "pipe.doc", "Sub", "sub2"};
#endif
    FileSystemSource real;
    EXPECT_EQ(real.subFolderNames(d), expected);
    EXPECT_EQ(real.subFolderNames(d + "/"), expected);

    for (const QString& missing : {dir.filePath("none"), d + "/b.doc"}) {
        SCOPED_TRACE(missing.toStdString());
        try {
            real.subFolderNames(missing);
            ADD_FAILURE() << "listed";
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), errnum::PathNotFound);
        }
    }
}

TEST(FolderListing, ExistingFileAttributesAnswersAsFileExistsAndAttributes)
{
    QTemporaryDir dir;
    const QString d = makeMixedFolder(dir);
    FileSystemSource real;
    for (const QString& name :
         QDir(d).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) +
             QStringList{"missing.doc", "b.doc/"}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = d + "/" + name;
        const std::optional<int> both = real.existingFileAttributes(path);
        ASSERT_EQ(both.has_value(), FileExists(path));
        if (both) {
            EXPECT_EQ(*both, fileAttributes(path));
        }
    }
}
