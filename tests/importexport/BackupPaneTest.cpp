// The preferences window's backup pane with the backup subsystem behind it:
// destinations, the save and open panels, the messages, and the restore flag
// around a restore (set, cleared on every way out but success, which ends
// the application with the flag still set).
#include "BackupPaneFixture.h"
#include "CraftedZip.h"

#include "platform/FileDialogs.h"
#include "support/SavePanelDriver.h"

#include <QComboBox>
#include <QDialog>

#include <stdexcept>

using namespace backuptest;

using BackupPaneTest = BackupPaneFixture;

TEST_F(BackupPaneTest, TheDestinationDecidesHowTheNameIsGivenAndSwitchingEmptiesIt) {
    EXPECT_TRUE(prefs->settingsWindow->findChild<QWidget*>(QStringLiteral("backup"))->isEnabled());
    QPushButton* choose = control<QPushButton>("cmdSelectBackupFile");
    EXPECT_EQ(destination()->currentIndex(), 0);
    EXPECT_TRUE(nameField()->isReadOnly());
    EXPECT_FALSE(choose->isHidden());

    nameField()->setText(QStringLiteral("/somewhere/a.orvanta"));
    destination()->setCurrentIndex(1);
    EXPECT_EQ(nameField()->text(), QString());
    EXPECT_FALSE(nameField()->isReadOnly());
    EXPECT_TRUE(choose->isHidden());

    nameField()->setText(QStringLiteral("typed"));
    destination()->setCurrentIndex(0);
    EXPECT_EQ(nameField()->text(), QString());
    EXPECT_TRUE(nameField()->isReadOnly());
    EXPECT_FALSE(choose->isHidden());
}

TEST_F(BackupPaneTest, ALocalBackupGoesWhereTheSavePanelSaysAndIsReported) {
    press("cmdBackup");
    EXPECT_TRUE(shown(QStringLiteral("Please select backup file name"), QStringLiteral("Backup"), true));

    // The panel takes archives only: a name without the type gets it.
    dialogs.answer(archive("mine"));
    press("cmdSelectBackupFile");
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests().front().kind, FileDialogRequest::Kind::SaveFile);
    EXPECT_TRUE(dialogs.requests().front().filter.contains(QStringLiteral("*.orvanta")));
    EXPECT_EQ(nameField()->text(), archive("mine.orvanta"));
    dialogs.answer(QString());  // a cancelled panel changes nothing
    press("cmdSelectBackupFile");
    EXPECT_EQ(nameField()->text(), archive("mine.orvanta"));

    press("cmdBackup");
    EXPECT_TRUE(shown(QStringLiteral("Data was backup to %1 successfully !").arg(archive("mine.orvanta")),
                      QStringLiteral("Backup"), false));
    EXPECT_TRUE(archiveNames(archive("mine.orvanta")).contains(QStringLiteral("OSXCoreDataObjC.storedata")));

    nameField()->setText(archive("missing-folder/x.orvanta"));
    press("cmdBackup");
    EXPECT_TRUE(shown(QStringLiteral("Cannot backup data"), QStringLiteral("Backup"), true));
}

// The panel itself: an earlier "x.orvanta" and the seller typing "x" is a
// question, and declining it keeps the earlier archive as it was.
TEST_F(BackupPaneTest, TypingTheNameOfAnEarlierBackupAsksBeforeReplacingIt) {
    writeFile(archive("x.orvanta"), "earlier backup");
    SavePanelDriver panel(scratch.path(), QStringLiteral("x"));
    alerts.answer(kAlertSecondButton);  // Cancel
    press("cmdSelectBackupFile");
    ASSERT_EQ(panel.panelsOpened(), 1);
    EXPECT_EQ(panel.lastTitle(), QStringLiteral("Back Up Orvanta Data"));
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, QStringLiteral("\u201Cx.orvanta\u201D already exists. Do you want to replace it?"));
    EXPECT_TRUE(panel.stayedOpenAfterSave());
    EXPECT_EQ(nameField()->text(), QString());
    press("cmdBackup");
    EXPECT_TRUE(shown(QStringLiteral("Please select backup file name"), QStringLiteral("Backup"), true));
    EXPECT_EQ(readFile(archive("x.orvanta")), QByteArray("earlier backup"));

    alerts.answer(kAlertFirstButton);  // Replace
    press("cmdSelectBackupFile");
    EXPECT_EQ(nameField()->text(), archive("x.orvanta"));
    press("cmdBackup");
    EXPECT_TRUE(archiveNames(archive("x.orvanta")).contains(QStringLiteral("OSXCoreDataObjC.storedata")));
}

TEST_F(BackupPaneTest, ADriveBackupNeedsANameAndAnUnknownDestinationDoesNothing) {
    destination()->setCurrentIndex(1);
    press("cmdBackup");
    EXPECT_TRUE(shown(QStringLiteral("Please enter backup file name"), QStringLiteral("Backup"), true));

    const size_t before = alerts.count();
    destination()->setCurrentIndex(-1);
    press("cmdBackup");
    EXPECT_EQ(alerts.count(), before);
    EXPECT_FALSE(QFileInfo::exists(BackupRestore::workFolder()));
}

