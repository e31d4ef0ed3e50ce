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

void setOfficePoolSize(int workers)
{
#ifdef QUILLORE_OFFICE_WORKERS
    if (auto* pool = dynamic_cast<LibreOfficeWorkers*>(&defaultOfficeProgram()))
        pool->setPoolSize(workers);
#else
    (void)workers; // one office process per document, however many run at once
#endif
}

} // namespace quillore
