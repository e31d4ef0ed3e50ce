#pragma once

#include <QString>

#include "core/JobList.h"

namespace quillore {

// Where the error report says a failure of this procedure happened.
namespace location {
inline const char* const PushButton5 = "in Tamsel2021/08/31.Form1.PushButton5_Click ";
} // namespace location

// The key of the sample record. It hides the paths from a casual look at the settings and
// protects nothing, so it is a plain constant.
inline const char* const SampleListKey = "quintral";

// The folder whose samples are recorded, loaded and opened: the program folder's "Samples"
// where that can be written (a portable copy), since the templates are written beside the
// samples. Otherwise (an installed copy) the samples are copied once into "Samples" in the
// user's data folder, and that copy serves from then on.
QString samplesFolder();

// Records the full paths of the files now in the samples folder, joined
// by "|" and scrambled, in the "Snapshot" setting (empty when there are none).
void RecordSampleList();

// Adds every recorded sample that still exists and is not listed yet, then offers to open
// the Samples folder.
void LoadSampleFiles(JobList& list);

// "Load Sample/Example Files".
void loadSamplesCommand(JobList& list);

// Adds the key's codes to the bytes of the text's UTF-8 form (wrapping above 255 to 1) and
// gives each resulting byte as its Windows-1252 character, so that an ASCII text scrambles
// to the same characters it always did and every path, in any script, comes back whole.
// Throws AppError (overflow) for more than 32767 bytes.
QString ScrambleText(const QString& text, const QString& key);
QString UnscrambleText(const QString& text, const QString& key);

} // namespace quillore
