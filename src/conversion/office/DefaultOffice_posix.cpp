#include "conversion/office/DefaultOffice.h"
#include "conversion/office/LibreOfficeEngine.h"

namespace quillore {

// Built without the LibreOffice SDK: one office process per document.
std::unique_ptr<OfficeEngine> makeDefaultOffice()
{
    return std::make_unique<LibreOfficeEngine>();
}

} // namespace quillore
