// The LibreOffice workers on real documents: conversions through a warm worker, a worker that
// hangs or dies in the middle of a document, and the program that owns the workers ended by a
// signal. The first start of each engine makes a new profile, which takes seconds; the cases
// share one engine where they can.

#include <gtest/gtest.h>

#include <QtGlobal>

// The process checks read /proc.
#if defined(Q_OS_LINUX) && defined(QUILLORE_OFFICE_WORKERS)

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <set>
#include <thread>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/inotify.h>
#include <unistd.h>

#include "TestSeams.h"
#include "conversion/DoItByFile.h"
#include "conversion/Engines.h"
#include "conversion/native/CompoundFile.h"
#include "conversion/office/LibreOfficeEngine.h"
#include "conversion/office/LibreOfficeWorkers.h"
#include "core/ErrorTrap.h"
#include "gui/OfficeCheckDialog.h"
#include "platform/WholeFile.h"
#include "support/ProcessList.h"
#include "support/ScriptedPrompts.h"
#include "support/TemplateFiles.h"
#include "support/TestEnvironment.h"

using namespace quillore;
using namespace quillore::test;
using namespace std::chrono_literals;

namespace {

// Prefix of every line of a conversion report; expected report lines are built as this prefix plus
// "at line " and a number.
const QString Loc = QString::fromLatin1(location::DoItByFile);

// Path of a sample document, by its file name, in the shared samples folder.
QString sample(const char* name)
{
    return samplesFolder() + '/' + QString::fromUtf8(name);
}

// Copies a document into the test's folder under a new name, so each case works on its own copy.
// QFile::copy does not overwrite, so a name can be used only once in a folder unless the earlier
// copy is removed first. A failed copy is recorded and the target path is still returned, so the
// case goes on and fails on its own checks.
QString copyIn(const QString& source, const QString& folder, const QString& name)
{
    const QString target = folder + '/' + name;
    if (!QFile::copy(source, target))
        ADD_FAILURE() << "cannot copy " << source.toStdString();
    return target;
}

// Names in the folder sorted by name, hidden ones included, so the office's ".~lock" files and
// dot-named temporaries show up; the result compares directly with a sorted list.
QStringList listing(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// All error reports in one string, or an empty one when there were none, so a single equality
// check prints every report when it fails.
QString reports(const ScriptedPrompts& prompts)
{
    return prompts.errorReports().join("\n---\n");
}

// Polls the condition every 50 ms until it holds or the limit has passed. The condition is tried
// before the deadline, so one that already holds returns true at once. With the default 10 s, that
// is about 200 tries.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// The offices (not yet ended) whose command line holds the text.
QList<qint64> officesWith(const QByteArray& text)
{
    // Each process has a folder in /proc whose cmdline holds its arguments separated by NUL bytes.
    // An ended process not yet reaped has an empty one and matches nothing. Folders whose cmdline
    // cannot be read, such as a process that ended meanwhile, are skipped.
    QList<qint64> found;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString dir = it.next();
        QFile cmdline(dir + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QByteArray args = cmdline.readAll();
        // An empty text is contained in every command line, so officesWith("") lists every running
        // office.
        if (args.contains("soffice") && args.contains(text))
            found << QFileInfo(dir).fileName().toLongLong();
    }
    return found;
}

// Every name made in a folder (created or moved in) while it is watched, even for a moment.
class NamesMade {
public:
    // Non-blocking, so names() returns once the queued events are read instead of waiting;
    // close-on-exec keeps the descriptor out of any program this process starts. Only creations
    // and moves in are watched, so a file made and deleted at once is still caught.
    explicit NamesMade(const QString& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd < 0 || inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                          IN_CREATE | IN_MOVED_TO) < 0)
            ADD_FAILURE() << "cannot watch " << folder.toStdString();
    }
    ~NamesMade()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Drains every queued event and adds its name; read fails with EAGAIN once the queue is empty,
    // which ends the loop. Names add up across calls, and duplicates are kept.
    QStringList names()
    {
        // Aligned for the event header, since events are read in place through a cast; a fuller
        // queue is read in more rounds.
        alignas(inotify_event) char buffer[64 * 1024];
        ssize_t length = 0;
        while (m_fd >= 0 && (length = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // An event without a name concerns the watched folder itself.
                if (event->len > 0)
                    m_names << QFile::decodeName(event->name);
                // Each event is its header plus len bytes of name padded with NULs, so this steps
                // to the next header.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return m_names;
    }

private:
    // Negative when inotify could not be set up; names() then reads nothing and the destructor
    // closes nothing.
    int m_fd;
    QStringList m_names;
};

// One worker engine shared by the whole suite, so the slow first start with a new profile happens
// once; each test gets its own temporary folder and window.
class LibreOfficeWorkersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_engine = new LibreOfficeWorkers; }
    static void TearDownTestSuite()
    {
        delete s_engine;
        s_engine = nullptr;
    }
    // A missing office fails the test rather than skipping it. The time limit is reset because the
    // hung-worker test lowers it, and the shared engine is installed as the office that
    // conversions use.
    void SetUp() override
    {
        if (LibreOfficeEngine::findOffice().isEmpty())
            GTEST_FAIL() << "LibreOffice (soffice) is not installed";
        s_engine->setTimeLimit(LibreOfficeWorkers::DefaultTimeLimit);
        setOfficeEngine(s_engine);
        ASSERT_TRUE(dir.isValid());
        // Resolved of symbolic links, so paths built from it have the same form as other resolved
        // paths.
        folder = QDir(dir.path()).canonicalPath();
    }
    // Cleared after each test so nothing uses the engine once the suite deletes it.
    void TearDown() override { setOfficeEngine(nullptr); }

