#include "conversion/office/DefaultOffice.h"
#include "conversion/office/LibreOfficeEngine.h"
#include "conversion/office/WordEngine_win.h"

namespace quillore {

// Word first; LibreOffice serves once Word cannot be created. Word runs one instance per
// document, and the LibreOffice behind it one process per document.
std::unique_ptr<OfficeEngine> makeDefaultOffice()
{
    return makeWordEngine(std::make_unique<LibreOfficeEngine>());
}

} // namespace quillore
