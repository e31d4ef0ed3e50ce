#pragma once

#include <QString>
#include <QStringList>

namespace quillore::cli {

enum class Command { Convert, List, Check, Help, Version };

struct CliOptions {
    Command command = Command::Help;
    QStringList paths;
    QString to; // "dot" or "dotx"
    QStringList extensions{QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("rtf"),
                           QStringLiteral("odt")};
    QString outputDir;
    bool skipExisting = false;
    int jobs = 1;
    int timeoutSeconds = 0; // 0: the office engine's own limit
    bool dryRun = false;
    QString report;     // a file, "-" for standard output, empty for none
    int shardIndex = 0; // 1..shardCount; 0 when the run is not sharded
    int shardCount = 0;
    bool quiet = false;
    bool verbose = false;
};

struct ParsedCommandLine {
    CliOptions options;
    QString error; // a usage error naming the problem; empty when the line is good
};

// Reads the arguments after the program's name. defaultJobs is what --jobs defaults to.
ParsedCommandLine parseCommandLine(const QStringList& arguments, int defaultJobs);

// The text of --help.
QString usageText();

} // namespace quillore::cli
