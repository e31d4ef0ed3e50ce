#include "cli/Commands.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include "cli/Documents.h"
#include "cli/OfficeWorkers.h"
#include "cli/Progress.h"
#include "cli/Report.h"
#include "conversion/Engines.h"
#include "conversion/OfficeChecks.h"
#include "conversion/Word1.h"
#include "core/ErrorReport.h"
#include "platform/Console.h"
#include "platform/Processes.h"
#include "platform/RawNames.h"
#include "platform/WholeFile.h"

namespace quillore::cli {

namespace {

void printError(const QString& text)
{
    const QByteArray bytes =
        (QStringLiteral("quillore-cli: ") + text + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

void printTo(std::FILE* out, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), out);
    std::fflush(out);
}

// The reports of one document's conversion, collected instead of shown.
class CollectingSink : public ErrorReportSink {
public:
    QList<ReportLine> lines;
    void errorReport(const QString& location, int line, const QString& description) override
    {
        lines.append({location, line, description});
    }
};

// The window as the converter sees it: only the save option matters here.
class FormatChoice : public MainWindowPort {
public:
    explicit FormatChoice(bool dot) : m_dot(dot) {}
    MousePointer mousePointer() const override { return MousePointer::Default; }
    void setMousePointer(MousePointer) override {}
    bool option1Value() const override { return m_dot; }
    void setProgressValue(int) override {}
    void setProgressText(const QString&) override {}

private:
    bool m_dot;
};

// The documents the paths stand for, with the scanner's own reports as warnings, and as
// failures the names that cannot be carried (those of the arguments and those found) and the
// folders that could not be searched. False (after saying why) when a path does not exist.
bool collect(const CliOptions& options, const QStringList& unreadable, FoundDocuments& found,
             Summary& summary)
{
    CollectingSink scannerReports;
    {
        ScopedErrorReportSink scoped(scannerReports);
        found = findDocuments(options.paths, options.extensions);
    }
    for (const ReportLine& line : scannerReports.lines)
        summary.warnings << QStringLiteral("%1at line %2: %3")
                                .arg(line.location)
                                .arg(line.step)
                                .arg(line.description);
    summary.failures << unreadable << found.failures;
    summary.failed += static_cast<int>(unreadable.size() + found.failures.size());
    summary.leftOut = leftOutText(found.leftOut, options.extensions);
    if (!found.missing.isEmpty()) {
        for (const QString& path : found.missing)
            printError(QStringLiteral("no such file or folder: %1").arg(path));
        return false;
    }
    if (options.shardCount > 0)
        found.documents.removeIf([&](const Document& d) {
            return shardOf(d, options.shardCount) != options.shardIndex;
        });
    return true;
}

// What is decided about a document before it starts.
struct Plan {
    QString target;
    bool skip = false;
    bool office = false;
};

struct Run {
    Run(const CliOptions& o, const QList<Document>& d, OfficeWorkers& w, ReportWriter& r,
        Progress& p)
        : options(o), documents(d), workers(w), report(r), progress(p),
          window(o.to == QLatin1String("dot")),
          format(o.to == QLatin1String("dot") ? TemplateFormat::Dot : TemplateFormat::Dotx)
    {
    }

    const CliOptions& options;
    const QList<Document>& documents;
    OfficeWorkers& workers;
    ReportWriter& report;
    Progress& progress;
    FormatChoice window;
    TemplateFormat format;

    std::atomic<qsizetype> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    QList<DocumentResult> results;

