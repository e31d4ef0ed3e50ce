#pragma once

// A fast first look at an XML part held whole in memory. Word's parts are plain UTF-8 XML:
// names in ASCII, the five predefined entities, no document type. For such a part this look
// tells in one pass, several times faster than a full parser, that it is well-formed.
//
// It only ever says "well-formed" or "not sure": anything it does not follow through (another
// encoding, a document type, a name beyond ASCII, very deep nesting, a mistake of any kind) is
// "not sure", and the full parser then decides and names the fault. So it can never turn down a
// part the full parser takes; what it takes, the full parser takes too (a fuzzer compares them).

#include <string_view>

namespace quillore::ooxml {

// True when the text is certainly a well-formed XML 1.0 document in UTF-8 without a document
// type declaration; false when the full parser must decide.
bool quickWellFormed(std::string_view text);

} // namespace quillore::ooxml
