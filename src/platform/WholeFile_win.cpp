#include "platform/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

namespace quillore {

ReadOutcome readWholeFile(const std::string& path, std::int64_t maxSize, QByteArray& bytes,
                          std::string& error)
{
    const QString name = QString::fromStdString(path);
    const QFileInfo info(name);
    if (!info.exists())
        return ReadOutcome::Missing;
    if (!info.isFile())
        return ReadOutcome::NotAFile;
    if (info.size() > maxSize)
        return ReadOutcome::TooLarge;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString().toStdString();
        return ReadOutcome::CannotOpen;
    }
    bytes = file.readAll();
    if (bytes.size() != info.size()) {
        error = file.errorString().toStdString();
        return ReadOutcome::CannotRead;
    }
    return ReadOutcome::Read;
}

std::string replaceFileContents(const std::string& path, const char* data, std::size_t size)
{
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString().toStdString();
    if (file.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size) || !file.commit())
        return file.errorString().toStdString();
    return {};
}

} // namespace quillore
