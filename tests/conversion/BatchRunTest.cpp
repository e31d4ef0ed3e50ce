/*
 * Drives BatchRun's button handler against scripted dialogs, a scripted office engine, a fake
 * window and a list of rows. The tests check the progress bar's values and captions, the pointer,
 * the closing message, and each saved template's path and format. Several tests queue zero-delay
 * timers; these fire only when the run yields to the event loop. That lets them act as a second
 * click, dropped rows, a removed row or a switched option arriving mid-run. The prompts and engine
 * are never passed to the run, yet the assertions read their records, so they live as long as the
 * fixture.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "TestSeams.h"
#include "conversion/BatchRun.h"
#include "conversion/DoItByFile.h"
#include "core/AppTitle.h"
#include "core/ErrorReport.h"
#include "core/ErrorTrap.h"
#include "platform/AppError.h"
#include "platform/WholeFile.h"
#include "support/ScriptedEngine.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

using namespace quillore;
using quillore::test::FakeWindow;
using quillore::test::native;
using quillore::test::ScriptedEngine;
using quillore::test::ScriptedPrompts;
using quillore::test::systemPath;
using quillore::test::VectorJobList;

namespace {

// Keeps only the engine's saveAs calls and cuts the 7-character "saveAs " prefix, leaving "path
// format". For example, "/d/a.dot 1" means option1 was on; format 14 goes with .dotx.
QStringList saves(const ScriptedEngine& engine)
{
    QStringList out;
    for (const QString& call : engine.callList())
        if (call.startsWith("saveAs "))
            out << call.mid(7);
    return out;
}

} // namespace

// One run's world: the dialogs, the office program, the window and the list.
class BatchRunTest : public ::testing::Test {
protected:
    // Members are built in declaration order and destroyed in reverse, so the scripts and the
    // window outlive the run that uses them.
    ScriptedPrompts prompts;
    ScriptedEngine engine;
    FakeWindow window;
    VectorJobList list;
    quillore::BatchRun run;
};

TEST_F(BatchRunTest, OneRowShowsFullBarThenResetsAndSaysDone)
{
    list.rows << systemPath("/docs/Report.doc");
    QList<MousePointer> pointerWhileSaving;
    // This records the pointer at the moment of saving, which proves the hourglass is shown during
    // the conversion and not only before or after it.
    engine.onSaveAs = [&](const std::string&, TemplateFormat) {
        pointerWhileSaving << window.pointerState;
    };
    run.PushButton2_Click(list, window);

    EXPECT_EQ(window.progressValues, QList<int>({100, 0}));
    EXPECT_EQ(window.progressTexts, QStringList({"Processing: Report.doc", "Progress Bar"}));
    EXPECT_EQ(pointerWhileSaving, QList<MousePointer>({MousePointer::Hourglass}));
    EXPECT_EQ(window.pointerState, MousePointer::Default);
    EXPECT_EQ(prompts.messages(), QStringList({"Done."}));
    EXPECT_EQ(prompts.calls[0].style, MessageBoxStyle::OkOnly);
    EXPECT_EQ(prompts.calls[0].caption, applicationTitle());
    // Report.doc becomes Report.dot in format 1 because option1 is on by default in the fake
    // window.
    EXPECT_EQ(saves(engine), QStringList({systemPath("/docs/Report.dot") + " 1"}));
    EXPECT_FALSE(run.runInProgress());
    // The list looks the same after the run.
    EXPECT_EQ(list.rows, QStringList({systemPath("/docs/Report.doc")}));
}

TEST_F(BatchRunTest, FourRowsInOrderWithAFailureInTheMiddle)
{
    // The failure is keyed to the open of b.doc only, so a.doc and c.docx still open and save
    // normally.
    engine.failures["open " + systemPath("/d/b.doc").toStdString()] = "The file is corrupt";
    list.rows << systemPath("/d/a.doc") << systemPath("/d/b.doc") << systemPath("/d/c.docx")
              << systemPath("/d/a.doc");
    run.PushButton2_Click(list, window);

    // Each value is the row number times 100 over the four rows, and the final 0 is the bar being
    // reset.
    EXPECT_EQ(window.progressValues, QList<int>({25, 50, 75, 100, 0}));
    EXPECT_EQ(window.progressTexts,
              QStringList({"Processing: a.doc", "Processing: b.doc", "Processing: c.docx",
                           "Processing: a.doc", "Progress Bar"}));
    // The broken document's reports, then the run goes on; duplicates are converted twice.
    const QString loc = QString::fromLatin1(location::DoItByFile);
    // The failed open reports at step 102, and the save that follows reports at 116; b.doc gets no
    // saveAs call.
    EXPECT_EQ(prompts.reportLines(), QStringList({loc + "at line 102", loc + "at line 116"}));
    EXPECT_EQ(prompts.messages().last(), "Done.");
    EXPECT_EQ(saves(engine),
              QStringList({systemPath("/d/a.dot") + " 1", systemPath("/d/c.dot") + " 1",
                           systemPath("/d/a.dot") + " 1"}));
}

TEST_F(BatchRunTest, EmptyListSaysSoWithoutAskingTheOfficeProgram)
{
    // Even with an office program apparently running, the empty list is answered first and the
    // engine is never asked.
    engine.runningName = "Microsoft Word";
    run.PushButton2_Click(list, window);
    EXPECT_EQ(prompts.messages(), QStringList({"No files added."}));
    EXPECT_EQ(prompts.calls[0].caption, applicationTitle());
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_TRUE(window.progressValues.isEmpty());
    EXPECT_FALSE(run.runInProgress());
}

TEST_F(BatchRunTest, NoToTheRunningInstanceQuestionEndsSilently)
{
    engine.runningName = "Microsoft Word";
    // The answers are consumed in order, so this single No answers the running-instance question.
    prompts.messageAnswers = {MessageBoxAnswer::No};
    list.rows << "/d/a.doc";
    run.PushButton2_Click(list, window);
    EXPECT_EQ(prompts.messages().size(), 1); // the question only
    // Only the running instance is checked and released; nothing is created, opened or quit.
    EXPECT_EQ(engine.callList(), QStringList({"getRunning", "name", "release application"}));
    EXPECT_TRUE(window.progressValues.isEmpty());
    EXPECT_EQ(window.pointerState, MousePointer::Default);
    EXPECT_FALSE(run.runInProgress());

    // Yes converts as usual.
    prompts.messageAnswers = {MessageBoxAnswer::Yes};
    run.PushButton2_Click(list, window);
    EXPECT_EQ(saves(engine), QStringList({"/d/a.dot 1"}));
    EXPECT_EQ(prompts.messages().last(), "Done.");
}

// The nested click runs while runInProgress is true and returns at once. That is why each document
// is saved once and "Done." appears only once.
TEST_F(BatchRunTest, SecondClickDuringTheYieldDoesNothing)
{
    list.rows << "/d/a.doc"
              << "/d/b.doc";
    bool inProgressSeen = false;
    // The user clicks again while the first document is about to start.
    QTimer::singleShot(0, [&] {
        inProgressSeen = run.runInProgress();
        run.PushButton2_Click(list, window);
    });
    run.PushButton2_Click(list, window);
    EXPECT_TRUE(inProgressSeen);
    EXPECT_EQ(saves(engine), QStringList({"/d/a.dot 1", "/d/b.dot 1"}));
    EXPECT_EQ(prompts.messages(), QStringList({"Done."}));
    EXPECT_FALSE(run.runInProgress());
}

TEST_F(BatchRunTest, RowsAddedDuringTheRunWaitButShrinkTheBar)
{
    list.rows << "/d/a.doc"
              << "/d/b.doc"
              << "/d/c.doc";
    // Two rows are dropped while the first document converts; the drop is handled at the
    // next yield, after the second row's bar value was set.
    engine.onSaveAs = [&](const std::string& path, TemplateFormat) {
        if (path == "/d/a.dot")
            QTimer::singleShot(0, [&] {
                list.rows << "/d/x.doc"
                          << "/d/y.doc";
            });
    };
    run.PushButton2_Click(list, window);
    // Only the three rows present at the start are converted, but the bar's divisor is reread for
    // each row. The third value is therefore 3 × 100 / 5 = 60 instead of 100.
    EXPECT_EQ(saves(engine), QStringList({"/d/a.dot 1", "/d/b.dot 1", "/d/c.dot 1"}));
    EXPECT_EQ(window.progressValues, QList<int>({33, 67, 60, 0})); // the last row: 3 of 5
    EXPECT_EQ(list.rows.size(), 5);
}

TEST_F(BatchRunTest, OptionSwitchedDuringTheRunCountsFromTheNextDocument)
{
    list.rows << "/d/a.doc"
              << "/d/b.doc"
              << "/d/c.doc";
    engine.onSaveAs = [&](const std::string& path, TemplateFormat) {
        if (path == "/d/a.dot")
            QTimer::singleShot(0, [&] { window.option1 = false; });
    };
    run.PushButton2_Click(list, window);
    // The option is read again for each document, so after a.dot in format 1, the rest become
    // .dotx in format 14.
    EXPECT_EQ(saves(engine), QStringList({"/d/a.dot 1", "/d/b.dotx 14", "/d/c.dotx 14"}));
}

TEST_F(BatchRunTest, ARowThatVanishedKeepsThePreviousPath)
{
    list.rows << "/d/a.doc"
              << "/d/b.doc"
              << "/d/c.doc";
    // Before the hourglass first shows, the user clears the last row away.
    QTimer::singleShot(0, [&] { list.rows.removeLast(); });
    // After the removal, only two rows exist when the bar is computed. The values run 1/3 = 33,
    // then 2/2 = 100, then 3/2 = 150 for the missing row, before the reset to 0.
    run.PushButton2_Click(list, window);
    const QString loc = QString::fromLatin1(location::PushButton2);
    // Row 3 no longer exists: line 110 fails and the previous output path is converted, which
    // would put b.dot in the place of the template b.doc made: the plan refuses it.
    const QString doIt = QString::fromLatin1(location::DoItByFile);
    EXPECT_EQ(prompts.reportLines(), QStringList({loc + "at line 110", doIt + "at line 116"}));
    EXPECT_EQ(prompts.errorReports().last(),
              errorReportText(doIt, 116,
                              "\"/d/b.dot\" is also the template of \"/d/b.doc\", converted "
                              "earlier in this run."));
    EXPECT_EQ(saves(engine), QStringList({"/d/a.dot 1", "/d/b.dot 1"}));
    EXPECT_EQ(window.progressValues, QList<int>({33, 100, 150, 0}));
}

// Rounding is half to even, as the 12.5 and 37.5 cases show. A total of zero throws AppError
// instead of dividing.
TEST(BatchRunProgress, RoundsLikeAnIntegerProperty)
{
    EXPECT_EQ(progressPercent(1, 3), 33);
    EXPECT_EQ(progressPercent(2, 3), 67);
    EXPECT_EQ(progressPercent(1, 8), 12); // 12.5, half to even
    EXPECT_EQ(progressPercent(3, 8), 38); // 37.5
    EXPECT_THROW(progressPercent(1, 0), AppError);
}

TEST_F(BatchRunTest, TheNewTemplatesReachTheDiskBeforeDone)
{
    QTemporaryDir dir;
    list.rows << dir.filePath("a.doc") << dir.filePath("b.doc");
    // Writing 8 real bytes at each target gives the flush step an actual new file to act on.
    engine.onSaveAs = [&](const std::string& target, TemplateFormat) {
        EXPECT_TRUE(replaceFileContents(target, "template", 8).ok());
    };
    // The loop makes two passes. In the first, the hook lets every flush succeed (0); in the
    // second, each flush of a new template fails with EIO.
    for (const int failure : {0, EIO}) {
        SCOPED_TRACE(failure);
        QStringList flushed;
        int messagesWhenFlushed = -1;
        // This records each path at the flush step, together with how many messages had been shown
        // by then; 0 proves every flush comes before "Done.".
        setWriteFaultHook([&](WriteStep step, const std::string& path) {
            if (step == WriteStep::FlushNew) {
                flushed << QString::fromStdString(path);
                messagesWhenFlushed = int(prompts.messages().size());
                return failure;
            }
            return 0;
        });
        // The templates are removed so that each pass writes them anew and reaches the flush step
        // again.
        QFile::remove(dir.filePath("a.dot"));
        QFile::remove(dir.filePath("b.dot"));
        prompts.calls.clear();
        run.PushButton2_Click(list, window);
        // The hook is cleared so later passes and tests write normally.
        setWriteFaultHook({});

        EXPECT_EQ(flushed,
                  QStringList({native(dir.filePath("a.dot")), native(dir.filePath("b.dot"))}));
        EXPECT_EQ(messagesWhenFlushed, 0);
        ASSERT_FALSE(prompts.messages().isEmpty());
        EXPECT_EQ(prompts.messages().last(), "Done.");
        const QString loc = QString::fromLatin1(location::PushButton2);
        // A failed flush adds one report at PushButton2's step 126, and the run still ends with
        // "Done.".
        EXPECT_EQ(prompts.reportLines(),
                  failure ? QStringList({loc + "at line 126"}) : QStringList());
        EXPECT_EQ(window.pointerState, MousePointer::Default);
    }
}

TEST_F(BatchRunTest, ThePlanKeepsTheRunsDocumentsAndTheirTemplates)
{
    const QString doIt = QString::fromLatin1(location::DoItByFile);
    struct Case {
        const char* name;
        QStringList rows;
        bool option1;
        QStringList saved;
        QStringList reports; // the whole text of each error report, in order
    };
    const Case cases[] = {
        {"shared names: the first document writes, the later ones are reported",
         {"/d/Report.doc", "/d/Report.docx", "/d/Report.rtf"},
         true,
         {"/d/Report.dot 1"},
         {errorReportText(doIt, 116,
                          "\"/d/Report.dot\" is also the template of \"/d/Report.doc\", "
                          "converted earlier in this run."),
          errorReportText(doIt, 116,
                          "\"/d/Report.dot\" is also the template of \"/d/Report.doc\", "
                          "converted earlier in this run.")}},
        {"a source as target: the source is kept",
         {"/d/Orig.dot", "/d/Orig.dotx"},
         false,
         {"/d/Orig.dotx 14"},
         {errorReportText(doIt, 116,
                          "Cannot write \"/d/Orig.dotx\": it is another document of this run, "
                          "which is never replaced.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared across cases, so the engine's and the prompts' records are cleared
        // between them.
        engine.calls.clear();
        prompts.calls.clear();
        list.rows = c.rows;
        window.option1 = c.option1;
        run.PushButton2_Click(list, window);
        EXPECT_EQ(saves(engine), c.saved);
        EXPECT_EQ(prompts.errorReports(), c.reports);
        // The run goes on to its end.
        EXPECT_EQ(prompts.messages().last(), "Done.");
        EXPECT_EQ(window.progressValues.last(), 0);
    }
}
