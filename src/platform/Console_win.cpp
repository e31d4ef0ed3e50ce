/*
 * On a console handle, writes UTF-16 through WriteConsoleW with LF widened to CR LF. On a file or
 * a pipe, writes UTF-8 bytes. The terminal width is the visible window of standard error's screen
 * buffer.
 */
#include "platform/Console.h"

#include <io.h>
#include <stdio.h>
#include <windows.h>

namespace quillore {

void writeText(std::FILE* out, const QString& text)
{
    // Buffered bytes go out first, so the direct console write does not overtake them.
    std::fflush(out);
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        QString shown = text;
        shown.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        DWORD written = 0;
        WriteConsoleW(handle, reinterpret_cast<const wchar_t*>(shown.utf16()),
                      static_cast<DWORD>(shown.size()), &written, nullptr);
        return;
    }
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), out);
    std::fflush(out);
}

bool stderrIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

int terminalColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
    return 80;
}

} // namespace quillore