    // The one idle worker of the shared engine, started if need be.
    static qint64 warmWorker()
    {
        // Creating and quitting an application starts a worker when none runs. A result of 0
        // stands for anything but exactly one worker, and callers assert against it.
        s_engine->create()->quit();
        const QList<qint64> pids = s_engine->workerProcesses();
        return pids.size() == 1 ? pids[0] : 0;
    }

    static LibreOfficeWorkers* s_engine;
    QTemporaryDir dir;
    QString folder;
    // option1 picks the template format of a conversion: true gives .dot, false gives .dotx.
    FakeWindow window;
};

LibreOfficeWorkers* LibreOfficeWorkersTest::s_engine = nullptr;

} // namespace

TEST_F(LibreOfficeWorkersTest, ConvertsOurSamplesInOneWarmWorker)
{
    // dot picks .dot over .dotx; phrase is text the template must still hold.
    struct Case {
        const char* sample;
        const char* name;
        bool dot;
        QString phrase;
    };
    const Case cases[] = {
        {"Meeting Agenda.rtf", "agenda.rtf", true, "Repairs to the footpath by the pond"},
        {"Meeting Agenda.rtf", "agenda-x.rtf", false, "Repairs to the footpath by the pond"},
        {"Invoice.odt", "invoice.odt", true, "Bramblewood Print Studio"},
        {"Invoice.odt", "invoice-x.odt", false, "Bramblewood Print Studio"},
        {"Memo.doc", "memo.doc", false, "A friendly reminder as we settle into the new office"},
        {"Letter.docx", "letter.docx", true,
         "Thank you for your order of two dozen terracotta planters"},
    };
    // The start-up check starts the worker that the first document then uses.
    ScriptedPrompts prompts;
    // The callback counts calls. The check is expected to pass without calling it and to leave
    // exactly one worker running.
    int ended = 0;
    CheckWordAvailable([&] { ++ended; });
    EXPECT_EQ(ended, 0);
    const QList<qint64> started = s_engine->workerProcesses();
    ASSERT_EQ(started.size(), 1);

    // Watching starts before the first copy, so the copies themselves are seen too and must be in
    // the expected list.
    NamesMade made(folder);
    QStringList expectedListing;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = copyIn(sample(c.sample), folder, QString::fromUtf8(c.name));
        // Hash of the source taken before conversion, to show it is only read.
        const QByteArray hash = fileHash(source);
        window.option1 = c.dot;
        QString path = source;
        DoItByFile(path, window);
        EXPECT_EQ(reports(prompts), "");
        // Base path without the last extension: ".../agenda-x.rtf" gives ".../agenda-x", so the
        // template is expected at ".../agenda-x.dotx".
        const QString base = source.left(source.lastIndexOf('.'));
        EXPECT_EQ(path, base + (c.dot ? ".dot" : ".dotx"));
        const TemplateContent written = c.dot ? readDotTemplate(path) : readDotxTemplate(path);
        EXPECT_EQ(written.error, "");
        EXPECT_TRUE(written.contains(c.phrase));
        EXPECT_EQ(fileHash(source), hash) << "the document itself was changed";
        expectedListing << QFileInfo(source).fileName() << QFileInfo(path).fileName();
    }
    // Sources and templates only: no temporary file is left behind, nor ever made there
    // (a run killed at that moment would leave it).
    expectedListing.sort();
    // The expected list was sorted to match listing(), which orders by name.
    EXPECT_EQ(listing(folder), expectedListing);
    for (const QString& name : made.names())
        EXPECT_TRUE(expectedListing.contains(name))
            << "made beside the documents: " << name.toStdString();
    // The same single pid as after the check means all six documents went through that worker.
    EXPECT_EQ(s_engine->workerProcesses(), started) << "a document started an office of its own";

    // The workers are Quillore's own: the running-instance check does not see them.
    for (qint64 pid : test::runningOffices(LibreOfficeEngine::defaultProfileFolder()))
        EXPECT_FALSE(started.contains(pid));
}

