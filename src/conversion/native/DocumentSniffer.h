#pragma once

// What a document's content is, for the office program. A file named as a package
// (.docx .dotx .docm .dotm .odt .ott) or as RTF is looked at, and the office program is given
// the import filter that matches its content instead of guessing; such a file whose content
// is none of those formats (a few bytes left of a truncated document, a text file renamed
// .odt) is damaged and never handed on. A .doc or .dot is refused only when it is plainly
// damaged (cut off within the signature of the format it begins, a compound file or a
// package that fails its own checks): such names have long held RTF, web pages, WordPerfect,
// Word 6/95 and plain text, and the office program's own detection tells them apart. Other
// names (.txt, .htm, …) make no claim either.
//
// The LibreOffice import filters returned:
//   "MS Word 97"                  Word 97-2003 (.doc, .dot), encrypted ones too
//   "MS Word 95", "MS WinWord 6.0" Word 95 and Word 6 binaries
//   "MS Word 2007 XML"            a WordprocessingML document (.docx), also encrypted
//   "MS Word 2007 XML Template"   a WordprocessingML template (.dotx, .dotm)
//   "MS Word 2007 XML VBA"        a macro-enabled document (.docm)
//   "Rich Text Format"            RTF
//   "writer8", "writer8_template" an OpenDocument text or text template (.odt, .ott)
//   "MS Word 2003 XML"            Word 2003's XML document
//   "HTML (StarWriter)"           a web page saved under a Word name
//   "WordPerfect"                 a WordPerfect document under a Word name

#include <cstdint>
#include <span>
#include <string>

namespace quillore {

struct Sniffed {
    enum class Verdict {
        NoClaim, // no filter named: the office program's own detection decides
        Matches, // give the office program `filter`
        Damaged, // report `description`, convert nothing
    };
    Verdict verdict = Verdict::NoClaim;
    std::string filter;
    std::string description;
};

// Reads the file at the path and judges it. A file that cannot be read makes no claim
// here: opening it reports why.
Sniffed sniffDocument(const std::string& path);

// Judges bytes that a file with the given name holds.
Sniffed sniffBytes(const std::string& fileName, std::span<const std::uint8_t> bytes);

} // namespace quillore
