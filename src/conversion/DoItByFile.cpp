#include "conversion/DoItByFile.h"

#include <memory>

#include "core/ErrorTrap.h"
#include "platform/AppError.h"

namespace quillore {

namespace {

// The text an automation call on an object that was never obtained fails with.
[[noreturn]] void objectNotSet()
{
    throw AppError(QStringLiteral("Object variable or With block variable not set"),
                   errnum::ObjectNotSet);
}

template <class T> T& obtained(const std::unique_ptr<T>& object)
{
    if (!object)
        objectNotSet();
    return *object;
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

QString templateSuffix(TemplateFormat format)
{
    return format == TemplateFormat::Dot ? QStringLiteral(".dot") : QStringLiteral(".dotx");
}

QString templatePathFor(const QString& documentPath, TemplateFormat format, QChar separator)
{
    const QString cut = cutFileExtension(documentPath, GetFileExtension(documentPath), separator);
    return NormalizePath(cut + templateSuffix(format), separator);
}

QString DoItByFile(const ConversionRequest& request, OfficeEngine& engine, QStringList* notes)
{
    ErrorTrap trap(location::DoItByFile);
    std::unique_ptr<OfficeApplication> application;
    std::unique_ptr<OfficeDocument> document;
    QString path = request.document;
    QString working;
    QString extension;
    bool option1 = false;
    // A template the plan refused is never written, so nothing is started for it.
    const bool refused = !request.refusal.isEmpty();

    if (!refused) {
        trap.step(100, [&] { application = engine.create(); });
        trap.step(102, [&] { document = obtained(application).open(path.toStdString()); });
    }
    trap.step(104, [&] { working = path; });
    trap.step(106, [&] { extension = GetFileExtension(working); });
    trap.step(108, [&] { path = cutFileExtension(working, extension); });
    // The format the window's option said when the request was made for this document.
    trap.step(110, [&] { option1 = request.format == TemplateFormat::Dot; });
    if (option1)
        trap.step(112, [&] { path += templateSuffix(TemplateFormat::Dot); });
    else
        trap.step(114, [&] { path += templateSuffix(TemplateFormat::Dotx); });
    trap.step(114, [&] { path = NormalizePath(path); });
    if (!request.target.isEmpty())
        trap.step(114, [&] { path = request.target; });
    // A real Word 2007+ template for ".dotx": the Word 97-2003 format under that name would
    // be a file whose content does not match its name.
    const TemplateFormat format = option1 ? TemplateFormat::Dot : TemplateFormat::Dotx;
    trap.step(116, [&] {
        if (refused)
            throw AppError(request.refusal);
        if (request.dryRun)
            obtained(document).prepareSaveAs(format);
        else
            obtained(document).saveAs(path.toStdString(), format);
        if (notes)
            for (const std::string& note : obtained(document).notes())
                *notes << QString::fromStdString(note);
    });
    // The document is not closed first: quitting discards it.
    if (!refused)
        trap.step(118, [&] { obtained(application).quit(); });
    document.reset();
    application.reset();
    return path;
}

} // namespace quillore
