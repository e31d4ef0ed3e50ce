#pragma once

// A libzip source over a package held in memory that writes the rewritten package to a
// vector of its own. libzip's own buffer source shares the unchanged start of the input with
// the output when writing, and 1.7 then frees memory it does not own; this source never
// shares.

#include <cstdint>
#include <span>
#include <vector>

#include <zip.h>

namespace quillore::ooxml {

struct MemoryArchive {
    std::span<const std::uint8_t> in;
    std::vector<std::uint8_t> out;
    std::uint64_t inPos = 0;
    std::uint64_t outPos = 0;
    zip_error_t error{};
};

// The callback for zip_source_function_create with a MemoryArchive as its user data.
zip_int64_t memorySource(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd);

} // namespace quillore::ooxml
