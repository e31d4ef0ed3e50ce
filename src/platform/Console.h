#pragma once

namespace quillore {

bool stderrIsTerminal();

// The width of the terminal on standard error; 80 when it cannot be told.
int terminalColumns();

} // namespace quillore
