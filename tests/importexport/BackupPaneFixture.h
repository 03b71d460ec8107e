#pragma once
// The preferences window with its backup pane, over the backup subsystem:
// its controls found by name and pressed as the seller presses them. The
// application is not ended by a restore: `terminations` counts the ends asked
// for, and `flagAtTermination` tells the restore flag at the last.
#include "BackupTestSupport.h"

#include "platform/Commands.h"
#include "platform/FileDialogs.h"
#include "preferences/BackupService.h"
#include "preferences/OVConditionsNotesController.h"
#include "preferences/PreferencesCommands.h"
#include "preferences/ShippingTemplateSource.h"
#include "support/ScriptedModal.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

class BackupPaneFixture : public BackupTest {
protected:
    BackupPaneFixture() {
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
    ~BackupPaneFixture() override {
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

    // Restores `path` through the pane: refused, the program running on with
    // every file of it as it was.
    void expectRestoreRefusedUnchanged(const QString& path) {
        Settings::shared().sync();
        const auto before = backuptest::programFiles();
        restoreField()->setText(path);
        press("cmdRestore");
        EXPECT_TRUE(shown(QStringLiteral("Cannot restore data"), QStringLiteral("Restore"), true));
        EXPECT_EQ(terminations, 0);
        EXPECT_FALSE(AppState::shared().isInRestoreMode());
        backuptest::expectFilesAsBefore(before);
        EXPECT_TRUE(fx.app->persistentStoreCoordinator()->isOpen());
    }

    std::unique_ptr<OVConditionsNotesController> prefs;
    ScriptedFileDialogs dialogs;
    ScriptedModal modal;
    int terminations = 0;
    bool flagAtTermination = false;
};
