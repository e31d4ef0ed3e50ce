#include "conversion/native/OoxmlPackage.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include <zip.h>
#include <zlib.h>

#include "conversion/native/DeflatedPart.h"
#include "conversion/native/PackageXml.h"
#include "conversion/native/QuickXml.h"
#include "conversion/native/Reused.h"
#include "conversion/native/ZipMemorySource.h"

namespace quillore::ooxml {

namespace {

constexpr const char* ContentTypesName = "[Content_Types].xml";
constexpr const char* RelsName = "_rels/.rels";
constexpr const char* MacroDocumentType = "application/vnd.ms-word.document.macroEnabled.main+xml";
constexpr const char* MacroTemplateType =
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

std::string quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

// What a libzip failure on one entry means for the document.
std::string entryProblem(int code, const std::string& name)
{
    switch (code) {
    case ZIP_ER_CRC:
        return "the part " + quoted(name) + " fails its checksum";
    case ZIP_ER_ZLIB:
        return "the compressed data of the part " + quoted(name) + " is broken";
    case ZIP_ER_COMPNOTSUPP:
        return "the part " + quoted(name) + " is compressed in a way no Word document uses";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return "the part " + quoted(name) + " is encrypted";
    case ZIP_ER_INCONS:
        return "the part " + quoted(name) +
               " does not match its entry in the package's table of contents";
    case ZIP_ER_MEMORY:
        return "the part " + quoted(name) + " is too large to read";
    default:
        return "the part " + quoted(name) + " cannot be read where the table of contents places it";
    }
}

std::string entryName(zip_t* za, zip_uint64_t index)
{
    if (const char* name = zip_get_name(za, index, ZIP_FL_ENC_RAW))
        return name;
    std::string number = "#";
    number += std::to_string(index);
    return number;
}

bool endsWithNoCase(const std::string& name, const char* tail)
{
    const std::size_t n = std::strlen(tail);
    return name.size() >= n && equalNoCase(name.substr(name.size() - n), tail);
}

// The parts a package holds as XML: the office program reads every one of them.
bool isXmlPart(const std::string& name)
{
    return endsWithNoCase(name, ".xml") || endsWithNoCase(name, ".rels");
}

// Checks entries as they are stored: the compressed bytes come from libzip as they are, and
// one inflater, reused from entry to entry, unpacks them in pieces into one buffer for the
// checksum. A fresh inflater per entry would cost more than the unpacking of a small part.
class EntryChecker {
public:
    // Left uninitialised: clearing them would cost more than checking a small package.
    EntryChecker()
        : m_in(std::make_unique_for_overwrite<Bytef[]>(PieceSize)),
          m_out(std::make_unique_for_overwrite<Bytef[]>(PieceSize))
    {
    }
    ~EntryChecker()
    {
        if (m_ready)
            inflateEnd(&m_z);
    }
    EntryChecker(const EntryChecker&) = delete;
    EntryChecker& operator=(const EntryChecker&) = delete;

