// What a user reads when LibreOffice refuses a document or a template: the cause in words and
// the name of the document or template, never the office's internals or our temporary's name.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "conversion/office/LibreOfficeShared.h"
#include "support/TestEnvironment.h"

using namespace quillore;
using quillore::test::native;
using quillore::test::writeFile;

// Each office message names our temporary and the office's source lines. The text built from it
// names the target instead and gives a cause.
TEST(OfficeFailureTexts, TheOfficesCodesBecomeTheCauseInWords)
{
    const QString target = "/home/ann/Letters/Report.dot";
    // A hidden temporary beside the target, written as a URL; its name must not reach the user.
    const QString temporary = "file:///home/ann/Letters/.~ql000015e00000.tmp";
    struct Case {
        QString message;
        QString expected;
    };
    // The first three carry the office's error code, from which the cause follows; the third and
    // the blank fourth end with the same generic cause.
    const Case stores[] = {
        {"SfxBaseModel::impl_store <" + temporary +
             "> failed: 0x507(Error Area:Io Class:Access Code:7) at "
             "./sfx2/source/doc/sfxbasemodel.cxx:3207 at ./sfx2/source/doc/sfxbasemodel.cxx:1783",
         "Cannot write \"/home/ann/Letters/Report.dot\": permission denied"},
        {"SfxBaseModel::impl_store <" + temporary +
             "> failed: 0x11b(Error Area:Io Class:Abort Code:27) at "
             "./sfx2/source/doc/sfxbasemodel.cxx:3207",
         "Cannot write \"/home/ann/Letters/Report.dot\": the disk is full"},
        {"SfxBaseModel::impl_store <" + temporary +
             "> failed: 0xc10(Error Area:Io Class:Write Code:16) at ./sfx2/source/doc/x.cxx:1",
         "Cannot write \"/home/ann/Letters/Report.dot\": LibreOffice could not write it"},
        {" ", "Cannot write \"/home/ann/Letters/Report.dot\": LibreOffice could not write it"},
    };
    for (const Case& c : stores) {
        SCOPED_TRACE(c.message.toStdString());
        const QString text = officeText::storeFailure(target, c.message);
        EXPECT_EQ(text, native(c.expected));
        // ".~ql" begins the names of our temporaries.
        EXPECT_FALSE(text.contains(".~ql"));
    }
    // The document named is the path passed in. Messages that carry no code still give a cause.
    const Case loads[] = {
        {"Unsupported URL <file:///home/ann/a.docx>: \"type detection failed\"",
         "Cannot open \"/home/ann/a.docx\": LibreOffice cannot load it"},
        {"SfxBaseModel::impl_load failed: 0x20d(Error Area:Io Class:NotExists Code:13)",
         "Cannot open \"/home/ann/a.docx\": it does not exist"},
        {"The document is encrypted and no password was given",
         "Cannot open \"/home/ann/a.docx\": the document is password-protected"},
    };
    for (const Case& c : loads) {
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_EQ(officeText::loadFailure("/home/ann/a.docx", c.message), native(c.expected));
    }
    // A crash has no message; only the document is named.
    EXPECT_EQ(officeText::crashedOn("/home/ann/a.docx"),
              native("Cannot convert \"/home/ann/a.docx\": the office program crashed on it."));
}

// A lock file the office left beside a temporary of ours that is gone goes; a user's own lock
// files, and one beside a temporary still being written, stay.
TEST(OfficeLockFiles, OnlyOursWhoseTemporaryIsGoneAreSwept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();
    // A lock of ours whose temporary is missing: swept.
    writeFile(folder + "/.~lock..~ql0000a1b20001.tmp#");
    // This temporary still exists, so its lock stays.
    writeFile(folder + "/.~ql0000a1b20002.tmp");
    writeFile(folder + "/.~lock..~ql0000a1b20002.tmp#");
    // A user's own lock beside their document stays.
    writeFile(folder + "/.~lock.Report.docx#");
    writeFile(folder + "/Report.docx");
    sweepOfficeLockFiles(folder);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({".~lock..~ql0000a1b20002.tmp#", ".~lock.Report.docx#",
                           ".~ql0000a1b20002.tmp", "Report.docx"}));
}
