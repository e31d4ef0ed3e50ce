/*
 * Converts one document per call and gathers what happened into a ConversionOutcome. convert()
 * installs a KeepingFirstSink on the calling thread, then runs DoItByFile either through a
 * NativeEngine built on a per-document Session or through the Session directly. The Session hands
 * DoItByFile office applications, either started at once or behind a LazyApp, each wrapped in an
 * OfficeApp that holds one of the converter's places until it is destroyed. m_mutex guards the
 * free-place count, the stop flag and a remembered start failure, which every later document is
 * refused with. The free functions turn outcomes and documents into report codes and flush the
 * run's templates.
 */
#include "conversion/Converter.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>

#include "conversion/DoItByFile.h"
#include "conversion/Engines.h"
#include "conversion/native/CompoundFile.h"
#include "conversion/native/DocumentSniffer.h"
#include "conversion/native/NativeEngine.h"
#include "conversion/native/OoxmlPackage.h"
#include "core/ErrorReport.h"
#include "platform/WholeFile.h"

namespace quillore {

// Target and refusal stay empty and dryRun false, so targetOf puts the template beside the
// document; option1 true asks for .dot, false for .dotx.
ConversionRequest ConversionRequest::beside(const QString& document, bool option1)
{
    ConversionRequest request;
    request.document = document;
    request.format = option1 ? TemplateFormat::Dot : TemplateFormat::Dotx;
    return request;
}

QString engineName(ConversionEngine engine)
{
    // None, and any value outside the three, falls through to the empty text.
    switch (engine) {
    case ConversionEngine::Native:
        return QStringLiteral("native");
    case ConversionEngine::Office:
        return QStringLiteral("office");
    case ConversionEngine::None:
        break;
    }
    return {};
}

QString failureCode(const ConversionOutcome& outcome)
{
    // An outcome without reports gives the empty code even when its kind is set.
    if (!outcome.failed())
        return {};
    // The kinds convert() set from the session win before any matching of the text.
    if (outcome.kind == FailureKind::Collision)
        return QStringLiteral("collision");
    if (outcome.kind == FailureKind::OfficeUnavailable)
        return QStringLiteral("office-unavailable");
    // The engines' own descriptions, from the most particular to the most general: a write
    // refused for a link is a "link", whatever else the text says.
    static const struct {
        const char* phrase;
        const char* code;
    } FailureKinds[] = {
        {"is also the template of", "collision"},
        {"another document of this run", "collision"},
        {"did not finish", "timeout"},
        {"did not start within", "timeout"},
        {"stopped unexpectedly", "office-crashed"},
        {"could not be started", "office-unavailable"},
        {"was found neither", "office-unavailable"},
        {"was not found", "office-unavailable"},
        {"could not be reached", "office-unavailable"},
        {"not valid UTF-8", "unreadable-name"},
        {"symbolic link", "link"},
        {"loop of links", "link"},
        {"too long", "too-long"},
        {"read-only", "read-only"},
        {"it is the document itself", "own-target"},
        {"does not exist", "missing"},
        {"damaged", "damaged"},
        {"is empty (0 bytes)", "damaged"},
        {"not the document its name claims", "damaged"},
        {"Cannot write", "write-failed"},
        {"wrote no template", "write-failed"},
    };
    // The first phrase the description contains wins, ignoring case, so table order decides: a
    // description holding both "symbolic link" and "does not exist" gives "link".
    for (const auto& kind : FailureKinds)
        if (outcome.description.contains(QLatin1String(kind.phrase), Qt::CaseInsensitive))
            return QLatin1String(kind.code);
    return QStringLiteral("failed");
}

QString detectedFormat(const QString& document)
{
    // A nonempty filter name from the sniffer is the answer; the byte checks below only run
    // without one.
    const Sniffed sniffed = sniffDocument(QFile::encodeName(document).toStdString());
    if (!sniffed.filter.empty())
        return QString::fromStdString(sniffed.filter);
    QFile file(document);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only the first 512 bytes are examined; a file with no bytes reads as "empty", whereas one
    // that cannot be opened gives the empty text above.
    const QByteArray head = file.read(512);
    if (head.isEmpty())
        return QStringLiteral("empty");
    if (cfb::hasSignature(bytesOf(head))) {
        // Under a .doc name the sniffer leaves the office program its own detection; the
        // native engine's reading tells a Word 97-2003 file all the same.
        QByteArray whole;
        std::string error;
        // The whole file is read only up to 1 << 28 bytes (268,435,456); any outcome other than
        // Read leaves the answer "compound file".
        if (readWholeFile(QFile::encodeName(document).toStdString(), qint64(1) << 28, whole,
                          error) == ReadOutcome::Read) {
            // A failing inspection is swallowed and also leaves "compound file".
            try {
                if (inspectDocument(bytesOf(whole)).kind == NativeInspection::Kind::WordBinary)
                    return QStringLiteral("MS Word 97");
            } catch (const std::exception&) {
            }
        }
        return QStringLiteral("compound file");
    }
    if (ooxml::looksLikeZip(bytesOf(head)))
        return QStringLiteral("zip package");
    if (head.startsWith("{\\rtf"))
        return QStringLiteral("Rich Text Format");
    // Text in a common encoding holds no zero bytes and no other control characters.
    for (const char c : head)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r' &&
             c != '\f') ||
            c == 0x7F)
            return QStringLiteral("unknown");
    // Reached only when none of the bytes read is a control byte other than tab, line feed,
    // carriage return or form feed, and none is DEL; bytes from 0x80 up pass, so UTF-8 counts as
    // text while UTF-16 with its zero bytes gives "unknown".
    return QStringLiteral("text");
}

