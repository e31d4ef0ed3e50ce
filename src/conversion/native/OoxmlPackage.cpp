#include "conversion/native/OoxmlPackage.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include <zip.h>
#include <zlib.h>

namespace quillore::ooxml {

namespace {

constexpr const char* kContentTypesName = "[Content_Types].xml";
constexpr const char* kRelsName = "_rels/.rels";
constexpr const char* kOfficeDocumentRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr const char* kStrictOfficeDocumentRel =
    "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument";
constexpr const char* kMacroDocumentType = "application/vnd.ms-word.document.macroEnabled.main+xml";
constexpr const char* kMacroTemplateType =
    "application/vnd.ms-word.template.macroEnabledTemplate.main+xml";

[[noreturn]] void fail(const std::string& what)
{
    throw PackageError("The package is damaged: " + what + ".");
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    return s;
}

bool equalNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && lower(a) == lower(b);
}

struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

std::string zipErrorText(zip_error_t* error)
{
    std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    return text;
}

std::string readEntry(zip_t* za, zip_int64_t index, const char* name)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_SIZE))
        fail(std::string("cannot read the size of ") + name);
    if (st.size > OoxmlPackage::kMaxXmlPartSize)
        fail(std::string(name) + " claims " + std::to_string(st.size) +
             " bytes, far more than such a part holds");
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        fail(std::string(name) + " is encrypted");
    std::unique_ptr<zip_file_t, FileCloser> file(
        zip_fopen_index(za, static_cast<zip_uint64_t>(index), 0));
    if (!file)
        fail(std::string("cannot open ") + name + " (" + zip_strerror(za) + ")");
    std::string text(static_cast<std::size_t>(st.size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const zip_int64_t n = zip_fread(file.get(), text.data() + done, text.size() - done);
        if (n < 0)
            fail(std::string("cannot decompress ") + name + " (" + zip_file_strerror(file.get()) +
                 ")");
        if (n == 0)
            fail(std::string(name) + " is shorter than its stated size");
        done += static_cast<std::size_t>(n);
    }
    // Reading on to the end makes libzip check the CRC.
    char extra;
    const zip_int64_t tail = zip_fread(file.get(), &extra, 1);
    if (tail != 0)
        fail(std::string(name) +
             (tail < 0 ? " fails its checksum" : " is longer than its stated size"));
    return text;
}

struct Attribute {
    std::string name;  // local name
    std::string value; // entities decoded
    std::size_t begin; // raw value's position in the text
    std::size_t end;
};

std::string localName(const std::string& qname)
{
    const auto colon = qname.find(':');
    return colon == std::string::npos ? qname : qname.substr(colon + 1);
}

std::string decodeEntities(const std::string& raw)
{
    if (raw.find('&') == std::string::npos)
        return raw;
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        const auto semi = raw.find(';', i);
        if (semi == std::string::npos || semi - i > 10)
            fail("an attribute holds a broken entity");
        const std::string entity = raw.substr(i + 1, semi - i - 1);
        if (entity == "amp")
            out += '&';
        else if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "quot")
            out += '"';
        else if (entity == "apos")
            out += '\'';
        else if (entity.size() > 1 && entity[0] == '#') {
            const bool isHex = entity[1] == 'x';
            const std::string digits = entity.substr(isHex ? 2 : 1);
            if (digits.empty() ||
                digits.find_first_not_of(isHex ? "0123456789abcdefABCDEF" : "0123456789") !=
                    std::string::npos)
                fail("an attribute holds a broken character reference");
            const unsigned long code = std::stoul(digits, nullptr, isHex ? 16 : 10);
            // Part names and content types are ASCII; anything else simply will not match.
            out += code > 0 && code < 128 ? static_cast<char>(code) : '?';
        } else
            fail("an attribute names an unknown entity");
        i = semi;
    }
    return out;
}

