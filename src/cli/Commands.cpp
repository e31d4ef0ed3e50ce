/*
 * Runs the command-line commands: it turns the parsed options into one of convert, list, check,
 * help or version, and gives back an exit status. A run first finds the documents and decides
 * every template through planRun. Only then does it open the report and make the output folder.
 * After that a pool of worker threads shares one Run: they take documents by an atomic index, add
 * results under its mutex, and wake the main thread. The main thread meanwhile ticks the progress
 * display, forwards interrupts to the converter, and finally sums the results into the summary and
 * exit status.
 */
#include "cli/Commands.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include "cli/Documents.h"
#include "cli/Progress.h"
#include "cli/Report.h"
#include "conversion/Converter.h"
#include "conversion/DoItByFile.h"
#include "conversion/OfficeChecks.h"
#include "conversion/RunPlan.h"
#include "core/ErrorReport.h"
#include "platform/Console.h"
#include "platform/FoldersBelow.h"
#include "platform/Processes.h"
#include "platform/RawNames.h"
#include "platform/WholeFile.h"

namespace quillore::cli {

namespace {

// Every message goes to standard error behind the program's name, one line each.
void printError(const QString& text)
{
    writeText(stderr, QStringLiteral("quillore-cli: ") + text + QLatin1Char('\n'));
}

// The reports of one document's conversion, collected instead of shown.
class CollectingSink : public ErrorReportSink {
public:
    // The reports in the order they arrived; step carries the line number given to errorReport.
    QList<ReportLine> lines;
    void errorReport(const QString& location, int line, const QString& description) override
    {
        lines.append({location, line, description});
    }
};

// Whether two names are one file (also through links).
bool sameFile(const QString& a, const QString& b)
{
    // The error_code overload does not throw: a name that does not exist, such as an --output
    // template not yet written, yields false rather than an exception.
    std::error_code error;
    return std::filesystem::equivalent(QFileInfo(a).filesystemFilePath(),
                                       QFileInfo(b).filesystemFilePath(), error) &&
           !error;
}

// The documents the paths stand for, with the scanner's own reports as warnings, and as
// failures the names that cannot be carried (those of the arguments and those found) and the
// folders that could not be searched. False (after saying why) when a path does not exist.
bool collect(const CliOptions& options, const QStringList& unreadable, FoundDocuments& found,
             Summary& summary)
{
    // The braces end the scoped sink right after the search, so only the scanner's own reports are
    // collected here.
    CollectingSink scannerReports;
    {
        ScopedErrorReportSink scoped(scannerReports);
        found = findDocuments(options.paths, options.extensions);
    }
    // Each scanner report becomes one warning; these are not failures and do not change the exit
    // status.
    for (const ReportLine& line : scannerReports.lines)
        summary.warnings << QStringLiteral("%1at line %2: %3")
                                .arg(line.location)
                                .arg(line.step)
                                .arg(line.description);
    // Example: two undecodable arguments and one found name that cannot be carried add three
    // failures and raise failed by three.
    summary.failures << unreadable << found.failures;
    summary.failed += static_cast<int>(unreadable.size() + found.failures.size());
    summary.leftOut = leftOutText(found.leftOut, options.extensions);
    // Every missing path is named before giving up, not just the first; the caller then ends with
    // the usage status.
    if (!found.missing.isEmpty()) {
        for (const QString& path : found.missing)
            printError(QStringLiteral("no such file or folder: %1").arg(path));
        return false;
    }
    // Sharding filters only documents, so every shard still counts the same unreadable names and
    // scanner failures. shardOf yields 1..shardCount; with four shards and index 2, only documents
    // hashing to shard 2 stay.
    if (options.shardCount > 0)
        found.documents.removeIf([&](const Document& d) {
            return shardOf(d, options.shardCount) != options.shardIndex;
        });
    return true;
}

// What is decided about each document before any is converted.
struct Planned {
    // The request as planned; a non-empty refusal means the converter will fail it without
    // converting.
    ConversionRequest request;
    bool skip = false;
    // Empty when --output is given or no --output-dir is set.
    QString folderBelow; // the folders to make under --output-dir, "/" between names
};

// Quiet for the reports of one conversion: the converter's outcome keeps their cause.
class DiscardingSink : public ErrorReportSink {
public:
    // Reports are dropped because the outcome's step and description are copied into the result.
    void errorReport(const QString&, int, const QString&) override {}
};

// Any --to value other than "dot" gives the .dotx format.
QList<Planned> planRun(const CliOptions& options, const QList<Document>& documents)
{
    const TemplateFormat format =
        options.to == QLatin1String("dot") ? TemplateFormat::Dot : TemplateFormat::Dotx;
    QStringList paths;
    for (const Document& d : documents)
        paths << d.path;
    // The plan is built from every document's path before any single request is planned.
    RunPlan plan(paths);
    QList<Planned> planned;
    planned.reserve(documents.size());
    for (const Document& document : documents) {
        Planned p;
        p.request.document = document.path;
        p.request.format = format;
        p.request.dryRun = options.dryRun;
        // --output wins over --output-dir; with neither, the target is left empty here.
        if (!options.output.isEmpty()) {
            p.request.target = options.output;
        } else if (!options.outputDir.isEmpty()) {
            const QString beside = templatePathFor(document.path, format);
            p.request.target = placeUnder(options.outputDir, document, beside);
            // Example: --output-dir "out/" and target "out/a/b/x.dotx": the target's folder
            // "out/a/b" minus the cleaned "out" gives "/a/b", and the loop below strips it to
            // "a/b".
            QString below = QDir::fromNativeSeparators(
                QFileInfo(p.request.target).path().mid(QDir::cleanPath(options.outputDir).size()));
            while (below.startsWith(QLatin1Char('/')))
                below.remove(0, 1);
            p.folderBelow = below;
        }
        plan.plan(p.request);
        // QFileInfo::exists follows links, so a link whose target is gone reads as absent;
        // isSymLink still counts it as existing. A refused request is never marked skipped, so its
        // refusal is still reported.
        p.skip = p.request.refusal.isEmpty() && options.skipExisting &&
                 (QFileInfo::exists(p.request.target) || QFileInfo(p.request.target).isSymLink());
        planned.append(p);
    }
    return planned;
}

// The report is written as the run goes, so it must not be any file the run reads or
// writes: it would replace a document, or be replaced by a template. Devices (standard
// output, /dev/stdout) are never such files.
QString reportConflict(const QString& report, const QList<Planned>& planned)
{
    // "-" means standard output, which can clash with no file.
    if (report == QLatin1String("-"))
        return {};
    const QFileInfo info(report);
    if (info.exists() && !info.isFile())
        return {};
    // Compared by RunPlan's file key on both sides, so the report is matched against every
    // document and every template the same way.
    const QString key = RunPlan::fileKey(report);
    for (const Planned& p : planned) {
        if (RunPlan::fileKey(p.request.document) == key)
            return QStringLiteral("the report \"%1\" would replace the document \"%2\" of this "
                                  "run; name another file")
                .arg(report, p.request.document);
        if (RunPlan::fileKey(p.request.target) == key)
            return QStringLiteral("the report \"%1\" is the template of \"%2\" in this run; "
                                  "name another file")
                .arg(report, p.request.document);
    }
    return {};
}

// Shared by all worker threads. The referenced options, plan, converter, report and progress are
// owned by convertCommand and outlive every thread.
struct Run {
    Run(const CliOptions& o, const QList<Planned>& p, Converter& c, ReportWriter& r, Progress& g)
        : options(o), planned(p), converter(c), report(r), progress(g)
    {
    }

