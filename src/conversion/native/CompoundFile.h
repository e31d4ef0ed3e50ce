#pragma once

// A reader of compound files (the OLE2 container of Word 97-2003 documents) that trusts none
// of the file's numbers: every sector number, chain, size and directory link is checked
// against the bytes actually present, so a damaged or hostile file fails with a
// CompoundFileError instead of hanging, crashing or reading past the end.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillore::cfb {

class CompoundFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The eight bytes every compound file begins with.
bool hasSignature(std::span<const std::uint8_t> data);

struct DirectoryEntry {
    enum Type : std::uint8_t { Unused = 0, Storage = 1, Stream = 2, Root = 5 };
    std::u16string name;
    Type type = Unused;
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    std::uint32_t child = 0;
    std::uint32_t start = 0;
    std::uint64_t size = 0;
};

class CompoundFile {
public:
    // Parses the header, the FAT (with its DIFAT), the mini FAT and the directory. The data
    // must outlive the object.
    explicit CompoundFile(std::span<const std::uint8_t> data);

    const std::vector<DirectoryEntry>& entries() const { return m_entries; }

    // The entry at the given path below the root storage ({"WordDocument"} is the top-level
    // stream, not one inside ObjectPool). Names compare case-insensitively, as the format
    // orders them. Returns its index, or nothing when no entry has that path.
    std::optional<std::uint32_t> find(const std::vector<std::u16string>& path) const;

    // Copies length bytes of a stream starting at offset; throws when they lie past the
    // stream's end.
    std::vector<std::uint8_t> read(std::uint32_t entry, std::uint64_t offset,
                                   std::size_t length) const;

    // Where the byte at the given offset of a stream lies in the file.
    std::uint64_t fileOffset(std::uint32_t entry, std::uint64_t offset) const;

private:
    static constexpr std::uint32_t MiniSectorSize = 64;
    static constexpr std::uint32_t MiniStreamCutoff = 4096;

    std::uint64_t sectorOffset(std::uint32_t sector) const;
    std::vector<std::uint32_t> chain(const std::vector<std::uint32_t>& table, std::uint32_t start,
                                     const char* what) const;
    std::uint32_t u32(std::uint64_t offset) const;
    void readFat(std::uint32_t fatSectors, std::uint32_t firstDifat, std::uint32_t difatSectors);
    void readMiniFat(std::uint32_t first, std::uint32_t count);
    void readDirectory(std::uint32_t first);
    void checkStream(std::uint32_t entry) const;
    std::vector<std::uint32_t> streamSectors(std::uint32_t entry) const;
    std::uint64_t offsetIn(const DirectoryEntry& e, const std::vector<std::uint32_t>& sectors,
                           std::uint64_t offset) const;
    bool inMiniStream(const DirectoryEntry& e) const { return e.size < MiniStreamCutoff; }

    std::span<const std::uint8_t> m_data;
    std::uint32_t m_sectorSize = 512;
    int m_version = 3;
    std::vector<std::uint32_t> m_fat;
    std::vector<std::uint32_t> m_miniFat;
    std::vector<std::uint32_t> m_miniStreamChain; // the root entry's sectors
    std::vector<DirectoryEntry> m_entries;
};

} // namespace quillore::cfb
