/*
 * Writes files whole on Windows: each write goes to a freshly named temporary beside the target,
 * which is filled and closed, flushed when it will replace an existing file, and moved over the
 * target once the target has been judged again. A Pending record ties these steps together and
 * removes the temporary on any early return. Targets that did not exist before are noted through
 * wholefile::noteWritten and flushed later by flushNewFiles. Every step first asks
 * wholefile::injected for a fault, and a non-zero fault is reported as that Win32 error. The file
 * also reads whole files under a size cap and names hosts and processes for the shared write code.
 */
#include "platform/WholeFile.h"

#include <vector>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QSysInfo>

#include "platform/FileAttributes.h"
#include "platform/WholeFileCommon.h"
#include "platform/WinFiles_win.h"

namespace quillore {

namespace wholefile {

// Joins the machine's unique id and its host name with a colon, so a process id is tied to the
// machine it came from.
std::string hostIdentityText()
{
    // Process ids are the machine's: its identity and name tell it from others on a share.
    return (QSysInfo::machineUniqueId() + ':' + QSysInfo::machineHostName().toUtf8()).toStdString();
}

unsigned long processId()
{
    return win::currentProcessId();
}

bool processGone(unsigned long id)
{
    return win::processGone(id);
}

} // namespace wholefile

namespace {

using wholefile::injected;
using wholefile::refused;

// The Win32 error values used here (this file sees no windows.h).
constexpr unsigned long AccessDeniedError = 5;
constexpr unsigned long HandleDiskFullError = 39;
// FileExistsError and AlreadyExistsError both mean the name is already taken, and failure() maps
// both to a Taken refusal rather than an error text.
constexpr unsigned long FileExistsError = 80;
constexpr unsigned long DiskFullError = 112;
constexpr unsigned long AlreadyExistsError = 183;
constexpr unsigned long FilenameTooLongError = 206;

// Turns a Win32 code into a result. Known codes get fixed texts, a taken name becomes a refusal,
// and any other code gets the system's own message. For example, 112 or 39 give "the disk is
// full", and 80 or 183 give refused(Taken).
WriteResult failure(unsigned long code)
{
    switch (code) {
    case AccessDeniedError:
        return wholefile::systemError(static_cast<int>(code), "permission denied");
    case DiskFullError:
    case HandleDiskFullError:
        return wholefile::systemError(static_cast<int>(code), "the disk is full");
    case FilenameTooLongError:
        return wholefile::systemError(static_cast<int>(code),
                                      "the path or the file name is too long for this system");
    case FileExistsError:
    case AlreadyExistsError:
        return refused(WriteRefusal::Taken);
    default:
        return wholefile::systemError(static_cast<int>(code), win::systemMessage(code));
    }
}

// QFile gives no Win32 code, so the code is 0 and Qt's error string is the problem text.
WriteResult failure(const QFile& file)
{
    return wholefile::systemError(0, file.errorString().toStdString());
}

std::wstring wide(const QString& path)
{
    // Backslashes are restored before widening, because the wide Win32 calls get this string
    // directly.
    return QDir::toNativeSeparators(path).toStdWString();
}

QString temporaryPath(const QString& folder)
{
    // The folder is joined with a forward slash, which is Qt's separator; wide() converts it again
    // when the path reaches Win32.
    return folder + QLatin1Char('/') + QString::fromStdString(wholefile::temporaryName());
}

// Judges what lies at the target now.
WriteResult judgeTarget(const QString& target, const std::string& path, const std::string& document,
                        bool& exists)
{
    // Reset first, so a path that cannot be found reports exists as false while the judgement
    // still succeeds.
    exists = false;
    std::uint32_t attributes = 0;
    try {
        attributes = win::fileAttributes(wide(target));
    } catch (const win::FileAttributeError& e) {
        if (e.kind() == win::FileAttributeError::Kind::PathNotFound)
            return {};
        return failure(e.code());
    }
    exists = true;
    // Reparse points are checked before the directory bit, so a link to a folder is refused as a
    // Link, not as a Folder.
    if (attributes & attr::ReparsePoint)
        return refused(WriteRefusal::Link);
    if (attributes & attr::Directory)
        return refused(WriteRefusal::Folder);
    // The comparison runs only when the options name a document, so a template can never overwrite
    // the document it came from, even under another path.
    if (!document.empty() && win::sameFile(wide(target), win::widen(document)))
        return refused(WriteRefusal::Document);
    if (attributes & attr::ReadOnly)
        return refused(WriteRefusal::ReadOnly);
    // An injected Access fault stands in for an ACL denial and gives the ReadOnly refusal with the
    // per-user text.
    if (const int fault = injected(WriteStep::Access, path); fault != 0)
        return refused(WriteRefusal::ReadOnly, wholefile::ReadOnlyForThisUser);
    return {};
}

void sweepStaleTemporaries(const QString& folder)
{
    // The key is the cleaned, lower-cased folder path, so differently cased spellings of one
    // folder share a single sweep.
    if (!wholefile::firstSweepOf(QDir::cleanPath(folder).toLower().toStdString()))
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // No name filters: Qt matches them with regular expressions, whose compiled form crashed
    // (under Wine) in threads Qt did not start; the names are told apart here anyway.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const std::string name = entry.fileName().toStdString();
        // Only names that isTemporaryName accepts and that isStale judges old enough, by their age
        // in seconds, are removed.
        if (isTemporaryName(name) && wholefile::isStale(name, entry.lastModified().secsTo(now)))
            QFile::remove(entry.absoluteFilePath());
    }
}

// A template on its way to its name; whatever was made and not placed is removed.
struct Pending {
    // The caller's path as given; it is used for the injected-fault lookups and for refusal
    // messages.
    std::string path;
    QString target;
    QString temporary;
    QFile file;
    // Set by judgeTarget in create(): true when a file already stood at the target.
    bool replacing = false;
    // Set only after the move succeeds, so the destructor leaves the placed file alone.
    bool placed = false;

