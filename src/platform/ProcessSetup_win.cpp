#include "platform/ProcessSetup.h"

namespace quillore {

// Windows keeps the time zone it read: nothing to settle.
void prepareProcess() {}

} // namespace quillore
