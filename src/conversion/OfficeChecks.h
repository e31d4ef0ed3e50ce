#pragma once

#include <QString>

#include "conversion/OfficeAutomation.h"

namespace quillore {

// What a start of the office program shows: whether an instance can be created, which
// program it is, and why not when it cannot. The window and the command line present it
// each in their own way.
struct OfficeStatus {
    bool available = false;
    QString product;  // the engine's product name ("Microsoft Word", "LibreOffice")
    QString version;  // as the program tells it; empty unless asked for, or where it tells none
    QString reason;   // why no instance could be created; empty when one could
    QString program;  // where the program is; empty where it is not told (Word)
    QString profiles; // where its workers' profiles live; empty where it keeps none
};

enum class ProbeDetail {
    Availability, // create and quit, nothing more
    WithVersion,  // also ask the instance for its version
};

// Creates an instance of the office program (the process's, unless another is given) and
// quits it again. Never throws: every failure after the creation is ignored.
OfficeStatus probeOffice(ProbeDetail detail = ProbeDetail::Availability);
OfficeStatus probeOffice(OfficeEngine& engine, ProbeDetail detail);

// The message shown when no instance of the office program can be created at start-up: for
// Word the classic five paragraphs, for LibreOffice the same shape with hints that fit it.
QString officeUnavailableMessage(const QString& product);

// True when an office program of the engine's kind already runs for this user.
bool IsWordRunning();

// Asks whether to go on when the office program is open; true when the run must not start.
bool WarnIfWordOpen();

// The product name Microsoft Word's instances answer with.
inline constexpr const char* WordProductName = "Microsoft Word";

} // namespace quillore
