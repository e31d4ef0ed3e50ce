/*
 * Parses a compound file held in memory and reads its streams, checking every structure against
 * the bytes present, so that damaged input ends in CompoundFileError. The constructor checks the
 * header, then loads the allocation table (through the header's list and any DIFAT sectors), then
 * the mini allocation table and the directory. The last two are chains in the allocation table, so
 * it must be read first. find walks the directory's trees by name starting from the root. read and
 * fileOffset then turn a stream entry's sectors, going through the mini stream for small streams,
 * into offsets in the buffer.
 */
#include "conversion/native/CompoundFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace quillore::cfb {

namespace {

// Sector numbers above MaxRegSect are markers, not sectors. EndOfChain ends a chain, FreeSect
// marks an unused sector, and NoStream marks a missing link in a directory entry.
constexpr std::uint32_t MaxRegSect = 0xFFFFFFFA;
constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t FreeSect = 0xFFFFFFFF;
constexpr std::uint32_t NoStream = 0xFFFFFFFF;
// Sector n starts at (n + 1) times the sector size, so with 4096-byte sectors the 512-byte header
// is padded out to a whole sector.
constexpr std::size_t HeaderSize = 512;
// Each sector holds a fixed number of directory entries: four in a 512-byte sector and 32 in a
// 4096-byte one.
constexpr std::size_t EntrySize = 128;
constexpr std::array<std::uint8_t, 8> CompoundSignature = {0xD0, 0xCF, 0x11, 0xE0,
                                                           0xA1, 0xB1, 0x1A, 0xE1};

std::string hex(std::uint32_t v)
{
    // "0x" plus at most eight hex digits and the terminator fit in 16 bytes.
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

std::u16string upper(std::u16string s)
{
    // The format orders names by their upper-case form; ASCII and Latin-1 letters are what
    // real documents' stream names use.
    for (auto& c : s) {
        // Each of these lower-case letters lies exactly 0x20 above its capital; 0xF7 is skipped
        // because it is not a letter, and every other character is left as it is.
        if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
            c = static_cast<char16_t>(c - 0x20);
    }
    return s;
}

[[noreturn]] void fail(const std::string& what)
{
    // Every structural fault reaches the caller as "The file is damaged: <what>."
    throw CompoundFileError("The file is damaged: " + what + ".");
}

} // namespace

bool hasSignature(std::span<const std::uint8_t> data)
{
    // Only the first eight bytes are compared, and a shorter buffer has no signature.
    return data.size() >= CompoundSignature.size() &&
           std::equal(CompoundSignature.begin(), CompoundSignature.end(), data.begin());
}

CompoundFile::CompoundFile(std::span<const std::uint8_t> data) : m_data(data)
{
    // Empty input and input without the signature are reported without the "damaged" wording that
    // fail adds.
    if (data.empty())
        throw CompoundFileError("The file is empty.");
    if (!hasSignature(data))
        throw CompoundFileError("The file is not a compound file (its signature is missing).");
    if (data.size() < HeaderSize)
        fail("the compound file header is truncated (" + std::to_string(data.size()) + " bytes)");
    const auto u16 = [&](std::size_t at) {
        // Header fields are little-endian.
        return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
    };
    m_version = u16(0x1A);
    // Only versions 3 and 4 are read.
    if (m_version != 3 && m_version != 4)
        fail("unknown compound file version " + std::to_string(m_version));
    if (u16(0x1C) != 0xFFFE)
        fail("the byte order mark is wrong");
    // The sector size is stored as a power of two: 9 gives 512 bytes and 12 gives 4096.
    const std::uint16_t shift = u16(0x1E);
    if (shift != 9 && shift != 12)
        fail("unsupported sector size 2^" + std::to_string(shift));
    m_sectorSize = 1u << shift;
    // Only mini sectors of 2^6 = 64 bytes are accepted.
    if (u16(0x20) != 6)
        fail("unsupported mini sector size");
    if (u32(0x38) != MiniStreamCutoff)
        fail("unsupported mini stream cutoff " + std::to_string(u32(0x38)));
    // With 4096-byte sectors the header fills a whole sector, so a file of 512 to 4095 bytes is
    // truncated.
    if (data.size() < m_sectorSize)
        fail("the compound file header is truncated (" + std::to_string(data.size()) + " bytes)");

    readFat(u32(0x2C), u32(0x44), u32(0x48));
    readMiniFat(u32(0x3C), u32(0x40));
    readDirectory(u32(0x30));
}

std::uint32_t CompoundFile::u32(std::uint64_t offset) const
{
    // The check is written as a subtraction so that an offset near the top of the range cannot
    // wrap past it.
    if (offset > m_data.size() || m_data.size() - offset < 4)
        fail("a field at offset " + std::to_string(offset) + " lies past the end of the file");
    const auto* p = m_data.data() + offset;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The sector's first byte; the whole sector must be present (a structure sector is read in
// full; stream reads check their own bytes).
std::uint64_t CompoundFile::sectorOffset(std::uint32_t sector) const
{
    // Marker values such as EndOfChain are not sectors and have no offset.
    if (sector > MaxRegSect)
        fail("sector number " + hex(sector) + " is not a sector");
    // Example: with 512-byte sectors, sector 0 starts at byte 512, just after the header.
    const std::uint64_t offset = (static_cast<std::uint64_t>(sector) + 1) * m_sectorSize;
    if (offset >= m_data.size())
        fail("sector " + std::to_string(sector) + " lies past the end of the file");
    return offset;
}

std::vector<std::uint32_t> CompoundFile::chain(const std::vector<std::uint32_t>& table,
                                               std::uint32_t start, const char* what) const
{
    std::vector<std::uint32_t> result;
    std::uint32_t current = start;
    // A chain that starts at EndOfChain gives an empty vector.
    while (current != EndOfChain) {
        if (current == FreeSect || current > MaxRegSect)
            fail(std::string("the ") + what + " chain runs into a free or reserved sector");
        // current indexes table, so it has to lie inside it.
        if (current >= table.size())
            fail(std::string("the ") + what + " chain names sector " + std::to_string(current) +
                 ", past the end of its allocation table");
        // A chain longer than its table must visit some sector twice.
        if (result.size() >= table.size())
            fail(std::string("the ") + what + " chain loops");
        // Example: the table {1, EndOfChain} walked from 0 gives {0, 1}.
        result.push_back(current);
        current = table[current];
    }
    return result;
}

void CompoundFile::readFat(std::uint32_t fatSectors, std::uint32_t firstDifat,
                           std::uint32_t difatSectors)
{
    // This counts the sectors after the header, rounded up: a 1600-byte file with 512-byte sectors
    // holds (1088 + 511) / 512 = 3.
    const std::uint64_t sectorsInFile =
        (m_data.size() - m_sectorSize + m_sectorSize - 1) / m_sectorSize;
    if (fatSectors == 0)
        fail("the file has no allocation table");
    // The count is bounded by the file's size before it sizes a reservation, so a header with an
    // implausible count cannot reserve a huge table.
    if (fatSectors > sectorsInFile)
        fail("the header claims " + std::to_string(fatSectors) +
             " allocation table sectors, more than the file holds");

    std::vector<std::uint32_t> fatSectorList;
    fatSectorList.reserve(fatSectors);
    // The header lists up to 109 allocation table sectors starting at 0x4C, and only the first
    // fatSectors of them are taken.
    for (std::uint32_t i = 0; i < 109 && fatSectorList.size() < fatSectors; ++i)
        fatSectorList.push_back(u32(0x4C + 4 * i));

    // Each DIFAT sector lists sectorSize / 4 - 1 sectors (127 with 512-byte sectors), and its last
    // four bytes name the next DIFAT sector.
    const std::uint32_t perDifat = m_sectorSize / 4 - 1;
    std::uint32_t difat = firstDifat;
    std::vector<bool> seen;
    std::uint32_t difatCount = 0;
    while (fatSectorList.size() < fatSectors) {
        if (difat == EndOfChain || difat == FreeSect)
            fail("the DIFAT ends before all " + std::to_string(fatSectors) +
                 " allocation table sectors are listed");
        const std::uint64_t at = sectorOffset(difat);
        if (m_data.size() - at < m_sectorSize)
            fail("DIFAT sector " + std::to_string(difat) + " is truncated");
        // seen grows to the highest DIFAT sector number met and marks each DIFAT sector already
        // visited.
        if (seen.size() <= difat)
            seen.resize(static_cast<std::size_t>(difat) + 1);
        // A repeated visit, or more DIFAT sectors than the file holds, counts as a loop.
        if (seen[difat] || ++difatCount > sectorsInFile)
            fail("the DIFAT chain loops");
        seen[difat] = true;
        for (std::uint32_t i = 0; i < perDifat && fatSectorList.size() < fatSectors; ++i)
            fatSectorList.push_back(u32(at + 4 * i));
        difat = u32(at + 4 * perDifat);
    }
    // The header's count of DIFAT sectors must agree with the allocation table it lists: a
    // file whose tables contradict each other has been damaged, whichever one is right.
    const std::uint32_t expectedDifat =
        fatSectors <= 109 ? 0 : (fatSectors - 109 + perDifat - 1) / perDifat;
    // Example: 300 allocation table sectors with 512-byte sectors need (300 - 109 + 126) / 127 = 2
    // DIFAT sectors.
    if (difatSectors != expectedDifat)
        fail("its header counts " + std::to_string(difatSectors) +
             " DIFAT sectors where its allocation table needs " + std::to_string(expectedDifat));
    // When no DIFAT is needed, the first-DIFAT field must still hold a marker.
    if (expectedDifat == 0 && firstDifat != EndOfChain && firstDifat != FreeSect)
        fail("its header names a DIFAT sector that its allocation table does not need");

    // Each allocation table sector adds sectorSize / 4 entries, one for each sector of the file.
    m_fat.reserve(static_cast<std::size_t>(fatSectors) * (m_sectorSize / 4));
    for (const std::uint32_t sector : fatSectorList) {
        const std::uint64_t at = sectorOffset(sector);
        if (m_data.size() - at < m_sectorSize)
            fail("allocation table sector " + std::to_string(sector) + " is truncated");
        for (std::uint32_t i = 0; i < m_sectorSize / 4; ++i)
            m_fat.push_back(u32(at + 4 * i));
    }
}

void CompoundFile::readMiniFat(std::uint32_t first, std::uint32_t count)
{
    // Without a mini allocation table m_miniFat stays empty, and any chain walked through it then
    // fails at its first sector.
    if (count == 0 || first == EndOfChain)
        return;
    for (const std::uint32_t sector : chain(m_fat, first, "mini allocation table")) {
        const std::uint64_t at = sectorOffset(sector);
        if (m_data.size() - at < m_sectorSize)
            fail("mini allocation table sector " + std::to_string(sector) + " is truncated");
        for (std::uint32_t i = 0; i < m_sectorSize / 4; ++i)
            m_miniFat.push_back(u32(at + 4 * i));
    }
}

void CompoundFile::readDirectory(std::uint32_t first)
{
    // The directory is a chain of whole sectors, and each sector is cut into 128-byte entries.
    const auto sectors = chain(m_fat, first, "directory");
    if (sectors.empty())
        fail("the directory is empty");
    for (const std::uint32_t sector : sectors) {
        const std::uint64_t at = sectorOffset(sector);
        if (m_data.size() - at < m_sectorSize)
            fail("directory sector " + std::to_string(sector) + " is truncated");
        for (std::uint32_t i = 0; i < m_sectorSize / EntrySize; ++i) {
            const std::uint8_t* p = m_data.data() + at + i * EntrySize;
            DirectoryEntry e;
            // An entry of any other type keeps its default type and empty name but is still
            // stored, so an entry's number is its position.
            const std::uint8_t type = p[0x42];
            const std::uint16_t nameBytes = static_cast<std::uint16_t>(p[0x40] | (p[0x41] << 8));
            if (type == DirectoryEntry::Storage || type == DirectoryEntry::Stream ||
                type == DirectoryEntry::Root) {
                // The name length counts bytes including a two-byte terminator, so a name holds at
                // most 32 UTF-16 units.
                if (nameBytes > 64 || nameBytes % 2 != 0)
                    fail("directory entry " + std::to_string(m_entries.size()) +
                         " has a name of impossible length");
                // The condition c + 2 < nameBytes drops the terminator: "Root Entry" has nameBytes
                // 22 and yields 10 characters.
                for (std::size_t c = 0; c + 2 < nameBytes; c += 2)
                    e.name.push_back(static_cast<char16_t>(p[c] | (p[c + 1] << 8)));
                e.type = static_cast<DirectoryEntry::Type>(type);
            }
            const std::uint64_t base = at + i * EntrySize;
            e.left = u32(base + 0x44);
            e.right = u32(base + 0x48);
            e.child = u32(base + 0x4C);
            e.start = u32(base + 0x74);
            e.size = u32(base + 0x78);
            // Version 3 files may leave garbage in the upper half of the size.
            if (m_version == 4)
                e.size |= static_cast<std::uint64_t>(u32(base + 0x7C)) << 32;
            m_entries.push_back(std::move(e));
        }
    }
    // The vector is not empty here, because a non-empty chain yields at least four entries.
    const DirectoryEntry& root = m_entries.front();
    if (root.type != DirectoryEntry::Root)
        fail("the first directory entry is not the root");
    // The root's start and size describe the mini stream, which itself lives in regular sectors.
    if (root.size > 0) {
        m_miniStreamChain = chain(m_fat, root.start, "mini stream");
        if (root.size > static_cast<std::uint64_t>(m_miniStreamChain.size()) * m_sectorSize)
            fail("the mini stream is longer than its sectors");
    }
}

std::optional<std::uint32_t> CompoundFile::find(const std::vector<std::u16string>& path) const
{
    // The search starts at the root, which is entry 0, so an empty path returns 0.
    std::uint32_t storage = 0;
    for (const auto& component : path) {
        const std::u16string wanted = upper(component);
        std::vector<bool> visited(m_entries.size());
        std::vector<std::uint32_t> pending;
        // Each storage's children form a binary tree, reached through child and then through left
        // and right; this walk visits them depth-first with an explicit stack.
        if (m_entries[storage].child != NoStream)
            pending.push_back(m_entries[storage].child);
        std::optional<std::uint32_t> found;
        while (!pending.empty()) {
            const std::uint32_t id = pending.back();
            pending.pop_back();
            if (id >= m_entries.size())
                fail("a directory link names entry " + std::to_string(id) +
                     ", past the end of the directory");
            // visited is made fresh for each level, so any link back into the same level is a
            // loop.
            if (visited[id])
                fail("the directory tree loops");
            visited[id] = true;
            const DirectoryEntry& e = m_entries[id];
            // Tree links may reach only storages and streams.
            if (e.type == DirectoryEntry::Unused || e.type == DirectoryEntry::Root)
                fail("a directory link names an unused entry");
            // Names are compared by their upper-case form, so "worddocument" finds "WordDocument".
            if (!found && upper(e.name) == wanted)
                found = id; // keep walking: the whole level is checked for loops either way
            if (e.left != NoStream)
                pending.push_back(e.left);
            if (e.right != NoStream)
                pending.push_back(e.right);
        }
        // A missing component ends the search with no value, while damage found on the way throws
        // instead.
        if (!found)
            return std::nullopt;
        storage = *found;
    }
    return storage;
}

void CompoundFile::checkStream(std::uint32_t entry) const
{
    // Storages and the root hold no stream data to read.
    if (entry >= m_entries.size() || m_entries[entry].type != DirectoryEntry::Stream)
        fail("directory entry " + std::to_string(entry) + " should hold a stream but does not");
}

std::vector<std::uint32_t> CompoundFile::streamSectors(std::uint32_t entry) const
{
    checkStream(entry);
    const DirectoryEntry& e = m_entries[entry];
    // Small streams chain through the mini allocation table in 64-byte units, and all other
    // streams chain through the allocation table in whole sectors.
    if (inMiniStream(e)) {
        auto sectors = chain(m_miniFat, e.start, "mini stream sector");
        // A chain may be longer than the stream's size needs, but not shorter.
        if (e.size > static_cast<std::uint64_t>(sectors.size()) * MiniSectorSize)
            fail("a stream is longer than its mini sectors");
        return sectors;
    }
    auto sectors = chain(m_fat, e.start, "stream");
    if (e.size > static_cast<std::uint64_t>(sectors.size()) * m_sectorSize)
        fail("a stream is longer than its sectors");
    return sectors;
}

std::uint64_t CompoundFile::offsetIn(const DirectoryEntry& e,
                                     const std::vector<std::uint32_t>& sectors,
                                     std::uint64_t offset) const
{
    // Offsets are checked against the stream's declared size, so a zero-length stream has no
    // readable offset.
    if (offset >= e.size)
        fail("a read lies past the end of a stream");
    std::uint64_t result = 0;
    if (inMiniStream(e)) {
        // Example: offset 100 lies in a stream's second mini sector; if that is mini sector 9,
        // inMini is 9 * 64 + 36 = 612, which is byte 100 of the mini stream's second regular
        // sector when sectors are 512 bytes.
        const std::uint64_t inMini =
            static_cast<std::uint64_t>(sectors[offset / MiniSectorSize]) * MiniSectorSize +
            offset % MiniSectorSize;
        // The root entry's size is the length of the mini stream.
        if (inMini >= m_entries.front().size)
            fail("a mini sector lies past the end of the mini stream");
        result = sectorOffset(m_miniStreamChain[inMini / m_sectorSize]) + inMini % m_sectorSize;
    } else {
        result = sectorOffset(sectors[offset / m_sectorSize]) + offset % m_sectorSize;
    }
    if (result >= m_data.size())
        fail("stream data lies past the end of the file");
    return result;
}

std::uint64_t CompoundFile::fileOffset(std::uint32_t entry, std::uint64_t offset) const
{
    // The stream's chain is walked on every call, whereas read walks it once for all of its runs.
    const auto sectors = streamSectors(entry);
    return offsetIn(m_entries[entry], sectors, offset);
}

std::vector<std::uint8_t> CompoundFile::read(std::uint32_t entry, std::uint64_t offset,
                                             std::size_t length) const
{
    const auto sectors = streamSectors(entry);
    const DirectoryEntry& e = m_entries[entry];
    // The check avoids computing offset + length, so the sum cannot overflow.
    if (offset > e.size || e.size - offset < length)
        fail("a read lies past the end of a stream");
    std::vector<std::uint8_t> out;
    out.reserve(length);
    // Bytes are copied in runs that end at unit boundaries, because the next sector may lie
    // anywhere in the file.
    const std::uint64_t unit = inMiniStream(e) ? MiniSectorSize : m_sectorSize;
    // Within one unit the bytes are contiguous in the file (a mini sector never straddles a
    // regular sector: both sizes are powers of two).
    while (out.size() < length) {
        const std::uint64_t pos = offset + out.size();
        // Example: with 512-byte sectors, reading 1000 bytes from offset 100 copies 412 bytes,
        // then 512, then 76.
        const std::size_t run = static_cast<std::size_t>(
            std::min<std::uint64_t>(length - out.size(), unit - pos % unit));
        const std::uint64_t at = offsetIn(e, sectors, pos);
        // offsetIn checks only the run's first byte, so the rest of the run is checked here.
        if (m_data.size() - at < run)
            fail("stream data lies past the end of the file");
        out.insert(out.end(), m_data.begin() + static_cast<std::ptrdiff_t>(at),
                   m_data.begin() + static_cast<std::ptrdiff_t>(at + run));
    }
    // A length of zero returns an empty vector once the range check has passed.
    return out;
}

} // namespace quillore::cfb
