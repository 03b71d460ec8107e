/*
 * Checks how the credential vault behaves when the keyring cannot be used, first for a whole run
 * and then for a single refusal. The first test takes away the session bus and uses the real
 * backend; the second passes the vault a function that plays the keyring, so refusals can be
 * counted out one by one. In both, a failed call hands back the reason as text, and the tests
 * compare that text between calls.
 */
#include "platform/KeyringCredentialVault.h"
#include "platform/Log.h"

#include <QHash>

#include <vector>

#include <gtest/gtest.h>

// Without a session bus QtKeychain cannot reach a keyring: the vault says so
// in words, keeps what the run writes in memory, and logs the reason once.
TEST(KeyringCredentialVault, WithoutASessionBusReportsTheKeyringUnavailableAndKeepsTokensForTheRun) {
    // The variables must be gone before the vault is used, or it could reach the keyring of
    // whoever runs the test.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY");  // no autolaunched bus either
    KeyringCredentialVault vault(QStringLiteral("/tmp/no-bus-profile"));

    QString error;
    EXPECT_EQ(vault.read(QStringLiteral("ATVPDKIKX0DER refresh_token"), &error), std::nullopt);
    EXPECT_TRUE(error.startsWith(QStringLiteral("The system keyring is not available: "))) << error.toStdString();
    // A text longer than the prefix shows that a reason follows it.
    EXPECT_GT(error.size(), QStringLiteral("The system keyring is not available: ").size());

    const VaultResult written = vault.write(QStringLiteral("ATVPDKIKX0DER refresh_token"), QStringLiteral("Atzr|run-only"));
    // The write counts as failed because nothing was stored permanently, yet the read below finds
    // the value in memory. Callers can't take a false ok to mean that the value is lost.
    EXPECT_FALSE(written.ok);
    EXPECT_EQ(written.error, error);
    EXPECT_EQ(vault.read(QStringLiteral("ATVPDKIKX0DER refresh_token")), QStringLiteral("Atzr|run-only"));
    // Removal reports failure for the same reason, but the value in memory is gone afterwards.
    EXPECT_FALSE(vault.remove(QStringLiteral("ATVPDKIKX0DER refresh_token")).ok);
    EXPECT_EQ(vault.read(QStringLiteral("ATVPDKIKX0DER refresh_token")), std::nullopt);

    int lines = 0;
    for (const QString& line : Log::captured()) {
        if (line.contains(QStringLiteral("The system keyring is not available"))) ++lines;
        EXPECT_FALSE(line.contains(QStringLiteral("run-only")));
    }
    // Five vault calls met the missing keyring, and one line was logged between them.
    EXPECT_EQ(lines, 1);
}

// A keyring that refused once (an unlock the seller declined) is asked again
// at the next use; a read it refused is never taken for "no secret".
TEST(KeyringCredentialVault, ARefusalIsRetriedAtTheNextUseNotRememberedForTheRun) {
    using Kind = KeyringCredentialVault::JobKind;
    using Outcome = KeyringCredentialVault::JobOutcome;
    // The function given to the vault captures these by reference, so they are declared before it
    // and outlive it. Changing refusalsLeft or keyring later steers the vault's next job.
    QHash<QString, QString> keyring;
    int refusalsLeft = 1;
    std::vector<Kind> asked;
    KeyringCredentialVault vault(QStringLiteral("/tmp/refusing-profile"),
                                 [&](Kind kind, const QString&, const QString& name, const QString& secret) {
                                     asked.push_back(kind);
                                     Outcome outcome;
                                     if (refusalsLeft > 0) {
                                         --refusalsLeft;
                                         // A reason with the result left at its default is how a
                                         // refusal looks to the vault; NotFound below is a proper
                                         // answer that there is no such entry.
                                         outcome.reason = QStringLiteral("access was refused");
                                         return outcome;
                                     }
                                     outcome.result = Outcome::Result::Done;
                                     if (kind == Kind::Write) keyring.insert(name, secret);
                                     if (kind == Kind::Read) {
                                         if (!keyring.contains(name)) outcome.result = Outcome::Result::NotFound;
                                         outcome.text = keyring.value(name);
                                     }
                                     return outcome;
                                 });
    keyring.insert(QStringLiteral("ATVPDKIKX0DER/refresh_token"), QStringLiteral("Atzr|kept"));

    QString error;
    EXPECT_EQ(vault.read(QStringLiteral("ATVPDKIKX0DER/refresh_token"), &error), std::nullopt);
    EXPECT_EQ(error, QStringLiteral("The system keyring is not available: access was refused"));
    EXPECT_EQ(vault.unavailableReason(), error);
    // Asked again: this time the keyring answers.
    EXPECT_EQ(vault.read(QStringLiteral("ATVPDKIKX0DER/refresh_token"), &error), QStringLiteral("Atzr|kept"));
    // Success empties the error left by the earlier call, so the same variable can be passed
    // again.
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(vault.unavailableReason().isEmpty());

    // A write refused once reaches the keyring at the next write.
    refusalsLeft = 1;
    EXPECT_FALSE(vault.write(QStringLiteral("ATVPDKIKX0DER/access_token"), QStringLiteral("Atza|one")).ok);
    EXPECT_FALSE(keyring.contains(QStringLiteral("ATVPDKIKX0DER/access_token")));
    EXPECT_TRUE(vault.write(QStringLiteral("ATVPDKIKX0DER/access_token"), QStringLiteral("Atza|two")).ok);
    EXPECT_EQ(keyring.value(QStringLiteral("ATVPDKIKX0DER/access_token")), QStringLiteral("Atza|two"));
    // Four vault calls gave four jobs: a refused call is not repeated within itself, and the next
    // call goes straight to the keyring.
    EXPECT_EQ(asked, (std::vector<Kind>{Kind::Read, Kind::Read, Kind::Write, Kind::Write}));
}
