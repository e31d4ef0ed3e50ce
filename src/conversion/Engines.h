#pragma once

#include "conversion/OfficeAutomation.h"

namespace quillore {

// The office program the converter and the checks drive.
OfficeEngine& officeEngine();

// Puts another engine in its place (tests); nullptr goes back to the default one.
void setOfficeEngine(OfficeEngine* engine);

} // namespace quillore
