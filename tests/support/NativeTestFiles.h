/*
 * Builds byte-exact inputs for the native engine. buildCfb turns stream paths into a directory
 * tree, puts small streams in a mini stream and large ones in their own sector runs, sizes the FAT
 * and DIFAT together, and writes the header, tables, data and directory into one buffer. The
 * returned Cfb keeps every sector number and directory index, so a test can find and overwrite a
 * single field afterwards. wordDocument and wordPackage give ready-made inputs, and expectRejected
 * checks the engine's refusal text.
 */
#pragma once

// Small Word files made by the tests: compound files laid out sector by sector (so a test
// can break one number on purpose) and zip packages written with libzip.

#include <cstdint>
#include <map>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <zip.h>

#include <gtest/gtest.h>

#include "conversion/native/NativeEngine.h"
#include "support/TestEnvironment.h"

namespace quillore::test {

// Written wherever a chain ends, and into every unused table slot or sibling link.
inline constexpr quint32 EndOfChain = 0xFFFFFFFE;
inline constexpr quint32 FreeSect = 0xFFFFFFFF;

// The native engine must turn the bytes down with a description that says why.
inline void expectRejected(const QByteArray& bytes, const std::string& expected)
{
    // Returning normally fails the test with "accepted"; an exception that is not an OfficeError
    // propagates out of the helper.
    try {
        inspectDocument(span(bytes));
        ADD_FAILURE() << "accepted";
    } catch (const OfficeError& e) {
        // Only a substring has to match, so the engine's message may carry more detail.
        EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
}

// Little-endian: putU16(b, 0x18, 0x3E) stores 0x3E and then 0x00.
inline void putU16(QByteArray& b, qsizetype at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
inline void putU32(QByteArray& b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}
inline quint32 getU32(const QByteArray& b, qsizetype at)
{
    // Each byte goes through quint8 so values above 0x7F are not sign-extended into the higher
    // bits.
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= quint32(quint8(b[at + i])) << (8 * i);
    return v;
}

// A WordDocument stream: a FIB base with the given identification and flags, then a
// pattern that shows where every byte went.
inline QByteArray wordStream(quint16 ident, quint16 nFib, quint16 flags, int size)
{
    QByteArray s(size, '\0');
    // Byte i holds (i*7+3)&0xFF, giving 3, 10, 17 and so on; because 7 is odd, the pattern repeats
    // only every 256 bytes, so a shifted or misplaced run shows up.
    for (int i = 0; i < size; ++i)
        s[i] = char((i * 7 + 3) & 0xFF);
    // The identification, nFib and flags overwrite bytes 0-1, 2-3 and 10-11 of the pattern.
    putU16(s, 0, ident);
    putU16(s, 2, nFib);
    putU16(s, 0x0A, flags);
    return s;
}
inline QByteArray word97(quint16 flags = 0, int size = 1500)
{
    // The default size of 1500 is below the 4096 cutoff used by buildCfb, so this stream lands in
    // the mini stream unless a larger size is asked for.
    return wordStream(0xA5EC, 0x00C1, flags, size);
}

struct CfbStream {
    // Every component but the last becomes a storage; the last becomes the stream that holds the
    // data.
    QStringList path; // {"ObjectPool", "_1", "WordDocument"}
    QByteArray data;
};

struct Cfb {
    QByteArray bytes;
    quint32 sectorSize = 512;
    QList<quint32> fatSectors;
    QList<quint32> difatSectors;
    quint32 dirSector = 0;
    quint32 miniFatSector = EndOfChain;
    std::map<QString, quint32> entryOf; // "ObjectPool/_1/WordDocument" -> directory index
    // Mini sector numbers for small streams, regular sector numbers for large ones, and EndOfChain
    // for storages and empty streams.
    std::map<QString, quint32> startOf; // first (mini) sector of each stream

    // The header takes the first sector-sized block, so with 512-byte sectors sector 0 starts at
    // 512 and sector 3 starts at 2048.
    qint64 sectorOffset(quint32 sector) const { return qint64(sector + 1) * sectorSize; }
    qint64 entryOffset(const QString& path) const
    {
        const quint32 index = entryOf.at(path);
        // Entries are 128 bytes each: with 512-byte sectors, index 5 lies in directory sector
        // dirSector+1 at offset 128. An unknown path makes at() throw std::out_of_range.
        return sectorOffset(dirSector + index * 128 / sectorSize) + (index * 128) % sectorSize;
    }
    // The FAT entry of a sector (or the mini FAT entry of a mini sector).
    qint64 fatEntryOffset(quint32 sector) const
    {
        const quint32 per = sectorSize / 4;
        // With 512-byte sectors a FAT sector holds 128 entries, so the entry for sector 200 lies
        // in fatSectors[1] at byte 72*4 = 288.
        return sectorOffset(fatSectors[int(sector / per)]) + (sector % per) * 4;
    }
    qint64 miniFatEntryOffset(quint32 miniSector) const
    {
        // Adding straight past the first mini FAT sector works only because buildCfb allocates the
        // mini FAT as one contiguous run.
        return sectorOffset(miniFatSector) + miniSector * 4;
    }
};

// Lays out: FAT, DIFAT, directory, mini FAT, mini stream, then the large streams, each
// contiguous. Every storage's children hang off one another's right sibling.
inline Cfb buildCfb(const QList<CfbStream>& streams, int version = 3)
{
    Cfb cfb;
    cfb.sectorSize = version == 4 ? 4096 : 512;
    const quint32 ss = cfb.sectorSize;
    const quint32 perFat = ss / 4;

    // The type is 5 for the root, 1 for a storage and 2 for a stream, as assigned below.
    struct Entry {
        QString name;
        int type;
        QList<int> children;
        QByteArray data;
        quint32 start = EndOfChain;
    };
    QList<Entry> entries{{"Root Entry", 5, {}, {}, EndOfChain}};
    for (const CfbStream& s : streams) {
        int parent = 0;
        QString full;
        // A component that already exists under the parent is reused, so shared prefixes share one
        // storage. If a full path is repeated, the first entry's data is kept.
        for (int i = 0; i < s.path.size(); ++i) {
            full += (i ? "/" : "") + s.path[i];
            const bool last = i == s.path.size() - 1;
            int found = -1;
            for (int c : entries[parent].children)
                if (entries[c].name == s.path[i])
                    found = c;
            if (found < 0) {
                entries.append(
                    {s.path[i], last ? 2 : 1, {}, last ? s.data : QByteArray(), EndOfChain});
                found = int(entries.size() - 1);
                entries[parent].children.append(found);
                cfb.entryOf[full] = quint32(found);
            }
            parent = found;
        }
    }

    QByteArray mini;
    QList<quint32> miniFat;
    QList<int> large;
    for (int i = 1; i < entries.size(); ++i) {
        Entry& e = entries[i];
        // Storages and empty streams get no sectors, so their start stays EndOfChain.
        if (e.type != 2 || e.data.isEmpty())
            continue;
        // A 1500-byte stream takes (1500+63)/64 = 24 mini sectors, padded to 1536 bytes and
        // chained start, start+1, ..., with EndOfChain on the 24th.
        if (e.data.size() < 4096) {
            e.start = quint32(mini.size() / 64);
            const quint32 n = quint32((e.data.size() + 63) / 64);
            for (quint32 k = 0; k < n; ++k)
                miniFat.append(k + 1 < n ? e.start + k + 1 : EndOfChain);
            mini += e.data;
            mini += QByteArray(int(n * 64 - e.data.size()), '\0');
        } else {
            large.append(i);
        }
    }
    const auto sectorsFor = [&](qint64 bytes) { return quint32((bytes + ss - 1) / ss); };
    // The six entries of wordDocument (root, ObjectPool, _1 and three streams) need 768 bytes,
    // which is two 512-byte sectors.
    const quint32 dirCount = sectorsFor(qint64(entries.size()) * 128);
    const quint32 miniFatCount = sectorsFor(qint64(miniFat.size()) * 4);
    const quint32 miniCount = sectorsFor(mini.size());
    quint32 dataCount = dirCount + miniFatCount + miniCount;
    for (int i : large)
        dataCount += sectorsFor(entries[i].data.size());
    quint32 fatCount = 1, difatCount = 0;
    // The FAT has to cover its own sectors and the DIFAT sectors as well. The header lists 109 FAT
    // sectors, and each DIFAT sector lists perFat-1 more plus a link, so both counts grow until
    // they settle. With 512-byte sectors and 10 data sectors: fatCount 1, difatCount 0, needed
    // (10+1+127)/128 = 1, so the loop stops.
    for (;;) {
        difatCount = fatCount > 109 ? (fatCount - 109 + perFat - 2) / (perFat - 1) : 0;
        const quint32 needed = (dataCount + fatCount + difatCount + perFat - 1) / perFat;
        if (needed <= fatCount)
            break;
        fatCount = needed;
    }
    const quint32 total = fatCount + difatCount + dataCount;
    QList<quint32> fat(qsizetype(fatCount) * perFat, FreeSect);
    quint32 next = 0;
    // FAT sectors take the lowest sector numbers and DIFAT sectors the next ones; each is marked
    // in the FAT with its own marker value instead of a chain link.
    for (quint32 i = 0; i < fatCount; ++i) {
        cfb.fatSectors.append(next);
        fat[next++] = 0xFFFFFFFD;
    }
    for (quint32 i = 0; i < difatCount; ++i) {
        cfb.difatSectors.append(next);
        fat[next++] = 0xFFFFFFFC;
    }
    // Hands out a contiguous run starting at next and chains each sector to the one after it. A
    // count of zero uses no sectors and returns EndOfChain, for example a mini FAT when every
    // stream is large.
    const auto allocate = [&](quint32 count) {
        const quint32 first = count ? next : EndOfChain;
        for (quint32 k = 0; k < count; ++k, ++next)
            fat[next] = k + 1 < count ? next + 1 : EndOfChain;
        return first;
    };
    cfb.dirSector = allocate(dirCount);
    cfb.miniFatSector = allocate(miniFatCount);
    const quint32 miniStart = allocate(miniCount);
    for (int i : large)
        entries[i].start = allocate(sectorsFor(entries[i].data.size()));
    for (const auto& [path, index] : cfb.entryOf)
        cfb.startOf[path] = entries[int(index)].start;

    // The extra sector holds the header; with version 4 the header block is padded to 4096 bytes.
    QByteArray out(qsizetype(total + 1) * ss, '\0');
    const QByteArray sig("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    out.replace(0, 8, sig);
    putU16(out, 0x18, 0x3E);
    putU16(out, 0x1A, quint16(version));
    putU16(out, 0x1C, 0xFFFE);
    putU16(out, 0x1E, version == 4 ? 12 : 9);
    putU16(out, 0x20, 6);
    putU32(out, 0x28, version == 4 ? dirCount : 0);
    putU32(out, 0x2C, fatCount);
    putU32(out, 0x30, cfb.dirSector);
    // This is the same 4096-byte limit that sent streams to the mini stream above.
    putU32(out, 0x38, 4096);
    putU32(out, 0x3C, cfb.miniFatSector);
    putU32(out, 0x40, miniFatCount);
    putU32(out, 0x44, difatCount ? cfb.difatSectors[0] : EndOfChain);
    putU32(out, 0x48, difatCount);
    // FAT sectors beyond the first 109 go into the DIFAT sectors; unused header slots hold
    // FreeSect.
    for (int i = 0; i < 109; ++i)
        putU32(out, 0x4C + 4 * i, i < int(fatCount) ? cfb.fatSectors[i] : FreeSect);
    for (quint32 d = 0; d < difatCount; ++d) {
        const qint64 at = cfb.sectorOffset(cfb.difatSectors[int(d)]);
        // DIFAT sector d continues the list at FAT index 109 + d*(perFat-1); its last slot links
        // to the next DIFAT sector, or holds EndOfChain after the last one.
        for (quint32 k = 0; k < perFat - 1; ++k) {
            const quint32 index = 109 + d * (perFat - 1) + k;
            putU32(out, at + 4 * k, index < fatCount ? cfb.fatSectors[int(index)] : FreeSect);
        }
        putU32(out, at + 4 * (perFat - 1),
               d + 1 < difatCount ? cfb.difatSectors[int(d + 1)] : EndOfChain);
    }
    // FAT entry i is written to FAT sector i/perFat, at slot i%perFat.
    for (qsizetype i = 0; i < fat.size(); ++i)
        putU32(out, cfb.sectorOffset(cfb.fatSectors[int(i / perFat)]) + (i % perFat) * 4, fat[i]);
    // Mini FAT sectors are filled completely, with FreeSect after the last real entry.
    for (qsizetype i = 0; i < qsizetype(miniFatCount) * perFat; ++i)
        putU32(out, cfb.sectorOffset(cfb.miniFatSector) + i * 4,
               i < miniFat.size() ? miniFat[i] : FreeSect);
    for (quint32 k = 0; k < miniCount; ++k)
        out.replace(cfb.sectorOffset(miniStart + k), ss,
                    mini.mid(qsizetype(k) * ss, ss).leftJustified(ss, '\0'));
    for (int i : large) {
        const QByteArray& d = entries[i].data;
        out.replace(cfb.sectorOffset(entries[i].start), d.size(), d);
    }
    // Each child's right sibling is the next child of the same parent, so siblings form a chain in
    // insertion order. The parent's child field points at the first child, and left siblings stay
    // FreeSect.
    QMap<int, int> rightOf;
    for (const Entry& e : entries)
        for (int c = 0; c + 1 < e.children.size(); ++c)
            rightOf[e.children[c]] = e.children[c + 1];
    for (int i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const qint64 at =
            cfb.sectorOffset(cfb.dirSector + quint32(i) * 128 / ss) + (quint32(i) * 128) % ss;
        // Names are stored as UTF-16 code units; the length counts the terminating zero, so "Root
        // Entry" (10 characters) gets 22.
        for (int c = 0; c < e.name.size(); ++c)
            putU16(out, at + 2 * c, e.name[c].unicode());
        putU16(out, at + 0x40, quint16((e.name.size() + 1) * 2));
        out[at + 0x42] = char(e.type);
        out[at + 0x43] = 1;
        putU32(out, at + 0x44, FreeSect);
        putU32(out, at + 0x48, FreeSect);
        putU32(out, at + 0x4C, e.children.isEmpty() ? FreeSect : quint32(e.children.first()));
        if (rightOf.contains(i))
            putU32(out, at + 0x48, quint32(rightOf[i]));
        // The root's start and size describe the whole mini stream; every other entry describes
        // its own data.
        putU32(out, at + 0x74, i == 0 ? (mini.isEmpty() ? EndOfChain : miniStart) : e.start);
        putU32(out, at + 0x78, quint32(i == 0 ? mini.size() : e.data.size()));
    }
    // Unused directory slots.
    for (qint64 i = entries.size(); i < qint64(dirCount) * ss / 128; ++i) {
        const qint64 at =
            cfb.sectorOffset(cfb.dirSector + quint32(i) * 128 / ss) + (quint32(i) * 128) % ss;
        // The rest of each unused slot stays zero; only its three link fields get FreeSect.
        putU32(out, at + 0x44, FreeSect);
        putU32(out, at + 0x48, FreeSect);
        putU32(out, at + 0x4C, FreeSect);
    }
    cfb.bytes = out;
    return cfb;
}

// A Word 97 document with an embedded Word document in ObjectPool listed before the
// top-level stream, so that a search that does not start at the root finds the wrong one.
inline Cfb wordDocument(quint16 flags = 0, int size = 1500, int version = 3)
{
    // The ObjectPool copy comes first, so it gets lower directory indices and the first mini
    // sectors. With the defaults all three streams are under 4096 bytes and sit in the mini
    // stream.
    return buildCfb({{{"ObjectPool", "_1", "WordDocument"}, word97(0, 1200)},
                     {{"WordDocument"}, word97(flags, size)},
                     {{"1Table"}, QByteArray(600, 't')}},
                    version);
}

struct ZipEntry {
    QString name;
    QByteArray data;
    // A stored entry is written without compression; otherwise it is deflated.
    bool stored = false;
};

// Writes a zip with the entries in order; returns its bytes.
inline QByteArray buildZip(const QString& path, const QList<ZipEntry>& entries)
{
    int error = 0;
    // An existing file at the path is overwritten. If the archive cannot be opened, the helper
    // returns empty bytes.
    zip_t* za = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za)
        return {};
    for (const ZipEntry& e : entries) {
        // The buffer is not handed over to libzip, so each entry's data must stay alive until
        // zip_close; the caller's list keeps it alive.
        zip_source_t* src =
            zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        const zip_int64_t index =
            zip_file_add(za, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(za, zip_uint64_t(index), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 0);
        // A fixed modification time keeps the written bytes independent of when the test runs.
        zip_file_set_mtime(za, zip_uint64_t(index), 1600000000, 0);
    }
    // The archive is only written at zip_close, which is why the file is read back afterwards.
    zip_close(za);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

inline QString contentTypes(const QString& mainType, bool withOverride = true)
{
    // With withOverride, .xml parts default to a generic type and only /word/document.xml gets
    // mainType; without it, every .xml part takes mainType. The core properties override is
    // present in both forms.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
               "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Default Extension=\"rels\" "
               "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
               "<Default Extension=\"png\" ContentType=\"image/png\"/>") +
           (withOverride ? "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                           "<Override PartName=\"/word/document.xml\" ContentType=\"" +
                               mainType + "\"/>"
                         : "<Default Extension=\"xml\" ContentType=\"" + mainType + "\"/>") +
           "<Override PartName=\"/docProps/core.xml\" "
           "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
           "</Types>";
}

inline QString rootRels(const QString& target = "word/document.xml")
{
    // The officeDocument target can be changed so a test can point the package at another part.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId2\" "
           "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
           "core-properties\" Target=\"docProps/core.xml\"/>"
           "<Relationship Id=\"rId1\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
           "officeDocument\" Target=\"" +
           target + "\"/></Relationships>";
}

inline QByteArray pseudoRandom(int size, quint32 seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i) {
        // A linear congruential step: the same seed always gives the same bytes, and each byte is
        // taken from bits 16 to 23 of the state.
        seed = seed * 1103515245u + 12345u;
        b[i] = char(seed >> 16);
    }
    return b;
}

inline QList<ZipEntry> wordPackage(const QString& mainType)
{
    // The image is stored uncompressed with pseudo-random bytes, and core.xml is padded to exactly
    // 3 + 1993 + 4 = 2000 bytes.
    return {{"[Content_Types].xml", contentTypes(mainType).toUtf8()},
            {"_rels/.rels", rootRels().toUtf8()},
            {"word/document.xml",
             "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
             "<w:body><w:p><w:r><w:t>Hello templates</w:t></w:r></w:p></w:body></w:document>"},
            {"word/media/image1.png", pseudoRandom(3000, 7), true},
            {"docProps/core.xml", "<c>" + QByteArray(1993, 'c') + "</c>"}};
}

} // namespace quillore::test