TEST_F(BackupPaneTest, ARestoreThatFailsLeavesTheProgramRunningWithTheFlagCleared) {
    press("cmdRestore");
    EXPECT_TRUE(shown(QStringLiteral("Please select file you want to restore"), QStringLiteral("Restore"), true));

    writeFile(archive("not-a-backup.orvanta"), "plain text");
    dialogs.answer(archive("not-a-backup.orvanta"));
    press("cmdSelectRestoreFile");
    EXPECT_EQ(dialogs.requests().back().kind, FileDialogRequest::Kind::OpenFile);
    EXPECT_EQ(restoreField()->text(), archive("not-a-backup.orvanta"));
    press("cmdRestore");
    EXPECT_TRUE(shown(QStringLiteral("Cannot restore data"), QStringLiteral("Restore"), true));
    EXPECT_FALSE(AppState::shared().isInRestoreMode());
    EXPECT_EQ(terminations, 0);

    restoreField()->setText(QStringLiteral("relative/path.orvanta"));
    press("cmdRestore");
    EXPECT_TRUE(shown(QStringLiteral("Cannot read the file. Please check your file name if it contains invalid characters ?"),
                      QStringLiteral("Restore"), true));
    EXPECT_FALSE(AppState::shared().isInRestoreMode());
}

TEST_F(BackupPaneTest, ARestoreThatSucceedsSaysSoAndEndsTheApplicationInRestoreMode) {
    addRow(1, QStringLiteral("SKU-1"), QStringLiteral("Kept"));
    save();
    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive("good.orvanta")), false));
    restoreField()->setText(archive("good.orvanta"));
    press("cmdRestore");
    EXPECT_TRUE(shown(QStringLiteral("Data were restore successfully!\nOrvanta needs to close to take effect.\n\n"
                                     "Please click OK to close Orvanta now"),
                      QStringLiteral("Restore"), false));
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(flagAtTermination);
    EXPECT_TRUE(AppState::shared().isInRestoreMode());
}

TEST_F(BackupPaneTest, AnExceptionDuringARestoreClearsTheFlagAndGoesOn) {
    BackupService::shared().restore = [](const QUrl&) -> bool {
        EXPECT_TRUE(AppState::shared().isInRestoreMode());
        throw std::runtime_error("disk gone");
    };
    restoreField()->setText(archive("any.orvanta"));
    EXPECT_THROW(prefs->cmdRestoreFileClick(), std::runtime_error);
    EXPECT_FALSE(AppState::shared().isInRestoreMode());
    EXPECT_EQ(terminations, 0);
}

// A backup whose store carries SQL of its own (a trigger that deletes the
// rows at the next save, a view, an index the program does not make) is
// refused with every file as it was; the program's store goes on without
// any of it.
TEST_F(BackupPaneTest, ABackupWhoseStoreCarriesSQLOfItsOwnIsRefusedWithNothingChanged) {
    for (quint32 i = 1; i <= 5; ++i) addRow(i, QStringLiteral("SKU-%1").arg(i), QStringLiteral("Row %1").arg(i));
    save();
    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive("good.orvanta")), false));
    addRow(6, QStringLiteral("SKU-6"), QStringLiteral("After the backup"));
    save();

    struct Case {
        const char* what;
        const char* sql;
    };
    const Case cases[] = {
        {"a trigger that deletes rows at the next save",
         "CREATE TRIGGER wipe AFTER INSERT ON ScanListObject BEGIN DELETE FROM ScanListObject WHERE Z_PK <> NEW.Z_PK; END;"},
        {"a trigger on an update", "CREATE TRIGGER t2 BEFORE UPDATE ON Tickets BEGIN SELECT 1; END;"},
        {"a view", "CREATE VIEW everything AS SELECT * FROM ScanListObject;"},
        {"an index the program does not make", "CREATE INDEX extra_title ON ScanListObject (title);"},
        {"the program's index name over other SQL",
         "DROP INDEX BatchDetails_batchid; CREATE INDEX BatchDetails_batchid ON BatchDetails (batchid) WHERE batchid <> '';"},
        {"another table", "CREATE TABLE Foreign_table (x TEXT);"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = archive(QStringLiteral("crafted-%1.orvanta").arg(++n));
        writeFile(path, withStoreChanged(archive("good.orvanta"), QLatin1String(c.sql)));
        expectRestoreRefusedUnchanged(path);
    }
    // The refusals were for the SQL: the archive as it was made restores.
    EXPECT_TRUE(PersistentStore::isUsableStoreFile(
        [&] {
            const QString path = scratch.filePath(QStringLiteral("plain.storedata"));
            writeFile(path, archiveMember(archive("good.orvanta"), QStringLiteral("OSXCoreDataObjC.storedata")));
            return path;
        }(),
        nullptr));

    // The next save keeps every row.
    addRow(7, QStringLiteral("SKU-7"), QStringLiteral("Next save"));
    save();
    EXPECT_EQ(storedRows().size(), 7);
}

// A backup written by a newer version is refused with a message naming both
// versions, and nothing changes; a backup of the program's own version restores.
TEST_F(BackupPaneTest, ABackupOfANewerVersionIsRefusedNamingBothVersions) {
    addRow(1, QStringLiteral("SKU-1"), QStringLiteral("Kept"));
    save();
    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive("good.orvanta")), false));
    writeFile(archive("newer.orvanta"), withStoreChanged(archive("good.orvanta"), QStringLiteral("PRAGMA user_version = 7;")));
    expectRestoreRefusedUnchanged(archive("newer.orvanta"));
    EXPECT_TRUE(shown(QStringLiteral("The data was saved by a newer version of Orvanta (store version 7); this version "
                                     "reads store versions up to 1. Install the newer version of Orvanta to use this data."),
                      QStringLiteral("Restore"), true));

    restoreField()->setText(archive("good.orvanta"));
    press("cmdRestore");
    EXPECT_EQ(terminations, 1);
}
