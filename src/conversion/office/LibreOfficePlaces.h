#pragma once

#include <QStringList>

namespace quillore {

// Where LibreOffice's soffice usually is on this system, most likely first.
QStringList libreOfficeInstallPlaces();

// The name of the office's own process, as the process list shows it.
QString libreOfficeProcessName();

} // namespace quillore