TEST_F(LibreOfficeWorkersTest, FailuresAreReportedAndTheWorkerStays)
{
    // Taken first so the worker's pid can be compared after all three failures.
    const qint64 worker = warmWorker();
    // Never created, so opening it fails.
    const QString missing = folder + "/missing.doc";
    // Only the first 8192 bytes of a real .doc: a document cut short.
    const QString truncatedDoc =
        writeFile(folder + "/cut.doc", fileHead(sample("Press Release.doc"), 8192));
    // A folder takes the name the template of occupied.rtf would get, so the document itself is
    // sound and only its template's place is taken.
    QDir(folder).mkdir("occupied.dot");
    const QString occupied = writeFile(folder + "/occupied.rtf", "{\\rtf1\\ansi Fine\\par}");
    struct Case {
        QString document;
        QList<int> lines;
    };
    const Case cases[] = {
        {missing, {102, 116}},
        {truncatedDoc, {102, 116}},
        {occupied, {116}},
    };
    // Taken after the setup, so every case must leave the folder exactly as it found it: no
    // template, no temporary, no lock file.
    const QStringList before = listing(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document.toStdString());
        ScriptedPrompts prompts;
        QString path = c.document;
        DoItByFile(path, window);
        QStringList expected;
        for (int line : c.lines)
            expected << Loc + "at line " + QString::number(line);
        EXPECT_EQ(prompts.reportLines(), expected) << reports(prompts).toStdString();
        EXPECT_EQ(listing(folder), before);
    }
    // Failed documents cost no worker: the same one is still the only one.
    EXPECT_EQ(s_engine->workerProcesses(), QList<qint64>({worker}));
}

