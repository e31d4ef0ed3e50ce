#pragma once

// For tests only. The places where a test puts a stand-in for what it cannot make or must not
// touch: the office program, the program folder, the maker's home page, whether the samples' folder
// is writable, the office's work folders, a failure at a chosen moment of a template write, the
// skin loader. The product never calls these, and its own headers offer no setters for tests. Each
// is defined in the library of its own folder; this header includes nothing of them.

#include <functional>
#include <string>

#include <QString>

namespace quillore {

class Form1;
class LibreOfficeEngine;
class OfficeEngine;

// Puts another office program in place of the process's: the converter then hands it every
// document itself, without the native engine in front. nullptr goes back to the default one.
void setOfficeEngine(OfficeEngine* engine);

// Points the program folder elsewhere; an empty text goes back to the real one.
void setProgramFolder(const QString& folder);

// Names another address for the maker's home page.
void setHomePageAddress(const QString& address);

// Replaces the test of whether the samples' folder may be written; an empty function goes
// back to the real one.
void setFolderWritableTest(std::function<bool(const QString& folder)> test);

// Replaces how the office engine makes the work folder in a target folder; an empty function
// goes back to the real one.
void setWorkFolderMaker(LibreOfficeEngine& engine,
                        std::function<QString(const QString& targetFolder)> maker);

// The moments of a template write where a failure can be injected.
enum class WriteStep {
    UnnamedTemporary, // creating the unnamed temporary file (fail it to force a named one)
    NamedTemporary,   // creating the named temporary file
    Write,            // writing the content
    Access,           // asking whether this user may write the existing template
    Owner,            // giving the new content the replaced template's owner and group
    Flush,            // flushing a replaced template's content
    Place,            // the rename or link that puts the file at the target
    FlushNew,         // flushing a new template at the end of a run (flushNewFiles)
};
// Returns the system error to fail with (EACCES, ENOSPC, …; on Windows the Win32 code), or 0 to
// go on.
using WriteFaultHook = std::function<int(WriteStep, const std::string& target)>;
// Installs the hook for the whole process; an empty hook removes it.
void setWriteFaultHook(WriteFaultHook hook);

// Where a skin engine would plug in: loads and applies the skin file to the window.
void setSkinLoader(Form1& window, std::function<void(const QString& skinPath)> loader);

} // namespace quillore
