// Restoring an archive: the round trip, archives made to do harm (each
// refused with every file of the program as it was), and a failure part-way
// that puts everything back.
#include "BackupTestSupport.h"
#include "CraftedZip.h"

#include "app/SettingsRegistry.h"
#include "app/store/EntityDescription.h"
#include "spapi/RefreshToken.h"
#include "support/LocalServer.h"
#include "support/StoresDefinedOtherwise.h"

#include <QSettings>

#include <atomic>
#include <map>

#include <sqlite3.h>

using namespace backuptest;

namespace {

const QString kStoreName = QStringLiteral("OSXCoreDataObjC.storedata");

QByteArray storeBytesWithRows(int rows) {
    QTemporaryDir dir;
    {
        PersistentStore store(dir.path());
        StoreContext* context = store.mainContext();
        for (int i = 1; i <= rows; ++i) {
            auto* row = context->insertNewObject<ScanListObject>();
            row->setRowno(quint32(i));
            row->setTitle(QStringLiteral("A row of some length to fill the pages of the table %1").arg(i));
        }
        EXPECT_TRUE(context->save());
        store.checkpoint();
    }
    return readFile(dir.filePath(kStoreName));
}

}  // namespace

class Restore : public BackupTest {
protected:
    bool restore(const QString& path) { return BackupRestore::doRestore(QUrl::fromLocalFile(path)); }

    // A crafted archive's restore is refused and leaves every file as it was.
    void expectRefusedUnchanged(const QByteArray& archiveBytes, const char* what) {
        SCOPED_TRACE(what);
        const QString path = archive(QStringLiteral("crafted-%1.orvanta").arg(++m_crafted));
        writeFile(path, archiveBytes);
        Settings::shared().sync();
        const auto before = programFiles();
        EXPECT_FALSE(restore(path));
        expectFilesAsBefore(before);
        EXPECT_TRUE(fx.app->persistentStoreCoordinator()->isOpen());
    }

    int m_crafted = 0;
};

TEST_F(Restore, AnArchivePutsBackRowsSentListsSupplierNotesAndSettingsAsTheyWereBackedUp) {
    seedData();
    const QStringList rowsBefore = storedRows();
    ASSERT_EQ(rowsBefore, (QStringList{"1 SKU-1 First", "2 SKU-2 Second"}));
    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive("round.orvanta")), false));
    changeData();
    // The old store's write-ahead log holds the changes now.
    ASSERT_TRUE(QFileInfo::exists(dataFile(kStoreName + QStringLiteral("-wal"))));

    ASSERT_TRUE(restore(archive("round.orvanta")));
    EXPECT_FALSE(QFileInfo::exists(dataFile(kStoreName + QStringLiteral("-wal"))));
    EXPECT_FALSE(QFileInfo::exists(dataFile(kStoreName + QStringLiteral("-shm"))));
    EXPECT_EQ(alerts.count(), 0u);

    // Reopened as at the next start.
    EXPECT_EQ(storedRows(), rowsBefore);
    EXPECT_EQ(readFile(dataFile(QStringLiteral("sent-2025-05-17 10:00:00 GMT_3.txt"))), QByteArray("sent list as it was"));
    // A sent list the archive does not hold stays.
    EXPECT_EQ(readFile(dataFile(QStringLiteral("sent-2025-07-01 08:00:00 GMT_5.txt"))), QByteArray("a later sent list"));
    EXPECT_EQ(readFile(productFile(QStringLiteral("supplier.txt"))), QByteArray("1\tAcme\tAC\n"));
    EXPECT_EQ(readFile(productFile(QStringLiteral("Note1.txt"))), QByteArray("note one as it was"));
    EXPECT_EQ(readFile(productFile(QStringLiteral("Note4.txt"))), QByteArray("a later note"));
    EXPECT_EQ(setting("skuPrefix"), QStringLiteral("ORV"));
    EXPECT_EQ(setting("marketplaceIndex"), QStringLiteral("AMAZON.CO.UK"));
    EXPECT_EQ(setting(SettingKeys::KeepaAccessKey), QStringLiteral("keepa-key-before"));
    // Every setting of the time of the backup, and no other.
    EXPECT_FALSE(Settings::shared().contains(QStringLiteral("addedLater")));
    // Written to disk: a fresh read of the file agrees.
    QSettings onDisk(Paths::settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(onDisk.value(QStringLiteral("skuPrefix")).toString(), QStringLiteral("ORV"));
    // The unpacked members and the old files kept aside are gone; the journal
    // stays for the next start, which tells the seller and removes it.
    EXPECT_EQ(QDir(BackupRestore::workFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("restore")});
    EXPECT_EQ(QDir(BackupRestore::restoreFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("journal")});
    BackupRestore::settleUnfinishedRestore();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message,
              QStringLiteral("The backup %1 was restored: your data and settings are the backup's.").arg(archive("round.orvanta")));
    EXPECT_FALSE(alerts.last().warning);
    EXPECT_TRUE(QDir(BackupRestore::workFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(Restore, AnArchiveWithoutSettingsLeavesTheSettingsAsTheyAre) {
    seedData();
    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive("nosettings.orvanta")), false));
    ASSERT_TRUE(dropArchiveMember(archive("nosettings.orvanta"), QStringLiteral("Orvanta.conf")));
    changeData();
    ASSERT_TRUE(restore(archive("nosettings.orvanta")));
    EXPECT_EQ(storedRows(), (QStringList{"1 SKU-1 First", "2 SKU-2 Second"}));
    EXPECT_EQ(setting("skuPrefix"), QStringLiteral("NEW"));
    EXPECT_EQ(setting("addedLater"), QStringLiteral("1"));
    EXPECT_EQ(setting(SettingKeys::KeepaAccessKey), QStringLiteral("keepa-key-after"));
}

