#pragma once

#include "conversion/OfficeAutomation.h"

namespace quillore {

// The office program of the process: the one tests put in place, or the default one.
OfficeEngine& officeEngine();

// True while a test has put an engine other than the default office program in place
// (TestSeams.h): the converter then hands it every document itself.
bool officeEngineReplaced();

// The default office program itself (made on first use, kept for the life of the process).
OfficeEngine& defaultOfficeProgram();

} // namespace quillore
