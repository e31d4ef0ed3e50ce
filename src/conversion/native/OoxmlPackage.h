#pragma once

// A Word package (.docx, .dotx, …: a zip of parts) read from memory with libzip, and the one
// change that turns a document package into a template package: the content type of the
// main part. Every other entry keeps its stored (compressed) bytes, each checked against its
// checksum on the way. A package is damaged when two entries share a name (also in another
// case), when one of its XML parts is not well-formed (each is checked as it is unpacked for
// its checksum), or when its entries claim sizes no real document has (a zip bomb: one large
// part, or many small ones that add up).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillore::ooxml {

class ContentTypes;

class PackageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* DocumentType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
inline constexpr const char* TemplateType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";

// The local-file or end-of-central-directory signature a zip begins with.
bool looksLikeZip(std::span<const std::uint8_t> data);

class OoxmlPackage {
public:
    enum class Flavour {
        Ooxml,        // has [Content_Types].xml
        OpenDocument, // an ODF package (mimetype entry), for the office program
    };
    enum class MainKind { Document, Template, MacroDocument, MacroTemplate, Other };

    // Limits on what is decompressed to read the package; real parts are a few KiB.
    static constexpr std::uint64_t MaxXmlPartSize = 8u << 20;
    static constexpr std::uint64_t MaxEntries = 100000;
    // What real documents stay far below: text parts compress some 5 to 40 times, pictures
    // and embedded files hardly at all. Deflate itself cannot exceed about 1030 times.
    static constexpr std::uint64_t MaxEntrySize = std::uint64_t(1) << 30;
    static constexpr std::uint64_t MaxTotalSize = std::uint64_t(1) << 30;
    static constexpr std::uint64_t MaxRatio = 200;
    static constexpr std::uint64_t RatioFloor = 1u << 20;       // smaller parts may compress more
    static constexpr std::uint64_t TotalRatioFloor = 16u << 20; // the same for a package

    // Reads the package's entry names and sizes, [Content_Types].xml and _rels/.rels. Throws
    // PackageError for a damaged or hostile package. The data must outlive the object.
    explicit OoxmlPackage(std::span<const std::uint8_t> data);
    ~OoxmlPackage();
    OoxmlPackage(OoxmlPackage&&) noexcept;
    OoxmlPackage& operator=(OoxmlPackage&&) noexcept;

    // Unpacks every entry in small pieces, without keeping it, so that its checksum, its
    // compression and its stated size are checked. Throws PackageError for the first entry
    // that fails.
    void verifyEntries() const;

    Flavour flavour() const { return m_flavour; }
    MainKind mainKind() const { return m_kind; }
    const std::string& mainPart() const { return m_mainPart; } // "/word/document.xml"
    const std::string& mainContentType() const { return m_mainType; }
    // Why a package that is none of the Word kinds cannot be changed here, for reports.
    const std::string& unsupportedReason() const { return m_unsupported; }
    // An OpenDocument package's mimetype entry ("application/vnd.oasis.opendocument.text").
    const std::string& openDocumentType() const { return m_openDocumentType; }

    // [Content_Types].xml with the main part's content type set to the given one; the rest
    // of the text is kept to the byte.
    std::string contentTypesWith(const std::string& contentType) const;

    // The whole package again with the main part typed as a template; every entry is
    // verified first (verifyEntries).
    std::vector<std::uint8_t> toTemplate() const;

private:
    // The archive the constructor read, kept open for one toTemplate(), which would otherwise
    // read the whole package again.
    struct Open;
    struct OpenDeleter {
        void operator()(Open* open) const;
    };
    using OpenArchive = std::unique_ptr<Open, OpenDeleter>;
    static OpenArchive openArchive(std::span<const std::uint8_t> data);
    // One small part, unpacked whole and checked.
    std::string readPart(std::int64_t index) const;

    std::span<const std::uint8_t> m_data;
    mutable OpenArchive m_open;
    Flavour m_flavour = Flavour::Ooxml;
    MainKind m_kind = MainKind::Other;
    std::string m_mainPart;
    std::string m_mainType;
    std::string m_unsupported;
    std::string m_openDocumentType;
    // The entry that was read as [Content_Types].xml is the one rewritten.
    std::int64_t m_contentTypesIndex = -1;
    std::unique_ptr<ContentTypes> m_types;
};

} // namespace quillore::ooxml