// Calls visit for every start tag (and empty-element tag) of the document, skipping
// comments, processing instructions, CDATA sections and declarations. No DTD or entity
// definition is ever expanded.
void forEachStartTag(const std::string& xml,
                     const std::function<void(const std::string&, const std::vector<Attribute>&,
                                              std::size_t)>& visit)
{
    std::size_t i = 0;
    const auto skipTo = [&](const char* terminator) {
        const auto at = xml.find(terminator, i);
        if (at == std::string::npos)
            fail("an XML part ends inside markup");
        i = at + std::strlen(terminator);
    };
    while ((i = xml.find('<', i)) != std::string::npos) {
        const std::size_t tagStart = i;
        if (xml.compare(i, 4, "<!--") == 0) {
            i += 4;
            skipTo("-->");
            continue;
        }
        if (xml.compare(i, 9, "<![CDATA[") == 0) {
            i += 9;
            skipTo("]]>");
            continue;
        }
        if (xml.compare(i, 2, "<?") == 0 || xml.compare(i, 2, "<!") == 0 ||
            xml.compare(i, 2, "</") == 0) {
            ++i;
            skipTo(">");
            continue;
        }
        ++i;
        const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
        const std::size_t nameStart = i;
        while (i < xml.size() && !isSpace(xml[i]) && xml[i] != '>' && xml[i] != '/')
            ++i;
        const std::string name = localName(xml.substr(nameStart, i - nameStart));
        std::vector<Attribute> attributes;
        for (;;) {
            while (i < xml.size() && isSpace(xml[i]))
                ++i;
            if (i >= xml.size())
                fail("an XML part ends inside a tag");
            if (xml[i] == '>' || xml.compare(i, 2, "/>") == 0)
                break;
            const std::size_t attrStart = i;
            while (i < xml.size() && xml[i] != '=' && !isSpace(xml[i]) && xml[i] != '>')
                ++i;
            const std::string attrName = localName(xml.substr(attrStart, i - attrStart));
            while (i < xml.size() && isSpace(xml[i]))
                ++i;
            if (i >= xml.size() || xml[i] != '=')
                fail("an XML attribute has no value");
            ++i;
            while (i < xml.size() && isSpace(xml[i]))
                ++i;
            if (i >= xml.size() || (xml[i] != '"' && xml[i] != '\''))
                fail("an XML attribute value is not quoted");
            const char quote = xml[i++];
            const auto close = xml.find(quote, i);
            if (close == std::string::npos)
                fail("an XML attribute value is not closed");
            attributes.push_back({attrName, decodeEntities(xml.substr(i, close - i)), i, close});
            i = close + 1;
        }
        visit(name, attributes, tagStart);
    }
}

const Attribute* attribute(const std::vector<Attribute>& attributes, const char* name)
{
    for (const auto& a : attributes)
        if (a.name == name)
            return &a;
    return nullptr;
}

// "/word/document.xml" from a relationship target of the package root.
std::string resolvePartName(const std::string& target)
{
    std::string path = target;
    if (path.find('\\') != std::string::npos)
        fail("the main part's name holds a backslash");
    std::vector<std::string> segments;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        auto slash = path.find('/', pos);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string segment = path.substr(pos, slash - pos);
        if (segment == "..")
            fail("the main part's name climbs out of the package");
        if (!segment.empty() && segment != ".")
            segments.push_back(segment);
        pos = slash + 1;
    }
    if (segments.empty())
        fail("the main part has no name");
    std::string result;
    for (const auto& s : segments)
        result += "/" + s;
    return result;
}

OoxmlPackage::MainKind kindOf(const std::string& contentType)
{
    if (equalNoCase(contentType, kDocumentType))
        return OoxmlPackage::MainKind::Document;
    if (equalNoCase(contentType, kTemplateType))
        return OoxmlPackage::MainKind::Template;
    if (equalNoCase(contentType, kMacroDocumentType))
        return OoxmlPackage::MainKind::MacroDocument;
    if (equalNoCase(contentType, kMacroTemplateType))
        return OoxmlPackage::MainKind::MacroTemplate;
    return OoxmlPackage::MainKind::Other;
}

// The package read from memory and written to a vector. libzip's own buffer source shares
// the unchanged start of the input with the output when writing, and 1.7 then frees memory
// it does not own; this source never shares.
struct MemoryArchive {
    std::span<const std::uint8_t> in;
    std::vector<std::uint8_t> out;
    std::uint64_t inPos;
    std::uint64_t outPos;
    zip_error_t error;
};

