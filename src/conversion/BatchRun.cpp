#include "conversion/BatchRun.h"

#include <climits>
#include <cmath>

#include "conversion/Converter.h"
#include "conversion/OfficeChecks.h"
#include "conversion/RunPlan.h"
#include "core/AppTitle.h"
#include "core/ErrorTrap.h"
#include "core/PathHelpers.h"
#include "core/Prompts.h"
#include "core/Yield.h"
#include "platform/AppError.h"
#include "platform/WholeFile.h"

namespace quillore {

int progressPercent(int row, int count)
{
    if (count == 0)
        throw AppError(QStringLiteral("Division by zero"), errnum::DivisionByZero);
    const double value = static_cast<double>(row) / count * 100.0;
    // Assigning a fraction to an integer property rounds half to even.
    const double rounded = std::nearbyint(value);
    if (!(rounded >= INT_MIN && rounded <= INT_MAX))
        throw AppError(QStringLiteral("Overflow"), errnum::Overflow);
    return static_cast<int>(rounded);
}

void BatchRun::PushButton2_Click(JobList& list, MainWindowPort& window)
{
    ErrorTrap trap(location::PushButton2);
    // Reached again from the yield below while a run is under way: a second click does
    // nothing.
    if (trap.test(100, [&] { return m_runInProgress; }))
        return;
    trap.step(102, [&] { m_runInProgress = true; });

    bool emptyList = false;
    if (trap.test(104, [&] { return list.rowCount() == 0; })) {
        emptyList = true;
    } else if (!trap.test(106, [&] { return WarnIfWordOpen(); })) {
        // Rows added during the run are left for the next one.
        int n = 0;
        QStringList documents;
        trap.step(108, [&] {
            n = list.rowCount();
            for (int row = 1; row <= n; ++row)
                documents << list.rowText(row);
        });
        // Every template is planned against the run's documents before it is written; the
        // office program is started for each document, as the run always did.
        Converter converter({});
        RunPlan plan(documents);
        QString path;
        for (int i = 1; i <= n;) {
            trap.step(110, [&] { path = list.rowText(i); });
            // The count is read anew: rows added meanwhile keep the bar from reaching 100.
            trap.step(112, [&] { window.setProgressValue(progressPercent(i, list.rowCount())); });
            trap.step(114, [&] {
                window.setProgressText(QStringLiteral("Processing: ") + GetFileName(path));
            });
            trap.step(116, [&] { yieldToEvents(); });
            // The hourglass holds from the first conversion on, so that the list's removal
            // commands stay out of the way.
            trap.step(118, [&] { window.setMousePointer(MousePointer::Hourglass); });
            trap.step(120, [&] {
                // The option is read now, for each document anew: switching it during the run
                // changes the templates from the next document on.
                ConversionRequest request = ConversionRequest::beside(path, window.option1Value());
                plan.plan(request);
                path = converter.convert(request).templatePath;
            });
            trap.step(122, [&] { window.setMousePointer(MousePointer::Hourglass); });
            trap.step(124, [&] { ++i; });
        }
        trap.step(126, [&] {
            window.setMousePointer(MousePointer::Default);
            // The templates this run made reach the disk before the run says it is done.
            if (const QString problem = flushNewTemplates(); !problem.isEmpty())
                throw AppError(problem);
        });
        trap.step(128, [&] { window.setProgressValue(0); });
        trap.step(130, [&] { window.setProgressText(QStringLiteral("Progress Bar")); });
        trap.step(132, [&] {
            prompts().messageBox(QStringLiteral("Done."), MessageBoxStyle::OkOnly,
                                 applicationTitle());
        });
    }
    if (emptyList)
        trap.step(134, [&] {
            prompts().messageBox(QStringLiteral("No files added."), MessageBoxStyle::OkOnly,
                                 applicationTitle());
        });
    trap.step(136, [&] { m_runInProgress = false; });
}

} // namespace quillore