    // Checks the entry; with text given, also keeps its content there (a small part that is
    // read: XML, the mimetype).
    // With checkXml, an XML part must also be well-formed.
    void check(zip_t* za, zip_uint64_t index, bool checkXml, std::string* text = nullptr)
    {
        const std::string name = entryName(za, index);
        zip_stat_t st;
        zip_stat_init(&st);
        const zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
        if (zip_stat_index(za, index, 0, &st) != 0 || (st.valid & needed) != needed)
            fail("the size of the part " + quoted(name) + " cannot be read");
        if (text && st.size > OoxmlPackage::MaxXmlPartSize)
            fail("the part " + quoted(name) + " claims " + std::to_string(st.size) +
                 " bytes, far more than such a part holds");
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            fail(entryProblem(ZIP_ER_NOPASSWD, name));
        if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE)
            fail(entryProblem(ZIP_ER_COMPNOTSUPP, name));
        std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(za, index, ZIP_FL_COMPRESSED));
        if (!file)
            fail(entryProblem(zip_error_code_zip(zip_get_error(za)), name));
        const bool deflated = st.comp_method == ZIP_CM_DEFLATE;
        if (deflated)
            startInflating();
        const bool xml = checkXml && isXmlPart(name);
        // An XML part of a usual size is kept whole for the quick look, which takes nearly
        // every part of Word's; a larger one goes to the full parser piece by piece.
        std::string* whole = nullptr;
        if (xml && st.size <= OoxmlPackage::MaxXmlPartSize) {
            whole = text ? text : &m_whole;
            whole->clear();
            whole->reserve(static_cast<std::size_t>(st.size));
        } else if (xml) {
            m_xml.start(name);
        }
        if (text && text != whole)
            text->reserve(static_cast<std::size_t>(st.size));
        uLong crc = crc32(0, nullptr, 0);
        std::uint64_t total = 0;
        bool ended = !deflated;
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), m_in.get(), PieceSize);
            if (n < 0)
                fail(entryProblem(zip_error_code_zip(zip_file_get_error(file.get())), name));
            if (n == 0)
                break;
            if (!deflated) {
                crc = crc32(crc, m_in.get(), static_cast<uInt>(n));
                total += static_cast<std::uint64_t>(n);
                if (total > st.size)
                    fail("the part " + quoted(name) + " is longer than its stated size");
                keep(m_in.get(), static_cast<std::size_t>(n), xml && !whole, text, whole);
                continue;
            }
            if (ended)
                break; // bytes after the end of the compressed data: left as they are
            m_z.next_in = m_in.get();
            m_z.avail_in = static_cast<uInt>(n);
            while (m_z.avail_in > 0 && !ended) {
                m_z.next_out = m_out.get();
                m_z.avail_out = static_cast<uInt>(PieceSize);
                const int result = inflate(&m_z, Z_NO_FLUSH);
                if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                    fail(entryProblem(ZIP_ER_ZLIB, name));
                const std::size_t produced = PieceSize - m_z.avail_out;
                crc = crc32(crc, m_out.get(), static_cast<uInt>(produced));
                total += produced;
                if (total > st.size)
                    fail("the part " + quoted(name) + " is longer than its stated size");
                if (produced > 0)
                    keep(m_out.get(), produced, xml && !whole, text, whole);
                ended = result == Z_STREAM_END;
                if (result == Z_BUF_ERROR && produced == 0)
                    break;
            }
        }
        if (!ended)
            fail(entryProblem(ZIP_ER_ZLIB, name));
        if (total != st.size)
            fail("the part " + quoted(name) + (total < st.size ? " is shorter" : " is longer") +
                 " than its stated size");
        if (static_cast<std::uint32_t>(crc) != st.crc)
            fail(entryProblem(ZIP_ER_CRC, name));
        // Whole and as stored: now whether it is XML, or ends as XML must.
        if (whole) {
            if (!quickWellFormed(*whole)) {
                m_xml.start(name);
                m_xml.feed(whole->data(), whole->size(), true);
            }
            if (whole == &m_whole && m_whole.capacity() > KeptCapacity)
                std::string().swap(m_whole);
        } else if (xml) {
            m_xml.feed(nullptr, 0, true);
        }
    }

private:
    // A piece of the unpacked entry: to the text asked for, to the whole kept for the quick
    // look, or to the full parser.
    void keep(const Bytef* data, std::size_t size, bool parse, std::string* text,
              std::string* whole)
    {
        const auto* chars = reinterpret_cast<const char*>(data);
        if (whole)
            whole->append(chars, size);
        if (text && text != whole)
            text->append(chars, size);
        if (parse)
            m_xml.feed(data, size, false);
    }

    void startInflating()
    {
        const int result = m_ready ? inflateReset(&m_z) : inflateInit2(&m_z, -MAX_WBITS);
        if (result != Z_OK)
            throw PackageError("The package cannot be read: there is not enough memory.");
        m_ready = true;
    }

    static constexpr std::size_t PieceSize = 64 * 1024;
    // Beyond this, the room kept for the quick look is given back after the part.
    static constexpr std::size_t KeptCapacity = 1u << 20;
    z_stream m_z{};
    bool m_ready = false;
    std::unique_ptr<Bytef[]> m_in;
    std::unique_ptr<Bytef[]> m_out;
    XmlChecker m_xml;
    std::string m_whole;
};

OoxmlPackage::MainKind kindOf(const std::string& contentType)
{
    if (equalNoCase(contentType, DocumentType))
        return OoxmlPackage::MainKind::Document;
    if (equalNoCase(contentType, TemplateType))
        return OoxmlPackage::MainKind::Template;
    if (equalNoCase(contentType, MacroDocumentType))
        return OoxmlPackage::MainKind::MacroDocument;
    if (equalNoCase(contentType, MacroTemplateType))
        return OoxmlPackage::MainKind::MacroTemplate;
    return OoxmlPackage::MainKind::Other;
}