    Plan plan(const Document& document) const;
    DocumentResult convert(const Document& document, const Plan& plan);
    void work();
};

Plan Run::plan(const Document& document) const
{
    Plan plan;
    const QString beside = templatePathFor(document.path, format == TemplateFormat::Dot);
    plan.target = !options.output.isEmpty()     ? options.output
                  : options.outputDir.isEmpty() ? beside
                                                : placeUnder(options.outputDir, document, beside);
    plan.skip = options.skipExisting &&
                (QFileInfo::exists(plan.target) || QFileInfo(plan.target).isSymLink());
    plan.office = !plan.skip && !likelyNative(document.path, format);
    return plan;
}

DocumentResult Run::convert(const Document& document, const Plan& plan)
{
    QElapsedTimer timer;
    timer.start();
    DocumentResult result;
    result.path = document.path;
    result.templatePath = plan.target;
    if (plan.skip) {
        result.status = Status::Skipped;
        result.skipReason = QStringLiteral("the template exists");
        return result;
    }

    if (!options.outputDir.isEmpty() && !options.dryRun)
        QDir().mkpath(QFileInfo(plan.target).absolutePath());

    CollectingSink sink;
    {
        ScopedErrorReportSink scoped(sink);
        OfficeWorkers::beginDocument(plan.office);
        DoItByFileOptions convertOptions;
        convertOptions.engine =
            plan.office ? &workers.forOfficeDocuments() : &workers.forNativeDocuments();
        convertOptions.dryRun = options.dryRun;
        if (!options.outputDir.isEmpty() || !options.output.isEmpty())
            convertOptions.placeTemplate = [&](const QString&) { return plan.target; };
        QString path = document.path;
        DoItByFile(path, window, convertOptions);
        result.templatePath = path;
    }
    result.engine =
        OfficeWorkers::officeUsed() ? QStringLiteral("office") : QStringLiteral("native");
    result.officeUnavailable = OfficeWorkers::officeStartFailed();
    result.failures = sink.lines;
    result.status = !sink.lines.isEmpty() ? Status::Failed
                    : options.dryRun      ? Status::DryRun
                                          : Status::Converted;
    result.milliseconds = timer.elapsed();
    return result;
}

void Run::work()
{
    for (;;) {
        if (interrupted())
            break;
        const qsizetype index = next.fetch_add(1);
        if (index >= documents.size())
            break;
        const Document& document = documents.at(index);
        const Plan planned = plan(document);
        // An office conversion waits for a place in the office; an interrupt meanwhile means
        // the document never started.
        if (planned.office && !workers.acquire([] { return interrupted(); }))
            break;
        progress.started(document.path);
        const DocumentResult result = convert(document, planned);
        if (planned.office)
            workers.release();
        report.write(result);
        progress.finished(result);
        std::lock_guard lock(mutex);
        results.append(result);
    }
    std::lock_guard lock(mutex);
    --running;
    changed.notify_all();
}

} // namespace

int convertCommand(const CliOptions& options, const QStringList& unreadable)
{
    Summary summary;
    if (!options.output.isEmpty() && QFileInfo(options.paths.value(0)).isDir()) {
        printError(QStringLiteral("--output names the template of one document, and \"%1\" is "
                                  "a folder; use --output-dir")
                       .arg(options.paths.value(0)));
        return exitcode::Usage;
    }
    FoundDocuments found;
    if (!collect(options, unreadable, found, summary))
        return exitcode::Usage;

    ReportWriter report;
    if (!options.report.isEmpty()) {
        const QString error = report.open(options.report);
        if (!error.isEmpty()) {
            printError(error);
            return exitcode::Usage;
        }
    }
    if (!options.outputDir.isEmpty() && !options.dryRun && !QDir().mkpath(options.outputDir)) {
        printError(QStringLiteral("cannot make the output folder \"%1\"").arg(options.outputDir));
        return exitcode::Usage;
    }

    const QList<Document>& documents = found.documents;
    const std::unique_ptr<OfficeEngine> office = makeDefaultOffice();
    const int places = prepareOfficeWorkers(*office, options.jobs, options.timeoutSeconds);
    OfficeWorkers workers(*office, places);

    const Progress::Mode mode = options.quiet        ? Progress::Mode::Quiet
                                : stderrIsTerminal() ? Progress::Mode::Bar
                                                     : Progress::Mode::Lines;
    Progress progress(stderr, mode, options.verbose, static_cast<int>(documents.size()));
    Run run(options, documents, workers, report, progress);

    const int threads = static_cast<int>(
        std::min<qsizetype>(options.jobs, std::max<qsizetype>(documents.size(), 1)));
    int toNative = 0, toOffice = 0;
    for (const Document& document : documents)
        if (const Plan planned = run.plan(document); !planned.skip)
            ++(planned.office ? toOffice : toNative);
    progress.begin(toNative, toOffice, threads, places);
    run.running = threads;
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&run] { run.work(); });
    {
        std::unique_lock lock(run.mutex);
        while (run.running > 0) {
            run.changed.wait_for(lock, std::chrono::milliseconds(250));
            lock.unlock();
            progress.tick();
            lock.lock();
        }
    }
    for (std::thread& t : pool)
        t.join();
    progress.end();

    bool officeUnavailable = false;
    for (const DocumentResult& r : run.results) {
        switch (r.status) {
        case Status::Converted:
            ++summary.converted;
            break;
        case Status::Skipped:
            ++summary.skipped;
            break;
        case Status::DryRun:
            ++summary.dryRun;
            break;
        case Status::Failed:
            ++summary.failed;
            if (!progress.printsFailures())
                summary.failures << failureLine(r);
            break;
        }
        officeUnavailable = officeUnavailable || r.officeUnavailable;
    }
    summary.interrupted = interrupted();
    summary.notStarted = static_cast<int>(documents.size() - run.results.size());
    // The new templates reach the disk before the summary counts them as written.
    const std::string unflushed = options.dryRun ? std::string() : flushNewFiles().problem;
    if (!unflushed.empty())
        summary.warnings << QStringLiteral("The new templates may not all be on the disk yet: ") +
                                QString::fromStdString(unflushed);
    printTo(stderr, summaryText(summary, options.quiet));

    if (summary.interrupted)
        return exitcode::Interrupted;
    if (officeUnavailable)
        return exitcode::NoOffice;
    if (summary.failed > 0 || !unflushed.empty())
        return exitcode::SomeFailed;
    return exitcode::Done;
}