zip_int64_t memorySource(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto& m = *static_cast<MemoryArchive*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        m.inPos = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const std::uint64_t n = std::min<std::uint64_t>(
            len, m.in.size() - std::min<std::uint64_t>(m.inPos, m.in.size()));
        if (n > 0)
            std::memcpy(data, m.in.data() + m.inPos, static_cast<std::size_t>(n));
        m.inPos += n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
    case ZIP_SOURCE_REMOVE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = m.in.size();
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&m.error, data, len);
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t at =
            zip_source_seek_compute_offset(m.inPos, m.in.size(), data, len, &m.error);
        if (at < 0)
            return -1;
        m.inPos = static_cast<std::uint64_t>(at);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(m.inPos);
    case ZIP_SOURCE_BEGIN_WRITE:
        m.out.clear();
        m.out.reserve(m.in.size() + 4096);
        m.outPos = 0;
        return 0;
    case ZIP_SOURCE_WRITE: {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        if (m.outPos + len > m.out.size())
            m.out.resize(static_cast<std::size_t>(m.outPos + len));
        std::memcpy(m.out.data() + m.outPos, bytes, static_cast<std::size_t>(len));
        m.outPos += len;
        return static_cast<zip_int64_t>(len);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t at =
            zip_source_seek_compute_offset(m.outPos, m.out.size(), data, len, &m.error);
        if (at < 0)
            return -1;
        m.outPos = static_cast<std::uint64_t>(at);
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
        return static_cast<zip_int64_t>(m.outPos);
    case ZIP_SOURCE_COMMIT_WRITE:
        return 0;
    case ZIP_SOURCE_ROLLBACK_WRITE:
        m.out.clear();
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_BEGIN_WRITE,
            ZIP_SOURCE_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
            ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, ZIP_SOURCE_SUPPORTS,
            -1);
    default:
        zip_error_set(&m.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// [Content_Types].xml compressed here and handed to libzip as compressed data, which it
// copies as it copies the unchanged entries. libzip's own deflate clears a 128 KiB hash
// table for every entry it compresses: for a part of a few hundred bytes that costs more
// than the whole rest of the rewrite. A window that fits the part and a small hash table
// compress such text as well.
struct Deflated {
    std::string data;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::size_t pos = 0;
    zip_error_t error;
};

Deflated deflatePart(const std::string& text)
{
    Deflated out;
    out.size = text.size();
    out.crc = static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0),
                                               reinterpret_cast<const Bytef*>(text.data()),
                                               static_cast<uInt>(text.size())));
    z_stream z{};
    int windowBits = 9;
    while (windowBits < 15 && (std::size_t(1) << windowBits) < text.size())
        ++windowBits;
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -windowBits, 3, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        fail("cannot compress [Content_Types].xml");
    out.data.resize(deflateBound(&z, static_cast<uLong>(text.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data.data());
    z.avail_out = static_cast<uInt>(out.data.size());
    const int result = deflate(&z, Z_FINISH);
    out.data.resize(z.total_out);
    deflateEnd(&z);
    if (result != Z_STREAM_END)
        fail("cannot compress [Content_Types].xml");
    return out;
}

zip_int64_t deflatedSource(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto& d = *static_cast<Deflated*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        d.pos = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(len, d.data.size() - d.pos));
        std::memcpy(data, d.data.data() + d.pos, n);
        d.pos += n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = d.size;
        st->comp_size = d.data.size();
        st->comp_method = ZIP_CM_DEFLATE;
        st->crc = d.crc;
        st->encryption_method = ZIP_EM_NONE;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                     ZIP_STAT_ENCRYPTION_METHOD;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&d.error, data, len);
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&d.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

struct OoxmlPackage::Open {
    MemoryArchive memory;
    zip_t* za = nullptr; // null once written
};

void OoxmlPackage::OpenDeleter::operator()(Open* open) const
{
    if (open->za)
        zip_discard(open->za);
    delete open;
}