    const CliOptions& options;
    const QList<Planned>& planned;
    Converter& converter;
    ReportWriter& report;
    Progress& progress;

    // Each fetch_add hands one plan index to exactly one thread.
    std::atomic<qsizetype> next{0};
    // Guards running and results, which are read by the main thread's wait loop.
    std::mutex mutex;
    std::condition_variable changed;
    // Worker threads still in work(); set before any thread starts, so the wait loop cannot see
    // zero early.
    int running = 0;
    QList<DocumentResult> results;

    DocumentResult convert(const Planned& p, bool& stopped);
    void work();
};

// stopped is set from the outcome, so the caller can tell a conversion that never began from a
// finished one.
DocumentResult Run::convert(const Planned& p, bool& stopped)
{
    QElapsedTimer timer;
    timer.start();
    DocumentResult result;
    result.path = p.request.document;
    result.templatePath = p.request.target;
    // A skipped document returns before the converter is called and before its time is taken.
    if (p.skip) {
        result.status = Status::Skipped;
        result.skipReason = QStringLiteral("the template exists");
        return result;
    }

    ConversionRequest request = p.request;
    // Folders are made only for a real run with --output-dir and a request not already refused.
    // Otherwise they are not needed, or the refusal stands.
    if (!options.outputDir.isEmpty() && !options.dryRun && request.refusal.isEmpty()) {
        // Entered name by name, never through a link: a link there is reported where the
        // template would have been saved.
        // Names in UTF-8: the file system's own bytes on Unix, and what the folders below
        // take on Windows.
        const std::string problem =
            makeFoldersBelow(QDir::toNativeSeparators(options.outputDir).toUtf8().toStdString(),
                             p.folderBelow.toUtf8().toStdString());
        // A non-empty string describes why the folders could not be made; it becomes a refusal, so
        // the converter reports the failure instead of writing.
        if (!problem.empty())
            request.refusal = QStringLiteral("Cannot write \"%1\": %2.")
                                  .arg(request.target, QString::fromUtf8(problem.c_str()));
    }

    DiscardingSink sink;
    ConversionOutcome outcome;
    {
        ScopedErrorReportSink scoped(sink);
        outcome = converter.convert(request);
    }
    stopped = outcome.stopped;
    result.templatePath = outcome.templatePath;
    result.engine = engineName(outcome.engine);
    result.officeUnavailable = outcome.officeUnavailable;
    result.notes = outcome.notes;
    if (outcome.failed()) {
        result.failures.append(
            {QString::fromLatin1(location::DoItByFile), outcome.step, outcome.description});
        // A copy, so that only the failure code sees the changed kind; the result keeps the
        // outcome as given.
        ConversionOutcome judged = outcome;
        // A folder under the output folder that could not be entered is no collision.
        if (request.refusal != p.request.refusal)
            judged.kind = FailureKind::Other;
        result.error = failureCode(judged);
    }
    // The document's detected format is worked out only when a report will carry it.
    if (!options.report.isEmpty())
        result.format = detectedFormat(request.document);
    // A failure outranks a dry run, so a refused dry-run document counts as failed.
    result.status = outcome.failed() ? Status::Failed
                    : options.dryRun ? Status::DryRun
                                     : Status::Converted;
    result.milliseconds = timer.elapsed();
    return result;
}

void Run::work()
{
    for (;;) {
        // Checked before each new document, so an interrupt lets the conversion in hand finish but
        // starts none after it.
        if (interrupted())
            break;
        const qsizetype index = next.fetch_add(1);
        // Past the end the thread stops; the index keeps rising harmlessly in the other threads.
        if (index >= planned.size())
            break;
        const Planned& p = planned.at(index);
        progress.started(p.request.document);
        bool stopped = false;
        const DocumentResult result = convert(p, stopped);
        // Stopped while it waited for the office program: it never started.
        if (stopped)
            break;
        report.write(result);
        progress.finished(result);
        // Only the append needs the lock; report and progress are called before it.
        std::lock_guard lock(mutex);
        results.append(result);
    }
    // The last decrement and the notify wake the main thread's wait loop without waiting out its
    // 250 ms.
    std::lock_guard lock(mutex);
    --running;
    changed.notify_all();
}

} // namespace

// The checks run in order: option misuse, then missing paths, the plan, the report, and the output
// folder. Each returns the usage status before any conversion starts.
int convertCommand(const CliOptions& options, const QStringList& unreadable)
{
    Summary summary;
    // value(0) gives an empty name when no path was given, which is neither a folder nor a file.
    if (!options.output.isEmpty() && QFileInfo(options.paths.value(0)).isDir()) {
        printError(QStringLiteral("--output names the template of one document, and \"%1\" is "
                                  "a folder; use --output-dir")
                       .arg(options.paths.value(0)));
        return exitcode::Usage;
    }
    if (!options.output.isEmpty() && sameFile(options.output, options.paths.value(0))) {
        printError(QStringLiteral("--output names the document itself, which is never replaced"));
        return exitcode::Usage;
    }
    FoundDocuments found;
    if (!collect(options, unreadable, found, summary))
        return exitcode::Usage;

    // Every template is worked out before anything is written.
    const QList<Planned> planned = planRun(options, found.documents);

    ReportWriter report;
    if (!options.report.isEmpty()) {
        if (const QString conflict = reportConflict(options.report, planned); !conflict.isEmpty()) {
            printError(conflict);
            return exitcode::Usage;
        }
        const QString error = report.open(options.report);
        if (!error.isEmpty()) {
            printError(error);
            return exitcode::Usage;
        }
    }
    // mkpath also makes missing parent folders; a dry run writes nothing, so nothing is made.
    if (!options.outputDir.isEmpty() && !options.dryRun && !QDir().mkpath(options.outputDir)) {
        printError(QStringLiteral("cannot make the output folder \"%1\"").arg(options.outputDir));
        return exitcode::Usage;
    }

    Converter::Setup setup;
    // With a lazy start, a run where every document converts natively need not start the office
    // program.
    setup.start = Converter::OfficeStart::Lazy;
    setup.parallel = options.jobs;
    // A negative --timeout is clamped to zero seconds.
    setup.timeLimit = std::chrono::seconds(std::max(0, options.timeoutSeconds));
    Converter converter(setup);

    const Progress::Mode mode = options.quiet        ? Progress::Mode::Quiet
                                : stderrIsTerminal() ? Progress::Mode::Bar
                                                     : Progress::Mode::Lines;
    Progress progress(stderr, mode, options.verbose, static_cast<int>(planned.size()));
    Run run(options, planned, converter, report, progress);

    // Never more threads than documents, and at least one. Example: --jobs 8 with 3 documents
    // gives 3 threads; with no documents, 1 thread finds nothing and ends.
    const int threads =
        static_cast<int>(std::min<qsizetype>(options.jobs, std::max<qsizetype>(planned.size(), 1)));
    int toNative = 0, toOffice = 0;
    // Skipped documents are left out of the engine counts shown at the start.
    for (const Planned& p : planned)
        if (!p.skip)
            ++(converter.expectedEngine(p.request) == ConversionEngine::Office ? toOffice
                                                                               : toNative);
    progress.begin(toNative, toOffice, threads, converter.officePlaces());
    run.running = threads;
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&run] { run.work(); });
    {
        std::unique_lock lock(run.mutex);
        while (run.running > 0) {
            // The timeout makes the loop tick the progress display and look for interrupts about
            // four times a second even when no thread finishes.
            run.changed.wait_for(lock, std::chrono::milliseconds(250));
            // Unlocked so that workers can append results and decrement running while the
            // converter is stopped and progress is drawn.
            lock.unlock();
            // Conversions waiting for the office program give up at once.
            if (interrupted())
                converter.stop();
            progress.tick();
            lock.lock();
        }
    }
    // running reached zero, so every thread has left work(); joining ends the threads before the
    // results are read.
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
            // Failures already printed by the progress display are not listed again in the
            // summary.
            if (!progress.printsFailures())
                summary.failures << failureLine(r);
            break;
        }
        officeUnavailable = officeUnavailable || r.officeUnavailable;
    }
    summary.interrupted = interrupted();
    // Example: 10 planned documents and 7 results after an interrupt leave 3 not started.
    summary.notStarted = static_cast<int>(planned.size() - run.results.size());
    // The new templates reach the disk before the summary counts them as written.
    const QString unflushed = options.dryRun ? QString() : flushNewTemplates();
    if (!unflushed.isEmpty())
        summary.warnings << unflushed;
    // A report that could not be written whole is said once, and the run counts as failed.
    const QString reportFailure = report.finish();
    if (!reportFailure.isEmpty())
        summary.warnings << reportFailure;
    writeText(stderr, summaryText(summary, options.quiet));

    // The status favours an interrupt over a missing office program, and that over failures.
    if (summary.interrupted)
        return exitcode::Interrupted;
    if (officeUnavailable)
        return exitcode::NoOffice;
    if (summary.failed > 0 || !unflushed.isEmpty() || !reportFailure.isEmpty())
        return exitcode::SomeFailed;
    return exitcode::Done;
}

