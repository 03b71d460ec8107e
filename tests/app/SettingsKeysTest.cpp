// Every stored key listed back as the program spells it, and the secret mark
// of the settings registry.
#include "app/Settings.h"
#include "app/SettingsRegistry.h"
#include "platform/Paths.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SettingsKeys, EveryStoredKeyIsListedAsTheProgramSpellsIt) {
    QTemporaryDir config;
    // The config folder is moved to a temporary one before the first write, so the exact
    // comparison of the key list below meets no keys from elsewhere.
    Paths::Roots roots = Paths::roots();
    roots.configHome = config.path();
    Paths::setRoots(roots);
    Settings& s = Settings::shared();
    // These keys clash with separators or escapes in storage. "%2F literally" must come back as
    // written and not as a slash, so the percent sign needs escaping too.
    const QStringList keys{QString(), QStringLiteral("$"), QStringLiteral("a/b"), QStringLiteral("back\\slash"),
                           QStringLiteral("100%"), QStringLiteral("%2F literally"), QStringLiteral("plain")};
    for (const QString& key : keys) s.setValue(key, QStringLiteral("v:") + key);
    QStringList listed = s.allKeys();
    // Both lists are sorted because only their content matters, not the order in which the store
    // lists its keys.
    listed.sort();
    QStringList expected = keys;
    expected.sort();
    EXPECT_EQ(listed, expected);
    for (const QString& key : keys) {
        EXPECT_EQ(Settings::keyFromStorage(Settings::storageKey(key)), key);
        EXPECT_EQ(s.stringValue(key), QStringLiteral("v:") + key);
    }
}

TEST(SettingsKeys, TheRegistryMarksTheKeysOfOutsideServicesSecret) {
    for (const char* key : {"MakerServerAPIKey", "KeepaAccessKey", "CrashReporterAPIKey", "HelpDeskAPIToken",
                            "GoogleDriveClientSecret", "GoogleAddressValidationAPIKey"}) {
        EXPECT_TRUE(SettingsRegistry::isSecret(QLatin1String(key))) << key;
        EXPECT_TRUE(SettingsRegistry::secretKeys().contains(QLatin1String(key))) << key;
    }
    // A client ID is not secret although the client secret beside it is, and a key the registry
    // does not know reads as not secret.
    for (const char* key : {"marketplaceIndex", "HelpDeskEmail", "GoogleDriveClientID", "OrvantaKey", "NoSuchKey"}) {
        EXPECT_FALSE(SettingsRegistry::isSecret(QLatin1String(key))) << key;
    }
}
