// The preferences window's backup pane with the backup subsystem behind it:
// destinations, the save and open panels, the messages, and the restore flag
// around a restore (set, cleared on every way out but success, which ends
// the application with the flag still set).
#include "BackupTestSupport.h"

#include "platform/Commands.h"
#include "platform/FileDialogs.h"
#include "support/SavePanelDriver.h"
#include "preferences/BackupService.h"
#include "preferences/OVConditionsNotesController.h"
#include "preferences/PreferencesCommands.h"
#include "preferences/ShippingTemplateSource.h"
#include "support/ScriptedModal.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <stdexcept>

using namespace backuptest;

class BackupPaneTest : public BackupTest {
protected:
    BackupPaneTest() {
        Commands::clearForTests();
        BackupRestore::install();
        // The application is not ended here: the test sees that it would be.
        BackupService::shared().terminate = [this] {
            ++terminations;
            flagAtTermination = AppState::shared().isInRestoreMode();
        };
        fx.selectMarketplace(QStringLiteral("AMAZON.COM"), fx.sandbox.sellerId());
        setting("UseFBAMode", QStringLiteral("0"));
        ShippingTemplateSource::install(
            [](bool) -> std::optional<ShippingTemplateSource::Templates> { return ShippingTemplateSource::Templates{}; });
        prefs = std::make_unique<OVConditionsNotesController>();
        prefs->awakeFromNib();
        // Its controls filled from the settings as its opening fills them
        // (the scripted run closes it again at once): a backup stores them first.
        prefs->didClickShowSettings();
    }
    ~BackupPaneTest() override {
        prefs.reset();
        ShippingTemplateSource::install({});
        BackupRestore::uninstall();
        Commands::clearForTests();
    }

    template <class T>
    T* control(const char* name) {
        T* found = prefs->settingsWindow->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QComboBox* destination() { return control<QComboBox>("cboBackupDestination"); }
    QLineEdit* nameField() { return control<QLineEdit>("txtBackupFileName"); }
    QLineEdit* restoreField() { return control<QLineEdit>("lblRestoreFileName"); }
    void press(const char* name) {
        QPushButton* button = control<QPushButton>(name);
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
    }
    bool shown(const QString& message, const QString& title, bool warning) const {
        for (const auto& s : alerts.shown()) {
            if (s.request.message == message && s.request.windowTitle == title && s.request.warning == warning) return true;
        }
        return false;
    }

    std::unique_ptr<OVConditionsNotesController> prefs;
    ScriptedFileDialogs dialogs;
    ScriptedModal modal;
    int terminations = 0;
    bool flagAtTermination = false;
};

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