// Paths go to standard output one a line, and all other notes go to standard error, so the list
// can be piped.
int listCommand(const CliOptions& options, const QStringList& unreadable)
{
    Summary summary;
    FoundDocuments found;
    if (!collect(options, unreadable, found, summary))
        return exitcode::Usage;
    // One name a line: a name holding a line break would read as two.
    QString text;
    for (const Document& d : found.documents) {
        // A name holding a line break is left out of the list and counted as a failure.
        if (d.path.contains(QLatin1Char('\n')) || d.path.contains(QLatin1Char('\r'))) {
            summary.failures << shownName(d.path) +
                                    QStringLiteral(": the name holds a line break, which a list "
                                                   "of one name a line cannot show");
            ++summary.failed;
            continue;
        }
        text += d.path + QLatin1Char('\n');
    }
    writeText(stdout, text);
    QString notes;
    for (const QString& line : summary.failures)
        notes += QStringLiteral("failed: ") + line + QLatin1Char('\n');
    // --quiet hides the left-out note and the warnings, but never the failures.
    if (!options.quiet && !summary.leftOut.isEmpty())
        notes += QStringLiteral("note: ") + summary.leftOut + QLatin1Char('\n');
    if (!options.quiet)
        for (const QString& line : summary.warnings)
            notes += QStringLiteral("warning: ") + line + QLatin1Char('\n');
    writeText(stderr, notes);
    return summary.failed > 0 ? exitcode::SomeFailed : exitcode::Done;
}

