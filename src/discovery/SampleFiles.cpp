/*
 * Finds the folder of sample files, records their paths scrambled in a setting, and later adds the
 * recorded files that still exist to a job list. RecordSampleList and LoadSampleFiles both call
 * samplesFolder, so both use the same folder. The record passes through ScrambleText and
 * UnscrambleText with the same key. Those two functions share keyBytes for the key checks and
 * shiftBytes for the byte loop. A test can replace the writable check through
 * setFolderWritableTest.
 */
#include "discovery/SampleFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/AppTitle.h"
#include "core/ErrorTrap.h"
#include "core/Prompts.h"
#include "core/Settings.h"
#include "core/Windows1252.h"
#include "core/Yield.h"
#include "discovery/FolderWalk.h"
#include "platform/AppError.h"
#include "platform/ProgramFolder.h"

namespace quillore {

namespace {

const QString OpenFolderQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?");
const QChar Bar = QLatin1Char('|');
// The record's lengths were always counted in a signed 16-bit number.
constexpr qsizetype MaxScrambledLength = 32767;

// Empty until setFolderWritableTest sets it; while empty, folderIsWritable asks QFileInfo.
std::function<bool(const QString&)> g_writableTest;

bool folderIsWritable(const QString& folder)
{
    if (g_writableTest)
        return g_writableTest(folder);
    return QFileInfo(folder).isWritable();
}

// Copies the files of the folder (not its subfolders) into the target, which is made first.
// A copy that fails half-way is removed, so the next start tries again.
bool copyFolderFiles(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    // Only plain and hidden files are copied; entryList also leaves out subfolders.
    for (const QString& name : QDir(from).entryList(QDir::Files | QDir::Hidden)) {
        if (!QFile::copy(from + QDir::separator() + name, to + QDir::separator() + name)) {
            QDir(to).removeRecursively();
            return false;
        }
    }
    return true;
}

QByteArray keyBytes(const QString& key, qsizetype textLength)
{
    const QByteArray bytes = key.toUtf8();
    // The key has the same 32767-byte limit as the text.
    if (bytes.size() > MaxScrambledLength)
        throw AppError(QStringLiteral("Overflow"), errnum::Overflow);
    // An empty key with a non-empty text is refused here, because shiftBytes takes the byte count
    // modulo key.size().
    if (bytes.isEmpty() && textLength > 0)
        throw AppError(QStringLiteral("Invalid procedure call or argument"),
                       errnum::InvalidArgument);
    return bytes;
}

// Both directions walk the text one byte at a time and let the window breathe at every
// byte: a long record must not freeze it.
template <class Shift> QByteArray shiftBytes(const QByteArray& in, const QByteArray& key, Shift f)
{
    QByteArray out;
    out.reserve(in.size());
    qsizetype k = 0;
    for (const char c : in) {
        yieldToEvents();
        const int code = static_cast<unsigned char>(c);
        // The key repeats over the text: with a two-byte key, text bytes 0, 2, 4 take its first
        // byte and bytes 1, 3, 5 its second.
        const int keyCode = static_cast<unsigned char>(key[k]);
        k = (k + 1) % key.size();
        out.append(static_cast<char>(f(code, keyCode)));
    }
    return out;
}

} // namespace

QString samplesFolder()
{
    const QString shipped = programFolder() + QDir::separator() + QStringLiteral("Samples");
    // The shipped folder is used when it can be written, or when it does not exist, since then
    // there is nothing to copy.
    if (!QFileInfo(shipped).isDir() || folderIsWritable(shipped))
        return shipped;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Without a per-user data location there is nowhere to copy to, so the shipped folder serves.
    if (data.isEmpty())
        return shipped;
    const QString copy = QDir::toNativeSeparators(data + QStringLiteral("/Samples"));
    // Once the copy exists it is used as it stands; nothing compares it with the shipped folder
    // again.
    if (QFileInfo(copy).isDir() || copyFolderFiles(shipped, copy))
        return copy;
    return shipped;
}

void setFolderWritableTest(std::function<bool(const QString&)> test)
{
    g_writableTest = std::move(test);
}

QString ScrambleText(const QString& text, const QString& key)
{
    // The limit counts UTF-8 bytes, not characters: 20000 characters that each take two bytes make
    // 40000 bytes and throw.
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() > MaxScrambledLength)
        throw AppError(QStringLiteral("Overflow"), errnum::Overflow);
    const QByteArray k = keyBytes(key, bytes.size());
    const QByteArray shifted = shiftBytes(bytes, k, [](int c, int kc) {
        const int v = c + kc;
        // A sum above 255 wraps to 1..255: byte 200 with key code 100 gives 300, stored as 45.
        return v > 255 ? v - 255 : v;
    });
    QString out;
    out.reserve(shifted.size());
    for (const char b : shifted)
        out += windows1252Char(static_cast<unsigned char>(b));
    return out;
}

QString UnscrambleText(const QString& text, const QString& key)
{
    // Each scrambled character stands for one byte, so here the limit counts characters.
    if (text.size() > MaxScrambledLength)
        throw AppError(QStringLiteral("Overflow"), errnum::Overflow);
    const QByteArray k = keyBytes(key, text.size());
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar ch : text) {
        // A character with no Windows-1252 code becomes '?'.
        const int code = windows1252Code(ch);
        bytes.append(static_cast<char>(code < 0 ? '?' : code));
    }
    const QByteArray shifted = shiftBytes(bytes, k, [](int c, int kc) {
        const int v = c - kc;
        // This undoes the wrap at the scrambling end: 45 minus 100 is -55, below 1, so adding 255
        // gives 200 back.
        return v < 1 ? v + 255 : v;
    });
    // Bytes that are not valid UTF-8 come back as replacement characters rather than failing.
    return QString::fromUtf8(shifted);
}

void RecordSampleList()
{
    const QString folder = samplesFolder();
    const QStringList names = GetFilesInFolder(folder, QStringLiteral("*.*"));
    QStringList paths;
    for (const QString& name : names)
        paths << folder + QDir::separator() + name;
    // With no files the joined text is empty, and so is the scrambled setting.
    SaveSetting(SettingKey::Snapshot,
                ScrambleText(paths.join(Bar), QString::fromLatin1(SampleListKey)));
}

void LoadSampleFiles(JobList& list)
{
    const QString text =
        UnscrambleText(GetSetting(SettingKey::Snapshot), QString::fromLatin1(SampleListKey));
    // Splitting an empty text would give one empty piece, so an empty record gives no paths.
    const QStringList pieces = text.isEmpty() ? QStringList() : text.split(Bar);
    for (const QString& path : pieces) {
        // Samples that have since been removed are skipped, and a path already in the list is not
        // added twice.
        if (PathExists(path) && !list.IsInList(path))
            list.AddFileToList(path);
    }
    // The question is asked even when nothing was added.
    if (prompts().messageBox(OpenFolderQuestion, MessageBoxStyle::YesNo, applicationTitle()) ==
        MessageBoxAnswer::Yes)
        prompts().openFolder(samplesFolder());
}

void loadSamplesCommand(JobList& list)
{
    // The load runs as step 100 of a trap named for this command, so a failure in it is handled
    // there.
    ErrorTrap trap(QString::fromLatin1(location::PushButton5));
    trap.step(100, [&] { LoadSampleFiles(list); });
}

} // namespace quillore
