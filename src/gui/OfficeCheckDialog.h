#pragma once

#include <functional>

namespace quillore {

// Proves at start-up that an office instance can be created, and quits it again. When none
// can be, explains what to look at and calls endProcess (the window ends the process there,
// before it is ever shown). Every failure inside is ignored.
void CheckWordAvailable(const std::function<void()>& endProcess);

} // namespace quillore
