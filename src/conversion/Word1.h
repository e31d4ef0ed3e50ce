#pragma once

#include <QChar>
#include <QString>

#include "core/MainWindowPort.h"
#include "core/PathHelpers.h"

namespace quillore {

// Where the error report says a failure of this procedure happened.
namespace location {
inline const char* const DoItByFile = "in Tamsel2021/08/31.Word.DoItByFile ";
} // namespace location

// Turns one document into a template beside it. On return path holds the template's path,
// whichever step failed; every failure is reported here and never passed on.
void DoItByFile(QString& path, const MainWindowPort& window);

// True when an office program of the engine's kind already runs for this user.
bool IsWordRunning();

// Asks whether to go on when the office program is open; true when the run must not start.
bool WarnIfWordOpen();

// The document's path without the extension of its file name. Only a "." inside the file
// name counts: "Release 1.2/notes" keeps its folder's "1.2".
QString cutFileExtension(const QString& path, const QString& extension,
                         QChar separator = nativeSeparator());

} // namespace quillore