// Opens the archive held in memory; writable, so that the same archive can be saved again.
OoxmlPackage::OpenArchive OoxmlPackage::openArchive(std::span<const std::uint8_t> data)
{
    OpenArchive open(new Open{{data, {}, 0, 0, {}}, nullptr});
    zip_error_init(&open->memory.error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(memorySource, &open->memory, &error);
    if (!source)
        fail("cannot read it as a zip (" + zipErrorText(&error) + ")");
    open->za = zip_open_from_source(source, 0, &error);
    if (!open->za) {
        zip_source_free(source);
        fail("it is not a readable zip (" + zipErrorText(&error) + ")");
    }
    zip_error_fini(&error);
    return open;
}

bool looksLikeZip(std::span<const std::uint8_t> data)
{
    return data.size() >= 4 && data[0] == 'P' && data[1] == 'K' &&
           ((data[2] == 3 && data[3] == 4) || (data[2] == 5 && data[3] == 6));
}

OoxmlPackage::OoxmlPackage(std::span<const std::uint8_t> data) : m_data(data)
{
    if (data.empty())
        throw PackageError("The file is empty.");
    m_open = openArchive(data);
    zip_t* const archive = m_open->za;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > kMaxEntries)
        fail("it lists " + std::to_string(count) + " entries");

    zip_int64_t contentTypes = -1;
    zip_int64_t rels = -1;
    bool hasMimetype = false; // an OpenDocument or StarOffice package
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!raw)
            fail("entry " + std::to_string(i) + " has no name");
        const std::string name = raw;
        // Such names point outside the folder the package would be unpacked into.
        if (name.empty() || name[0] == '/' || name[0] == '\\' ||
            name.find(':') != std::string::npos)
            fail("the entry name \"" + name + "\" is not a part name");
        std::size_t pos = 0;
        while (pos <= name.size()) {
            auto sep = name.find_first_of("/\\", pos);
            if (sep == std::string::npos)
                sep = name.size();
            if (name.compare(pos, sep - pos, "..") == 0 && sep - pos == 2)
                fail("the entry name \"" + name + "\" climbs out of the package");
            pos = sep + 1;
        }
        if (equalNoCase(name, kContentTypesName))
            contentTypes = i;
        else if (equalNoCase(name, kRelsName))
            rels = i;
        else if (name == "mimetype" || name == "META-INF/manifest.xml")
            hasMimetype = true;
    }

    if (contentTypes < 0) {
        if (hasMimetype) {
            m_flavour = Flavour::OpenDocument;
            m_unsupported = "an OpenDocument package";
            return;
        }
        fail("it has no [Content_Types].xml");
    }
    m_contentTypes = readEntry(archive, contentTypes, kContentTypesName);
    if (m_contentTypes.size() >= 2 &&
        ((m_contentTypes[0] == '\xFF' && m_contentTypes[1] == '\xFE') ||
         (m_contentTypes[0] == '\xFE' && m_contentTypes[1] == '\xFF'))) {
        m_unsupported = "[Content_Types].xml is in UTF-16";
        return;
    }
    if (rels < 0)
        fail("it has no _rels/.rels");
    const std::string relsText = readEntry(archive, rels, kRelsName);

    forEachStartTag(
        relsText, [&](const std::string& name, const std::vector<Attribute>& attrs, std::size_t) {
            if (name != "Relationship" || !m_mainPart.empty())
                return;
            const Attribute* type = attribute(attrs, "Type");
            const Attribute* target = attribute(attrs, "Target");
            const Attribute* mode = attribute(attrs, "TargetMode");
            if (!type || !target || (mode && equalNoCase(mode->value, "External")))
                return;
            if (type->value == kOfficeDocumentRel || type->value == kStrictOfficeDocumentRel)
                m_mainPart = resolvePartName(target->value);
        });
    if (m_mainPart.empty())
        fail("_rels/.rels names no main document part");
    if (zip_name_locate(archive, m_mainPart.c_str() + 1, ZIP_FL_NOCASE) < 0)
        fail("the main part " + m_mainPart + " is missing");

    std::string defaultType;
    const auto dot = m_mainPart.rfind('.');
    const std::string extension =
        dot != std::string::npos && dot > m_mainPart.rfind('/') ? m_mainPart.substr(dot + 1) : "";
    bool typesSeen = false;
    forEachStartTag(m_contentTypes, [&](const std::string& name,
                                        const std::vector<Attribute>& attrs, std::size_t) {
        if (name == "Types")
            typesSeen = true;
        const Attribute* type = attribute(attrs, "ContentType");
        if (!type)
            return;
        if (name == "Override") {
            const Attribute* part = attribute(attrs, "PartName");
            if (part && equalNoCase(part->value, m_mainPart) && m_typeBegin == std::string::npos) {
                m_mainType = type->value;
                m_typeBegin = type->begin;
                m_typeEnd = type->end;
            }
        } else if (name == "Default") {
            const Attribute* ext = attribute(attrs, "Extension");
            if (ext && equalNoCase(ext->value, extension) && defaultType.empty())
                defaultType = type->value;
        }
    });
    if (!typesSeen)
        fail("[Content_Types].xml has no Types element");
    if (m_typeBegin == std::string::npos)
        m_mainType = defaultType;
    if (m_mainType.empty())
        fail("[Content_Types].xml gives the main part no content type");
    m_kind = kindOf(m_mainType);
    if (m_kind == MainKind::Other)
        m_unsupported = "its main part is of the type " + m_mainType;
}

