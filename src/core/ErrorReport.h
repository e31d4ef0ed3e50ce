#pragma once

#include <QString>

namespace quillore {

QString supportEmailAddress();

// The text of the error report: description, CR LF, location, "at line ", the number,
// CR, CR, the request to send a screenshot.
QString errorReportText(const QString& location, int line, const QString& description);

// Shows the error report (modal, OK only, exclamation) and returns when it is closed.
void ShowErrorReport(const QString& location, int line, const QString& description);

} // namespace quillore