int listCommand(const CliOptions& options, const QStringList& unreadable)
{
    Summary summary;
    FoundDocuments found;
    if (!collect(options, unreadable, found, summary))
        return exitcode::Usage;
    // One name a line: a name holding a line break would read as two.
    QString text;
    for (const Document& d : found.documents) {
        if (d.path.contains(QLatin1Char('\n')) || d.path.contains(QLatin1Char('\r'))) {
            summary.failures << shownName(d.path) +
                                    QStringLiteral(": the name holds a line break, which a list "
                                                   "of one name a line cannot show");
            ++summary.failed;
            continue;
        }
        text += d.path + QLatin1Char('\n');
    }
    printTo(stdout, text);
    QString notes;
    for (const QString& line : summary.failures)
        notes += QStringLiteral("failed: ") + line + QLatin1Char('\n');
    if (!options.quiet && !summary.leftOut.isEmpty())
        notes += QStringLiteral("note: ") + summary.leftOut + QLatin1Char('\n');
    if (!options.quiet)
        for (const QString& line : summary.warnings)
            notes += QStringLiteral("warning: ") + line + QLatin1Char('\n');
    printTo(stderr, notes);
    return summary.failed > 0 ? exitcode::SomeFailed : exitcode::Done;
}

int checkCommand()
{
    // The office program exactly as convert would set it up.
    const std::unique_ptr<OfficeEngine> office = makeDefaultOffice();
    prepareOfficeWorkers(*office, 1, 0);
    setOfficeEngine(office.get());
    struct Restore {
        ~Restore() { setOfficeEngine(nullptr); }
    } restore;
    const OfficeStatus status = probeOffice(ProbeDetail::WithVersion);
    if (!status.available) {
        printTo(stdout,
                QStringLiteral("office: none can be started%1\n%2\n"
                               "Word 97-2003 documents to .dot and Word 2007+ documents to "
                               ".dotx are converted without one.\n")
                    .arg(status.product.isEmpty() ? QString()
                                                  : QStringLiteral(" (%1)").arg(status.product),
                         status.reason));
        return exitcode::NoOffice;
    }
    QString text = QStringLiteral("office: %1").arg(status.product);
    if (!status.version.isEmpty())
        text += QLatin1Char(' ') + status.version;
    text += QLatin1Char('\n');
    if (IsWordRunning())
        text += QStringLiteral("note: %1 is open for this user; conversions run in an instance "
                               "of their own\n")
                    .arg(status.product);
    printTo(stdout, text);
    return exitcode::Done;
}

int runCli(const QStringList& arguments, const QStringList& unreadable)
{
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const ParsedCommandLine parsed = parseCommandLine(arguments, cores);
    if (!parsed.error.isEmpty()) {
        printError(parsed.error);
        printError(QStringLiteral("try quillore-cli --help"));
        return exitcode::Usage;
    }
    const CliOptions& options = parsed.options;
    switch (options.command) {
    case Command::Help:
        printTo(stdout, usageText());
        return exitcode::Done;
    case Command::Version:
        printTo(stdout, QStringLiteral("quillore-cli %1\n").arg(QStringLiteral(QUILLORE_VERSION)));
        return exitcode::Done;
    case Command::Check:
        return checkCommand();
    case Command::List:
        return listCommand(options, unreadable);
    case Command::Convert:
        deferInterrupts();
        return convertCommand(options, unreadable);
    }
    return exitcode::Usage;
}

} // namespace quillore::cli
