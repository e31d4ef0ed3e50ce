/*
 * Tests the sample-file feature. RecordSampleList stores the sample files' full paths, joined with
 * '|' and scrambled with a key, in the Snapshot setting. loadSamplesCommand unscrambles that
 * record and appends each file that still exists and is not already an identical row. It then asks
 * whether to open the samples folder. The fixture points the program folder at a temporary
 * directory and clears settings for each test, and ScriptedPrompts answers message boxes from a
 * queue. Separate tests pin ScrambleText and UnscrambleText, along with the user's own copy used
 * when the program folder cannot be written.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "TestSeams.h"
#include "core/AppTitle.h"
#include "core/Prompts.h"
#include "core/Settings.h"
#include "discovery/SampleFiles.h"
#include "platform/AppError.h"
#include "platform/ProgramFolder.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

using namespace quillore;
using quillore::test::native;
using quillore::test::ScriptedPrompts;
using quillore::test::VectorJobList;
using quillore::test::writeFile;

namespace {

// Compared word for word with what the prompt received, so this text must match the question the
// command asks.
const QString Question = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?");
// The scramble key the tests expect; snapshot() and the hand-worked scrambled strings depend on
// it.
const QString Key = QStringLiteral("quintral");

class SampleFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears the settings first, so a Snapshot left by another test cannot leak into this one.
        test::clearSettings();
        setProgramFolder(m_program.path());
    }
    // Resets the program folder, so later tests do not see a temporary directory that has been
    // deleted.
    void TearDown() override { setProgramFolder(QString()); }

    // The program's folder and its samples as the program names them: in this system's form.
    QString samples() const { return native(m_program.path() + "/Samples"); }
    // Returns the path in native form, because that is the form the stored record and the rows are
    // compared in.
    QString sample(const QString& name) { return native(writeFile(samples() + '/' + name)); }
    QString snapshot() const { return UnscrambleText(GetSetting(SettingKey::Snapshot), Key); }

    // Presses the button, answering the question.
    void press(MessageBoxAnswer answer = MessageBoxAnswer::No)
    {
        // The answer is queued before the call, because the question is asked during
        // loadSamplesCommand.
        prompts.messageAnswers.push_back(answer);
        loadSamplesCommand(list);
    }

    QTemporaryDir m_program;
    ScriptedPrompts prompts;
    VectorJobList list;
};

} // namespace

// The expected order is agenda, Letter, Memo: files in name order by capitals, and the subfolder
// Folder is left out.
TEST_F(SampleFilesTest, RecordsTheSamplesFullPathsScrambled)
{
    const QString letter = sample("Letter.docx");
    const QString agenda = sample("agenda.rtf");
    const QString memo = sample("Memo.doc");
    QDir(samples()).mkdir("Folder");
    RecordSampleList();
    const QString stored = GetSetting(SettingKey::Snapshot);
    // Shows that the stored record is scrambled and not plain text.
    EXPECT_FALSE(stored.contains("Samples")); // not readable at a glance
    EXPECT_EQ(UnscrambleText(stored, Key), agenda + '|' + letter + '|' + memo);
}

TEST_F(SampleFilesTest, NoSamplesRecordsTheEmptyText)
{
    RecordSampleList(); // no Samples folder at all
    // Both a missing folder and an empty one store the empty text instead of leaving the setting
    // absent. The "absent" default is what tells the two apart.
    EXPECT_EQ(GetSetting(SettingKey::Snapshot, "absent"), "");
    QDir(m_program.path()).mkdir("Samples");
    RecordSampleList();
    EXPECT_EQ(GetSetting(SettingKey::Snapshot, "absent"), "");
}

// Records a, b and c, then deletes b. a is already a row with the same text, while C.RTF differs
// only in case, so the first press adds c alone. The second press adds nothing, and each press
// still asks the question.
TEST_F(SampleFilesTest, AddsEachExistingSampleOnceAndAlwaysAsks)
{
    const QString a = sample("a.doc");
    const QString b = sample("b.odt");
    const QString c = sample("c.rtf");
    RecordSampleList();
    QFile::remove(b);
    // Listed by hand with the same text: not again; differing in case: still added.
    list.rows << a << QString(c).replace("c.rtf", "C.RTF");

    press();
    EXPECT_EQ(list.rows, QStringList({a, QString(c).replace("c.rtf", "C.RTF"), c}));
    press();
    EXPECT_EQ(list.rowCount(), 3);

    ASSERT_EQ(prompts.messages(), QStringList({Question, Question}));
    EXPECT_EQ(prompts.calls[0].style, MessageBoxStyle::YesNo);
    EXPECT_EQ(prompts.calls[0].caption, applicationTitle());
    // Two calls means two questions and no folder opened, since "No" was the answer.
    EXPECT_EQ(prompts.calls.size(), 2u); // "No" opens nothing
}

TEST_F(SampleFilesTest, YesOpensTheSamplesFolder)
{
    // With no record, "Yes" still opens the folder, and the open is the second prompt call, after
    // the question.
    press(MessageBoxAnswer::Yes); // nothing recorded: nothing added, still asked
    EXPECT_TRUE(list.rows.isEmpty());
    ASSERT_EQ(prompts.calls.size(), 2u);
    EXPECT_EQ(prompts.calls[1].kind, test::PromptCall::OpenFolder);
    EXPECT_EQ(prompts.calls[1].text, samples());
}

TEST_F(SampleFilesTest, PathsBeyondWindows1252SurviveTheRecord)
{
    // In listing order: Cyrillic, then CJK, then the emoji's surrogates.
    const QString names[] = {QStringLiteral("\u041f\u0438\u0441\u044c\u043c\u043e \u20ac.doc"),
                             QStringLiteral("\u65e5\u672c\u8a9e.docx"),
                             QStringLiteral("\U0001F600 smile.rtf")};
    QStringList paths;
    for (const QString& name : names)
        paths << sample(name);
    RecordSampleList();
    press();
    // Rows must equal the native paths exactly, so scrambling and unscrambling keep every code
    // unit.
    EXPECT_EQ(list.rows, paths);
}

TEST_F(SampleFilesTest, AFailureIsReportedUnderStep100AndAsksNothing)
{
    // A record too long to unscramble.
    SaveSetting(SettingKey::Snapshot, QString(32768, QLatin1Char('x')));
    // No answer is queued here; the command is expected to ask no question after the failure.
    loadSamplesCommand(list);
    EXPECT_EQ(prompts.reportLines(),
              QStringList{"in Tamsel2021/08/31.Form1.PushButton5_Click at line 100"});
    EXPECT_EQ(prompts.messages().size(), 1); // the report only, no question
}

TEST(Scramble, AsciiTextsGiveTheClassicCharacters)
{
    // Worked by hand from the Windows-1252 table: "C" (67) + "q" (113) = 180 = U+00B4, ...;
    // "!" + "q" = 146 is the right single quote, " " + "a" = 129 the undefined code kept as
    // U+0081, and the ninth character takes the key's first letter again.
    EXPECT_EQ(ScrambleText("C:\\x.doc", Key),
              QStringLiteral("\u00b4\u00af\u00c5\u00e6\u00a2\u00d6\u00d0\u00cf"));
    EXPECT_EQ(ScrambleText("!bcdef zz", Key),
              QStringLiteral("\u2019\u00d7\u00cc\u00d2\u00d9\u00d8\u0081\u00e6\u00eb"));
    EXPECT_EQ(UnscrambleText(QStringLiteral("\u2019\u00d7\u00cc\u00d2\u00d9\u00d8\u0081\u00e6"
                                            "\u00eb"),
                             Key),
              "!bcdef zz");
    // Empty text scrambles and unscrambles to empty text.
    EXPECT_EQ(ScrambleText("", Key), "");
    EXPECT_EQ(UnscrambleText("", Key), "");
}

TEST(Scramble, RoundTripsEveryText)
{
    // Code 0 is left out; codes 1–255 together reach every one-byte value before scrambling.
    QString allBytes; // every Latin-1 character wraps past 255 somewhere under some key
    for (int c = 1; c < 256; ++c)
        allBytes += QChar(c);
    const QString texts[] = {
        QStringLiteral("/opt/quillore/Samples/Letter.doc|/opt/quillore/Samples/Memo.rtf"),
        QStringLiteral("C:\\Program Files\\Quillore\\Samples\\Caf\u00e9 \u20ac\u2019.doc"),
        QStringLiteral("/home/\u0434\u043e\u043a/\u65e5\u672c/\U0001F600.odt"),
        allBytes,
    };
    // Three keys are used: the real one, a one-character key and a key at code 255, so wrapping is
    // covered from every side.
    for (const QString& key : {Key, QStringLiteral("\u00ff"), QStringLiteral("k")}) {
        for (const QString& text : texts) {
            const QString scrambled = ScrambleText(text, key);
            // One scrambled character per UTF-8 byte: "é" gives two, and the emoji gives four.
            EXPECT_EQ(scrambled.size(), text.toUtf8().size());
            EXPECT_EQ(UnscrambleText(scrambled, key), text);
        }
    }
}

TEST(Scramble, LongTextsOverflow)
{
    // 32767 characters are the most that scramble; one more must throw AppError with Overflow.
    EXPECT_NO_THROW(ScrambleText(QString(32767, 'a'), Key));
    try {
        ScrambleText(QString(32768, 'a'), Key);
        ADD_FAILURE() << "no overflow";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), errnum::Overflow);
    }
}

TEST_F(SampleFilesTest, AnInstalledCopyRecordsLoadsAndOpensTheUsersOwnCopy)
{
    sample("Letter.docx");
    sample("Memo.doc");
    // The user's copy lives under Qt's per-application data location.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString copy = native(data + "/Samples");
    // Removes any copy left by an earlier run, so the copy is made fresh in this test.
    QDir(copy).removeRecursively();
    struct Case {
        bool programFolderWritable;
        QString expected;
    };
    // If the program folder can be written, its own Samples folder is used; otherwise the files
    // are copied to the user's folder, and the record, the rows and the opened folder all use that
    // copy.
    for (const Case& c : {Case{true, samples()}, Case{false, copy}}) {
        SCOPED_TRACE(c.programFolderWritable);
        test::clearSettings();
        list.rows.clear();
        prompts.calls.clear();
        // As root every folder can be written, so the test says which one cannot.
        setFolderWritableTest(
            [&](const QString& folder) { return c.programFolderWritable || folder != samples(); });
        EXPECT_EQ(samplesFolder(), c.expected);
        RecordSampleList();
        const QString letter = native(c.expected + "/Letter.docx");
        const QString memo = native(c.expected + "/Memo.doc");
        EXPECT_EQ(snapshot(), letter + '|' + memo);
        press(MessageBoxAnswer::Yes);
        EXPECT_EQ(list.rows, QStringList({letter, memo}));
        ASSERT_EQ(prompts.calls.size(), 2u);
        EXPECT_EQ(prompts.calls[1].kind, test::PromptCall::OpenFolder);
        EXPECT_EQ(prompts.calls[1].text, c.expected);
        // Restores the real check before the next case or test.
        setFolderWritableTest(nullptr);
    }
    // The copy is made once: a sample the user removed from it stays removed.
    QFile::remove(copy + "/Memo.doc");
    setFolderWritableTest([&](const QString& folder) { return folder != samples(); });
    EXPECT_EQ(samplesFolder(), copy);
    EXPECT_FALSE(QFileInfo::exists(copy + "/Memo.doc"));
    setFolderWritableTest(nullptr);
    // Removes the copy, since it lives outside the temporary directories.
    QDir(copy).removeRecursively();
}
