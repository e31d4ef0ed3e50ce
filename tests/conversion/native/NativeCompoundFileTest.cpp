/*
 * Exercises the compound-file reader and inspectDocument against files built by buildCfb, whose
 * returned Cfb records the sector, directory-entry and FAT offsets that the tests then patch. One
 * test finds the top-level WordDocument stream in mini-stream and regular-sector layouts for
 * versions 3 and 4. Another reads a stream whose FAT spills into DIFAT sectors. A batch of
 * corrupted files must each be rejected with a description holding a given phrase. The last test
 * lists well-formed compound files that must still be reported as Other, each with its expected
 * reason.
 */
#include <gtest/gtest.h>

#include <functional>

#include "conversion/native/CompoundFile.h"
#include "conversion/native/NativeEngine.h"
#include "support/NativeTestFiles.h"
#include "support/TestEnvironment.h"

using namespace quillore;
using namespace quillore::test;

namespace {

// The file offset inspectDocument reports must be the top-level stream's flags byte.
void expectFlagsOfTopLevelStream(const Cfb& cfb, qint64 streamBytesBeforeFlags = 0x0A)
{
    // Only a WordBinary result carries a meaningful flag offset, so any other kind stops the
    // helper before the offset is used.
    const NativeInspection info = inspectDocument(span(cfb.bytes));
    ASSERT_EQ(info.kind, NativeInspection::Kind::WordBinary);
    const qint64 at = qint64(info.flagOffset);
    // The pattern of word97() puts (i * 7 + 3) at stream offset i; the FIB fields overwrite
    // the first bytes, so look at the neighbourhood rather than the byte itself.
    const qint64 probe = at - streamBytesBeforeFlags + 0x10;
    // With the default 0x0A, probe is stream offset 0x10, where the pattern holds (0x10 * 7 + 3) &
    // 0xFF = 115, that is 0x73. Finding it there proves the reported offset lies in the top-level
    // stream's sectors.
    EXPECT_EQ(quint8(cfb.bytes[probe]), quint8((0x10 * 7 + 3) & 0xFF));
    // The decoy inside ObjectPool has flags 0; the real stream is given distinct ones.
}

} // namespace

TEST(NativeCompoundFile, FindsTheTopLevelWordDocumentInMiniAndRegularStreams)
{
    // The size chooses between mini-stream and regular-sector storage, and the version chooses the
    // sector size, giving four layouts in all.
    struct Case {
        int size;
        int version;
    };
    // 1500 bytes lie in the mini stream, 9000 in regular sectors; version 4 has 4 KiB sectors.
    for (const Case c : {Case{1500, 3}, Case{9000, 3}, Case{1500, 4}, Case{9000, 4}}) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, version " << c.version);
        const Cfb cfb = wordDocument(0x0004, c.size, c.version);
        const cfb::CompoundFile file(span(cfb.bytes));
        // find takes a path of names from the root, one element per storage level.
        const auto top = file.find({u"WordDocument"});
        ASSERT_TRUE(top);
        // entryOf maps each name to the directory index that buildCfb gave it, so the lookup must
        // land on exactly that entry.
        EXPECT_EQ(*top, cfb.entryOf.at("WordDocument"));
        EXPECT_EQ(file.entries()[*top].size, std::uint64_t(c.size));
        const auto nested = file.find({u"ObjectPool", u"_1", u"WordDocument"});
        ASSERT_TRUE(nested);
        // The same stream name nested inside ObjectPool is a distinct entry, so a search by name
        // alone would have found the wrong one.
        EXPECT_NE(*nested, *top);
        // Names compare without regard to case, as the format orders them.
        EXPECT_EQ(file.find({u"worddocument"}), top);
        // A missing name yields an empty optional rather than an error.
        EXPECT_FALSE(file.find({u"Missing"}));

        // Reading the whole stream from offset 0 must give back exactly the bytes that went in,
        // whether they came from mini sectors or regular sectors.
        const auto whole = file.read(*top, 0, std::size_t(c.size));
        const QByteArray expected = word97(0x0004, c.size);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(whole.data()), qsizetype(whole.size())),
                  expected);
        const NativeInspection info = inspectDocument(span(cfb.bytes));
        ASSERT_EQ(info.kind, NativeInspection::Kind::WordBinary);
        // The byte at the reported offset must be the 0x0004 flags given to wordDocument, which is
        // what a caller patching the flags would overwrite.
        EXPECT_EQ(quint8(cfb.bytes[qsizetype(info.flagOffset)]), 0x04);
        EXPECT_FALSE(info.isTemplate);
        expectFlagsOfTopLevelStream(cfb);
    }
}

