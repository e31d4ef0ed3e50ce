#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "conversion/native/DocumentSniffer.h"
#include "conversion/native/OoxmlPackage.h"
#include "support/NativeTestFiles.h"
#include "support/TestEnvironment.h"

using namespace quillore;
using namespace quillore::test;

TEST(DocumentSniffer, TheContentDecidesTheFilterAndAClaimItDoesNotMeetIsDamage)
{
    QTemporaryDir dir;
    const QByteArray doc = wordDocument(0x0000).bytes;
    const QByteArray word95 =
        buildCfb({{{"WordDocument"}, wordStream(0xA5DC, 104, 0, 1500)}}).bytes;
    const QByteArray word6 = buildCfb({{{"WordDocument"}, wordStream(0xA5DC, 101, 0, 1500)}}).bytes;
    const QByteArray noWord = buildCfb({{{"Workbook"}, QByteArray(5000, 'w')}}).bytes;
    const QByteArray encrypted = buildCfb({{{"EncryptionInfo"}, QByteArray(200, 'e')},
                                           {{"EncryptedPackage"}, QByteArray(5000, 'p')}})
                                     .bytes;
    const QByteArray wordPerfect =
        QByteArray("\xFFWPC\x10\x00\x00\x00\x01\x0A", 10) + QByteArray(200, 'w');
    const QByteArray docx = buildZip(dir.filePath("a.zip"), wordPackage(ooxml::kDocumentType));
    const QByteArray dotx = buildZip(dir.filePath("b.zip"), wordPackage(ooxml::kTemplateType));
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
    QList<ZipEntry> broken = wordPackage(ooxml::kDocumentType);
    broken[2].stored = true;
    QByteArray badCrc = buildZip(dir.filePath("g.zip"), broken);
    badCrc[badCrc.indexOf("Hello templates")] = 'J';
    const QByteArray rtf = "{\\rtf1\\ansi Hello}";
    const QByteArray html = "\xEF\xBB\xBF  <!DOCTYPE HTML><html><body>Hi</body></html>";
    const QByteArray xml2003 = "<?xml version=\"1.0\"?><?mso-application progid=\"Word.Document\"?>"
                               "<w:wordDocument xmlns:w=\"urn:x\"/>";
    const QByteArray text = "A short note that someone named .odt, long enough to be more than "
                            "a stub of a file.";
    using V = Sniffed::Verdict;
    const struct {
        const char* name;
        QByteArray bytes;
        V verdict;
        const char* filterOrText;
    } cases[] = {
        {"a.doc", doc, V::Matches, "MS Word 97"},
        {"a.dot", doc, V::Matches, "MS Word 97"},
        {"a.DOC", word95, V::Matches, "MS Word 95"},
        {"a.doc", word6, V::Matches, "MS WinWord 6.0"},
        {"a.docx", docx, V::Matches, "MS Word 2007 XML"},
        {"a.doc", docx, V::Matches, "MS Word 2007 XML"}, // a new file under the old name
        {"a.dotx", dotx, V::Matches, "MS Word 2007 XML Template"},
        {"a.docm", docm, V::Matches, "MS Word 2007 XML VBA"},
        {"a.odt", odt, V::Matches, "writer8"},
        {"a.ott", ott, V::Matches, "writer8_template"},
        {"a.rtf", rtf, V::Matches, "Rich Text Format"},
        {"a.doc", rtf, V::Matches, "Rich Text Format"},
        {"a.doc", html, V::Matches, "HTML (StarWriter)"},
        {"a.doc", xml2003, V::Matches, "MS Word 2003 XML"},
        {"a.docx", encrypted, V::Matches, "MS Word 2007 XML"},
        {"a.doc", wordPerfect, V::Matches, "WordPerfect"},
        {"a.doc", QByteArray(), V::Damaged, "it is empty"},
        {"a.doc", doc.left(1), V::Damaged, "only 1 bytes"},
        {"a.dot", doc.left(7), V::Damaged, "is damaged"},
        {"a.docx", docx.left(5), V::Damaged, "is damaged"},
        {"a.rtf", "{\\rt", V::Damaged, "only 4 bytes"},
        {"a.odt", text, V::Damaged, "neither a Word, an RTF nor an OpenDocument"},
        {"a.odt", ods, V::Damaged, "no text document"},
        {"a.doc", noWord, V::Damaged, "without a Word document"},
        {"a.docx", badCrc, V::Damaged, "checksum"},
        {"a.txt", text, V::NoClaim, ""},
        {"a.htm", doc.left(3), V::NoClaim, ""},
        {"noextension", QByteArray("x"), V::NoClaim, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.bytes.size()) + " bytes");
        const Sniffed fromBytes = sniffBytes(c.name, span(c.bytes));
        const QString path = writeFile(dir.filePath("s/") + c.name, c.bytes);
        const Sniffed fromFile = sniffDocument(path.toStdString());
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
