// quillore-cli with the real LibreOffice: the check, office conversions, an interrupt.

#include <gtest/gtest.h>

#include <csignal>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include "support/CliSupport.h"
#include "support/ProcessList.h"
#include "support/TemplateFiles.h"
#include "support/TestEnvironment.h"

using namespace quillore;
using namespace quillore::test;

namespace {

// soffice.bin processes of this user on the profile below the cache folder.
int officesOn(const QString& cacheFolder)
{
    // The cache folder as an encoded file URL, the form that appears inside an office worker's
    // profile argument.
    const QString ours = QString::fromUtf8(QUrl::fromLocalFile(cacheFolder).toEncoded());
    int count = 0;
    for (const RunningProcess& p : processesOfThisUser(QStringLiteral("soffice.bin")))
        for (const QString& arg : p.arguments)
            if (arg.contains(ours)) {
                ++count;
                // The break counts each process once, even if several of its arguments match.
                break;
            }
    return count;
}

int lines(const QString& path)
{
    QFile f(path);
    // A report that is missing or unreadable counts as 0 lines, so polling can start before the
    // file exists.
    return f.open(QIODevice::ReadOnly) ? static_cast<int>(f.readAll().count('\n')) : 0;
}

TEST(CliOffice, CheckNamesTheOfficeAndConvertSendsWhatNeedsItThere)
{
    QTemporaryDir cache;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The cache is pointed at a temporary folder, so worker profiles land there and officesOn can
    // find exactly this run's processes.
    environment.insert("XDG_CACHE_HOME", cache.path());

    const CliResult check = runQuilloreCli({"check"}, {}, environment);
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
    EXPECT_TRUE(QString::fromUtf8(check.out).startsWith("office: LibreOffice "))
        << check.out.toStdString();
    // Where the program is, where its workers' profiles live (in the cache given), and which
    // documents need it at all.
    const QStringList told = QString::fromUtf8(check.out).split('\n');
    // The text after the first ": " on the second output line is the office program's path.
    const QString program = told.value(1).section(": ", 1);
    EXPECT_TRUE(told.value(1).startsWith("program: ") && QFileInfo(program).isExecutable())
        << check.out.toStdString();
    EXPECT_EQ(told.value(2), "workers' profiles: " + cache.path() + "/quillore/workers");
    EXPECT_TRUE(told.value(3).startsWith("native (no office program): Word 97-2003 documents"));
    EXPECT_TRUE(told.value(4).startsWith("office program: every other conversion"));

    QTemporaryDir dir;
    // The .doc is expected to convert natively, and the RTF and ODT through the office program, as
    // checked below.
    for (const char* name : {"Meeting Agenda.rtf", "Invoice.odt", "Memo.doc"})
        ASSERT_TRUE(QFile::copy(samplesFolder() + '/' + name, dir.path() + '/' + name));
    const CliResult run = runQuilloreCli(
        {"convert", "--to", "dot", "--jobs", "2", "--report", "-", dir.path()}, {}, environment);
    EXPECT_EQ(run.exitCode, 0) << run.errText().toStdString();
    QMap<QString, QString> engines;
    for (const QJsonObject& o : reportObjects(run.out)) {
        EXPECT_EQ(o["status"].toString(), "converted");
        EXPECT_EQ(readDotTemplate(o["template"].toString()).error, "");
        engines[QFileInfo(o["path"].toString()).fileName()] = o["engine"].toString();
    }
    EXPECT_EQ(engines, (QMap<QString, QString>{{"Meeting Agenda.rtf", "office"},
                                               {"Invoice.odt", "office"},
                                               {"Memo.doc", "native"}}));
    // No office worker on this cache may outlive the command.
    EXPECT_EQ(officesOn(cache.path()), 0);
}

TEST(CliOffice, SigintEndsTheRunWithASummaryAndNoPartialTemplate)
{
    QTemporaryDir dir;
    QTemporaryDir cache;
    const QString tree = dir.path() + "/tree";
    // Enough documents that the interrupt arrives while more conversions are still pending.
    const int documents = 12;
    ASSERT_TRUE(QDir().mkpath(tree));
    for (int i = 0; i < documents; ++i)
        ASSERT_TRUE(QFile::copy(samplesFolder() + "/Meeting Agenda.rtf",
                                QStringLiteral("%1/Agenda %2.rtf").arg(tree).arg(i)));
    const QString report = dir.path() + "/report.jsonl";

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CACHE_HOME", cache.path());
    QProcess cli;
    cli.setProcessEnvironment(environment);
    cli.start(cliProgram(),
              {"convert", "--to", "dot", "--ext", "rtf", "--jobs", "2", "--report", report, tree});
    ASSERT_TRUE(cli.waitForStarted());

    // Interrupted once the first template is written, with more to come.
    QDeadlineTimer deadline(180000);
    // Polls every 50 ms until the report has its first line, 180 seconds pass, or the program
    // exits.
    while (lines(report) < 1 && !deadline.hasExpired() && cli.state() == QProcess::Running)
        QThread::msleep(50);
    ASSERT_GE(lines(report), 1) << cli.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(180000));

    const QString err = QString::fromLocal8Bit(cli.readAllStandardError());
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    // 130 follows the shell convention of 128 plus the signal number, and SIGINT is 2.
    EXPECT_EQ(cli.exitCode(), 130) << err.toStdString();
    EXPECT_TRUE(err.contains("interrupted")) << err.toStdString();
    EXPECT_TRUE(err.contains("converted ")) << err.toStdString();

    // Every template there is whole and reported; nothing else was left in the folder.
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QJsonObject> objects = reportObjects(file.readAll());
    // Fewer reports than documents shows that the interrupt really cut the run short.
    EXPECT_LT(objects.size(), documents);
    int converted = 0;
    for (const QJsonObject& o : objects) {
        EXPECT_EQ(o["status"].toString(), "converted");
        EXPECT_EQ(readDotTemplate(o["template"].toString()).error, "");
        ++converted;
    }
    const QStringList left =
        QDir(tree).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The folder should hold exactly the originals plus one template per reported conversion, so a
    // leftover temporary or a partial template would raise the count.
    EXPECT_EQ(left.size(), documents + converted) << left.join(", ").toStdString();
    EXPECT_EQ(officesOn(cache.path()), 0);
}

} // namespace
