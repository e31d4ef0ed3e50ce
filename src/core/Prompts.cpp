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
        // Folder first, then the names in it. A dialog that returns files from several
        // folders (a recent-files view, say) gives those outside the first one's folder
        // with their whole path.
        const QString folder = QFileInfo(files.first()).absolutePath();
        result = QDir::toNativeSeparators(folder);
        for (const QString& f : files) {
            const QFileInfo info(f);
            result += QChar(0) + (info.absolutePath() == folder
                                      ? info.fileName()
                                      : QDir::toNativeSeparators(info.absoluteFilePath()));
        }
    }
    if (result.size() > maxFileSize)
        throw AppError(QStringLiteral("The file name buffer is too small"),
                       errnum::FileNameBufferTooSmall);
    return result;
}

} // namespace quillore
