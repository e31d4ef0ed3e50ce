#pragma once

#include <QChar>

namespace quillore {

// Names and the scrambled sample record are judged by their Windows-1252 codes on every
// platform, so that a folder tree or a stored record behaves alike everywhere.

// The code (0 to 255) of the character, or -1 when Windows-1252 cannot carry it.
int windows1252Code(QChar ch);

// The character of a code from 0 to 255. The five codes that Windows-1252 leaves undefined
// give the C1 control of the same number, as Windows itself maps them.
QChar windows1252Char(int code);

} // namespace quillore