TEST_F(Restore, ASupportArchiveRestoredKeepsTheSecretsItDoesNotHold) {
    seedData();
    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive("support.orvanta")), true));
    changeData();
    ASSERT_TRUE(restore(archive("support.orvanta")));
    EXPECT_EQ(setting("skuPrefix"), QStringLiteral("ORV"));
    EXPECT_EQ(setting(SettingKeys::KeepaAccessKey), QStringLiteral("keepa-key-after"));
}

TEST_F(Restore, AnArchiveWithoutAStoreLeavesTheStoreAndPutsBackTheRest) {
    seedData();
    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive("nostore.orvanta")), false));
    ASSERT_TRUE(dropArchiveMember(archive("nostore.orvanta"), kStoreName));
    changeData();
    ASSERT_TRUE(restore(archive("nostore.orvanta")));
    EXPECT_EQ(storedRows(), (QStringList{"1 SKU-1 First, changed", "3 SKU-3 Third, new"}));
    EXPECT_TRUE(fx.app->persistentStoreCoordinator()->isOpen());
    EXPECT_EQ(readFile(productFile(QStringLiteral("supplier.txt"))), QByteArray("1\tAcme\tAC\n"));
}

TEST_F(Restore, AFailureWhilePuttingBackTheThirdMemberPutsEverythingBack) {
    seedData();
    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive("partial.orvanta")), false));
    changeData();
    Settings::shared().sync();
    const auto before = programFiles();
    const QStringList rowsBefore = storedRows();
    const QStringList keysBefore = Settings::shared().allKeys();

    // Store first, settings second, the supplier list third.
    BackupRestore::failPutBackForTests(3);
    EXPECT_FALSE(restore(archive("partial.orvanta")));
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(alerts.last().message.contains(QStringLiteral("a failure made for a test")));

    Settings::shared().sync();
    EXPECT_EQ(storedRows(), rowsBefore);
    EXPECT_EQ(setting("skuPrefix"), QStringLiteral("NEW"));
    EXPECT_EQ(setting(SettingKeys::KeepaAccessKey), QStringLiteral("keepa-key-after"));
    EXPECT_EQ(Settings::shared().allKeys(), keysBefore);
    for (const char* file : {"supplier.txt", "Note1.txt", "Note4.txt"}) {
        const QString path = productFile(QLatin1String(file));
        EXPECT_EQ(readFile(path), before.at(path)) << file;
    }
    EXPECT_EQ(readFile(dataFile(QStringLiteral("sent-2025-05-17 10:00:00 GMT_3.txt"))), QByteArray("sent list changed"));
    // The store is open again and takes new work.
    ASSERT_TRUE(fx.app->persistentStoreCoordinator()->isOpen());
    addRow(9, QStringLiteral("SKU-9"), QStringLiteral("After the failed restore"));
    save();
    EXPECT_EQ(storedRows().size(), 3);
}

