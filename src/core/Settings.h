#pragma once

#include <QString>

namespace quillore {

// Per-user settings: application "Orvane", section "Quillore". On Windows the registry below
// HKEY_CURRENT_USER\Software, elsewhere an INI file in the user's configuration folder.
enum class SettingKey {
    LastFolder, // the folder the add-folder command searched last
    Extension,  // the extension it was last given
    Snapshot,   // the scrambled record of the sample files
};

// The name the value is stored under ("LastFolder", "Extension", "Snapshot").
QString settingKeyName(SettingKey key);

// The stored text, or the default when the value does not exist (an existing empty value
// reads as empty). Reading creates nothing.
QString GetSetting(SettingKey key, const QString& defaultValue = QString());

// Stores the text; it is on disk when the call returns. Throws AppError on failure.
void SaveSetting(SettingKey key, const QString& text);

} // namespace quillore
