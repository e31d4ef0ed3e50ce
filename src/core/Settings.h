#pragma once

#include <QString>

namespace quillore {

// Per-user settings: application "Orvane", section "Quillore". On Windows the registry below
// HKEY_CURRENT_USER\Software, elsewhere an INI file in the user's configuration folder.
namespace settingkey {
inline const char* const LastFolder = "LastFolder";
inline const char* const Extension = "Extension";
inline const char* const Snapshot = "Snapshot";
} // namespace settingkey

// The stored text, or the default when the value does not exist (an existing empty value
// reads as empty). Reading creates nothing.
QString GetSetting(const QString& key, const QString& defaultValue = QString());

// Stores the text; it is on disk when the call returns. Throws AppError on failure.
void SaveSetting(const QString& key, const QString& text);

} // namespace quillore
