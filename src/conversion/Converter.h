#pragma once

// One document in, one outcome out: the one way every front end (the window's batch run, the
// command line, the tools) converts. The converter routes each document to the engine that
// can do it (natively where only the template mark changes, the office program otherwise),
// keeps the office program's places for conversions running side by side, and remembers an
// office program that could not be started. Failures are reported through the error trap to
// the calling thread's report sink, as DoItByFile always reported them; the outcome repeats
// the first of them for callers that want it as data.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include <QString>
#include <QStringList>

#include "conversion/OfficeAutomation.h"

namespace quillore {

struct ConversionRequest {
    QString document;
    // Where the template goes; empty: beside the document, under its name.
    QString target;
    TemplateFormat format = TemplateFormat::Dot;
    // Every step but the writing.
    bool dryRun = false;
    // Set by the run's plan: why this template is never written (it would destroy another
    // document's template or another document of the run). Reported where saving would be.
    QString refusal;

    // The request the window makes for a document: beside it, in the format its option says.
    static ConversionRequest beside(const QString& document, bool option1);
};

// Why a conversion failed, for callers that sort failures (the command line's report).
enum class FailureKind {
    None,
    Collision,         // the run's plan refused the target
    OfficeUnavailable, // the office program could not be started
    Other,             // see the description
};

enum class ConversionEngine {
    None,   // nothing was converted
    Native, // the template mark changed by Quillore itself
    Office, // the office program
};

struct ConversionOutcome {
    // The template's path, whichever step failed.
    QString templatePath;
    // The engine that wrote the template (or would have, in a dry run, or tried to).
    ConversionEngine engine = ConversionEngine::None;
    // The first report: the cause. Step 0 when the document converted without one.
    int step = 0;
    QString description;
    int reports = 0; // how many reports the conversion made in all
    FailureKind kind = FailureKind::None;
    // The document needed the office program and none could be started.
    bool officeUnavailable = false;
    // The converter was stopped before the document could start: nothing was done.
    bool stopped = false;
    // What the user should know about the template written (what its format could not
    // carry over, such as macros).
    QStringList notes;

    bool failed() const { return reports > 0; }
};

QString engineName(ConversionEngine engine); // "native", "office", ""

// A stable code for the kind of a failed conversion's cause, for reports that programs read:
// "collision", "office-unavailable", "office-crashed", "timeout", "damaged", "too-long",
// "read-only", "link", "own-target", "missing", "unreadable-name", "write-failed",
// "failed" (anything else); empty when it did not fail.
QString failureCode(const ConversionOutcome& outcome);

// What the document's content is, for reports: the import filter LibreOffice would be given
// ("MS Word 97", "Rich Text Format", …), else what its first bytes are ("compound file", "zip
// package", "text"); empty when it cannot be read.
QString detectedFormat(const QString& document);

// Flushes the templates a run made to the disk, once, at the run's end and before the run
// says it is done. Returns the warning to show when they may not all be there; empty when
// they are.
QString flushNewTemplates();

class Converter {
public:
    enum class OfficeStart {
        // The office program is created for every document before it is opened, so that a
        // missing one is reported where it always was (line 100): the window.
        Eager,
        // Only a document that needs it starts it: the command line, whose native
        // conversions never wait for an office program.
        Lazy,
    };

    struct Setup {
        OfficeStart start = OfficeStart::Eager;
        // Conversions that may run side by side in the office program; the program may
        // allow fewer (Word and the one-process engine take one at a time). Zero: one, with
        // the program's pool left as it is.
        int parallel = 0;
        // The office program's time limit a document; zero keeps its own.
        std::chrono::milliseconds timeLimit{0};
    };

    // Converts with the office program given (which must outlive the converter) behind the
    // native engine.
    Converter(OfficeEngine& office, const Setup& setup);
    // The office program of the process: the default one, or the one tests put in its place
    // (which then converts every document itself, without the native engine).
    explicit Converter(const Setup& setup);
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Safe to call from several threads.
    ConversionOutcome convert(const ConversionRequest& request);

    // The template path of a request: its target, or the path beside the document.
    static QString targetOf(const ConversionRequest& request);

    // The engine a request will most likely need, from the document's first bytes and name
    // alone (a progress estimate; convert() decides for real, and either engine converts
    // every document).
    ConversionEngine expectedEngine(const ConversionRequest& request) const;

    // Conversions waiting for a place in the office program give up; later ones are not
    // started. For an interrupted command line.
    void stop();

    // How many documents the office program converts side by side.
    int officePlaces() const { return m_places; }

    OfficeEngine& office() { return m_office; }

private:
    class Session;
    class OfficeApp;
    class LazyApp;

    // A place in the office program, waited for; false when the converter was stopped.
    bool acquirePlace();
    void releasePlace();
    std::unique_ptr<OfficeApplication> startOffice(Session& session);

    OfficeEngine& m_office;
    bool m_nativeFirst;
    OfficeStart m_start;
    int m_places = 1;

    std::mutex m_mutex;
    std::condition_variable m_freed;
    int m_free = 1;
    bool m_stopped = false;
    bool m_startFailed = false;
    std::string m_startFailure;
};

} // namespace quillore
