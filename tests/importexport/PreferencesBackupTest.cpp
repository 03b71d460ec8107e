// The backup pane inside the real Preferences window, opened as the program
// opens it: a backup (local or Google Drive) holds the edits the window's
// other tabs show, and a restore asks before it replaces the current data.
#include "BackupTestSupport.h"
#include "SignInBrowser.h"

#include "importexport/BackupMembers.h"
#include "importexport/GoogleDriveClient.h"
#include "platform/CommandHandlers.h"
#include "platform/Commands.h"
#include "platform/FileDialogs.h"
#include "preferences/BackupService.h"
#include "preferences/OVConditionsNotesController.h"
#include "preferences/PreferencesCommands.h"
#include "preferences/ShippingTemplateSource.h"
#include "support/ScriptedModal.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>

using namespace backuptest;

namespace {

// The settings member of an archive as a settings file reads it.
QString archivedSetting(const QByteArray& archiveBytes, const QString& key, const QString& folder) {
    const QString archivePath = folder + QStringLiteral("/read-back.orvanta");
    writeFile(archivePath, archiveBytes);
    const QString member = folder + QStringLiteral("/read-back.conf");
    writeFile(member, archiveMember(archivePath, BackupMembers::kSettings));
    QSettings settings(member, QSettings::IniFormat);
    return settings.value(Settings::storageKey(key)).toString();
}

class PreferencesBackup : public BackupTest {
protected:
    PreferencesBackup() {
        Commands::clearForTests();
        BackupRestore::install();
        GoogleDriveClient::shared().setAuthorizer(std::nullopt);
        ShippingTemplateSource::install(
            [](bool) -> std::optional<ShippingTemplateSource::Templates> { return ShippingTemplateSource::Templates{}; });
        for (const char* hook : {PreferencesCommands::kReloadConditionNotes, PreferencesCommands::kReloadSettings}) {
            const QString name = QLatin1String(hook);
            CommandHandlers::setHandler(name, [this, name](QWidget*) { reloads.push_back(name); });
        }
        // The application is not ended here: the test sees that it would be.
        BackupService::shared().terminate = [this] { ++terminations; };
        fx.selectMarketplace(QStringLiteral("AMAZON.COM"), fx.sandbox.sellerId());
        setting("HandlingDay", QStringLiteral("3"));
        setting("UseFBAMode", QStringLiteral("0"));
        Settings::shared().sync();
        prefs = std::make_unique<OVConditionsNotesController>();
        prefs->awakeFromNib();
    }
    ~PreferencesBackup() override {
        prefs.reset();
        GoogleDriveClient::shared().setAuthorizer(std::nullopt);
        ShippingTemplateSource::install({});
        CommandHandlers::clearForTests();
        BackupRestore::uninstall();
        Commands::clearForTests();
    }

