#pragma once

#include <QChar>
#include <QDir>
#include <QString>

namespace quillore {

// The platform's path separator: "\" on Windows, "/" elsewhere.
inline QChar nativeSeparator()
{
    return QDir::separator();
}

// Tidies a path joined from a folder and a name: one pass turns two adjacent separators into
// one. With "\" a path that begins with "\" keeps exactly two leading backslashes (a network
// path); with "/" a leading "/" is a plain root and the pass runs over the whole path.
QString NormalizePath(const QString& path, QChar separator = nativeSeparator());

// The text after the last "." of the whole string, or the whole string when it has no ".".
// Throws AppError(overflow) for more than 32766 characters.
QString GetFileExtension(const QString& path);

// The text after the last separator, or the whole string when it has none.
QString GetFileName(const QString& path, QChar separator = nativeSeparator());

} // namespace quillore