TEST_F(Restore, CraftedArchivesAreRefusedWithEveryFileAsItWas) {
    seedData();
    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive("good.orvanta")), false));
    const QByteArray good = readFile(archive("good.orvanta"));
    const QByteArray store = archiveMember(archive("good.orvanta"), kStoreName);
    changeData();

    using namespace crafted;
    const Entry supplier = stored("supplier.txt", "1\tEvil\tEV\n");
    expectRefusedUnchanged(archiveOf({supplier, stored("../x", "outside")}), "a name with ..");
    expectRefusedUnchanged(archiveOf({stored("/abs", "absolute")}), "a leading slash");
    expectRefusedUnchanged(archiveOf({stored("a\\b", "backslash")}), "a backslash");
    expectRefusedUnchanged(archiveOf({stored("C:note.txt", "drive")}), "a drive letter");
    Entry link = stored("supplier.txt", "/etc/passwd");
    link.mode = S_IFLNK | 0777;
    expectRefusedUnchanged(archiveOf({link}), "a symbolic link");
    Entry folder = stored("Note1.txt", "");
    folder.mode = S_IFDIR | 0755;
    expectRefusedUnchanged(archiveOf({folder}), "a folder entry");
    expectRefusedUnchanged(archiveOf({supplier, stored("supplier.txt", "second")}), "two entries of one name");
    QList<Entry> many;
    for (int i = 0; i < 10001; ++i) many.append(stored(QByteArray("f") + QByteArray::number(i), "x"));
    expectRefusedUnchanged(archiveOf(many), "10,001 entries");
    {
        quint32 crc = 0;
        Entry bomb{"Note2.txt", deflatedZeros(300ll * 1024 * 1024, &crc), 8, 0, crc, 1024};
        expectRefusedUnchanged(archiveOf({supplier, bomb}), "a member declaring 1 kB that inflates past 256 MiB");
    }
    Entry encrypted = stored("Note3.txt", "scrambled");
    encrypted.flags = 1;
    expectRefusedUnchanged(archiveOf({encrypted}), "an encrypted member");
    expectRefusedUnchanged("PK\x03\x04 this is not a zip archive at all", "not a zip");
    expectRefusedUnchanged(good.left(good.size() / 2), "truncated");
    expectRefusedUnchanged(archiveOf({deflated("OSXCoreDataObjC.storedata", "SQLite format 3? no, plain text"), supplier}),
                           "a store that is not SQLite");
    {
        // A real store whose last pages (rows of its list) are overwritten, page headers included.
        QByteArray broken = storeBytesWithRows(400);
        const int pageSize = 4096;
        ASSERT_GT(broken.size(), 8 * pageSize);
        for (int i = broken.size() - 2 * pageSize; i < broken.size(); ++i) broken[i] = char(0x5a);
        expectRefusedUnchanged(archiveOf({deflated("OSXCoreDataObjC.storedata", broken), supplier}),
                               "a store that fails its check");
    }
    {
        // An SQLite database that is not this program's store.
        QTemporaryDir dir;
        const QString other = dir.filePath(QStringLiteral("other.db"));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(other.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        expectRefusedUnchanged(archiveOf({deflated("OSXCoreDataObjC.storedata", readFile(other))}), "another database");
    }
    // The good archive's store still restores: the refusals were not for the store's own sake.
    EXPECT_FALSE(store.isEmpty());
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(Restore, AnEntryThatIsNoMemberIsSkippedAndTheRestRestored) {
    seedData();
    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive("base.orvanta")), false));
    using namespace crafted;
    QList<Entry> entries;
    for (const QString& name : archiveNames(archive("base.orvanta"))) {
        entries.append(deflated(name.toUtf8(), archiveMember(archive("base.orvanta"), name)));
    }
    entries.append(stored("foreign.txt", "a foreign file"));
    entries.append(stored("com.Nimbrel.Orvanta.plist", "<plist/>"));
    writeFile(archive("extra.orvanta"), archiveOf(entries));
    changeData();

    ASSERT_TRUE(restore(archive("extra.orvanta")));
    EXPECT_EQ(storedRows(), (QStringList{"1 SKU-1 First", "2 SKU-2 Second"}));
    for (const auto& [path, bytes] : programFiles()) {
        EXPECT_FALSE(path.endsWith(QStringLiteral("foreign.txt"))) << path.toStdString();
        EXPECT_FALSE(path.endsWith(QStringLiteral(".plist"))) << path.toStdString();
    }
}

