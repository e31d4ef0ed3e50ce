/*
 * Reads written Word templates back for checks. A .dot is parsed as a compound file; its
 * WordDocument stream is kept and its FIB header is checked. A .dotx is opened as a zip; the
 * document text is stripped of markup, and the content type declared for the main part is compared
 * with the template type. Each reader reports problems in the error field rather than throwing.
 * fileHash compares files byte for byte.
 */
#include "support/TemplateFiles.h"
#include "support/TestEnvironment.h"

#include <vector>

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

#include <zip.h>

#include "conversion/native/CompoundFile.h"

namespace quillore::test {

namespace {

// Returns one zip entry's bytes, or an empty array when the entry is missing, cannot be opened or
// reads short of its recorded size.
QByteArray zipEntry(zip_t* archive, const char* name)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(archive, name, 0, &st) != 0)
        return {};
    zip_file_t* file = zip_fopen(archive, name, 0);
    if (!file)
        return {};
    QByteArray out(static_cast<qsizetype>(st.size), '\0');
    const zip_int64_t n = zip_fread(file, out.data(), st.size);
    zip_fclose(file);
    return n == static_cast<zip_int64_t>(st.size) ? out : QByteArray();
}

} // namespace

bool TemplateContent::contains(const QString& phrase) const
{
    if (text.contains(phrase.toUtf8()) || text.contains(phrase.toLatin1()))
        return true;
    // Builds the phrase's UTF-16 code units as raw bytes in the host's byte order, for text stored
    // two bytes per character.
    const QByteArray utf16(reinterpret_cast<const char*>(phrase.utf16()), phrase.size() * 2);
    return text.contains(utf16);
}

TemplateContent readDotTemplate(const QString& path)
{
    TemplateContent out;
    const QByteArray bytes = readAll(path);
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             static_cast<std::size_t>(bytes.size()));
    try {
        if (!cfb::hasSignature(data)) {
            out.error = "not a compound file";
            return out;
        }
        // Parsing errors from the compound file reader are thrown and end up as the error text in
        // the catch below.
        const cfb::CompoundFile file(data);
        const auto entry = file.find({u"WordDocument"});
        if (!entry) {
            out.error = "no WordDocument stream";
            return out;
        }
        const std::uint64_t size = file.entries()[*entry].size;
        const std::vector<std::uint8_t> stream = file.read(*entry, 0, size);
        // The text is kept even when the header checks below fail, so contains still works on a
        // rejected file.
        out.text = QByteArray(reinterpret_cast<const char*>(stream.data()),
                              static_cast<qsizetype>(stream.size()));
        // At least 0x0C bytes are needed so that byte 0x0A can be read. wIdent is little-endian,
        // so 0xA5EC appears as 0xEC then 0xA5.
        if (stream.size() < 0x0C || stream[0] != 0xEC || stream[1] != 0xA5)
            out.error = "the WordDocument stream has no FIB";
        else if (!(stream[0x0A] & 0x01))
            out.error = "fDot is not set";
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
    }
    return out;
}

TemplateContent readDotxTemplate(const QString& path)
{
    TemplateContent out;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) {
        out.error = "not a zip package";
        return out;
    }
    const QByteArray types = zipEntry(archive, "[Content_Types].xml");
    // The document's text with the markup taken out, so that a phrase split into runs is
    // found whole.
    out.text = QString::fromUtf8(zipEntry(archive, "word/document.xml"))
                   .remove(QRegularExpression(QStringLiteral("<[^>]*>")))
                   .toUtf8();
    // Both entries are copied out before the archive is closed, so nothing refers to it
    // afterwards.
    zip_close(archive);

    // First isolates the Override tag for the main part, then takes ContentType from that tag
    // alone, so other parts' types cannot be picked up.
    const QRegularExpression overrideTag(R"(<Override\s[^>]*PartName="/word/document\.xml"[^>]*>)");
    const QRegularExpressionMatch tag = overrideTag.match(QString::fromUtf8(types));
    const QRegularExpressionMatch type =
        QRegularExpression(R"re(ContentType="([^"]*)")re").match(tag.captured(0));
    out.mainContentType = type.captured(1);
    // Without a matching tag the captured type is empty, and the error then shows "".
    if (out.mainContentType != QLatin1String(DotxMainContentType))
        out.error = "main part content type is \"" + out.mainContentType + '"';
    return out;
}

QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    // The raw 32-byte digest, not hex text.
    return hash.result();
}

} // namespace quillore::test
