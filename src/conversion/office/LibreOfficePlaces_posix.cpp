#include "conversion/office/LibreOfficePlaces.h"

#include <QDir>

#include <unistd.h>

namespace quillore {

QStringList libreOfficeInstallPlaces()
{
    QStringList places{
        QStringLiteral("/usr/bin/soffice"), QStringLiteral("/usr/lib/libreoffice/program/soffice"),
        QStringLiteral("/usr/lib64/libreoffice/program/soffice"),
        QStringLiteral("/usr/local/bin/soffice"), QStringLiteral("/snap/bin/libreoffice")};
    // The Document Foundation's own packages install as /opt/libreofficeX.Y.
    const QStringList opt =
        QDir(QStringLiteral("/opt"))
            .entryList({QStringLiteral("libreoffice*")}, QDir::Dirs, QDir::Name | QDir::Reversed);
    for (const QString& dir : opt)
        places << QStringLiteral("/opt/") + dir + QStringLiteral("/program/soffice");
    return places;
}

QString libreOfficeProcessName()
{
    return QStringLiteral("soffice.bin");
}

// The office makes a named pipe a socket file in /tmp (its runtime's fixed place), which stays
// when the office is killed.
QStringList libreOfficePipeFiles(const QString& namePrefix)
{
    const QDir tmp(QStringLiteral("/tmp"));
    QStringList found;
    const QString pattern = QStringLiteral("OSL_PIPE_%1_%2*").arg(::getuid()).arg(namePrefix);
    for (const QString& name : tmp.entryList({pattern}, QDir::System | QDir::Files | QDir::Hidden))
        found << tmp.filePath(name);
    return found;
}

} // namespace quillore
