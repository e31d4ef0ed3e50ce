/*
 * Tests the command-line parser directly through parseCommandLine, then runs quillore-cli as a
 * process to check -o and progress output. The parser tests feed one space-separated line and
 * compare the parsed options, or a part of the error text. The process tests copy a sample
 * document into a temporary folder, run the program, and check the exit code, standard error and
 * the files left on disk.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "cli/CliOptions.h"
#include "support/CliSupport.h"
#include "support/QtPrinters.h"
#include "support/TemplateFiles.h"
#include "support/TestEnvironment.h"

using namespace quillore::cli;
using quillore::test::CliResult;
using quillore::test::readDotTemplate;
using quillore::test::runQuilloreCli;
using quillore::test::writeFile;

namespace {

// Splits on spaces and drops empty pieces, so a test line cannot hold an argument that itself
// contains a space. The 4 passed on is what every row without -j or --jobs expects for jobs; for
// example "convert --to dot a.doc" must parse to jobs 4.
ParsedCommandLine parse(const QString& line)
{
    return parseCommandLine(line.split(' ', Qt::SkipEmptyParts), 4);
}

} // namespace

TEST(CliOptions, ShortFormsAndTheFormatInAnyCaseMeanWhatTheLongOnesDo)
{
    // Each row pairs a command line with the options it must parse to. The format is expected in
    // lower case whatever case --to used ("DOTX" gives "dotx"), while an -o name keeps its own
    // case ("Out.DOTX"). A row that gives no -o expects an empty output.
    const struct {
        const char* line;
        const char* to;
        int jobs;
        bool quiet, verbose;
        const char* output;
    } cases[] = {
        {"convert --to dot a.doc", "dot", 4, false, false, ""},
        {"convert --to DOTX -j 2 a.doc", "dotx", 2, false, false, ""},
        {"convert --to=Dot -j3 -q a.doc", "dot", 3, true, false, ""},
        {"convert --to dotx --jobs 5 -v a.doc", "dotx", 5, false, true, ""},
        {"convert -o out.dot a.doc", "dot", 4, false, false, "out.dot"},
        {"convert --output=Out.DOTX a.doc", "dotx", 4, false, false, "Out.DOTX"},
        {"convert --to dot -oplain.dot a.doc", "dot", 4, false, false, "plain.dot"},
    };
    for (const auto& c : cases) {
        // Names the row in any failure below, because the loop alone would not show which line
        // failed.
        SCOPED_TRACE(c.line);
        const ParsedCommandLine parsed = parse(c.line);
        // ASSERT_EQ leaves the whole test at the first row that does not parse, so the remaining
        // fields are never compared against a failed parse.
        ASSERT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.options.to, c.to);
        EXPECT_EQ(parsed.options.jobs, c.jobs);
        EXPECT_EQ(parsed.options.quiet, c.quiet);
        EXPECT_EQ(parsed.options.verbose, c.verbose);
        EXPECT_EQ(parsed.options.output, c.output);
        // Every row must leave only a.doc as a path. This shows that values given separately, such
        // as "2" after -j or "out.dot" after -o, are taken by their option and not treated as
        // paths.
        EXPECT_EQ(parsed.options.paths, QStringList({"a.doc"}));
    }
}

TEST(CliOptions, AnOutputNameIsForOneDocumentInTheFormatItNames)
{
    // Each error is matched as a substring, so a row names only the telling part of the message.
    // The rows cover -o with more than one document, -o against --to, -o against --output-dir or
    // --shard, -o with no PATH, and -o given to list, along with bad formats, numbers and options.
    const struct {
        const char* line;
        const char* error; // a part of it
    } cases[] = {
        {"convert -o out.dot a.doc b.doc", "one document"},
        {"convert --to dotx -o out.dot a.doc", "--to is dotx"},
        {"convert --to dot -o out.doc a.doc", "a file ending in .dot or .dotx"},
        {"convert --to dot -o out.dot --output-dir d a.doc", "exclude each other"},
        {"convert --to dot -o out.dot --shard 1/2 a.doc", "exclude each other"},
        {"convert --to dot -o a.dot", "needs at least one PATH"},
        {"list -o out.dot a.doc", "-o does not apply to list"},
        {"convert --to pdf a.doc", "--to takes dot or dotx"},
        {"convert --to dot -q -v a.doc", "exclude each other"},
        {"convert --to dot -x a.doc", "unknown option \"-x\""},
        {"convert --to dot -j0 a.doc", "--jobs takes a whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The second parse in the streamed message runs only when the expectation fails, and then
        // prints the whole message beside the part that was looked for.
        EXPECT_TRUE(parse(c.line).error.contains(c.error)) << parse(c.line).error.toStdString();
    }
}

TEST(CliOptions, HelpShowsEveryOptionWithItsDefault)
{
    // Each option is looked for in both its short and long spelling, and each default as the text
    // the help prints for it.
    const QString help = usageText();
    for (const char* shown :
         {"-j, --jobs N", "-q, --quiet", "-v, --verbose", "-o, --output FILE", "(default 300)",
          "(default doc,docx,rtf,odt)", "default: the number of cores,", "(default: none)",
          "default: every document", "(default: beside the document)"})
        EXPECT_TRUE(help.contains(shown)) << shown;
    // Ties the "(default 300)" shown in the help to the timeoutSeconds the parser actually sets
    // when no timeout is given.
    EXPECT_EQ(parse("convert --to dot a.doc").options.timeoutSeconds, 300);
}

// quillore-cli run as a process.

TEST(CliOptions, OutputWritesTheOneDocumentsTemplateUnderTheNameGiven)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString memo = dir.path() + "/Memo.doc";
    ASSERT_TRUE(QFile::copy(quillore::test::samplesFolder() + "/Memo.doc", memo));
    QDir().mkpath(dir.path() + "/out");

    // The -o name may use upper case, as in ".DOT" here. The template then appears only under that
    // name, and nothing is written beside the document.
    const CliResult named = runQuilloreCli({"convert", "-o", dir.path() + "/out/Named.DOT", memo});
    EXPECT_EQ(named.exitCode, 0) << named.errText().toStdString();
    EXPECT_EQ(readDotTemplate(dir.path() + "/out/Named.DOT").error, "");
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/Memo.dot")); // nothing beside the document

    // A folder given as the one PATH with -o is refused with exit code 2, and the message says it
    // is a folder.
    const CliResult folder = runQuilloreCli({"convert", "-o", dir.path() + "/x.dot", dir.path()});
    EXPECT_EQ(folder.exitCode, 2);
    EXPECT_TRUE(folder.errText().contains("is a folder")) << folder.errText().toStdString();

    // The document itself, under another spelling of its name, is never the output.
    const QString dot = dir.path() + "/Old.dot";
    ASSERT_TRUE(QFile::copy(memo, dot));
    // The bytes are read before the run, so the last check proves the refused run left the
    // document's content unchanged, not merely in place.
    const QByteArray before = quillore::test::readAll(dot);
    // "/./Old.dot" names the same file as the document under a different string, so the program
    // has to see that the two paths lead to one file.
    const CliResult itself = runQuilloreCli({"convert", "-o", dir.path() + "/./Old.dot", dot});
    EXPECT_EQ(itself.exitCode, 2);
    EXPECT_TRUE(itself.errText().contains("the document itself")) << itself.errText().toStdString();
    EXPECT_EQ(quillore::test::readAll(dot), before);
}

TEST(CliOptions, WithoutATerminalAFailureIsPrintedOnceAfterAProgressLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::copy(quillore::test::samplesFolder() + "/Memo.doc", dir.path() + "/a.doc"));
    // A compound file cut off inside its header.
    writeFile(dir.path() + "/broken.doc", QByteArray::fromHex("d0cf11e0a1b11ae1") + "short");

    // The program's standard error is captured here rather than attached to a terminal. The folder
    // holds two documents: the good a.doc and the damaged broken.doc.
    const CliResult result = runQuilloreCli({"convert", "--to", "dot", dir.path()});
    // One failed document gives exit code 1, which is distinct from the 2 that usage errors give.
    EXPECT_EQ(result.exitCode, 1);
    const QString said = result.errText();
    // The first thing written is the progress line, and it already counts both documents found in
    // the folder.
    EXPECT_TRUE(said.startsWith("progress: 0/2 done")) << said.toStdString();
    // A count of exactly 1 checks that the failure line, with the converter's step 102, is not
    // said a second time by later progress output or by the summary.
    EXPECT_EQ(said.count("broken.doc: step 102:"), 1) << said.toStdString();
    EXPECT_TRUE(said.contains("converted 1, skipped 0, failed 1")) << said.toStdString();
}
