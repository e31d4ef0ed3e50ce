#include "conversion/native/PackageXml.h"

#include <set>

#include <QString>
#include <QStringDecoder>
#include <QStringView>
#include <QXmlStreamReader>

#include "conversion/native/OoxmlPackage.h"

namespace quillore::ooxml {

namespace {

constexpr const char* kOfficeDocumentRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr const char* kStrictOfficeDocumentRel =
    "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument";

[[noreturn]] void damaged(const std::string& what)
{
    throw PackageError("The package is damaged: " + what + ".");
}

// The part as Qt's reader takes it, with a UTF-8 byte order mark set aside. Text that is not
// UTF-8 is damaged: every Word writer uses UTF-8 for these parts (UTF-16 is turned away
// before).
struct Decoded {
    QString text;
    std::size_t bomBytes = 0;
};

Decoded decode(const std::string& bytes, const char* part)
{
    Decoded d;
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        d.bomBytes = 3;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    d.text = decoder(QByteArrayView(bytes.data() + d.bomBytes,
                                    static_cast<qsizetype>(bytes.size() - d.bomBytes)));
    if (decoder.hasError())
        damaged(std::string(part) + " is not UTF-8 text");
    return d;
}

// Where a character offset of the decoded text lies in the bytes.
std::size_t byteOffset(const Decoded& d, qint64 characters)
{
    return d.bomBytes +
           static_cast<std::size_t>(QStringView(d.text).first(characters).toUtf8().size());
}

[[noreturn]] void notWellFormed(const QXmlStreamReader& reader, const char* part)
{
    damaged(std::string(part) + " is not well-formed XML (line " +
            std::to_string(reader.lineNumber()) + ", column " +
            std::to_string(reader.columnNumber()) + ": " + reader.errorString().toStdString() +
            ")");
}

// The next token; a DTD (never allowed in a package part, and the way to entity expansion)
// or a reader error ends the reading as damaged.
QXmlStreamReader::TokenType next(QXmlStreamReader& reader, const char* part)
{
    const auto token = reader.readNext();
    if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
        damaged(std::string(part) + " holds a document type declaration");
    if (reader.hasError())
        notWellFormed(reader, part);
    return token;
}

bool equalNoCase(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "/word/document.xml" from a relationship target of the package root.
std::string resolvePartName(const QString& target)
{
    if (target.contains(QLatin1Char('\\')))
        damaged("the main part's name holds a backslash");
    QStringList segments;
    for (const QString& segment : target.split(QLatin1Char('/'))) {
        if (segment == QLatin1String(".."))
            damaged("the main part's name climbs out of the package");
        if (!segment.isEmpty() && segment != QLatin1String("."))
            segments << segment;
    }
    if (segments.isEmpty())
        damaged("the main part has no name");
    return (QLatin1Char('/') + segments.join(QLatin1Char('/'))).toStdString();
}

// The raw value of one attribute of a start tag the reader has already found well-formed.
bool attributeValue(QStringView tag, QStringView localName, qsizetype& begin, qsizetype& end)
{
    qsizetype i = 1;
    const auto isSpace = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
    };
    while (i < tag.size() && !isSpace(tag[i]) && tag[i] != u'/' && tag[i] != u'>')
        ++i;
    for (;;) {
        while (i < tag.size() && isSpace(tag[i]))
            ++i;
        if (i >= tag.size() || tag[i] == u'/' || tag[i] == u'>')
            return false;
        const qsizetype nameStart = i;
        while (i < tag.size() && tag[i] != u'=' && !isSpace(tag[i]))
            ++i;
        QStringView name = tag.sliced(nameStart, i - nameStart);
        if (const auto colon = name.indexOf(u':'); colon >= 0)
            name = name.sliced(colon + 1);
        while (i < tag.size() && (isSpace(tag[i]) || tag[i] == u'='))
            ++i;
        if (i >= tag.size())
            return false;
        const QChar quote = tag[i++];
        const qsizetype close = tag.indexOf(quote, i);
        if (close < 0)
            return false;
        if (name == localName) {
            begin = i;
            end = close;
            return true;
        }
        i = close + 1;
    }
}

} // namespace

std::string mainPartFromRelationships(const std::string& relsText)
{
    const char* part = "_rels/.rels";
    const Decoded d = decode(relsText, part);
    QXmlStreamReader reader(d.text);
    std::string mainPart;
    int depth = 0;
    bool rootSeen = false;
    while (!reader.atEnd()) {
        const auto token = next(reader, part);
        if (token == QXmlStreamReader::StartElement) {
            if (depth == 0) {
                if (rootSeen || reader.name() != QLatin1String("Relationships"))
                    damaged("_rels/.rels has no Relationships element at its root");
                rootSeen = true;
            } else if (depth == 1 && reader.name() == QLatin1String("Relationship") &&
                       mainPart.empty()) {
                const auto attributes = reader.attributes();
                const QStringView type = attributes.value(QLatin1String("Type"));
                const QStringView mode = attributes.value(QLatin1String("TargetMode"));
                if ((type == QLatin1String(kOfficeDocumentRel) ||
                     type == QLatin1String(kStrictOfficeDocumentRel)) &&
                    !equalNoCase(mode, u"External") &&
                    attributes.hasAttribute(QLatin1String("Target")))
                    mainPart =
                        resolvePartName(attributes.value(QLatin1String("Target")).toString());
            }
            ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (!rootSeen)
        damaged("_rels/.rels is empty");
    if (mainPart.empty())
        damaged("_rels/.rels names no main document part");
    return mainPart;
}

ContentTypes::ContentTypes(std::string text, const std::string& partName)
    : m_text(std::move(text)), m_partName(partName)
{
    const char* part = "[Content_Types].xml";
    const Decoded d = decode(m_text, part);
    const QString wantedPart = QString::fromStdString(partName);
    const auto dot = wantedPart.lastIndexOf(QLatin1Char('.'));
    const QString extension =
        dot > wantedPart.lastIndexOf(QLatin1Char('/')) ? wantedPart.mid(dot + 1) : QString();

    QXmlStreamReader reader(d.text);
    std::set<QString> overrides;
    std::set<QString> defaults;
    std::string defaultType;
    bool overrideFound = false;
    int depth = 0;
    bool rootSeen = false;
    qint64 tokenStart = 0;
    qint64 rootTagEnd = 0;
    while (!reader.atEnd()) {
        const auto token = next(reader, part);
        const qint64 tokenEnd = reader.characterOffset();
        if (token == QXmlStreamReader::StartElement) {
            if (depth == 0) {
                if (rootSeen || reader.name() != QLatin1String("Types"))
                    damaged("[Content_Types].xml has no Types element at its root");
                rootSeen = true;
                rootTagEnd = tokenEnd;
                m_rootName = reader.qualifiedName().toString().toStdString();
                m_prefix = reader.prefix().toString().toStdString();
            } else if (depth == 1) {
                const auto attributes = reader.attributes();
                const QStringView type = attributes.value(QLatin1String("ContentType"));
                if (reader.name() == QLatin1String("Override")) {
                    const QString name =
                        attributes.value(QLatin1String("PartName")).toString().toLower();
                    if (!overrides.insert(name).second)
                        damaged("[Content_Types].xml types the part " + name.toStdString() +
                                " twice");
                    if (equalNoCase(name, wantedPart)) {
                        overrideFound = true;
                        m_type = type.toString().toStdString();
                        const QStringView tag =
                            QStringView(d.text).sliced(tokenStart, tokenEnd - tokenStart);
                        qsizetype begin = 0;
                        qsizetype end = 0;
                        if (!attributeValue(tag, u"ContentType", begin, end))
                            damaged("[Content_Types].xml gives the main part an Override "
                                    "without a content type");
                        m_valueBegin = byteOffset(d, tokenStart + begin);
                        m_valueEnd = byteOffset(d, tokenStart + end);
                    }
                } else if (reader.name() == QLatin1String("Default")) {
                    const QString ext =
                        attributes.value(QLatin1String("Extension")).toString().toLower();
                    if (!defaults.insert(ext).second)
                        damaged("[Content_Types].xml types the extension " + ext.toStdString() +
                                " twice");
                    if (!extension.isEmpty() && equalNoCase(ext, extension))
                        defaultType = type.toString().toStdString();
                }
            }
            ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            if (--depth == 0) {
                m_rootEmpty = tokenStart == tokenEnd;
                // An empty root element: its start tag ends with "/>".
                m_rootEnd = m_rootEmpty ? byteOffset(d, rootTagEnd) - 2 : byteOffset(d, tokenStart);
            }
        }
        tokenStart = tokenEnd;
    }
    if (!rootSeen)
        damaged("[Content_Types].xml has no Types element");
    if (!overrideFound)
        m_type = defaultType;
    if (m_type.empty())
        damaged("[Content_Types].xml gives the main part no content type");
}

std::string ContentTypes::with(const std::string& contentType) const
{
    std::string text = m_text;
    if (m_valueBegin != std::string::npos) {
        text.replace(m_valueBegin, m_valueEnd - m_valueBegin, contentType);
        return text;
    }
    // The part name is written back as it came from the relationship, escaped for XML.
    std::string partName;
    for (const char c : m_partName) {
        if (c == '&')
            partName += "&amp;";
        else if (c == '"')
            partName += "&quot;";
        else if (c == '<')
            partName += "&lt;";
        else
            partName += c;
    }
    // In the root's namespace, written with the root's own prefix.
    const std::string element = m_prefix.empty() ? "Override" : m_prefix + ":Override";
    const std::string override =
        "<" + element + " PartName=\"" + partName + "\" ContentType=\"" + contentType + "\"/>";
    if (m_rootEmpty)
        text.replace(m_rootEnd, 2, ">" + override + "</" + m_rootName + ">");
    else
        text.insert(m_rootEnd, override);
    return text;
}

} // namespace quillore::ooxml
