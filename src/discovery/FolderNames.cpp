#include "discovery/FolderNames.h"

#include <QFile>

namespace quillore {

namespace {

bool fits(const QString& text, qsizetype longest, PathLimits::Unit unit)
{
    if (unit == PathLimits::Unit::Utf16 || text.size() * 3 <= longest)
        return text.size() <= longest; // no UTF-16 unit takes more than three bytes
    return QFile::encodeName(text).size() <= longest;
}

} // namespace

bool HasInvalidChars(const QString& name)
{
    // Every control character lies in the Basic Multilingual Plane, where a code point is one
    // UTF-16 unit, and no half of a surrogate pair falls in those ranges.
    for (const QChar ch : name) {
        const char16_t code = ch.unicode();
        if (code <= 0x1F || (code >= 0x7F && code <= 0x9F))
            return true;
    }
    return false;
}

bool fitsPathLimit(const QString& folder, const PathLimits& limits)
{
    return fits(folder, limits.longestPath, limits.unit);
}

bool fitsNameLimit(const QString& name, const PathLimits& limits)
{
    return fits(name, limits.longestName, limits.unit);
}

} // namespace quillore
