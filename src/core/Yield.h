#pragma once

namespace quillore {

// Lets the window repaint and run pending events in the middle of a long command.
void yieldToEvents();

} // namespace quillore