TEST_F(LibreOfficeWorkersTest, AHungWorkerIsReplacedAndTheDocumentReported)
{
    const QString doc = copyIn(sample("Memo.doc"), folder, "hung.doc");
    const QString next = writeFile(folder + "/next.rtf", "{\\rtf1\\ansi After the hang\\par}");
    const qint64 hung = warmWorker();
    ASSERT_NE(hung, 0);
    // A stopped office answers nothing, as one stuck in a document does.
    ASSERT_EQ(::kill(static_cast<pid_t>(hung), SIGSTOP), 0);
    // A short limit, so the stopped worker is given up on quickly.
    s_engine->setTimeLimit(1500ms);

    ScriptedPrompts prompts;
    QString path = doc;
    const auto begun = std::chrono::steady_clock::now();
    DoItByFile(path, window);
    // The bound is far above the 1.5 s limit, leaving room to start the replacement.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 60s);
    ASSERT_EQ(prompts.reportLines(), QStringList({Loc + "at line 102", Loc + "at line 116"}))
        << reports(prompts).toStdString();
    // The first report names the document and gives the limit in milliseconds.
    EXPECT_TRUE(prompts.errorReports()[0].startsWith("LibreOffice did not finish loading \"" + doc +
                                                     "\" within 1500 milliseconds and was "
                                                     "stopped."))
        << reports(prompts).toStdString();
    // The stopped office must be gone from the system, not just from the pool; the empty text
    // matches every office.
    EXPECT_TRUE(waitFor([&] { return officesWith("").contains(hung) == false; }))
        << "the hung office is still there";
    const QList<qint64> now = s_engine->workerProcesses();
    ASSERT_EQ(now.size(), 1);
    EXPECT_NE(now[0], hung);

    // The replacement converts the next document.
    QString nextPath = next;
    DoItByFile(nextPath, window);
    // Still only the two reports of the hung document: the next one added none.
    EXPECT_EQ(prompts.errorReports().size(), 2);
    EXPECT_TRUE(readDotTemplate(folder + "/next.dot").contains("After the hang"));
    // No template was left for the hung document.
    EXPECT_EQ(listing(folder), QStringList({"hung.doc", "next.dot", "next.rtf"}));
}

TEST_F(LibreOfficeWorkersTest, AWorkerKilledInTheMiddleOfADocumentIsRetriedOnce)
{
    const QString doc = copyIn(sample("Letter.docx"), folder, "letter.docx");
    const qint64 victim = warmWorker();
    ASSERT_NE(victim, 0);
    // Stopped first, so that the document is surely in the middle of its load when the
    // office is killed.
    ASSERT_EQ(::kill(static_cast<pid_t>(victim), SIGSTOP), 0);
    ScriptedPrompts prompts;
    QString path = doc;
    // The conversion runs on its own thread, so this one can kill the worker while the load is
    // under way.
    std::thread conversion([&] { DoItByFile(path, window); });
    // Gives the conversion time to reach the stopped worker before it is killed.
    std::this_thread::sleep_for(700ms);
    ::kill(static_cast<pid_t>(victim), SIGKILL);
    conversion.join();

    // No report and a full template: the document was retried on a new worker and succeeded.
    EXPECT_EQ(reports(prompts), "");
    const TemplateContent written = readDotTemplate(folder + "/letter.dot");
    EXPECT_EQ(written.error, "");
    EXPECT_TRUE(written.contains("Thank you for your order of two dozen terracotta planters"));
    // The killed worker was replaced by exactly one other.
    const QList<qint64> now = s_engine->workerProcesses();
    ASSERT_EQ(now.size(), 1);
    EXPECT_NE(now[0], victim);
    EXPECT_EQ(listing(folder), QStringList({"letter.docx", "letter.dot"}));
}

