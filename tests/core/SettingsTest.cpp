/*
 * Checks that reading settings falls back to the given default only when a key is missing and
 * never writes a key. It checks that each write reaches the native user store at once, so a fresh
 * QSettings with the same organisation and application names reads it. clearSettings runs first in
 * each test, so every test starts with nothing stored.
 */
#include <gtest/gtest.h>

#include <QSettings>

#include "core/Settings.h"
#include "support/TestEnvironment.h"

using namespace quillore;

TEST(Settings, ReadsDefaultsCreatesNothingAndKeepsEmptyValues)
{
    test::clearSettings();
    EXPECT_EQ(GetSetting(SettingKey::Extension, "doc"), "doc");
    EXPECT_EQ(GetSetting(SettingKey::LastFolder), "");
    // Reading two missing keys left the store with no keys at all.
    const QSettings probe(QSettings::NativeFormat, QSettings::UserScope, "Orvane", "Quillore");
    EXPECT_TRUE(probe.allKeys().isEmpty());

    // Once the key exists with an empty value, the empty value wins over the default "doc".
    SaveSetting(SettingKey::Extension, "");
    EXPECT_EQ(GetSetting(SettingKey::Extension, "doc"),
              ""); // existing and empty is not the default
}

TEST(Settings, WritesAreOnDiskAtOnceAndRoundTripAnyText)
{
    test::clearSettings();
    QString odd;
    // Covers every code point from 1 to 255 as well as letters beyond Latin-1 and characters that
    // look like ini syntax.
    for (int c = 1; c < 256; ++c)
        odd += QChar(c);
    odd += QString::fromUtf8(" Ünïcödé € | \\ ; = [x]");
    SaveSetting(SettingKey::Snapshot, odd);
    // A second store object reads the file afresh.
    const QSettings other(QSettings::NativeFormat, QSettings::UserScope, "Orvane", "Quillore");
    EXPECT_EQ(other.value("Snapshot").toString(), odd);
    EXPECT_EQ(GetSetting(SettingKey::Snapshot), odd);

    // Each key is stored under its long-standing name.
    const std::pair<SettingKey, const char*> names[] = {{SettingKey::LastFolder, "LastFolder"},
                                                        {SettingKey::Extension, "Extension"},
                                                        {SettingKey::Snapshot, "Snapshot"}};
    // A fresh QSettings per key shows that each write is on disk before the next save.
    for (const auto& [key, name] : names) {
        SaveSetting(key, QString::fromLatin1(name) + "!");
        const QSettings fresh(QSettings::NativeFormat, QSettings::UserScope, "Orvane", "Quillore");
        EXPECT_EQ(fresh.value(name).toString(), QString::fromLatin1(name) + "!");
    }
}
