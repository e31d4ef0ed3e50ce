#pragma once

#include <cstdio>

#include <QString>

namespace quillore {

// Writes text to standard output or standard error and flushes it: in the terminal's own
// encoding on Unix; on Windows in the console's own characters when it is a console, and as
// UTF-8 when it is a file or a pipe (the ANSI code page would turn most names into "?").
void writeText(std::FILE* out, const QString& text);

bool stderrIsTerminal();

// The width of the terminal on standard error; 80 when it cannot be told.
int terminalColumns();

} // namespace quillore
