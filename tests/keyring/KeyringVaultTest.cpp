// The keyring vault against a real Secret Service: tests/keyring/run-keyring-test.sh
// starts a private session bus with an unlocked gnome-keyring and sets
// ORV_KEYRING_SESSION; without it every test here is skipped.
#include "platform/Dispatch.h"
#include "platform/KeyringCredentialVault.h"
#include "platform/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

class KeyringVault : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("ORV_KEYRING_SESSION")) {
            GTEST_SKIP() << "no session bus with an unlocked keyring (dbus-run-session or gnome-keyring-daemon missing)";
        }
    }
    // A profile of its own for each test, so leftovers never meet.
    QString profile(const QString& name) const {
        return QDir::tempPath() + QStringLiteral("/profile-") + name + QLatin1Char('-') +
               QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
};

// Every file under `root` whose bytes hold `text`.
QStringList filesHolding(const QString& root, const QString& text) {
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8())) found << file.fileName();
    }
    return found;
}

TEST_F(KeyringVault, SecretsRoundTripThroughTheKeyringAndSurviveANewVault) {
    const QString where = profile(QStringLiteral("roundtrip"));
    const QString token = QStringLiteral("Atzr|IwEBIKeyringRoundTrip-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        KeyringCredentialVault vault(where);
        QString error = QStringLiteral("stale");
        EXPECT_EQ(vault.read(QStringLiteral("ATVPDKIKX0DER refresh_token"), &error), std::nullopt);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();

        const VaultResult written = vault.write(QStringLiteral("ATVPDKIKX0DER refresh_token"), token);
        EXPECT_TRUE(written.ok) << written.error.toStdString();
        EXPECT_TRUE(vault.unavailableReason().isEmpty());
    }
    {
        // A new vault has nothing in memory: the value comes from the keyring.
        KeyringCredentialVault vault(where);
        QString error;
        EXPECT_EQ(vault.read(QStringLiteral("ATVPDKIKX0DER refresh_token"), &error), token);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();

        EXPECT_TRUE(vault.write(QStringLiteral("ATVPDKIKX0DER refresh_token"), token + QStringLiteral("-2")).ok);
        EXPECT_TRUE(vault.remove(QStringLiteral("ATVPDKIKX0DER refresh_token")).ok);
        EXPECT_EQ(vault.read(QStringLiteral("ATVPDKIKX0DER refresh_token")), std::nullopt);
        // Removing what is not there is no failure.
        EXPECT_TRUE(vault.remove(QStringLiteral("ATVPDKIKX0DER refresh_token")).ok);
    }
    {
        KeyringCredentialVault vault(where);
        EXPECT_EQ(vault.read(QStringLiteral("ATVPDKIKX0DER refresh_token")), std::nullopt);
    }
    // The keyring kept it, not a plain file: nothing under the test's own
    // folders (where QtKeychain's fallback would write its settings) holds it.
    EXPECT_TRUE(filesHolding(QDir::homePath(), token).isEmpty()) << filesHolding(QDir::homePath(), token).join(' ').toStdString();
}

TEST_F(KeyringVault, ProfilesNeverSeeEachOthersSecrets) {
    const QString realProfile = profile(QStringLiteral("real"));
    KeyringCredentialVault sandbox(profile(QStringLiteral("sandbox")));
    KeyringCredentialVault real(realProfile);
    EXPECT_NE(sandbox.serviceName(), real.serviceName());

    ASSERT_TRUE(real.write(QStringLiteral("A1F83G8C2ARO7P access_token"), QStringLiteral("Atza|real-seller")).ok);
    ASSERT_TRUE(sandbox.write(QStringLiteral("A1F83G8C2ARO7P access_token"), QStringLiteral("Atza|sandbox")).ok);

    EXPECT_EQ(KeyringCredentialVault(realProfile).read(QStringLiteral("A1F83G8C2ARO7P access_token")),
              QStringLiteral("Atza|real-seller"));
    sandbox.remove(QStringLiteral("A1F83G8C2ARO7P access_token"));
    EXPECT_EQ(real.read(QStringLiteral("A1F83G8C2ARO7P access_token")), QStringLiteral("Atza|real-seller"));
    real.remove(QStringLiteral("A1F83G8C2ARO7P access_token"));
}

TEST_F(KeyringVault, AWorkerReachesTheKeyringThroughTheGuiThread) {
    const QString where = profile(QStringLiteral("worker"));
    KeyringCredentialVault vault(where);
    // The GUI thread waits by pumping, so the worker's hop and the keyring's
    // D-Bus answers both get through.
    const bool stored = Dispatch::runWaiting<bool>([&] {
        return vault.write(QStringLiteral("A1PA6795UKMFR9 refresh_token"), QStringLiteral("Atzr|from-worker")).ok;
    });
    EXPECT_TRUE(stored);
    const std::optional<QString> back = Dispatch::runWaiting<std::optional<QString>>(
        [&] { return KeyringCredentialVault(where).read(QStringLiteral("A1PA6795UKMFR9 refresh_token")); });
    EXPECT_EQ(back, QStringLiteral("Atzr|from-worker"));
    vault.remove(QStringLiteral("A1PA6795UKMFR9 refresh_token"));
}

}  // namespace