std::string OoxmlPackage::contentTypesWith(const std::string& contentType) const
{
    std::string text = m_contentTypes;
    if (m_typeBegin != std::string::npos) {
        text.replace(m_typeBegin, m_typeEnd - m_typeBegin, contentType);
        return text;
    }
    const auto close = text.rfind("</");
    if (close == std::string::npos || text.find("Types", close) == std::string::npos)
        fail("[Content_Types].xml does not end with its Types element");
    // The part name is written back as it came from the relationship, escaped for XML.
    std::string partName;
    for (const char c : m_mainPart) {
        if (c == '&')
            partName += "&amp;";
        else if (c == '"')
            partName += "&quot;";
        else if (c == '<')
            partName += "&lt;";
        else
            partName += c;
    }
    text.insert(close,
                "<Override PartName=\"" + partName + "\" ContentType=\"" + contentType + "\"/>");
    return text;
}

std::vector<std::uint8_t> OoxmlPackage::toTemplate() const
{
    if (m_flavour != Flavour::Ooxml || !m_unsupported.empty())
        throw PackageError("The package cannot be made a template here: " + m_unsupported + ".");
    const std::string newTypes = contentTypesWith(kTemplateType);

    // The new [Content_Types].xml, compressed, lives until the archive is written or dropped.
    Deflated deflated;
    OpenArchive open = m_open ? std::move(m_open) : openArchive(m_data);
    zip_t* const za = open->za;

    const zip_int64_t index = zip_name_locate(za, kContentTypesName, ZIP_FL_NOCASE);
    zip_stat_t st;
    zip_stat_init(&st);
    if (index < 0 || zip_stat_index(za, static_cast<zip_uint64_t>(index), 0, &st) != 0)
        fail("cannot find [Content_Types].xml again");
    const bool stored = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_STORE;
    const zip_int32_t method = stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    zip_source_t* replacement = nullptr;
    if (stored) {
        replacement = zip_source_buffer(za, newTypes.data(), newTypes.size(), 0);
    } else {
        deflated = deflatePart(newTypes);
        zip_error_init(&deflated.error);
        replacement = zip_source_function(za, deflatedSource, &deflated);
    }
    if (!replacement ||
        zip_file_replace(za, static_cast<zip_uint64_t>(index), replacement, 0) != 0) {
        if (replacement)
            zip_source_free(replacement);
        fail(std::string("cannot replace [Content_Types].xml (") + zip_strerror(za) + ")");
    }
    zip_set_file_compression(za, static_cast<zip_uint64_t>(index), method, 0);
    if (st.valid & ZIP_STAT_MTIME)
        zip_file_set_mtime(za, static_cast<zip_uint64_t>(index), st.mtime, 0);

    if (zip_close(za) != 0)
        fail(std::string("cannot write the package again (") + zip_strerror(za) + ")");
    open->za = nullptr; // zip_close freed it

    return std::move(open->memory.out);
}

} // namespace quillore::ooxml
