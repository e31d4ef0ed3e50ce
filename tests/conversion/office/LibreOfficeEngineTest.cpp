// The real LibreOffice on real documents. Each conversion starts LibreOffice once (about a
// second with a warm profile), so the cases are few and each checks a lot.

#include <gtest/gtest.h>

#include <QtGlobal>

// The process checks read /proc.
#ifdef Q_OS_LINUX

#include <chrono>
#include <csignal>
#include <thread>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSeams.h"
#include "conversion/DoItByFile.h"
#include "conversion/Engines.h"
#include "conversion/OfficeChecks.h"
#include "conversion/office/LibreOfficeEngine.h"
#include "core/ErrorTrap.h"
#include "gui/OfficeCheckDialog.h"
#include "support/ProcessList.h"
#include "support/ScriptedPrompts.h"
#include "support/TemplateFiles.h"
#include "support/TestEnvironment.h"

using namespace quillore;
using namespace quillore::test;
using namespace std::chrono_literals;

namespace {

const QString Loc = QString::fromLatin1(location::DoItByFile);

QString profileBase()
{
    return qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/quillore/lo-profile");
}

// soffice.bin processes of this user running on the tests' own profile.
int ownOfficeProcesses()
{
    const QByteArray ours = QUrl::fromLocalFile(profileBase()).toEncoded();
    int count = 0;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        QFile cmdline(it.next() + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QByteArray args = cmdline.readAll();
        if (args.contains("soffice.bin") && args.contains(ours))
            ++count;
    }
    return count;
}

// Every name in a folder, hidden ones included.
QStringList listing(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QString copyIn(const QString& source, const QString& folder, const QString& name)
{
    const QString target = folder + '/' + name;
    if (!QFile::copy(source, target))
        ADD_FAILURE() << "cannot copy " << source.toStdString();
    return target;
}

QString sample(const char* name)
{
    return samplesFolder() + '/' + QString::fromUtf8(name);
}

QString reports(const ScriptedPrompts& prompts)
{
    return prompts.errorReports().join("\n---\n");
}

class LibreOffice : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_engine = new LibreOfficeEngine;
        s_engine->setProfileFolder(profileBase());
    }
    static void TearDownTestSuite()
    {
        delete s_engine;
        s_engine = nullptr;
    }
    void SetUp() override
    {
        if (LibreOfficeEngine::findOffice().isEmpty())
            GTEST_FAIL() << "LibreOffice (soffice) is not installed";
        s_engine->setTimeLimit(LibreOfficeEngine::DefaultTimeLimit);
        setWorkFolderMaker(*s_engine, nullptr);
        setOfficeEngine(s_engine);
        ASSERT_TRUE(dir.isValid());
        folder = QDir(dir.path()).canonicalPath();
    }
    void TearDown() override
    {
        setOfficeEngine(nullptr);
        EXPECT_EQ(ownOfficeProcesses(), 0) << "a conversion left LibreOffice running";
    }

    static LibreOfficeEngine* s_engine;
    QTemporaryDir dir;
    QString folder;
    FakeWindow window;
};

LibreOfficeEngine* LibreOffice::s_engine = nullptr;

} // namespace