std::string openProblem(int code)
{
    switch (code) {
    case ZIP_ER_NOZIP:
        return "its table of contents (the zip directory at its end) is missing";
    case ZIP_ER_MEMORY:
        return "it is too large to read";
    case ZIP_ER_MULTIDISK:
        return "it claims to be split over several disks";
    default:
        return "its table of contents (the zip directory at its end) is broken or contradicts "
               "the entries";
    }
}

} // namespace

struct OoxmlPackage::Open {
    MemoryArchive memory;
    zip_t* za = nullptr; // null once written
    // Whether XML parts are checked: in a Word package every one is read as XML. An
    // OpenDocument package keeps encrypted parts under their .xml names, and LibreOffice
    // leaves some configuration parts empty: there the checksums alone are checked.
    bool checkXml = true;
    std::set<zip_uint64_t> checked; // the entries read whole already
};

OoxmlPackage::~OoxmlPackage() = default;
OoxmlPackage::OoxmlPackage(OoxmlPackage&&) noexcept = default;
OoxmlPackage& OoxmlPackage::operator=(OoxmlPackage&&) noexcept = default;

void OoxmlPackage::OpenDeleter::operator()(Open* open) const
{
    if (open->za)
        zip_discard(open->za);
    delete open;
}

// Opens the archive held in memory; writable, so that the same archive can be saved again.
OoxmlPackage::OpenArchive OoxmlPackage::openArchive(std::span<const std::uint8_t> data)
{
    OpenArchive open(new Open);
    open->memory.in = data;
    zip_error_init(&open->memory.error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(memorySource, &open->memory, &error);
    if (!source) {
        zip_error_fini(&error);
        throw PackageError("The package cannot be read: there is not enough memory.");
    }
    // Not ZIP_CHECKCONS: it turns two entries of one name down without naming them; the
    // checks below name them, and reading every entry through checks the rest.
    open->za = zip_open_from_source(source, 0, &error);
    if (!open->za) {
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        zip_source_free(source);
        fail(openProblem(code));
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
    if (count < 0 || static_cast<std::uint64_t>(count) > MaxEntries)
        fail("it lists " + std::to_string(count) + " entries");

    zip_int64_t contentTypes = -1;
    zip_int64_t rels = -1;
    bool hasMimetype = false; // an OpenDocument or StarOffice package
    zip_int64_t mimetype = -1;
    std::set<std::string> names;
    std::uint64_t total = 0;
    std::uint64_t totalCompressed = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto at = static_cast<zip_uint64_t>(i);
        const char* raw = zip_get_name(archive, at, ZIP_FL_ENC_RAW);
        if (!raw)
            fail("entry " + std::to_string(i) + " has no name");
        const std::string name = raw;
        // Such names point outside the folder the package would be unpacked into.
        if (name.empty() || name[0] == '/' || name[0] == '\\' ||
            name.find(':') != std::string::npos)
            fail("the entry name " + quoted(name) + " is not a part name");
        std::size_t pos = 0;
        while (pos <= name.size()) {
            auto sep = name.find_first_of("/\\", pos);
            if (sep == std::string::npos)
                sep = name.size();
            if (name.compare(pos, sep - pos, "..") == 0 && sep - pos == 2)
                fail("the entry name " + quoted(name) + " climbs out of the package");
            pos = sep + 1;
        }
        // Part names ignore case: two such entries leave open which one a reader takes.
        if (!names.insert(lower(name)).second)
            fail("it holds two parts named " + quoted(name) + " (ignoring case)");

        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, at, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            !(st.valid & ZIP_STAT_COMP_SIZE))
            fail("the size of the part " + quoted(name) + " cannot be read");
        total += st.size;
        totalCompressed += st.comp_size;
        if (st.size > MaxEntrySize ||
            (st.size > RatioFloor && st.size / std::max<zip_uint64_t>(st.comp_size, 1) > MaxRatio))
            throw PackageError("The package is damaged or hostile: its part " + quoted(name) +
                               " would unpack from " + std::to_string(st.comp_size) + " to " +
                               std::to_string(st.size) +
                               " bytes, far beyond what a real document holds.");

        if (total > MaxTotalSize)
            throw PackageError("The package is damaged or hostile: its parts up to " +
                               quoted(name) + " would unpack to " + std::to_string(total) +
                               " bytes, far beyond what a real document holds.");

        if (equalNoCase(name, ContentTypesName))
            contentTypes = i;
        else if (equalNoCase(name, RelsName))
            rels = i;
        else if (name == "mimetype" || name == "META-INF/manifest.xml")
            hasMimetype = true;
        if (name == "mimetype")
            mimetype = i;
    }

    // Many small parts, each under the size above which its own ratio counts, can unpack to
    // as much as one large one: the package as a whole is held to the same ratio.
    if (total > TotalRatioFloor && total / std::max<std::uint64_t>(totalCompressed, 1) > MaxRatio)
        throw PackageError("The package is damaged or hostile: its " + std::to_string(count) +
                           " parts would unpack from " + std::to_string(totalCompressed) + " to " +
                           std::to_string(total) +
                           " bytes, far beyond what a real document holds.");

    if (contentTypes < 0) {
        m_open->checkXml = false;
        if (hasMimetype) {
            m_flavour = Flavour::OpenDocument;
            m_unsupported = "an OpenDocument package";
            if (mimetype >= 0)
                m_openDocumentType = readPart(mimetype);
            return;
        }
        fail("it has no [Content_Types].xml");
    }
    m_contentTypesIndex = contentTypes;
    std::string typesText = readPart(contentTypes);
    if (typesText.size() >= 2 && ((typesText[0] == '\xFF' && typesText[1] == '\xFE') ||
                                  (typesText[0] == '\xFE' && typesText[1] == '\xFF'))) {
        m_unsupported = "[Content_Types].xml is in UTF-16";
        return;
    }
    if (rels < 0)
        fail("it has no _rels/.rels");
    m_mainPart = mainPartFromRelationships(readPart(rels), Checked::WellFormed);
    if (zip_name_locate(archive, m_mainPart.c_str() + 1, ZIP_FL_NOCASE) < 0)
        fail("the main part " + m_mainPart + " is missing");

    m_types = std::make_unique<ContentTypes>(std::move(typesText), m_mainPart, Checked::WellFormed);
    m_mainType = m_types->contentType();
    m_kind = kindOf(m_mainType);
    if (m_kind == MainKind::Other)
        m_unsupported = "its main part is of the type " + m_mainType;
}

