/*
 * Writes text in the locale's 8-bit encoding and flushes it at once. The terminal width is read
 * from standard error.
 */
#include "platform/Console.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace quillore {

void writeText(std::FILE* out, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), out);
    std::fflush(out);
}

bool stderrIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

int terminalColumns()
{
    struct winsize size {};
    // A width of 0 means unknown, so 80 is used.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

} // namespace quillore
