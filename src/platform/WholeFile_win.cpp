#include "platform/WholeFile.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "platform/WinFiles_win.h"

namespace quillore {

namespace {

// The Win32 values used here (this file sees no windows.h).
constexpr std::uint32_t kReadOnly = 0x1;
constexpr std::uint32_t kDirectory = 0x10;
constexpr std::uint32_t kReparsePoint = 0x400;
constexpr unsigned long kAccessDenied = 5;
constexpr unsigned long kHandleDiskFull = 39;
constexpr unsigned long kFileExists = 80;
constexpr unsigned long kDiskFull = 112;
constexpr unsigned long kAlreadyExists = 183;
constexpr unsigned long kFilenameTooLong = 206;

// ".~ql" + 8 hex digits of the process id + 4 of a counter + ".tmp", as on every system.
constexpr const char* kTemporaryPrefix = ".~ql";
constexpr std::size_t kTemporaryNameSize = 20;

std::mutex g_hookMutex;
WriteFaultHook g_hook;
std::mutex g_stateMutex;
std::vector<std::wstring> g_newFiles;
std::set<std::wstring> g_foldersSwept;

unsigned long injected(WriteStep step, const std::string& target)
{
    const std::lock_guard lock(g_hookMutex);
    return g_hook ? static_cast<unsigned long>(g_hook(step, target)) : 0;
}

std::string describe(unsigned long code)
{
    switch (code) {
    case kAccessDenied:
        return "permission denied";
    case kDiskFull:
    case kHandleDiskFull:
        return "the disk is full";
    case kFilenameTooLong:
        return "the path or the file name is too long for this system";
    case kFileExists:
    case kAlreadyExists:
        return "another file appeared at its name meanwhile";
    default:
        return win::systemMessage(code);
    }
}

std::wstring wide(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

QString temporaryPath(const QString& folder)
{
    static std::atomic<unsigned> counter{0};
    char name[32];
    std::snprintf(name, sizeof name, "%s%08lx%04x.tmp", kTemporaryPrefix,
                  win::currentProcessId() & 0xFFFFFFFFul, counter.fetch_add(1) & 0xFFFFu);
    return folder + QLatin1Char('/') + QString::fromLatin1(name);
}

// Judges what lies at the target now. Empty when it may be written.
std::string judgeTarget(const QString& target, const std::string& document, bool& exists)
{
    exists = false;
    std::uint32_t attributes = 0;
    try {
        attributes = win::fileAttributes(wide(target));
    } catch (const win::FileAttributeError& e) {
        if (e.kind() == win::FileAttributeError::Kind::PathNotFound)
            return {};
        return describe(e.code());
    }
    exists = true;
    if (attributes & kReparsePoint)
        return "it is a symbolic link, and Quillore neither writes through a link nor replaces it";
    if (attributes & kDirectory)
        return "it is a folder";
    if (!document.empty() && win::sameFile(wide(target), win::widen(document)))
        return "it is the document itself, which is never replaced";
    if (attributes & kReadOnly)
        return "it is read-only";
    return {};
}

void sweepStaleTemporaries(const QString& folder)
{
    {
        const std::lock_guard lock(g_stateMutex);
        if (!g_foldersSwept.insert(wide(folder)).second)
            return;
    }
    const QStringList names =
        QDir(folder).entryList({QStringLiteral(".~ql*.tmp")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (!isTemporaryName(name.toStdString()))
            continue;
        const unsigned long pid = name.mid(4, 8).toULong(nullptr, 16);
        if (pid != win::currentProcessId() && win::processGone(pid))
            QFile::remove(folder + QLatin1Char('/') + name);
    }
}

std::string put(const std::string& path, const WriteOptions& options,
                const std::function<bool(QFile&)>& fill)
{
    if (path.empty())
        return "the path is empty";
    const QString target = QDir::fromNativeSeparators(QString::fromStdString(path));
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    if (info.fileName().isEmpty())
        return "the path names a folder";
    if (!QFileInfo(folder).isDir())
        return "its folder does not exist";
    bool replacing = false;
    if (std::string problem = judgeTarget(target, options.document, replacing); !problem.empty())
        return problem;
    sweepStaleTemporaries(folder);

    QString temporary;
    QFile file;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (const unsigned long fault = injected(WriteStep::NamedTemporary, path))
            return describe(fault);
        temporary = temporaryPath(folder);
        file.setFileName(temporary);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        if (QFileInfo::exists(temporary))
            continue;
        return file.errorString().toStdString();
    }
    if (!file.isOpen())
        return describe(kFileExists);
    const auto failWith = [&](const std::string& problem) {
        file.close();
        QFile::remove(temporary);
        return problem;
    };
    if (const unsigned long fault = injected(WriteStep::Write, path))
        return failWith(describe(fault));
    if (!fill(file) || !file.flush())
        return failWith(file.errorString().toStdString());
    file.close();
    if (replacing) {
        unsigned long error = injected(WriteStep::Flush, path);
        if (error == 0)
            error = win::flushFile(wide(temporary));
        if (error != 0)
            return failWith(describe(error));
    }
    bool existsNow = false;
    if (std::string problem = judgeTarget(target, options.document, existsNow); !problem.empty())
        return failWith(problem);
    unsigned long error = injected(WriteStep::Place, path);
    if (error == 0)
        error = win::moveFile(wide(temporary), wide(target), existsNow);
    if (error != 0)
        return failWith(describe(error));
    if (!existsNow) {
        const std::lock_guard lock(g_stateMutex);
        g_newFiles.push_back(wide(target));
    }
    return {};
}

} // namespace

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

std::string replaceFileContents(const std::string& path, const char* data, std::size_t size,
                                const WriteOptions& options)
{
    return put(path, options, [&](QFile& file) {
        return file.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
    });
}

std::string commitWrittenFile(const std::string& writtenPath, const std::string& target,
                              const WriteOptions& options)
{
    const QString written = QString::fromStdString(writtenPath);
    QFile source(written);
    std::string problem;
    if (!source.open(QIODevice::ReadOnly)) {
        problem = "the written file cannot be read (" + source.errorString().toStdString() + ")";
    } else {
        problem = put(target, options, [&](QFile& file) {
            std::vector<char> buffer(1 << 20);
            for (;;) {
                const qint64 n = source.read(buffer.data(), static_cast<qint64>(buffer.size()));
                if (n < 0)
                    return false;
                if (n == 0)
                    return true;
                if (file.write(buffer.data(), n) != n)
                    return false;
            }
        });
        source.close();
    }
    QFile::remove(written);
    return problem;
}

std::string flushNewFiles()
{
    std::vector<std::wstring> paths;
    {
        const std::lock_guard lock(g_stateMutex);
        paths.swap(g_newFiles);
    }
    std::string firstProblem;
    for (const std::wstring& path : paths) {
        unsigned long error = injected(WriteStep::FlushNew, win::narrow(path));
        if (error == 0)
            error = win::flushFile(path);
        if (error != 0 && firstProblem.empty())
            firstProblem = win::narrow(path) + ": " + describe(error);
    }
    return firstProblem;
}

std::string temporaryPathBeside(const std::string& target)
{
    const QFileInfo info(QString::fromStdString(target));
    return temporaryPath(info.absolutePath()).toStdString();
}

bool isTemporaryName(const std::string& name)
{
    if (name.size() != kTemporaryNameSize || name.compare(0, 4, kTemporaryPrefix) != 0 ||
        name.compare(kTemporaryNameSize - 4, 4, ".tmp") != 0)
        return false;
    for (std::size_t i = 4; i < kTemporaryNameSize - 4; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

bool sameFile(const std::string& a, const std::string& b)
{
    return win::sameFile(win::widen(a), win::widen(b));
}

void setWriteFaultHook(WriteFaultHook hook)
{
    const std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

} // namespace quillore
