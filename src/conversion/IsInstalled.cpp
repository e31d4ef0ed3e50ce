/*
 * Builds the message for an office program that cannot be started, and runs the start-up check
 * that shows it. CheckWordAvailable asks probeOffice whether an instance can be created. Only when
 * none can be does it choose the text by the product name the probe reported, show it in an
 * OK-only box, and then call endProcess, whether or not the box could be shown.
 */
#include "conversion/IsInstalled.h"

#include <QStringList>

#include "conversion/OfficeChecks.h"
#include "core/AppTitle.h"
#include "core/Prompts.h"

namespace quillore {

QString officeUnavailableMessage(const QString& product)
{
    QStringList paragraphs;
    // An empty product, which is what a product name that could not be read leaves behind, gets
    // the Word text just as Word's own name does. Every other name gets the LibreOffice text.
    if (product == QLatin1String(WordProductName) || product.isEmpty()) {
        paragraphs = {
            QStringLiteral("Error 842001. A normal instance of Word could not be created."),
            QStringLiteral("1. Please make sure Word is installed on this computer."),
            QStringLiteral("2. Please open Word normally and make sure a blank document opens "
                           "immediately without any interrupting window (such as an Word file "
                           "recovery window)."),
            QStringLiteral("3. Please make sure that when you double-click on a DOC or DOCX file "
                           "that Word opens normally without any interrupting messages."),
            QStringLiteral("4. All versions of Word are supported by this software except for "
                           "the rare Word Starter and Student editions.")};
    } else {
        // Quillore runs LibreOffice with private profiles of its own, so a LibreOffice the
        // user has open is no reason; a missing or broken installation is.
        paragraphs = {
            QStringLiteral("Error 842001. A normal instance of LibreOffice could not be created."),
            QStringLiteral("1. Please make sure LibreOffice Writer is installed on this computer "
                           "where Quillore looks for it: soffice on the PATH, or in LibreOffice's "
                           "usual install folder."),
            QStringLiteral("2. Please open LibreOffice Writer normally and make sure a blank "
                           "document opens immediately without any interrupting window (such as "
                           "a document recovery window)."),
            QStringLiteral("3. Please run \"quillore-cli check\" in a terminal: it says which "
                           "office program Quillore would use, its version, or why none can be "
                           "started.")};
    }
    // Two CRLF pairs put a blank line between each pair of paragraphs.
    return paragraphs.join(QStringLiteral("\r\n\r\n"));
}

void CheckWordAvailable(const std::function<void()>& endProcess)
{
    // Only availability is asked here, so no version is read, and the probe quits the instance it
    // made.
    const OfficeStatus status = probeOffice();
    if (status.available)
        return;
    // A box that cannot be shown must not stop endProcess from being reached, so any failure here
    // is swallowed.
    try {
        prompts().messageBox(officeUnavailableMessage(status.product), MessageBoxStyle::OkOnly,
                             applicationTitle());
    } catch (...) {
    }
    // This is reached only when no instance could be created.
    endProcess();
}

} // namespace quillore
