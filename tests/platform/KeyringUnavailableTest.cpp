#include "platform/KeyringCredentialVault.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

// Without a session bus QtKeychain cannot reach a keyring: the vault says so
// in words, keeps what the run writes in memory, and logs the reason once.
TEST(KeyringCredentialVault, WithoutASessionBusReportsTheKeyringUnavailableAndKeepsTokensForTheRun) {
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY");  // no autolaunched bus either
    KeyringCredentialVault vault(QStringLiteral("/tmp/no-bus-profile"));

    QString error;
    EXPECT_EQ(vault.read(QStringLiteral("ATVPDKIKX0DER refresh_token"), &error), std::nullopt);
    EXPECT_TRUE(error.startsWith(QStringLiteral("The system keyring is not available: "))) << error.toStdString();
    EXPECT_GT(error.size(), QStringLiteral("The system keyring is not available: ").size());

    const VaultResult written = vault.write(QStringLiteral("ATVPDKIKX0DER refresh_token"), QStringLiteral("Atzr|run-only"));
    EXPECT_FALSE(written.ok);
    EXPECT_EQ(written.error, error);
    EXPECT_EQ(vault.read(QStringLiteral("ATVPDKIKX0DER refresh_token")), QStringLiteral("Atzr|run-only"));
    EXPECT_FALSE(vault.remove(QStringLiteral("ATVPDKIKX0DER refresh_token")).ok);
    EXPECT_EQ(vault.read(QStringLiteral("ATVPDKIKX0DER refresh_token")), std::nullopt);

    int lines = 0;
    for (const QString& line : Log::captured()) {
        if (line.contains(QStringLiteral("The system keyring is not available"))) ++lines;
        EXPECT_FALSE(line.contains(QStringLiteral("run-only")));
    }
    EXPECT_EQ(lines, 1);
}
