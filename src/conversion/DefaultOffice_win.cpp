#include "conversion/Engines.h"
#include "conversion/office/LibreOfficeEngine.h"
#include "conversion/office/WordEngine_win.h"

namespace quillore {

// Word first; LibreOffice serves once Word cannot be created.
std::unique_ptr<OfficeEngine> makeDefaultOffice()
{
    return makeWordEngine(std::make_unique<LibreOfficeEngine>());
}

// Word runs one instance per document, and the LibreOffice behind it one process per document.

} // namespace quillore