TEST_F(LibreOffice, ConvertsEachKindOfDocumentToBothTemplates)
{
    struct Source {
        QString path;
        QString phrase;
    };
    QList<Source> sources = {
        {copyIn(sample("Memo.doc"), folder, "memo.doc"),
         "A friendly reminder as we settle into the new office"},
        {copyIn(sample("Letter.docx"), folder, "letter.docx"),
         "Thank you for your order of two dozen terracotta planters"},
        {copyIn(sample("Invoice.odt"), folder, "invoice.odt"), "Bramblewood Print Studio"},
        {writeFile(folder + "/Made here.rtf",
                   "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Quillore marker 4711\\par}"),
         "Quillore marker 4711"},
    };
    // Documents written by other programs, where the corpus is at hand.
    const QString corpus = corpusFolder();
    if (!corpus.isEmpty()) {
        sources += {
            {copyIn(corpus + "/ole_embedded-simple-2007.doc", folder, "embedded.doc"),
             "Have fun parsing it"},
            {copyIn(corpus + "/poi_delins.docx", folder, "delins.docx"),
             "A nickname for Petrika the Albanian variation of"},
            {copyIn(corpus + "/tika_LibreOfficeWriter_odt_1.3.odt", folder, "example.odt"),
             "This is an example document"},
        };
    }
    QStringList expectedListing;
    for (const Source& source : sources) {
        const QByteArray hash = fileHash(source.path);
        const QString base = source.path.left(source.path.lastIndexOf('.'));
        for (const bool option1 : {true, false}) {
            SCOPED_TRACE((source.path + (option1 ? " as .dot" : " as .dotx")).toStdString());
            ScriptedPrompts prompts;
            window.option1 = option1;
            QString path = source.path;
            DoItByFile(path, window);
            EXPECT_EQ(reports(prompts), "");

            EXPECT_EQ(path, base + (option1 ? ".dot" : ".dotx"));
            const TemplateContent written =
                option1 ? readDotTemplate(path) : readDotxTemplate(path);
            EXPECT_EQ(written.error, "");
            EXPECT_TRUE(written.contains(source.phrase));
        }
        EXPECT_EQ(fileHash(source.path), hash) << "the document itself was changed";
        expectedListing << QFileInfo(source.path).fileName() << QFileInfo(base + ".dot").fileName()
                        << QFileInfo(base + ".dotx").fileName();
    }
    // Sources and templates only: no work folder is left behind.
    expectedListing.sort();
    EXPECT_EQ(listing(folder), expectedListing);
}

TEST_F(LibreOffice, ReplacesAnExistingFileOnlyWithACompleteTemplate)
{
    // A template converted to its own suffix is kept as it is: a document is never replaced.
    QString made = copyIn(sample("Memo.doc"), folder, "own.doc");
    ScriptedPrompts prompts;
    DoItByFile(made, window);
    ASSERT_TRUE(QFile::remove(folder + "/own.doc"));
    QString own = folder + "/own.dot";
    const QByteArray ownHash = fileHash(own);
    DoItByFile(own, window);
    EXPECT_EQ(own, folder + "/own.dot");
    EXPECT_EQ(fileHash(own), ownHash);
    EXPECT_EQ(readDotTemplate(own).error, "");
    EXPECT_TRUE(
        readDotTemplate(own).contains("A friendly reminder as we settle into the new office"));

    // An earlier file at the output path is replaced.
    QString path = writeFile(folder + "/letter.rtf", "{\\rtf1\\ansi Dear reader\\par}");
    writeFile(folder + "/letter.dot", "an old file in the way");
    DoItByFile(path, window);
    EXPECT_EQ(readDotTemplate(folder + "/letter.dot").error, "");
    EXPECT_EQ(reports(prompts), "");
    EXPECT_EQ(listing(folder), QStringList({"letter.dot", "letter.rtf", "own.dot"}));

    // A document that only carries a template's name is its own target: it is reported and
    // left as it was, never saved over.
    QString notes = writeFile(folder + "/notes.dot", "{\\rtf1\\ansi Notes\\par}");
    const QByteArray notesHash = fileHash(notes);
    ScriptedPrompts refusing;
    DoItByFile(notes, window);
    EXPECT_EQ(refusing.reportLines(), QStringList({Loc + "at line 116"}));
    EXPECT_TRUE(reports(refusing).contains("it is the document itself"))
        << reports(refusing).toStdString();
    EXPECT_EQ(fileHash(folder + "/notes.dot"), notesHash);
    EXPECT_EQ(listing(folder), QStringList({"letter.dot", "letter.rtf", "notes.dot", "own.dot"}));
}

