/*
 * Turns the command-line tool's arguments into CliOptions and builds its usage text.
 * parseCommandLine reads the command word first. It then walks the remaining arguments, splitting
 * each option into a name and a value and looking it up in the Options table. It checks that the
 * option applies to the command and whether it takes a value, then hands it to apply, which
 * validates and stores it. Rules that span several options are checked after the walk. The first
 * error ends parsing and is returned in result.error, with the options filled in only up to that
 * point.
 */
#include "cli/CliOptions.h"

#include <algorithm>
#include <optional>
#include <thread>

namespace quillore::cli {

namespace {

// One row per option: whether it takes a value, and which of convert and list accept it; check
// accepts no option at all.
struct OptionDefinition {
    const char* name;
    const char* shortName; // "" when there is none
    bool takesValue;
    bool forConvert;
    bool forList;
};

// An option needs both a row here and a branch in apply. A name with a row but no branch is
// accepted and then silently ignored, because apply returns no error for a name it does not
// handle.
const OptionDefinition Options[] = {
    {"--to", "", true, true, false},
    {"--ext", "", true, true, true},
    {"--output", "-o", true, true, false},
    {"--output-dir", "", true, true, false},
    {"--skip-existing", "", false, true, false},
    {"--jobs", "-j", true, true, false},
    {"--timeout", "", true, true, false},
    {"--dry-run", "", false, true, false},
    {"--report", "", true, true, false},
    {"--shard", "", true, true, true},
    {"--quiet", "-q", false, true, true},
    {"--verbose", "-v", false, true, true},
};

// Linear search matching either the long name or, for rows that have one, the short name; the
// empty-string guard keeps rows without a short name from matching on "".
const OptionDefinition* findOption(const QString& name)
{
    for (const OptionDefinition& option : Options)
        if (name == QLatin1String(option.name) ||
            (*option.shortName && name == QLatin1String(option.shortName)))
            return &option;
    return nullptr;
}

// The template format an output name's extension stands for; empty for any other name.
QString formatOfName(const QString& name)
{
    // Case-insensitive suffix test: "Memo.DOTX" gives "dotx" and "Memo.dot.doc" gives empty.
    // ".dotx" does not end in ".dot", so the order of the two formats does not matter.
    for (const char* format : {"dot", "dotx"})
        if (name.endsWith(QLatin1Char('.') + QLatin1String(format), Qt::CaseInsensitive))
            return QString::fromLatin1(format);
    return {};
}

// "0", "-3", "4x" and "" all give nothing, as does any number too large for an int, since toInt
// then fails.
std::optional<int> positiveNumber(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1)
        return std::nullopt;
    return value;
}

// Help and Version fall to the empty default; the callers here pass only Convert, List or Check.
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
    // The value is stored lowercased, so "DOTX" becomes "dotx", which is the form the --output
    // check compares against. The error message quotes the text as the user typed it.
    if (name == QLatin1String("--to")) {
        const QString format = value.toLower();
        if (format != QLatin1String("dot") && format != QLatin1String("dotx"))
            return QStringLiteral("--to takes dot or dotx, not \"%1\"").arg(value);
        o.to = format;
    } else if (name == QLatin1String("--ext")) {
        QStringList extensions;
        // "doc,,rtf", "doc," and an empty value (which splits into one empty string) are all
        // refused. Extensions are kept as typed, and a later --ext replaces the whole earlier
        // list.
        for (QString e : value.split(QLatin1Char(','))) {
            if (e.isEmpty())
                return QStringLiteral("--ext has an empty extension in \"%1\"").arg(value);
            extensions << e;
        }
        o.extensions = extensions;
    } else if (name == QLatin1String("--output")) {
        if (value.isEmpty())
            return QStringLiteral("--output needs a file name");
        o.output = value;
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
        // "2/5" gives shardIndex 2 and shardCount 5. "3/2", "0/4", "2" and "1/2/3" are all
        // refused.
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
    // A defaultJobs of 0 or below still leaves at least one job, and --jobs may override it.
    o.jobs = defaultJobs > 0 ? defaultJobs : 1;
    if (arguments.isEmpty()) {
        result.error = QStringLiteral("no command given (convert, list or check)");
        return result;
    }
    // --version counts only as the first argument, while --help and -h are recognised anywhere
    // (see the option loop below).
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
        // A bare "-" is a path, not an option. After "--" every argument is a path, so a file
        // named "-j" can still be given.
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
        // "--jobs=4" splits into "--jobs" and "4", and "-j4" into "-j" and "4". A long option
        // without '=' is taken whole. "--quiet=" carries an empty value, which a flag then refuses
        // as "takes no value".
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        if (arg.startsWith(QLatin1String("--")) && eq > 0) {
            name = arg.left(eq);
            value = arg.mid(eq + 1);
        } else if (!arg.startsWith(QLatin1String("--")) && arg.size() > 2) {
            // A short option with its value attached, as in -j4 or -oMemo.dot.
            name = arg.left(2);
            value = arg.mid(2);
        }
        const OptionDefinition* option = findOption(name);
        if (!option) {
            // For a long option the message quotes only the name, without its "=value"; for a
            // short one it quotes the whole argument.
            result.error = QStringLiteral("unknown option \"%1\"")
                               .arg(arg.startsWith(QLatin1String("--")) ? name : arg);
            return result;
        }
        // Any option after check is refused, since check accepts none.
        if ((o.command == Command::Convert && !option->forConvert) ||
            (o.command == Command::List && !option->forList) || o.command == Command::Check) {
            result.error =
                QStringLiteral("%1 does not apply to %2").arg(name, commandName(o.command));
            return result;
        }
        // A missing value is taken from the next argument even if it starts with '-'. So "--report
        // -" means standard output, and "-o --jobs" names a file "--jobs".
        if (option->takesValue && !value) {
            if (i + 1 >= arguments.size()) {
                result.error = QStringLiteral("%1 needs a value").arg(name);
                return result;
            }
            value = arguments.at(++i);
        } else if (!option->takesValue && value) {
            result.error = QStringLiteral("%1 takes no value").arg(name);
            return result;
        }
        // apply is always given the canonical long name, so "-j" reaches it as "--jobs" and apply
        // compares long names only.
        const QString error =
            apply(o, QString::fromLatin1(option->name), value.value_or(QString()));
        if (!error.isEmpty()) {
            result.error = error;
            return result;
        }
    }

