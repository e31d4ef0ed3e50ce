#include "conversion/native/QuickXml.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quillore::ooxml {

namespace {

// The full parser refuses nesting deeper than 256 and text nodes over 10 MB unless told
// otherwise; staying well inside both keeps the two of one mind.
constexpr int MaxDepth = 200;
constexpr std::size_t MaxText = 8u << 20;
constexpr std::size_t MaxNameLength = 1000;
// Attributes of one element are compared pairwise for duplicates; Word's root elements carry
// a few dozen namespace declarations.
constexpr int MaxAttributes = 64;

enum Class : std::uint8_t {
    Plain = 1,     // text that needs no further look in character data
    AttrPlain = 2, // the same inside an attribute value (quotes aside)
    NameStart = 4,
    NameChar = 8,
    Space = 16,
};

constexpr std::array<std::uint8_t, 256> makeClasses()
{
    std::array<std::uint8_t, 256> c{};
    for (int b = 0x20; b < 0x80; ++b)
        c[b] = Plain | AttrPlain;
    for (const int b : {'\t', '\n', '\r'})
        c[b] = Plain | AttrPlain | Space;
    c[' '] |= Space;
    c['<'] = 0;
    c['&'] = 0;
    c[']'] &= ~Plain;
    c['"'] &= ~AttrPlain;
    c['\''] &= ~AttrPlain;
    for (int b = 'A'; b <= 'Z'; ++b)
        c[b] |= NameStart | NameChar;
    for (int b = 'a'; b <= 'z'; ++b)
        c[b] |= NameStart | NameChar;
    for (const int b : {'_', ':'})
        c[b] |= NameStart | NameChar;
    for (int b = '0'; b <= '9'; ++b)
        c[b] |= NameChar;
    for (const int b : {'-', '.'})
        c[b] |= NameChar;
    return c;
}

constexpr std::array<std::uint8_t, 256> Classes = makeClasses();

bool is(unsigned char b, std::uint8_t cls)
{
    return (Classes[b] & cls) != 0;
}

bool isXmlChar(std::uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

class Scanner {
public:
    explicit Scanner(std::string_view text)
        : m_p(reinterpret_cast<const unsigned char*>(text.data())), m_end(m_p + text.size())
    {
    }

    bool document()
    {
        if (left() >= 3 && m_p[0] == 0xEF && m_p[1] == 0xBB && m_p[2] == 0xBF)
            m_p += 3;
        if (startsWith("<?xml") && left() > 5 && is(m_p[5], Space)) {
            m_p += 5;
            if (!declaration())
                return false;
        }
        // Before the root and after it: space, comments, processing instructions; then the
        // root (not a document type, text, nothing at all), and after it nothing else.
        if (!miscellany() || left() < 2 || m_p[0] != '<' || !is(m_p[1], NameStart))
            return false;
        return content() && miscellany() && m_p == m_end;
    }

private:
    // Space, comments and processing instructions, passed over up to whatever else comes;
    // false when one of them is broken.
    bool miscellany()
    {
        for (;;) {
            skipSpace();
            if (startsWith("<!--")) {
                if (!comment())
                    return false;
            } else if (startsWith("<?")) {
                if (!instruction())
                    return false;
            } else {
                return true;
            }
        }
    }

    std::size_t left() const { return static_cast<std::size_t>(m_end - m_p); }

    bool startsWith(const char* s) const
    {
        const std::size_t n = std::strlen(s);
        return left() >= n && std::memcmp(m_p, s, n) == 0;
    }

    bool skipSpace()
    {
        const unsigned char* start = m_p;
        while (m_p < m_end && is(*m_p, Space))
            ++m_p;
        return m_p != start;
    }

    // One character of XML beyond ASCII, in UTF-8.
    bool multibyte()
    {
        const unsigned char b = *m_p;
        std::size_t n = 0;
        std::uint32_t c = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            n = 2;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 3;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 4;
            c = b & 0x07;
        } else {
            return false;
        }
        if (left() < n)
            return false;
        for (std::size_t i = 1; i < n; ++i) {
            if ((m_p[i] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (m_p[i] & 0x3F);
        }
        // Shortest form only, and a character XML allows (no surrogates, no U+FFFE/FFFF).
        if ((n == 3 && c < 0x800) || (n == 4 && c < 0x10000) || !isXmlChar(c))
            return false;
        m_p += n;
        return true;
    }

    bool name(const unsigned char*& start, std::size_t& length)
    {
        if (m_p == m_end || !is(*m_p, NameStart))
            return false;
        start = m_p;
        while (m_p < m_end && is(*m_p, NameChar))
            ++m_p;
        length = static_cast<std::size_t>(m_p - start);
        // A name that goes on beyond ASCII is for the full parser.
        return length <= MaxNameLength && m_p < m_end && *m_p < 0x80;
    }

    // "&amp;" and its kin, or a character reference.
    bool reference()
    {
        ++m_p; // '&'
        if (m_p < m_end && *m_p == '#') {
            ++m_p;
            const bool hex = m_p < m_end && *m_p == 'x';
            if (hex)
                ++m_p;
            std::uint32_t value = 0;
            int digits = 0;
            for (; m_p < m_end && *m_p != ';'; ++m_p, ++digits) {
                const unsigned char d = *m_p;
                int v = -1;
                if (d >= '0' && d <= '9')
                    v = d - '0';
                else if (hex && d >= 'a' && d <= 'f')
                    v = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F')
                    v = d - 'A' + 10;
                if (v < 0 || digits >= 7)
                    return false;
                value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
            }
            if (m_p == m_end || digits == 0 || !isXmlChar(value))
                return false;
            ++m_p;
            return true;
        }
        for (const char* entity : {"amp;", "lt;", "gt;", "quot;", "apos;"}) {
            if (startsWith(entity)) {
                m_p += std::strlen(entity);
                return true;
            }
        }
        return false;
    }

    // At `b`: a reference or a character beyond ASCII, passed over; false for anything else.
    bool referenceOrMultibyte(unsigned char b)
    {
        if (b == '&')
            return reference();
        return b >= 0x80 && multibyte();
    }

    // Characters up to the text `close` (passed over too): comments, sections of character
    // data, processing instructions.
    bool charactersUntil(const char* close)
    {
        const std::size_t n = std::strlen(close);
        while (m_p < m_end) {
            const unsigned char b = *m_p;
            if (b == static_cast<unsigned char>(close[0]) && left() >= n &&
                std::memcmp(m_p, close, n) == 0) {
                m_p += n;
                return true;
            }
            if (b >= 0x80) {
                if (!multibyte())
                    return false;
            } else if (b >= 0x20 || is(b, Space)) {
                ++m_p;
            } else {
                return false;
            }
        }
        return false;
    }

    bool comment()
    {
        m_p += 4; // "<!--"
        // "--" may only close it.
        if (!charactersUntil("--"))
            return false;
        if (m_p == m_end || *m_p != '>')
            return false;
        ++m_p;
        return true;
    }

    bool instruction()
    {
        m_p += 2; // "<?"
        const unsigned char* target = nullptr;
        std::size_t length = 0;
        if (!name(target, length))
            return false;
        // Targets beginning with "xml" are reserved (the declaration above is one); a target
        // with a colon the full parser may hold against the document.
        if (length >= 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
            (target[2] | 0x20) == 'l')
            return false;
        if (std::memchr(target, ':', length))
            return false;
        if (startsWith("?>")) {
            m_p += 2;
            return true;
        }
        if (!skipSpace())
            return false;
        return charactersUntil("?>");
    }

    // "=" with space around it allowed, up to the quote that opens a value.
    bool equalsThenQuote()
    {
        skipSpace();
        if (m_p == m_end || *m_p != '=')
            return false;
        ++m_p;
        skipSpace();
        return m_p != m_end && (*m_p == '"' || *m_p == '\'');
    }

    // <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, nothing more unusual.
    bool declaration()
    {
        const auto quoted = [this](const auto& accept) {
            if (!equalsThenQuote())
                return false;
            const unsigned char quote = *m_p++;
            const unsigned char* start = m_p;
            while (m_p < m_end && *m_p != quote && *m_p != '<' && *m_p != '>')
                ++m_p;
            if (m_p == m_end || *m_p != quote)
                return false;
            const std::string_view value(reinterpret_cast<const char*>(start),
                                         static_cast<std::size_t>(m_p - start));
            ++m_p;
            return accept(value);
        };
        skipSpace();
        if (!startsWith("version"))
            return false;
        m_p += 7;
        if (!quoted([](std::string_view v) { return v == "1.0"; }))
            return false;
        bool space = skipSpace();
        if (space && startsWith("encoding")) {
            m_p += 8;
            if (!quoted([](std::string_view v) {
                    return v.size() == 5 && (v[0] | 0x20) == 'u' && (v[1] | 0x20) == 't' &&
                           (v[2] | 0x20) == 'f' && v[3] == '-' && v[4] == '8';
                }))
                return false;
            space = skipSpace();
        }
        if (space && startsWith("standalone")) {
            m_p += 10;
            if (!quoted([](std::string_view v) { return v == "yes" || v == "no"; }))
                return false;
            skipSpace();
        }
        if (!startsWith("?>"))
            return false;
        m_p += 2;
        return true;
    }

    bool attributeValue()
    {
        const unsigned char quote = *m_p++;
        while (m_p < m_end) {
            const unsigned char b = *m_p;
            if (is(b, AttrPlain)) {
                ++m_p;
            } else if (b == quote) {
                ++m_p;
                return true;
            } else if (b == '"' || b == '\'') {
                ++m_p; // the other quote
            } else if (!referenceOrMultibyte(b)) {
                return false; // '<' or a control character
            }
        }
        return false;
    }

    // After the '<' of a start tag; `empty` tells whether it ended "/>".
    bool startTag(const unsigned char*& tagName, std::size_t& tagLength, bool& empty)
    {
        if (!name(tagName, tagLength))
            return false;
        std::array<std::string_view, MaxAttributes> seen;
        int count = 0;
        for (;;) {
            const bool space = skipSpace();
            if (m_p == m_end)
                return false;
            if (*m_p == '>') {
                ++m_p;
                empty = false;
                return true;
            }
            if (*m_p == '/') {
                if (left() < 2 || m_p[1] != '>')
                    return false;
                m_p += 2;
                empty = true;
                return true;
            }
            // Attributes stand apart.
            if (!space || count == MaxAttributes)
                return false;
            const unsigned char* attr = nullptr;
            std::size_t length = 0;
            if (!name(attr, length))
                return false;
            const std::string_view attrName(reinterpret_cast<const char*>(attr), length);
            for (int i = 0; i < count; ++i)
                if (seen[i] == attrName)
                    return false;
            seen[count++] = attrName;
            if (!equalsThenQuote() || !attributeValue())
                return false;
        }
    }

    // The root element and everything in it.
    bool content()
    {
        std::array<std::string_view, MaxDepth> open;
        int depth = 0;
        for (;;) {
            // Character data up to the next markup.
            while (m_p < m_end && *m_p != '<') {
                const unsigned char b = *m_p;
                if (is(b, Plain)) {
                    ++m_p;
                } else if (b == ']') {
                    if (left() >= 3 && m_p[1] == ']' && m_p[2] == '>')
                        return false;
                    ++m_p;
                } else if (!referenceOrMultibyte(b)) {
                    return false;
                }
            }
            if (m_p == m_end)
                return false; // elements left open
            if (depth > 0 && startsWith("</")) {
                m_p += 2;
                const unsigned char* closing = nullptr;
                std::size_t length = 0;
                if (!name(closing, length))
                    return false;
                if (open[depth - 1] !=
                    std::string_view(reinterpret_cast<const char*>(closing), length))
                    return false;
                skipSpace();
                if (m_p == m_end || *m_p != '>')
                    return false;
                ++m_p;
                if (--depth == 0)
                    return true;
            } else if (depth > 0 && startsWith("<!--")) {
                if (!comment())
                    return false;
            } else if (depth > 0 && startsWith("<![CDATA[")) {
                m_p += 9;
                if (!charactersUntil("]]>"))
                    return false;
            } else if (depth > 0 && startsWith("<?")) {
                if (!instruction())
                    return false;
            } else {
                ++m_p; // '<'
                const unsigned char* tagName = nullptr;
                std::size_t length = 0;
                bool empty = false;
                if (!startTag(tagName, length, empty))
                    return false;
                if (empty) {
                    if (depth == 0)
                        return true;
                    continue;
                }
                if (depth == MaxDepth)
                    return false;
                open[depth++] = std::string_view(reinterpret_cast<const char*>(tagName), length);
            }
        }
    }

    const unsigned char* m_p;
    const unsigned char* m_end;
};

} // namespace

bool quickWellFormed(std::string_view text)
{
    if (text.size() > MaxText)
        return false;
    return Scanner(text).document();
}

} // namespace quillore::ooxml
