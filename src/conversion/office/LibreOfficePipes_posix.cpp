#include "conversion/office/LibreOfficePlaces.h"

#include <QDir>

#include <unistd.h>

namespace quillore {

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
