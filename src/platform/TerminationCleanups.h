#pragma once

// The functions to run when the program is asked to end, kept for every platform alike; the
// platform files decide when a request has come.

#include <functional>

namespace quillore::termination {

void add(std::function<void()> cleanup);

// Runs every function added so far, each at most once over the program's life.
void runAll();

} // namespace quillore::termination
