#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "discovery/FolderWalk.h"
#include "platform/AppError.h"
#include "platform/PathLimits.h"
#include "support/FakeFileSystem.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

using namespace quillore;
using quillore::test::FakeFileSystem;
using quillore::test::namesKeepCase;
using quillore::test::native;
using quillore::test::ScriptedPrompts;
using quillore::test::symbolicLinksHere;
using quillore::test::writeFile;

namespace {

// A tree under a temporary folder; folders are given relative to it ("A/A1").
class Tree {
public:
    Tree() { QDir(m_dir.path()).mkdir(QStringLiteral("Docs")); }
    // As the folder dialog hands it over: in this system's own form.
    QString root() const { return native(m_dir.path() + QStringLiteral("/Docs")); }
    // The folder as the scanner lists it: full path with a trailing separator.
    QString entry(const QString& relative = QString()) const
    {
        return native(relative.isEmpty() ? root() + '/' : root() + '/' + relative + '/');
    }
    QString path(const QString& relative) const { return native(root() + '/' + relative); }
    void mkdirs(const QStringList& relatives) const
    {
        for (const QString& r : relatives)
            ASSERT_TRUE(QDir(root()).mkpath(r)) << r.toStdString();
    }
    QStringList entries(const QStringList& relatives) const
    {
        QStringList out;
        for (const QString& r : relatives)
            out << entry(r);
        return out;
    }
    QStringList scan(bool recursive = true) const
    {
        QStringList folders{entry()};
        GetSubDirectories2016(folders, recursive);
        return folders;
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST(FolderScanner, WalksLevelByLevelInNameOrder)
{
    Tree tree;
    // Made out of order: the directory's own order must not leak through.
    tree.mkdirs({"B/B1", "A/A2", "A/A1/X"});
    EXPECT_EQ(tree.scan(), tree.entries({"", "A", "B", "A/A1", "A/A2", "B/B1", "A/A1/X"}));
    // Without recursion only the entries' own subfolders come in.
    EXPECT_EQ(tree.scan(false), tree.entries({"", "A", "B"}));
}

TEST(FolderScanner, NameOrderComparesCapitals)
{
    Tree tree;
    // "A" and "a" are one folder where names ignore case.
    QStringList made{"b", "A", "_x", "a", "B2"};
    QStringList expected{"", "A", "a", "b", "B2", "_x"};
    if (!namesKeepCase()) {
        made.removeOne("a");
        expected.removeOne("a");
    }
    tree.mkdirs(made);
    // "_" sorts after the capitals, as on NTFS; "A" and "a" keep a fixed order.
    EXPECT_EQ(tree.scan(), tree.entries(expected));
}

TEST(FolderScanner, SeedsThatAreNoFoldersStayAndAddNothing)
{
    Tree tree;
    tree.mkdirs({"A"});
    writeFile(tree.path("file.doc"));
    QStringList folders{tree.path("file.doc") + '/', tree.path("missing") + '/'};
    const QStringList seeds = folders;
    GetSubDirectories2016(folders, true);
    EXPECT_EQ(folders, seeds);

    Tree empty;
    EXPECT_EQ(empty.scan(), empty.entries({""}));
}

TEST(FolderScanner, HiddenSystemFoldersAreSkippedByExactValue)
{
    struct Case {
        int value;
        bool present;
    };
    const Case cases[] = {{22, false}, {1046, false}, {23, true},
                          {54, true},  {18, true},    {1040, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Tree tree;
        tree.mkdirs({"A", "S/Below", "Z"});
        FakeFileSystem fs;
        fs.attributeValues[FakeFileSystem::key(tree.entry("S"))] = c.value;
        const QStringList expected =
            c.present ? tree.entries({"", "A", "S", "Z", "S/Below"}) : tree.entries({"", "A", "Z"});
        EXPECT_EQ(tree.scan(), expected);
        // A skipped folder is never listed, so nothing beneath it is even looked at.
        EXPECT_EQ(fs.listed.contains(tree.entry("S")), c.present);
    }
}

TEST(FolderScanner, HiddenSystemSeedStaysButIsEnteredOnlyWhenARoot)
{
    Tree tree;
    tree.mkdirs({"A"});
    FakeFileSystem fs;
    fs.attributeValues[tree.root()] = 22;
    EXPECT_EQ(tree.scan(), tree.entries({""}));

    fs.roots.insert(tree.root());
    EXPECT_EQ(tree.scan(), tree.entries({"", "A"}));
}

TEST(FolderScanner, FoldersThatCannotBeListed)
{
    ScriptedPrompts prompts; // no report may be shown
    struct Case {
        const char* name;
        QStringList refused;
        int number;
        QStringList expected;
    };
    const Case cases[] = {
        {"seed, permission denied", {""}, errnum::PermissionDenied, {}},
        {"seed, path not found", {""}, errnum::PathNotFound, {}},
        {"seed, other failure", {""}, 5, {""}},
        {"subfolder, permission denied",
         {"B"},
         errnum::PermissionDenied,
         {"", "A", "C", "A/A1", "C/C1", "A/A1/Deep"}},
        {"two side by side", {"A", "B"}, errnum::PermissionDenied, {"", "C", "C/C1"}},
        // Any other failure only ends that folder's listing; the folder itself stays.
        {"subfolder, other failure", {"B"}, 5, {"", "A", "B", "C", "A/A1", "C/C1", "A/A1/Deep"}},
        {"deeper, path not found",
         {"A/A1"},
         errnum::PathNotFound,
         {"", "A", "B", "C", "B/B1", "C/C1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        tree.mkdirs({"A/A1/Deep", "B/B1", "C/C1"});
        FakeFileSystem fs;
        for (const QString& r : c.refused)
            fs.listingErrors[FakeFileSystem::key(tree.entry(r))] = c.number;
        EXPECT_EQ(tree.scan(), tree.entries(c.expected));
    }
    EXPECT_TRUE(prompts.calls.empty());
}

TEST(FolderScanner, RemovesOnlyTheFirstEqualEntryAndGoesOn)
{
    Tree tree;
    tree.mkdirs({"A", "B", "C/C1"});
    FakeFileSystem fs;
    fs.listingErrors[FakeFileSystem::key(tree.entry("A"))] = errnum::PermissionDenied;
    // Each copy of the refused folder goes when it is reached; no neighbour is skipped.
    QStringList folders{tree.entry("A"), tree.entry("C"), tree.entry("A"), tree.entry("B")};
    GetSubDirectories2016(folders, true);
    EXPECT_EQ(folders, (QStringList{tree.entry("C"), tree.entry("B"), tree.entry("C/C1")}));
}

TEST(FolderScanner, OnlyNamesWithControlCharactersAreNotEntered)
{
    Tree tree;
    const QString valid[] = {
        QStringLiteral("Q1 \u2013 Reports"), QStringLiteral("Jan\u2019s letters"),
        QStringLiteral("\u20ac invoices"), QStringLiteral("\u041f\u0438\u0441\u044c\u043c\u0430"),
        QStringLiteral("\u6587\u4ef6")};
    for (const QString& name : valid)
        tree.mkdirs({name + "/Below"});
#ifndef _WIN32
    tree.mkdirs({QStringLiteral("Tab\there/Below")}); // Windows allows no control character
#endif
    QStringList expected{QString()};
    // In name order: by capitals, compared by their UTF-16 codes.
    const QStringList sorted{QStringLiteral("Jan\u2019s letters"),
                             QStringLiteral("Q1 \u2013 Reports"),
                             QStringLiteral("\u041f\u0438\u0441\u044c\u043c\u0430"),
                             QStringLiteral("\u20ac invoices"), QStringLiteral("\u6587\u4ef6")};
    expected += sorted;
    for (const QString& name : sorted)
        expected << name + "/Below";
    EXPECT_EQ(tree.scan(), tree.entries(expected));
}

TEST(FolderScanner, DeepFoldersAreEnteredWithinTheSystemsLimits)
{
    // A folder whose path reaches the limit is collected but not entered; one below it is.
    Tree deep;
    const PathLimits limits = systemPathLimits();
    const QString level1(200, QLatin1Char('p'));
#ifdef _WIN32
    const int left = int(limits.longestPath) - int(deep.entry(level1).size());
    const QString atLimit = level1 + '/' + QString(left, QLatin1Char('q'));
    const QString below = level1 + '/' + QString(left - 1, QLatin1Char('r'));
    deep.mkdirs({atLimit + "/Z", below + "/Z"});
    ASSERT_EQ(deep.entry(atLimit).size(), 260);
    EXPECT_EQ(deep.scan(), deep.entries({"", level1, atLimit, below, below + "/Z"}));
#else
    // Far past the 260 characters of Windows, every level is entered.
    ASSERT_GT(limits.longestPath, 1000);
    const QString level2 = level1 + '/' + QString(200, QLatin1Char('q'));
    const QString level3 = level2 + '/' + QString(200, QLatin1Char('r'));
    const QString level4 = level3 + '/' + QString(200, QLatin1Char('s'));
    deep.mkdirs({level4});
    EXPECT_EQ(deep.scan(), deep.entries({"", level1, level2, level3, level4}));
#endif
}

TEST(FolderScanner, EntersEachDirectoryOnceThroughSymbolicLinks)
{
    if (!symbolicLinksHere())
        GTEST_SKIP() << "no symbolic links here";
    Tree tree;
    QTemporaryDir outside;
    QDir(outside.path()).mkpath(QStringLiteral("O1"));
    tree.mkdirs({"A/A1", "B"});
    // A link back up the tree, a link to itself, a second way into A, and one to elsewhere.
    ASSERT_TRUE(QFile::link(tree.root(), tree.path("A/A1/up")));
    ASSERT_TRUE(QFile::link(tree.path("B"), tree.path("B/self")));
    ASSERT_TRUE(QFile::link(tree.path("A"), tree.path("C")));
    ASSERT_TRUE(QFile::link(outside.path(), tree.path("ext")));
    EXPECT_EQ(tree.scan(), tree.entries({"", "A", "B", "ext", "A/A1", "ext/O1"}));
}

TEST(FileListing, ListsMatchingFilesInNameOrder)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    for (const char* name : {"b.doc", "A.DOC", "c.txt", ".hidden.doc", "~$b.doc", "README"})
        writeFile(d + '/' + name);
    QDir(d).mkdir(QStringLiteral("folder.doc"));
    QStringList docs{".hidden.doc", "A.DOC", "b.doc", "~$b.doc"};
    QStringList all{".hidden.doc", "A.DOC", "b.doc", "c.txt", "README", "~$b.doc"};
    // A link to a file is listed as a file; one that leads nowhere is not.
    if (symbolicLinksHere()) {
        ASSERT_TRUE(QFile::link(d + "/b.doc", d + "/link.doc"));
        ASSERT_TRUE(QFile::link(d + "/gone", d + "/dangling.doc"));
        docs.insert(3, "link.doc");
        all.insert(4, "link.doc");
    }
    EXPECT_EQ(GetFilesInFolder(d, "*.doc"), docs);
    EXPECT_EQ(GetFilesInFolder(d + '/', "*.doc"), docs);
    EXPECT_EQ(GetFilesInFolder(d, "*.*"), all);
    EXPECT_TRUE(GetFilesInFolder(d, "*.pdf").isEmpty());
    EXPECT_TRUE(GetFilesInFolder(d + "/missing", "*.*").isEmpty());
}
