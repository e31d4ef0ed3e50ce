#include "cli/CliOptions.h"

#include <optional>

namespace quillore::cli {

namespace {

struct OptionSpec {
    const char* name;
    bool takesValue;
    bool forConvert;
    bool forList;
};

const OptionSpec Specs[] = {
    {"--to", true, true, false},         {"--ext", true, true, true},
    {"--output-dir", true, true, false}, {"--skip-existing", false, true, false},
    {"--jobs", true, true, false},       {"--timeout", true, true, false},
    {"--dry-run", false, true, false},   {"--report", true, true, false},
    {"--shard", true, true, true},       {"--quiet", false, true, true},
    {"--verbose", false, true, true},
};

const OptionSpec* findSpec(const QString& name)
{
    for (const OptionSpec& spec : Specs)
        if (name == QLatin1String(spec.name))
            return &spec;
    return nullptr;
}

std::optional<int> positiveNumber(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1)
        return std::nullopt;
    return value;
}

QString commandName(Command command)
{
    switch (command) {
    case Command::Convert:
        return QStringLiteral("convert");
    case Command::List:
        return QStringLiteral("list");
    case Command::Check:
        return QStringLiteral("check");
    default:
        return {};
    }
}

// Applies one option's value; returns the usage error, or nothing.
QString apply(CliOptions& o, const QString& name, const QString& value)
{
    if (name == QLatin1String("--to")) {
        if (value != QLatin1String("dot") && value != QLatin1String("dotx"))
            return QStringLiteral("--to takes dot or dotx, not \"%1\"").arg(value);
        o.to = value;
    } else if (name == QLatin1String("--ext")) {
        QStringList extensions;
        for (QString e : value.split(QLatin1Char(','))) {
            if (e.isEmpty())
                return QStringLiteral("--ext has an empty extension in \"%1\"").arg(value);
            extensions << e;
        }
        o.extensions = extensions;
    } else if (name == QLatin1String("--output-dir")) {
        if (value.isEmpty())
            return QStringLiteral("--output-dir needs a folder");
        o.outputDir = value;
    } else if (name == QLatin1String("--jobs")) {
        const auto n = positiveNumber(value);
        if (!n)
            return QStringLiteral("--jobs takes a whole number of 1 or more, not \"%1\"")
                .arg(value);
        o.jobs = *n;
    } else if (name == QLatin1String("--timeout")) {
        const auto n = positiveNumber(value);
        if (!n)
            return QStringLiteral("--timeout takes a whole number of seconds (1 or more), not "
                                  "\"%1\"")
                .arg(value);
        o.timeoutSeconds = *n;
    } else if (name == QLatin1String("--report")) {
        if (value.isEmpty())
            return QStringLiteral("--report needs a file name, or - for standard output");
        o.report = value;
    } else if (name == QLatin1String("--shard")) {
        const QStringList parts = value.split(QLatin1Char('/'));
        const auto k = parts.size() == 2 ? positiveNumber(parts[0]) : std::nullopt;
        const auto n = parts.size() == 2 ? positiveNumber(parts[1]) : std::nullopt;
        if (!k || !n || *k > *n)
            return QStringLiteral("--shard takes K/N with 1 <= K <= N, not \"%1\"").arg(value);
        o.shardIndex = *k;
        o.shardCount = *n;
    } else if (name == QLatin1String("--skip-existing")) {
        o.skipExisting = true;
    } else if (name == QLatin1String("--dry-run")) {
        o.dryRun = true;
    } else if (name == QLatin1String("--quiet")) {
        o.quiet = true;
    } else if (name == QLatin1String("--verbose")) {
        o.verbose = true;
    }
    return {};
}

} // namespace

