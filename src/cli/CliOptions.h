#pragma once

#include <QString>
#include <QStringList>

namespace quillore::cli {

enum class Command { Convert, List, Check, Help, Version };

// The office program's time limit for one document unless --timeout says otherwise.
inline constexpr int DefaultTimeoutSeconds = 300;

struct CliOptions {
    Command command = Command::Help;
    QStringList paths;
    QString to; // "dot" or "dotx"
    QStringList extensions{QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("rtf"),
                           QStringLiteral("odt")};
    QString outputDir;
    QString output; // the template of the one document given; empty: placed as usual
    bool skipExisting = false;
    int jobs = 1;
    int timeoutSeconds = DefaultTimeoutSeconds;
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

// The text of --help, with every option's default.
QString usageText();

} // namespace quillore::cli
