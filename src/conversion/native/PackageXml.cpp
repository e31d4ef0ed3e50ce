/*
 * Reads the two small parts the template change needs: the package relationships, which name the
 * main part, and [Content_Types].xml, which types it. A hand-written tag scanner (Tags,
 * attributeAt, decoded) reads them and relies on the text being well-formed. That is proved either
 * by streaming the part through XmlChecker as it is unpacked, or by checkWhole when the caller
 * passes Checked::No. XmlChecker wraps libxml2's push parser: start() names a part, and the first
 * feed() resets the parser with the part's opening bytes. ContentTypes records byte offsets of the
 * main part's type or of the root's end, so with() can splice in a new type and leave every other
 * byte unchanged.
 */
#include "conversion/native/PackageXml.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include <libxml/encoding.h>
#include <libxml/parser.h>

#ifdef _WIN32
#include <array>
#include <initializer_list>

#include <windows.h>
#endif

#include "conversion/native/OoxmlPackage.h"
#include "conversion/native/QuickXml.h"
#include "conversion/native/Reused.h"

namespace quillore::ooxml {

namespace {

// The transitional and the strict relationship type of the main part; either one names it.
constexpr const char* OfficeDocumentRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr const char* StrictOfficeDocumentRel =
    "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument";

// Every failure in this file goes through here or XmlChecker::feed, so callers only ever see
// PackageError.
[[noreturn]] void damaged(const std::string& what)
{
    throw PackageError("The package is damaged: " + what + ".");
}

std::string quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

// Lowers only 'A' to 'Z' by adding 32 (for example 'D' 68 becomes 'd' 100); bytes of UTF-8
// sequences are left unchanged.
std::string lowerAscii(std::string_view text)
{
    std::string s(text);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return s;
}

// Comparing sizes first skips building two lowered copies when the lengths already differ.
bool equalNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && lowerAscii(a) == lowerAscii(b);
}

// Drops any prefix, so "w:Types" and "Types" both match "Types"; the namespace itself is not
// looked at.
std::string_view localName(std::string_view qualified)
{
    const auto colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A part read whole once more for its well-formedness, where it was not checked as it was
// unpacked (the readers below trust nothing else).
void checkWhole(const std::string& text, const std::string& part)
{
    // When quickWellFormed accepts the text nothing more is done; otherwise the whole text goes as
    // one last piece through an XmlChecker, which throws PackageError with libxml2's first error.
    if (quickWellFormed(text))
        return;
    const native::Reused<XmlChecker> checker;
    checker->start(part);
    checker->feed(text.data(), text.size(), true);
}

// A start or end tag of a well-formed part, with where it lies in the text.
struct Tag {
    bool end = false;
    bool empty = false; // "<x/>"
    std::string_view name;
    // Both views point into the scanned text, so a Tag is only valid while that text lives.
    std::string_view text; // "<" to ">"
    std::size_t begin = 0;
    std::size_t after = 0;
};

// The tags of a well-formed part, in order; comments, processing instructions and CDATA are
// passed over.
class Tags {
public:
    Tags(std::string_view text, const char* part) : m_text(text), m_part(part) {}

    // Returns false only when no '<' is left, so text after the root element is not looked at.
    bool next(Tag& tag)
    {
        for (;;) {
            const std::size_t open = m_text.find('<', m_pos);
            if (open == std::string_view::npos)
                return false;
            const std::string_view rest = m_text.substr(open);
            if (rest.starts_with("<?")) {
                m_pos = skipPast(open, "?>");
            } else if (rest.starts_with("<!--")) {
                // The search starts after "<!--", so the dashes of the opener cannot themselves
                // form the "-->" of "<!-->".
                m_pos = skipPast(open + 4, "-->");
            } else if (rest.starts_with("<![CDATA[")) {
                m_pos = skipPast(open, "]]>");
            } else if (rest.starts_with("<!")) {
                // Any other "<!" outside CDATA can only begin a declaration; refusing it keeps
                // entity definitions out of the parts read here.
                damaged(std::string(m_part) + " holds a document type declaration");
            } else {
                // A '>' may stand inside a quoted attribute value.
                std::size_t i = open + 1;
                // Holds the quote character of an open attribute value, or 0 outside one.
                char quote = 0;
                while (i < m_text.size() && (quote || m_text[i] != '>')) {
                    if (quote && m_text[i] == quote)
                        quote = 0;
                    else if (!quote && (m_text[i] == '"' || m_text[i] == '\''))
                        quote = m_text[i];
                    ++i;
                }
                if (i >= m_text.size())
                    notWellFormed();
                tag.begin = open;
                tag.after = i + 1;
                tag.text = m_text.substr(open, tag.after - open);
                // "</a>" is an end tag; "<a/>" has '/' just before '>' and is empty, and an end
                // tag is never marked empty.
                tag.end = tag.text.size() > 1 && tag.text[1] == '/';
                tag.empty = !tag.end && tag.text.size() > 2 && tag.text[tag.text.size() - 2] == '/';
                // For an end tag the name starts after "</", otherwise after "<"; it ends at white
                // space, '/' or '>'.
                std::size_t n = tag.end ? 2 : 1;
                const std::size_t nameStart = n;
                while (n < tag.text.size() && !isSpace(tag.text[n]) && tag.text[n] != '/' &&
                       tag.text[n] != '>')
                    ++n;
                tag.name = tag.text.substr(nameStart, n - nameStart);
                if (tag.name.empty())
                    notWellFormed();
                m_pos = tag.after;
                return true;
            }
        }
    }

private:
    // Throws rather than returning npos, so the scanner never runs past an unclosed comment,
    // instruction or CDATA section.
    std::size_t skipPast(std::size_t from, std::string_view end) const
    {
        const std::size_t at = m_text.find(end, from);
        if (at == std::string_view::npos)
            notWellFormed();
        return at + end.size();
    }

    [[noreturn]] void notWellFormed() const
    {
        damaged(std::string(m_part) + " is not well-formed XML");
    }

    std::string_view m_text;
    const char* m_part;
    std::size_t m_pos = 0;
};

// Where the raw value of the named attribute (by its qualified name) lies in a start tag:
// offsets within the tag.
bool attributeAt(std::string_view tag, std::string_view name, std::size_t& begin, std::size_t& end)
{
    // Skips the element name first, so an element name is never taken for an attribute.
    std::size_t i = 1;
    while (i < tag.size() && !isSpace(tag[i]) && tag[i] != '/' && tag[i] != '>')
        ++i;
    for (;;) {
        while (i < tag.size() && isSpace(tag[i]))
            ++i;
        if (i >= tag.size() || tag[i] == '/' || tag[i] == '>')
            return false;
        const std::size_t nameStart = i;
        while (i < tag.size() && tag[i] != '=' && !isSpace(tag[i]))
            ++i;
        const std::string_view found = tag.substr(nameStart, i - nameStart);
        // Steps over the '=' and any white space around it, so the next byte is the opening quote.
        while (i < tag.size() && (isSpace(tag[i]) || tag[i] == '='))
            ++i;
        if (i >= tag.size())
            return false;
        // Whichever quote opens the value also closes it, as XML requires, so a ' may stand inside
        // a "-quoted value.
        const char quote = tag[i++];
        const std::size_t close = tag.find(quote, i);
        if (close == std::string_view::npos)
            return false;
        // Names are compared as written, prefix included, so "r:Type" does not match "Type".
        if (found == name) {
            begin = i;
            end = close;
            return true;
        }
        i = close + 1;
    }
}

// Encodes one code point as UTF-8; for example U+00E9 takes the two-byte branch: 0xE9 >> 6 is 3,
// giving 0xC3, and 0xE9 & 0x3F is 0x29, giving 0xA9.
void appendUtf8(std::string& out, unsigned long c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// An attribute's value as XML gives it: references resolved, white space normalised.
std::string decoded(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '&') {
            // Tab, CR and LF become a space, as XML's normalisation of attribute values does.
            out += isSpace(c) ? ' ' : c;
            continue;
        }
        const std::size_t semicolon = raw.find(';', i);
        if (semicolon == std::string_view::npos)
            break;
        // "&#x41;" gives the name "#x41", read from its third character as hex 0x41; "&#65;" is
        // read as decimal 65. Both append "A".
        const std::string_view name = raw.substr(i + 1, semicolon - i - 1);
        if (name == "amp")
            out += '&';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else if (name.size() > 1 && name[0] == '#')
            appendUtf8(out, name[1] == 'x' ? std::stoul(std::string(name.substr(2)), nullptr, 16)
                                           : std::stoul(std::string(name.substr(1)), nullptr, 10));
        // Resumes after the ';', since the loop's own increment then moves past it.
        i = semicolon;
    }
    return out;
}

// The decoded value of the named attribute of a start tag; empty when it has none.
std::string attribute(const Tag& tag, std::string_view name, bool* present = nullptr)
{
    std::size_t begin = 0;
    std::size_t end = 0;
    const bool found = attributeAt(tag.text, name, begin, end);
    // Lets a caller tell an attribute that is absent from one that is present but empty.
    if (present)
        *present = found;
    return found ? decoded(tag.text.substr(begin, end - begin)) : std::string();
}

// "/word/document.xml" from a relationship target of the package root.
std::string resolvePartName(const std::string& target)
{
    // A backslash is refused rather than read as a separator.
    if (target.find('\\') != std::string::npos)
        damaged("the main part's name holds a backslash");
    std::string name;
    std::size_t pos = 0;
    // "<=" lets a name ending in '/' still be read to its end. "word/document.xml",
    // "/word/document.xml" and "./word//document.xml" all give "/word/document.xml".
    while (pos <= target.size()) {
        std::size_t slash = target.find('/', pos);
        if (slash == std::string::npos)
            slash = target.size();
        const std::string segment = target.substr(pos, slash - pos);
        // A ".." segment could name something outside the package, so any one is refused instead
        // of being resolved.
        if (segment == "..")
            damaged("the main part's name climbs out of the package");
        if (!segment.empty() && segment != ".")
            name += "/" + segment;
        pos = slash + 1;
    }
    if (name.empty())
        damaged("the main part has no name");
    return name;
}

} // namespace