TEST_F(LibreOffice, FailuresAreReportedAndWriteNothing)
{
    const QString missing = folder + "/missing.doc";
    // A compound file and a package cut off before their directories: damaged at a glance.
    const QString badHeader =
        writeFile(folder + "/bad-header.doc", fileHead(sample("Memo.doc"), 921));
    const QString truncatedDocx =
        writeFile(folder + "/cut.docx", fileHead(sample("Letter.docx"), 763));
    // Sound at first sight, cut off in the middle: its tables point past its end.
    const QString truncatedDoc =
        writeFile(folder + "/cut.doc", fileHead(sample("Press Release.doc"), 8192));
    const QString rtf = writeFile(folder + "/fine.rtf", "{\\rtf1\\ansi Fine\\par}");
    QDir(folder).mkdir("occupied.dot"); // a folder sits where the template would go
    const QString occupied = writeFile(folder + "/occupied.rtf", "{\\rtf1\\ansi Fine\\par}");

    struct Case {
        QString document;
        bool unwritableFolder;
        QList<int> lines;
        QString description;
    };
    const Case cases[] = {
        {missing, false, {102, 116}, "does not exist"},
        {badHeader, false, {102, 116}, "is damaged"},
        {truncatedDocx, false, {102, 116}, "is damaged"},
        {truncatedDoc, false, {102, 116}, "is damaged"},
        {rtf, true, {116}, "Permission denied"},
        {occupied, false, {116}, "is a folder"},
    };
    QStringList before = listing(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document.toStdString());
        const QByteArray hash = fileHash(c.document);
        if (c.unwritableFolder)
            setWorkFolderMaker(*s_engine, [](const QString& target) -> QString {
                throw OfficeError(("Cannot write in the folder \"" + target.toStdString() +
                                   "\": Permission denied"));
            });
        ScriptedPrompts prompts;
        QString path = c.document;
        DoItByFile(path, window);
        setWorkFolderMaker(*s_engine, nullptr);

        QStringList expected;
        for (int line : c.lines)
            expected << Loc + "at line " + QString::number(line);
        EXPECT_EQ(prompts.reportLines(), expected);
        ASSERT_FALSE(prompts.errorReports().isEmpty());
        EXPECT_TRUE(prompts.errorReports()[0].contains(c.description))
            << reports(prompts).toStdString();
        EXPECT_EQ(fileHash(c.document), hash);
        EXPECT_EQ(listing(folder), before);
    }
}

TEST_F(LibreOffice, AConversionPastTheTimeLimitIsStopped)
{
    const QString doc = copyIn(sample("Memo.doc"), folder, "slow.doc");
    ScriptedPrompts prompts;
    // Warm up first, so that the limit cuts into the conversion rather than the first start.
    QString warm = doc;
    DoItByFile(warm, window);
    ASSERT_TRUE(QFile::remove(folder + "/slow.dot"));

    s_engine->setTimeLimit(200ms);
    QString path = doc;
    DoItByFile(path, window);
    EXPECT_EQ(prompts.reportLines(), QStringList({Loc + "at line 116"}));
    ASSERT_EQ(prompts.errorReports().size(), 1);
    EXPECT_TRUE(prompts.errorReports()[0].startsWith("LibreOffice did not finish converting \"" +
                                                     doc +
                                                     "\" within 200 milliseconds and was stopped."))
        << reports(prompts).toStdString();
    // Killed: gone as soon as the system has taken it down (a loaded machine takes a moment).
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (ownOfficeProcesses() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ownOfficeProcesses(), 0);
    EXPECT_EQ(listing(folder), QStringList({"slow.doc"}));

    // The killed run leaves the profile usable.
    s_engine->setTimeLimit(LibreOfficeEngine::DefaultTimeLimit);
    DoItByFile(path = doc, window);
    EXPECT_EQ(prompts.errorReports().size(), 1);
    EXPECT_EQ(readDotTemplate(folder + "/slow.dot").error, "");
}

