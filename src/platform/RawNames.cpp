/*
 * Walks a byte string one UTF-8 sequence at a time with sequenceLength; isValidUtf8 only checks,
 * while escaped rewrites each bad byte, and optionally each control, as readable text and reports
 * whether it changed anything, which escapedName uses to return empty for an untouched name.
 */
#include "platform/RawNames.h"

#include <cstdio>

namespace quillore {

namespace {

// The length of the valid UTF-8 sequence that begins at p (n bytes left); 0 when none does.
std::size_t sequenceLength(const unsigned char* p, std::size_t n)
{
    const unsigned char c = p[0];
    // The lead byte gives the length: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4; a
    // continuation byte, or 0xF8 and above, gives 0.
    const std::size_t length = c < 0x80         ? 1
                               : (c >> 5) == 6  ? 2
                               : (c >> 4) == 14 ? 3
                               : (c >> 3) == 30 ? 4
                                                : 0;
    if (length <= 1)
        return length;
    if (length > n)
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((p[k] & 0xC0) != 0x80)
            return 0;
    // Overlong forms and surrogates are not UTF-8 either.
    if (length == 2 && c < 0xC2)
        return 0;
    // Example: E0 80 80 would be an overlong three-byte form and ED A0 80 a surrogate; F4 90 80 80
    // lies beyond U+10FFFF.
    if (length == 3 && ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0)))
        return 0;
    if (length == 4 && ((c == 0xF0 && p[1] < 0x90) || c > 0xF4 || (c == 0xF4 && p[1] >= 0x90)))
        return 0;
    return length;
}

void appendByte(std::string& out, unsigned char c)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    out += hex;
}

// The bytes escaped; changed tells whether anything was.
std::string escaped(const char* data, std::size_t n, bool controls, bool& changed)
{
    std::string out;
    out.reserve(n);
    changed = false;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n;) {
        const std::size_t length = sequenceLength(p + i, n - i);
        // Each byte of a bad sequence is escaped alone and the walk resumes at the next byte: a,
        // FF, b gives a\xFFb; with controls a line break gives \x0A.
        if (length == 0 || (controls && length == 1 && (p[i] < 0x20 || p[i] == 0x7F))) {
            appendByte(out, p[i]);
            changed = true;
            ++i;
        } else if (length == 2 && controls && p[i] == 0xC2 && p[i + 1] < 0xA0) {
            // U+0080 to U+009F: controls too, shown by their code.
            out += "\\u00";
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", p[i + 1]);
            out += hex;
            changed = true;
            i += 2;
        } else if (length == 3 && p[i] == 0xEF && p[i + 1] == 0xBF && p[i + 2] == 0xBD) {
            out += "\\uFFFD";
            changed = true;
            i += 3;
        } else {
            out.append(data + i, length);
            i += length;
        }
    }
    return out;
}

} // namespace

bool isValidUtf8(const char* bytes, std::size_t length)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < length;) {
        const std::size_t n = sequenceLength(p + i, length - i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string escapedName(const std::string& path)
{
    bool changed = false;
    std::string out = escaped(path.data(), path.size(), false, changed);
    return changed ? out : std::string();
}

QString shownName(const QByteArray& bytes)
{
    bool changed = false;
    const std::string out =
        escaped(bytes.constData(), static_cast<std::size_t>(bytes.size()), true, changed);
    // Every byte that is not UTF-8 has been escaped, so this conversion changes nothing.
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

QString shownName(const QString& name)
{
    return shownName(name.toUtf8());
}

} // namespace quillore
