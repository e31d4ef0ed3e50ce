// The real window converting with the real LibreOffice: what a user sees from a click on
// "Start Saving As Dot" to "Done.".

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "TestSeams.h"
#include "conversion/Engines.h"
#include "conversion/office/LibreOfficeEngine.h"
#include "gui/Form1.h"
#include "gui/ListView1.h"
#include "platform/ProgramFolder.h"
#include "support/ScriptedPrompts.h"
#include "support/TemplateFiles.h"
#include "support/TestEnvironment.h"

using namespace quillore;
using namespace quillore::test;

// Adding two RTF documents and clicking Start should leave a readable .dot beside each document,
// reset the window's progress display, and keep both rows in the list.
TEST(WindowConversion, StartSavingAsDotWritesTemplatesBesideTheDocuments)
{
    // Starts from no stored settings, so the window opens with its defaults; the check that
    // Option1 is selected relies on that.
    clearSettings();
    QTemporaryDir programDir;
    QTemporaryDir docs;
    ASSERT_TRUE(programDir.isValid() && docs.isValid());
    setProgramFolder(programDir.path());
    LibreOfficeEngine engine;
    // The office profile goes below the folder XDG_CACHE_HOME names, so whatever profile this run
    // creates stays inside the environment's cache.
    engine.setProfileFolder(qEnvironmentVariable("XDG_CACHE_HOME") + "/quillore/lo-profile");
    setOfficeEngine(&engine);
    ScriptedPrompts prompts;

    // canonicalPath resolves any link in the temporary folder's path, so the rows added to the
    // list and the .dot paths read back at the end name the same place.
    const QString folder = QDir(docs.path()).canonicalPath();
    const QString memo =
        writeFile(folder + "/memo.rtf", "{\\rtf1\\ansi Memo from the window\\par}");
    // A subfolder, a space in the name and native separators check that each template is written
    // next to its own document.
    const QString letter = QDir::toNativeSeparators(folder + "/Letters/letter one.rtf");
    writeFile(letter, "{\\rtf1\\ansi A letter\\par}");
    {
        Form1 form;
        int exits = 0;
        // Counts calls to the process-ending hook; the whole run must finish without one.
        form.setEndProcess([&](int) { ++exits; });
        // A fixed random source keeps any random choice the window makes the same on every run.
        form.setRandomSource([] { return 0.5; });
        form.Form_Load(); // starts LibreOffice once for the availability check
        ASSERT_EQ(exits, 0);
        ASSERT_TRUE(prompts.calls.empty());
        form.show();

        form.jobList().AddFileToList(QDir::toNativeSeparators(memo));
        form.jobList().AddFileToList(letter);
        ASSERT_TRUE(form.findChild<QRadioButton*>("Option1")->isChecked());
        QPushButton* start = form.findChild<QPushButton*>("PushButton2");
        ASSERT_EQ(start->text(), "Start Saving As Dot");
        start->click();

        EXPECT_EQ(prompts.messages(), QStringList({"Done."}));
        // After "Done." the progress bar is back at 0, its caption is restored and the mouse
        // pointer is the default again.
        EXPECT_EQ(form.findChild<QProgressBar*>("ProgressBar1")->value(), 0);
        EXPECT_EQ(form.progressText(), "Progress Bar");
        EXPECT_EQ(form.mousePointer(), MousePointer::Default);
        EXPECT_FALSE(form.RunInProgress());
        EXPECT_EQ(form.jobList().rowCount(), 2); // rows stay after the run
        EXPECT_EQ(exits, 0);
    }
    // Both seams are cleared once the window has been destroyed by the closing brace, so neither
    // is left pointing at the local engine or the temporary folder.
    setOfficeEngine(nullptr);
    setProgramFolder(QString());

    // An empty error from readDotTemplate means the file was read as a template; the memo's text
    // must have come through the conversion.
    const TemplateContent first = readDotTemplate(folder + "/memo.dot");
    EXPECT_EQ(first.error, "");
    EXPECT_TRUE(first.contains("Memo from the window"));
    EXPECT_EQ(readDotTemplate(folder + "/Letters/letter one.dot").error, "");
}