TEST_F(LibreOffice, TheProcessListSeesTheUsersOfficeButTheRunningCheckNeverAsksAboutIt)
{
    auto startOffice = [](QProcess& p, const QString& profile) {
        p.setChildProcessModifier([] { ::setsid(); });
        p.start(LibreOfficeEngine::findOffice(),
                {"--headless", "--norestore",
                 "-env:UserInstallation=" +
                     QString::fromUtf8(QUrl::fromLocalFile(profile).toEncoded())});
        return p.waitForStarted();
    };
    auto stop = [](QProcess& p) {
        ::kill(-static_cast<pid_t>(p.processId()), SIGKILL);
        p.waitForFinished();
    };
    auto waitFor = [](const std::function<bool()>& condition) {
        for (int i = 0; i < 300 && !condition(); ++i)
            std::this_thread::sleep_for(100ms);
        return condition();
    };
    // Other LibreOffice processes of this user may come and go meanwhile: the test looks
    // for the ones it started.
    const QString usersProfile = folder + "/user-profile";
    auto listedOnProfile = [&](const QString& profile) {
        const QByteArray url = QUrl::fromLocalFile(profile).toEncoded();
        for (qint64 pid : test::runningOffices(profileBase())) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(url))
                return true;
        }
        return false;
    };

    // One that runs on Quillore's own profile is a conversion, not the user's office.
    QProcess ours;
    ASSERT_TRUE(startOffice(ours, profileBase()));
    EXPECT_TRUE(waitFor([] { return ownOfficeProcesses() == 1; }));
    EXPECT_FALSE(listedOnProfile(profileBase()));
    stop(ours);

    QProcess users;
    ASSERT_TRUE(startOffice(users, usersProfile));
    EXPECT_TRUE(waitFor([&] { return listedOnProfile(usersProfile); }));
    // It runs on a profile of its own, so it cannot interfere: no question before a run.
    EXPECT_FALSE(IsWordRunning());
    ScriptedPrompts prompts;
    EXPECT_FALSE(WarnIfWordOpen());
    EXPECT_TRUE(prompts.calls.empty());
    stop(users);
    EXPECT_TRUE(waitFor([&] { return !listedOnProfile(usersProfile); }));
}

TEST_F(LibreOffice, ASecondQuilloreConvertsWithAProfileOfItsOwn)
{
    // Two LibreOffice processes on one profile would hand their work to each other.
    ASSERT_EQ(s_engine->profileFolder(), profileBase());
    const QString doc = writeFile(folder + "/second.rtf", "{\\rtf1\\ansi Second\\par}");
    QString secondProfile;
    {
        LibreOfficeEngine second;
        second.setProfileFolder(profileBase());
        secondProfile = second.profileFolder();
        EXPECT_NE(secondProfile, profileBase());
        setOfficeEngine(&second);
        ScriptedPrompts prompts;
        QString path = doc;
        DoItByFile(path, window);
        EXPECT_EQ(reports(prompts), "");
        EXPECT_EQ(readDotTemplate(folder + "/second.dot").error, "");
        EXPECT_TRUE(QFileInfo(secondProfile).isDir());
    }
    EXPECT_FALSE(QFileInfo::exists(secondProfile)) << "the borrowed profile is left behind";
}

TEST_F(LibreOffice, StartUpCheckStartsItAndExplainsWhenItIsMissing)
{
    ScriptedPrompts prompts;
    int ended = 0;
    CheckWordAvailable([&] { ++ended; });
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(prompts.calls.empty());

    LibreOfficeEngine missing;
    missing.setProgram(folder + "/no/soffice");
    setOfficeEngine(&missing);
    EXPECT_THROW(missing.create(), OfficeError);
    CheckWordAvailable([&] { ++ended; });
    EXPECT_EQ(ended, 1);
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].startsWith("Error 842001."));

    // A program that is there but cannot start counts as missing too.
    LibreOfficeEngine broken;
    broken.setProgram(writeFile(folder + "/soffice", "#!/bin/sh\nexit 3\n"));
    QFile::setPermissions(folder + "/soffice",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    try {
        broken.create();
        ADD_FAILURE() << "a failing office program was accepted";
    } catch (const OfficeError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("exit code 3")) << e.what();
    }
}

TEST(LibreOfficeProcesses, AnOfficeThatHasEndedButIsNotReapedIsNotRunning)
{
    // A killed office whose parent went with it stays in the process list until something
    // reaps it, which in a container may be never.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        ::prctl(PR_SET_NAME, "soffice.bin");
        ::_exit(0);
    }
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    QFile comm(QStringLiteral("/proc/%1/comm").arg(child));
    ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
    ASSERT_EQ(comm.readAll().trimmed(), "soffice.bin");
    EXPECT_FALSE(test::runningOffices(profileBase()).contains(child));
    ::waitpid(child, nullptr, 0);
}

#endif // Q_OS_LINUX
