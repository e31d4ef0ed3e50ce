#pragma once

// The engine tried first for every document. Where turning a document into a template is
// only a change of one mark, it makes that change itself, byte for byte:
// - a Word 97-2003 binary document becomes a .dot by setting fDot in its FIB;
// - a WordprocessingML package (.docx, .dotx) becomes a .dotx by the main part's content type.
// Everything else (.rtf, .odt, Word 6/95, glossaries, macro-enabled packages, .doc to .dotx,
// .docx to .dot, …) goes to the office engine it wraps, so the caller sees one engine that
// always converts.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "conversion/OfficeAutomation.h"

namespace quillore {

// What a document's bytes say about it, as far as the native engine cares.
struct NativeInspection {
    enum class Kind {
        WordBinary,  // Word 97 or later, not a glossary: takes fDot
        WordPackage, // WordprocessingML without macros: takes the template content type
        Other,       // for the office program
    };
    Kind kind = Kind::Other;
    bool isTemplate = false;      // fDot already set / already the template content type
    std::uint64_t flagOffset = 0; // WordBinary: the file offset of the FIB's flags byte
    std::string reason;           // Other: what the document is, for messages
};

// Reads the document's structure from its bytes. Throws OfficeError with a description
// for a damaged or hostile file (empty, truncated, looping chains, impossible sizes, zip
// entries climbing out of the package, …).
NativeInspection inspectDocument(std::span<const std::uint8_t> bytes);

class NativeEngine : public OfficeEngine {
public:
    // The fallback must outlive this engine.
    explicit NativeEngine(OfficeEngine& fallback);

    // Also creates the fallback's application: the office program is what this proves, and
    // a missing one is reported where it always was (creation), not in the middle of a
    // document that happens to need it.
    std::unique_ptr<OfficeApplication> create() override;
    std::unique_ptr<OfficeApplication> getRunning() override;
    std::string productName() const override;

private:
    OfficeEngine& m_fallback;
};

} // namespace quillore
