#include "conversion/IsInstalled.h"

#include <memory>

#include "conversion/Engines.h"
#include "core/AppTitle.h"
#include "core/Prompts.h"

namespace quillore {

QString officeUnavailableMessage()
{
    const QString paragraphBreak = QStringLiteral("\r\n\r\n");
    return QStringLiteral("Error 842001. A normal instance of Word could not be created.") +
           paragraphBreak +
           QStringLiteral("1. Please make sure Word is installed on this computer.") +
           paragraphBreak +
           QStringLiteral("2. Please open Word normally and make sure a blank document opens "
                          "immediately without any interrupting window (such as an Word file "
                          "recovery window).") +
           paragraphBreak +
           QStringLiteral("3. Please make sure that when you double-click on a DOC or DOCX file "
                          "that Word opens normally without any interrupting messages.") +
           paragraphBreak +
           QStringLiteral("4. All versions of Word are supported by this software except for "
                          "the rare Word Starter and Student editions.");
}

void CheckWordAvailable(const std::function<void()>& endProcess)
{
    std::unique_ptr<OfficeApplication> application;
    try {
        application = officeEngine().create();
    } catch (...) {
    }
    if (!application) {
        try {
            prompts().messageBox(officeUnavailableMessage(), msgbox::OkOnly, applicationTitle());
        } catch (...) {
        }
        endProcess();
        return;
    }
    try {
        application->quit();
    } catch (...) {
    }
    application.reset();
}

} // namespace quillore