TEST(NativeCompoundFile, ReadsAFatListedThroughTheDifat)
{
    // More than 109 FAT sectors: the rest are listed in DIFAT sectors.
    const Cfb cfb = buildCfb({{{"WordDocument"}, word97(0x0001, 7 * 1024 * 1024)}});
    // Guards the premise that the test relies on: if buildCfb needed no DIFAT sectors, the read
    // below would not exercise them.
    ASSERT_FALSE(cfb.difatSectors.isEmpty());
    const NativeInspection info = inspectDocument(span(cfb.bytes));
    ASSERT_EQ(info.kind, NativeInspection::Kind::WordBinary);
    // The stream was built with flags 0x0001, and the test expects that to be reported as a
    // template.
    EXPECT_TRUE(info.isTemplate);
    const cfb::CompoundFile file(span(cfb.bytes));
    const auto stream = file.find({u"WordDocument"});
    ASSERT_TRUE(stream);
    // The last byte of the 7 MiB stream holds (7340031 * 7 + 3) & 0xFF = 252, reachable only if
    // every FAT sector, including those listed in DIFAT sectors, was found.
    const std::uint64_t LastByte = 7 * 1024 * 1024 - 1;
    EXPECT_EQ(file.read(*stream, LastByte, 1)[0], std::uint8_t((LastByte * 7 + 3) & 0xFF));
}

TEST(NativeCompoundFile, VersionThreeIgnoresTheUpperHalfOfAStreamSize)
{
    Cfb cfb = wordDocument();
    // Offset 0x7C of a directory entry is the upper half of the 64-bit stream size; a version 3
    // reader must ignore it, so the garbage written there must not make the stream look too long.
    putU32(cfb.bytes, cfb.entryOffset("WordDocument") + 0x7C, 0xDEADBEEF);
    EXPECT_EQ(inspectDocument(span(cfb.bytes)).kind, NativeInspection::Kind::WordBinary);
}

