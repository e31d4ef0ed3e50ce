#pragma once

#include <functional>

#include <QChar>
#include <QString>

#include "core/MainWindowPort.h"
#include "core/PathHelpers.h"

namespace quillore {

// Where the error report says a failure of this procedure happened.
namespace location {
inline const char* const DoItByFile = "in Tamsel2021/08/31.Word.DoItByFile ";
} // namespace location

class OfficeEngine;

// What the command line asks of a conversion beyond the window's. The defaults are the
// window's: the engine in use, the template beside the document, written.
struct DoItByFileOptions {
    // The engine to convert with instead of officeEngine().
    OfficeEngine* engine = nullptr;
    // Given the path the template would have beside the document, the path to write instead.
    std::function<QString(const QString&)> placeTemplate;
    // Every step but the saving: the document is opened, nothing is written.
    bool dryRun = false;
};

// Turns one document into a template beside it. On return path holds the template's path,
// whichever step failed; every failure is reported here and never passed on.
void DoItByFile(QString& path, const MainWindowPort& window, const DoItByFileOptions& options = {});

// True when an office program of the engine's kind already runs for this user.
bool IsWordRunning();

// Asks whether to go on when the office program is open; true when the run must not start.
bool WarnIfWordOpen();

// The document's path without the extension of its file name. Only a "." inside the file
// name counts: "Release 1.2/notes" keeps its folder's "1.2".
QString cutFileExtension(const QString& path, const QString& extension,
                         QChar separator = nativeSeparator());

// The template path DoItByFile writes for a document ("Report.doc" -> "Report.dot"), for
// callers that need it before converting (the command line's --skip-existing).
QString templatePathFor(const QString& documentPath, bool option1,
                        QChar separator = nativeSeparator());

} // namespace quillore