QString flushNewTemplates()
{
    const std::string problem = flushNewFiles().problem;
    if (problem.empty())
        return {};
    return QStringLiteral("The new templates may not all be on the disk yet: ") +
           QString::fromStdString(problem);
}

namespace {

// Passes every report on to the sink the caller had, keeping the first for the outcome.
class KeepingFirstSink : public ErrorReportSink {
public:
    // The sink replaces the thread's sink for its lifetime and restores the previous one on
    // destruction, so it must live and die on the one thread, scoped inside convert().
    KeepingFirstSink() : m_previous(setThreadErrorReportSink(this)) {}
    ~KeepingFirstSink() override { setThreadErrorReportSink(m_previous); }
    KeepingFirstSink(const KeepingFirstSink&) = delete;
    KeepingFirstSink& operator=(const KeepingFirstSink&) = delete;

    void errorReport(const QString& location, int line, const QString& description) override
    {
        // Only the first report sets step and text; every report is counted and forwarded, to the
        // dialog sink when there was no previous one.
        if (reports++ == 0) {
            step = line;
            first = description;
        }
        (m_previous ? *m_previous : dialogErrorReportSink())
            .errorReport(location, line, description);
    }

    int reports = 0;
    int step = 0;
    QString first;

private:
    ErrorReportSink* m_previous;
};

} // namespace

// What one conversion did with the office program: the engine DoItByFile sees in place of
// the office, for this document only.
class Converter::Session : public OfficeEngine {
public:
    // One Session per convert() call; its flags are read back once DoItByFile returns.
    explicit Session(Converter& converter) : m_converter(converter) {}

    std::unique_ptr<OfficeApplication> create() override;
    // Returns the engine's running application directly, without taking a place.
    std::unique_ptr<OfficeApplication> getRunning() override
    {
        return m_converter.m_office.getRunning();
    }
    std::string productName() const override { return m_converter.m_office.productName(); }

    Converter& m_converter;
    // Also set when starting fails, so such a document counts as an office conversion.
    bool officeOpened = false; // a document was opened in the office program
    bool startFailed = false;
    bool stopped = false;
};

// An office application holding one of the converter's places until it is released.
class Converter::OfficeApp : public OfficeApplication {
public:
    OfficeApp(std::unique_ptr<OfficeApplication> real, Session& session)
        : m_real(std::move(real)), m_session(session)
    {
    }
    ~OfficeApp() override
    {
        // The real application goes before the place is released, so a waiting conversion only
        // proceeds once it is gone.
        m_real.reset();
        m_session.m_converter.releasePlace();
    }
    std::unique_ptr<OfficeDocument> open(const std::string& path) override
    {
        // Set before opening, so a failing open still marks the office as used.
        m_session.officeOpened = true;
        return m_real->open(path);
    }
    void quit() override { m_real->quit(); }
    std::string name() override { return m_real->name(); }
    std::string version() override { return m_real->version(); }

private:
    std::unique_ptr<OfficeApplication> m_real;
    Session& m_session;
};

// Starts the office program only when a document is opened in it.
class Converter::LazyApp : public OfficeApplication {
public:
    explicit LazyApp(Session& session) : m_session(session) {}
    std::unique_ptr<OfficeDocument> open(const std::string& path) override
    {
        // The first open starts the office program and takes a place; later opens reuse it.
        // Without one, quit does nothing and name and version are empty.
        if (!m_real)
            m_real = m_session.m_converter.startOffice(m_session);
        return m_real->open(path);
    }
    void quit() override
    {
        if (m_real)
            m_real->quit();
    }
    std::string name() override { return m_real ? m_real->name() : std::string(); }
    std::string version() override { return m_real ? m_real->version() : std::string(); }

private:
    Session& m_session;
    std::unique_ptr<OfficeApplication> m_real;
};

std::unique_ptr<OfficeApplication> Converter::Session::create()
{
    // Eager starts the office inside create(), DoItByFile's step 100; Lazy defers the start to the
    // open at step 102.
    if (m_converter.m_start == OfficeStart::Lazy)
        return std::make_unique<LazyApp>(*this);
    return m_converter.startOffice(*this);
}

Converter::Converter(OfficeEngine& office, const Setup& setup)
    : m_office(office), m_nativeFirst(true), m_start(setup.start)
{
    // A zero or negative limit leaves the engine's own.
    if (setup.timeLimit.count() > 0)
        m_office.setDocumentTimeLimit(setup.timeLimit);
    // LibreOffice's pool takes one worker a conversion; Word and the one-process-per-document
    // engine convert one document at a time.
    m_places =
        setup.parallel > 0 ? std::max(1, m_office.setParallelConversions(setup.parallel)) : 1;
    // With parallel above zero, the place count is the engine's answer clamped to at least 1 (an
    // answer of 0 gives 1); otherwise it is 1. All places start free.
    m_free = m_places;
}

