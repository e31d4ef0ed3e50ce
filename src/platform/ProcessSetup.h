#pragma once

namespace quillore {

// Settles what the C library looks up again and again unless told once, before the program
// starts its threads: call it first thing in main.
void prepareProcess();

} // namespace quillore