TEST_F(LibreOfficeWorkersTest, ADocumentThatTookTwoWorkersDownIsConvertedOnceMore)
{
    const QString corpus = corpusFolder();
    if (corpus.isEmpty())
        GTEST_SKIP() << "no corpus of real-world documents beside the project";
    // A long document, so that each worker is surely in the middle of loading it when it is
    // stopped and killed.
    const QString doc = copyIn(corpus + "/poi_Bug50936_3.doc", folder, "long.doc");
    const qint64 first = warmWorker();
    ASSERT_NE(first, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(first), SIGSTOP), 0);
    // Set once the conversion returns, so the killer stops looking for a second victim.
    std::atomic<bool> done{false};
    // Kills two workers in turn. First the stopped warm one, then the replacement it finds, which
    // is stopped as soon as it appears and killed 500 ms later while it holds the document.
    std::thread killer([&] {
        QList<qint64> killed;
        qint64 victim = first;
        while (killed.size() < 2 && !done) {
            // With no victim, polls every 2 ms for a worker that is neither the first nor already
            // killed. The last one found is taken and stopped at once, so it cannot finish the
            // document.
            if (victim == 0) {
                for (qint64 pid : s_engine->workerProcesses())
                    if (pid != first && !killed.contains(pid))
                        victim = pid;
                if (victim != 0)
                    ::kill(static_cast<pid_t>(victim), SIGSTOP);
                std::this_thread::sleep_for(2ms);
                continue;
            }
            // Gives the stopped worker time to be handed the document before it dies.
            std::this_thread::sleep_for(500ms);
            ::kill(static_cast<pid_t>(victim), SIGKILL);
            killed << victim;
            victim = 0;
        }
    });
    ScriptedPrompts prompts;
    QString path = doc;
    DoItByFile(path, window);
    done = true;
    killer.join();
    // No report and a readable template: after two workers went down, the document was converted
    // once more.
    EXPECT_EQ(reports(prompts), "");
    const TemplateContent written = readDotTemplate(folder + "/long.dot");
    EXPECT_EQ(written.error, "");
    EXPECT_EQ(listing(folder), QStringList({"long.doc", "long.dot"}));
}

TEST_F(LibreOfficeWorkersTest, WorkersAreRecycledAndShareNothingAcrossThreads)
{
    // A second engine with two workers, recycled after two documents each.
    LibreOfficeWorkers pool;
    // At most two workers, each replaced after its second document.
    pool.setPoolSize(2);
    pool.setRecycleAfter(2);
    QStringList documents;
    for (int i = 0; i < 8; ++i)
        documents << writeFile(
            folder + QStringLiteral("/doc%1.rtf").arg(i),
            QStringLiteral("{\\rtf1\\ansi Document number %1\\par}").arg(i).toUtf8());
    // Every worker pid seen while documents were being converted, gathered from all threads under
    // the mutex.
    std::set<qint64> seen;
    std::mutex seenMutex;
    std::atomic<int> mostAtOnce{0};
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    // Four threads over eight documents: thread t takes documents t and t + 4, so thread 1 takes 1
    // and 5.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = t; i < documents.size(); i += 4) {
                try {
                    // Each thread opens, saves and quits through its own application. An exception
                    // from any step counts as a failure instead of ending the thread.
                    auto app = pool.create();
                    const QList<qint64> pids = pool.workerProcesses();
                    {
                        std::lock_guard lock(seenMutex);
                        seen.insert(pids.begin(), pids.end());
                    }
                    mostAtOnce = std::max<int>(mostAtOnce, pids.size());
                    auto document = app->open(documents[i].toStdString());
                    QString target = documents[i];
                    target.replace(".rtf", ".dot");
                    document->saveAs(target.toStdString(), TemplateFormat::Dot);
                    app->quit();
                } catch (const std::exception& e) {
                    ++failures;
                    ADD_FAILURE() << e.what();
                }
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    for (int i = 0; i < documents.size(); ++i) {
        QString target = documents[i];
        target.replace(".rtf", ".dot");
        EXPECT_TRUE(readDotTemplate(target).contains(QStringLiteral("Document number %1").arg(i)))
            << target.toStdString();
    }
    // Never more than the pool size at once, although four threads asked together.
    EXPECT_LE(mostAtOnce, 2);
    // Eight documents, two a worker: at least four workers were started in turn.
    EXPECT_GE(seen.size(), 4u);
    // Recycled workers do not pile up.
    EXPECT_LE(pool.workerProcesses().size(), 2);
}

