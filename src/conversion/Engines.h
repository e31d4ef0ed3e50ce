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

} // namespace quillore
