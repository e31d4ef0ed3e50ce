#include "conversion/office/LibreOfficePlaces.h"

namespace quillore {

QStringList libreOfficeInstallPlaces()
{
    QStringList places;
    for (const char* var : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) {
        const QString root = qEnvironmentVariable(var);
        if (!root.isEmpty())
            places << root + QStringLiteral("/LibreOffice/program/soffice.exe");
    }
    return places;
}

// Named pipes on Windows go with the last handle to them: nothing is left on disk.
QStringList libreOfficePipeFiles(const QString&)
{
    return {};
}

} // namespace quillore
