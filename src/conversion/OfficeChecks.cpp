/*
 * Starts the office program to see whether it works, describes the outcome for the user, and asks
 * whether a copy of the program already runs. probeOffice fills an OfficeStatus step by step:
 * first the product name, then, for LibreOffice engines, where the program and its profiles are,
 * then a create, an optional version query and a quit. Each of these steps is guarded so that
 * nothing thrown escapes. IsWordRunning and WarnIfWordOpen work on the process's engine through
 * getRunning, and the second one asks the user before a run starts.
 */
#include "conversion/OfficeChecks.h"

#include <exception>
#include <memory>

#include <QStringList>

#include "conversion/Engines.h"
#include "conversion/office/LibreOfficeEngine.h"
#ifdef QUILLORE_OFFICE_WORKERS
#include "conversion/office/LibreOfficeWorkers.h"
#endif
#include "core/AppTitle.h"
#include "core/Prompts.h"

namespace quillore {

OfficeStatus probeOffice(ProbeDetail detail)
{
    // Uses the process's engine: the one a test put in place, or else the default office program.
    return probeOffice(officeEngine(), detail);
}

OfficeStatus probeOffice(OfficeEngine& engine, ProbeDetail detail)
{
    OfficeStatus status;
    try {
        // A product name that cannot be read stays empty, and officeUnavailableMessage then gives
        // the Word text.
        status.product = QString::fromStdString(engine.productName());
    } catch (...) {
    }
    // Where LibreOffice is looked for and keeps its profiles, so that a user can tell which
    // installation a run uses and what it leaves behind.
#ifdef QUILLORE_OFFICE_WORKERS
    if (dynamic_cast<LibreOfficeWorkers*>(&engine)) {
        status.program = LibreOfficeEngine::findOffice();
        status.profiles = LibreOfficeWorkers::workersRoot();
    }
#endif
    // For an engine that casts to both kinds, this assignment comes last, so its folders are the
    // ones reported.
    if (dynamic_cast<LibreOfficeEngine*>(&engine)) {
        status.program = LibreOfficeEngine::findOffice();
        status.profiles = LibreOfficeEngine::defaultProfileFolder();
    }
    std::unique_ptr<OfficeApplication> application;
    // Creating an instance is the test itself. The text of a thrown std::exception becomes the
    // reason, and anything else thrown gets a generic reason.
    try {
        application = engine.create();
    } catch (const std::exception& e) {
        status.reason = QString::fromStdString(e.what());
    } catch (...) {
        status.reason = QStringLiteral("The office program could not be started.");
    }
    // A create that returns null without throwing also counts as unavailable, and it gets the
    // generic reason.
    if (!application) {
        if (status.reason.isEmpty())
            status.reason = QStringLiteral("The office program could not be started.");
        return status;
    }
    // available is set as soon as an instance exists; a version query or a quit that fails
    // afterwards does not change it.
    status.available = true;
    if (detail == ProbeDetail::WithVersion) {
        try {
            // A throw here leaves the version empty, the same as a program that tells no version.
            status.version = QString::fromStdString(application->version());
        } catch (...) {
        }
    }
    try {
        // The probe made this instance, so it quits it; the application object itself is released
        // when the function returns.
        application->quit();
    } catch (...) {
    }
    return status;
}

QString officeUnavailableMessage(const QString& product)
{
    QStringList paragraphs;
    // An empty product, such as a name that could not be read, falls to the Word text.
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
    // Two CRLF pairs leave a blank line between paragraphs.
    return paragraphs.join(QStringLiteral("\r\n\r\n"));
}

bool IsWordRunning()
{
    try {
        OfficeEngine& engine = officeEngine();
        // getRunning throws when no instance runs, and the catch below turns that into false.
        const std::unique_ptr<OfficeApplication> running = engine.getRunning();
        // A running instance is only asked; it is released, never quit.
        return running->name() == engine.productName();
    } catch (...) {
        // Any failure counts as not running, whether nothing runs, a name cannot be read, or the
        // engine cannot be reached.
        return false;
    }
}

bool WarnIfWordOpen()
{
    if (!IsWordRunning())
        return false;
    const QString text =
        QStringLiteral("Word may be open. It is recommended that you close Word first. Use "
                       "Ctrl+Alt+Del > Task Manager > WINWORD.EXE if necessary.\r\n\r\n"
                       "Would you like to proceed anyway?");
    // Only an explicit Yes lets the run start; No or any other answer returns true, which stops
    // the run.
    return prompts().messageBox(text, MessageBoxStyle::YesNo, applicationTitle()) !=
           MessageBoxAnswer::Yes;
}

} // namespace quillore
