#include "conversion/native/NativeEngine.h"

#include <optional>

#include <QByteArray>

#include "conversion/native/CompoundFile.h"
#include "conversion/native/DocumentSniffer.h"
#include "conversion/native/OoxmlPackage.h"
#include "platform/RawNames.h"
#include "platform/WholeFile.h"

namespace quillore {

namespace {

constexpr std::uint16_t Word97Ident = 0xA5EC;
constexpr std::uint16_t Word6Ident = 0xA5DC;
// Word 6 and 95 for Chinese, Japanese and Korean.
constexpr std::uint16_t AsianWord6Ident = 0xA697;
constexpr std::uint16_t AsianWord95Ident = 0xA699;
// Word 97's special empty document says 0x00C0, the BiDi build 0x00C2; both are Word 97.
constexpr std::uint16_t FirstWord97Fib = 0x00C0;
constexpr std::uint64_t FlagsOffset = 0x0A;
constexpr std::uint8_t FDot = 0x01;
constexpr std::uint8_t FGlsy = 0x02;
// Beyond this the document is left to the office program rather than held in memory.
constexpr qint64 MaxNativeSize = qint64(1) << 30;

NativeInspection other(std::string reason)
{
    NativeInspection result;
    result.reason = std::move(reason);
    return result;
}

NativeInspection inspectCompoundFile(std::span<const std::uint8_t> bytes)
{
    const cfb::CompoundFile file(bytes);
    const auto stream = file.find({u"WordDocument"});
    if (!stream)
        return other("a compound file without a WordDocument stream");
    // The compound file itself is whole: what its Word stream holds is for the office
    // program's own judgement.
    if (file.entries()[*stream].type != cfb::DirectoryEntry::Stream)
        return other("a compound file whose WordDocument part is a folder");
    if (file.entries()[*stream].size < 0x20)
        return other("a compound file whose WordDocument stream is too short for Word 97");
    // The FIB base is never encrypted or obfuscated, so encrypted documents take the flag too.
    const auto fib = file.read(*stream, 0, 0x20);
    const auto ident = static_cast<std::uint16_t>(fib[0] | (fib[1] << 8));
    const auto nFib = static_cast<std::uint16_t>(fib[2] | (fib[3] << 8));
    if (ident == Word6Ident || ident == AsianWord6Ident || ident == AsianWord95Ident)
        return other("a Word 6.0/95 document");
    if (ident != Word97Ident)
        return other("a compound file whose WordDocument stream is not Word's");
    if (nFib < FirstWord97Fib)
        return other("a Word document older than Word 97");
    const std::uint8_t flags = fib[FlagsOffset];
    if (flags & FGlsy)
        return other("a Word glossary document");
    NativeInspection result;
    result.kind = NativeInspection::Kind::WordBinary;
    result.isTemplate = (flags & FDot) != 0;
    result.flagOffset = file.fileOffset(*stream, FlagsOffset);
    return result;
}

NativeInspection inspectPackage(const ooxml::OoxmlPackage& package)
{
    if (!package.unsupportedReason().empty())
        return other(package.unsupportedReason());
    switch (package.mainKind()) {
    case ooxml::OoxmlPackage::MainKind::Document:
    case ooxml::OoxmlPackage::MainKind::Template: {
        NativeInspection result;
        result.kind = NativeInspection::Kind::WordPackage;
        result.isTemplate = package.mainKind() == ooxml::OoxmlPackage::MainKind::Template;
        return result;
    }
    case ooxml::OoxmlPackage::MainKind::MacroDocument:
    case ooxml::OoxmlPackage::MainKind::MacroTemplate:
        // A .dotx carries no macros; the office program decides what becomes of them.
        return other("a macro-enabled Word package");
    case ooxml::OoxmlPackage::MainKind::Other:
        break;
    }
    return other("a package that is not a Word document");
}

// The package read for the inspection is kept for the conversion, which needs it again.
NativeInspection inspectKeepingPackage(std::span<const std::uint8_t> bytes,
                                       std::optional<ooxml::OoxmlPackage>& package)
{
    if (bytes.empty())
        throw OfficeError("The document is empty (0 bytes).");
    try {
        if (cfb::hasSignature(bytes))
            return inspectCompoundFile(bytes);
        if (ooxml::looksLikeZip(bytes))
            return inspectPackage(package.emplace(bytes));
    } catch (const cfb::CompoundFileError& e) {
        throw OfficeError(e.what());
    } catch (const ooxml::PackageError& e) {
        throw OfficeError(e.what());
    }
    return other("not a Word 97-2003 or WordprocessingML document");
}

class NativeDocument : public OfficeDocument {
public:
    NativeDocument(OfficeApplication& fallback, std::string path)
        : m_fallbackApp(fallback), m_path(std::move(path))
    {
    }

