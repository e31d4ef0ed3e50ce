#pragma once

#include <QString>

namespace quillore {

QString supportEmailAddress();

// The text of the error report: description, CR LF, location, "at line ", the number,
// CR, CR, the request to send a screenshot.
QString errorReportText(const QString& location, int line, const QString& description);

// Where the error trap's reports go. The window shows each one as a dialog; the command line
// collects them as lines of the document being converted.
class ErrorReportSink {
public:
    virtual ~ErrorReportSink() = default;
    virtual void errorReport(const QString& location, int line, const QString& description) = 0;
};

// The sink that shows the report through prompts(): the one every thread uses unless it
// put its own in place.
ErrorReportSink& dialogErrorReportSink();

// The sink of the calling thread. Each thread has its own, so that conversions running side
// by side each collect their own reports. Returns the one it replaces (nullptr for the
// dialog); nullptr goes back to the dialog.
ErrorReportSink* setThreadErrorReportSink(ErrorReportSink* sink);

// Puts a sink in place on this thread for the life of the object.
class ScopedErrorReportSink {
public:
    explicit ScopedErrorReportSink(ErrorReportSink& sink)
        : m_previous(setThreadErrorReportSink(&sink))
    {
    }
    ~ScopedErrorReportSink() { setThreadErrorReportSink(m_previous); }
    ScopedErrorReportSink(const ScopedErrorReportSink&) = delete;
    ScopedErrorReportSink& operator=(const ScopedErrorReportSink&) = delete;

private:
    ErrorReportSink* m_previous;
};

// Hands the report to the calling thread's sink; with the dialog it returns when the report
// is closed.
void ShowErrorReport(const QString& location, int line, const QString& description);

} // namespace quillore
