#pragma once

#include <cstddef>
#include <string>

#include <QByteArray>
#include <QString>

namespace quillore {

// A POSIX file name is bytes, and not every byte sequence is text: a name that is not valid
// UTF-8 comes out of a trip through QString changed (each bad byte a replacement character),
// and then leads nowhere, or to another file. Such a name is never used; it is shown, escaped.

// True when the bytes are valid UTF-8: no stray or missing continuation byte, no overlong
// form, no surrogate, nothing beyond U+10FFFF.
bool isValidUtf8(const char* bytes, std::size_t length);

// A path for a message: bytes that are not UTF-8 as \xNN (two capital hex digits) and the
// replacement character (what such a name became on its way through Qt) as \uFFFD, so the
// name shown is never mangled further. Empty when the path is clean UTF-8 that holds no
// replacement character.
std::string escapedName(const std::string& path);

// A name for one line of text: escaped as escapedName does it, and each control character
// (a line break, a tab, U+007F) as \xNN as well, so that a line never holds more than one name.
QString shownName(const QByteArray& bytes);
QString shownName(const QString& name);

// True when a command-line argument's bytes are a name the file system's encoding carries
// unchanged (always on Windows, where names are UTF-16).
bool isCarriedName(const char* argument);

// The argument as it can be shown (see shownName).
QString shownArgument(const char* argument);

} // namespace quillore