// The state of one XmlChecker, reached from libxml2's callbacks through the user-data pointer
// handed to the push context.
struct XmlChecker::Parser {
    xmlSAXHandler sax{};
    xmlParserCtxtPtr context = nullptr;
    // Points at the caller's string from start(), used only to name the part in errors.
    const std::string* name = nullptr;
    bool started = false;
    bool doctype = false;
    // The first error with its position; onError leaves it unchanged after that.
    std::string problem;

    // The first error, with where it was found.
    static void onError(void* self, const char* format, ...)
    {
        auto* parser = static_cast<Parser*>(self);
        if (!parser->problem.empty())
            return;
        // vsnprintf cuts longer messages to 255 characters, so a long libxml2 message is shortened
        // rather than overflowing.
        char text[256];
        std::va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(text, sizeof text, format, arguments);
        va_end(arguments);
        std::string message = text;
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
        // Line and column come from the parser's current input when there is one, so the report
        // points into the part.
        const xmlParserInputPtr input = parser->context ? parser->context->input : nullptr;
        parser->problem = input ? "line " + std::to_string(input->line) + ", column " +
                                      std::to_string(input->col) + ": " + message
                                : message;
    }

    // libxml2 calls this for any document type declaration; stopping at once means no entity or
    // external subset declared there is ever processed.
    static void onDoctype(void* self, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        auto* parser = static_cast<Parser*>(self);
        parser->doctype = true;
        xmlStopParser(parser->context);
    }
};

