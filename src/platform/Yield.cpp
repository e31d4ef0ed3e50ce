/*
 * Runs the calling thread's pending Qt events once and then returns.
 */
#include "platform/Yield.h"

#include <QCoreApplication>

namespace quillore {

void yieldToEvents() { QCoreApplication::processEvents(); }

} // namespace quillore
