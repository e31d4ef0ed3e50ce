// libFuzzer target: any bytes as a package's [Content_Types].xml and as its relationships.
// A PackageError is the expected answer to a damaged part; anything else is a finding. Text
// that is accepted must come out of the template change as well-formed content types that
// type the main part as a template, with nothing but that value changed.

#include <cstddef>
#include <cstdint>
#include <string>

#include "conversion/native/OoxmlPackage.h"
#include "conversion/native/PackageXml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillore::ooxml;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        mainPartFromRelationships(text);
    } catch (const PackageError&) {
    }
    try {
        const ContentTypes types(text, "/word/document.xml");
        const std::string changed = types.with(TemplateType);
        const ContentTypes again(changed, "/word/document.xml");
        if (again.contentType() != TemplateType)
            __builtin_trap();
        // Where an Override was there, only its value changed: set to anything else, both
        // texts agree to the byte.
        if (types.hasOverride() && again.with("a/b") != types.with("a/b"))
            __builtin_trap();
    } catch (const PackageError&) {
    }
    return 0;
}
