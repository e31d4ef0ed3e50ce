#pragma once

// One package part compressed here and handed to libzip as compressed data, which it copies
// as it copies the unchanged entries. libzip's own deflate clears a 128 KiB hash table for
// every entry it compresses: for a part of a few hundred bytes that costs more than the whole
// rest of the rewrite. A window that fits the part and a small hash table compress such text
// as well.

#include <cstddef>
#include <cstdint>
#include <string>

#include <zip.h>

namespace quillore::ooxml {

struct DeflatedPart {
    std::string data; // raw deflate
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::size_t pos = 0;
    zip_error_t error{};
};

// Compresses the text; throws PackageError when zlib fails.
DeflatedPart deflatePart(const std::string& text);

// The callback for zip_source_function with a DeflatedPart as its user data.
zip_int64_t deflatedSource(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd);

} // namespace quillore::ooxml
