/*
 * Runs Qt's pending events once, so a long command keeps the window responsive.
 */
#include "core/Yield.h"

#include <QCoreApplication>

namespace quillore {

void yieldToEvents()
{
    QCoreApplication::processEvents();
}

} // namespace quillore
