#include "core/ErrorReport.h"

#include "core/Prompts.h"

namespace quillore {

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

void ShowErrorReport(const QString& location, int line, const QString& description)
{
    prompts().messageBox(errorReportText(location, line, description),
                         MessageBoxStyle::OkOnlyExclamation, QStringLiteral("Application Error"));
}

} // namespace quillore
