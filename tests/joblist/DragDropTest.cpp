/*
 * Tests addDroppedPaths, which turns the paths of a drop into job-list rows. A dropped file
 * becomes one row as given, and a dropped folder brings the files of its whole tree through the
 * listing filters. Each case writes real files under a temporary folder and hands over their
 * native paths. Where a case sets up FakeFileSystem, it supplies attribute values or listing
 * errors for chosen paths. The results show that drop order is kept, a folder's own files come
 * before those of its subfolders, and unlistable folders are skipped without a message.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "joblist/DragDrop.h"
#include "support/FakeFileSystem.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

using namespace quillore;
using quillore::test::FakeFileSystem;
using quillore::test::native;
using quillore::test::VectorJobList;
using quillore::test::writeFile;

namespace {

class DroppedPathsTest : public ::testing::Test {
protected:
    // Creates an empty file and returns its path in native form, as a drop would hand it over.
    QString file(const QString& relative) { return native(writeFile(path(relative))); }
    // As a drop hands them over: in this system's own form.
    QString path(const QString& relative) const { return native(m_dir.path() + '/' + relative); }
    QStringList drop(const QStringList& relatives)
    {
        QStringList paths;
        for (const QString& r : relatives)
            paths << path(r);
        // Appends to the list's existing rows and returns all of them, so rows already present
        // stay in front.
        addDroppedPaths(list, paths);
        return list.rows;
    }

    QTemporaryDir m_dir;
    VectorJobList list;
};

} // namespace

TEST_F(DroppedPathsTest, FilesAreAddedAsDroppedInDropOrder)
{
    file("b.doc");
    file("a.txt");
    file("~$lock.doc");
    // Unchanged: no normalising, no filter; a vanished one is skipped; a repeat comes twice.
    list.rows << path("b.doc");
    // gone.doc is never created, so it is the vanished one. The ~$ name and the .txt file still
    // pass because they were dropped as files, not found inside a folder.
    EXPECT_EQ(drop({"b.doc", "gone.doc", "./a.txt", "~$lock.doc"}),
              QStringList({path("b.doc"), path("b.doc"), path("./a.txt"), path("~$lock.doc")}));
}

TEST_F(DroppedPathsTest, AFolderBringsItsWholeTreeWithTheFilters)
{
    file("F/Letter.doc");
    file("F/~$Letter.doc");
    file("F/archived.tmp");
    file("F/plainhidden.doc");
    file("F/roarchive.doc");
    file("F/system.dat");
    file("F/sysarchive.dat");
    file("F/readonly.txt");
    QFile::setPermissions(path("F/readonly.txt"), QFile::ReadOwner);
    file("F/Sub/Report.docx");
    QDir(m_dir.path()).mkpath("F/Empty");
    FakeFileSystem fs;
    // The expected list shows that of these values only 34, which FileAttributesTest gives a
    // hidden file, drops a file; 2, 35, 6 and 38 keep theirs. ~$Letter.doc differs from Letter.doc
    // only by its prefix and is dropped for its name.
    fs.attributeValues[path("F/archived.tmp")] = 34;
    fs.attributeValues[path("F/plainhidden.doc")] = 2;
    fs.attributeValues[path("F/roarchive.doc")] = 35;
    fs.attributeValues[path("F/system.dat")] = 6;
    fs.attributeValues[path("F/sysarchive.dat")] = 38;

    // F's own files come in name order, followed by the files of its subfolder Sub; the empty
    // folder adds nothing.
    EXPECT_EQ(drop({"F"}),
              QStringList({path("F/Letter.doc"), path("F/plainhidden.doc"), path("F/readonly.txt"),
                           path("F/roarchive.doc"), path("F/sysarchive.dat"), path("F/system.dat"),
                           path("F/Sub/Report.docx")}));
}

TEST_F(DroppedPathsTest, TwoFoldersAndAFileKeepDropOrderEachFileOnce)
{
    file("One/x.doc");
    file("One/Deep/y.doc");
    file("Two/z.rtf");
    file("loose.odt");
    QDir(m_dir.path()).mkpath("Empty");
    // Each dropped item is expanded in place: Two's file, nothing from Empty, the loose file, then
    // One's tree. The trailing slash on "One/" adds no doubled separator to the rows.
    EXPECT_EQ(drop({"Two", "Empty", "loose.odt", "One/"}),
              QStringList({path("Two/z.rtf"), path("loose.odt"), path("One/x.doc"),
                           path("One/Deep/y.doc")}));
}

TEST_F(DroppedPathsTest, FoldersNamedBeyondAsciiAreEntered)
{
    // Named with characters Windows-1252 gives codes 128 to 159, and in other scripts.
    const QStringList names{QStringLiteral("Q1 \u2013 Reports"),
                            QStringLiteral("Jan\u2019s letters"),
                            QStringLiteral("\u20ac invoices"),
                            QStringLiteral("\u041f\u0438\u0441\u044c\u043c\u0430"),
                            QStringLiteral("\u0388\u03b3\u03b3\u03c1\u03b1\u03c6\u03b1"),
                            QStringLiteral("\u6587\u4ef6")};
    QStringList expected;
    for (const QString& name : names)
        expected << file("F/" + name + "/Letter.doc");
    const QStringList rows = drop({"F"});
    // Compared as sets because the listing order of these names is not fixed; the size check then
    // rules out a duplicate row hidden by the set.
    EXPECT_EQ(QSet<QString>(rows.begin(), rows.end()),
              QSet<QString>(expected.begin(), expected.end()));
    EXPECT_EQ(rows.size(), expected.size());
}

TEST_F(DroppedPathsTest, AFolderThatCannotBeListedBringsNothingAndSaysNothing)
{
    file("F/a.doc");
    file("F/Denied/b.doc");
    file("F/Faulty/c.doc");
    test::ScriptedPrompts prompts;
    FakeFileSystem fs;
    // Two different listing errors, permission and device, both leave their folder's files out.
    // a.doc still comes, and no prompt is shown.
    fs.listingErrors[path("F/Denied")] = errnum::PermissionDenied;
    constexpr int DeviceIoError = 57;
    fs.listingErrors[path("F/Faulty")] = DeviceIoError;
    EXPECT_EQ(drop({"F"}), QStringList{path("F/a.doc")});
    EXPECT_TRUE(prompts.calls.empty());
}
