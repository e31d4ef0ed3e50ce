#pragma once

// The XML of a Word package: every part is checked well-formed as it is unpacked, and the two
// small parts that the template change reads are read here: the package's relationships
// (_rels/.rels), which name the main part, and [Content_Types].xml, which types it.

#include <cstddef>
#include <memory>
#include <string>

namespace quillore::ooxml {

// Checks that a part is well-formed XML while its bytes stream past, piece by piece, as they
// are unpacked for their checksum. libxml2's push parser with no handlers: it builds nothing,
// takes the pieces as they come, and checks Word's markup-dense parts two to three times as
// fast as Expat (some 130 to 230 MB/s against 60 to 90 on one core). A document type declaration
// (never in a package part, and the way to entity expansion) is refused. Throws PackageError naming
// the part.
class XmlChecker {
public:
    XmlChecker();
    ~XmlChecker();
    XmlChecker(const XmlChecker&) = delete;
    XmlChecker& operator=(const XmlChecker&) = delete;

    // A new part begins; the name must outlive the part's pieces.
    void start(const std::string& name);
    void feed(const void* data, std::size_t size, bool last);

private:
    struct Parser;
    std::unique_ptr<Parser> m_parser;
};

// Whether a part handed to the readers below was checked already as it was unpacked.
enum class Checked { No, WellFormed };

// The main part's name ("/word/document.xml") from the package relationships; throws
// PackageError when the part is damaged or names no main part.
std::string mainPartFromRelationships(const std::string& relsText, Checked checked = Checked::No);

// [Content_Types].xml as far as one part's content type goes.
class ContentTypes {
public:
    // Reads the part (UTF-8) and looks up the given part's content type, from its Override
    // or else from the Default for its extension. Throws PackageError when the part is
    // damaged: not well-formed, no Types root, a part or an extension typed twice.
    ContentTypes(std::string text, const std::string& partName, Checked checked = Checked::No);

    // The part's content type; empty when neither an Override nor a Default gives one.
    const std::string& contentType() const { return m_type; }
    // True when an Override gives it (false: a Default).
    bool hasOverride() const { return m_valueBegin != std::string::npos; }

    // The text with the part's content type set to the given one: its Override's value is
    // replaced, or a new Override is placed as the root element's last child. Everything
    // else is kept to the byte.
    std::string with(const std::string& contentType) const;

private:
    std::string m_text;
    std::string m_partName;
    std::string m_type;
    // Where the Override's ContentType value lies in the text; npos when there is none.
    std::size_t m_valueBegin = std::string::npos;
    std::size_t m_valueEnd = std::string::npos;
    // Where a new Override goes: the root's end tag, or the "/>" of an empty root element.
    std::size_t m_rootEnd = std::string::npos;
    bool m_rootEmpty = false;
    std::string m_rootName; // as written, with its prefix
    std::string m_prefix;
};

} // namespace quillore::ooxml