ParsedCommandLine parseCommandLine(const QStringList& arguments, int defaultJobs)
{
    ParsedCommandLine result;
    CliOptions& o = result.options;
    o.jobs = defaultJobs > 0 ? defaultJobs : 1;
    if (arguments.isEmpty()) {
        result.error = QStringLiteral("no command given (convert, list or check)");
        return result;
    }
    const QString first = arguments.first();
    if (first == QLatin1String("--help") || first == QLatin1String("-h") ||
        first == QLatin1String("help")) {
        o.command = Command::Help;
        return result;
    }
    if (first == QLatin1String("--version")) {
        o.command = Command::Version;
        return result;
    }
    if (first == QLatin1String("convert"))
        o.command = Command::Convert;
    else if (first == QLatin1String("list"))
        o.command = Command::List;
    else if (first == QLatin1String("check"))
        o.command = Command::Check;
    else {
        result.error =
            first.startsWith(QLatin1Char('-'))
                ? QStringLiteral("the command comes first (convert, list or check), "
                                 "before \"%1\"")
                      .arg(first)
                : QStringLiteral("unknown command \"%1\" (convert, list or check)").arg(first);
        return result;
    }

    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString arg = arguments.at(i);
        if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            o.paths << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            o.command = Command::Help;
            return result;
        }
        QString name = arg;
        std::optional<QString> value;
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        if (arg.startsWith(QLatin1String("--")) && eq > 0) {
            name = arg.left(eq);
            value = arg.mid(eq + 1);
        }
        const OptionSpec* spec = findSpec(name);
        if (!spec) {
            result.error = QStringLiteral("unknown option \"%1\"").arg(name);
            return result;
        }
        if ((o.command == Command::Convert && !spec->forConvert) ||
            (o.command == Command::List && !spec->forList) || o.command == Command::Check) {
            result.error =
                QStringLiteral("%1 does not apply to %2").arg(name, commandName(o.command));
            return result;
        }
        if (spec->takesValue && !value) {
            if (i + 1 >= arguments.size()) {
                result.error = QStringLiteral("%1 needs a value").arg(name);
                return result;
            }
            value = arguments.at(++i);
        } else if (!spec->takesValue && value) {
            result.error = QStringLiteral("%1 takes no value").arg(name);
            return result;
        }
        const QString error = apply(o, name, value.value_or(QString()));
        if (!error.isEmpty()) {
            result.error = error;
            return result;
        }
    }

    if (o.quiet && o.verbose)
        result.error = QStringLiteral("--quiet and --verbose exclude each other");
    else if (o.command == Command::Check && !o.paths.isEmpty())
        result.error = QStringLiteral("check takes no paths");
    else if (o.command != Command::Check && o.paths.isEmpty())
        result.error = QStringLiteral("%1 needs at least one PATH").arg(commandName(o.command));
    else if (o.command == Command::Convert && o.to.isEmpty())
        result.error = QStringLiteral("convert needs --to dot or --to dotx");
    return result;
}

QString usageText()
{
    return QStringLiteral(
        "Usage:\n"
        "  quillore-cli convert --to dot|dotx [options] PATH...\n"
        "  quillore-cli list [--ext EXT[,EXT...]] [--shard K/N] PATH...\n"
        "  quillore-cli check\n"
        "  quillore-cli --help | --version\n"
        "\n"
        "Re-saves documents as Word templates. Each PATH is a document, or a folder whose\n"
        "whole tree is searched for documents with the given extensions.\n"
        "\n"
        "Commands:\n"
        "  convert   convert the documents into templates\n"
        "  list      print the documents convert would take, one per line\n"
        "  check     say which office program would be used, its version, or why none\n"
        "\n"
        "Options:\n"
        "  --to dot|dotx         the template format (required for convert)\n"
        "  --ext EXT[,EXT...]    extensions to take from folders; * for every file\n"
        "                        (default doc,docx,rtf,odt)\n"
        "  --output-dir DIR      write templates under DIR, mirroring each document's path\n"
        "                        below the folder given (default: beside the document)\n"
        "  --skip-existing       leave documents whose template already exists\n"
        "  --jobs N              conversions in parallel (default: the number of cores)\n"
        "  --timeout SECONDS     time limit per document for the office program\n"
        "  --dry-run             everything but writing\n"
        "  --report FILE         one JSON object per document, - for standard output\n"
        "  --shard K/N           only the documents in shard K of N (1 <= K <= N)\n"
        "  --quiet               print only failures\n"
        "  --verbose             print a line for every document\n"
        "\n"
        "Exit status: 0 all converted (or skipped by request), 1 some failed, 2 bad usage or\n"
        "a path that does not exist, 3 a document needs an office program and none can be\n"
        "started, 130 interrupted.\n");
}

} // namespace quillore::cli
