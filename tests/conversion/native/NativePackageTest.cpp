/*
 * Tests turning a Word package, which is a zip, into a template, and the words the package reader
 * uses when it rejects damage. wordPackage from the test support gives an entry list in which
 * index 0 is [Content_Types].xml, 1 is the root relationships and 2 is the main part. buildZip
 * writes that list to disk and returns the bytes. libzip is used directly to read results back
 * entry by entry, so that stored bytes can be compared. The cases cover what changes in a
 * template, how the main part is found, which malformed, duplicate, oversized or tampered packages
 * fail, and which encodings are accepted.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include "conversion/native/NativeEngine.h"
#include "conversion/native/OoxmlPackage.h"
#include "conversion/native/PackageXml.h"
#include "support/NativeTestFiles.h"
#include "support/TestEnvironment.h"

using namespace quillore;
using namespace quillore::test;
using quillore::ooxml::OoxmlPackage;

namespace {

// One zip entry as libzip reports it, with its compression method, its stored bytes and its
// unpacked content.
struct StoredEntry {
    QString name;
    int method;
    QByteArray raw; // as stored: compressed bytes
    QByteArray data;
};

// Every entry of a zip, in order, with its stored bytes and its content.
QList<StoredEntry> entriesOf(const QByteArray& bytes)
{
    // The buffer source is created with freep 0, so it does not take ownership of the bytes, and
    // they must outlive the archive. ZIP_CHECKCONS asks libzip to check the archive's consistency
    // when it is opened.
    QList<StoredEntry> out;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src =
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    // When opening fails the source is still owned here and must be freed; after a successful
    // open, zip_close releases it.
    if (!za) {
        zip_source_free(src);
        ADD_FAILURE() << "not a readable zip: " << zip_error_strerror(&error);
        return out;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        StoredEntry e{QString::fromUtf8(st.name), st.comp_method, {}, {}};
        // Each entry is read twice: with ZIP_FL_COMPRESSED for the bytes exactly as stored, and
        // with no flags for the unpacked content. The buffer sizes come from the entry's stat.
        for (const zip_flags_t flags : {zip_flags_t(ZIP_FL_COMPRESSED), zip_flags_t(0)}) {
            QByteArray& target = flags ? e.raw : e.data;
            target.resize(qsizetype(flags ? st.comp_size : st.size));
            zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), flags);
            EXPECT_EQ(zip_fread(f, target.data(), zip_uint64_t(target.size())), target.size());
            zip_fclose(f);
        }
        out << e;
    }
    zip_close(za);
    return out;
}

// Sets a 16-bit field in both headers (local and central) of the entry with that name.
void patchHeaders(QByteArray& zip, const QByteArray& name, int localField, int centralField,
                  quint16 value)
{
    // Reads a little-endian 16-bit value, the byte order of zip header fields.
    const auto u16 = [&](qsizetype at) {
        return int(quint8(zip[at])) | int(quint8(zip[at + 1])) << 8;
    };
    // Scans every PK signature. A local header keeps its name length at offset 26 and its name at
    // 30, while a central header keeps them at 28 and 46, so matching the name picks out the right
    // entry in both tables.
    for (qsizetype p = 0; (p = zip.indexOf("PK", p)) >= 0; p += 2) {
        if (zip.mid(p, 4) == QByteArray("PK\3\4", 4) && zip.mid(p + 30, u16(p + 26)) == name)
            putU16(zip, p + localField, value);
        if (zip.mid(p, 4) == QByteArray("PK\1\2", 4) && zip.mid(p + 46, u16(p + 28)) == name)
            putU16(zip, p + centralField, value);
    }
}

// toTemplate returns its bytes in its own container, and they are copied into a QByteArray here
// for comparison.
QByteArray templateOf(const QByteArray& package)
{
    const auto bytes = OoxmlPackage(span(package)).toTemplate();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

} // namespace

TEST(NativePackage, OnlyTheContentTypesPartChangesAndNothingIsRecompressed)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QList<ZipEntry> entries;
    };
    // Three variants of one package: the main type given only by a Default, the content types
    // stored uncompressed, and the content types moved to the end of the zip.
    QList<ZipEntry> defaultOnly = wordPackage(ooxml::DocumentType);
    defaultOnly[0].data = contentTypes(ooxml::DocumentType, false).toUtf8();
    QList<ZipEntry> storedTypes = wordPackage(ooxml::DocumentType);
    storedTypes[0].stored = true;
    QList<ZipEntry> typesLast = wordPackage(ooxml::DocumentType);
    typesLast.move(0, typesLast.size() - 1);
    const Case cases[] = {
        {"override", wordPackage(ooxml::DocumentType)},
        {"main type only from a Default", defaultOnly},
        {"stored content types", storedTypes},
        {"content types last", typesLast},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray source = buildZip(dir.filePath("a.docx"), c.entries);
        const OoxmlPackage package(span(source));
        ASSERT_EQ(package.mainKind(), OoxmlPackage::MainKind::Document);
        EXPECT_EQ(package.mainPart(), "/word/document.xml");

        const QList<StoredEntry> before = entriesOf(source);
        const QList<StoredEntry> after = entriesOf(templateOf(source));
        ASSERT_EQ(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            SCOPED_TRACE(before[i].name.toStdString());
            EXPECT_EQ(after[i].name, before[i].name);
            EXPECT_EQ(after[i].method, before[i].method);
            // Every other entry must keep its stored bytes exactly, which shows it was copied as
            // stored and not recompressed. The content types entry keeps only its name and its
            // method.
            if (before[i].name != "[Content_Types].xml") {
                EXPECT_EQ(after[i].raw, before[i].raw);
            }
        }
        // Finds the index of the content types entry, which differs in the case that moves it
        // last.
        const int types =
            int(std::find_if(before.begin(), before.end(),
                             [](const StoredEntry& e) { return e.name == "[Content_Types].xml"; }) -
                before.begin());
        QByteArray expected = before[types].data;
        // When the main type came only from a Default, the expected text leaves the Default alone
        // and adds an Override for the main part just before the closing root tag. Otherwise the
        // document type is swapped for the template type where it stands.
        if (expected.contains(ooxml::DocumentType) && QByteArray(c.name).startsWith("main type"))
            expected.replace(
                "</Types>", QByteArray("<Override PartName=\"/word/document.xml\" ContentType=\"") +
                                ooxml::TemplateType + "\"/></Types>");
        else
            expected.replace(ooxml::DocumentType, ooxml::TemplateType);
        EXPECT_EQ(after[types].data, expected);
        EXPECT_EQ(OoxmlPackage(span(templateOf(source))).mainKind(),
                  OoxmlPackage::MainKind::Template);
    }
}

TEST(NativePackage, RecognisesTheMainPartFromTheRootRelationship)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        const char* mainType;
        const char* target;
        NativeInspection::Kind kind;
        bool isTemplate;
    };
    const Case cases[] = {
        {"document", ooxml::DocumentType, "word/document.xml", NativeInspection::Kind::WordPackage,
         false},
        {"template", ooxml::TemplateType, "/word/document.xml", NativeInspection::Kind::WordPackage,
         true},
        {"macro document", "application/vnd.ms-word.document.macroEnabled.main+xml",
         "word/document.xml", NativeInspection::Kind::Other, false},
        {"macro template", "application/vnd.ms-word.template.macroEnabledTemplate.main+xml",
         "./word/document.xml", NativeInspection::Kind::Other, false},
        {"spreadsheet",
         "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
         "word/document.xml", NativeInspection::Kind::Other, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<ZipEntry> entries = wordPackage(c.mainType);
        // The root relationship target appears as relative, absolute and ./ forms, and each must
        // lead to /word/document.xml. The content type then decides the kind: only the plain
        // document and template types count as a Word package, while macro-enabled and spreadsheet
        // types are Other.
        entries[1].data = rootRels(c.target).toUtf8();
        const QByteArray bytes = buildZip(dir.filePath("p.zip"), entries);
        const NativeInspection info = inspectDocument(span(bytes));
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.isTemplate, c.isTemplate);
    }
    // An OpenDocument zip with its stored mimetype entry is also Other, not a Word package.
    const QByteArray odt = buildZip(dir.filePath("o.odt"),
                                    {{"mimetype", "application/vnd.oasis.opendocument.text", true},
                                     {"content.xml", "<office:document-content/>"}});
    EXPECT_EQ(inspectDocument(span(odt)).kind, NativeInspection::Kind::Other);
}

TEST(NativePackage, HostilePackagesFailWithAClearDescription)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        std::function<QByteArray()> make;
        const char* expected;
    };
    // Builds a case maker. It takes a change to apply to a fresh word package and returns a
    // function that writes the zip only when the case runs, so h.docx is rebuilt just before each
    // check.
    const auto package = [&](std::function<void(QList<ZipEntry>&)> change) {
        return [&dir, change] {
            QList<ZipEntry> entries = wordPackage(ooxml::DocumentType);
            change(entries);
            return buildZip(dir.filePath("h.docx"), entries);
        };
    };
    const Case cases[] = {
        {"no [Content_Types].xml", package([](auto& e) { e.removeFirst(); }),
         "no [Content_Types].xml"},
        {"content types of absurd size",
         package([](auto& e) { e[0].data += QByteArray(20 * 1024 * 1024, ' '); }), "far beyond"},
        {"entry name climbing out", package([](auto& e) {
             // A name whose .. segments would leave the package root once resolved.
             e << ZipEntry{"word/../../evil.sh", "x"};
         }),
         "climbs out"},
        {"entry name climbing out with backslashes", package([](auto& e) {
             // The same climb written with backslashes, so both kinds of separator are resolved
             // before the check.
             e << ZipEntry{"word\\..\\..\\evil.sh", "x"};
         }),
         "climbs out"},
        {"absolute entry name", package([](auto& e) {
             // An entry name that starts with a slash must be refused as not a part name.
             e << ZipEntry{"/etc/evil", "x"};
         }),
         "not a part name"},
        {"main part climbing out",
         package([](auto& e) { e[1].data = rootRels("../document.xml").toUtf8(); }), "climbs out"},
        {"no root relationships", package([](auto& e) { e.removeAt(1); }), "no _rels/.rels"},
        {"main part missing", package([](auto& e) { e.removeAt(2); }), "is missing"},
        {"main part without a type", package([](auto& e) {
             // Renaming the main part's Override and turning the xml Default into txt leaves
             // nothing that gives /word/document.xml a content type.
             e[0].data.replace("PartName=\"/word/document.xml\"", "PartName=\"/other.xml\"")
                 .replace("Extension=\"xml\" ContentType=\"application/xml\"",
                          "Extension=\"txt\" ContentType=\"text/plain\"");
         }),
         "no content type"},
        {"content types not XML", package([](auto& e) { e[0].data = "<Types <<<\""; }), "XML"},
        {"truncated zip",
         [&] {
             // Cutting the zip to 700 bytes drops the central directory stored at its end, which
             // the message calls the table of contents.
             return buildZip(dir.filePath("t.docx"), wordPackage(ooxml::DocumentType)).left(700);
         },
         "table of contents"},
        {"zero bytes", [] { return QByteArray(); }, "empty"},
        {"content types failing its checksum",
         [&] {
             // The content types are stored uncompressed so that one byte of their text can be
             // changed in place, leaving the recorded CRC unmatched.
             QList<ZipEntry> entries = wordPackage(ooxml::DocumentType);
             entries[0].stored = true;
             QByteArray bytes = buildZip(dir.filePath("c.docx"), entries);
             const qsizetype at = bytes.indexOf("core-properties+xml");
             bytes[at] = 'K';
             return bytes;
         },
         "checksum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRejected(c.make(), c.expected);
    }
}

TEST(NativePackage, DuplicateNamesMalformedXmlAndBombsAreDamaged)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        std::function<void(QList<ZipEntry>&)> change;
        const char* renameFrom; // a name made the same as another after the zip is written
        const char* renameTo;
        const char* expected;
    };
    // types builds a change that replaces the content types text. head is a valid start of that
    // text without the closing root tag, which each case adds, damages or leaves out.
    const auto types = [](const QString& text) {
        return [text](QList<ZipEntry>& e) { e[0].data = text.toUtf8(); };
    };
    const QString head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"" +
        QString(ooxml::DocumentType) + "\"/>";
    const Case cases[] = {
        {"two parts with one name",
         [](auto& e) {
             // Written under a name one letter off and renamed afterwards in the zip bytes,
             // producing two entries with the same name.
             e << ZipEntry{"word/documenX.xml", "<other/>"};
         },
         "word/documenX.xml", "word/document.xml", "two parts named"},
        {"two parts whose names differ in case only",
         [](auto& e) {
             // Names that differ only in letter case must count as the same part.
             e << ZipEntry{"Word/Document.xml", "<other/>"};
         },
         nullptr, nullptr, "two parts named"},
        {"two content types parts",
         [](auto& e) {
             // A second content types entry, made to collide by the same kind of rename as above.
             e << ZipEntry{"[Content_Types].xmX", contentTypes(ooxml::TemplateType).toUtf8()};
         },
         "[Content_Types].xmX", "[Content_Types].xml", "two parts named"},
        {"content types without a closing tag", types(head), nullptr, nullptr, "not well-formed"},
        {"CDATA before the root", types("<![CDATA[x]]>" + head + "</Types>"), nullptr, nullptr,
         "not well-formed"},
        {"a repeated attribute",
         types(QString(head).replace("<Default Extension=\"xml\"",
                                     "<Default Extension=\"xml\" Extension=\"xml\"") +
               "</Types>"),
         nullptr, nullptr, "not well-formed"},
        {"two roots", types(head + "</Types><Types/>"), nullptr, nullptr, "not well-formed"},
        {"a document type declaration",
         types("<!DOCTYPE Types [<!ENTITY a \"aaaaaaaaaa\">]>" +
               QString(head).remove("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + "</Types>"),
         nullptr, nullptr, "document type declaration"},
        {"the main part typed twice",
         types(head + "<Override PartName=\"/WORD/document.xml\" ContentType=\"" +
               ooxml::TemplateType + "\"/></Types>"),
         nullptr, nullptr, "twice"},
        {"content types not UTF-8", types(QString(head + "</Types>").replace("UTF-8", "\u00e9")),
         nullptr, nullptr, ""},
        {"relationships without a closing tag", [](auto& e) { e[1].data.chop(3); }, nullptr,
         nullptr, "not well-formed"},
        {"a part that unpacks a thousand times over",
         [](auto& e) {
             // 32 MiB of zeros packs into very little, so its unpacked size is far beyond its
             // stored one.
             e << ZipEntry{"word/media/zeros.bin", QByteArray(32 << 20, '\0')};
         },
         nullptr, nullptr, "far beyond what a real document holds"},
        {"many small parts that together unpack a thousand times over",
         [](auto& e) {
             // Worked numbers: 48 parts of 512 KiB each unpack to 24 MiB, although no single part
             // is large. Together with the base package's entries they make the 53 parts that the
             // message names.
             for (int i = 0; i < 48; ++i)
                 e << ZipEntry{QString("word/media/zeros%1.bin").arg(i),
                               QByteArray(512 << 10, '\0')};
         },
         nullptr, nullptr, "53 parts would unpack from"},
        {"the main part cut off in the middle of an element (its checksum whole)",
         [](auto& e) { e[2].data.chop(20); }, nullptr, nullptr,
         "the part \"word/document.xml\" is not well-formed XML"},
        {"another XML part that is not XML",
         [](auto& e) {
             // Tags that do not match in a part the converter has no special use for, so every XML
             // part is parsed and not only the known ones.
             e << ZipEntry{"customXml/item1.xml", "<a><b></a>"};
         },
         nullptr, nullptr, "the part \"customXml/item1.xml\" is not well-formed XML"},
        {"a part in Shift_JIS with a pair of bytes it does not have",
         [](auto& e) {
             // A Shift_JIS declaration followed by a byte pair that is not a character of that
             // encoding, so decoding the part fails.
             e[2].data = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r>\x93\xFA\x81 </r>";
         },
         nullptr, nullptr, "the part \"word/document.xml\" is not well-formed XML"},
        {"relationships of a part with a document type declaration",
         [](auto& e) {
             // A document type declaration is refused in a part's relationships as well as in the
             // content types.
             e << ZipEntry{"word/_rels/document.xml.rels",
                           "<!DOCTYPE r [<!ENTITY a \"aaaa\">]><Relationships>&a;</Relationships>"};
         },
         nullptr, nullptr, "\"word/_rels/document.xml.rels\" holds a document type declaration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<ZipEntry> entries = wordPackage(ooxml::DocumentType);
        c.change(entries);
        QByteArray bytes = buildZip(dir.filePath("d.docx"), entries);
        // Both names in each pair have the same length, so replacing one with the other keeps
        // every offset in the zip valid.
        if (c.renameFrom)
            bytes.replace(c.renameFrom, c.renameTo);
        // Damage is found when the package is read, or at the latest when each part is
        // unpacked on its way into the template.
        try {
            // Either call may throw, and whichever does must name the expected damage. An empty
            // expected text, as for the non-UTF-8 declaration, matches any message, so that case
            // only needs a rejection.
            inspectDocument(span(bytes));
            ooxml::OoxmlPackage(span(bytes)).toTemplate();
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
    // Latin-1 bytes where UTF-8 is required.
    QList<ZipEntry> latin1 = wordPackage(ooxml::DocumentType);
    // A byte that is not valid UTF-8 inside an attribute of content types that are read as UTF-8.
    latin1[0].data.replace("</Types>",
                           "<Default Extension=\"x\xE9\" ContentType=\"a/b\"/></Types>");
    expectRejected(buildZip(dir.filePath("l.docx"), latin1), "not well-formed XML");
}

TEST(NativePackage, WellFormedPartsInAnyEncodingAreAccepted)
{
    QTemporaryDir dir;
    // The body holds a byte outside ASCII, which is a valid character in single-byte encodings
    // such as windows-1252 and ISO-8859-1.
    const QByteArray body = "<w:document xmlns:w=\"urn:w\"><w:body><w:p><w:r><w:t>Caf\xE9"
                            "</w:t></w:r></w:p></w:body></w:document>";
    // UTF-16 little-endian after its byte order mark: each ASCII character of the text is followed
    // by a zero byte.
    QByteArray utf16("\xFF\xFE", 2);
    for (const char c : QByteArray("<w:document xmlns:w=\"urn:w\"/>"))
        utf16 += QByteArray(1, c) + QByteArray(1, '\0');
    const struct {
        const char* what;
        QByteArray part;
    } cases[] = {
        {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + body},
        {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + body},
        {"UTF-16 with its mark", utf16},
        {"Shift_JIS", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r>\x93\xFA\x96\x7B</r>"},
        {"GBK", "<?xml version=\"1.0\" encoding=\"GBK\"?><r>\xD6\xD0\xCE\xC4</r>"},
        {"Big5", "<?xml version=\"1.0\" encoding=\"Big5\"?><r>\xA4\xA4\xA4\xE5</r>"},
        {"EUC-KR", "<?xml version=\"1.0\" encoding=\"EUC-KR\"?><r>\xC7\xD1\xB1\xB9</r>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QList<ZipEntry> entries = wordPackage(ooxml::DocumentType);
        entries[2].data = c.part;
        const QByteArray bytes = buildZip(dir.filePath("e.docx"), entries);
        EXPECT_EQ(inspectDocument(span(bytes)).kind, NativeInspection::Kind::WordPackage);
        // Each encoding must be accepted both when the package is inspected and when it is
        // unpacked into a template.
        EXPECT_NO_THROW(ooxml::OoxmlPackage(span(bytes)).toTemplate());
    }
}

TEST(NativePackage, TheNewOverrideGoesInsideTheRootWhateverFollowsIt)
{
    QTemporaryDir dir;
    const QString override = "<Override PartName=\"/word/document.xml\" ContentType=\"" +
                             QString(ooxml::TemplateType) + "\"/>";
    const QString plain = contentTypes(ooxml::DocumentType, false);
    // The same content types with the root and all its children under a ct prefix.
    QString prefixed = plain;
    prefixed.replace("<Types xmlns=", "<ct:Types xmlns:ct=")
        .replace("<Default", "<ct:Default")
        .replace("<Override", "<ct:Override")
        .replace("</Types>", "</ct:Types>");
    const struct {
        const char* name;
        QString text;
        QString expected;
    } cases[] = {
        {"a comment and an instruction after the root",
         plain + "<!-- </Types> -->\r\n<?keep </Types>?>",
         QString(plain).replace("</Types>", override + "</Types>") +
             "<!-- </Types> -->\r\n<?keep </Types>?>"},
        {"a root with a prefix", prefixed,
         QString(prefixed).replace("</ct:Types>", "<ct:" + override.mid(1) + "</ct:Types>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<ZipEntry> entries = wordPackage(ooxml::DocumentType);
        entries[0].data = c.text.toUtf8();
        const QByteArray source = buildZip(dir.filePath("p.docx"), entries);
        const OoxmlPackage package(span(source));
        // The Override must go before the real end of the root, not before a </Types> inside a
        // trailing comment or processing instruction. Under a prefix the new element takes the
        // root's prefix, giving <ct:Override .../></ct:Types>.
        EXPECT_EQ(QString::fromStdString(package.contentTypesWith(ooxml::TemplateType)),
                  c.expected);
        EXPECT_EQ(OoxmlPackage(span(templateOf(source))).mainKind(),
                  OoxmlPackage::MainKind::Template);
    }
}

TEST(NativePackage, EveryPartIsCheckedAsItIsCopied)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        int localField;
        int centralField;
        quint16 value; // 0: flip a byte of the stored content instead
        const char* expected;
    } cases[] = {
        {"a part failing its checksum", 0, 0, 0, "fails its checksum"},
        // libzip turns this one down as it reads the table of contents.
        {"a part with an unknown compression method", 8, 10, 99, "The package is damaged"},
        {"a part marked encrypted", 6, 8, 1, "encrypted"},
    };
    // Field offsets follow the zip format. The general purpose flags sit at 6 in a local header
    // and 8 in a central one, and bit 0 marks encryption; the compression method sits at 8 and 10.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<ZipEntry> entries = wordPackage(ooxml::DocumentType);
        // The main part is stored uncompressed so that its text can be found and changed in place.
        entries[2].stored = true;
        QByteArray bytes = buildZip(dir.filePath("c.docx"), entries);
        if (c.value == 0)
            bytes[bytes.indexOf("Hello templates")] = 'J';
        else
            patchHeaders(bytes, "word/document.xml", c.localField, c.centralField, c.value);
        try {
            // Each problem must surface as a PackageError while the parts are copied, with words
            // that name its cause.
            templateOf(bytes);
            ADD_FAILURE() << "copied";
        } catch (const ooxml::PackageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

TEST(NativePackage, ContentTypesWhoseTagsThisReadingCannotSeeAreDamaged)
{
    // A fuzzer's finding: libxml2 reads these bytes as UCS-4 and finds them whole, while the
    // byte-wise reading of the content types never sees the root element end.
    QFile seed(QStringLiteral(QUILLORE_SOURCE_DIR "/bench/fuzz/contenttypes-seeds/"
                                                  "root-never-ended.xml"));
    // The seed file from the source tree must be present: a missing seed fails the test rather
    // than skipping it.
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    const std::string text = seed.readAll().toStdString();
    // A second case made here: the usual content types with the closing root tag removed.
    const std::string unended =
        contentTypes(ooxml::DocumentType, false).remove("</Types>").toStdString();
    for (const std::string& part : {text, unended}) {
        try {
            // Read directly with the main part's name and a well-formedness check. Either text
            // must be refused with a message that names [Content_Types].xml; if one is accepted,
            // the failure shows what with() would have written.
            const ooxml::ContentTypes types(part, "/word/document.xml", ooxml::Checked::WellFormed);
            ADD_FAILURE() << "accepted; with the template type: "
                          << types.with(ooxml::TemplateType);
        } catch (const ooxml::PackageError& e) {
            EXPECT_NE(std::string(e.what()).find("[Content_Types].xml"), std::string::npos)
                << e.what();
        }
    }
}
