#pragma once

#include <memory>

#include "conversion/OfficeAutomation.h"

namespace quillore {

// The office program of this platform: on Linux LibreOffice's pool of workers where the SDK
// was there at build time (one process per document otherwise); on Windows Word, with
// LibreOffice serving once Word cannot be created.
std::unique_ptr<OfficeEngine> makeDefaultOffice();

} // namespace quillore
