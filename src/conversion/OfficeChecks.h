#pragma once

#include <QString>

namespace quillore {

// What a start of the office program shows: whether an instance can be created, which
// program it is, and why not when it cannot. The window and the command line present it
// each in their own way.
struct OfficeStatus {
    bool available = false;
    QString product; // the engine's product name ("Microsoft Word", "LibreOffice")
    QString version; // as the program tells it; empty unless asked for, or where it tells none
    QString reason;  // why no instance could be created; empty when one could
};

enum class ProbeDetail {
    Availability, // create and quit, nothing more
    WithVersion,  // also ask the instance for its version
};

// Creates an instance of the office program and quits it again. Never throws: every failure
// after the creation is ignored.
OfficeStatus probeOffice(ProbeDetail detail = ProbeDetail::Availability);

// The product name Microsoft Word's instances answer with.
inline const char* const WordProductName = "Microsoft Word";

} // namespace quillore
