#pragma once

#include <memory>

#include "conversion/OfficeAutomation.h"

namespace quillore {

// The office program the converter and the checks drive.
OfficeEngine& officeEngine();

// Puts another engine in its place (tests); nullptr goes back to the default one.
void setOfficeEngine(OfficeEngine* engine);

// The office program of this platform, behind the native conversions.
std::unique_ptr<OfficeEngine> makeDefaultOffice();

// The default office program itself (made on first use, kept for the life of the process).
OfficeEngine& defaultOfficeProgram();

// How many documents the default office program may convert at once, where it keeps a pool of
// workers (LibreOffice's); elsewhere one at a time. Safe to call before the first conversion.
void setOfficePoolSize(int workers);

} // namespace quillore
