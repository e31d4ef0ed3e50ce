/*
 * Reads and writes string settings in the user's native settings store under a fixed application
 * and section name, each SettingKey mapped to a stored key name.
 */
#include "core/Settings.h"

#include <QSettings>

#include "platform/AppError.h"

namespace quillore {

namespace {
const char* const Application = "Orvane";
const char* const Section = "Quillore";
} // namespace

QString settingKeyName(SettingKey key)
{
    switch (key) {
    case SettingKey::LastFolder:
        return QStringLiteral("LastFolder");
    case SettingKey::Extension:
        return QStringLiteral("Extension");
    case SettingKey::Snapshot:
        return QStringLiteral("Snapshot");
    }
    return {};
}

QString GetSetting(SettingKey key, const QString& defaultValue)
{
    const QSettings store(QSettings::NativeFormat, QSettings::UserScope,
                          QString::fromLatin1(Application), QString::fromLatin1(Section));
    const QVariant value = store.value(settingKeyName(key));
    // A stored empty string is valid and comes back as is; only a missing key gives the default.
    if (!value.isValid())
        return defaultValue;
    return value.toString();
}

void SaveSetting(SettingKey key, const QString& text)
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(Application),
                    QString::fromLatin1(Section));
    store.setValue(settingKeyName(key), text);
    // Syncing now makes status describe this write; a failure becomes an AppError naming the key
    // and the store's file.
    store.sync();
    if (store.status() != QSettings::NoError)
        throw AppError(QStringLiteral("Could not write the setting \"%1\" to %2")
                           .arg(settingKeyName(key), store.fileName()),
                       errnum::PermissionDenied);
}

} // namespace quillore