    // With no --to, the output name decides the format: "-o Memo.dotx" sets to "dotx", while
    // adding "--to dot" makes it an error. The later checks in this chain run only once the name
    // is a template.
    if (o.command == Command::Convert && !o.output.isEmpty()) {
        // The format comes from the name, as other converters take it; --to must agree.
        // Only a template's name: whatever else it names (a document, above all the one
        // converted) is never replaced.
        const QString named = formatOfName(o.output);
        if (o.to.isEmpty())
            o.to = named;
        if (named.isEmpty())
            result.error = QStringLiteral("--output names the template, a file ending in .dot "
                                          "or .dotx, not \"%1\"")
                               .arg(o.output);
        else if (named != o.to)
            result.error =
                QStringLiteral("--output names a .%1 file but --to is %2").arg(named, o.to);
        else if (!o.outputDir.isEmpty())
            result.error = QStringLiteral("--output and --output-dir exclude each other");
        else if (o.shardCount > 0)
            result.error = QStringLiteral("--output and --shard exclude each other");
        else if (o.paths.size() > 1)
            result.error = QStringLiteral("--output names the template of one document; for "
                                          "several, use --output-dir");
        if (!result.error.isEmpty())
            return result;
    }
    // Only the first failing rule in this chain is reported. list needs no --to; convert needs
    // one, either given directly or taken from --output.
    if (o.quiet && o.verbose)
        result.error = QStringLiteral("--quiet and --verbose exclude each other");
    else if (o.command == Command::Check && !o.paths.isEmpty())
        result.error = QStringLiteral("check takes no paths");
    else if (o.command != Command::Check && o.paths.isEmpty())
        result.error = QStringLiteral("%1 needs at least one PATH").arg(commandName(o.command));
    else if (o.command == Command::Convert && o.to.isEmpty())
        result.error = QStringLiteral("convert needs --to dot or --to dotx (or an --output "
                                      "name ending in .dot or .dotx)");
    return result;
}

QString usageText()
{
    // hardware_concurrency may return 0, and the max keeps the reported core count at 1 or more.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return QStringLiteral(
               "Usage:\n"
               "  quillore-cli convert --to dot|dotx [options] PATH...\n"
               "  quillore-cli convert [--to dot|dotx] -o TEMPLATE DOCUMENT\n"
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
               "  --to dot|dotx         the template format, in any case (required for convert,\n"
               "                        unless the --output name ends in .dot or .dotx)\n"
               "  --ext EXT[,EXT...]    extensions to take from folders; * for every file\n"
               "                        (default doc,docx,rtf,odt)\n"
               "  -o, --output FILE     the template of the one document given, a name ending in\n"
               "                        .dot or .dotx (default: beside the document, under its\n"
               "                        name)\n"
               "  --output-dir DIR      write templates under DIR, mirroring each document's path\n"
               "                        below the folder given (default: beside the document)\n"
               "  --skip-existing       leave documents whose template already exists (default:\n"
               "                        replace it, never partially)\n"
               "  -j, --jobs N          conversions in parallel (default: the number of cores,\n"
               "                        here %1)\n"
               "  --timeout SECONDS     time limit per document for the office program\n"
               "                        (default %2)\n"
               "  --dry-run             everything but writing (default: write)\n"
               "  --report FILE         one JSON object per document, - for standard output\n"
               "                        (default: none)\n"
               "  --shard K/N           only the documents in shard K of N (1 <= K <= N;\n"
               "                        default: every document)\n"
               "  -q, --quiet           print only failures and the summary's problems\n"
               "  -v, --verbose         print a line for every document\n"
               "  -h, --help            print this text\n"
               "\n"
               "Exit status: 0 all converted (or skipped by request), 1 some failed, 2 bad usage "
               "or\n"
               "a path that does not exist, 3 a document needs an office program and none can be\n"
               "started, 130 interrupted.\n")
        .arg(cores)
        .arg(DefaultTimeoutSeconds);
}

} // namespace quillore::cli
