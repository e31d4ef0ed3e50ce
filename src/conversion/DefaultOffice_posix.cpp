#include "conversion/Engines.h"
#include "conversion/office/LibreOfficeEngine.h"
#ifdef QUILLORE_OFFICE_WORKERS
#include "conversion/office/LibreOfficeWorkers.h"
#endif

namespace quillore {

std::unique_ptr<OfficeEngine> makeDefaultOffice()
{
#ifdef QUILLORE_OFFICE_WORKERS
    return std::make_unique<LibreOfficeWorkers>();
#else
    // Built without the LibreOffice SDK: one office process per document.
    return std::make_unique<LibreOfficeEngine>();
#endif
}

} // namespace quillore