TEST_F(LibreOfficeWorkersTest, AnImportFilterNamedForADocumentIsUsed)
{
    const QString rtf = writeFile(folder + "/plain.rtf", "{\\rtf1\\ansi Marker 4242\\par}");
    // The picker names the plain-text filter for this one file and an empty name for any other.
    s_engine->setImportFilterPicker([](const QString& path) {
        return path.endsWith("plain.rtf") ? QStringLiteral("Text") : QString();
    });
    ScriptedPrompts prompts;
    QString path = rtf;
    DoItByFile(path, window);
    // Reset before the second conversion, so detection chooses the filter again.
    s_engine->setImportFilterPicker(nullptr);
    EXPECT_EQ(reports(prompts), "");
    // Loaded as plain text, the RTF's control words are the document's text.
    EXPECT_TRUE(readDotTemplate(folder + "/plain.dot").contains("{\\rtf1\\ansi Marker 4242"));

    // The same document again, converted over the same template.
    path = rtf;
    DoItByFile(path, window);
    const TemplateContent detected = readDotTemplate(folder + "/plain.dot");
    EXPECT_TRUE(detected.contains("Marker 4242"));
    // Detected as RTF, the control words are read, not kept as text.
    EXPECT_FALSE(detected.contains("\\rtf1"));
}

// Real documents (comments, fields, annotations, floating pictures, a damaged one) that
// aborted the office when they were loaded from a thread of its connection.
TEST_F(LibreOfficeWorkersTest, DocumentsThatAbortedTheWorkersConvertInThem)
{
    const QString corpus = corpusFolder();
    if (corpus.isEmpty())
        GTEST_SKIP() << "no corpus of real-world documents beside the project";
    const char* names[] = {"d4j_invoice.docx",         "poi_WordWithAttachments.docx",
                           "poi_testComment.docx",     "tika_testWORD_2006ml.docx",
                           "poi_FloatingPictures.doc", "poi_Fuzzed.doc",
                           "poi_test-fields.doc"};
    // Compared with the workers at the end, to show none went down.
    const qint64 worker = warmWorker();
    ScriptedPrompts prompts;
    // Every document is converted to both formats through the one worker.
    for (const bool dot : {true, false}) {
        window.option1 = dot;
        for (const char* name : names) {
            SCOPED_TRACE(std::string(name) + (dot ? " -> .dot" : " -> .dotx"));
            const QString source = copyIn(corpus + '/' + name, folder, QString::fromUtf8(name));
            QString path = source;
            DoItByFile(path, window);
            // Reports add up across documents, so after a first failure this check fails for every
            // later one as well; the trace names the document.
            EXPECT_EQ(reports(prompts), "");
            const TemplateContent written = dot ? readDotTemplate(path) : readDotxTemplate(path);
            EXPECT_EQ(written.error, "");
            // Removed so the second pass can copy the same names again, and so the folder ends
            // empty.
            QFile::remove(source);
            QFile::remove(path);
        }
    }
    EXPECT_EQ(s_engine->workerProcesses(), QList<qint64>({worker})) << "a worker went down";
    EXPECT_EQ(listing(folder), QStringList()) << "something was left beside the documents";
}

