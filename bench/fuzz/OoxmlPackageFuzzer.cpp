// libFuzzer target: any bytes through the Word package reader and, when it accepts them as
// a document, the rewrite to a template. A PackageError is the expected answer to a bad
// package; anything else is a finding.

#include <cstddef>
#include <cstdint>

#include "conversion/native/OoxmlPackage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillore::ooxml;
    try {
        const OoxmlPackage package({data, size});
        if (package.flavour() == OoxmlPackage::Flavour::Ooxml &&
            package.unsupportedReason().empty()) {
            const auto out = package.toTemplate();
            // The result must itself read as a template package.
            const OoxmlPackage again({out.data(), out.size()});
            if (again.mainKind() != OoxmlPackage::MainKind::Template)
                __builtin_trap();
        }
    } catch (const PackageError&) {
    }
    return 0;
}