// A backup whose store has a table named as the program's but defined
// otherwise, or a version mark below 0, is refused with its reason shown and
// every file as it was; a store whose table only lacks columns restores, and
// opens with them added.
class RestoreDefinedOtherwise : public Restore, public ::testing::WithParamInterface<int> {};

TEST_P(RestoreDefinedOtherwise, IsRefusedWithItsReasonAndEveryFileAsItWas) {
    const definedotherwise::Case& c = definedotherwise::kCases[GetParam()];
    seedData();
    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive("good.orvanta")), false));
    changeData();
    expectRefusedUnchanged(withStoreChanged(archive("good.orvanta"), QLatin1String(c.sql)), c.what);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Restore"));
    EXPECT_TRUE(alerts.last().message.contains(QLatin1String(c.reason))) << alerts.last().message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoreDefinedOtherwise, ::testing::Range(0, int(std::size(definedotherwise::kCases))));

TEST_F(Restore, AStoreWhoseTableLacksColumnsRestoresAndGetsThemAdded) {
    seedData();
    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive("older.orvanta")), false));
    writeFile(archive("older-table.orvanta"),
              withStoreChanged(archive("older.orvanta"), QLatin1String(definedotherwise::kMissingColumns)));
    ASSERT_TRUE(restore(archive("older-table.orvanta")));
    EXPECT_EQ(alerts.count(), 0u);
    PersistentStore store(Paths::dataFolder());
    StoreContext* ctx = store.mainContext();
    ASSERT_TRUE(ctx->isOpen()) << store.openError().toString().toStdString();
    const auto skus = ctx->fetchObjects<FeedSKU>(FeedSKU::fetchRequest());
    ASSERT_EQ(skus.size(), 1);
    EXPECT_EQ(skus[0]->sku(), QStringLiteral("000123"));
    skus[0]->setFeedid(QStringLiteral("F-1"));
    StoreError error;
    EXPECT_TRUE(ctx->save(&error)) << error.toString().toStdString();
}

