#include "conversion/Engines.h"
#include "conversion/office/LibreOfficeEngine.h"

namespace quillore {

std::unique_ptr<OfficeEngine> makeDefaultOffice()
{
    return std::make_unique<LibreOfficeEngine>();
}

} // namespace quillore
