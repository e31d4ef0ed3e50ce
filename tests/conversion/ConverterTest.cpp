/*
 * Tests conversion below the window. DoItByFile is checked against a scripted engine for template
 * naming, call order, refusal, dry run and the reports of each failing step. The office checks and
 * probe are tested for what they ask and return. Converter is tested on real sample files copied
 * into a temporary folder. There CountingOffice counts office instances, to show how documents are
 * routed between the native and office engines, how often the office is started, and how many
 * instances run at once. RunPlan's collision rules and failureCode's stable codes close the file.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "conversion/Converter.h"
#include "conversion/DoItByFile.h"
#include "conversion/OfficeChecks.h"
#include "conversion/RunPlan.h"
#include "core/AppTitle.h"
#include "core/ErrorReport.h"
#include "core/ErrorTrap.h"
#include "support/ScriptedEngine.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

using namespace quillore;
using quillore::test::FakeWindow;
using quillore::test::native;
using quillore::test::ScriptedEngine;
using quillore::test::ScriptedPrompts;
using quillore::test::symbolicLinksHere;
using quillore::test::systemPath;

namespace {

// This is the report location of DoItByFile; lines() appends "at line N" to it for each expected
// step.
const QString Loc = QString::fromLatin1(location::DoItByFile);

QStringList lines(std::initializer_list<int> numbers)
{
    QStringList out;
    for (int n : numbers)
        out << Loc + "at line " + QString::number(n);
    return out;
}

} // namespace

// The document path is passed by reference and replaced with the template's path. The last
// extension of the file name is swapped for .dot or .dotx, whatever its case. A name with no
// extension gets one appended, and a lone trailing dot is dropped.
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
#ifndef _WIN32
        // Doubled separators are one ("\\" begins a network name on Windows).
        {"//home//u/a.doc", true, "/home/u/a.dot"},
        // A backslash is an ordinary character of a POSIX file name.
        {R"(/d/x.y\z)", true, "/d/x.dot"},
#endif
    };
    // Each case builds its own prompts and engine, so no calls or reports carry over between
    // cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        ScriptedPrompts prompts;
        ScriptedEngine engine;
        FakeWindow window;
        window.option1 = c.option1;
        // As the window holds them: in this system's own form.
        QString path = systemPath(QString::fromUtf8(c.document));
        const QString saved = systemPath(QString::fromUtf8(c.saved));
        DoItByFile(path, window);
        EXPECT_EQ(path, saved);
        const QString format = c.option1 ? " 1" : " 14";
        EXPECT_TRUE(engine.callList().contains("saveAs " + saved + format))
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
    // Switching option1 between the calls changes only the second document's format, showing the
    // window is read on each call.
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

TEST(DoItByFile, ARequestPlacesTheTemplateWritesNothingOrIsRefused)
{
    ScriptedPrompts prompts;
    ScriptedEngine given;     // the one DoItByFile is handed
    ScriptedEngine installed; // the program's engine now: never asked
    const QString doc = QDir::cleanPath(QDir::tempPath()) + "/Docs/Report.doc";

    ConversionRequest elsewhere = ConversionRequest::beside(doc, true);
    elsewhere.target = "/out/Report.dot";
    // A set target is saved there, and that same path is returned.
    EXPECT_EQ(quillore::DoItByFile(elsewhere, given), "/out/Report.dot");

    ConversionRequest dry = ConversionRequest::beside(doc, true);
    dry.dryRun = true;
    // A dry run opens and closes the document without saving, yet still returns the beside path:
    // ".doc" with its last letter turned into "t".
    EXPECT_EQ(quillore::DoItByFile(dry, given), doc.chopped(1) + "t");

    EXPECT_TRUE(installed.calls.empty());
    EXPECT_EQ(
        given.callList(),
        QStringList({"create", "open " + doc, "saveAs /out/Report.dot 1", "quit",
                     "release document", "release application", // the dry run
                     "create", "open " + doc, "quit", "release document", "release application"}));
    EXPECT_TRUE(prompts.calls.empty());

    // A template the run's plan refused starts nothing: one report, where it would be saved.
    given.calls.clear();
    ConversionRequest refused = ConversionRequest::beside(doc, false);
    refused.refusal = "planned away";
    // A refused request makes no engine call and reports its refusal text once at step 116. It
    // still returns the .dotx path it would have used.
    EXPECT_EQ(quillore::DoItByFile(refused, given), doc.chopped(1) + "tx");
    EXPECT_TRUE(given.calls.empty());
    EXPECT_EQ(prompts.reportLines(), lines({116}));
    EXPECT_EQ(prompts.errorReports(), QStringList({errorReportText(Loc, 116, "planned away")}));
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
    // The cases show which release follows which failure. When create fails, nothing can be quit
    // or released, and steps 102, 116 and 118 also report for want of an object. When open fails,
    // there is no document to release, but the application is still quit and released.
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
    // The first report begins with the engine's own text followed by a CR LF pair.
    EXPECT_TRUE(prompts.errorReports()[0].startsWith("Class not registered\r\n"));
    // The later steps fail for want of an object.
    EXPECT_TRUE(
        prompts.errorReports()[1].startsWith("Object variable or With block variable not set"));
}

// Only the exact name counts: a longer name or a different case is not a match. A failing name
// call yields false instead of an error.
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

// The return value is true only when the user answers No. Yes, or no running program at all, gives
// false and lets the caller go on.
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

// Asked with WithVersion, the probe also asks for the version. After a failed create, it makes no
// further call, yet still reports the product name and the failure's text as the reason.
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

namespace {

// An office program that counts its instances alive at once; its documents save nothing.
class CountingOffice : public OfficeEngine {
public:
    // alive counts Application objects in existence, and most is the highest value alive has
    // reached.
    std::atomic<int> alive{0};
    std::atomic<int> most{0};
    std::atomic<int> created{0};
    std::atomic<int> opened{0};
    int places = 1;
    bool failToStart = false;

    class Document : public OfficeDocument {
    public:
        // The 20 ms sleep keeps instances alive long enough for threads to overlap, so the
        // high-water mark can reach the cap.
        void saveAs(const std::string&, TemplateFormat) override
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    class Application : public OfficeApplication {
    public:
        explicit Application(CountingOffice& office) : m_office(office)
        {
            const int now = ++m_office.alive;
            // On failure, compare_exchange_weak reloads seen, so the loop ends once most already
            // holds a value at least as large as now, or the swap succeeds.
            int seen = m_office.most;
            while (now > seen && !m_office.most.compare_exchange_weak(seen, now)) {
            }
        }
        ~Application() override { --m_office.alive; }
        std::unique_ptr<OfficeDocument> open(const std::string&) override
        {
            ++m_office.opened;
            return std::make_unique<Document>();
        }
        void quit() override {}
        std::string name() override { return "LibreOffice"; }

    private:
        CountingOffice& m_office;
    };

    // created is counted before the failure check, so a start that throws is still counted as one
    // try.
    std::unique_ptr<OfficeApplication> create() override
    {
        ++created;
        if (failToStart)
            throw OfficeError("soffice was not found");
        return std::make_unique<Application>(*this);
    }
    std::unique_ptr<OfficeApplication> getRunning() override { throw OfficeError("none"); }
    std::string productName() const override { return "LibreOffice"; }
    // The office grants at most `places` parallel conversions, whatever number is wanted.
    int setParallelConversions(int wanted) override { return std::min(wanted, places); }
};

// The reports of the calling thread, as the converter passes them on.
class RecordingSink : public ErrorReportSink {
public:
    QStringList texts;
    void errorReport(const QString& location, int line, const QString& description) override
    {
        texts << errorReportText(location, line, description);
    }
};

// Our own samples, copied where the templates may be written.
class ConverterFiles : public ::testing::Test {
public:
    QTemporaryDir dir;
    // Each sample is copied under a new name into the temporary folder, so templates are written
    // beside copies and never beside the samples.
    QString copy(const QString& sample, const QString& name)
    {
        const QString to = dir.filePath(name);
        QFile::copy(quillore::test::samplesFolder() + "/" + sample, to);
        return to;
    }
    QString doc() { return copy("Memo.doc", "memo.doc"); }
    QString docx() { return copy("Letter.docx", "letter.docx"); }
    QString rtf() { return copy("Meeting Agenda.rtf", "agenda.rtf"); }
};

Converter::Setup lazy(int parallel = 0)
{
    Converter::Setup setup;
    setup.start = Converter::OfficeStart::Lazy;
    setup.parallel = parallel;
    return setup;
}

} // namespace

TEST_F(ConverterFiles, RoutesEachDocumentToTheEngineThatCanConvertIt)
{
    struct Case {
        const char* name;
        QString (ConverterFiles::*make)();
        bool dot;
        bool dryRun;
        Converter::OfficeStart start;
        ConversionEngine engine;
        int officeStarts;
    };
    using E = ConversionEngine;
    const auto Lazy = Converter::OfficeStart::Lazy;
    const auto Eager = Converter::OfficeStart::Eager;
    const Case cases[] = {
        {".doc to .dot: only the mark changes", &ConverterFiles::doc, true, false, Lazy, E::Native,
         0},
        {".docx to .dotx", &ConverterFiles::docx, false, false, Lazy, E::Native, 0},
        {".rtf needs the office", &ConverterFiles::rtf, true, false, Lazy, E::Office, 1},
        {".doc to .dotx needs the office", &ConverterFiles::doc, false, false, Lazy, E::Office, 1},
        // A dry run names the engine the real run would use.
        {".doc to .dotx, dry run", &ConverterFiles::doc, false, true, Lazy, E::Office, 1},
        {".doc to .dot, dry run", &ConverterFiles::doc, true, true, Lazy, E::Native, 0},
        // The window's way: the office is started for every document, used or not.
        {".doc to .dot, eager", &ConverterFiles::doc, true, false, Eager, E::Native, 1},
    };
    // The counting office and the converter are rebuilt per case, so each start count belongs to
    // that case alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingOffice office;
        Converter::Setup setup;
        setup.start = c.start;
        Converter converter(office, setup);
        ConversionRequest request = ConversionRequest::beside((this->*c.make)(), c.dot);
        request.dryRun = c.dryRun;
        const QString target = Converter::targetOf(request);
        // The target is removed first, so its existence afterwards reflects this conversion alone.
        QFile::remove(target);
        const ConversionOutcome outcome = converter.convert(request);
        EXPECT_EQ(outcome.engine, c.engine);
        EXPECT_EQ(outcome.templatePath, target);
        EXPECT_FALSE(outcome.failed()) << outcome.description.toStdString();
        EXPECT_EQ(office.created, c.officeStarts);
        // The native engine writes its templates itself; nothing is written in a dry run.
        EXPECT_EQ(QFile::exists(target), c.engine == E::Native && !c.dryRun);
        // After each conversion returns, no office instance is left alive.
        EXPECT_EQ(office.alive, 0);
    }
}

TEST_F(ConverterFiles, AnOfficeThatCannotStartIsTriedOnceAndNamedForEachDocument)
{
    for (const auto start : {Converter::OfficeStart::Lazy, Converter::OfficeStart::Eager}) {
        CountingOffice office;
        office.failToStart = true;
        Converter::Setup setup;
        setup.start = start;
        Converter converter(office, setup);
        RecordingSink sink;
        ScopedErrorReportSink scoped(sink);
        const QString agenda = rtf();
        const ConversionOutcome first = converter.convert(ConversionRequest::beside(agenda, true));
        const ConversionOutcome second = converter.convert(ConversionRequest::beside(agenda, true));
        // The failed start is remembered, so the second document does not try again: create is
        // counted once for both.
        EXPECT_EQ(office.created, 1);
        for (const ConversionOutcome& outcome : {first, second}) {
            EXPECT_TRUE(outcome.officeUnavailable);
            EXPECT_EQ(outcome.kind, FailureKind::OfficeUnavailable);
            EXPECT_EQ(failureCode(outcome), "office-unavailable");
            EXPECT_EQ(outcome.description, "soffice was not found");
            // The window's reports stay where they always were: creation at line 100.
            EXPECT_EQ(outcome.step, start == Converter::OfficeStart::Eager ? 100 : 102);
        }
        // Every report reached the caller's sink, byte for byte, the first one the cause.
        ASSERT_EQ(sink.texts.size(), first.reports + second.reports);
        EXPECT_EQ(sink.texts.first(), errorReportText(Loc, first.step, "soffice was not found"));
        // A document the native engine converts needs no office program in a lazy run.
        if (start == Converter::OfficeStart::Lazy) {
            EXPECT_FALSE(converter.convert(ConversionRequest::beside(doc(), true)).failed());
        }
    }
}

TEST_F(ConverterFiles, OfficeConversionsTakeThePlacesTheOfficeAllows)
{
    for (const int places : {1, 2}) {
        SCOPED_TRACE(places);
        CountingOffice office;
        office.places = places;
        Converter converter(office, lazy(4));
        // With parallel set to 4, the places reported are the office's cap: min(4, 1) = 1 and
        // min(4, 2) = 2.
        EXPECT_EQ(converter.officePlaces(), places);
        QStringList documents;
        for (int i = 0; i < 8; ++i)
            documents << copy("Meeting Agenda.rtf", QStringLiteral("a%1.rtf").arg(i));
        std::atomic<int> next{0};
        std::atomic<int> failed{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                RecordingSink quiet;
                ScopedErrorReportSink scoped(quiet);
                // The atomic post-increment hands each document index to exactly one thread. A
                // thread stops once its index passes the last document.
                for (int i = next++; i < documents.size(); i = next++)
                    failed +=
                        converter.convert(ConversionRequest::beside(documents[i], true)).failed();
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(office.opened, 8);
        // Eight documents over four threads push the number of instances alive at once to the cap,
        // but never above it.
        EXPECT_EQ(office.most, places);
    }
}

TEST_F(ConverterFiles, AStoppedConverterStartsNothing)
{
    CountingOffice office;
    Converter converter(office, lazy());
    converter.stop();
    const ConversionOutcome outcome = converter.convert(ConversionRequest::beside(rtf(), true));
    // A stopped converter reports the document as stopped, not failed, and never starts the
    // office.
    EXPECT_TRUE(outcome.stopped);
    EXPECT_FALSE(outcome.failed());
    EXPECT_EQ(office.created, 0);
}

TEST(RunPlan, DocumentsOfOneRunNeverDestroyEachOther)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    // A real x.doc under sub lets the link cases resolve to an existing file.
    quillore::test::writeFile(d + "/sub/x.doc");
    if (symbolicLinksHere()) {
        ASSERT_TRUE(QFile::link(d + "/sub", d + "/linked"));
    }
    struct Case {
        const char* name;
        QStringList documents;
        bool dot;
        QStringList targets;  // empty: beside the document
        QStringList refusals; // one per document, empty when it is written
    };
    const QString also = "\"%1\" is also the template of \"%2\", converted earlier in this run.";
    const QString another = "Cannot write \"%1\": it is another document of this run, which is "
                            "never replaced.";
    const Case cases[] = {
        {"shared names: the first writes",
         {d + "/Report.doc", d + "/Report.docx", d + "/Report.rtf"},
         true,
         {},
         {"", also.arg(d + "/Report.dot", d + "/Report.doc"),
          also.arg(d + "/Report.dot", d + "/Report.doc")}},
        {"a source as target: the source is kept",
         {d + "/Orig.dot", d + "/Orig.dotx"},
         false,
         {},
         {another.arg(d + "/Orig.dotx"), ""}},
        {"the same whichever comes first",
         {d + "/Orig.dotx", d + "/Orig.dot"},
         false,
         {},
         {"", another.arg(d + "/Orig.dotx")}},
        {"two folders under one output folder",
         {d + "/a/x.doc", d + "/b/x.doc"},
         true,
         {d + "/out/x.dot", d + "/out/x.dot"},
         {"", also.arg(d + "/out/x.dot", d + "/a/x.doc")}},
        {"one document given twice writes its own template twice",
         {d + "/a/x.doc", d + "/a/x.doc"},
         true,
         {},
         {"", ""}},
        {"a document reached through a link is the same document",
         {d + "/sub/x.doc", d + "/linked/x.doc"},
         true,
         {},
         {"", ""}},
        {"a target reached through a link is the same template",
         {d + "/sub/x.doc", d + "/y.doc"},
         true,
         {"", d + "/linked/x.dot"},
         {"", also.arg(d + "/linked/x.dot", d + "/sub/x.doc")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases that need a link are skipped where symbolic links cannot be made.
        if (!symbolicLinksHere() && (c.documents + c.targets).join('|').contains("/linked/"))
            continue;
        RunPlan plan(c.documents);
        QStringList refusals;
        for (qsizetype i = 0; i < c.documents.size(); ++i) {
            ConversionRequest request = ConversionRequest::beside(c.documents[i], c.dot);
            if (!c.targets.isEmpty())
                request.target = c.targets[i];
            plan.plan(request);
            // The plan fills in the beside path when the target is empty and keeps a target it was
            // given.
            EXPECT_EQ(request.target, c.targets.isEmpty() || c.targets[i].isEmpty()
                                          ? templatePathFor(c.documents[i], request.format)
                                          : c.targets[i]);
            refusals << request.refusal;
        }
        // In each collision, the first document to claim a template keeps it. A document whose own
        // template would overwrite another document of the run is refused, whichever order they
        // come in.
        EXPECT_EQ(refusals, c.refusals);
    }
}

TEST(Converter, EachKindOfFailureHasAStableCode)
{
    const struct {
        const char* description;
        const char* code;
    } cases[] = {
        {"The file is damaged: its WordDocument stream is too short to hold a FIB.", "damaged"},
        {"The document is empty (0 bytes).", "damaged"},
        {"Cannot write \"/d/a.dot\": the path or the file name is too long for this system",
         "too-long"},
        {"Cannot write \"/d/a.dot\": it is read-only", "read-only"},
        {"Cannot write \"/d/a.dot\": it is a symbolic link, and Quillore neither writes through "
         "a link nor replaces it",
         "link"},
        {"Cannot write \"/d/a.dot\": the disk is full", "write-failed"},
        {"Cannot write \"/d/x.dot\": it is the document itself, which is never replaced, and it "
         "is not already a Word 97-2003 template (.dot).",
         "own-target"},
        {"LibreOffice stopped unexpectedly while converting \"/d/a.rtf\", twice.",
         "office-crashed"},
        {"LibreOffice did not finish converting \"/d/a.rtf\" within 300 seconds and was stopped.",
         "timeout"},
        {"The document \"/d/a.doc\" does not exist.", "missing"},
        {"Something else went wrong", "failed"},
    };
    // With kind Other, the code is chosen from the description's wording; text matching no known
    // wording gets "failed".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        ConversionOutcome outcome;
        outcome.reports = 1;
        outcome.kind = FailureKind::Other;
        outcome.description = QString::fromUtf8(c.description);
        EXPECT_EQ(failureCode(outcome), QString::fromLatin1(c.code));
    }
    ConversionOutcome planned;
    planned.reports = 1;
    planned.kind = FailureKind::Collision;
    EXPECT_EQ(failureCode(planned), "collision");
    // A default outcome, with no reports and no kind set, has no code at all.
    EXPECT_EQ(failureCode(ConversionOutcome{}), "");
}
