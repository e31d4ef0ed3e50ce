/*
 * Counts the documents of a run and writes how far it has got to a stream, in one of three modes.
 * Conversion threads call started and finished, the waiting thread calls tick, and each of these
 * takes m_mutex, so the private drawing helpers run with it held. begin must come first for a time
 * left to appear; until then the bar shows "--:--". finished adds each document's time to its
 * engine's tally, and estimateSecondsLeft turns the two tallies into the time left. A printed line
 * first clears a drawn bar, so the two never share a line.
 */
#include "cli/Progress.h"

#include <algorithm>

#include "platform/Console.h"

namespace quillore::cli {

namespace {

using Clock = std::chrono::steady_clock;

QString duration(double seconds)
{
    // Rounded to whole seconds: 3725.4 gives "1:02:05". Below an hour the minutes are not padded,
    // so 65 gives "1:05".
    const auto s = static_cast<long long>(seconds + 0.5);
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(s / 3600)
            .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
            .arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

std::optional<double> estimateSecondsLeft(const EngineTally& native, const EngineTally& office,
                                          int threads, int officePlaces)
{
    double all = 0;      // seconds of conversion left, on any engine
    double inOffice = 0; // of them, those that need an office place
    // Example: native planned 10, done 4 in 8 s leaves 6 × 2 = 12 s. Office planned 5, done 1 in
    // 20 s leaves 4 × 20 = 80 s. With 4 threads and 1 place the result is max(92/4, 80/1) = 80 s.
    for (const EngineTally* tally : {&native, &office}) {
        // More done than planned counts as nothing left. An engine with nothing left adds nothing,
        // and when both engines have nothing left the result is 0.
        const int left = std::max(0, tally->planned - tally->done);
        if (left == 0)
            continue;
        if (tally->done == 0)
            return std::nullopt;
        const double work = left * tally->seconds / tally->done;
        all += work;
        if (tally == &office)
            inOffice = work;
    }
    // The larger of two bounds: all threads busy, or the office places as the bottleneck. max(1,
    // …) keeps a count of zero from dividing by zero.
    return std::max(all / std::max(1, threads), inOffice / std::max(1, officePlaces));
}

Progress::Progress(std::FILE* out, Mode mode, bool verbose, int total)
    : m_out(out), m_mode(mode), m_verbose(verbose), m_total(total), m_start(Clock::now()),
      m_lastLine(m_start)
{
}

bool Progress::printsFailures() const
{
    return m_mode != Mode::Quiet;
}

void Progress::begin(int nativeDocuments, int officeDocuments, int threads, int officePlaces)
{
    std::lock_guard lock(m_mutex);
    m_native.planned = nativeDocuments;
    m_office.planned = officeDocuments;
    m_threads = threads;
    m_officePlaces = officePlaces;
    m_planned = true;
    // Verbose line mode prints a line for each document, so it gets no periodic progress line.
    if (m_mode == Mode::Bar)
        drawBar();
    else if (m_mode == Mode::Lines && !m_verbose)
        printProgressLine();
}

int Progress::done() const
{
    std::lock_guard lock(m_mutex);
    return m_done;
}

void Progress::started(const QString& path)
{
    std::lock_guard lock(m_mutex);
    m_current = path;
}

void Progress::printLine(const QString& text)
{
    if (m_barShown) {
        // A carriage return and erase-to-end-of-line wipe the bar so the text starts at column
        // one. The next drawBar draws the bar again below it.
        writeText(m_out, QStringLiteral("\r\033[K"));
        m_barShown = false;
    }
    writeText(m_out, text + QLatin1Char('\n'));
}

void Progress::finished(const DocumentResult& result)
{
    std::lock_guard lock(m_mutex);
    ++m_done;
    if (result.status == Status::Failed)
        ++m_failed;
    // An engine other than "office" or "native" counts only toward done and failed.
    EngineTally* tally = result.engine == QLatin1String("office")   ? &m_office
                         : result.engine == QLatin1String("native") ? &m_native
                                                                    : nullptr;
    // Skipped documents add neither a count nor seconds, so the mean time is that of the
    // conversions that ran.
    if (tally && result.status != Status::Skipped) {
        ++tally->done;
        tally->seconds += result.milliseconds / 1000.0;
    }
    if (m_mode == Mode::Quiet)
        return;
    if (m_verbose) {
        QString text = QStringLiteral("[%1/%2] %3 %4")
                           .arg(m_done)
                           .arg(m_total)
                           .arg(statusName(result.status), result.path);
        // The first report of a failed document goes on its line. A converted document shows its
        // template, engine and time when it has a template path.
        if (result.status == Status::Failed)
            text += QStringLiteral(": step %1: %2")
                        .arg(result.failures.value(0).step)
                        .arg(result.failures.value(0).description);
        else if (!result.templatePath.isEmpty())
            text += QStringLiteral(" -> %1 (%2, %3 ms)")
                        .arg(result.templatePath, result.engine)
                        .arg(result.milliseconds);
        printLine(text);
    } else if (result.status == Status::Failed) {
        printLine(QStringLiteral("failed: ") + failureLine(result));
    }
    // Drawn again after every finished document, since printLine may have cleared the bar.
    if (m_mode == Mode::Bar)
        drawBar();
}

void Progress::tick()
{
    std::lock_guard lock(m_mutex);
    if (m_mode == Mode::Bar) {
        drawBar();
    } else if (m_mode == Mode::Lines && !m_verbose &&
               Clock::now() - m_lastLine >= std::chrono::seconds(10)) {
        printProgressLine();
    }
}

void Progress::printProgressLine()
{
    m_lastLine = Clock::now();
    const double elapsed = std::chrono::duration<double>(Clock::now() - m_start).count();
    // The rate is 0 until any time has passed.
    const double rate = elapsed > 0 ? m_done / elapsed : 0;
    printLine(QStringLiteral("progress: %1/%2 done, %3 failed, %4 documents/s")
                  .arg(m_done)
                  .arg(m_total)
                  .arg(m_failed)
                  .arg(rate, 0, 'f', 1));
}

void Progress::drawBar()
{
    const int columns = terminalColumns();
    const double elapsed = std::chrono::duration<double>(Clock::now() - m_start).count();
    const double rate = elapsed > 0 ? m_done / elapsed : 0;
    QString left = QStringLiteral("--:--");
    const std::optional<double> seconds =
        m_planned ? estimateSecondsLeft(m_native, m_office, m_threads, m_officePlaces)
                  : std::nullopt;
    if (seconds)
        left = duration(*seconds);
    const int BarWidth = 20;
    // Example: 12 of 50 done fills 12 × 20 / 50 = 4 cells. A total of 0 shows a full bar.
    const int filled = m_total > 0 ? m_done * BarWidth / m_total : BarWidth;
    QString text =
        QStringLiteral("[%1%2] %3/%4 %5 failed %6/s %7 left ")
            .arg(QString(filled, QLatin1Char('#')), QString(BarWidth - filled, QLatin1Char('.')))
            .arg(m_done)
            .arg(m_total)
            .arg(m_failed)
            .arg(rate, 0, 'f', 1)
            .arg(left);
    // One column is left free so the line never wraps. The current path gets what room remains; a
    // longer path keeps its end behind "...", e.g. room 10 keeps the last 7 characters.
    const qsizetype room = columns - 1 - text.size();
    if (room > 3) {
        QString current = m_current;
        if (current.size() > room)
            current = QStringLiteral("...") + current.right(room - 3);
        text += current;
    }
    // Cut to the width even when the fixed part alone is too long for the terminal.
    writeText(m_out, QStringLiteral("\r\033[K") + text.left(columns - 1));
    m_barShown = true;
}

void Progress::end()
{
    std::lock_guard lock(m_mutex);
    // Leaves the cursor at the start of an empty line for the summary.
    if (m_barShown)
        writeText(m_out, QStringLiteral("\r\033[K"));
    m_barShown = false;
}

QString failureLine(const DocumentResult& result)
{
    // A result without reports gives its path alone.
    if (result.failures.isEmpty())
        return result.path;
    return QStringLiteral("%1: step %2: %3")
        .arg(result.path)
        .arg(result.failures.first().step)
        .arg(result.failures.first().description);
}

QString summaryText(const Summary& s, bool quiet)
{
    QString text;
    // Quiet keeps only the failure lines; the counts, the note and the warnings are dropped.
    if (!quiet) {
        text += QStringLiteral("converted %1, skipped %2, failed %3")
                    .arg(s.converted)
                    .arg(s.skipped)
                    .arg(s.failed);
        if (s.dryRun > 0)
            text += QStringLiteral(", dry run %1 (nothing written)").arg(s.dryRun);
        if (s.interrupted)
            text += QStringLiteral("; interrupted: %1 not started").arg(s.notStarted);
        text += QLatin1Char('\n');
    }
    for (const QString& line : s.failures)
        text += QStringLiteral("failed: ") + line + QLatin1Char('\n');
    if (!quiet && !s.leftOut.isEmpty())
        text += QStringLiteral("note: ") + s.leftOut + QLatin1Char('\n');
    if (!quiet)
        for (const QString& line : s.warnings)
            text += QStringLiteral("warning: ") + line + QLatin1Char('\n');
    return text;
}

} // namespace quillore::cli
