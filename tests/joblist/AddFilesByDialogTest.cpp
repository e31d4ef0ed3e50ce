/*
 * Tests addFilesByDialog, which asks a file dialog for files and adds each chosen path as a
 * job-list row, and joinFileDialogResult, which packs chosen paths into one NUL-separated answer
 * within a size limit. ScriptedPrompts stands in for every dialog and message box: it records each
 * call and hands back the answers queued in fileDialogAnswers. VectorJobList collects the rows.
 * The cases cover the request the dialog gets, how an answer is split into rows, the
 * too-many-files answer, other dialog errors, and a failed add that skips one file.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "core/AppTitle.h"
#include "core/ErrorTrap.h"
#include "joblist/AddFilesByDialog.h"
#include "platform/AppError.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

using namespace quillore;
using quillore::test::native;
using quillore::test::ScriptedPrompts;
using quillore::test::VectorJobList;

namespace {

// Builds an answer in the dialog's multi-selection form: the parts are joined with NUL characters,
// the folder first and then the names.
QString joined(const QStringList& parts)
{
    return parts.join(QChar(0));
}

// A job list whose adding fails for one path.
class PickyJobList : public VectorJobList {
public:
    QString refused;
    void AddFileToList(const QString& path) override
    {
        // Throws for one chosen path only, with number 7, so the test can show that the remaining
        // paths are still added.
        if (path == refused)
            throw AppError(QStringLiteral("Out of memory"), 7);
        VectorJobList::AddFileToList(path);
    }
};

} // namespace

TEST(AddFilesByDialog, AsksWithTheDialogsSettings)
{
    ScriptedPrompts prompts;
    // An empty answer is a cancelled dialog.
    prompts.fileDialogAnswers = {QString()};
    VectorJobList list;
    addFilesByDialog(list);
    ASSERT_EQ(prompts.calls.size(), 1u); // cancelled: nothing more is shown
    // The request is stored with the call, so the title, filter, flags and size limit are checked
    // exactly as they were sent.
    const FileDialogRequest& r = prompts.calls[0].request;
    EXPECT_EQ(r.title, "Add File(s) - Hold Ctrl to select multiple files");
    EXPECT_EQ(r.filter, "Word Documents (*.doc*)|*.doc*|All Files (*.*)|*.*");
    EXPECT_EQ(r.flags, 0x00280201);
    EXPECT_EQ(r.maxFileSize, 30000);
    EXPECT_TRUE(list.rows.isEmpty());
}

TEST(AddFilesByDialog, SelectionsBecomeRows)
{
    struct Case {
        const char* name;
        QChar separator;
        QString answer;
        QStringList rows;
    };
    const QChar bs('\\');
    const QChar slash('/');
    // An answer without NUL is a single path, kept as it is. Otherwise the first part is a folder
    // and each later part is a name joined to it with the given separator. No second separator is
    // added when the folder already ends in one, as with "C:\" or "/". A name chosen twice becomes
    // two rows.
    const Case cases[] = {
        // One file is added as given, doubled separators and all.
        {"one file", bs, R"(C:\\Docs\\a.doc)", {R"(C:\\Docs\\a.doc)"}},
        {"several files",
         bs,
         joined({R"(C:\Docs)", "b.doc", "a.docx"}),
         {R"(C:\Docs\b.doc)", R"(C:\Docs\a.docx)"}},
        {"root of a drive",
         bs,
         joined({R"(C:\)", "a.doc", "b.doc", "c.doc"}),
         {R"(C:\a.doc)", R"(C:\b.doc)", R"(C:\c.doc)"}},
        {"network share",
         bs,
         joined({R"(\\srv\share\Docs)", "a.doc", "b.doc"}),
         {R"(\\srv\share\Docs\a.doc)", R"(\\srv\share\Docs\b.doc)"}},
        {"posix root", slash, joined({"/", "a.doc", "b.doc"}), {"/a.doc", "/b.doc"}},
        {"posix folder",
         slash,
         joined({"/home/u/Docs", "a.doc", "a.doc"}),
         {"/home/u/Docs/a.doc", "/home/u/Docs/a.doc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompts prompts;
        prompts.fileDialogAnswers = {c.answer};
        VectorJobList list;
        // The row already present must stay first, so new rows are appended rather than replacing
        // it.
        list.rows << "/already/there.doc";
        addFilesByDialog(list, c.separator);
        EXPECT_EQ(list.rows, QStringList({"/already/there.doc"}) + c.rows);
        EXPECT_EQ(prompts.calls.size(), 1u);
    }
}

TEST(AddFilesByDialog, TooManyFilesIsAnsweredWithItsOwnMessage)
{
    ScriptedPrompts prompts;
    // This error number as the answer gets its own OK-only message under the application title,
    // not an error report, and adds nothing.
    prompts.fileDialogAnswers = {errnum::FileNameBufferTooSmall};
    VectorJobList list;
    addFilesByDialog(list);
    EXPECT_TRUE(list.rows.isEmpty());
    ASSERT_EQ(prompts.calls.size(), 2u);
    EXPECT_EQ(prompts.calls[1].text, "You've selected too many files to add.\r\r"
                                     "Please try adding via the \"Add All\" button.");
    EXPECT_EQ(prompts.calls[1].style, MessageBoxStyle::OkOnly);
    EXPECT_EQ(prompts.calls[1].caption, applicationTitle());
    EXPECT_TRUE(prompts.errorReports().isEmpty());

    // The real dialog's joining overflows past the buffer.
    QStringList many;
    // Each name is about 40 characters, so 2000 of them come to roughly 80000, well past 30000;
    // joining them must throw rather than cut the answer short.
    for (int i = 0; i < 2000; ++i)
        many << QStringLiteral("/docs/a-rather-long-document-name-%1.doc").arg(i);
    EXPECT_THROW(joinFileDialogResult(many, 30000), AppError);
}

TEST(AddFilesByDialog, OtherDialogFailuresAreReportedAndAddNothing)
{
    ScriptedPrompts prompts;
    // Any other dialog error is sent to the error report, under the PushButton1 location, and no
    // row is added.
    prompts.fileDialogAnswers = {errnum::InvalidArgument};
    VectorJobList list;
    addFilesByDialog(list);
    EXPECT_TRUE(list.rows.isEmpty());
    const QString loc = QString::fromLatin1(location::PushButton1);
    EXPECT_EQ(prompts.reportLines(), QStringList({loc + "at line 112"}));
}

TEST(AddFilesByDialog, AFailedAddSkipsThatFileOnly)
{
    ScriptedPrompts prompts;
    prompts.fileDialogAnswers = {joined({"/d", "a.doc", "b.doc", "c.doc"})};
    PickyJobList list;
    // Only b.doc is refused, so a.doc and c.doc still become rows. The report names a different
    // line of the same location than a dialog failure does, and its text starts with the thrown
    // error's message.
    list.refused = "/d/b.doc";
    addFilesByDialog(list, QChar('/'));
    EXPECT_EQ(list.rows, QStringList({"/d/a.doc", "/d/c.doc"}));
    const QString loc = QString::fromLatin1(location::PushButton1);
    EXPECT_EQ(prompts.reportLines(), QStringList({loc + "at line 140"}));
    EXPECT_TRUE(prompts.errorReports()[0].startsWith("Out of memory\r\n"));
}

TEST(AddFilesByDialog, FilesFromTwoFoldersKeepTheirOwnFolders)
{
    // As the real dialog hands its choice over (absolute paths with "/"): the first file's
    // folder, then names, in this system's own form.
#ifdef _WIN32
    const QString root = "C:";
#else
    const QString root;
#endif
    // On Windows every path gets the drive prefix; elsewhere root is empty and the paths stay as
    // written.
    const auto at = [&](const char* path) { return root + path; };
    const QStringList chosen = {at("/docs/a.doc"), at("/docs/b.doc"), at("/other/a.doc"),
                                at("/docs/sub/c.doc")};
    // Only the files that share the first file's folder are split into that folder and bare names.
    // A file from another folder, or from a subfolder, comes as a full native path.
    const QString result = joinFileDialogResult(chosen, 30000);
    EXPECT_EQ(result.split(QChar(0)),
              QStringList({native(at("/docs")), "a.doc", "b.doc", native(at("/other/a.doc")),
                           native(at("/docs/sub/c.doc"))}));

    ScriptedPrompts prompts;
    prompts.fileDialogAnswers = {result};
    VectorJobList list;
    // With the system separator, the answer turns back into exactly the chosen paths in native
    // form, so full-path parts are not joined onto the folder.
    addFilesByDialog(list, QDir::separator());
    QStringList expected;
    for (const QString& path : chosen)
        expected << native(path);
    EXPECT_EQ(list.rows, expected);
    EXPECT_TRUE(prompts.errorReports().isEmpty());
}
