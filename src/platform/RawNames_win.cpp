#include "platform/RawNames.h"

namespace quillore {

// Windows stores names as UTF-16 and hands them over as such: every name is carried.
bool isCarriedName(const char*)
{
    return true;
}

QString shownArgument(const char* argument)
{
    return shownName(QString::fromLocal8Bit(argument));
}

} // namespace quillore
