// A backup made for a support ticket carries no secret: every byte of the
// archive, and every byte of each member once inflated, is searched for the
// secret settings and for tokens planted in a stored seller account.
#include "BackupTestSupport.h"

#include "app/SettingsRegistry.h"

using namespace backuptest;

namespace {

// A secret of each kind the program keeps, each a text found nowhere else.
struct Secret {
    const char* key;  // a setting; nullptr for an account token
    QString value;
};

}  // namespace

class SupportBackup : public BackupTest {
protected:
    QList<Secret> plantSecrets() {
        QList<Secret> secrets;
        for (const QString& key : SettingsRegistry::secretKeys()) {
            const QString value = QStringLiteral("SECRET-%1-7f3a9c").arg(key);
            Settings::shared().setValue(key, value);
            secrets.append({nullptr, value});
        }
        // Tokens have no business in the store; one planted there must still not travel.
        auto* account = context()->insertNewObject<Amazon>();
        account->setMarketplaceid(QStringLiteral("ATVPDKIKX0DER"));
        account->setMerchantid(QStringLiteral("A1SBXSELLER001"));
        const QStringList tokens{QStringLiteral("Atza|PLANTED-ACCESS-TOKEN-91c2"), QStringLiteral("Atzr|PLANTED-REFRESH-TOKEN-55e0"),
                                 QStringLiteral("PLANTED-SESSION-TOKEN-0b17"), QStringLiteral("PLANTED-SESSION-SECRET-c4d8"),
                                 QStringLiteral("PLANTED-MWS-TOKEN-e9a2")};
        account->setAccess_token(tokens[0]);
        account->setRefresh_token(tokens[1]);
        account->setSession_access_token(tokens[2]);
        account->setSession_Secret(tokens[3]);
        account->setMwsauthtoken(tokens[4]);
        save();
        // Committed to the file itself, not only to the write-ahead log.
        fx.app->persistentStoreCoordinator()->checkpoint();
        for (const QString& token : tokens) secrets.append({nullptr, token});
        addRow(1, QStringLiteral("SKU-1"), QStringLiteral("A row that stays"));
        save();
        Settings::shared().sync();
        return secrets;
    }

    // The secrets found in the archive's bytes or in any inflated member.
    static QStringList secretsIn(const QString& archivePath, const QList<Secret>& secrets) {
        QList<QByteArray> haystacks{readFile(archivePath)};
        for (const QString& name : archiveNames(archivePath)) haystacks.append(archiveMember(archivePath, name));
        QStringList found;
        for (const Secret& secret : secrets) {
            for (const QByteArray& bytes : haystacks) {
                const QByteArray utf16(reinterpret_cast<const char*>(secret.value.utf16()), secret.value.size() * 2);
                if (bytes.contains(secret.value.toUtf8()) || bytes.contains(utf16)) {
                    found.append(secret.value);
                    break;
                }
            }
        }
        return found;
    }
};

TEST_F(SupportBackup, NoSecretSettingAndNoStoredTokenReachesTheArchive) {
    const QList<Secret> secrets = plantSecrets();
    ASSERT_GE(secrets.size(), 10);
    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive("support.orvanta")), true));
    EXPECT_EQ(secretsIn(archive("support.orvanta"), secrets), QStringList());

    // What stays: the rows, the account row itself, the settings that are no secret.
    EXPECT_TRUE(archiveMember(archive("support.orvanta"), QStringLiteral("Orvanta.conf")).contains("marketplaceIndex") ||
                archiveMember(archive("support.orvanta"), QStringLiteral("Orvanta.conf")).contains("HelpDeskBaseURL"));
    QTemporaryDir unpacked;
    const QString storePath = unpacked.filePath(QStringLiteral("OSXCoreDataObjC.storedata"));
    writeFile(storePath, archiveMember(archive("support.orvanta"), QStringLiteral("OSXCoreDataObjC.storedata")));
    PersistentStore copy(unpacked.path());
    EXPECT_EQ(copy.mainContext()->fetchObjects<ScanListObject>(ScanListObject::fetchRequest()).size(), 1);
    const auto accounts = copy.mainContext()->fetchObjects<Amazon>(Amazon::fetchRequest());
    ASSERT_EQ(accounts.size(), 1);
    EXPECT_EQ(accounts.first()->merchantid(), QStringLiteral("A1SBXSELLER001"));
    EXPECT_EQ(accounts.first()->access_token(), QString());
}

TEST_F(SupportBackup, AnOrdinaryBackupKeepsWhatTheSellerHas) {
    // The search does find them when they are there.
    const QList<Secret> secrets = plantSecrets();
    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive("own.orvanta")), false));
    EXPECT_EQ(secretsIn(archive("own.orvanta"), secrets).size(), secrets.size());
}