    // Reads and inspects the document; a document only the office program can convert is
    // opened there at once, so that its failures are reported at opening as before.
    void open()
    {
        std::string error;
        switch (readWholeFile(m_path, MaxNativeSize, m_bytes, error)) {
        case ReadOutcome::Missing:
            if (const std::string escaped = escapedName(m_path); !escaped.empty())
                throw OfficeError("The document \"" + escaped +
                                  "\" cannot be opened: its name is not valid UTF-8 text, so it "
                                  "could not be carried here unchanged. Rename it with "
                                  "characters this system's names can hold.");
            throw OfficeError("The document \"" + m_path + "\" does not exist.");
        case ReadOutcome::NotAFile:
            throw OfficeError("\"" + m_path + "\" is not a file.");
        case ReadOutcome::CannotOpen:
            throw OfficeError("Cannot open \"" + m_path + "\": " + error);
        case ReadOutcome::CannotRead:
            throw OfficeError("Cannot read \"" + m_path + "\": " + error);
        case ReadOutcome::TooLarge:
            m_inspection = other("a very large document");
            break;
        case ReadOutcome::Read:
            m_inspection = inspectKeepingPackage(bytesOf(m_bytes), m_package);
            break;
        }
        if (m_inspection.kind == NativeInspection::Kind::Other)
            openInOfficeProgram();
    }

    std::vector<std::string> notes() const override
    {
        return m_fallbackDoc ? m_fallbackDoc->notes() : std::vector<std::string>{};
    }

    void saveAs(const std::string& outputPath, TemplateFormat format) override
    {
        const bool native = (m_inspection.kind == NativeInspection::Kind::WordBinary &&
                             format == TemplateFormat::Dot) ||
                            (m_inspection.kind == NativeInspection::Kind::WordPackage &&
                             format == TemplateFormat::Dotx);
        // The document is its own target (its own name, a link to it, a hard link): one
        // that already is a template of this kind stays as it is. Where only the template
        // mark changes, the template takes the document's place like any other (written
        // whole beside it, then renamed over it, every other byte kept; a link there is
        // refused as ever). The office program would re-save the document as far as it
        // understands it, which could lose the rest: that is left alone and reported.
        const bool ownTarget = sameFile(m_path, outputPath);
        if (ownTarget) {
            if (native && m_inspection.isTemplate)
                return;
            if (!native)
                throw OfficeError("Cannot write \"" + outputPath +
                                  "\": it is the document itself, which is never replaced, and "
                                  "it is not already " +
                                  (format == TemplateFormat::Dot ? "a Word 97-2003 template (.dot)"
                                                                 : "a Word template (.dotx)") +
                                  ".");
        }
        if (!native) {
            // A Word document bound for the other format: only now is the office program
            // asked to open it.
            if (!m_fallbackDoc)
                openInOfficeProgram();
            m_fallbackDoc->saveAs(outputPath, format);
            return;
        }

        if (m_inspection.kind == NativeInspection::Kind::WordBinary) {
            // The flag is set in the bytes read and cleared again once they are written, so
            // that a large document is not copied for one byte.
            char& flags = m_bytes.data()[static_cast<qsizetype>(m_inspection.flagOffset)];
            const char original = flags;
            flags = static_cast<char>(original | FDot);
            try {
                write(outputPath, m_bytes.constData(), static_cast<std::size_t>(m_bytes.size()),
                      ownTarget);
            } catch (...) {
                flags = original;
                throw;
            }
            flags = original;
        } else if (m_inspection.isTemplate) {
            // Copied as it is, but never a damaged package: every part is checked first.
            try {
                if (m_package)
                    m_package->verifyEntries();
            } catch (const ooxml::PackageError& e) {
                throw OfficeError(e.what());
            }
            write(outputPath, m_bytes.constData(), static_cast<std::size_t>(m_bytes.size()), false);
        } else {
            std::vector<std::uint8_t> bytes;
            try {
                bytes = m_package ? m_package->toTemplate()
                                  : ooxml::OoxmlPackage(bytesOf(m_bytes)).toTemplate();
            } catch (const ooxml::PackageError& e) {
                throw OfficeError(e.what());
            }
            write(outputPath, reinterpret_cast<const char*>(bytes.data()), bytes.size(), ownTarget);
        }
    }

