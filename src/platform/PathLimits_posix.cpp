#include "platform/PathLimits.h"

#include <climits>

namespace quillore {

PathLimits systemPathLimits()
{
#ifdef PATH_MAX
    constexpr qsizetype pathMax = PATH_MAX;
#else
    constexpr qsizetype pathMax = 4096;
#endif
#ifdef NAME_MAX
    constexpr qsizetype nameMax = NAME_MAX;
#else
    constexpr qsizetype nameMax = 255;
#endif
    // PATH_MAX counts the NUL that ends the path.
    return {PathLimits::Unit::EncodedBytes, pathMax - 1, nameMax};
}

} // namespace quillore
