#include "platform/Windows1252.h"

#include <array>

#include <QHash>
#include <QStringDecoder>

#ifdef _WIN32
#include <windows.h>
#elif __has_include(<iconv.h>)
#include <iconv.h>
#define QUILLORE_HAVE_ICONV 1
#endif

namespace quillore {

namespace {

// One byte decoded by whatever the platform offers: Qt's converter when Qt has the code
// page (builds with ICU), else the C library or Windows. A code the source cannot decode is
// one of the undefined five and keeps its own number.
QChar decodeByte(int code)
{
    const char byte = static_cast<char>(code);
    QStringDecoder qtDecoder("windows-1252", QStringConverter::Flag::Stateless);
    if (qtDecoder.isValid()) {
        const QString s = qtDecoder.decode(QByteArrayView(&byte, 1));
        if (!qtDecoder.hasError() && s.size() == 1 && s.at(0) != QChar::ReplacementCharacter)
            return s.at(0);
        return QChar(code);
    }
#if defined(_WIN32)
    wchar_t wide = 0;
    if (MultiByteToWideChar(1252, MB_ERR_INVALID_CHARS, &byte, 1, &wide, 1) == 1)
        return QChar(static_cast<char16_t>(wide));
#elif defined(QUILLORE_HAVE_ICONV)
    iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1252");
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        char in = byte;
        char* inPtr = &in;
        size_t inLeft = 1;
        unsigned char out[4] = {};
        char* outPtr = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof out;
        const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        iconv_close(cd);
        if (done != static_cast<size_t>(-1) && sizeof out - outLeft == 2)
            return QChar(static_cast<char16_t>(out[0] | (out[1] << 8)));
    }
#endif
    return QChar(code);
}

struct CodePage {
    std::array<QChar, 256> chars;
    QHash<char16_t, int> codes;

    CodePage()
    {
        // A single-byte code page: a character is representable exactly when some byte
        // decodes to it, so the reverse table needs no encoder (and no best-fit guesses).
        for (int code = 0; code < 256; ++code) {
            chars[code] = decodeByte(code);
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
