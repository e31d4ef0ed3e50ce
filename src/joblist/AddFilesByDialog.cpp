#include "joblist/AddFilesByDialog.h"

#include <QDir>
#include <QStringList>

#include "core/AppTitle.h"
#include "core/ErrorTrap.h"
#include "core/Prompts.h"
#include "platform/AppError.h"

namespace quillore {

void addFilesByDialog(JobList& list, QChar separator)
{
    ErrorTrap trap(location::PushButton1);
    FileDialogRequest request;
    QString fileName;
    bool tooManyFiles = false;

    trap.step(104, [&] { fileName.clear(); });
    trap.step(106, [&] { request.flags = AddFilesDialogFlags; });
    trap.step(108, [&] { request.title = QString::fromLatin1(AddFilesDialogTitle); });
    trap.step(110, [&] { request.filter = QString::fromLatin1(AddFilesDialogFilter); });
    trap.step(112, [&] {
        try {
            fileName = prompts().openFileDialog(request);
        } catch (const AppError& e) {
            // The names did not fit into the dialog's buffer: answered with its own message
            // rather than the error report.
            if (e.number() != errnum::FileNameBufferTooSmall)
                throw;
            tooManyFiles = true;
        }
    });
    if (tooManyFiles) {
        trap.run([&] {
            prompts().messageBox(QStringLiteral("You've selected too many files to add.\r\r"
                                                "Please try adding via the \"Add All\" button."),
                                 MessageBoxStyle::OkOnly, applicationTitle());
        });
        return;
    }

    if (trap.test(114, [&] { return fileName.isEmpty(); }))
        return; // cancelled

    QStringList parts;
    trap.step(116, [&] { parts = fileName.split(QChar(0)); });
    if (trap.test(118, [&] { return parts.size() == 1; })) {
        QString path;
        // A single choice is added as the dialog gave it, without tidying.
        trap.step(120, [&] { path = parts.at(0); });
        trap.step(122, [&] { list.AddFileToList(path); });
        return;
    }

    // Element 0 is the folder, the rest are names in it, or whole paths of files that lie
    // elsewhere.
    qsizetype last = 0;
    trap.step(126, [&] { last = parts.size() - 1; });
    QString path;
    for (qsizetype k = 1; k <= last; ++k) {
        // A root folder already ends in the separator; NormalizePath takes out the double.
        trap.step(136, [&] {
            path = QDir::isAbsolutePath(parts.at(k)) ? parts.at(k)
                                                     : parts.at(0) + separator + parts.at(k);
        });
        trap.step(138, [&] { path = NormalizePath(path, separator); });
        trap.step(140, [&] { list.AddFileToList(path); });
    }
}

} // namespace quillore
