#include "platform/PathLimits.h"

#include <climits>

namespace quillore {

PathLimits systemPathLimits()
{
#ifdef PATH_MAX
    constexpr qsizetype PathMax = PATH_MAX;
#else
    constexpr qsizetype PathMax = 4096;
#endif
#ifdef NAME_MAX
    constexpr qsizetype NameMax = NAME_MAX;
#else
    constexpr qsizetype NameMax = 255;
#endif
    // PATH_MAX counts the NUL that ends the path.
    return {PathLimits::Unit::EncodedBytes, PathMax - 1, NameMax};
}

} // namespace quillore
