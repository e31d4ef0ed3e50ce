/*
 * Compresses one part's text with a reused raw-deflate zlib stream and serves the result to libzip
 * through a source callback that reports it as already deflated, with the uncompressed size and
 * CRC. deflatePart fills a DeflatedPart; that object then becomes the callback's user data, where
 * pos tracks reading and error holds the last failure.
 */
#include "conversion/native/DeflatedPart.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "conversion/native/OoxmlPackage.h"
#include "conversion/native/Reused.h"

namespace quillore::ooxml {

namespace {

// A compressor reset from part to part: making one costs more than compressing a small part.
// Fastest level, a small hash (the part is a few kilobytes of XML).
class Compressor {
public:
    Compressor()
    {
        // A negative window size gives raw deflate with no zlib header or trailer, the form a zip
        // entry stores; memory level 3 keeps the hash table small.
        if (deflateInit2(&m_z, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 3, Z_DEFAULT_STRATEGY) != Z_OK)
            throw PackageError("The package cannot be written again: zlib cannot compress a part.");
    }
    ~Compressor() { deflateEnd(&m_z); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    z_stream& stream()
    {
        // Resetting on every use clears the previous part's state, so total_out afterwards counts
        // this part alone.
        deflateReset(&m_z);
        return m_z;
    }

private:
    z_stream m_z{};
};

} // namespace

DeflatedPart deflatePart(const std::string& text)
{
    DeflatedPart out;
    out.size = text.size();
    // The CRC of the uncompressed text, starting from zlib's initial value, is what libzip is
    // given for the entry.
    out.crc = static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0),
                                               reinterpret_cast<const Bytef*>(text.data()),
                                               static_cast<uInt>(text.size())));
    const native::Reused<Compressor> compressor;
    z_stream& z = compressor->stream();
    // deflateBound is the worst-case output size, so a single Z_FINISH call has room to finish the
    // stream.
    out.data.resize(deflateBound(&z, static_cast<uLong>(text.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data.data());
    z.avail_out = static_cast<uInt>(out.data.size());
    const int result = deflate(&z, Z_FINISH);
    out.data.resize(z.total_out);
    if (result != Z_STREAM_END)
        throw PackageError("The package cannot be written again: zlib cannot compress a part.");
    return out;
}

zip_int64_t deflatedSource(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto& d = *static_cast<DeflatedPart*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        d.pos = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // Clamped to what is left, so once pos reaches the end a read returns 0, which ends the
        // data.
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(len, d.data.size() - d.pos));
        std::memcpy(data, d.data.data() + d.pos, n);
        d.pos += n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = d.size;
        st->comp_size = d.data.size();
        st->comp_method = ZIP_CM_DEFLATE;
        st->crc = d.crc;
        st->encryption_method = ZIP_EM_NONE;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                     ZIP_STAT_ENCRYPTION_METHOD;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&d.error, data, len);
    case ZIP_SOURCE_SUPPORTS:
        // The list ends with -1.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&d.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace quillore::ooxml