int checkCommand()
{
    // The office program exactly as convert finds it.
    const OfficeStatus status = probeOffice(ProbeDetail::WithVersion);
    QString places;
    // The program line appears when a program was found or a reason was given, with "not found"
    // standing in for an empty name.
    if (!status.program.isEmpty() || !status.reason.isEmpty())
        places += QStringLiteral("program: %1\n")
                      .arg(status.program.isEmpty() ? QStringLiteral("not found")
                                                    : QDir::toNativeSeparators(status.program));
    if (!status.profiles.isEmpty())
        places += QStringLiteral("workers' profiles: %1\n")
                      .arg(QDir::toNativeSeparators(status.profiles));
    // Which documents need the office program at all: the same rules the converter routes by.
    const QString engines =
        QStringLiteral("native (no office program): Word 97-2003 documents to .dot; Word 2007+ "
                       "documents and templates without macros to .dotx\n"
                       "office program: every other conversion (RTF, OpenDocument, Word 6.0/95, "
                       "macro-enabled packages, Word 97-2003 documents to .dotx, Word 2007+ "
                       "documents to .dot, other files)\n");
    // The product is named in parentheses when it is known even though it cannot be started; the
    // reason, places and engine rules follow.
    if (!status.available) {
        writeText(stdout,
                  QStringLiteral("office: none can be started%1\n%2\n%3%4")
                      .arg(status.product.isEmpty() ? QString()
                                                    : QStringLiteral(" (%1)").arg(status.product),
                           status.reason, places, engines));
        return exitcode::NoOffice;
    }
    QString text = QStringLiteral("office: %1").arg(status.product);
    if (!status.version.isEmpty())
        text += QLatin1Char(' ') + status.version;
    text += QLatin1Char('\n') + places + engines;
    // The note is only added when the office program is available.
    if (IsWordRunning())
        text += QStringLiteral("note: %1 is open for this user; conversions run in an instance "
                               "of their own\n")
                    .arg(status.product);
    writeText(stdout, text);
    return exitcode::Done;
}

int runCli(const QStringList& arguments, const QStringList& unreadable)
{
    // hardware_concurrency may return 0, so the default for --jobs is at least 1.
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
        writeText(stdout, usageText());
        return exitcode::Done;
    case Command::Version:
        writeText(stdout,
                  QStringLiteral("quillore-cli %1\n").arg(QStringLiteral(QUILLORE_VERSION)));
        return exitcode::Done;
    case Command::Check:
        return checkCommand();
    case Command::List:
        return listCommand(options, unreadable);
    case Command::Convert:
        // Only convert defers interrupts, because only it checks the flag between documents and
        // writes a summary.
        deferInterrupts();
        return convertCommand(options, unreadable);
    }
    // Reached only by a command value outside the enum.
    return exitcode::Usage;
}

} // namespace quillore::cli
