#pragma once

#include <QStringList>

namespace quillore {

// Where LibreOffice's soffice usually is on this system, most likely first.
QStringList libreOfficeInstallPlaces();

// The files that stand for the office's named pipes whose names begin with the prefix, where
// the system makes pipes files (they stay when the office is killed).
QStringList libreOfficePipeFiles(const QString& namePrefix);

} // namespace quillore
