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

QString libreOfficeProcessName()
{
    return QStringLiteral("soffice.bin");
}

} // namespace quillore
