#pragma once

#include <QString>
#include <QStringList>

#include "cli/CliOptions.h"

namespace quillore::cli {

namespace exitcode {
inline constexpr int Done = 0;
inline constexpr int SomeFailed = 1;
inline constexpr int Usage = 2;
inline constexpr int NoOffice = 3;
inline constexpr int Interrupted = 130;
} // namespace exitcode

// Each runs one command and returns the exit status. Paths whose names cannot be decoded
// were left out of options.paths; they are named in unreadable.
int convertCommand(const CliOptions& options, const QStringList& unreadable);
int listCommand(const CliOptions& options, const QStringList& unreadable);
int checkCommand();

// The whole command line after the program's name.
int runCli(const QStringList& arguments, const QStringList& unreadable);

} // namespace quillore::cli
