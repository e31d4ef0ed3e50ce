#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include "conversion/Converter.h"
#include "conversion/OfficeAutomation.h"
#include "core/PathHelpers.h"

namespace quillore {

// Where the error report says a failure of this procedure happened.
namespace location {
inline const char* const DoItByFile = "in Tamsel2021/08/31.Word.DoItByFile ";
} // namespace location

// Turns one document into a template with the engine given (the converter's routing). Returns
// the template's path, whichever step failed; every failure is reported here and never
// passed on. A request the run's plan refused starts nothing: its one report is the saving's.
// What the user should know about a template written (what its format could not carry
// over) is added to notes.
QString DoItByFile(const ConversionRequest& request, OfficeEngine& engine,
                   QStringList* notes = nullptr);

// The document's path without the extension of its file name. Only a "." inside the file
// name counts: "Release 1.2/notes" keeps its folder's "1.2".
QString cutFileExtension(const QString& path, const QString& extension,
                         QChar separator = nativeSeparator());

// The suffix of the template's name: ".dot" or ".dotx".
QString templateSuffix(TemplateFormat format);

// The template path beside a document ("Report.doc" -> "Report.dot"), as DoItByFile works it
// out.
QString templatePathFor(const QString& documentPath, TemplateFormat format,
                        QChar separator = nativeSeparator());

} // namespace quillore