    explicit Pending(std::string p) : path(std::move(p)) {}
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    // Closes the file before removing the temporary, so the removal is not made against a file
    // this process still holds open.
    ~Pending()
    {
        file.close();
        // temporary is set only after a successful NewOnly open, so a name this code did not
        // create is never removed.
        if (!placed && !temporary.isEmpty())
            QFile::remove(temporary);
    }
};

// Validates the path, judges the target, then makes a uniquely named temporary and fills it
// through fill. On success the temporary is closed and complete.
WriteResult create(Pending& p, const WriteOptions& options, const std::function<bool(QFile&)>& fill)
{
    if (p.path.empty())
        return refused(WriteRefusal::Folder, "the path is empty");
    // A path ending in a separator leaves fileName() empty, and that case is refused just below.
    p.target = QDir::fromNativeSeparators(QString::fromStdString(p.path));
    const QFileInfo info(p.target);
    const QString folder = info.absolutePath();
    if (info.fileName().isEmpty())
        return refused(WriteRefusal::Folder, "the path names a folder");
    if (!QFileInfo(folder).isDir())
        return wholefile::systemError(0, "its folder does not exist");
    // This also sets p.replacing, which decides later whether secure() flushes.
    if (WriteResult judged = judgeTarget(p.target, p.path, options.document, p.replacing); !judged)
        return judged;
    // The sweep runs only after the target has passed, so a refused write leaves the folder
    // untouched.
    sweepStaleTemporaries(folder);

    // NewOnly fails when the name already exists. In that case a new random name is tried, and any
    // other failure is reported at once. The tries stop after 1000.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (const unsigned long fault =
                static_cast<unsigned long>(injected(WriteStep::NamedTemporary, p.path)))
            return failure(fault);
        const QString candidate = temporaryPath(folder);
        p.file.setFileName(candidate);
        if (p.file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            p.temporary = candidate;
            break;
        }
        // The open failed because the name was taken by some other file, not because of a real
        // error, so the loop tries another name.
        if (QFileInfo::exists(candidate))
            continue;
        return failure(p.file);
    }
    // If all 1000 names were taken, the result is reported like a taken name, as refused(Taken).
    if (!p.file.isOpen())
        return failure(FileExistsError);
    if (const unsigned long fault = static_cast<unsigned long>(injected(WriteStep::Write, p.path)))
        return failure(fault);
    // Qt's buffer is flushed before the close, so a write error shows up here rather than being
    // lost.
    if (!fill(p.file) || !p.file.flush())
        return failure(p.file);
    p.file.close();
    return {};
}

