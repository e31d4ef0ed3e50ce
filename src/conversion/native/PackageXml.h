#pragma once

// The two small XML parts of a Word package that the template change reads: the package's
// relationships (_rels/.rels), which name the main part, and [Content_Types].xml, which types
// it. Both are read with Qt's XML stream reader, which checks that they are well-formed; a
// part that is not (no closing tag, text or CDATA outside the root, a repeated attribute, two
// roots, a DTD) is damaged.

#include <cstddef>
#include <string>
#include <vector>

namespace quillore::ooxml {

// The main part's name ("/word/document.xml") from the package relationships; throws
// PackageError when the part is damaged or names no main part.
std::string mainPartFromRelationships(const std::string& relsText);

// [Content_Types].xml as far as one part's content type goes.
class ContentTypes {
public:
    // Reads the part (UTF-8) and looks up the given part's content type, from its Override
    // or else from the Default for its extension. Throws PackageError when the part is
    // damaged: not well-formed, no Types root, a part or an extension typed twice.
    ContentTypes(std::string text, const std::string& partName);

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