namespace {

#ifdef _WIN32
// libxml2 for Windows is built without iconv. Parts that other programs than Word write may
// declare one of Windows' own code pages, or an East Asian double-byte one: they are read
// through the system's own tables, as libxml2 reads them through iconv elsewhere.

// Writes one character of the first plane as UTF-8; false when it does not fit.
bool putUtf8(char16_t c, unsigned char* out, int& written, int outLength)
{
    // Only the first plane is written, since a single UTF-16 unit per character is converted here;
    // three bytes are enough for it.
    const int needed = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    if (written + needed > outLength)
        return false;
    unsigned char* o = out + written;
    if (needed == 1) {
        o[0] = static_cast<unsigned char>(c);
    } else if (needed == 2) {
        o[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        o[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else {
        o[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        o[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        o[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    written += needed;
    return true;
}

// A single-byte code page, through a table of its 256 characters.
template <unsigned CodePage>
int fromSingleByte(unsigned char* out, int* outLength, const unsigned char* in, int* inLength)
{
    // Built once per code page on first use. Each of the 256 bytes is mapped by Windows, and a
    // byte it cannot map becomes U+FFFD instead of failing.
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> units{};
        for (int byte = 0; byte < 256; ++byte) {
            const char c = static_cast<char>(byte);
            wchar_t unit = 0;
            units[byte] = MultiByteToWideChar(CodePage, 0, &c, 1, &unit, 1) == 1
                              ? static_cast<char16_t>(unit)
                              : u'\uFFFD';
        }
        return units;
    }();
    int read = 0;
    int written = 0;
    // Stops when the output is full. *inLength then reports only the bytes consumed, so libxml2
    // passes the rest again with the next call.
    while (read < *inLength && putUtf8(table[in[read]], out, written, *outLength))
        ++read;
    *inLength = read;
    *outLength = written;
    return written;
}

// A double-byte code page, a character at a time. A pair of bytes the code page does not map is
// a transcoding error, as iconv reports it.
template <unsigned CodePage>
int fromDoubleByte(unsigned char* out, int* outLength, const unsigned char* in, int* inLength)
{
    int read = 0;
    int written = 0;
    int result = 0;
    while (read < *inLength) {
        // Bytes below 0x80 are taken as ASCII without asking Windows.
        char16_t c = in[read];
        int length = 1;
        if (c >= 0x80) {
            length = IsDBCSLeadByteEx(CodePage, in[read]) ? 2 : 1;
            if (read + length > *inLength)
                break; // the second byte comes with the next block
            wchar_t unit = 0;
            // MB_ERR_INVALID_CHARS makes an unmapped pair fail here rather than quietly become a
            // replacement character.
            if (MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS,
                                    reinterpret_cast<const char*>(in + read), length, &unit,
                                    1) != 1) {
                // Like iconv, libxml2 reads -2 as a transcoding error, which makes the part not
                // well-formed.
                result = -2;
                break;
            }
            c = static_cast<char16_t>(unit);
        }
        if (!putUtf8(c, out, written, *outLength))
            break;
        read += length;
    }
    *inLength = read;
    *outLength = written;
    return result < 0 ? result : written;
}

// Only an input function is given: parts are decoded for checking and never written in these
// encodings.
void registerCodePage(const char* name, xmlCharEncodingInputFunc input,
                      std::initializer_list<const char*> aliases)
{
    xmlNewCharEncodingHandler(name, input, nullptr);
    for (const char* alias : aliases)
        xmlAddEncodingAlias(name, alias);
}

void registerCodePages()
{
    registerCodePage("windows-1250", fromSingleByte<1250>, {"cp1250"});
    registerCodePage("windows-1251", fromSingleByte<1251>, {"cp1251"});
    registerCodePage("windows-1252", fromSingleByte<1252>, {"cp1252"});
    registerCodePage("windows-1253", fromSingleByte<1253>, {"cp1253"});
    registerCodePage("windows-1254", fromSingleByte<1254>, {"cp1254"});
    registerCodePage("windows-1255", fromSingleByte<1255>, {"cp1255"});
    registerCodePage("windows-1256", fromSingleByte<1256>, {"cp1256"});
    registerCodePage("windows-1257", fromSingleByte<1257>, {"cp1257"});
    registerCodePage("windows-1258", fromSingleByte<1258>, {"cp1258"});
    // Windows' supersets of the East Asian standards: a text well-formed in the standard is
    // well-formed in them.
    registerCodePage("Shift_JIS", fromDoubleByte<932>, {"windows-31j", "cp932", "ms_kanji"});
    registerCodePage("GBK", fromDoubleByte<936>, {"GB2312", "cp936", "windows-936"});
    registerCodePage("EUC-KR", fromDoubleByte<949>, {"cp949", "ks_c_5601-1987"});
    registerCodePage("Big5", fromDoubleByte<950>, {"cp950"});
}
#else
void registerCodePages() {} // iconv reads them all
#endif

} // namespace

// Builds the push parser once; start and feed then reuse it for one part after another.
XmlChecker::XmlChecker() : m_parser(std::make_unique<Parser>())
{
    // libxml2 is initialised and the code pages are registered once per process, before the first
    // parser context exists.
    static std::once_flag initialised;
    std::call_once(initialised, [] {
        xmlInitParser();
        registerCodePages();
    });
    Parser& p = *m_parser;
    // The first SAX interface, without namespace processing: names are checked as XML 1.0
    // has them, and Word's parts, which declare dozens of namespaces on their root, are
    // checked nearly twice as fast.
    p.sax.initialized = 1;
    // Warnings are not hooked; errors and fatal errors both go to onError, which keeps the first
    // one.
    p.sax.error = &Parser::onError;
    p.sax.fatalError = &Parser::onError;
    p.sax.internalSubset = &Parser::onDoctype;
    // No bytes are given here, because feed's first reset supplies the part's opening bytes;
    // creation can fail only for lack of memory.
    p.context = xmlCreatePushParserCtxt(&p.sax, &p, nullptr, 0, nullptr);
    if (!p.context)
        throw PackageError("The package cannot be read: there is not enough memory.");
    // XML_PARSE_NONET forbids fetching anything over the network, and XML_PARSE_SAX1 keeps libxml2
    // on the interface set up above.
    xmlCtxtUseOptions(p.context, XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_SAX1);
}

XmlChecker::~XmlChecker()
{
    xmlFreeParserCtxt(m_parser->context);
}

void XmlChecker::start(const std::string& name)
{
    // Only this object's state is cleared here; the libxml2 context itself is reset by the next
    // feed.
    m_parser->started = false;
    m_parser->name = &name;
    m_parser->doctype = false;
    m_parser->problem.clear();
}

void XmlChecker::feed(const void* data, std::size_t size, bool last)
{
    Parser& p = *m_parser;
    if (!p.started) {
        // The first bytes go with the reset: they tell the encoding (a UTF-16 mark).
        xmlCtxtResetPush(p.context, static_cast<const char*>(data), static_cast<int>(size), nullptr,
                         nullptr);
        p.started = true;
        // The bytes went in with the reset, so this call only parses them; for a part that fits in
        // one piece, last ends it here.
        xmlParseChunk(p.context, nullptr, 0, last ? 1 : 0);
    } else {
        xmlParseChunk(p.context, static_cast<const char*>(data), static_cast<int>(size),
                      last ? 1 : 0);
    }
    // The declaration check comes first, because onDoctype stops the parser, which also clears
    // wellFormed.
    if (p.doctype)
        damaged("the part " + quoted(*p.name) + " holds a document type declaration");
    // On the last piece the parser must also have reached its end state, so a part cut short, such
    // as one whose root is never closed, is refused even without an error.
    if (!p.context->wellFormed || (last && p.context->instate != XML_PARSER_EOF))
        damaged("the part " + quoted(*p.name) + " is not well-formed XML" +
                (p.problem.empty() ? std::string() : " (" + p.problem + ")"));
}

std::string mainPartFromRelationships(const std::string& relsText, Checked checked)
{
    const char* part = "_rels/.rels";
    // With Checked::WellFormed the caller vouches that the text was streamed through an
    // XmlChecker; otherwise it is checked whole here first.
    if (checked == Checked::No)
        checkWhole(relsText, part);
    Tags tags(relsText, part);
    Tag tag;
    std::string mainPart;
    // Counts open elements: start tags raise it unless empty, end tags lower it, so depth 1 means
    // a direct child of the root.
    int depth = 0;
    bool rootSeen = false;
    while (tags.next(tag)) {
        if (tag.end) {
            --depth;
            continue;
        }
        if (depth == 0) {
            if (rootSeen || localName(tag.name) != "Relationships")
                damaged("_rels/.rels has no Relationships element at its root");
            rootSeen = true;
        } else if (depth == 1 && localName(tag.name) == "Relationship" && mainPart.empty()) {
            // Only the first Relationship that qualifies is taken; later ones are skipped by the
            // mainPart.empty() test above.
            const std::string type = attribute(tag, "Type");
            bool hasTarget = false;
            const std::string target = attribute(tag, "Target", &hasTarget);
            // A TargetMode of "External" in any case names something outside the package and is
            // passed over, as is a relationship with no Target.
            if ((type == OfficeDocumentRel || type == StrictOfficeDocumentRel) &&
                !equalNoCase(attribute(tag, "TargetMode"), "External") && hasTarget)
                mainPart = resolvePartName(target);
        }
        if (!tag.empty)
            ++depth;
    }
    // Text with no start tag at all ends here rather than reporting that no main part is named.
    if (!rootSeen)
        damaged("_rels/.rels is empty");
    if (mainPart.empty())
        damaged("_rels/.rels names no main document part");
    return mainPart;
}

ContentTypes::ContentTypes(std::string text, const std::string& partName, Checked checked)
    : m_text(std::move(text)), m_partName(partName)
{
    const char* part = "[Content_Types].xml";
    if (checked == Checked::No)
        checkWhole(m_text, part);
    // The extension is what follows the last dot of the last segment: "/word/document.xml" gives
    // "xml", while "/a.b/c" gives none, because its dot lies before the slash.
    const auto dot = partName.rfind('.');
    const auto slash = partName.rfind('/');
    const std::string extension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash)
            ? partName.substr(dot + 1)
            : std::string();

    Tags tags(m_text, part);
    Tag tag;
    // Names and extensions are stored lowered, so two entries differing only in case count as the
    // same one twice.
    std::set<std::string> overrides;
    std::set<std::string> defaults;
    std::string defaultType;
    bool overrideFound = false;
    int depth = 0;
    bool rootSeen = false;
    while (tags.next(tag)) {
        if (tag.end) {
            // The end tag that brings depth back to 0 closes the root; its "<" is where with()
            // inserts a new Override.
            if (--depth == 0) {
                m_rootEmpty = false;
                m_rootEnd = tag.begin;
            }
            continue;
        }
        if (depth == 0) {
            if (rootSeen || localName(tag.name) != "Types")
                damaged("[Content_Types].xml has no Types element at its root");
            rootSeen = true;
            m_rootName = std::string(tag.name);
            // The root's prefix is kept so an added Override is written in the root's namespace.
            const auto colon = tag.name.find(':');
            m_prefix = colon == std::string_view::npos ? std::string()
                                                       : std::string(tag.name.substr(0, colon));
            if (tag.empty) {
                // An empty root element: its start tag ends with "/>".
                m_rootEmpty = true;
                m_rootEnd = tag.after - 2;
            }
        } else if (depth == 1) {
            if (localName(tag.name) == "Override") {
                const std::string name = lowerAscii(attribute(tag, "PartName"));
                if (!overrides.insert(name).second)
                    damaged("[Content_Types].xml types the part " + name + " twice");
                // Compared without case, so an Override for "/WORD/document.xml" types
                // "/word/document.xml".
                if (equalNoCase(name, partName)) {
                    overrideFound = true;
                    m_type = attribute(tag, "ContentType");
                    std::size_t begin = 0;
                    std::size_t end = 0;
                    if (!attributeAt(tag.text, "ContentType", begin, end))
                        damaged("[Content_Types].xml gives the main part an Override "
                                "without a content type");
                    // attributeAt gives offsets within the tag; adding the tag's start turns them
                    // into offsets within the whole text, for with().
                    m_valueBegin = tag.begin + begin;
                    m_valueEnd = tag.begin + end;
                }
            } else if (localName(tag.name) == "Default") {
                const std::string ext = lowerAscii(attribute(tag, "Extension"));
                if (!defaults.insert(ext).second)
                    damaged("[Content_Types].xml types the extension " + ext + " twice");
                // Kept but used only when no Override names the part; an Override always wins over
                // the Default for its extension.
                if (!extension.empty() && equalNoCase(ext, extension))
                    defaultType = attribute(tag, "ContentType");
            }
        }
        if (!tag.empty)
            ++depth;
    }
    if (!rootSeen)
        damaged("[Content_Types].xml has no Types element");
    // Read here byte by byte: text whose encoding hides its tags from this reading (UTF-16,
    // UCS-4) would leave nowhere to put the new type.
    if (!m_rootEmpty && m_rootEnd == std::string::npos)
        damaged("[Content_Types].xml does not end its Types element");
    // An Override with an empty ContentType is not replaced by the Default; the check below then
    // refuses it.
    if (!overrideFound)
        m_type = defaultType;
    if (m_type.empty())
        damaged("[Content_Types].xml gives the main part no content type");
}

std::string ContentTypes::with(const std::string& contentType) const
{
    // Works on a copy, so the object can give texts for several content types.
    std::string text = m_text;
    // With an Override only the value's bytes are replaced; the given type is written as it is.
    if (m_valueBegin != std::string::npos) {
        text.replace(m_valueBegin, m_valueEnd - m_valueBegin, contentType);
        return text;
    }
    // The part name is written back as it came from the relationship, escaped for XML.
    std::string partName;
    for (const char c : m_partName) {
        if (c == '&')
            partName += "&amp;";
        else if (c == '"')
            partName += "&quot;";
        else if (c == '<')
            partName += "&lt;";
        else
            partName += c;
    }
    // In the root's namespace, written with the root's own prefix.
    const std::string element = m_prefix.empty() ? "Override" : m_prefix + ":Override";
    const std::string override =
        "<" + element + " PartName=\"" + partName + "\" ContentType=\"" + contentType + "\"/>";
    // For an empty root "<Types xmlns=\"...\"/>", the two bytes "/>" become ">", the Override and
    // "</Types>", using the root's name as written.
    if (m_rootEmpty)
        text.replace(m_rootEnd, 2, ">" + override + "</" + m_rootName + ">");
    else
        text.insert(m_rootEnd, override);
    return text;
}

} // namespace quillore::ooxml
