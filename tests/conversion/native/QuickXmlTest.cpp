/*
 * Checks the quick well-formedness look against the full parser on a table of inputs, each
 * carrying the verdict expected from both. Every case the quick look takes is one the full parser
 * takes too, while some that it declines the full parser still takes. A helper turns the full
 * parser's thrown errors into a yes-or-no answer, and two builders make inputs that sit exactly at
 * and just past the quick look's nesting and attribute limits.
 */
#include <gtest/gtest.h>

#include <string>

#include "conversion/native/OoxmlPackage.h"
#include "conversion/native/PackageXml.h"
#include "conversion/native/QuickXml.h"

using quillore::ooxml::PackageError;
using quillore::ooxml::quickWellFormed;
using quillore::ooxml::XmlChecker;

namespace {

// The full parser's verdict, as the package reading asks it.
bool fullWellFormed(const std::string& text)
{
    static const std::string name = "part.xml";
    XmlChecker checker;
    // The checker is started with a part name, then given the whole text in a single feed call; a
    // PackageError from either step means malformed, and reaching the return means the text was
    // accepted.
    try {
        checker.start(name);
        checker.feed(text.data(), text.size(), true);
        return true;
    } catch (const PackageError&) {
        return false;
    }
}

// Builds balanced nesting: depth 3 gives "<e><e><e></e></e></e>". Depth 200 is still taken by the
// quick look, while 201 is left to the full parser.
std::string nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<e>";
    for (int i = 0; i < depth; ++i)
        text += "</e>";
    return text;
}

// Each attribute gets a distinct name and an empty quoted value, so no duplicate appears: count 2
// gives <a x0="" x1=""/>. The table takes 64 in the quick look and leaves 65 to the full parser.
std::string attributes(int count)
{
    std::string text = "<a";
    for (int i = 0; i < count; ++i)
        text += " x" + std::to_string(i) + "=\"\"";
    return text + "/>";
}

// Ends with CR LF, so the cases that prepend it also put a line break between the declaration and
// the root.
const std::string Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

struct Case {
    const char* what;
    std::string text;
    bool quick; // taken by the quick look
    bool full;  // taken by the full parser
};

} // namespace

// The quick look takes what Word writes and nothing malformed; what it is not sure of, the
// full parser decides, so no part is ever turned down that the full parser takes.
TEST(QuickXml, TakesWordsPartsAndLeavesEverythingElseToTheFullParser)
{
    // Cases fall in three groups: both take, only the full parser takes, and neither takes.
    const Case cases[] = {
        {"a part as Word writes it",
         Declaration +
             "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
             "xmlns:mc='http://schemas.openxmlformats.org/markup-compatibility/2006' "
             "mc:Ignorable=\"w14\"><w:body><w:p><w:r><w:t xml:space=\"preserve\">Caf\xC3\xA9 "
             "&amp; &lt;&gt;&quot;&apos; &#233;&#xE8;&#x1F600; \xE2\x80\x9C\xF0\x9F\x98\x80 ]] "
             "> </w:t></w:r></w:p><!-- a - comment --><w:p><![CDATA[a < b & ]] c]]></w:p>"
             "<?mso-hint some data?><w:sectPr w:rsid = 'x&amp;y\"'/>\t</w:body></w:document>\n",
         true, true},
        {"a byte order mark, no declaration, an empty root", "\xEF\xBB\xBF<root/>", true, true},
        {"comments and instructions around the root",
         "<?xml version='1.0'?><!--a--><?pi?> <r></r ><!----><?pi x?>\n", true, true},
        {"nesting as deep as the quick look follows", nested(200), true, true},
        {"64 attributes", attributes(64), true, true},

        {"another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>caf\xE9</r>", false,
         true},
        {"a name beyond ASCII", "<caf\xC3\xA9/>", false, true},
        {"deeper nesting", nested(201), false, true},
        {"65 attributes", attributes(65), false, true},
        {"space before the declaration's end", "<?xml version=\"1.0\"  ?><r/>", true, true},

        {"cut off inside an element", Declaration + "<w:document><w:body><w:p", false, false},
        {"cut off inside text", "<a><b>text", false, false},
        {"an end tag of another name", "<a><b></a></b>", false, false},
        {"an attribute twice", "<a x=\"1\" x='2'/>", false, false},
        {"attributes not apart", "<a x=\"1\"y=\"2\"/>", false, false},
        {"an unquoted value", "<a x=1/>", false, false},
        {"'<' in a value", "<a x=\"<\"/>", false, false},
        {"']]>' in text", "<a>]]></a>", false, false},
        {"an undeclared entity", "<a>&nbsp;</a>", false, false},
        {"a bare ampersand", "<a>fish & chips</a>", false, false},
        {"a reference to no character", "<a>&#0;</a>", false, false},
        {"a reference to a surrogate", "<a>&#xD800;</a>", false, false},
        {"a control character", "<a>\x01</a>", false, false},
        {"a broken UTF-8 sequence", "<a>\xC3\x28</a>", false, false},
        {"an overlong UTF-8 form", "<a>\xC0\xAF</a>", false, false},
        {"an encoded surrogate", "<a>\xED\xA0\x80</a>", false, false},
        {"U+FFFE", "<a>\xEF\xBF\xBE</a>", false, false},
        {"'--' inside a comment", "<a><!-- a -- b --></a>", false, false},
        {"text after the root", "<a/>x", false, false},
        {"two roots", "<a/><b/>", false, false},
        {"a document type", "<!DOCTYPE a><a/>", false, false},
        {"space before the declaration", " <?xml version=\"1.0\"?><a/>", false, false},
        {"nothing", "", false, false},
        {"only a declaration", Declaration, false, false},
    };
    // SCOPED_TRACE attaches each case's description to any failure, so a failing row of the table
    // can be identified.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(quickWellFormed(c.text), c.quick);
        EXPECT_EQ(fullWellFormed(c.text), c.full);
    }
}
