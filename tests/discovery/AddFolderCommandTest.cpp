/*
 * Drives the add-folder command against real temporary folders, scripted prompts and a fake file
 * system. The command asks for an extension, with the saved one or "doc" as the default, and saves
 * a non-empty answer. It then asks for a folder, starting from the saved last folder, and saves
 * the choice. Next it walks the whole tree under an hourglass pointer, adding each matching file
 * as a row. Finally it puts the default pointer back. An empty answer to either prompt ends the
 * command there.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/AppTitle.h"
#include "core/Settings.h"
#include "discovery/AddFolderCommand.h"
#include "support/FakeFileSystem.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

using namespace quillore;
using quillore::test::FakeFileSystem;
using quillore::test::FakeWindow;
using quillore::test::native;
using quillore::test::ScriptedPrompts;
using quillore::test::VectorJobList;
using quillore::test::writeFile;

namespace {

// Must match character for character, bare CRs included, because the test compares the prompt text
// exactly.
const QString Prompt = QStringLiteral(
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc "
    "files, etc.)");

// Records the window's pointer at every row added and every change of it.
class WatchedWindow : public FakeWindow {
public:
    // Every pointer change in order, so the test can check that the hourglass is set once and
    // cleared once.
    QList<MousePointer> pointerChanges;
    void setMousePointer(MousePointer state) override
    {
        FakeWindow::setMousePointer(state);
        pointerChanges << state;
    }
};

// Notes the window's pointer at each row added, which shows rows are added while the hourglass is
// still up.
class WatchedList : public VectorJobList {
public:
    explicit WatchedList(const MainWindowPort& window) : m_window(window) {}
    QList<MousePointer> pointerAtAdd;
    void AddFileToList(const QString& path) override
    {
        VectorJobList::AddFileToList(path);
        pointerAtAdd << m_window.mousePointer();
    }

private:
    const MainWindowPort& m_window;
};

// SetUp clears stored settings so the default answers start from their initial values. The
// fixture's window and list live across the several run calls of one test.
class AddFolderCommandTest : public ::testing::Test {
protected:
    void SetUp() override { test::clearSettings(); }

    QString file(const QString& relative) { return writeFile(m_dir.path() + '/' + relative); }
    // As the folder browser hands it over, and the rows name files: in this system's form.
    QString folder() const { return native(m_dir.path()); }
    QString in(const QString& relative) const { return native(m_dir.path() + '/' + relative); }

    // Queues one answer for each prompt and runs the command once. The returned rows build up
    // across calls, which is why a test clears list.rows between runs.
    QStringList run(const QString& answer, const QString& chosen)
    {
        prompts.inputAnswers.push_back(answer);
        prompts.folderAnswers.push_back(chosen);
        addFolderCommand(list, window);
        return list.rows;
    }

    QTemporaryDir m_dir;
    ScriptedPrompts prompts;
    WatchedWindow window;
    WatchedList list{window};
};

} // namespace

// The first run stores "txt" and the folder, and the second run offers exactly those as its
// defaults.
TEST_F(AddFolderCommandTest, AsksForExtensionAndFolderAndRemembersBoth)
{
    file("a.txt");
    EXPECT_EQ(run("txt", folder()), QStringList{in("a.txt")});
    ASSERT_EQ(prompts.calls.size(), 2u);
    EXPECT_EQ(prompts.calls[0].kind, test::PromptCall::Input);
    EXPECT_EQ(prompts.calls[0].text, Prompt);
    EXPECT_EQ(prompts.calls[0].caption, applicationTitle());
    EXPECT_EQ(prompts.calls[0].defaultText, "doc");
    EXPECT_EQ(prompts.calls[1].kind, test::PromptCall::BrowseFolder);
    EXPECT_EQ(prompts.calls[1].text, "Please select folder:");
    EXPECT_EQ(prompts.calls[1].defaultText, "");
    EXPECT_EQ(GetSetting(SettingKey::Extension), "txt");
    EXPECT_EQ(GetSetting(SettingKey::LastFolder), folder());

    // The next run offers both again.
    run("txt", folder());
    EXPECT_EQ(prompts.calls[2].defaultText, "txt");
    EXPECT_EQ(prompts.calls[3].defaultText, folder());
    // No duplicate check: the same files come twice.
    EXPECT_EQ(list.rows, QStringList({in("a.txt"), in("a.txt")}));
}

// The empty extension answer ends the command before the folder browser and leaves "rtf" stored.
// Next, "doc" is saved but the cancelled browser leaves "/earlier" as the last folder, with no
// pointer change and no message.
TEST_F(AddFolderCommandTest, CancelEndsTheCommandKeepingOnlyANonEmptyAnswer)
{
    file("a.doc");
    SaveSetting(SettingKey::Extension, "rtf");
    SaveSetting(SettingKey::LastFolder, "/earlier");

    prompts.inputAnswers.push_back("");
    addFolderCommand(list, window);
    EXPECT_EQ(prompts.calls.size(), 1u); // no folder browser
    EXPECT_EQ(GetSetting(SettingKey::Extension), "rtf");

    EXPECT_TRUE(run("doc", "").isEmpty());
    EXPECT_EQ(prompts.calls.back().defaultText, "/earlier");
    EXPECT_EQ(GetSetting(SettingKey::Extension), "doc");
    EXPECT_EQ(GetSetting(SettingKey::LastFolder), "/earlier");
    EXPECT_TRUE(window.pointerChanges.isEmpty());
    EXPECT_TRUE(prompts.messages().isEmpty());
}

// Root files come before subfolders and "~$Report.doc" and "notes.txt" are left out. "Deep.DOC"
// matches "doc" whatever its case.
TEST_F(AddFolderCommandTest, AddsTheWholeTreeUnderTheHourglassWithTheFilters)
{
    file("Report.doc");
    file("~$Report.doc");
    file("archived.doc");
    file("hidden.doc");
    file("readonly.doc");
    file("notes.txt");
    file("Sub/Deep.DOC");
    file("Sub/Inner/x.doc");
    FakeFileSystem fs;
    fs.attributeValues[in("archived.doc")] = 34; // hidden + archive: skipped
    fs.attributeValues[in("hidden.doc")] = 2;    // hidden alone: added
    fs.attributeValues[in("readonly.doc")] = 35; // hidden, archive, read-only: added

    // A trailing separator from the browser doubles it in the seed; rows carry one.
    const QStringList expected{in("hidden.doc"), in("readonly.doc"), in("Report.doc"),
                               in("Sub/Deep.DOC"), in("Sub/Inner/x.doc")};
    // The rows must show one separator, even though the chosen folder arrives with a trailing
    // separator.
    EXPECT_EQ(run("doc", folder() + QDir::separator()), expected);
    EXPECT_EQ(window.pointerChanges,
              (QList<MousePointer>{MousePointer::Hourglass, MousePointer::Default}));
    EXPECT_EQ(list.pointerAtAdd, QList<MousePointer>(expected.size(), MousePointer::Hourglass));
    EXPECT_TRUE(prompts.messages().isEmpty());
}

// "*" takes every file, those without an extension too. ".doc" typed as is matches only "x..doc",
// and it is stored unchanged.
TEST_F(AddFolderCommandTest, TheAnswerIsUsedAsTyped)
{
    file("a.doc");
    file("b.txt");
    file("README");
    file("x..doc");
    EXPECT_EQ(run("*", folder()),
              QStringList({in("a.doc"), in("b.txt"), in("README"), in("x..doc")}));
    list.rows.clear();
    // a.doc is not matched, because the typed dot is kept in the pattern rather than dropped.
    EXPECT_EQ(run(".doc", folder()), QStringList{in("x..doc")});
    EXPECT_EQ(GetSetting(SettingKey::Extension), ".doc");
}

// A denied root listing ends the walk quietly, and the pointer is still put back to the default.
TEST_F(AddFolderCommandTest, AFolderThatCannotBeListedAddsNothingAndSaysNothing)
{
    file("a.doc");
    FakeFileSystem fs;
    fs.listingErrors[folder()] = errnum::PermissionDenied;
    EXPECT_TRUE(run("doc", folder()).isEmpty());
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(window.pointerState, MousePointer::Default);
}

// The failing "Bad" listing is reported once, with the fake file system's "Listing refused" text.
// Neither c.doc nor anything under "Bad/Deeper" is added, while the other folders are still
// listed.
TEST_F(AddFolderCommandTest, AFolderWhoseFilesCannotBeListedIsReportedAtStep122)
{
    file("a.doc");
    file("Sub/b.doc");
    file("Bad/c.doc");
    file("Bad/Deeper/d.doc");
    FakeFileSystem fs;
    // Neither denied nor missing: the walk leaves the folder in the list, and its listing
    // fails again when its files are asked for.
    constexpr int DeviceIoError = 57;
    fs.listingErrors[in("Bad")] = DeviceIoError;
    EXPECT_EQ(run("doc", folder()), QStringList({in("a.doc"), in("Sub/b.doc")}));
    EXPECT_EQ(prompts.reportLines(),
              QStringList{"in Tamsel2021/08/31.Form1.PushButton4_Click at line 122"});
    EXPECT_TRUE(prompts.errorReports().value(0).startsWith("Listing refused\r\n"));
    EXPECT_EQ(window.pointerState, MousePointer::Default);
}

#ifndef _WIN32
// The same command on Unix, with file and folder names made from raw bytes.
TEST_F(AddFolderCommandTest, NamesThatAreNotTextAreNeitherAddedNorEntered)
{
    // A name of bytes that are not UTF-8 comes back changed: it leads nowhere, or to another
    // file, here the one named as the changed name reads.
    file("a.doc");
    // A real file under the name that the invalid bytes decode to, so the decoded name of
    // "Bad\xff.doc" leads to this file.
    const QString changed = file("Bad\uFFFD.doc");
    const QByteArray root = QFile::encodeName(folder());
    const QList<QByteArray> odd{root + "/Bad\xff.doc", root + "/Dir\xfe"};
    ASSERT_EQ(::mkdir(odd[1].constData(), 0755), 0);
    const int fd = ::open(odd[0].constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const int inner = ::open((odd[1] + "/c.doc").constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(inner, 0);
    ::close(inner);

    // Only the real file under the decoded name appears, once. "Dir\xfe" is not entered, so c.doc
    // inside it is never listed, and nothing is reported.
    EXPECT_EQ(run("doc", folder()), QStringList({in("a.doc"), changed}));
    EXPECT_TRUE(prompts.errorReports().isEmpty());

    ::unlink((odd[1] + "/c.doc").constData());
    ::rmdir(odd[1].constData());
    ::unlink(odd[0].constData());
}
#endif
