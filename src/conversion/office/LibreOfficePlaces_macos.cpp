/*
 * Gives the soffice paths inside a LibreOffice app bundle, first in the system Applications
 * folder, then in the user's.
 */
#include "conversion/office/LibreOfficePlaces.h"

#include <QDir>

namespace quillore {

QStringList libreOfficeInstallPlaces()
{
    return {QStringLiteral("/Applications/LibreOffice.app/Contents/MacOS/soffice"),
            QDir::homePath() +
                QStringLiteral("/Applications/LibreOffice.app/Contents/MacOS/soffice")};
}

} // namespace quillore
