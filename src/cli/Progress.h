#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>

#include <QString>
#include <QStringList>

#include "cli/Report.h"

namespace quillore::cli {

// What a run holds for one engine, for the time left: the documents planned for it, those of
// them done, and the seconds they took.
struct EngineTally {
    int planned = 0;
    int done = 0;
    double seconds = 0;
};

// The seconds a run has left: each engine's documents still to do at the mean time of those it
// has done, shared among the conversions that run at once (threads), of which at most
// officePlaces are office conversions. Nothing while an engine with documents left has
// finished none: documents of one kind say nothing about the other's.
std::optional<double> estimateSecondsLeft(const EngineTally& native, const EngineTally& office,
                                          int threads, int officePlaces);

// What a run tells on standard error while it goes: a bar on a terminal (done/total,
// failures, the current document, rate, time left), plain lines elsewhere.
class Progress {
public:
    enum class Mode {
        Bar,   // a terminal: one line redrawn in place
        Lines, // a file or a pipe: a line for each failure, and every ten seconds how far
        Quiet, // failures only, at the end
    };

    Progress(std::FILE* out, Mode mode, bool verbose, int total);

    // The run starts: how many documents go to each engine and how many conversions run at
    // once (for the time left); shows the bar, or the first progress line.
    void begin(int nativeDocuments, int officeDocuments, int threads, int officePlaces);

    // Safe from any thread.
    void started(const QString& path);
    void finished(const DocumentResult& result);
    // Redraws the bar or prints the periodic line when due; from the waiting thread.
    void tick();
    // Clears the bar.
    void end();

    int done() const;
    // Whether each document's failure is printed as it happens (then the summary need not
    // list it again).
    bool printsFailures() const;

private:
    void drawBar();                      // with m_mutex held
    void printLine(const QString& text); // with m_mutex held
    void printProgressLine();            // with m_mutex held

    std::FILE* m_out;
    Mode m_mode;
    bool m_verbose;
    int m_total;
    int m_done = 0;
    int m_failed = 0;
    EngineTally m_native;
    EngineTally m_office;
    int m_threads = 1;
    int m_officePlaces = 1;
    bool m_planned = false;
    QString m_current;
    bool m_barShown = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastLine;
    mutable std::mutex m_mutex;
};

struct Summary {
    int converted = 0;
    int skipped = 0;
    int failed = 0;
    int dryRun = 0;
    int notStarted = 0; // left by an interrupt
    bool interrupted = false;
    QStringList failures; // "path: step N: description"; names that cannot be carried
    QStringList warnings; // the folder scanner's own reports
    QString leftOut;      // what --ext left out of the folders given, and how to take it
};

// The summary at the end of a run.
QString summaryText(const Summary& summary, bool quiet);

// "path: step N: description" for the document's first report.
QString failureLine(const DocumentResult& result);

} // namespace quillore::cli
