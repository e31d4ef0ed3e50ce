#include "conversion/native/DocumentSniffer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include <QByteArray>

#include "conversion/native/CompoundFile.h"
#include "conversion/native/OoxmlPackage.h"
#include "platform/WholeFile.h"

namespace quillore {

namespace {

// Beyond this only the signature is looked at: the office program reads such files anyway.
constexpr std::int64_t MaxSniffedSize = std::int64_t(1) << 30;

constexpr std::array ClaimedExtensions = {"doc",  "dot", "docx", "dotx", "docm",
                                          "dotm", "rtf", "odt",  "ott"};

bool isWordName(const std::string& extension)
{
    return extension == "doc" || extension == "dot";
}

std::string lowerAscii(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    return s;
}

std::string extensionOf(const std::string& fileName)
{
    const auto slash = fileName.find_last_of("/\\");
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return lowerAscii(fileName.substr(dot + 1));
}

Sniffed matches(const char* filter)
{
    return {Sniffed::Verdict::Matches, filter, {}};
}

Sniffed damaged(const std::string& description)
{
    return {Sniffed::Verdict::Damaged, {}, description};
}

bool startsWith(std::span<const std::uint8_t> bytes, const char* text)
{
    const std::size_t n = std::strlen(text);
    return bytes.size() >= n && std::memcmp(bytes.data(), text, n) == 0;
}

// The first bytes as lower-case text, leading white space and a UTF-8 mark left out.
std::string headText(std::span<const std::uint8_t> bytes, std::size_t length)
{
    std::size_t i = startsWith(bytes, "\xEF\xBB\xBF") ? 3 : 0;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    const std::size_t n = std::min(length, bytes.size() - i);
    return lowerAscii(std::string(reinterpret_cast<const char*>(bytes.data()) + i, n));
}

Sniffed sniffCompoundFile(std::span<const std::uint8_t> bytes, bool whole)
{
    if (!whole)
        return matches("MS Word 97");
    try {
        const cfb::CompoundFile file(bytes);
        const auto stream = file.find({u"WordDocument"});
        // A password-protected Word 2007 package travels inside a compound file.
        if (!stream && file.find({u"EncryptedPackage"}) && file.find({u"EncryptionInfo"}))
            return matches("MS Word 2007 XML");
        if (!stream || file.entries()[*stream].type != cfb::DirectoryEntry::Stream)
            return damaged("The document is damaged: it is a compound file without a Word "
                           "document inside, not what its name claims.");
        if (file.entries()[*stream].size < 4)
            return damaged("The document is damaged: its WordDocument stream is too short.");
        const auto fib = file.read(*stream, 0, 4);
        const auto ident = static_cast<std::uint16_t>(fib[0] | (fib[1] << 8));
        const auto nFib = static_cast<std::uint16_t>(fib[2] | (fib[3] << 8));
        if (ident == 0xA5EC)
            return matches("MS Word 97");
        if (ident == 0xA5DC)
            return matches(nFib <= 101 ? "MS WinWord 6.0" : "MS Word 95");
        return damaged("The document is damaged: its WordDocument stream is not Word's.");
    } catch (const cfb::CompoundFileError& e) {
        return damaged(e.what());
    }
}

Sniffed sniffPackage(std::span<const std::uint8_t> bytes, bool whole)
{
    if (!whole)
        return matches("MS Word 2007 XML");
    try {
        const ooxml::OoxmlPackage package(bytes);
        // The office program would unpack it all: every part is checked first.
        package.verifyEntries();
        if (package.flavour() == ooxml::OoxmlPackage::Flavour::OpenDocument) {
            const std::string type = package.openDocumentType();
            if (type == "application/vnd.oasis.opendocument.text")
                return matches("writer8");
            if (type == "application/vnd.oasis.opendocument.text-template")
                return matches("writer8_template");
            return damaged("The document is damaged: it is an OpenDocument package that holds "
                           "no text document" +
                           (type.empty() ? std::string() : " (" + type + ")") + ".");
        }
        using Kind = ooxml::OoxmlPackage::MainKind;
        switch (package.mainKind()) {
        case Kind::Document:
            return matches("MS Word 2007 XML");
        case Kind::Template:
        case Kind::MacroTemplate:
            return matches("MS Word 2007 XML Template");
        case Kind::MacroDocument:
            return matches("MS Word 2007 XML VBA");
        case Kind::Other:
            break;
        }
        return damaged("The document is damaged: it is a package that holds no Word document (" +
                       package.unsupportedReason() + ").");
    } catch (const ooxml::PackageError& e) {
        return damaged(e.what());
    }
}

std::string lengthText(std::size_t size)
{
    return "it is only " + std::to_string(size) + (size == 1 ? " byte" : " bytes") + " long";
}

struct Signature {
    const char* bytes;
    std::size_t size;
    const char* format;
};

constexpr Signature Signatures[] = {
    {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8, "a Word 97-2003 file (a compound file)"},
    {"PK\x03\x04", 4, "a Word 2007 or OpenDocument package (a zip)"},
    {"{\\rtf", 5, "an RTF file"},
    {"\xFFWPC", 4, "a WordPerfect file"},
};

// A file cut off within the first bytes of a format's signature: too short for the format it
// begins.
const Signature* cutSignature(std::span<const std::uint8_t> bytes)
{
    for (const Signature& signature : Signatures)
        if (!bytes.empty() && bytes.size() < signature.size &&
            std::memcmp(bytes.data(), signature.bytes, bytes.size()) == 0)
            return &signature;
    return nullptr;
}

// A file whose name claims a word-processor format: whatever of those formats its content
// is (a .doc is often RTF or a Word 2007 package, saved under the old name), or damaged.
Sniffed sniffClaimed(const std::string& extension, std::span<const std::uint8_t> bytes, bool whole)
{
    if (cfb::hasSignature(bytes))
        return sniffCompoundFile(bytes, whole);
    if (ooxml::looksLikeZip(bytes))
        return sniffPackage(bytes, whole);
    if (startsWith(bytes, "{\\rtf"))
        return matches("Rich Text Format");
    if (startsWith(bytes, "\xFFWPC"))
        return matches("WordPerfect");
    const std::string head = headText(bytes, 4096);
    if (head.rfind("<?xml", 0) == 0 && head.find("<w:worddocument") != std::string::npos)
        return matches("MS Word 2003 XML");
    if (head.rfind("<!doctype html", 0) == 0 || head.rfind("<html", 0) == 0 ||
        (head.rfind("<?xml", 0) == 0 && head.find("<html") != std::string::npos))
        return matches("HTML (StarWriter)");
    std::string what = "The document is damaged: its content is not the ." + extension +
                       " document its name claims (";
    if (bytes.empty())
        what += "it is empty";
    else if (bytes.size() < 64)
        what += lengthText(bytes.size());
    else
        what += "it is neither a Word, an RTF nor an OpenDocument file";
    return damaged(what + ").");
}

// A .doc or .dot: such names have long held RTF, web pages, WordPerfect and plain text as
// well as Word's own formats, and the office program tells them apart itself. Only what is
// plainly damaged stays away from it: a file cut off within the signature of the format it
// begins, and a compound file or package that fails its own checks.
Sniffed sniffWordName(std::span<const std::uint8_t> bytes, bool whole)
{
    if (bytes.empty())
        return damaged("The document is damaged: it is empty.");
    if (const Signature* cut = cutSignature(bytes))
        return damaged("The document is damaged: " + lengthText(bytes.size()) + ", too short for " +
                       cut->format + ", which its first bytes begin.");
    if (whole && cfb::hasSignature(bytes)) {
        try {
            const cfb::CompoundFile file(bytes);
        } catch (const cfb::CompoundFileError& e) {
            return damaged(e.what());
        }
    } else if (whole && ooxml::looksLikeZip(bytes)) {
        try {
            // The office program would unpack it all: every part is checked first.
            const ooxml::OoxmlPackage package(bytes);
            package.verifyEntries();
        } catch (const ooxml::PackageError& e) {
            return damaged(e.what());
        }
    }
    return {};
}

} // namespace

Sniffed sniffDocument(const std::string& path)
{
    if (std::find(ClaimedExtensions.begin(), ClaimedExtensions.end(), extensionOf(path)) ==
        ClaimedExtensions.end())
        return {};
    QByteArray bytes;
    std::string error;
    const ReadOutcome outcome = readWholeFile(path, MaxSniffedSize, bytes, error);
    if (outcome == ReadOutcome::TooLarge) {
        // The signature alone: the first bytes are enough to tell the formats apart.
        QByteArray head;
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file) {
            head.resize(4096);
            head.resize(static_cast<qsizetype>(std::fread(head.data(), 1, 4096, file)));
            std::fclose(file);
        }
        const std::span<const std::uint8_t> first = bytesOf(head);
        const std::string extension = extensionOf(path);
        return isWordName(extension) ? sniffWordName(first, false)
                                     : sniffClaimed(extension, first, false);
    }
    if (outcome != ReadOutcome::Read)
        return {};
    return sniffBytes(path, {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                             static_cast<std::size_t>(bytes.size())});
}

Sniffed sniffBytes(const std::string& fileName, std::span<const std::uint8_t> bytes)
{
    const std::string extension = extensionOf(fileName);
    if (std::find(ClaimedExtensions.begin(), ClaimedExtensions.end(), extension) ==
        ClaimedExtensions.end())
        return {};
    return isWordName(extension) ? sniffWordName(bytes, true)
                                 : sniffClaimed(extension, bytes, true);
}

} // namespace quillore
