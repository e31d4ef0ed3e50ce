#include "platform/PathLimits.h"

namespace quillore {

PathLimits systemPathLimits()
{
    // MAX_PATH: Word opens and saves nothing whose path reaches it.
    return {PathLimits::Unit::Utf16, 259, 259};
}

} // namespace quillore
