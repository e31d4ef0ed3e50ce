// libFuzzer target: any bytes through the compound file reader. A CompoundFileError is the
// expected answer to a bad file; any other exception, a crash, a hang or an out-of-bounds
// read is a finding.

#include <cstddef>
#include <cstdint>

#include "conversion/native/CompoundFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillore::cfb;
    try {
        const CompoundFile file({data, size});
        if (const auto stream = file.find({u"WordDocument"})) {
            const auto& entry = file.entries()[*stream];
            if (entry.size >= 0x20) {
                file.read(*stream, 0, 0x20);
                file.fileOffset(*stream, 0x0A);
            }
        }
        file.find({u"ObjectPool", u"_1", u"WordDocument"});
        // Every stream's first and last bytes.
        for (std::uint32_t i = 0; i < file.entries().size(); ++i) {
            const auto& e = file.entries()[i];
            if (e.type != DirectoryEntry::Stream || e.size == 0)
                continue;
            try {
                file.read(i, 0, e.size < 300 ? std::size_t(e.size) : 300);
                file.fileOffset(i, e.size - 1);
            } catch (const CompoundFileError&) {
            }
        }
    } catch (const CompoundFileError&) {
    }
    return 0;
}
