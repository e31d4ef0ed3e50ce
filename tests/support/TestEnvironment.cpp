/*
 * Sets up and supplies the per-process test environment. setUpTestEnvironment points the XDG
 * folders and the Qt platform at a temporary folder that lives until the process ends, so test
 * processes running side by side do not share settings. The other functions are helpers: locating
 * the corpus and samples, reading and writing test files, converting views of bytes, and platform
 * facts the tests adjust to.
 */
#include "support/TestEnvironment.h"

#include <cstdlib>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "conversion/Converter.h"
#include "platform/AppError.h"

namespace quillore::test {

namespace {
// Held for the whole process; destroying the QTemporaryDir removes the folder, and the XDG
// variables would then point nowhere.
std::unique_ptr<QTemporaryDir> g_root;
}

void setUpTestEnvironment()
{
    g_root = std::make_unique<QTemporaryDir>();
    const QString root = g_root->path();
    for (const char* sub : {"config", "cache", "data", "runtime"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    qputenv("XDG_CONFIG_HOME", (root + "/config").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (root + "/cache").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root + "/data").toLocal8Bit());
    // Qt expects the runtime folder to be accessible to its owner only, so the permissions are
    // narrowed before the variable points at it.
    QFile::setPermissions(root + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toLocal8Bit());
    // Not Qt's test mode: it shares one folder (~/.qttest) between all test processes, and
    // CTest runs them side by side. Each process gets its own settings and office profile.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void clearSettings()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvane"),
                    QStringLiteral("Quillore"));
    store.clear();
    // sync writes the cleared store out before returning, so a settings object opened afterwards
    // starts empty.
    store.sync();
}

QString corpusFolder()
{
    // The environment variable overrides the folder compiled in. A path that is not a folder gives
    // an empty string, and a folder reached through links is resolved to its canonical path.
    QString folder = qEnvironmentVariable("QUILLORE_CORPUS_DIR");
    if (folder.isEmpty())
        folder = QStringLiteral(QUILLORE_CORPUS_DIR);
    return QFileInfo(folder).isDir() ? QDir(folder).canonicalPath() : QString();
}

QString samplesFolder()
{
    return QStringLiteral(QUILLORE_SOURCE_DIR "/Samples");
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::span<const std::uint8_t> span(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

QByteArray fileHead(const QString& path, qint64 bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("cannot read test file ") + path);
    // Reads at most the given count, so a shorter file returns fewer bytes.
    return f.read(bytes);
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are created first; a failed open or a short write throws instead of leaving a
    // partial file unnoticed.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw AppError(QStringLiteral("cannot write test file ") + path);
    return path;
}

QString VectorJobList::rowText(int row) const
{
    // Rows are numbered from 1: with three rows, 1 to 3 are valid, and 0 or 4 throw with number
    // 35600.
    if (row < 1 || row > rows.size())
        throw AppError(QStringLiteral("Index out of bounds"), 35600);
    return rows.at(row - 1);
}

void DoItByFile(QString& path, const MainWindowPort& window)
{
    Converter converter({});
    // Converts the file at path and replaces path with the resulting templatePath.
    path = converter.convert(ConversionRequest::beside(path, window.option1Value())).templatePath;
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString systemPath(const QString& posixPath)
{
#ifdef _WIN32
    // Gives the POSIX path a drive and Windows separators: "/tmp/a" becomes "C:\tmp\a".
    return native(QStringLiteral("C:") + posixPath);
#else
    return posixPath;
#endif
}

// Tests that need symbolic links are to be skipped on Windows.
bool symbolicLinksHere()
{
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

// Tells whether file names keep letter case, which is false only on Windows.
bool namesKeepCase()
{
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

} // namespace quillore::test
