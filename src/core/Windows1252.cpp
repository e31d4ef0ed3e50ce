#include "core/Windows1252.h"

#include <array>

#include <QHash>

namespace quillore {

namespace {

// Codes 128 to 159 are where Windows-1252 differs from Latin-1; the rest of the code page is
// Latin-1 itself. The five codes it leaves undefined (129, 141, 143, 144, 157) give the C1
// control of the same number, as Windows itself maps them.
constexpr std::array<char16_t, 32> HighCodes = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 128-135
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 136-143
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 144-151
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 152-159
};

struct CodePage {
    std::array<QChar, 256> chars;
    QHash<char16_t, int> codes;

    CodePage()
    {
        for (int code = 0; code < 256; ++code) {
            chars[code] = code >= 128 && code < 160 ? QChar(HighCodes[code - 128]) : QChar(code);
            codes.insert(chars[code].unicode(), code);
        }
    }
};

const CodePage& codePage()
{
    static const CodePage page;
    return page;
}

} // namespace

int windows1252Code(QChar ch)
{
    return codePage().codes.value(ch.unicode(), -1);
}

QChar windows1252Char(int code)
{
    return codePage().chars[static_cast<unsigned>(code) & 0xFF];
}

} // namespace quillore