    // A dry run opens in the office program what saveAs would hand it.
    void prepareSaveAs(TemplateFormat format) override
    {
        const bool native = (m_inspection.kind == NativeInspection::Kind::WordBinary &&
                             format == TemplateFormat::Dot) ||
                            (m_inspection.kind == NativeInspection::Kind::WordPackage &&
                             format == TemplateFormat::Dotx);
        if (!native && !m_fallbackDoc)
            openInOfficeProgram();
    }

private:
    // A document whose name claims a word-processor format reaches the office program only
    // when its content is one (the program would take a few stray bytes for text), and a
    // package only once every part of it is whole.
    void openInOfficeProgram()
    {
        const Sniffed sniffed = m_bytes.isEmpty() && !m_path.empty()
                                    ? sniffDocument(m_path)
                                    : sniffBytes(m_path, bytesOf(m_bytes));
        if (sniffed.verdict == Sniffed::Verdict::Damaged)
            throw OfficeError(sniffed.description);
        m_fallbackDoc = m_fallbackApp.open(m_path);
    }

    // The target is replaced only by a complete file, never written in place. Only a
    // template made of the document itself may take the document's place.
    void write(const std::string& target, const char* data, std::size_t size, bool ownTarget) const
    {
        WriteOptions options;
        if (!ownTarget)
            options.document = m_path;
        if (const WriteResult written = replaceFileContents(target, data, size, options); !written)
            throw OfficeError("Cannot write \"" + target + "\": " + written.problem);
    }

    OfficeApplication& m_fallbackApp;
    std::string m_path;
    QByteArray m_bytes;
    NativeInspection m_inspection;
    std::optional<ooxml::OoxmlPackage> m_package; // views m_bytes
    std::unique_ptr<OfficeDocument> m_fallbackDoc;
};

class NativeApplication : public OfficeApplication {
public:
    explicit NativeApplication(std::unique_ptr<OfficeApplication> fallback)
        : m_fallback(std::move(fallback))
    {
    }

    std::unique_ptr<OfficeDocument> open(const std::string& path) override
    {
        auto document = std::make_unique<NativeDocument>(*m_fallback, path);
        document->open();
        return document;
    }

    void quit() override { m_fallback->quit(); }
    std::string name() override { return m_fallback->name(); }
    std::string version() override { return m_fallback->version(); }

private:
    std::unique_ptr<OfficeApplication> m_fallback;
};

} // namespace

NativeInspection inspectDocument(std::span<const std::uint8_t> bytes)
{
    std::optional<ooxml::OoxmlPackage> package;
    return inspectKeepingPackage(bytes, package);
}

NativeEngine::NativeEngine(OfficeEngine& fallback) : m_fallback(fallback) {}

std::unique_ptr<OfficeApplication> NativeEngine::create()
{
    return std::make_unique<NativeApplication>(m_fallback.create());
}

std::unique_ptr<OfficeApplication> NativeEngine::getRunning()
{
    return m_fallback.getRunning();
}

std::string NativeEngine::productName() const
{
    return m_fallback.productName();
}

} // namespace quillore