// A Word 97-2003 template can hold a macro project; a .dotx cannot. What the template could
// not keep is said in the document's notes.
TEST_F(LibreOfficeWorkersTest, MacrosAreKeptWhereTheTemplateCanHoldThemAndNotedWhereNot)
{
    const QString corpus = corpusFolder();
    if (corpus.isEmpty())
        GTEST_SKIP() << "no corpus of real-world documents beside the project";
    // True when the file, read as a compound file, has an entry named "Macros". A file that does
    // not parse counts as having none.
    auto macrosIn = [](const QString& path) {
        const QByteArray bytes = readAll(path);
        try {
            const cfb::CompoundFile file(bytesOf(bytes));
            return file.find({u"Macros"}).has_value();
        } catch (const std::exception&) {
            return false;
        }
    };
    const std::string dotxNote = "its macros were left out: a .dotx template cannot hold them";
    struct Case {
        const char* document;
        TemplateFormat format;
        bool keepsMacros;
        std::vector<std::string> notes;
    };
    // A .doc with macros keeps them in a .dot. Bound for .dotx, a .doc or .docm loses them and
    // gets the note. A .docx gives a .dot without macros and no note.
    const Case cases[] = {
        {"poi_SimpleMacro.doc", TemplateFormat::Dot, true, {}},
        {"poi_SimpleMacro.doc", TemplateFormat::Dotx, false, {dotxNote}},
        {"poi_SimpleMacro.docm", TemplateFormat::Dotx, false, {dotxNote}},
        {"d4j_sample-docx.docx", TemplateFormat::Dot, false, {}},
    };
    for (const Case& c : cases) {
        const bool dot = c.format == TemplateFormat::Dot;
        SCOPED_TRACE(std::string(c.document) + (dot ? " -> .dot" : " -> .dotx"));
        const QString source =
            copyIn(corpus + '/' + c.document, folder, QString::fromUtf8(c.document));
        // One target name, removed after each case.
        const QString target = folder + "/t" + (dot ? ".dot" : ".dotx");
        auto app = s_engine->create();
        auto document = app->open(source.toStdString());
        document->saveAs(target.toStdString(), c.format);
        EXPECT_EQ(document->notes(), c.notes);
        app->quit();
        if (dot)
            EXPECT_EQ(macrosIn(target), c.keepsMacros);
        else
            EXPECT_EQ(readDotxTemplate(target).error, "");
        QFile::remove(source);
        QFile::remove(target);
    }
    // A .docm bound for .dot: its project is kept, or the note says it was not.
    const QString docm = copyIn(corpus + "/poi_SimpleMacro.docm", folder, "m.docm");
    auto app = s_engine->create();
    auto document = app->open(docm.toStdString());
    document->saveAs((folder + "/m.dot").toStdString(), TemplateFormat::Dot);
    // Either the project was kept and there are no notes, or a note was given and the template has
    // no project.
    EXPECT_EQ(document->notes().empty(), macrosIn(folder + "/m.dot"));
}

TEST_F(LibreOfficeWorkersTest, APasswordProtectedDocumentIsReportedInWords)
{
    const QString corpus = corpusFolder();
    if (corpus.isEmpty())
        GTEST_SKIP() << "no corpus of real-world documents beside the project";
    for (const char* name : {"msc_example_password.docx", "poi_bug53475-password-is-pass.docx",
                             "poi_password_password_cryptoapi.doc"}) {
        SCOPED_TRACE(name);
        const QString source = copyIn(corpus + '/' + name, folder, QString::fromUtf8(name));
        // Stays empty when no OfficeError is thrown, so the check below fails as well.
        std::string failure;
        try {
            auto app = s_engine->create();
            auto document = app->open(source.toStdString());
            document->saveAs((folder + "/t.dotx").toStdString(), TemplateFormat::Dotx);
        } catch (const OfficeError& e) {
            failure = e.what();
        }
        // The message names the copy that was opened and gives the cause in words.
        EXPECT_EQ(failure, "Cannot open \"" + source.toStdString() +
                               "\": the document is password-protected");
        QFile::remove(source);
    }
    // No template or leftover for any of the three.
    EXPECT_EQ(listing(folder), QStringList());
}

TEST(LibreOfficeWorkersDefault, TheWorkersAreTheDefaultOfficeAndTakeAPoolSize)
{
    // The default office program is the worker engine itself.
    auto* workers = dynamic_cast<LibreOfficeWorkers*>(&defaultOfficeProgram());
    ASSERT_NE(workers, nullptr);
    EXPECT_EQ(workers->poolSize(), 1); // the window's
    // The pool size follows the number of parallel conversions; 0 gives 1.
    workers->setParallelConversions(3);
    EXPECT_EQ(workers->poolSize(), 3);
    workers->setParallelConversions(0);
    EXPECT_EQ(workers->poolSize(), 1);
    // Setting the size started nothing.
    EXPECT_TRUE(workers->workerProcesses().isEmpty()) << "a worker started before a document";
}

