/*
 * Shared helpers that the office runners call around one conversion. `checkTargetPlace` runs
 * first, then `keepsItsOwnTemplate`, and only after the office has written a file does
 * `commitTemplate` put it in place. Every failure goes through `failOffice` as an `OfficeError`
 * carrying one of the `officeText` sentences. The only state is the set of folders
 * `sweepOfficeLockFiles` has already swept, which lasts for the whole process.
 */
#include "conversion/office/LibreOfficeShared.h"

#include <mutex>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include "conversion/native/CompoundFile.h"
#include "conversion/native/NativeEngine.h"
#include "platform/WholeFile.h"

namespace quillore {

void failOffice(const QString& description)
{
    throw OfficeError(description.toStdString());
}

QString describeDuration(std::chrono::milliseconds limit)
{
    // Whole seconds print as seconds, anything else as milliseconds: 300000 gives "300 seconds"
    // and 1500 gives "1500 milliseconds".
    if (limit.count() % 1000 == 0)
        return QStringLiteral("%1 seconds").arg(limit.count() / 1000);
    return QStringLiteral("%1 milliseconds").arg(limit.count());
}

QString exportFilterName(TemplateFormat format)
{
    // Only `Dot` picks the binary filter; any other format value gets the 2007 XML template
    // filter.
    return format == TemplateFormat::Dot ? QStringLiteral("MS Word 97 Vorlage")
                                         : QStringLiteral("MS Word 2007 XML Template");
}

QString templateExtension(TemplateFormat format)
{
    return format == TemplateFormat::Dot ? QStringLiteral("dot") : QStringLiteral("dotx");
}

void checkTargetPlace(const QString& target)
{
    const QString folder = QFileInfo(target).absolutePath();
    // The folder is checked before the target, so a missing folder is reported even when the
    // target's name would also be wrong.
    if (!QFileInfo(folder).isDir())
        failOffice(QStringLiteral("The folder \"%1\" does not exist.")
                       .arg(QDir::toNativeSeparators(folder)));
    if (QFileInfo(target).isDir())
        failOffice(QStringLiteral("\"%1\" is a folder.").arg(QDir::toNativeSeparators(target)));
}

bool keepsItsOwnTemplate(const QString& document, const QString& target, TemplateFormat format)
{
    // A different file means an ordinary conversion, so the caller goes on to write.
    if (!sameFile(document.toStdString(), target.toStdString()))
        return false;
    QByteArray bytes;
    std::string error;
    // Reads are capped at 1 GiB. An unreadable, oversized or uninspectable document leaves
    // `isTemplate` false, and the call throws.
    constexpr std::int64_t Limit = std::int64_t(1) << 30;
    bool isTemplate = false;
    if (readWholeFile(document.toStdString(), Limit, bytes, error) == ReadOutcome::Read) {
        try {
            const NativeInspection found = inspectDocument(bytesOf(bytes));
            // The kind must match the format (binary Word for `.dot`, a package for `.dotx`), and
            // the inspection must also find a template.
            const auto wanted = format == TemplateFormat::Dot ? NativeInspection::Kind::WordBinary
                                                              : NativeInspection::Kind::WordPackage;
            isTemplate = found.kind == wanted && found.isTemplate;
        } catch (const OfficeError&) {
        }
    }
    if (!isTemplate)
        failOffice(QStringLiteral("Cannot write \"%1\": it is the document itself, which is never "
                                  "replaced, and it is not a template of that kind yet.")
                       .arg(QDir::toNativeSeparators(target)));
    return true;
}

void commitTemplate(const QString& written, const QString& target, const QString& document)
{
    WriteOptions options;
    options.document = document.toStdString();
    // Any commit failure becomes one sentence, with the commit's own problem text after the
    // target's name.
    const WriteResult committed =
        commitWrittenFile(written.toStdString(), target.toStdString(), options);
    if (!committed)
        failOffice(
            QStringLiteral("Cannot write \"%1\": %2")
                .arg(QDir::toNativeSeparators(target), QString::fromStdString(committed.problem)));
}

void sweepOfficeLockFiles(const QString& folder)
{
    // Once a folder in a run: the leftovers are an earlier run's.
    static std::mutex mutex;
    // `swept` lasts for the process and only it is guarded by the mutex. The folder is marked
    // before the sweep runs, so a second caller returns at once even while the first is still
    // sweeping.
    static QSet<QString> swept;
    {
        std::lock_guard lock(mutex);
        if (swept.contains(folder))
            return;
        swept.insert(folder);
    }
    // Our temporaries are ".~ql…tmp"; LibreOffice names its lock ".~lock." + name + "#".
    const QDir dir(folder);
    for (const QString& lock : dir.entryList({QStringLiteral(".~lock..~ql*.tmp#")},
                                             QDir::Files | QDir::Hidden | QDir::System)) {
        // ".~lock." is 7 characters and "#" is 1, so ".~lock..~qlA1.tmp#" yields ".~qlA1.tmp". A
        // lock is removed only when that temporary no longer exists.
        const QString temporary = lock.mid(7, lock.size() - 8);
        if (!dir.exists(temporary))
            QFile::remove(dir.filePath(lock));
    }
}

bool isPasswordProtected(const QString& document)
{
    QByteArray bytes;
    std::string error;
    if (readWholeFile(document.toStdString(), std::int64_t(1) << 30, bytes, error) !=
            ReadOutcome::Read ||
        !cfb::hasSignature(bytesOf(bytes)))
        return false;
    try {
        const cfb::CompoundFile file(bytesOf(bytes));
        // An encrypted Word package is a compound file holding both of these streams.
        if (file.find({u"EncryptedPackage"}) && file.find({u"EncryptionInfo"}))
            return true;
        // The FIB's flags word: fEncrypted is its bit 8.
        if (const auto stream = file.find({u"WordDocument"})) {
            // The word at offset 0x0A is little-endian, so bit 8 is the low bit of its second
            // byte. A read that throws leaves the answer false.
            const std::vector<std::uint8_t> flags = file.read(*stream, 0x0A, 2);
            return (flags[1] & 0x01) != 0;
        }
    } catch (const std::exception&) {
    }
    return false;
}

namespace officeText {

QString notFound(const QStringList& usualPlaces)
{
    return QStringLiteral("LibreOffice (soffice) was found neither on the PATH nor in %1. "
                          "Install LibreOffice Writer to convert documents.")
        .arg(usualPlaces.join(QStringLiteral(", ")));
}

QString notAt(const QString& program)
{
    return QStringLiteral("LibreOffice was not found at \"%1\".")
        .arg(QDir::toNativeSeparators(program));
}

QString cannotStart(const QString& program, const QString& why)
{
    return QStringLiteral("LibreOffice could not be started (%1): %2")
        .arg(QDir::toNativeSeparators(program), why);
}

QString startTimedOut(std::chrono::milliseconds limit)
{
    return QStringLiteral("LibreOffice did not start within %1 and was stopped.")
        .arg(describeDuration(limit));
}

QString stopped(const QString& doing, const QString& document, std::chrono::milliseconds limit)
{
    return QStringLiteral("LibreOffice did not finish %1 \"%2\" within %3 and was stopped.")
        .arg(doing, QDir::toNativeSeparators(document), describeDuration(limit));
}

QString crashedOn(const QString& document)
{
    return QStringLiteral("Cannot convert \"%1\": the office program crashed on it.")
        .arg(QDir::toNativeSeparators(document));
}

QString noTemplateWritten(const QString& document)
{
    return QStringLiteral("LibreOffice wrote no template for \"%1\".")
        .arg(QDir::toNativeSeparators(document));
}

QString cannotWriteFolder(const QString& folder)
{
    return QStringLiteral("Cannot write in the folder \"%1\".")
        .arg(QDir::toNativeSeparators(folder));
}

namespace {

// LibreOffice's error codes as its messages print them: "0x507(Error Area:Io Class:Access
// Code:7)". The class says what kind of failure it was; the input/output codes 7 and 8 are
// access and lock violations, 9 and 27 a write that ran out of room.
QString causeOf(const QString& message)
{
    const QRegularExpression code(QStringLiteral(R"(Error Area:(\w+) Class:(\w+) Code:(\d+))"));
    const QRegularExpressionMatch m = code.match(message);
    // Password or encryption wording wins over any error code in the same message.
    if (message.contains(QStringLiteral("password"), Qt::CaseInsensitive) ||
        message.contains(QStringLiteral("encrypt"), Qt::CaseInsensitive))
        return QStringLiteral("the document is password-protected");
    if (!m.hasMatch())
        return {};
    const QString area = m.captured(1), kind = m.captured(2);
    const int number = m.captured(3).toInt();
    // Checks run in order, and the first match wins. "Error Area:Io Class:General Code:9" fails
    // the Access test and then gives "the disk is full", while "Class:Access" gives "permission
    // denied" in any area.
    if (kind == QLatin1String("Access") ||
        (area == QLatin1String("Io") && (number == 7 || number == 8)))
        return QStringLiteral("permission denied");
    if (kind == QLatin1String("Space") ||
        (area == QLatin1String("Io") && (number == 9 || number == 27)))
        return QStringLiteral("the disk is full");
    if (kind == QLatin1String("NotExists"))
        return QStringLiteral("it does not exist");
    if (kind == QLatin1String("Format") || kind == QLatin1String("Read"))
        return QStringLiteral("LibreOffice cannot read its content");
    // An unrecognized code gives an empty cause, and the callers substitute their own generic
    // wording.
    return {};
}

} // namespace

QString loadFailure(const QString& document, const QString& officeMessage, bool passwordProtected)
{
    // The caller's own detection overrides whatever the office's message says.
    const QString cause = passwordProtected ? QStringLiteral("the document is password-protected")
                                            : causeOf(officeMessage);
    return QStringLiteral("Cannot open \"%1\": %2")
        .arg(QDir::toNativeSeparators(document),
             cause.isEmpty() ? QStringLiteral("LibreOffice cannot load it") : cause);
}

QString storeFailure(const QString& target, const QString& officeMessage)
{
    QString cause = causeOf(officeMessage);
    // An unparsed message still names the target, as "Cannot write "X": LibreOffice could not
    // write it".
    if (cause.isEmpty())
        cause = QStringLiteral("LibreOffice could not write it");
    return QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(target), cause);
}

} // namespace officeText

} // namespace quillore
