/*
 * Sends error reports to a per-thread sink, falling back to a shared sink that shows each report
 * in a modal message box through prompts(), and formats the report text.
 */
#include "core/ErrorReport.h"

#include "core/Prompts.h"

namespace quillore {

namespace {

class DialogSink : public ErrorReportSink {
public:
    void errorReport(const QString& location, int line, const QString& description) override
    {
        prompts().messageBox(errorReportText(location, line, description),
                             MessageBoxStyle::OkOnlyExclamation,
                             QStringLiteral("Application Error"));
    }
};

// Each thread starts with null, meaning the dialog; a sink set on one thread is not seen by
// others.
thread_local ErrorReportSink* t_sink = nullptr;

} // namespace

QString supportEmailAddress()
{
    return QStringLiteral(QUILLORE_SUPPORT_EMAIL);
}

QString errorReportText(const QString& location, int line, const QString& description)
{
    return description + QStringLiteral("\r\n") + location + QStringLiteral("at line ") +
           QString::number(line) + QStringLiteral("\r\r") +
           QStringLiteral("Please email screenshot of this message to ") + supportEmailAddress();
}

ErrorReportSink& dialogErrorReportSink()
{
    // Built on first use and shared by every thread that has no sink of its own.
    static DialogSink sink;
    return sink;
}

ErrorReportSink* setThreadErrorReportSink(ErrorReportSink* sink)
{
    ErrorReportSink* previous = t_sink;
    t_sink = sink;
    return previous;
}

void ShowErrorReport(const QString& location, int line, const QString& description)
{
    (t_sink ? *t_sink : dialogErrorReportSink()).errorReport(location, line, description);
}

} // namespace quillore
