#pragma once

namespace quillore::cli {

// From here on an interrupt (Ctrl+C, SIGINT, SIGTERM; on Windows also closing the console)
// only sets a flag that the run looks at between documents.
void installInterruptHandlers();
bool interrupted();

bool stderrIsTerminal();
// The width of the terminal on standard error; 80 when it cannot be told.
int terminalColumns();

} // namespace quillore::cli
