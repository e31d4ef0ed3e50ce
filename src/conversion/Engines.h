#pragma once

#include "conversion/OfficeAutomation.h"

namespace quillore {

// The office program of the process: the one tests put in place, or the default one.
OfficeEngine& officeEngine();

// Puts another engine in place (tests): the converter then hands it every document itself,
// without the native engine in front. nullptr goes back to the default one.
void setOfficeEngine(OfficeEngine* engine);

// True while an engine other than the default office program is in place.
bool officeEngineReplaced();

// The default office program itself (made on first use, kept for the life of the process).
OfficeEngine& defaultOfficeProgram();

// How many documents the default office program may convert at once, where it keeps a pool of
// workers (LibreOffice's); elsewhere one at a time. Safe to call before the first conversion.
void setOfficePoolSize(int workers);

} // namespace quillore
