#include "conversion/Word1.h"

#include <memory>

#include "conversion/Engines.h"
#include "core/AppTitle.h"
#include "core/ErrorTrap.h"
#include "core/Prompts.h"
#include "platform/AppError.h"

namespace quillore {

namespace {

// The text an automation call on an object that was never obtained fails with.
[[noreturn]] void objectNotSet()
{
    throw AppError(QStringLiteral("Object variable or With block variable not set"), 91);
}

template <class T> T& obtained(const std::unique_ptr<T>& object)
{
    if (!object)
        objectNotSet();
    return *object;
}

QString suffixFor(bool option1)
{
    return option1 ? QStringLiteral(".dot") : QStringLiteral(".dotx");
}

} // namespace

QString cutFileExtension(const QString& path, const QString& extension, QChar separator)
{
    // The extension is the text after the last "." of the whole path; when that "." lies in
    // a folder's name, the file has no extension and the path stays whole.
    if (extension.size() == path.size() || extension.contains(separator))
        return path;
    return path.left(path.size() - extension.size() - 1);
}

QString templatePathFor(const QString& documentPath, bool option1, QChar separator)
{
    const QString cut = cutFileExtension(documentPath, GetFileExtension(documentPath), separator);
    return NormalizePath(cut + suffixFor(option1), separator);
}

void DoItByFile(QString& path, const MainWindowPort& window, const DoItByFileOptions& options)
{
    ErrorTrap trap(location::DoItByFile);
    std::unique_ptr<OfficeApplication> application;
    std::unique_ptr<OfficeDocument> document;
    QString working;
    QString extension;
    bool option1 = false;

    trap.step(100,
              [&] { application = (options.engine ? *options.engine : officeEngine()).create(); });
    trap.step(102, [&] { document = obtained(application).open(path.toStdString()); });
    trap.step(104, [&] { working = path; });
    trap.step(106, [&] { extension = GetFileExtension(working); });
    trap.step(108, [&] { path = cutFileExtension(working, extension); });
    trap.step(110, [&] { option1 = window.option1Value(); });
    if (option1)
        trap.step(112, [&] { path += suffixFor(true); });
    else
        trap.step(114, [&] { path += suffixFor(false); });
    trap.step(114, [&] { path = NormalizePath(path); });
    if (options.placeTemplate)
        trap.step(114, [&] { path = options.placeTemplate(path); });
    // A real Word 2007+ template for ".dotx": the Word 97-2003 format under that name would
    // be a file whose content does not match its name.
    trap.step(116, [&] {
        if (options.dryRun) {
            obtained(document);
            return;
        }
        obtained(document).saveAs(path.toStdString(),
                                  option1 ? TemplateFormat::Dot : TemplateFormat::Dotx);
    });
    // The document is not closed first: quitting discards it.
    trap.step(118, [&] { obtained(application).quit(); });
    document.reset();
    application.reset();
}

bool IsWordRunning()
{
    try {
        OfficeEngine& engine = officeEngine();
        const std::unique_ptr<OfficeApplication> running = engine.getRunning();
        // A running instance is only asked; it is released, never quit.
        return running->name() == engine.productName();
    } catch (...) {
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
    return prompts().messageBox(text, MessageBoxStyle::YesNo, applicationTitle()) !=
           MessageBoxAnswer::Yes;
}

} // namespace quillore
