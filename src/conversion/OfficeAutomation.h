#pragma once

// The operations Quillore performs on an office program. Plain C++ (UTF-8 std::string,
// exceptions carrying the office program's or the system's description) so that the Word
// engine builds without Qt.

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillore {

class OfficeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Word's file format numbers for SaveAs.
enum class TemplateFormat : int {
    Dot = 1,   // Word 97-2003 template
    Dotx = 14, // Word 2007+ template (OOXML)
};

class OfficeDocument {
public:
    virtual ~OfficeDocument() = default;
    // Writes the open document at outputPath in the given format.
    virtual void saveAs(const std::string& outputPath, TemplateFormat format) = 0;
    // Everything saveAs would do before it writes, for a dry run: a document that only the
    // office program can save in that format is opened there.
    virtual void prepareSaveAs(TemplateFormat format) { (void)format; }
    // What a user should know about the template saveAs wrote, beyond that it was written
    // (what the format could not carry over); empty for most documents.
    virtual std::vector<std::string> notes() const { return {}; }
};

class OfficeApplication {
public:
    virtual ~OfficeApplication() = default; // releases the reference; never quits
    // Documents.Open with the path as its one argument.
    virtual std::unique_ptr<OfficeDocument> open(const std::string& path) = 0;
    virtual void quit() = 0;
    // The application's default property ("Microsoft Word" for Word).
    virtual std::string name() = 0;
    // The program's version as it tells it; empty where it tells none.
    virtual std::string version() { return {}; }
};

// One office program, as a class name is for automation ("Word.Application").
class OfficeEngine {
public:
    virtual ~OfficeEngine() = default;
    // A new instance that the caller owns until it quits it.
    virtual std::unique_ptr<OfficeApplication> create() = 0;
    // The instance already running for this user; throws when none runs.
    virtual std::unique_ptr<OfficeApplication> getRunning() = 0;
    // The name a running instance of this program answers with.
    virtual std::string productName() const = 0;

    // How many documents the program may convert side by side: one that keeps a pool of
    // workers takes up to the number asked for, any other one at a time. Call before the
    // first conversion.
    virtual int setParallelConversions(int wanted)
    {
        (void)wanted;
        return 1;
    }
    // How long one document may keep the program busy before it is stopped and reported,
    // where the program is stopped so.
    virtual void setDocumentTimeLimit(std::chrono::milliseconds limit) { (void)limit; }
};

} // namespace quillore