// Quillore itself (here the conversion driver) ended in the middle of a run.
TEST(LibreOfficeWorkersProgram, EndedInTheMiddleOfARunLeavesNoOfficeAndTheNextRunConverts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir(dir.path()).canonicalPath();
    QStringList documents;
    // Sixty documents, so the run is still converting when it is signalled after three.
    for (int i = 0; i < 60; ++i)
        documents << writeFile(folder + QStringLiteral("/run%1.rtf").arg(i),
                               QByteArray("{\\rtf1\\ansi A page of the run\\par}"));
    // Pids of all three runs, used at the end to look for leftover pipes.
    QList<qint64> runs;

    // SIGKILL cannot be caught, so the workers must go without any help from the program; SIGTERM
    // can be handled.
    for (const int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(signal == SIGKILL ? "SIGKILL" : "SIGTERM");
        QProcess run;
        run.setProgram(QStringLiteral(QUILLORE_OFFICE_CONVERT));
        run.setArguments(documents);
        run.start();
        ASSERT_TRUE(run.waitForStarted());
        const qint64 pid = run.processId();
        runs << pid;
        // The command lines of this run's workers hold this text with the run's pid.
        const QByteArray pipe = "quillore-" + QByteArray::number(pid) + "-";
        // Killed once it has converted a few documents, with a worker in the middle of one.
        QByteArray printed;
        ASSERT_TRUE(waitFor(
            [&] {
                // Reads output as it comes, up to 100 ms a try, and counts "converted" in
                // everything printed so far.
                run.waitForReadyRead(100);
                printed += run.readAllStandardOutput();
                return printed.count("converted") >= 3;
            },
            60s));
        // The run's workers are alive just before it is signalled.
        ASSERT_FALSE(officesWith(pipe).isEmpty());
        ::kill(static_cast<pid_t>(pid), signal);
        ASSERT_TRUE(run.waitForFinished(10000));
        // Its workers must end within 5 s of the program.
        EXPECT_TRUE(waitFor([&] { return officesWith(pipe).isEmpty(); }, 5s))
            << "a worker outlived the program";
    }

    // The next run removes what the killed one left and converts every document.
    for (const QString& document : documents)
        QFile::remove(QString(document).replace(".rtf", ".dot"));
    QProcess next;
    next.setProgram(QStringLiteral(QUILLORE_OFFICE_CONVERT));
    // Only the first five documents, to keep the run short.
    next.setArguments(documents.mid(0, 5));
    next.start();
    ASSERT_TRUE(next.waitForStarted());
    runs << next.processId();
    // Two minutes, room for starting a worker with a new profile.
    ASSERT_TRUE(next.waitForFinished(120000));
    EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
    for (const QString& document : documents.mid(0, 5))
        EXPECT_EQ(readDotTemplate(QString(document).replace(".rtf", ".dot")).error, "");
    // Nothing of ours is left beside the documents: no temporary, no work folder, and no lock
    // file of the office's.
    for (const QString& name : listing(folder))
        EXPECT_TRUE(name.endsWith(".rtf") || name.endsWith(".dot")) << name.toStdString();
    // Nor is any pipe of the three runs left in the system's temporary folder.
    const QStringList pipes = QDir("/tmp").entryList(
        {QStringLiteral("OSL_PIPE_%1_quillore-*").arg(::getuid())}, QDir::System | QDir::Files);
    // A pipe with a run's pid in its name would have outlived that run.
    for (const QString& pipe : pipes)
        for (qint64 pid : runs)
            EXPECT_FALSE(pipe.contains(QStringLiteral("quillore-%1-").arg(pid)))
                << pipe.toStdString();
}

#endif