// A replaced template's content reaches the disk before it takes the old one's place.
WriteResult secure(Pending& p)
{
    // A new file has no old content to protect, so it is flushed later through flushNewFiles
    // instead of here.
    if (!p.replacing)
        return {};
    unsigned long error = static_cast<unsigned long>(injected(WriteStep::Flush, p.path));
    if (error == 0)
        error = win::flushFile(wide(p.temporary));
    return error != 0 ? failure(error) : WriteResult{};
}

// Judges the target again, because it may have changed while the temporary was being written, then
// moves the temporary into place.
WriteResult place(Pending& p, const WriteOptions& options)
{
    bool existsNow = false;
    if (WriteResult judged = judgeTarget(p.target, p.path, options.document, existsNow); !judged)
        return judged;
    unsigned long error = static_cast<unsigned long>(injected(WriteStep::Place, p.path));
    if (error == 0)
        error = win::moveFile(wide(p.temporary), wide(p.target), existsNow);
    if (error != 0)
        return failure(error);
    p.placed = true;
    if (!existsNow)
        wholefile::noteWritten(win::narrow(wide(p.target)));
    return {};
}

WriteResult put(const std::string& path, const WriteOptions& options,
                const std::function<bool(QFile&)>& fill)
{
    // Pending's destructor removes the temporary on every early return below.
    Pending pending(path);
    if (WriteResult created = create(pending, options, fill); !created)
        return created;
    if (WriteResult secured = secure(pending); !secured)
        return secured;
    return place(pending, options);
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
    // The size is checked before opening, so an oversize file is never read.
    if (info.size() > maxSize)
        return ReadOutcome::TooLarge;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString().toStdString();
        return ReadOutcome::CannotOpen;
    }
    bytes = file.readAll();
    // A short read, from a read error or a file that changed after the size was taken, gives
    // CannotRead.
    if (bytes.size() != info.size()) {
        error = file.errorString().toStdString();
        return ReadOutcome::CannotRead;
    }
    return ReadOutcome::Read;
}

WriteResult replaceFileContents(const std::string& path, const char* data, std::size_t size,
                                const WriteOptions& options)
{
    return put(path, options, [&](QFile& file) {
        // The fill succeeds only when all size bytes were written.
        return file.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
    });
}

WriteResult commitWrittenFile(const std::string& writtenPath, const std::string& target,
                              const WriteOptions& options)
{
    const QString written = QString::fromStdString(writtenPath);
    QFile source(written);
    WriteResult result;
    if (!source.open(QIODevice::ReadOnly)) {
        result = wholefile::systemError(0, "the written file cannot be read (" +
                                               source.errorString().toStdString() + ")");
    } else {
        result = put(target, options, [&](QFile& file) {
            // 1 << 20 bytes, a 1 MiB buffer, copied chunk by chunk.
            std::vector<char> buffer(1 << 20);
            for (;;) {
                const qint64 n = source.read(buffer.data(), static_cast<qint64>(buffer.size()));
                if (n < 0)
                    return false;
                // A read of 0 bytes marks the end of the source, which means the copy is complete.
                if (n == 0)
                    return true;
                if (file.write(buffer.data(), n) != n)
                    return false;
            }
        });
        // Closed before the removal below, which runs whether or not the commit succeeded.
        source.close();
    }
    QFile::remove(written);
    return result;
}

WriteResult flushNewFiles()
{
    // A default result means success. Once an error is stored, first turns false and later errors
    // are skipped, so only the first error is kept.
    WriteResult first;
    // takeWritten hands over the recorded paths, and each path is flushed once.
    for (const std::string& path : wholefile::takeWritten()) {
        unsigned long error = static_cast<unsigned long>(injected(WriteStep::FlushNew, path));
        if (error == 0)
            error = win::flushFile(win::widen(path));
        // A folder removed since (a test's, a user's): nothing of it is left to flush.
        if (error != 0 && first && !win::isGone(error))
            first = wholefile::systemError(static_cast<int>(error),
                                           path + ": " + failure(error).problem);
    }
    return first;
}

std::string temporaryPathBeside(const std::string& target)
{
    const QFileInfo info(QString::fromStdString(target));
    // The temporary name is placed in the target's absolute folder, which wholefile::isStale
    // sweeps later.
    return temporaryPath(info.absolutePath()).toStdString();
}

bool sameFile(const std::string& a, const std::string& b)
{
    return win::sameFile(win::widen(a), win::widen(b));
}

} // namespace quillore
