#include "cli/RawNames.h"

#include <QString>

namespace quillore::cli {

// Windows stores names as UTF-16 and hands them over as such: every name decodes.
QList<RawName> undecodableNames(const QString&)
{
    return {};
}

bool isDecodableArgument(const char*)
{
    return true;
}

QString shownArgument(const char* argument)
{
    return QString::fromLocal8Bit(argument);
}

} // namespace quillore::cli
