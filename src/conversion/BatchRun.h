#pragma once

#include "core/JobList.h"
#include "core/MainWindowPort.h"

namespace quillore {

// Where the error report says a failure of this procedure happened.
namespace location {
inline const char* const PushButton2 = "in Tamsel2021/08/31.Form1.PushButton2_Click ";
} // namespace location

// "Start Saving As Dot": converts every row of the job list, top to bottom, one document at
// a time, with progress on the window's bar. The window owns one.
class BatchRun {
public:
    void PushButton2_Click(JobList& list, MainWindowPort& window);
    // True from the start of one click's handling to its end.
    bool runInProgress() const { return m_runInProgress; }

private:
    bool m_runInProgress = false;
};

// The bar's value while row i of count is converted: i / count * 100, rounded half to even.
// Throws AppError (division by zero, overflow) when there is no such value.
int progressPercent(int row, int count);

} // namespace quillore
