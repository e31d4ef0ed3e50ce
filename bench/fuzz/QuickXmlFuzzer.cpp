// libFuzzer target: any bytes as an XML part. Whatever the quick look calls well-formed, the
// full parser must take as well: the quick look only ever spares the full parser work.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "conversion/native/OoxmlPackage.h"
#include "conversion/native/PackageXml.h"
#include "conversion/native/QuickXml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillore::ooxml;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!quickWellFormed(text))
        return 0;
    static XmlChecker checker;
    static const std::string name = "part.xml";
    try {
        checker.start(name);
        checker.feed(text.data(), text.size(), true);
    } catch (const PackageError&) {
        __builtin_trap(); // taken by the quick look, refused by the full parser
    }
    return 0;
}
