#include "core/PathHelpers.h"

#include "platform/AppError.h"

namespace quillore {

namespace {
QString collapsePairs(const QString& s, QChar separator)
{
    // Most paths hold no pair: they come back as they are, without a copy.
    bool pair = false;
    for (qsizetype i = 0; i + 1 < s.size() && !pair; ++i)
        pair = s[i] == separator && s[i + 1] == separator;
    if (!pair)
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        out += s[i];
        // A replaced pair is not looked at again: skip its second half.
        if (s[i] == separator && i + 1 < s.size() && s[i + 1] == separator)
            ++i;
    }
    return out;
}
} // namespace

QString NormalizePath(const QString& path, QChar separator)
{
    if (separator != QLatin1Char('\\') || !path.startsWith(separator))
        return collapsePairs(path, separator);
    qsizetype k = 0;
    while (k < path.size() && path[k] == separator)
        ++k;
    return QString(2, separator) + collapsePairs(path.mid(k), separator);
}

QString GetFileExtension(const QString& path)
{
    if (path.size() > 32766)
        throw AppError(QStringLiteral("Overflow"), errnum::Overflow);
    const qsizetype last = path.lastIndexOf(QLatin1Char('.'));
    return path.mid(last + 1);
}

QString GetFileName(const QString& path, QChar separator)
{
    return path.mid(path.lastIndexOf(separator) + 1);
}

} // namespace quillore
