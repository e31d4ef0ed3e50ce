#include "core/Prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "platform/AppError.h"

namespace quillore {

namespace {
Prompts* g_prompts = nullptr;
}

Prompts& prompts()
{
    if (!g_prompts)
        throw AppError(QStringLiteral("No dialogs are available"));
    return *g_prompts;
}

void setPrompts(Prompts* p)
{
    g_prompts = p;
}

QString joinFileDialogResult(const QStringList& files, int maxFileSize)
{
    if (files.isEmpty())
        return {};
    QString result;
    if (files.size() == 1) {
        result = QDir::toNativeSeparators(files.first());
    } else {
        // Folder first, then the bare names; all chosen files share one folder.
        result = QDir::toNativeSeparators(QFileInfo(files.first()).absolutePath());
        for (const QString& f : files)
            result += QChar(0) + QFileInfo(f).fileName();
    }
    if (result.size() > maxFileSize)
        throw AppError(QStringLiteral("The file name buffer is too small"),
                       errnum::FileNameBufferTooSmall);
    return result;
}

} // namespace quillore
