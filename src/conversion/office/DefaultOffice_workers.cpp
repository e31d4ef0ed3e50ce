#include "conversion/office/DefaultOffice.h"
#include "conversion/office/LibreOfficeWorkers.h"

namespace quillore {

// LibreOffice kept running in a pool of workers, driven over UNO.
std::unique_ptr<OfficeEngine> makeDefaultOffice()
{
    return std::make_unique<LibreOfficeWorkers>();
}

} // namespace quillore