TEST(NativeCompoundFile, HostileFilesFailWithAClearDescription)
{
    struct Case {
        const char* name;
        std::function<QByteArray()> make;
        const char* expected;
    };
    // broken returns a factory that builds a fresh file for each case and applies one damage. The
    // default 1500 bytes keep the stream in the mini stream, and cases that corrupt the regular
    // FAT chain pass 9000.
    const auto broken = [](std::function<void(Cfb&)> damage, int size = 1500, int version = 3) {
        return [=] {
            Cfb cfb = wordDocument(0, size, version);
            damage(cfb);
            return cfb.bytes;
        };
    };
    // Patched header fields: 0x1A major version, 0x2C FAT sector count, 0x30 first directory
    // sector, 0x44 first DIFAT sector, 0x48 DIFAT sector count, 0x4C first FAT sector listed in
    // the header. Directory-entry fields: 0x40 name length in bytes, 0x42 object type, 0x44 and
    // 0x48 the left and right sibling, and 0x78 the stream size.
    const Case cases[] = {
        {"zero bytes", [] { return QByteArray(); }, "empty"},
        {"truncated header", broken([](Cfb& c) { c.bytes.truncate(300); }), "header is truncated"},
        {"unknown version", broken([](Cfb& c) { putU16(c.bytes, 0x1A, 7); }), "version"},
        {"directory sector past the end", broken([](Cfb& c) { putU32(c.bytes, 0x30, 1000000); }),
         "past the end of"},
        {"FAT sector past the end", broken([](Cfb& c) { putU32(c.bytes, 0x4C, 900000); }),
         "past the end of the file"},
        {"absurd FAT sector count", broken([](Cfb& c) { putU32(c.bytes, 0x2C, 0x7FFFFFFF); }),
         "more than the file holds"},
        {"stream chain loops",
         broken(
             [](Cfb& c) {
                 const quint32 s = c.startOf.at("WordDocument");
                 // The stream's regular sectors run in sequence from s, so pointing the entry for
                 // s + 3 back to s turns the chain into a cycle that the reader must detect
                 // instead of following forever.
                 putU32(c.bytes, c.fatEntryOffset(s + 3), s);
             },
             9000),
         "loops"},
        {"directory chain loops",
         broken([](Cfb& c) { putU32(c.bytes, c.fatEntryOffset(c.dirSector), c.dirSector); }),
         "loops"},
        {"mini FAT chain loops", broken([](Cfb& c) {
             const quint32 s = c.startOf.at("WordDocument");
             // The same kind of cycle in the mini FAT, here sending mini sector s + 5 back to s +
             // 1.
             putU32(c.bytes, c.miniFatEntryOffset(s + 5), s + 1);
         }),
         "loops"},
        {"chain into a free sector",
         broken(
             [](Cfb& c) {
                 const quint32 s = c.startOf.at("WordDocument");
                 // The first link of the chain now names a free sector, which a valid chain never
                 // passes through.
                 putU32(c.bytes, c.fatEntryOffset(s), FreeSect);
             },
             9000),
         "free or reserved"},
        {"stream size beyond its chain",
         broken([](Cfb& c) { putU32(c.bytes, c.entryOffset("WordDocument") + 0x78, 200000); },
                9000),
         "longer than its sectors"},
        {"64-bit size that overflows",
         broken(
             [](Cfb& c) {
                 putU32(c.bytes, c.entryOffset("WordDocument") + 0x78, 0xFFFFFFF0);
                 putU32(c.bytes, c.entryOffset("WordDocument") + 0x7C, 0xFFFFFFFF);
             },
             9000, 4),
         "longer than its sectors"},
        {"directory tree loops", broken([](Cfb& c) {
             // 1Table is the last child of the root; point it back at the first.
             putU32(c.bytes, c.entryOffset("1Table") + 0x48, c.entryOf.at("ObjectPool"));
         }),
         "directory tree loops"},
        {"sibling link past the directory",
         broken([](Cfb& c) { putU32(c.bytes, c.entryOffset("ObjectPool") + 0x44, 5000); }),
         "past the end of the directory"},
        {"name length impossible",
         broken([](Cfb& c) { putU16(c.bytes, c.entryOffset("WordDocument") + 0x40, 300); }),
         "impossible length"},
        {"root is not a root",
         broken([](Cfb& c) { c.bytes[c.sectorOffset(c.dirSector) + 0x42] = 1; }), "not the root"},
        {"DIFAT count that disagrees with the allocation table",
         broken([](Cfb& c) { putU32(c.bytes, 0x48, 3); }), "DIFAT sectors where"},
        {"DIFAT sector named where none is needed",
         broken([](Cfb& c) { putU32(c.bytes, 0x44, 1); }), "does not need"},
        {"file cut inside the mini stream",
         broken([](Cfb& c) { c.bytes.truncate(c.sectorOffset(c.miniFatSector + 1) + 10); }),
         "past the end of the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // expectRejected builds the damaged file once per case and checks that the description
        // contains the expected phrase.
        expectRejected(c.make(), c.expected);
    }
}

TEST(NativeCompoundFile, DocumentsForTheOfficeProgram)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    // Each file here parses without error but is not a Word 97-2003 document that the native
    // engine handles; the reason text tells which rule sent it to the office program.
    const Case cases[] = {
        {"Word 6/95", buildCfb({{{"WordDocument"}, wordStream(0xA5DC, 101, 0, 1500)}}).bytes,
         "Word 6.0/95"},
        {"glossary", buildCfb({{{"WordDocument"}, word97(0x0002)}}).bytes, "glossary"},
        {"no WordDocument (an encrypted package)",
         buildCfb({{{"EncryptionInfo"}, QByteArray(200, 'e')},
                   {{"EncryptedPackage"}, QByteArray(5000, 'p')}})
             .bytes,
         "without a WordDocument"},
        {"only a nested WordDocument",
         buildCfb({{{"ObjectPool", "_1", "WordDocument"}, word97()}}).bytes,
         "without a WordDocument"},
        {"Word 95 of the Chinese, Japanese and Korean editions",
         buildCfb({{{"WordDocument"}, wordStream(0xA699, 104, 0, 1500)}}).bytes, "Word 6.0/95"},
        {"a WordDocument too short for Word 97's FIB",
         buildCfb({{{"WordDocument"}, QByteArray(20, 'w')}}).bytes, "too short for Word 97"},
        {"a WordDocument that is a folder", buildCfb({{{"WordDocument", "Inner"}, word97()}}).bytes,
         "is a folder"},
        {"pre-Word 97 FIB",
         buildCfb({{{"WordDocument"}, wordStream(0xA5EC, 0x0068, 0, 1500)}}).bytes,
         "older than Word 97"},
        {"plain text", QByteArray("{\\rtf1 hello}"), "not a Word 97-2003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NativeInspection info = inspectDocument(span(c.bytes));
        // Other, not an error, is expected: the file is left for the office program instead of
        // being refused.
        EXPECT_EQ(info.kind, NativeInspection::Kind::Other);
        EXPECT_NE(info.reason.find(c.reason), std::string::npos) << info.reason;
    }
}