std::string OoxmlPackage::readPart(std::int64_t index) const
{
    std::string text;
    // Its buffers, its inflater and its XML parser cost more to make than checking a small
    // package does: one checker serves package after package.
    native::Reused<EntryChecker>()->check(m_open->za, static_cast<zip_uint64_t>(index),
                                          m_open->checkXml, &text);
    m_open->checked.insert(static_cast<zip_uint64_t>(index));
    return text;
}

void OoxmlPackage::verifyEntries() const
{
    if (!m_open) {
        m_open = openArchive(m_data);
        m_open->checkXml = m_flavour == Flavour::Ooxml;
    }
    zip_t* const za = m_open->za;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    const native::Reused<EntryChecker> checker;
    for (zip_int64_t i = 0; i < count; ++i)
        if (!m_open->checked.count(static_cast<zip_uint64_t>(i)))
            checker->check(za, static_cast<zip_uint64_t>(i), m_open->checkXml);
}

std::string OoxmlPackage::contentTypesWith(const std::string& contentType) const
{
    if (!m_types)
        throw PackageError("The package cannot be made a template here: " + m_unsupported + ".");
    return m_types->with(contentType);
}

std::vector<std::uint8_t> OoxmlPackage::toTemplate() const
{
    if (m_flavour != Flavour::Ooxml || !m_unsupported.empty())
        throw PackageError("The package cannot be made a template here: " + m_unsupported + ".");
    const std::string newTypes = contentTypesWith(TemplateType);

    // Every entry is copied as it is stored: unpacked once here, each is known whole.
    verifyEntries();

    // The new [Content_Types].xml, compressed, lives until the archive is written or dropped.
    DeflatedPart deflated;
    OpenArchive open = std::move(m_open);
    zip_t* const za = open->za;

    const zip_int64_t index = m_contentTypesIndex;
    zip_stat_t st;
    zip_stat_init(&st);
    if (index < 0 || zip_stat_index(za, static_cast<zip_uint64_t>(index), 0, &st) != 0)
        fail("its [Content_Types].xml cannot be found again");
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
        throw PackageError("The package cannot be written again: there is not enough memory.");
    }
    zip_set_file_compression(za, static_cast<zip_uint64_t>(index), method, 0);
    if (st.valid & ZIP_STAT_MTIME)
        zip_file_set_mtime(za, static_cast<zip_uint64_t>(index), st.mtime, 0);

    if (zip_close(za) != 0) {
        if (zip_error_code_zip(zip_get_error(za)) == ZIP_ER_MEMORY)
            throw PackageError("The package cannot be written again: there is not enough memory.");
        fail("its parts cannot be copied from where its table of contents places them");
    }
    open->za = nullptr; // zip_close freed it

    return std::move(open->memory.out);
}

} // namespace quillore::ooxml
