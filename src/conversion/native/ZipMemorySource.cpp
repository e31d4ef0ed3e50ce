/*
 * Implements the libzip source callback over a MemoryArchive: reads come from the borrowed `in`
 * bytes at `inPos`, and writes build the `out` vector at `outPos`. Input and output never share
 * memory. Errors are kept in `error`, which the ERROR command later hands back to libzip.
 */
#include "conversion/native/ZipMemorySource.h"

#include <algorithm>
#include <cstring>

namespace quillore::ooxml {

zip_int64_t memorySource(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto& m = *static_cast<MemoryArchive*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        m.inPos = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // Clamps the read to the bytes that remain. The inner min keeps the subtraction from
        // wrapping if `inPos` ever passes the end: with size 100 and `inPos` 120 it gives 100 −
        // 100 = 0, and a read of 0 tells libzip the data has ended.
        const std::uint64_t n = std::min<std::uint64_t>(
            len, m.in.size() - std::min<std::uint64_t>(m.inPos, m.in.size()));
        if (n > 0)
            std::memcpy(data, m.in.data() + m.inPos, static_cast<std::size_t>(n));
        m.inPos += n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
    case ZIP_SOURCE_REMOVE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = m.in.size();
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        // Hands libzip the error recorded by an earlier failing seek or unsupported command.
        return zip_error_to_data(&m.error, data, len);
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t at =
            zip_source_seek_compute_offset(m.inPos, m.in.size(), data, len, &m.error);
        if (at < 0)
            return -1;
        m.inPos = static_cast<std::uint64_t>(at);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(m.inPos);
    case ZIP_SOURCE_BEGIN_WRITE:
        // Each write pass starts from an empty output.
        m.out.clear();
        m.out.reserve(m.in.size() + 4096);
        m.outPos = 0;
        return 0;
    case ZIP_SOURCE_WRITE: {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // Grows the vector only when a write reaches past its end. After a SEEK_WRITE back, say
        // `outPos` 4 with 3 bytes into 10, bytes 4 to 6 are overwritten in place.
        if (m.outPos + len > m.out.size())
            m.out.resize(static_cast<std::size_t>(m.outPos + len));
        std::memcpy(m.out.data() + m.outPos, bytes, static_cast<std::size_t>(len));
        m.outPos += len;
        return static_cast<zip_int64_t>(len);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t at =
            zip_source_seek_compute_offset(m.outPos, m.out.size(), data, len, &m.error);
        if (at < 0)
            return -1;
        m.outPos = static_cast<std::uint64_t>(at);
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
        return static_cast<zip_int64_t>(m.outPos);
    case ZIP_SOURCE_COMMIT_WRITE:
        return 0;
    case ZIP_SOURCE_ROLLBACK_WRITE:
        m.out.clear();
        return 0;
    // Must list every command handled above, since libzip only sends the ones reported here.
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_BEGIN_WRITE,
            ZIP_SOURCE_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
            ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, ZIP_SOURCE_SUPPORTS,
            -1);
    default:
        // The ERROR command later reports this failure to libzip.
        zip_error_set(&m.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace quillore::ooxml
