#pragma once
// Opening the main screen in a test: a fresh start-up each time (the
// start-up runs once per process otherwise), scripted alerts, and rows in
// the real store of the test's own data folder.
#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "app/Settings.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "mftickets/TicketNumbersHeld.h"
#include "platform/Commands.h"
#include "scanlist/MainScreenServices.h"
#include "scanlist/OVScanListController.h"
#include "support/ScriptedAlerts.h"

#include <QTest>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>

// What one main screen leaves behind in the process: the application flags,
// the once-per-process start-up, the command registry and the services of
// later subsystems. Every main-screen fixture starts from it cleared.
inline void resetMainScreenProcessState() {
    AppState::shared().resetForTests();
    OVScanListController::resetStartupForTests();
    Commands::clearForTests();
    MainScreenServices::shared() = MainScreenServices();
    // The ticket numbers held are the profile's store's: a restarted program keeps them.
}

class MainScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetMainScreenProcessState();
    }
    void TearDown() override {
        screen.reset();
        MainScreenServices::shared() = MainScreenServices();
    }

    static Settings& settings() { return Settings::shared(); }
    static void store(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [key, value] : values) settings().setValue(QString::fromLatin1(key), QString::fromUtf8(value));
    }
    static QString setting(const char* key) { return settings().stringValue(QString::fromLatin1(key)); }

    StoreContext* context() { return app.managedObjectContext(); }

    // One stored scan-list row; `fields` are text attributes.
    ScanListObject* addRow(quint32 rowno, std::initializer_list<std::pair<const char*, const char*>> fields,
                           float weight = 0) {
        auto* row = context()->insertNewObject<ScanListObject>();
        row->setRowno(rowno);
        row->setWeight(weight);
        for (const auto& [key, value] : fields) row->setValue(QString::fromLatin1(key), QString::fromUtf8(value));
        return row;
    }
    void saveStore() {
        StoreError error;
        ASSERT_TRUE(context()->save(&error)) << error.description.toStdString();
    }

    // A new main screen, as at a start of the program.
    OVScanListController& open() {
        screen.reset();
        OVScanListController::resetStartupForTests();
        screen = std::make_unique<OVScanListController>();
        return *screen;
    }
    OVScanListController& openShown() {
        OVScanListController& w = open();
        w.resize(1400, 900);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        return w;
    }

    ScriptedAlerts alerts;
    AppDelegate app;
    std::unique_ptr<OVScanListController> screen;
};
