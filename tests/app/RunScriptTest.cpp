#include "app/SettingsRegistry.h"
#include "platform/BuildInfo.h"

#include <QFile>

#include <gtest/gtest.h>

// `make run` points every remote address at the sandbox, so a newcomer's run
// never reaches a real service: scripts/run names each of them.
TEST(RunScript, SeedsEveryRemoteAddressAndTheMakersKeyForTheSandboxProfile) {
    QFile file(QStringLiteral(ORV_SOURCE_DIR) + QStringLiteral("/scripts/run"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(file.readAll());
    for (const SettingEntry& entry : SettingsRegistry::endpoints()) {
        QString key = entry.key;
        // The seller sites are set in one loop over their country codes.
        if (key.startsWith(QStringLiteral("SellerCentralURL_"))) {
            EXPECT_TRUE(script.contains(QStringLiteral("SellerCentralURL_$site")));
            key = key.mid(int(qstrlen("SellerCentralURL_")));
            EXPECT_TRUE(script.contains(QStringLiteral(" ") + key + QStringLiteral(" ")) ||
                        script.contains(QStringLiteral(" ") + key + QStringLiteral("; do")))
                << entry.key.toStdString();
            continue;
        }
        EXPECT_TRUE(script.contains(key)) << key.toStdString();
    }
    EXPECT_TRUE(script.contains(QLatin1String(SettingKeys::MakerServerAPIKey)));
    EXPECT_TRUE(script.contains(QLatin1String(SettingKeys::SPAPIApplicationID)));
}
