/*
 * Builds the list of soffice paths to try on Linux-like systems. Fixed package places come first,
 * then one path for each /opt/libreoffice* folder.
 */
#include "conversion/office/LibreOfficePlaces.h"

#include <QDir>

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
    // Each matching /opt folder adds a path whether or not it holds soffice. The folders come in
    // reverse name order, so libreoffice7.6 comes before libreoffice7.5.
    for (const QString& dir : opt)
        places << QStringLiteral("/opt/") + dir + QStringLiteral("/program/soffice");
    return places;
}

} // namespace quillore
