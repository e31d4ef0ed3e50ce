#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "conversion/IsInstalled.h"
#include "conversion/OfficeChecks.h"
#include "conversion/Word1.h"
#include "core/AppTitle.h"
#include "core/ErrorTrap.h"
#include "support/ScriptedEngine.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

using namespace quillore;
using quillore::test::FakeWindow;
using quillore::test::ScriptedEngine;
using quillore::test::ScriptedPrompts;

namespace {

const QString Loc = QString::fromLatin1(location::DoItByFile);

QStringList lines(std::initializer_list<int> numbers)
{
    QStringList out;
    for (int n : numbers)
        out << Loc + "at line " + QString::number(n);
    return out;
}

} // namespace

TEST(DoItByFile, SavesBesideTheDocumentUnderItsName)
{
    struct Case {
        const char* document;
        bool option1;
        const char* saved; // the path handed to saveAs and left in the row's variable
    };
    const Case cases[] = {
        {"/Docs/Report.doc", true, "/Docs/Report.dot"},
        {"/Docs/Report.doc", false, "/Docs/Report.dotx"},
        {"/Docs/Letter.docx", true, "/Docs/Letter.dot"},
        {"/Old.doc files/a.doc", true, "/Old.doc files/a.dot"},
        {"/Docs/README", true, "/Docs/README.dot"},
        // The "." of a folder's name is not the file's extension: the template stays beside
        // the document, under its name.
        {"/Release 1.2/notes", true, "/Release 1.2/notes.dot"},
        {"/Release 1.2/notes", false, "/Release 1.2/notes.dotx"},
        {"/home/u/v1.0/a.b.docx", false, "/home/u/v1.0/a.b.dotx"},
        {"/Docs/a.", true, "/Docs/a.dot"},
        {"/Docs/A.DOC", true, "/Docs/A.dot"},
        {"/Templates/x.dot", true, "/Templates/x.dot"},
        {"/Templates/x.dotx", false, "/Templates/x.dotx"},
        {"//home//u/a.doc", true, "/home/u/a.dot"},
        // A backslash is an ordinary character of a POSIX file name.
        {R"(/d/x.y\z)", true, "/d/x.dot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        ScriptedPrompts prompts;
        ScriptedEngine engine;
        FakeWindow window;
        window.option1 = c.option1;
        QString path = QString::fromUtf8(c.document);
        DoItByFile(path, window);
        EXPECT_EQ(path, QString::fromUtf8(c.saved));
        const QString format = c.option1 ? " 1" : " 14";
        EXPECT_TRUE(engine.callList().contains("saveAs " + QString::fromUtf8(c.saved) + format))
            << engine.callList().join(", ").toStdString();
        EXPECT_TRUE(prompts.calls.empty());
    }
}

TEST(DoItByFile, ConvertsOneDocumentInItsOwnInstance)
{
    ScriptedPrompts prompts;
    ScriptedEngine engine;
    FakeWindow window;
    const QString folder = QDir::cleanPath(QDir::tempPath()) + "/Docs";

    QString path = folder + "/Report.doc";
    DoItByFile(path, window);
    window.option1 = false;
    QString second = folder + "/Report.doc";
    DoItByFile(second, window);

    EXPECT_EQ(path, folder + "/Report.dot");
    EXPECT_EQ(second, folder + "/Report.dotx");
    const QString doc = folder + "/Report.doc";
    EXPECT_EQ(engine.callList(),
              QStringList({"create", "open " + doc, "saveAs " + folder + "/Report.dot 1", "quit",
                           "release document", "release application", // second document
                           "create", "open " + doc, "saveAs " + folder + "/Report.dotx 14", "quit",
                           "release document", "release application"}));
    EXPECT_TRUE(prompts.calls.empty());
}

TEST(DoItByFile, TheCommandLinesOptionsPlaceTheTemplateOrWriteNothing)
{
    ScriptedPrompts prompts;
    ScriptedEngine given;     // the one the options name
    ScriptedEngine installed; // the program's engine now: never asked
    FakeWindow window;
    const QString doc = QDir::cleanPath(QDir::tempPath()) + "/Docs/Report.doc";

    DoItByFileOptions elsewhere;
    elsewhere.engine = &given;
    elsewhere.placeTemplate = [](const QString& beside) {
        return "/out/" + beside.section('/', -1);
    };
    QString path = doc;
    DoItByFile(path, window, elsewhere);
    EXPECT_EQ(path, "/out/Report.dot");

    DoItByFileOptions dry;
    dry.engine = &given;
    dry.dryRun = true;
    QString second = doc;
    DoItByFile(second, window, dry);

    EXPECT_TRUE(installed.calls.empty());
    EXPECT_EQ(
        given.callList(),
        QStringList({"create", "open " + doc, "saveAs /out/Report.dot 1", "quit",
                     "release document", "release application", // the dry run
                     "create", "open " + doc, "quit", "release document", "release application"}));
    EXPECT_TRUE(prompts.calls.empty());
}

TEST(DoItByFile, FailureCasesReportTheirStepsAndAlwaysRelease)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> failures;
        QStringList reportLines;
        QStringList calls;
    };
    const QString doc = "/d/a.doc";
    const QString save = "saveAs /d/a.dot 1";
    const Case cases[] = {
        {"no office program",
         {{"create", "Class not registered"}},
         lines({100, 102, 116, 118}),
         {"create"}},
        {"document cannot be opened",
         {{"open", "The file is damaged"}},
         lines({102, 116}),
         {"create", "open " + doc, "quit", "release application"}},
        {"saving fails",
         {{"saveAs", "Permission denied"}},
         lines({116}),
         {"create", "open " + doc, save, "quit", "release document", "release application"}},
        {"quitting fails",
         {{"quit", "The server threw an exception"}},
         lines({118}),
         {"create", "open " + doc, save, "quit", "release document", "release application"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompts prompts;
        ScriptedEngine engine;
        engine.failures = c.failures;
        FakeWindow window;
        QString path = doc;
        DoItByFile(path, window);
        EXPECT_EQ(prompts.reportLines(), c.reportLines);
        EXPECT_EQ(engine.callList(), c.calls);
        // Steps 3 to 7 run whatever failed: the caller gets the template path back.
        EXPECT_EQ(path, "/d/a.dot");
    }
}

TEST(DoItByFile, ReportsCarryTheOfficeProgramsOwnText)
{
    ScriptedPrompts prompts;
    ScriptedEngine engine;
    engine.failures["create"] = "Class not registered";
    FakeWindow window;
    QString path = "/d/a.doc";
    DoItByFile(path, window);
    ASSERT_EQ(prompts.errorReports().size(), 4);
    EXPECT_TRUE(prompts.errorReports()[0].startsWith("Class not registered\r\n"));
    // The later steps fail for want of an object.
    EXPECT_TRUE(
        prompts.errorReports()[1].startsWith("Object variable or With block variable not set"));
}

TEST(OfficeChecks, IsWordRunningComparesTheRunningInstancesName)
{
    ScriptedEngine engine;
    EXPECT_FALSE(IsWordRunning()); // none runs
    engine.runningName = "Microsoft Word";
    EXPECT_TRUE(IsWordRunning());
    engine.runningName = "Microsoft Word Viewer";
    EXPECT_FALSE(IsWordRunning());
    engine.runningName = "microsoft word";
    EXPECT_FALSE(IsWordRunning());
    engine.runningName = "Microsoft Word";
    engine.failures["name"] = "The RPC server is unavailable";
    EXPECT_FALSE(IsWordRunning());
    // Asked and released, never quit.
    for (const std::string& call : engine.calls)
        EXPECT_NE(call, "quit");
    EXPECT_EQ(engine.calls.back(), "release application");
}

TEST(OfficeChecks, WarnIfWordOpenAsksOnlyWhenItRuns)
{
    ScriptedPrompts prompts;
    ScriptedEngine engine;
    EXPECT_FALSE(WarnIfWordOpen());
    EXPECT_TRUE(prompts.calls.empty());

    engine.runningName = "Microsoft Word";
    prompts.messageAnswers = {MessageBoxAnswer::Yes, MessageBoxAnswer::No};
    EXPECT_FALSE(WarnIfWordOpen());
    EXPECT_TRUE(WarnIfWordOpen());
    ASSERT_EQ(prompts.calls.size(), 2u);
    EXPECT_EQ(prompts.calls[0].text,
              "Word may be open. It is recommended that you close Word first. Use "
              "Ctrl+Alt+Del > Task Manager > WINWORD.EXE if necessary.\r\n\r\n"
              "Would you like to proceed anyway?");
    EXPECT_EQ(prompts.calls[0].style, MessageBoxStyle::YesNo); // Yes the default, no icon
    EXPECT_EQ(prompts.calls[0].caption, applicationTitle());
}

TEST(OfficeChecks, CheckWordAvailableQuitsWhatItCreated)
{
    ScriptedPrompts prompts;
    ScriptedEngine engine;
    int ended = 0;
    CheckWordAvailable([&] { ++ended; });
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(prompts.calls.empty());
    EXPECT_EQ(engine.callList(), QStringList({"create", "quit", "release application"}));

    // A failing quit is ignored: start-up goes on without a word.
    engine.calls.clear();
    engine.failures["quit"] = "Call was rejected by callee";
    CheckWordAvailable([&] { ++ended; });
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(prompts.calls.empty());
}

TEST(OfficeChecks, CheckWordAvailableExplainsForTheOfficeInUseAndEnds)
{
    const struct {
        std::string product;
        QStringList paragraphs;
    } cases[] = {
        {"Microsoft Word",
         {"Error 842001. A normal instance of Word could not be created.",
          "1. Please make sure Word is installed on this computer.",
          "2. Please open Word normally and make sure a blank document opens immediately without "
          "any interrupting window (such as an Word file recovery window).",
          "3. Please make sure that when you double-click on a DOC or DOCX file that Word opens "
          "normally without any interrupting messages.",
          "4. All versions of Word are supported by this software except for the rare Word "
          "Starter and Student editions."}},
        {"LibreOffice",
         {"Error 842001. A normal instance of LibreOffice could not be created.",
          "1. Please make sure LibreOffice Writer is installed on this computer where Quillore "
          "looks for it: soffice on the PATH, or in LibreOffice's usual install folder.",
          "2. Please open LibreOffice Writer normally and make sure a blank document opens "
          "immediately without any interrupting window (such as a document recovery window).",
          "3. Please run \"quillore-cli check\" in a terminal: it says which office program "
          "Quillore would use, its version, or why none can be started."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        ScriptedPrompts prompts;
        ScriptedEngine engine;
        engine.product = c.product;
        engine.failures["create"] = "Class not registered";
        QStringList order;
        prompts.messageAnswers = {MessageBoxAnswer::Ok};
        CheckWordAvailable([&] { order << "end, after " + QString::number(prompts.calls.size()); });
        EXPECT_EQ(order, QStringList({"end, after 1"}));
        ASSERT_EQ(prompts.calls.size(), 1u);
        EXPECT_EQ(prompts.calls[0].style, MessageBoxStyle::OkOnly);
        EXPECT_EQ(prompts.calls[0].caption, applicationTitle());
        EXPECT_EQ(prompts.calls[0].text.split("\r\n\r\n"), c.paragraphs);
        EXPECT_EQ(engine.callList(), QStringList({"create"}));
    }
}

TEST(OfficeChecks, TheProbeReturnsWhatItLearnt)
{
    ScriptedEngine engine;
    engine.product = "LibreOffice";
    engine.productVersion = "7.4.7.2";
    OfficeStatus status = probeOffice(ProbeDetail::WithVersion);
    EXPECT_TRUE(status.available);
    EXPECT_EQ(status.product, "LibreOffice");
    EXPECT_EQ(status.version, "7.4.7.2");
    EXPECT_EQ(status.reason, "");
    EXPECT_EQ(engine.callList(), QStringList({"create", "version", "quit", "release application"}));

    // Asked for availability only, it asks nothing more; a failure names its reason.
    engine.calls.clear();
    engine.failures["create"] = "soffice was not found";
    status = probeOffice();
    EXPECT_FALSE(status.available);
    EXPECT_EQ(status.product, "LibreOffice");
    EXPECT_EQ(status.version, "");
    EXPECT_EQ(status.reason, "soffice was not found");
    EXPECT_EQ(engine.callList(), QStringList({"create"}));
}