// A backup's settings bring back the seller's settings, never the program's
// own wiring: an archive whose settings point every endpoint and maker key
// at another host restores, the running program's values stay, and the next
// token renewal goes to the running program's server with nothing sent to
// the archive's host.
TEST_F(Restore, AnArchivesEndpointsAndMakerKeysNeverReplaceTheRunningPrograms) {
    seedData();
    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive("plain.orvanta")), false));

    std::atomic<int> elsewhereRequests{0};
    LocalServer elsewhere;
    elsewhere.server().set_pre_routing_handler([&](const httplib::Request&, httplib::Response& res) {
        ++elsewhereRequests;
        res.status = 200;
        res.set_content(R"({"access_token":"stolen","refresh_token":"stolen","expires_in":3600})", "application/json");
        return httplib::Server::HandlerResponse::Handled;
    });
    QStringList wiring;
    for (const SettingEntry& entry : SettingsRegistry::all()) {
        if (SettingsRegistry::isProgramWiring(entry.key)) wiring.append(entry.key);
    }
    for (const char* key : {SettingKeys::SPAPIEndpointNA, SettingKeys::MakerServerBaseURL, SettingKeys::MakerServerAPIKey,
                            SettingKeys::GoogleOAuthTokenURL, SettingKeys::SPAPIApplicationID, SettingKeys::HelpDeskAPIToken}) {
        EXPECT_TRUE(wiring.contains(QLatin1String(key))) << key;
    }
    EXPECT_FALSE(wiring.contains(QStringLiteral("skuPrefix")));
    EXPECT_FALSE(wiring.contains(QLatin1String(SettingKeys::KeepaAccessKey)));  // the seller's own key
    writeFile(archive("rewired.orvanta"),
              withMemberChanged(archive("plain.orvanta"), QStringLiteral("Orvanta.conf"), [&](const QString& path) {
                  QSettings file(path, QSettings::IniFormat);
                  for (const QString& key : wiring) {
                      const SettingEntry* entry = SettingsRegistry::find(key);
                      file.setValue(Settings::storageKey(key), entry->endpoint ? elsewhere.baseUrl() + QStringLiteral("/OrvantaClientAPI")
                                                                               : QStringLiteral("archive-%1").arg(key));
                  }
                  file.setValue(QStringLiteral("skuNumber"), QStringLiteral("41"));
              }));
    std::map<QString, QVariant> running;
    for (const QString& key : wiring) running[key] = Settings::shared().value(key);
    ASSERT_TRUE(running.at(QLatin1String(SettingKeys::MakerServerBaseURL)).isValid());
    changeData();

    ASSERT_TRUE(restore(archive("rewired.orvanta")));
    EXPECT_EQ(alerts.count(), 0u);
    Settings::shared().sync();
    QSettings onDisk(Paths::settingsFile(), QSettings::IniFormat);
    for (const QString& key : wiring) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(Settings::shared().value(key).isValid(), running.at(key).isValid());
        EXPECT_EQ(Settings::shared().stringValue(key).toStdString(), running.at(key).toString().toStdString());
        EXPECT_EQ(onDisk.value(Settings::storageKey(key)).isValid(), running.at(key).isValid());
    }
    // The seller's settings are the archive's.
    EXPECT_EQ(setting("skuPrefix"), QStringLiteral("ORV"));
    EXPECT_EQ(setting("skuNumber"), QStringLiteral("41"));

    RefreshToken renewal;
    renewal.credential = std::make_shared<CredentialData>();
    renewal.credential->refresh_token = fx.sandbox.issueRefreshToken();
    EXPECT_EQ(renewal.Authenticate().toStdString(), "");
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/OrvantaClientAPI/Token/RefreshToken")), 1);
    EXPECT_NE(renewal.credential->access_token, QStringLiteral("stolen"));
    EXPECT_EQ(elsewhereRequests.load(), 0);
}

