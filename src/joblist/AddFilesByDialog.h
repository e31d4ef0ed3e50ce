#pragma once

#include <QChar>

#include "core/JobList.h"
#include "core/PathHelpers.h"

namespace quillore {

// Where the error report says a failure of this procedure happened.
namespace location {
inline const char* const PushButton1 = "in Tamsel2021/08/31.Form1.PushButton1_Click ";
} // namespace location

// "Add Word Doc File(s)": the files chosen in the file-open dialog become rows, in the order
// the dialog returned them. The separator joins a multiple selection's folder and names.
void addFilesByDialog(JobList& list, QChar separator = nativeSeparator());

// The dialog's settings.
inline constexpr int AddFilesDialogFlags = 2621953; // read-only box, multiple, explorer, long names
inline const char* const AddFilesDialogTitle = "Add File(s) - Hold Ctrl to select multiple files";
inline const char* const AddFilesDialogFilter =
    "Word Documents (*.doc*)|*.doc*|All Files (*.*)|*.*";

} // namespace quillore
