/*
 * Runs quillore-cli as a separate process against document trees built in temporary folders, and
 * checks what it does: the templates written beside documents or under --output-dir, the
 * JSON-lines report, the progress and note lines on standard error, and the exit codes 0, 1, 2 and
 * 3. Parameterized suites cover the convert options and the notes about names that are not text or
 * files that --ext left out. Other tests cover shards, collisions between targets, where a report
 * may go, and links under the output folder. A treeState snapshot taken before a run is compared
 * through newFiles with one taken after, to find exactly what the run created. The list command is
 * also checked against what the add-folder command adds when driven by scripted prompts.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>

#include "core/Settings.h"
#include "discovery/AddFolderCommand.h"
#include "support/CliSupport.h"
#include "support/ScriptedPrompts.h"
#include "support/TemplateFiles.h"
#include "support/TestEnvironment.h"

using namespace quillore;
using namespace quillore::test;

namespace {

QString sample(const QString& name)
{
    return samplesFolder() + QLatin1Char('/') + name;
}

void copyTo(const QString& source, const QString& target)
{
    // The target's folder is made first because QFile::copy does not create missing folders. An
    // ASSERT inside a void helper only returns from the helper, so the calling test carries on
    // after a failed copy.
    QDir().mkpath(QFileInfo(target).absolutePath());
    ASSERT_TRUE(QFile::copy(source, target)) << target.toStdString();
}

// Two Word 97-2003 documents, two Word 2007+ documents, an office lock file, a hidden file
// with the archive bit (a file whose name begins with "." here) and a text file.
void makeTree(const QString& root)
{
    copyTo(sample("Memo.doc"), root + "/Memo.doc");
    // The "~$" lock file, the hidden file and notes.txt must not be converted. DocToDotBeside, for
    // example, expects only Memo.dot and "sub/Press Release.dot" from this tree.
    copyTo(sample("Memo.doc"), root + "/~$Memo.doc");
    copyTo(sample("Memo.doc"), root + "/.hidden.doc");
    writeFile(root + "/notes.txt", "notes");
    copyTo(sample("Press Release.doc"), root + "/sub/Press Release.doc");
    copyTo(sample("Letter.docx"), root + "/sub/Letter.docx");
    copyTo(sample("Letter.docx"), root + "/sub/deep/Copy.docx");
}

// Keeps each line of a snapshot except its last space-separated field and uses that as the path,
// so a name holding spaces, such as "sub/Press Release.doc", stays whole. A path that existed
// before is not returned even if its line changed, so a replaced template never counts as new.
QStringList newFiles(const QStringList& before, const QStringList& after)
{
    QSet<QString> old;
    for (const QString& line : before)
        old.insert(line.section(' ', 0, -2));
    QStringList added;
    for (const QString& line : after) {
        const QString path = line.section(' ', 0, -2);
        if (!old.contains(path))
            added << path;
    }
    return added;
}

QString templateError(const QString& path)
{
    // Picks the reader by suffix: only a name ending in lower-case ".dotx" is read as .dotx, and
    // anything else is read as .dot.
    return path.endsWith(".dotx") ? readDotxTemplate(path).error : readDotTemplate(path).error;
}

struct ConvertCase {
    const char* name;
    QStringList arguments; // "@" stands for the tree, "@out" for the output folder
    // Paths relative to the tree, listed in sorted order, because the files found are sorted
    // before they are compared with this list.
    QStringList writtenInTree;
    QStringList writtenInOutput;
    QString status; // every report line's
};

// gtest prints a parameter through this function, so a failure names the case instead of dumping
// the bytes of the struct.
void PrintTo(const ConvertCase& c, std::ostream* os)
{
    *os << c.name;
}

class CliConvertTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(CliConvertTest, WritesWhatTheOptionsSay)
{
    const ConvertCase& c = GetParam();
    QTemporaryDir dir;
    const QString tree = dir.path() + "/tree";
    const QString out = dir.path() + "/out";
    const QString report = dir.path() + "/report.jsonl";
    makeTree(tree);
    const QStringList before = treeState(tree);

    // "@/" keeps its slash through mid(1). For example, "@/sub/deep/Copy.docx" becomes tree +
    // "/sub/deep/Copy.docx".
    QStringList arguments{"convert"};
    for (const QString& a : c.arguments)
        arguments << (a == "@"             ? tree
                      : a == "@out"        ? out
                      : a.startsWith("@/") ? tree + a.mid(1)
                                           : a);
    // The report always goes to a file here, so standard output plays no part in these cases.
    arguments << "--report" << report;
    const CliResult result = runQuilloreCli(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.errText().toStdString();

    QStringList written = newFiles(before, treeState(tree));
    written.sort();
    EXPECT_EQ(written, c.writtenInTree);
    // Passing an empty before list to newFiles returns every path under the output folder. The
    // folder is read only if the run created it, because no case makes it beforehand.
    QStringList inOutput = QDir(out).exists() ? newFiles({}, treeState(out)) : QStringList();
    inOutput.sort();
    EXPECT_EQ(inOutput, c.writtenInOutput);
    for (const QString& f : c.writtenInTree)
        EXPECT_EQ(templateError(tree + '/' + f), "") << f.toStdString();
    for (const QString& f : c.writtenInOutput)
        EXPECT_EQ(templateError(out + '/' + f), "") << f.toStdString();

    // One line per document, naming its template; written ones exist, others do not.
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QJsonObject> objects = reportObjects(file.readAll());
    // There is one report line per document. Each case writes into only one place, so the larger
    // of the two lists gives the document count. The dry run writes nothing but still reports its
    // two .doc documents, which is why 2 is added: 0 written + 2 = 2 lines.
    EXPECT_EQ(objects.size(), std::max(c.writtenInTree.size(), c.writtenInOutput.size()) +
                                  (c.status == "dry-run" ? 2 : 0));
    for (const QJsonObject& o : objects) {
        EXPECT_EQ(o["status"].toString(), c.status);
        EXPECT_EQ(o["engine"].toString(), "native");
        EXPECT_TRUE(o["milliseconds"].isDouble());
        EXPECT_TRUE(QFileInfo(o["path"].toString()).isFile());
        // The template named in the report exists exactly when the status is "converted". A dry
        // run names the template it would write without creating it.
        EXPECT_EQ(QFileInfo::exists(o["template"].toString()), c.status == "converted")
            << o["template"].toString().toStdString();
    }
}

// The last argument names each instance after its case. NamedFileGoesStraightIntoOutputDir shows
// that a file given by name lands directly in --output-dir, while OutputDirMirrorsTheTree shows
// that a folder keeps its subfolders below it.
INSTANTIATE_TEST_SUITE_P(
    Options, CliConvertTest,
    ::testing::Values(ConvertCase{"DocToDotBeside",
                                  {"--to", "dot", "--ext", "doc", "@"},
                                  {"Memo.dot", "sub/Press Release.dot"},
                                  {},
                                  "converted"},
                      ConvertCase{"DocxToDotxInParallel",
                                  {"--to", "dotx", "--ext", "docx", "--jobs", "3", "@"},
                                  {"sub/Letter.dotx", "sub/deep/Copy.dotx"},
                                  {},
                                  "converted"},
                      ConvertCase{"DryRunWritesNothing",
                                  {"--to", "dot", "--ext", "doc", "--dry-run", "@"},
                                  {},
                                  {},
                                  "dry-run"},
                      ConvertCase{"OutputDirMirrorsTheTree",
                                  {"--to", "dot", "--ext", "doc", "--output-dir", "@out", "@"},
                                  {},
                                  {"Memo.dot", "sub/Press Release.dot"},
                                  "converted"},
                      ConvertCase{"NamedFileGoesStraightIntoOutputDir",
                                  {"--to", "dotx", "--output-dir", "@out", "@/sub/deep/Copy.docx"},
                                  {},
                                  {"Copy.dotx"},
                                  "converted"},
                      ConvertCase{"OneShardOfOneIsEverything",
                                  {"--to", "dot", "--ext", "doc", "--shard", "1/1", "--quiet", "@"},
                                  {"Memo.dot", "sub/Press Release.dot"},
                                  {},
                                  "converted"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cli, SkipExistingKeepsTheTemplateByteForByte)
{
    QTemporaryDir dir;
    makeTree(dir.path());
    const QByteArray mine("my own template, not to be touched");
    writeFile(dir.path() + "/Memo.dot", mine);
    const CliResult result = runQuilloreCli(
        {"convert", "--to", "dot", "--ext", "doc", "--skip-existing", "--report", "-", dir.path()});
    EXPECT_EQ(result.exitCode, 0) << result.errText().toStdString();
    // Because the existing file is compared byte for byte, --skip-existing must leave it exactly
    // as written, even though it is not a valid template.
    EXPECT_EQ(readAll(dir.path() + "/Memo.dot"), mine);
    EXPECT_EQ(readDotTemplate(dir.path() + "/sub/Press Release.dot").error, "");
    QMap<QString, QString> status;
    // Statuses are keyed by file name alone; this tree has no two .doc documents that share a
    // name.
    for (const QJsonObject& o : reportObjects(result.out))
        status[QFileInfo(o["path"].toString()).fileName()] = o["status"].toString();
    EXPECT_EQ(status["Memo.doc"], "skipped");
    EXPECT_EQ(status["Press Release.doc"], "converted");
    EXPECT_TRUE(result.errText().contains("converted 1, skipped 1, failed 0"));
}

TEST(Cli, QuietSaysNothingOnSuccessAndVerboseALinePerDocument)
{
    QTemporaryDir dir;
    makeTree(dir.path());
    const CliResult quiet =
        runQuilloreCli({"convert", "--to", "dot", "--ext", "doc", "--quiet", dir.path()});
    EXPECT_EQ(quiet.exitCode, 0);
    // --quiet must leave both streams empty when every document succeeds.
    EXPECT_EQ(quiet.errText(), "");
    EXPECT_TRUE(quiet.out.isEmpty());

    const CliResult verbose =
        runQuilloreCli({"convert", "--to", "dot", "--ext", "doc", "--verbose", dir.path()});
    EXPECT_EQ(verbose.exitCode, 0);
    const QString err = verbose.errText();
    // The counter runs from 1 to the total. Both lines are looked for by substring because the
    // order in which documents finish is not checked.
    EXPECT_TRUE(err.contains("[1/2] converted ")) << err.toStdString();
    EXPECT_TRUE(err.contains("[2/2] converted ")) << err.toStdString();
    EXPECT_TRUE(err.contains("Memo.dot (native")) << err.toStdString();
    EXPECT_TRUE(err.contains("converted 2, skipped 0, failed 0")) << err.toStdString();
}

TEST(Cli, ReplacesAnExistingTemplateByDefault)
{
    QTemporaryDir dir;
    makeTree(dir.path());
    writeFile(dir.path() + "/Memo.dot", "old");
    const CliResult result = runQuilloreCli({"convert", "--to", "dot", "--ext", "doc", dir.path()});
    EXPECT_EQ(result.exitCode, 0);
    // "old" does not read as a template, so an empty error shows that the file was replaced by a
    // real conversion.
    EXPECT_EQ(readDotTemplate(dir.path() + "/Memo.dot").error, "");
}

TEST(Cli, AFailedDocumentIsReportedWithTheConvertersStepAndExitsOne)
{
    QTemporaryDir dir;
    makeTree(dir.path());
    // A compound file cut off inside its header.
    writeFile(dir.path() + "/broken.doc", QByteArray::fromHex("d0cf11e0a1b11ae1") + "short");
    const CliResult result =
        runQuilloreCli({"convert", "--to", "dot", "--ext", "doc", "--report", "-", dir.path()});
    EXPECT_EQ(result.exitCode, 1);
    bool seen = false;
    // Every document other than the damaged one must still convert in the same run.
    for (const QJsonObject& o : reportObjects(result.out)) {
        if (!o["path"].toString().endsWith("broken.doc")) {
            EXPECT_EQ(o["status"].toString(), "converted");
            EXPECT_EQ(o["format"].toString(), "MS Word 97");
            continue;
        }
        // The damaged file is recognized only as a compound file, not as the format the good
        // samples report.
        EXPECT_EQ(o["format"].toString(), "compound file");
        seen = true;
        EXPECT_EQ(o["status"].toString(), "failed");
        EXPECT_EQ(o["step"].toInt(), 102);
        EXPECT_FALSE(o["description"].toString().isEmpty());
        EXPECT_EQ(o["error"].toString(), "damaged");
        // The cause only: what followed from it (no document to save) is left out.
        EXPECT_FALSE(o.contains("failures"));
        EXPECT_TRUE(QDir::isAbsolutePath(o["path"].toString()));
        EXPECT_TRUE(QDir::isAbsolutePath(o["template"].toString()));
    }
    EXPECT_TRUE(seen);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/broken.dot"));
    EXPECT_TRUE(result.errText().contains("converted 2, skipped 0, failed 1"));
    EXPECT_TRUE(result.errText().contains("broken.doc: step 102:"));
    // The error output must give the step message without the "Object variable" text.
    EXPECT_FALSE(result.errText().contains("Object variable")) << result.errText().toStdString();
}

TEST(Cli, ManyDocumentsOnSeveralThreadsAreEachConvertedWhole)
{
    QTemporaryDir dir;
    // 24 copies of Memo.doc go into four folders, d0 to d3, with distinct names, and 24 .docx
    // copies go into the top folder. Each run then selects only its own extension, so each report
    // must hold exactly 24 lines.
    for (int i = 0; i < 24; ++i) {
        copyTo(sample("Memo.doc"),
               dir.path() + QStringLiteral("/d%1/Memo%2.doc").arg(i % 4).arg(i));
        copyTo(sample("Letter.docx"), dir.path() + QStringLiteral("/x%1.docx").arg(i));
    }
    const CliResult dots = runQuilloreCli(
        {"convert", "--to", "dot", "--ext", "doc", "--jobs", "4", "--report", "-", dir.path()});
    EXPECT_EQ(dots.exitCode, 0) << dots.errText().toStdString();
    EXPECT_EQ(reportObjects(dots.out).size(), 24);
    for (const QJsonObject& o : reportObjects(dots.out))
        EXPECT_EQ(readDotTemplate(o["template"].toString()).error, "");
    const CliResult dotxs = runQuilloreCli(
        {"convert", "--to", "dotx", "--ext", "docx", "--jobs", "4", "--report", "-", dir.path()});
    EXPECT_EQ(dotxs.exitCode, 0) << dotxs.errText().toStdString();
    EXPECT_EQ(reportObjects(dotxs.out).size(), 24);
    for (const QJsonObject& o : reportObjects(dotxs.out))
        EXPECT_EQ(readDotxTemplate(o["template"].toString()).error, "");
}

struct UsageCase {
    QStringList arguments;
    const char* named; // what the message must name
};

TEST(Cli, UsageErrorsExitTwoNamingTheProblem)
{
    QTemporaryDir dir;
    // Each pair is the arguments and the text the error must contain. Cases include: a missing or
    // unknown command; a missing or bad --to; a missing PATH; bad values for --jobs, --timeout and
    // --shard, where 3/2 asks for a shard beyond the count; an unknown option; --report without a
    // value; --quiet together with --verbose; --to given to list; check given a path; and a PATH
    // that does not exist.
    const QList<UsageCase> cases{
        {{}, "command"},
        {{"transmogrify", dir.path()}, "transmogrify"},
        {{"convert", dir.path()}, "--to"},
        {{"convert", "--to", "pdf", dir.path()}, "pdf"},
        {{"convert", "--to", "dot"}, "PATH"},
        {{"convert", "--to", "dot", "--jobs", "0", dir.path()}, "--jobs"},
        {{"convert", "--to", "dot", "--timeout", "soon", dir.path()}, "--timeout"},
        {{"convert", "--to", "dot", "--shard", "3/2", dir.path()}, "--shard"},
        {{"convert", "--to", "dot", "--shard", "half", dir.path()}, "--shard"},
        {{"convert", "--to", "dot", "--frobnicate", dir.path()}, "--frobnicate"},
        {{"convert", "--to", "dot", "--report"}, "--report"},
        {{"convert", "--to", "dot", "--quiet", "--verbose", dir.path()}, "--quiet"},
        {{"list", "--to", "dot", dir.path()}, "--to"},
        {{"check", dir.path()}, "check"},
        {{"convert", "--to", "dot", dir.path() + "/nowhere"}, "nowhere"},
        {{"list", dir.path() + "/nowhere"}, "nowhere"},
    };
    for (const UsageCase& c : cases) {
        const CliResult result = runQuilloreCli(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.arguments.join(' ').toStdString();
        // Exit code 2 is expected for every case, and the failure message shows both the arguments
        // and the full error text.
        EXPECT_TRUE(result.errText().contains(QString::fromUtf8(c.named)))
            << c.arguments.join(' ').toStdString() << ": " << result.errText().toStdString();
    }
}

TEST(Cli, VersionAndHelp)
{
    const CliResult version = runQuilloreCli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The version line must match exactly, with QUILLORE_VERSION taken from the build. Both the
    // version and the help are expected on standard output.
    EXPECT_EQ(QString::fromUtf8(version.out),
              QStringLiteral("quillore-cli " QUILLORE_VERSION "\n"));
    const CliResult help = runQuilloreCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option :
         {"--to", "--ext", "--output-dir", "--skip-existing", "--jobs", "--timeout", "--dry-run",
          "--report", "--shard", "--quiet", "--verbose"})
        EXPECT_TRUE(QString::fromUtf8(help.out).contains(QString::fromLatin1(option))) << option;
}

TEST(Cli, NeitherReadsNorWritesTheWindowsSettings)
{
    QTemporaryDir config;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points the program's configuration folder at an empty temporary folder, then puts a settings
    // file with its own Extension and LastFolder there.
    environment.insert("XDG_CONFIG_HOME", config.path());
    const QString settings = config.path() + "/Orvane/Quillore.conf";
    writeFile(settings, "[General]\nExtension=txt\nLastFolder=/nowhere\n");
    const QStringList before = treeState(config.path());
    QTemporaryDir dir;
    makeTree(dir.path());

    EXPECT_EQ(runQuilloreCli({"list", dir.path()}, {}, environment).exitCode, 0);
    const CliResult converted =
        runQuilloreCli({"convert", "--to", "dot", "--ext", "doc", dir.path()}, {}, environment);
    EXPECT_EQ(converted.exitCode, 0);
    // Comparing snapshots shows that neither list nor convert created, changed or removed anything
    // in the configuration folder.
    EXPECT_EQ(treeState(config.path()), before);
}

// Names as bytes that are not text, and a shell handing them over, are POSIX matters: Windows
// names are UTF-16 text, which RawNames_win carries unchanged.
#ifndef Q_OS_WIN
// A file whose path is given as bytes: a POSIX name need not be text.
void writeRaw(const QByteArray& path, const QByteArray& bytes)
{
    // Uses POSIX calls so the path stays raw bytes from start to end. mkdir makes only the file's
    // immediate folder, and its failure, for example because the folder already exists, is
    // ignored. O_EXCL makes the open fail if the file already exists.
    const qsizetype slash = path.lastIndexOf('/');
    ::mkdir(path.left(slash).constData(), 0755);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    // Checks that the whole content was written in one call, so a short write fails the helper.
    ASSERT_EQ(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
    ::close(fd);
}

struct NoteCase {
    const char* name;
    std::vector<QByteArray> files; // below the tree, each a copy of Memo.doc
    QStringList arguments;         // "@" stands for the tree
    int exitCode;
    QStringList out;      // standard output's lines, "@" for the tree
    QStringList errLines; // lines standard error holds, "@" for the tree
    // Compared with the new files in sorted order, joined by ","; the empty string means nothing
    // new.
    QString written;      // the templates written in the tree, joined by ","
};

void PrintTo(const NoteCase& c, std::ostream* os)
{
    *os << c.name;
}

class CliNoteTest : public ::testing::TestWithParam<NoteCase> {};

// What the run could not take, or left out, is said: names that are not text (and a folder so
// named, never searched) and names a list cannot show are failures, shown escaped; what --ext
// left out is counted by extension.
TEST_P(CliNoteTest, SaysWhatItCouldNotTakeOrLeftOut)
{
    const NoteCase& c = GetParam();
    QTemporaryDir dir;
    const QString tree = dir.path() + "/tree";
    QDir().mkpath(tree);
    const QByteArray memo = readAll(sample("Memo.doc"));
    for (const QByteArray& file : c.files)
        writeRaw(QFile::encodeName(tree) + '/' + file, memo);
    const QStringList before = treeState(tree);
    // Replaces every '@' in every line, so only the tree's placeholder may use that character in a
    // case.
    const auto expand = [&](QStringList lines) {
        for (QString& line : lines)
            line.replace('@', tree);
        return lines;
    };

    const CliResult result = runQuilloreCli(expand(c.arguments));
    EXPECT_EQ(result.exitCode, c.exitCode) << result.errText().toStdString();
    EXPECT_EQ(result.outLines(), expand(c.out));
    const QStringList err = result.errText().split('\n');
    // Expected error lines must each match a whole line of standard error, not just part of one.
    for (const QString& line : expand(c.errLines))
        EXPECT_TRUE(err.contains(line)) << line.toStdString() << "\nin\n"
                                        << result.errText().toStdString();
    // A case that lists no note line fails on any "note: " at all, so an unexpected count of
    // left-out files is caught.
    if (c.errLines.filter("note: ").isEmpty()) {
        EXPECT_FALSE(result.errText().contains("note: ")) << result.errText().toStdString();
    }
    QStringList written = newFiles(before, treeState(tree));
    written.sort();
    EXPECT_EQ(written.join(','), c.written);

    // Names a temporary folder's own removal cannot spell.
    for (const QByteArray& file : c.files) {
        // Removes each file, then tries its folder; removing the folder succeeds only once that
        // folder is empty.
        const QByteArray path = QFile::encodeName(tree) + '/' + file;
        ::unlink(path.constData());
        ::rmdir(path.left(path.lastIndexOf('/')).constData());
    }
}

// Follows the escaped path in a failure line, as in "failed: @/Bad\xFF-name.doc" + NotText.
const QString NotText = ": the name is not valid UTF-8, so it cannot be carried unchanged; "
                        "rename it with characters this system's names can hold";
// Starts with "/" because it follows a folder's escaped path, and it says that nothing inside that
// folder was searched.
const QString FolderNotText = "/: the folder's name is not valid UTF-8, so it cannot be carried "
                              "unchanged; nothing in it was searched";
// The expected count for the five files of the two ExtLeftOut cases. a.docm and b.DOCM count
// together as 2 .docm, c.dotx and README add 1 each, and the lock file ~$lock.docm is not counted,
// giving 4.
const QString LeftOut = "note: --ext doc,docx,rtf,odt left out 4 files of the folders given (2 "
                        ".docm, 1 .dotx, 1 without an extension); name their extensions in "
                        "--ext, or give --ext '*' for every file";

// In ListNamesNotText, Other\xff.txt is not reported as a failure: --ext doc already leaves it
// out, so it is counted only in the note as 1 .txt. Inside.doc never appears because its folder
// was not searched. The bytes are shown as upper-case \xFF-style escapes, and the failures make
// the exit code 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliNoteTest,
    ::testing::Values(
        NoteCase{"ListNamesNotText",
                 {"Good.doc", "Bad\xff-name.doc", "Dir\xfe/Inside.doc", "Other\xff.txt"},
                 {"list", "--ext", "doc", "@"},
                 1,
                 {"@/Good.doc"},
                 {"failed: @/Bad\\xFF-name.doc" + NotText, "failed: @/Dir\\xFE" + FolderNotText,
                  "note: --ext doc left out 1 file of the folders given (1 .txt); name their "
                  "extensions in --ext, or give --ext '*' for every file"},
                 ""},
        NoteCase{"ConvertNamesNotText",
                 {"Good.doc", "Bad\xff-name.doc", "Dir\xfe/Inside.doc"},
                 {"convert", "--to", "dot", "--ext", "doc", "@"},
                 1,
                 {},
                 {"converted 1, skipped 0, failed 2", "failed: @/Bad\\xFF-name.doc" + NotText,
                  "failed: @/Dir\\xFE" + FolderNotText},
                 "Good.dot"},
        NoteCase{"ListALineBreakInAName",
                 {"Good.doc", "two\nlines.doc"},
                 {"list", "--ext", "doc", "@"},
                 1,
                 {"@/Good.doc"},
                 {"failed: @/two\\x0Alines.doc: the name holds a line break, which a list of one "
                  "name a line cannot show"},
                 ""},
        NoteCase{"ConvertSaysWhatExtLeftOut",
                 {"a.docm", "b.DOCM", "c.dotx", "README", "~$lock.docm"},
                 {"convert", "--to", "dot", "@"},
                 0,
                 {},
                 {"converted 0, skipped 0, failed 0", LeftOut},
                 ""},
        NoteCase{"ListSaysWhatExtLeftOut",
                 {"a.docm", "b.DOCM", "c.dotx", "README", "~$lock.docm"},
                 {"list", "@"},
                 0,
                 {},
                 {LeftOut},
                 ""},
        NoteCase{"EveryExtensionLeavesNothingOut",
                 {"a.docm", "README"},
                 {"list", "--ext", "*", "@"},
                 0,
                 {"@/a.docm", "@/README"},
                 {},
                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cli, AnArgumentThatIsNotTextIsAFailureShownEscaped)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/Good.doc");
    // QProcess passes text: a shell hands over the raw bytes.
    QProcess shell;
    // $0 is the program and $1 the folder. printf with octal 377 produces a single byte that is
    // not valid UTF-8, and the program receives it as an argument of its own.
    shell.start("/bin/sh", {"-c", "exec \"$0\" list \"$1\" \"$(printf 'Bad\\377.doc')\"",
                            cliProgram(), dir.path()});
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(shell.exitCode(), 1);
    // The good file in the folder is still listed even though the other argument failed.
    EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()), dir.path() + "/Good.doc\n");
    EXPECT_TRUE(QString::fromUtf8(shell.readAllStandardError())
                    .split('\n')
                    .contains("failed: Bad\\xFF.doc" + NotText));
}
#endif

TEST(Cli, ShardsOfATreeAreDisjointAndTogetherTheWholeSet)
{
    QTemporaryDir dir;
    // 40 documents spread over five folders, f0 to f4.
    for (int i = 0; i < 40; ++i)
        writeFile(dir.path() + QStringLiteral("/f%1/doc %2.doc").arg(i % 5).arg(i));
    const CliResult all = runQuilloreCli({"list", "--ext", "doc", dir.path()});
    ASSERT_EQ(all.exitCode, 0);
    ASSERT_EQ(all.outLines().size(), 40);

    QStringList together;
    QSet<QString> seen;
    // Each of the three shards must be non-empty, no path may appear in two shards, and together
    // they must equal the full list.
    for (int k = 1; k <= 3; ++k) {
        const CliResult shard = runQuilloreCli(
            {"list", "--ext", "doc", "--shard", QStringLiteral("%1/3").arg(k), dir.path()});
        ASSERT_EQ(shard.exitCode, 0);
        EXPECT_FALSE(shard.outLines().isEmpty()) << k;
        for (const QString& path : shard.outLines()) {
            EXPECT_FALSE(seen.contains(path)) << path.toStdString();
            seen.insert(path);
            together << path;
        }
    }
    together.sort();
    QStringList whole = all.outLines();
    whole.sort();
    EXPECT_EQ(together, whole);

    // The shard depends on the path below the folder given, not on where the folder is.
    QTemporaryDir other;
    const QString moved = other.path() + "/elsewhere";
    // Moves the whole tree and then moves it back, so the same relative paths are sharded from two
    // different absolute locations, and QTemporaryDir can still remove the folder afterwards.
    ASSERT_TRUE(QDir().rename(dir.path(), moved));
    const CliResult first = runQuilloreCli({"list", "--ext", "doc", "--shard", "1/3", moved});
    QStringList firstBelow;
    for (const QString& path : first.outLines())
        firstBelow << path.mid(moved.size());
    ASSERT_TRUE(QDir().rename(moved, dir.path()));
    const CliResult again = runQuilloreCli({"list", "--ext", "doc", "--shard", "1/3", dir.path()});
    QStringList againBelow;
    for (const QString& path : again.outLines())
        againBelow << path.mid(dir.path().size());
    EXPECT_EQ(firstBelow, againBelow);
}

TEST(Cli, ListGivesExactlyWhatTheAddFolderCommandAdds)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    makeTree(root);
    writeFile(root + "/b/second.doc");
    writeFile(root + "/b/UPPER.DOC");
    writeFile(root + "/a/first.doc");
    writeFile(root + "/caf\u00e9/lettre.doc");
    writeFile(root + "/euro\u20ac/skipped.doc"); // not a Windows-1252 name to enter
    writeFile(root + "/.hiddenfolder/inside.doc");
    // A link from a folder back to itself tests that walking the tree stops instead of going round
    // the link.
    if (symbolicLinksHere()) {
        ASSERT_TRUE(QFile::link(root + "/a", root + "/a/loop")); // a link back up the tree
    }

    for (const QString& extension : {QStringLiteral("doc"), QStringLiteral("*")}) {
        ScriptedPrompts prompts;
        // The scripted prompts answer the add-folder command's input with the extension and its
        // folder choice with the root, as a user of the window would.
        prompts.inputAnswers.push_back(extension);
        prompts.folderAnswers.push_back(native(root));
        VectorJobList list;
        FakeWindow window;
        addFolderCommand(list, window);
        // The command must have added rows; otherwise two empty lists would agree and prove
        // nothing.
        ASSERT_FALSE(list.rows.isEmpty());

        const CliResult result = runQuilloreCli({"list", "--ext", extension, root});
        EXPECT_EQ(result.exitCode, 0);
        // The rows must match in order as well as in content.
        EXPECT_EQ(result.outLines(), list.rows) << extension.toStdString();
    }
}

TEST(Cli, ADocumentThatNeedsAnOfficeThatCannotStartExitsThree)
{
    QTemporaryDir dir;
    makeTree(dir.path());
    copyTo(sample("Meeting Agenda.rtf"), dir.path() + "/Agenda.rtf");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QUILLORE_SOFFICE is set to a program that does not exist.
    environment.insert("QUILLORE_SOFFICE", dir.path() + "/no-such-office");

    // Native conversions need no office program.
    const CliResult native =
        runQuilloreCli({"convert", "--to", "dot", "--ext", "doc", dir.path()}, {}, environment);
    // The .doc documents convert natively, so the missing program does not affect them.
    EXPECT_EQ(native.exitCode, 0) << native.errText().toStdString();

    const CliResult office = runQuilloreCli(
        {"convert", "--to", "dot", "--ext", "rtf", "--report", "-", dir.path()}, {}, environment);
    // Exit code 3 when a document needs the office program and that program cannot start.
    EXPECT_EQ(office.exitCode, 3) << office.errText().toStdString();
    const QList<QJsonObject> objects = reportObjects(office.out);
    // Only Agenda.rtf matches --ext rtf, so there is exactly one report line.
    ASSERT_EQ(objects.size(), 1);
    EXPECT_EQ(objects[0]["status"].toString(), "failed");
    // The office program is started when the document is opened in it.
    EXPECT_EQ(objects[0]["step"].toInt(), 102);
    EXPECT_EQ(objects[0]["error"].toString(), "office-unavailable");
    EXPECT_EQ(objects[0]["engine"].toString(), "office");
    EXPECT_EQ(objects[0]["format"].toString(), "Rich Text Format");
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/Agenda.dot"));

    const CliResult check = runQuilloreCli({"check"}, {}, environment);
    // check is also expected to exit 3, and what it says is read from standard output.
    EXPECT_EQ(check.exitCode, 3);
    // What is missing, where it was looked for, and what converts without it.
    const QString told = QString::fromUtf8(check.out);
#ifdef _WIN32
    // Word is found through its registration, which this machine lacks.
    EXPECT_TRUE(told.contains("\nprogram: not found\n")) << told.toStdString();
#else
    EXPECT_TRUE(told.contains("\nprogram: " + dir.path() + "/no-such-office\n"))
        << told.toStdString();
#endif
    EXPECT_TRUE(told.contains("\nnative (no office program): Word 97-2003 documents to .dot; Word "
                              "2007+ documents and templates without macros to .dotx\n"))
        << told.toStdString();
}

} // namespace

namespace {

// The report's objects by the document's file name (the folder's name too where two
// documents share one).
QMap<QString, QJsonObject> objectsByName(const QByteArray& report, const QString& root)
{
    QMap<QString, QJsonObject> out;
    for (const QJsonObject& o : reportObjects(report))
        out.insert(QDir(root).relativeFilePath(o["path"].toString()), o);
    return out;
}

} // namespace

TEST(Cli, ThePlanKeepsTheRunsDocumentsAndTheirTemplates)
{
    struct Case {
        const char* name;
        QMap<QString, QString> files;  // path below the folder -> sample
        QStringList arguments;         // "@x" stands for the folder's x
        QMap<QString, QString> errors; // document below the folder -> its error code ("" for none)
        QStringList written;           // templates that the run writes
        QString inPlace; // a document that is its own target: made a template where it is
    };
    // First case: Report.doc and Report.docx both target t/Report.dot, so only Report.doc writes
    // and Report.docx fails. Second case: with --to dotx, Orig.dot would target Orig.dotx, which
    // is itself a document of the run, so Orig.dot fails and Orig.dotx becomes a template where it
    // is. Third case: a/x.doc and b/x.doc both map to out/x.dot.
    const Case cases[] = {
        {"shared names: the first document writes",
         {{"t/Report.doc", "Memo.doc"}, {"t/Report.docx", "Letter.docx"}},
         {"--to", "dot", "--ext", "doc,docx", "@t"},
         {{"t/Report.doc", ""}, {"t/Report.docx", "collision"}},
         {"t/Report.dot"},
         ""},
        {"a source as target: the source is kept",
         {{"t/Orig.dot", "Memo.doc"}, {"t/Orig.dotx", "Letter.docx"}},
         {"--to", "dotx", "--ext", "dot", "@t/Orig.dot", "@t/Orig.dotx"},
         {{"t/Orig.dot", "collision"}, {"t/Orig.dotx", ""}},
         {},
         "t/Orig.dotx"},
        {"two folders under one output folder",
         {{"a/x.doc", "Memo.doc"}, {"b/x.doc", "Press Release.doc"}},
         {"--to", "dot", "--output-dir", "@out", "@a", "@b"},
         {{"a/x.doc", ""}, {"b/x.doc", "collision"}},
         {"out/x.dot"},
         ""},
    };
    for (const Case& c : cases) {
        // Each case also runs as a dry run, which must find the same collisions and also end with
        // exit code 1.
        for (const bool dryRun : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (dryRun ? ", dry run" : ""));
            QTemporaryDir dir;
            for (auto f = c.files.cbegin(); f != c.files.cend(); ++f)
                copyTo(sample(f.value()), dir.filePath(f.key()));
            const QStringList before = treeState(dir.path());
            QStringList arguments{"convert", "--report", "-"};
            if (dryRun)
                arguments << "--dry-run";
            for (const QString& a : c.arguments)
                arguments << (a.startsWith('@') ? dir.filePath(a.mid(1)) : a);
            const CliResult result = runQuilloreCli(arguments);
            EXPECT_EQ(result.exitCode, 1) << result.errText().toStdString();
            const QStringList after = treeState(dir.path());

            const QMap<QString, QJsonObject> objects = objectsByName(result.out, dir.path());
            for (auto e = c.errors.cbegin(); e != c.errors.cend(); ++e) {
                ASSERT_TRUE(objects.contains(e.key())) << e.key().toStdString();
                const QJsonObject o = objects[e.key()];
                EXPECT_EQ(o["error"].toString(), e.value()) << e.key().toStdString();
                if (e.value() == "collision") {
                    EXPECT_EQ(o["status"].toString(), "failed");
                    // Both ways a collision can be described are accepted: a target that is also
                    // another document's template, or a target that is another document of the
                    // run.
                    EXPECT_EQ(o["step"].toInt(), 116);
                    EXPECT_TRUE(
                        o["description"].toString().contains(" is also the template of ") ||
                        o["description"].toString().contains("another document of this run"))
                        << o["description"].toString().toStdString();
                }
            }
            // No document is replaced by another's template; only the first document's
            // template is new.
            for (const QString& line : before) {
                // In a real run the in-place document is rewritten, so only its own snapshot line
                // may change. In a dry run every line must stay.
                if (dryRun || c.inPlace.isEmpty() || !line.startsWith(c.inPlace + ' ')) {
                    EXPECT_TRUE(after.contains(line)) << line.toStdString();
                }
            }
            if (!c.inPlace.isEmpty()) {
                // Whether the run was real or dry, the file at the in-place path reads as a .dotx
                // template and still holds the sample's text.
                EXPECT_TRUE(readDotxTemplate(dir.filePath(c.inPlace))
                                .contains("Thank you for your order of two dozen terracotta"));
            }
            // A dry run creates nothing; a real run creates only the templates listed for the
            // case.
            EXPECT_EQ(newFiles(before, after), dryRun ? QStringList() : c.written);
        }
    }
}

TEST(Cli, AReportThatWouldReplaceAFileOfTheRunIsRefusedBeforeAnythingIsWritten)
{
    struct Case {
        const char* name;
        QString report; // "@x" stands for the folder's x
        int exitCode;
    };
    const Case cases[] = {
        {"a document of the run", "@t/Memo.doc", 2},
        {"a template of the run", "@t/Memo.dot", 2},
        {"a link to a document", "@link.jsonl", 2},
        {"a file of its own", "@report.jsonl", 0},
        {"standard output", "-", 0},
        {"standard output by its device name", "/dev/stdout", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!symbolicLinksHere() && c.report == "@link.jsonl")
            continue;
        QTemporaryDir dir;
        copyTo(sample("Memo.doc"), dir.filePath("t/Memo.doc"));
        // The link is made in every case where links are supported, so the accepted cases also run
        // with it in place, outside t.
        if (symbolicLinksHere()) {
            ASSERT_TRUE(QFile::link(dir.filePath("t/Memo.doc"), dir.filePath("link.jsonl")));
        }
        const QStringList before = treeState(dir.filePath("t"));
        const QString report = c.report.startsWith('@') ? dir.filePath(c.report.mid(1)) : c.report;
        const CliResult result =
            runQuilloreCli({"convert", "--to", "dot", "--report", report, dir.filePath("t")});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.errText().toStdString();
        if (c.exitCode == 2) {
            EXPECT_EQ(treeState(dir.filePath("t")), before);
            EXPECT_TRUE(result.errText().contains("name another file"))
                << result.errText().toStdString();
        } else {
            EXPECT_TRUE(QFileInfo::exists(dir.filePath("t/Memo.dot")));
        }
    }
}

TEST(Cli, AReportThatCannotBeWrittenIsSaidOnceAndFailsTheRun)
{
    QTemporaryDir dir;
    copyTo(sample("Memo.doc"), dir.filePath("t/Memo.doc"));
    copyTo(sample("Press Release.doc"), dir.filePath("t/Press.doc"));
    for (const bool toStandardOutput : {false, true}) {
        SCOPED_TRACE(toStandardOutput ? "standard output on a full disk" : "a full disk");
        QProcess process;
        // In the second pass, standard output itself is /dev/full, so a report sent to "-" fails
        // to write there.
        if (toStandardOutput)
            process.setStandardOutputFile("/dev/full");
        process.start(cliProgram(), {"convert", "--to", "dot", "--report",
                                     toStandardOutput ? "-" : "/dev/full", dir.filePath("t")});
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
        // The failure is said once even though two documents each add a line to the report.
        EXPECT_EQ(err.count("cannot write the report"), 1) << err.toStdString();
        // The templates themselves are written.
        EXPECT_TRUE(err.contains("converted 2")) << err.toStdString();
    }
}

TEST(Cli, FoldersUnderTheOutputFolderAreNeverEnteredThroughALink)
{
    struct Case {
        const char* name;
        QString link;  // below the output folder, to the folder "elsewhere"; empty for none
        QString error; // of the document in sub/deep/
    };
    // The document's mirrored template would be written to out/sub/deep/Memo.dot. When out/sub or
    // out/sub/deep is a link to "elsewhere", writing it would go through the link, so the document
    // must fail with error "link" and exit code 1.
    const Case cases[] = {
        {"no link", "", ""},
        {"a folder that is a link", "out/sub", "link"},
        {"a deeper folder that is a link", "out/sub/deep", "link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.link.isEmpty() && !symbolicLinksHere())
            continue;
        QTemporaryDir dir;
        copyTo(sample("Memo.doc"), dir.filePath("t/sub/deep/Memo.doc"));
        QDir().mkpath(dir.filePath("elsewhere"));
        if (!c.link.isEmpty()) {
            // Makes the link's parent folder first: "out" for out/sub, and "out/sub" as a real
            // folder for out/sub/deep.
            QDir().mkpath(QFileInfo(dir.filePath(c.link)).path());
            ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), dir.filePath(c.link)));
        }
        const CliResult result =
            runQuilloreCli({"convert", "--to", "dot", "--report", "-", "--output-dir",
                            dir.filePath("out"), dir.filePath("t")});
        const QList<QJsonObject> objects = reportObjects(result.out);
        ASSERT_EQ(objects.size(), 1);
        EXPECT_EQ(objects[0]["error"].toString(), c.error)
            << objects[0]["description"].toString().toStdString();
        EXPECT_EQ(result.exitCode, c.error.isEmpty() ? 0 : 1);
        // The link's target must stay empty in every case, which proves nothing was written
        // through it.
        EXPECT_TRUE(QDir(dir.filePath("elsewhere")).isEmpty()) << "written through the link";
        EXPECT_EQ(QFileInfo::exists(dir.filePath("out/sub/deep/Memo.dot")), c.error.isEmpty());
    }
}