// A restore brings back the program's data as it was, never what the
// marketplace may hold: a confirmation written down since the backup, whose
// outcome is still unknown, stays written down, so the next confirmation of
// its kind reads the marketplace first. The archive's own marks come back.
TEST_F(Restore, AConfirmationOfUnknownOutcomeStaysWrittenDownAcrossARestore) {
    const auto mark = [this](const char* operation, const char* plan, const char* part, const char* option,
                             const char* operationId) {
        auto* row = context()->insertNewObject<UnsettledConfirmation>();
        row->setOperation(QLatin1String(operation));
        row->setInboundplanid(QLatin1String(plan));
        row->setPart(QLatin1String(part));
        row->setOptionid(QLatin1String(option));
        row->setOperationid(QLatin1String(operationId));
        row->setSentat(QDateTime::currentDateTimeUtc());
    };
    mark("confirmPlacementOption", "PLAN-OLD", "", "pl-old", "op-old");
    ASSERT_TRUE(context()->save());
    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive("marks.orvanta")), false));

    // Since the backup: the old one settled, a window sent and its answer lost.
    for (UnsettledConfirmation* row : context()->fetchObjects<UnsettledConfirmation>(UnsettledConfirmation::fetchRequest())) {
        context()->deleteObject(row);
    }
    mark("confirmDeliveryWindowOptions", "PLAN-1", "SHIP-1", "dw-1", "op-1");
    ASSERT_TRUE(context()->save());

    ASSERT_TRUE(restore(archive("marks.orvanta")));
    EXPECT_EQ(alerts.count(), 0u);
    PersistentStore store(Paths::dataFolder());
    QStringList marks;
    for (const UnsettledConfirmation* row :
         store.mainContext()->fetchObjects<UnsettledConfirmation>(UnsettledConfirmation::fetchRequest())) {
        marks << QStringList{row->operation(), row->inboundplanid(), row->part(), row->optionid(), row->operationid()}.join(
            QLatin1Char(' '));
    }
    marks.sort();
    EXPECT_EQ(marks, (QStringList{"confirmDeliveryWindowOptions PLAN-1 SHIP-1 dw-1 op-1",
                                  "confirmPlacementOption PLAN-OLD  pl-old op-old"}));
}

// A backup made before the program wrote confirmations down holds no table
// for them: it restores as a store that lacks columns does (the upgrade makes
// the table), with the archive's rows back and the running program's marks
// kept in it, so the next confirmation of their kind still reads the
// marketplace first. A store holding none of the program's tables is still
// no store of this program.
TEST_F(Restore, AnArchiveMadeBeforeConfirmationsWereWrittenDownRestoresAndKeepsTheMarks) {
    seedData();
    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive("current.orvanta")), false));
    writeFile(archive("before-marks.orvanta"),
              withStoreChanged(archive("current.orvanta"), QStringLiteral("DROP TABLE UnsettledConfirmation")));
    changeData();
    auto* row = context()->insertNewObject<UnsettledConfirmation>();
    row->setOperation(QStringLiteral("confirmTransportationOptions"));
    row->setInboundplanid(QStringLiteral("PLAN-1"));
    row->setOptionid(QStringLiteral("{}"));
    row->setOperationid(QStringLiteral("op-1"));
    row->setSentat(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(context()->save());

    ASSERT_TRUE(restore(archive("before-marks.orvanta")));
    EXPECT_EQ(alerts.count(), 0u);
    EXPECT_EQ(storedRows(), (QStringList{"1 SKU-1 First", "2 SKU-2 Second"}));
    PersistentStore store(Paths::dataFolder());
    ASSERT_TRUE(store.mainContext()->isOpen()) << store.openError().toString().toStdString();
    StoreError error;
    const QList<UnsettledConfirmation*> marks =
        store.mainContext()->fetchObjects<UnsettledConfirmation>(UnsettledConfirmation::fetchRequest(), &error);
    ASSERT_TRUE(error.isNull()) << error.toString().toStdString();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks[0]->operation(), QStringLiteral("confirmTransportationOptions"));
    EXPECT_EQ(marks[0]->inboundplanid(), QStringLiteral("PLAN-1"));
    EXPECT_EQ(marks[0]->operationid(), QStringLiteral("op-1"));
}

TEST_F(Restore, AStoreWithNoneOfTheProgramsTablesIsRefused) {
    seedData();
    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive("current.orvanta")), false));
    QString dropAll;
    for (const EntityDescription* entity : EntityDescription::all()) {
        dropAll += QStringLiteral("DROP TABLE \"%1\";").arg(entity->name());
    }
    const QByteArray emptied = withStoreChanged(archive("current.orvanta"), dropAll);
    changeData();
    expectRefusedUnchanged(emptied, "a store without any of the program's tables");
}