    // Opens the window as the program does; `inside` runs while it is open.
    void open(const std::function<void(QDialog&)>& inside) {
        modal.then([&](QDialog& dialog) { inside(dialog); });
        prefs->didClickShowSettings();
    }
    template <class T>
    T* control(const char* name) {
        T* found = prefs->settingsWindow->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void click(const char* name) {
        QPushButton* button = control<QPushButton>(name);
        ASSERT_TRUE(button && button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Types into a field as the seller does: its text selected and replaced.
    void typeInto(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    void showTab(QWidget* page) {
        ASSERT_NE(page, nullptr);
        for (QTabWidget* t : prefs->settingsWindow->findChildren<QTabWidget*>()) {
            const int index = t->indexOf(page);
            if (index >= 0) t->setCurrentIndex(index);
        }
    }
    // The tab page that holds the control.
    QWidget* backupTabOf(const char* name) {
        QWidget* w = control<QWidget>(name);
        for (QTabWidget* t : prefs->settingsWindow->findChildren<QTabWidget*>()) {
            for (QWidget* up = w; up; up = up->parentWidget()) {
                if (t->indexOf(up) >= 0) return up;
            }
        }
        return nullptr;
    }

    ScriptedModal modal;
    ScriptedFileDialogs dialogs;
    std::unique_ptr<OVConditionsNotesController> prefs;
    std::vector<QString> reloads;
    int terminations = 0;
};

}  // namespace

// Handling days 7 typed on the general tab, then Back Up Now on the backup
// tab: the archive holds 7, whichever the destination, and the main screen
// is told to take the stored settings in.
TEST_F(PreferencesBackup, BackUpNowArchivesTheEditsOfTheWindowsOtherTabs) {
    SignInBrowser browser;
    struct Case {
        const char* name;
        int destination;
        const char* days;
    };
    const Case cases[] = {{"local archive", 0, "7"}, {"Google Drive", 1, "8"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reloads.clear();
        const size_t alertsBefore = alerts.count();
        open([&](QDialog& dialog) {
            typeInto(prefs->txtHandlingDay, QLatin1String(c.days));
            showTab(backupTabOf("cmdBackup"));
            QComboBox* destination = control<QComboBox>("cboBackupDestination");
            destination->setCurrentIndex(c.destination);
            if (c.destination == 0) {
                dialogs.answer(archive("with-edits.orvanta"));
                click("cmdSelectBackupFile");
            } else {
                typeInto(control<QLineEdit>("txtBackupFileName"), QStringLiteral("with edits"));
            }
            click("cmdBackup");
            ASSERT_TRUE(waitFor([&] { return alerts.count() > alertsBefore; }));
            // The seller leaves with Escape: what the backup stored stays stored.
            dialog.reject();
        });
        ASSERT_GT(alerts.count(), alertsBefore);
        EXPECT_FALSE(alerts.last().warning) << alerts.last().message.toStdString();
        EXPECT_EQ(setting("HandlingDay"), QLatin1String(c.days));
        QByteArray archived;
        if (c.destination == 0) {
            archived = readFile(archive("with-edits.orvanta"));
        } else {
            for (const auto& f : fx.sandbox.driveFiles()) {
                if (f.name == QStringLiteral("with edits.orvanta")) archived = f.content;
            }
        }
        ASSERT_FALSE(archived.isEmpty());
        EXPECT_EQ(archivedSetting(archived, QStringLiteral("HandlingDay"), scratch.path()), QLatin1String(c.days));
        EXPECT_NE(std::find(reloads.begin(), reloads.end(), QString::fromLatin1(PreferencesCommands::kReloadSettings)),
                  reloads.end());
    }
}

// Edits the window's checks refuse are not stored, and no archive is made.
TEST_F(PreferencesBackup, EditsThatFailTheWindowsChecksStopTheBackup) {
    open([&](QDialog& dialog) {
        typeInto(prefs->txtHandlingDay, QStringLiteral("7"));
        // FBA mode needs a complete ship-from address, and there is none.
        prefs->optUserScanLabelMode->setChecked(true);
        showTab(backupTabOf("cmdBackup"));
        dialogs.answer(archive("refused.orvanta"));
        click("cmdSelectBackupFile");
        click("cmdBackup");
        dialog.reject();
    });
    EXPECT_FALSE(QFileInfo::exists(archive("refused.orvanta")));
    EXPECT_EQ(setting("HandlingDay"), QStringLiteral("3"));
    EXPECT_FALSE(alerts.anyMessageContains(QStringLiteral("successfully")));
}

// Restore Now asks first, naming the archive and saying the current data
// will be replaced; NO leaves everything as it is.
TEST_F(PreferencesBackup, RestoreNowAsksBeforeReplacingTheCurrentData) {
    addRow(1, QStringLiteral("SKU-1"), QStringLiteral("Backed up"));
    save();
    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive("older.orvanta")), false));
    const auto rows = context()->fetchObjects<ScanListObject>(ScanListObject::fetchRequest());
    ASSERT_EQ(rows.size(), 1);
    rows.first()->setTitle(QStringLiteral("Changed since"));
    save();
    setting("HandlingDay", QStringLiteral("5"));
    Settings::shared().sync();

    struct Case {
        const char* name;
        long long answer;
        const char* title;
        const char* handlingDays;
        int terminations;
    };
    const Case cases[] = {{"NO", kAlertSecondButton, "Changed since", "5", 0},
                          {"YES", kAlertFirstButton, "Backed up", "3", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = alerts.count();
        open([&](QDialog& dialog) {
            showTab(backupTabOf("cmdRestore"));
            dialogs.answer(archive("older.orvanta"));
            click("cmdSelectRestoreFile");
            alerts.answer(c.answer);
            click("cmdRestore");
            dialog.reject();
        });
        ASSERT_GT(alerts.count(), before);
        const AlertRequest question = alerts.shown()[before].request;
        EXPECT_EQ(question.windowTitle, QStringLiteral("Restore"));
        EXPECT_EQ(question.buttons, (QStringList{QStringLiteral("YES"), QStringLiteral("NO")}));
        EXPECT_TRUE(question.message.contains(archive("older.orvanta"))) << question.message.toStdString();
        EXPECT_TRUE(question.informative.contains(QStringLiteral("current data will be replaced")))
            << question.informative.toStdString();
        EXPECT_EQ(terminations, c.terminations);
        EXPECT_EQ(AppState::shared().isInRestoreMode(), c.terminations == 1);
        EXPECT_EQ(storedRows(), QStringList{QStringLiteral("1 SKU-1 %1").arg(QLatin1String(c.title))});
        EXPECT_EQ(setting("HandlingDay"), QLatin1String(c.handlingDays));
    }
}
