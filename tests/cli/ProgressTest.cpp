/*
 * Checks the command line's progress reporting in two ways. One test traces table cases through
 * estimateSecondsLeft, which predicts the time left from each engine's own finished documents. The
 * other drives a Progress through begin, then started and finished for each document, then end,
 * appends the run's summary to the same stream and reads everything back. Its output goes to a
 * temporary file, so the stream is not a terminal and only plain lines are written.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "cli/Progress.h"
#include "support/QtPrinters.h"

using namespace quillore::cli;

TEST(CliProgress, TimeLeftComesFromEachEnginesOwnDocumentsOrIsNotGuessed)
{
    // Each tally reads as documents planned, documents finished and seconds spent on the finished
    // ones. So office {10, 2, 8.0} leaves 8 documents at 4 s each, and 32 s over 2 places gives
    // 16. With no finished office document, nothing is known of its speed, and the answer is
    // nullopt rather than a guess.
    const struct {
        const char* name;
        EngineTally native, office;
        int threads, places;
        std::optional<double> seconds;
    } cases[] = {
        // Quick native documents went first: nothing is known of the office's yet.
        {"office not started", {100, 100, 1.0}, {10, 0, 0}, 2, 2, std::nullopt},
        {"nothing done", {5, 0, 0}, {0, 0, 0}, 1, 1, std::nullopt},
        {"office left", {100, 100, 1.0}, {10, 2, 8.0}, 2, 2, 16.0}, // 8 x 4 s over 2 places
        {"both left, threads bind", {20, 10, 1.0}, {4, 1, 2.0}, 4, 4, (10 * 0.1 + 3 * 2.0) / 4},
        {"both left, one office place binds", {20, 10, 1.0}, {4, 1, 2.0}, 4, 1, 3 * 2.0},
        {"all done", {3, 3, 1.0}, {2, 2, 5.0}, 2, 1, 0.0},
        {"an engine with nothing planned", {0, 0, 0}, {4, 2, 6.0}, 1, 1, 6.0},
    };
    // In "both left", native leaves 10 at 0.1 s and office leaves 3 at 2.0 s, giving 7 s over 4
    // threads, or 1.75. With one office place, the 6 s of office work is the larger figure and
    // wins.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> seconds =
            estimateSecondsLeft(c.native, c.office, c.threads, c.places);
        // Presence is asserted first, so the dereference below only runs when both sides hold a
        // value.
        ASSERT_EQ(seconds.has_value(), c.seconds.has_value());
        if (seconds) {
            EXPECT_NEAR(*seconds, *c.seconds, 1e-9);
        }
    }
}

namespace {

// What a run's progress writes when standard error is not a terminal.
QString linesOf(Progress::Mode mode, const QList<DocumentResult>& results, bool quiet)
{
    // A temporary file stands in for standard error. It is not a terminal, so Progress writes
    // whole lines instead of redrawing one.
    std::FILE* out = std::tmpfile();
    Progress progress(out, mode, false, static_cast<int>(results.size()));
    progress.begin(static_cast<int>(results.size()), 0, 1, 1);
    Summary summary;
    for (const DocumentResult& result : results) {
        progress.started(result.path);
        progress.finished(result);
        if (result.status == Status::Failed) {
            ++summary.failed;
            // A failure goes into the summary only when Progress did not already print it as it
            // came, so the combined text holds each failure once.
            if (!progress.printsFailures())
                summary.failures << failureLine(result);
        } else {
            ++summary.converted;
        }
    }
    progress.end();
    // The summary is written into the same stream after end(), just as a run would print it last.
    const QByteArray end = summaryText(summary, quiet).toLocal8Bit();
    std::fwrite(end.constData(), 1, static_cast<std::size_t>(end.size()), out);
    // The stream must be rewound before it can be read back from its start.
    std::rewind(out);
    QByteArray text;
    char buffer[4096];
    // The loop reads 4096-byte chunks until fread returns 0 at the end of the file.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
        text.append(buffer, static_cast<qsizetype>(n));
    std::fclose(out);
    return QString::fromLocal8Bit(text);
}

} // namespace

TEST(CliProgress, WithoutATerminalAProgressLineStartsAndEachFailureIsPrintedOnce)
{
    auto result = [](const char* path, Status status) {
        DocumentResult r;
        r.path = path;
        r.status = status;
        r.engine = "native";
        if (status == Status::Failed)
            r.failures << ReportLine{"in DoItByFile ", 102, "The file is damaged"};
        return r;
    };
    const DocumentResult good = result("/d/a.doc", Status::Converted);
    const DocumentResult bad = result("/d/b.doc", Status::Failed);
    const QString failure = "failed: /d/b.doc: step 102: The file is damaged\n";

    const QString lines = linesOf(Progress::Mode::Lines, {good, bad}, false);
    EXPECT_TRUE(lines.startsWith("progress: 0/2 done, 0 failed")) << lines.toStdString();
    EXPECT_EQ(lines.count(failure), 1) << lines.toStdString();
    EXPECT_TRUE(lines.contains("converted 1, skipped 0, failed 1\n")) << lines.toStdString();

    // Quiet prints nothing as it goes: the failures come once, at the end.
    const QString quiet = linesOf(Progress::Mode::Quiet, {good, bad}, true);
    // Quiet progress combined with a quiet summary leaves exactly the one failure line: no
    // progress line and no counts line.
    EXPECT_EQ(quiet, failure);
}
