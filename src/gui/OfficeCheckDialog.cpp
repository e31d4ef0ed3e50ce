/*
 * Checks at start-up that an office instance can be created. When none can be, it shows a message
 * naming the product and calls endProcess.
 */
#include "gui/OfficeCheckDialog.h"

#include "conversion/OfficeChecks.h"
#include "core/AppTitle.h"
#include "core/Prompts.h"

namespace quillore {

void CheckWordAvailable(const std::function<void()>& endProcess)
{
    const OfficeStatus status = probeOffice();
    if (status.available)
        return;
    // A failing message box is swallowed, so endProcess still runs.
    try {
        prompts().messageBox(officeUnavailableMessage(status.product), MessageBoxStyle::OkOnly,
                             applicationTitle());
    } catch (...) {
    }
    endProcess();
}

} // namespace quillore