Converter::Converter(const Setup& setup) : Converter(officeEngine(), setup)
{
    // A replaced engine converts every document itself, bypassing the native engine.
    m_nativeFirst = !officeEngineReplaced();
}

Converter::~Converter() = default;

QString Converter::targetOf(const ConversionRequest& request)
{
    // An explicit target always wins over the derived path.
    return request.target.isEmpty() ? templatePathFor(request.document, request.format)
                                    : request.target;
}

ConversionEngine Converter::expectedEngine(const ConversionRequest& request) const
{
    if (!m_nativeFirst)
        return ConversionEngine::Office;
    QFile file(request.document);
    if (!file.open(QIODevice::ReadOnly))
        return ConversionEngine::Native; // opening fails there as well
    const QByteArray head = file.read(8);
    const std::span<const std::uint8_t> bytes = bytesOf(head);
    // Only for .dot does a compound-file signature predict the native engine; for .dotx it needs
    // zip bytes and a docx or dotx suffix, so zip content named .doc predicts Office.
    if (request.format == TemplateFormat::Dot)
        return cfb::hasSignature(bytes) ? ConversionEngine::Native : ConversionEngine::Office;
    const QString suffix = QFileInfo(request.document).suffix().toLower();
    return ooxml::looksLikeZip(bytes) &&
                   (suffix == QLatin1String("docx") || suffix == QLatin1String("dotx"))
               ? ConversionEngine::Native
               : ConversionEngine::Office;
}

bool Converter::acquirePlace()
{
    std::unique_lock lock(m_mutex);
    // Woken either by a released place or by stop(); once stopped, every waiter returns false even
    // if places are free.
    m_freed.wait(lock, [&] { return m_free > 0 || m_stopped; });
    if (m_stopped)
        return false;
    --m_free;
    return true;
}

void Converter::releasePlace()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_free;
    }
    // Notifying after unlocking wakes one waiter for the one place freed.
    m_freed.notify_one();
}

void Converter::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // Conversions already holding places carry on; only waiters and later convert() calls see
        // the flag.
        m_stopped = true;
    }
    m_freed.notify_all();
}

std::unique_ptr<OfficeApplication> Converter::startOffice(Session& session)
{
    {
        std::lock_guard lock(m_mutex);
        // An office program that could not be started is not tried again by this converter:
        // every later document is told the same.
        if (m_startFailed) {
            // The remembered failure is rethrown without waiting for a place, and marks the
            // session as both failed and office-used.
            session.startFailed = session.officeOpened = true;
            throw OfficeError(m_startFailure);
        }
    }
    if (!acquirePlace()) {
        session.stopped = true;
        throw OfficeError("The run was stopped before this document could start.");
    }
    try {
        // The OfficeApp now owns the place; if creation throws, the place is given back here and
        // the failure is remembered before rethrowing.
        return std::make_unique<OfficeApp>(m_office.create(), session);
    } catch (const std::exception& e) {
        releasePlace();
        std::lock_guard lock(m_mutex);
        m_startFailed = true;
        m_startFailure = e.what();
        session.startFailed = session.officeOpened = true;
        throw;
    }
}

ConversionOutcome Converter::convert(const ConversionRequest& request)
{
    ConversionOutcome outcome;
    {
        std::lock_guard lock(m_mutex);
        // A stopped converter fills in only the template path: no reports, kind None, engine None.
        if (m_stopped) {
            outcome.stopped = true;
            outcome.templatePath = targetOf(request);
            return outcome;
        }
    }
    Session session(*this);
    KeepingFirstSink sink;
    if (m_nativeFirst) {
        // Word files that only need their template mark changed never reach the office
        // program.
        NativeEngine native(session);
        outcome.templatePath = DoItByFile(request, native, &outcome.notes);
    } else {
        outcome.templatePath = DoItByFile(request, session, &outcome.notes);
    }
    outcome.stopped = session.stopped;
    outcome.reports = sink.reports;
    outcome.step = sink.step;
    outcome.description = sink.first;
    outcome.officeUnavailable = session.startFailed;
    // Precedence: a refusal means no engine; an opened or failed office, or no native engine,
    // means Office; else Native.
    if (!request.refusal.isEmpty())
        outcome.engine = ConversionEngine::None;
    else if (session.officeOpened || !m_nativeFirst)
        outcome.engine = ConversionEngine::Office;
    else
        outcome.engine = ConversionEngine::Native;
    // Collision beats an unavailable office, which beats Other; Other needs at least one report.
    if (!request.refusal.isEmpty())
        outcome.kind = FailureKind::Collision;
    else if (session.startFailed)
        outcome.kind = FailureKind::OfficeUnavailable;
    else if (outcome.reports > 0)
        outcome.kind = FailureKind::Other;
    return outcome;
}

} // namespace quillore
