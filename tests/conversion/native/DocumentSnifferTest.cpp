/*
 * Checks that sniffing a document by its name and bytes gives the expected verdict. A package or
 * RTF name whose content fits gets a filter name. Word 97-2003 names and unrelated names get no
 * claim, so the office program's own detection runs. Damaged bytes get a description instead. Each
 * case's bytes are built in memory with the shared helpers for compound files, zip packages and
 * Word streams, then passed both to sniffBytes and, once written to disk, to sniffDocument, and
 * both results must match the table. A second test runs sniffDocument over an optional corpus of
 * real-world files and is skipped when no corpus folder is found.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "conversion/native/DocumentSniffer.h"
#include "conversion/native/OoxmlPackage.h"
#include "support/NativeTestFiles.h"
#include "support/TestEnvironment.h"

using namespace quillore;
using namespace quillore::test;

TEST(DocumentSniffer, PackageNamesGetTheirFilterWordNamesTheOfficeDetectionAndDamageIsRefused)
{
    // Holds the scratch zip files that buildZip writes and, under "s/", the copies that
    // sniffDocument reads; all of it is removed when the test ends.
    QTemporaryDir dir;
    const QByteArray doc = wordDocument(0x0000).bytes;
    // These three streams differ from each other only in the first two arguments given to
    // wordStream, so each one checks that a different header still yields no claim under a Word
    // name.
    const QByteArray word95 =
        buildCfb({{{"WordDocument"}, wordStream(0xA5DC, 104, 0, 1500)}}).bytes;
    const QByteArray word6 = buildCfb({{{"WordDocument"}, wordStream(0xA5DC, 101, 0, 1500)}}).bytes;
    // Word 95 as the Chinese, Japanese and Korean editions wrote it.
    const QByteArray asianWord95 =
        buildCfb({{{"WordDocument"}, wordStream(0xA699, 104, 0, 1500)}}).bytes;
    // A compound file with no WordDocument stream at all; under a .doc name it must still reach
    // the office program rather than be refused.
    const QByteArray noWord = buildCfb({{{"Workbook"}, QByteArray(5000, 'w')}}).bytes;
    // An encrypted package is a compound file rather than a zip, yet under a .docx name the table
    // expects it to match the Word 2007 filter.
    const QByteArray encrypted = buildCfb({{{"EncryptionInfo"}, QByteArray(200, 'e')},
                                           {{"EncryptedPackage"}, QByteArray(5000, 'p')}})
                                     .bytes;
    const QByteArray wordPerfect =
        QByteArray("\xFFWPC\x10\x00\x00\x00\x01\x0A", 10) + QByteArray(200, 'w');
    // Each package gets its own zip path inside the temporary folder, so the builds do not
    // overwrite one another.
    const QByteArray docx = buildZip(dir.filePath("a.zip"), wordPackage(ooxml::DocumentType));
    const QByteArray dotx = buildZip(dir.filePath("b.zip"), wordPackage(ooxml::TemplateType));
    const QByteArray docm =
        buildZip(dir.filePath("c.zip"),
                 wordPackage("application/vnd.ms-word.document.macroEnabled.main+xml"));
    const QByteArray odt = buildZip(dir.filePath("d.zip"),
                                    {{"mimetype", "application/vnd.oasis.opendocument.text", true},
                                     {"content.xml", "<office:document-content/>"}});
    const QByteArray ott =
        buildZip(dir.filePath("e.zip"),
                 {{"mimetype", "application/vnd.oasis.opendocument.text-template", true},
                  {"content.xml", "<office:document-content/>"}});
    const QByteArray ods =
        buildZip(dir.filePath("f.zip"),
                 {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", true},
                  {"content.xml", "<office:document-content/>"}});
    // Entry 2 is stored uncompressed so that its text appears as plain bytes in the archive;
    // flipping one of those bytes leaves the zip structure intact but breaks that entry's
    // checksum.
    QList<ZipEntry> broken = wordPackage(ooxml::DocumentType);
    broken[2].stored = true;
    QByteArray badCrc = buildZip(dir.filePath("g.zip"), broken);
    // indexOf finds the first occurrence of the text, which lies in the stored entry's data;
    // replacing one byte there is enough to make the CRC disagree.
    badCrc[badCrc.indexOf("Hello templates")] = 'J';
    const QByteArray rtf = "{\\rtf1\\ansi Hello}";
    // The UTF-8 byte order mark and the leading spaces make sure markup is still recognised when
    // it does not start at byte 0.
    const QByteArray html = "\xEF\xBB\xBF  <!DOCTYPE HTML><html><body>Hi</body></html>";
    const QByteArray xml2003 = "<?xml version=\"1.0\"?><?mso-application progid=\"Word.Document\"?>"
                               "<w:wordDocument xmlns:w=\"urn:x\"/>";
    const QByteArray text = "A short note that someone named .odt, long enough to be more than "
                            "a stub of a file.";
    // A MIME multipart header wrapping an HTML part, with CRLF line ends, as a web archive saved
    // under a .doc name would look.
    const QByteArray mhtml = "MIME-Version: 1.0\r\nContent-Type: multipart/related; "
                             "boundary=\"----=_NextPart\"\r\n\r\n------=_NextPart\r\n"
                             "Content-Type: text/html\r\n\r\n<html><body>Hi</body></html>\r\n";
    using V = Sniffed::Verdict;
    // filterOrText is the exact filter expected for Matches; for any other verdict it is a
    // substring that must occur in the description. An empty string is found in any description,
    // so it asserts nothing beyond the verdict.
    const struct {
        const char* name;
        QByteArray bytes;
        V verdict;
        const char* filterOrText;
    } cases[] = {
        // Package and RTF names: the filter for what the content is, or damage.
        {"a.docx", docx, V::Matches, "MS Word 2007 XML"},
        {"a.dotx", dotx, V::Matches, "MS Word 2007 XML Template"},
        {"a.docm", docm, V::Matches, "MS Word 2007 XML VBA"},
        {"a.odt", odt, V::Matches, "writer8"},
        {"a.ott", ott, V::Matches, "writer8_template"},
        {"a.rtf", rtf, V::Matches, "Rich Text Format"},
        {"a.docx", encrypted, V::Matches, "MS Word 2007 XML"},
        {"a.docx", docx.left(5), V::Damaged, "is damaged"},
        {"a.docx", "x", V::Damaged, "only 1 byte long"},
        {"a.rtf", "{\\rt", V::Damaged, "only 4 bytes long"},
        {"a.odt", text, V::Damaged, "neither a Word, an RTF nor an OpenDocument"},
        {"a.odt", ods, V::Damaged, "no text document"},
        {"a.docx", badCrc, V::Damaged, "checksum"},
        // Word names: the office program's own detection, whatever the content, unless it
        // is plainly damaged.
        {"a.doc", doc, V::NoClaim, ""},
        {"a.dot", doc, V::NoClaim, ""},
        {"a.DOC", word95, V::NoClaim, ""},
        {"a.doc", word6, V::NoClaim, ""},
        {"a.doc", asianWord95, V::NoClaim, ""},
        {"a.doc", docx, V::NoClaim, ""}, // a new file under the old name
        {"a.doc", rtf, V::NoClaim, ""},
        {"a.doc", html, V::NoClaim, ""},
        {"a.doc", mhtml, V::NoClaim, ""},
        {"a.doc", xml2003, V::NoClaim, ""},
        {"a.doc", wordPerfect, V::NoClaim, ""},
        {"a.doc", text, V::NoClaim, ""},
        {"a.doc", noWord, V::NoClaim, ""},
        {"a.doc", QByteArray(), V::Damaged, "it is empty"},
        {"a.doc", doc.left(1), V::Damaged, "only 1 byte long, too short for a Word 97-2003"},
        {"a.dot", doc.left(7), V::Damaged, "only 7 bytes long"},
        {"a.doc", "PK\x03", V::Damaged, "too short for a Word 2007 or OpenDocument package"},
        {"a.dot", doc.left(600), V::Damaged, "is damaged"},
        {"a.doc", badCrc, V::Damaged, "checksum"},
        // Other names make no claim.
        {"a.txt", text, V::NoClaim, ""},
        {"a.htm", doc.left(3), V::NoClaim, ""},
        {"noextension", QByteArray("x"), V::NoClaim, ""},
    };
    // Every case runs twice, once on the bytes and once through a file, so both entry points must
    // reach the same verdict.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.bytes.size()) + " bytes");
        const Sniffed fromBytes = sniffBytes(c.name, span(c.bytes));
        // The file keeps the case's name, including its extension and letter case such as "a.DOC",
        // so sniffDocument sees the same name that sniffBytes got.
        const QString path = writeFile(dir.filePath("s/") + c.name, c.bytes);
        const Sniffed fromFile = sniffDocument(path.toStdString());
        // The same expectations are applied to both results, and a failure message shows which
        // description was returned.
        for (const Sniffed& s : {fromBytes, fromFile}) {
            EXPECT_EQ(s.verdict, c.verdict);
            if (c.verdict == V::Matches) {
                EXPECT_EQ(s.filter, c.filterOrText);
            } else {
                EXPECT_NE(s.description.find(c.filterOrText), std::string::npos) << s.description;
            }
        }
    }
}

TEST(DocumentSniffer, RealDocumentsReachTheOfficeProgramUnlessDamaged)
{
    // The corpus is optional: an empty path means no folder of real-world documents was found, and
    // the test is skipped rather than failed.
    const QString corpus = corpusFolder();
    if (corpus.isEmpty())
        GTEST_SKIP() << "no corpus of real-world documents beside the project";
    using V = Sniffed::Verdict;
    const struct {
        const char* name;
        V verdict;
        const char* says;
    } cases[] = {
        {"tika_testWordPerfect_42.doc", V::NoClaim, ""},
        {"tika_testWORDML_tableInsideParagraph.doc", V::NoClaim, ""}, // Word 2003 XML
        {"poi_Word95.doc", V::NoClaim, ""},
        {"poi_cn.orthodox.www_divenbog_APRIL_30-APRIL.DOC", V::NoClaim, ""}, // Word 6
        {"poi_Fuzzed.doc", V::NoClaim, ""},
        {"nwe_badfile-01-bad-header.doc", V::Damaged, "is damaged"},
        {"tika_testWORD_truncated.docx", V::Damaged, "table of contents"},
        {"tika_testODTnotaZipFile.odt", V::Damaged, "only 24 bytes long"},
        // OpenDocument packages whose .xml names hold encrypted, empty or DTD-headed parts.
        {"tika_testODTEncrypted.odt", V::Matches, ""},
        {"tika_testOpenOffice2.odt", V::Matches, ""},
        {"tika_testODTMacro.odt", V::Matches, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = corpus + "/" + c.name;
        // Corpus files are looked up by their exact names, so a renamed or absent file skips the
        // test instead of reporting a wrong verdict.
        if (!QFileInfo::exists(path))
            GTEST_SKIP() << "the corpus lacks " << c.name;
        const Sniffed sniffed = sniffDocument(path.toStdString());
        EXPECT_EQ(sniffed.verdict, c.verdict) << sniffed.description;
        // For the three Matches cases, says is empty, so only the verdict is really checked for
        // them.
        EXPECT_NE(sniffed.description.find(c.says), std::string::npos) << sniffed.description;
    }
}
