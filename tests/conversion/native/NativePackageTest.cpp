#include <gtest/gtest.h>

#include <functional>

#include <QTemporaryDir>

#include <zip.h>

#include "conversion/native/NativeEngine.h"
#include "conversion/native/NativeTestFiles.h"
#include "conversion/native/OoxmlPackage.h"
#include "support/TestEnvironment.h"

using namespace quillore;
using namespace quillore::test;
using quillore::ooxml::OoxmlPackage;

namespace {

struct StoredEntry {
    QString name;
    int method;
    QByteArray raw; // as stored: compressed bytes
    QByteArray data;
};

// Every entry of a zip, in order, with its stored bytes and its content.
QList<StoredEntry> entriesOf(const QByteArray& bytes)
{
    QList<StoredEntry> out;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src =
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!za) {
        zip_source_free(src);
        ADD_FAILURE() << "not a readable zip: " << zip_error_strerror(&error);
        return out;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        StoredEntry e{QString::fromUtf8(st.name), st.comp_method, {}, {}};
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
    QList<ZipEntry> defaultOnly = wordPackage(ooxml::kDocumentType);
    defaultOnly[0].data = contentTypes(ooxml::kDocumentType, false).toUtf8();
    QList<ZipEntry> storedTypes = wordPackage(ooxml::kDocumentType);
    storedTypes[0].stored = true;
    QList<ZipEntry> typesLast = wordPackage(ooxml::kDocumentType);
    typesLast.move(0, typesLast.size() - 1);
    const Case cases[] = {
        {"override", wordPackage(ooxml::kDocumentType)},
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
            if (before[i].name != "[Content_Types].xml") {
                EXPECT_EQ(after[i].raw, before[i].raw);
            }
        }
        const int types =
            int(std::find_if(before.begin(), before.end(),
                             [](const StoredEntry& e) { return e.name == "[Content_Types].xml"; }) -
                before.begin());
        QByteArray expected = before[types].data;
        if (expected.contains(ooxml::kDocumentType) && QByteArray(c.name).startsWith("main type"))
            expected.replace(
                "</Types>", QByteArray("<Override PartName=\"/word/document.xml\" ContentType=\"") +
                                ooxml::kTemplateType + "\"/></Types>");
        else
            expected.replace(ooxml::kDocumentType, ooxml::kTemplateType);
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
        {"document", ooxml::kDocumentType, "word/document.xml", NativeInspection::Kind::WordPackage,
         false},
        {"template", ooxml::kTemplateType, "/word/document.xml",
         NativeInspection::Kind::WordPackage, true},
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
        entries[1].data = rootRels(c.target).toUtf8();
        const QByteArray bytes = buildZip(dir.filePath("p.zip"), entries);
        const NativeInspection info = inspectDocument(span(bytes));
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.isTemplate, c.isTemplate);
    }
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
    const auto package = [&](std::function<void(QList<ZipEntry>&)> change) {
        return [&dir, change] {
            QList<ZipEntry> entries = wordPackage(ooxml::kDocumentType);
            change(entries);
            return buildZip(dir.filePath("h.docx"), entries);
        };
    };
    const Case cases[] = {
        {"no [Content_Types].xml", package([](auto& e) { e.removeFirst(); }),
         "no [Content_Types].xml"},
        {"content types of absurd size",
         package([](auto& e) { e[0].data += QByteArray(20 * 1024 * 1024, ' '); }), "far more than"},
        {"entry name climbing out", package([](auto& e) {
             e << ZipEntry{"word/../../evil.sh", "x"};
         }),
         "climbs out"},
        {"entry name climbing out with backslashes", package([](auto& e) {
             e << ZipEntry{"word\\..\\..\\evil.sh", "x"};
         }),
         "climbs out"},
        {"absolute entry name", package([](auto& e) {
             e << ZipEntry{"/etc/evil", "x"};
         }),
         "not a part name"},
        {"main part climbing out",
         package([](auto& e) { e[1].data = rootRels("../document.xml").toUtf8(); }), "climbs out"},
        {"no root relationships", package([](auto& e) { e.removeAt(1); }), "no _rels/.rels"},
        {"main part missing", package([](auto& e) { e.removeAt(2); }), "is missing"},
        {"main part without a type", package([](auto& e) {
             e[0].data.replace("PartName=\"/word/document.xml\"", "PartName=\"/other.xml\"")
                 .replace("Extension=\"xml\" ContentType=\"application/xml\"",
                          "Extension=\"txt\" ContentType=\"text/plain\"");
         }),
         "no content type"},
        {"content types not XML", package([](auto& e) { e[0].data = "<Types <<<\""; }), "XML"},
        {"truncated zip",
         [&] {
             return buildZip(dir.filePath("t.docx"), wordPackage(ooxml::kDocumentType)).left(700);
         },
         "not a readable zip"},
        {"zero bytes", [] { return QByteArray(); }, "empty"},
        {"content types failing its checksum",
         [&] {
             QList<ZipEntry> entries = wordPackage(ooxml::kDocumentType);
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
