/*
 * Treats a POSIX argument as carried only when its raw bytes are valid UTF-8.
 */
#include "platform/RawNames.h"

#include <cstring>

namespace quillore {

bool isCarriedName(const char* argument)
{
    return isValidUtf8(argument, std::strlen(argument));
}

QString shownArgument(const char* argument)
{
    return shownName(QByteArray(argument));
}

} // namespace quillore
