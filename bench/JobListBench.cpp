// Adds rows to the real job list the way "Add All Word Doc Files In Folder" does (one
// AddFileToList a file, the list shown, events handled once the rows are in), then asks
// IsInList once and reads every row back.
// Prints the time of each step and the process's peak memory, against a QStringList of the
// same paths and the memory before the rows came:
//   quillore_joblist_bench [ROWS]      (default 100000; runs offscreen unless told otherwise)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

#include <QApplication>
#include <QStringList>

#include "gui/Form1.h"
#include "gui/ListView1.h"

namespace {

double peakMiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

class Clock {
public:
    double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

void line(const char* what, double seconds)
{
    std::printf("  %-46s %10.3f s\n", what, seconds);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    if (rows < 1) {
        std::fprintf(stderr, "usage: %s [ROWS]\n", argv[0]);
        return 2;
    }

    // The real window, not loaded: its list is what the commands fill.
    quillore::Form1 window;
    quillore::ListView1& list = window.jobList();
    list.addColumn(QStringLiteral("Files"));
    window.show();
    QApplication::processEvents();
    const double before = peakMiB();

    // Paths shaped like the scan's: a folder a few levels down, ten files in each.
    QStringList paths;
    paths.reserve(rows);
    for (int i = 0; i < rows; ++i)
        paths << QStringLiteral("/home/user/Documents/Projects/d%1/e%2/file%3.doc")
                     .arg(i / 1000)
                     .arg(i / 10 % 100)
                     .arg(i % 10);
    const double withPaths = peakMiB();

    // The baseline: the same paths appended to a plain QStringList, each a string of its own.
    Clock baselineClock;
    QStringList plain;
    for (const QString& path : paths)
        plain.append(QString(path.constData(), path.size()));
    const double baselineTime = baselineClock.seconds();
    const double withPlain = peakMiB();

    // The command adds a folder's files without yielding in between (its yields come in the
    // walk before), so the window lays the rows out when the command is done.
    Clock addClock;
    for (const QString& path : paths) {
        // A string of its own, as the scan hands over a path it has just built.
        list.AddFileToList(QString(path.constData(), path.size()));
    }
    const double addTime = addClock.seconds();
    Clock showClock;
    QApplication::processEvents();
    const double showTime = showClock.seconds();
    const double withRows = peakMiB();

    Clock findClock;
    const bool found = list.IsInList(QStringLiteral("/home/user/Documents/not/in/the/list.doc"));
    const double findTime = findClock.seconds();

    Clock readClock;
    qsizetype characters = 0;
    for (int row = 1; row <= list.rowCount(); ++row)
        characters += list.rowText(row).size();
    const double readTime = readClock.seconds();

    qsizetype expected = 0;
    for (const QString& path : paths)
        expected += path.size();
    if (list.rowCount() != rows || found || characters != expected) {
        std::fprintf(stderr, "the list does not hold the rows it was given\n");
        return 1;
    }

    std::printf("Job list: %d rows added to the real list view (%s, shown)\n", rows,
                qPrintable(QGuiApplication::platformName()));
    line("QStringList append of the same paths (baseline)", baselineTime);
    line("AddFileToList, every row", addTime);
    line("then laying out and painting the list", showTime);
    line("IsInList, once (a path not in the list)", findTime);
    line("rowText of every row", readTime);
    std::printf("  Peak memory (ru_maxrss):\n");
    std::printf("    before the rows:                       %8.1f MiB\n", before);
    std::printf("    with the paths built:                  %8.1f MiB  (+%.1f MiB)\n", withPaths,
                withPaths - before);
    std::printf(
        "    with their copies in a QStringList:    %8.1f MiB  (+%.1f MiB, %.0f bytes a path)\n",
        withPlain, withPlain - withPaths, (withPlain - withPaths) * 1048576.0 / rows);
    std::printf(
        "    with the rows in the list:             %8.1f MiB  (+%.1f MiB, %.0f bytes a row)\n",
        withRows, withRows - withPlain, (withRows - withPlain) * 1048576.0 / rows);
    std::printf("  Ratios:\n");
    std::printf("    AddFileToList / QStringList append:    %8.1f x\n", addTime / baselineTime);
    std::printf("    (AddFileToList + layout) / append:     %8.1f x\n",
                (addTime + showTime) / baselineTime);
    std::printf("    list memory / QStringList memory:      %8.1f x\n",
                (withRows - withPlain) / std::max(withPlain - withPaths, 0.1));
    return 0;
}
