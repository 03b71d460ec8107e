// The main screen's MF menu opens the warehouse windows the program
// registers at start-up: at most one of each, brought forward when open,
// made anew after it closed.
#include "scanlist/MainScreenTestSupport.h"

#include "mfwarehouse/MFInventoryMap.h"
#include "mfwarehouse/MFScanSold.h"
#include "startup/WarehouseWindows.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace {

class MainScreenWarehouse : public MainScreenTest {
protected:
    void TearDown() override {
        MainScreenTest::TearDown();
        WarehouseWindows::uninstall();
    }
    static QAction* entry(OVScanListController& w, const QString& name) {
        for (QAction* a : w.findChild<QMenu*>("MFMenu")->actions()) {
            if (a->objectName() == name) return a;
        }
        return nullptr;
    }
};

}  // namespace

TEST_F(MainScreenWarehouse, WithoutTheWindowsTheMenuIsUnavailable) {
    OVScanListController& w = open();
    for (const QString& name : {MainScreenCommands::InventoryMap, MainScreenCommands::PickList, MainScreenCommands::ScanSold}) {
        ASSERT_TRUE(entry(w, name)) << name.toStdString();
        EXPECT_FALSE(entry(w, name)->isEnabled()) << name.toStdString();
    }
    EXPECT_FALSE(w.findChild<QPushButton*>("cmdMFInventory")->isEnabled());
}

TEST_F(MainScreenWarehouse, OneWindowOfEachKindUntilItCloses) {
    WarehouseWindows::install();
    OVScanListController& w = open();
    for (const QString& name : {MainScreenCommands::InventoryMap, MainScreenCommands::PickList, MainScreenCommands::ScanSold}) {
        EXPECT_TRUE(entry(w, name)->isEnabled()) << name.toStdString();
    }
    EXPECT_TRUE(w.findChild<QPushButton*>("cmdMFInventory")->isEnabled());

    entry(w, MainScreenCommands::ScanSold)->trigger();
    QPointer<QWidget> first = w.scanSold();
    ASSERT_TRUE(first);
    EXPECT_TRUE(qobject_cast<MFScanSold*>(first.data()));
    EXPECT_TRUE(first->isVisible());
    entry(w, MainScreenCommands::ScanSold)->trigger();
    EXPECT_EQ(w.scanSold(), first.data());  // brought forward, not made again

    // Closing it tells the screen, which makes a new one next time.
    first->findChild<QPushButton*>("cmdClose")->click();
    EXPECT_EQ(w.scanSold(), nullptr);
    QTRY_VERIFY(first.isNull());  // it deletes itself
    entry(w, MainScreenCommands::ScanSold)->trigger();
    ASSERT_TRUE(w.scanSold());

    entry(w, MainScreenCommands::InventoryMap)->trigger();
    ASSERT_TRUE(qobject_cast<MFInventoryMap*>(w.inventoryMap()));
    QPointer<QWidget> map = w.inventoryMap();
    map->close();  // the title bar's close
    EXPECT_EQ(w.inventoryMap(), nullptr);

    // The windows still open go with the screen.
    QPointer<QWidget> sold = w.scanSold();
    screen.reset();
    EXPECT_TRUE(sold.isNull());
}

TEST_F(MainScreenWarehouse, TheMFButtonPopsUpTheMenu) {
    WarehouseWindows::install();
    store({{"MF_UseMFTicket", "1"}});
    OVScanListController& w = openShown();
    ASSERT_TRUE(w.findChild<QPushButton*>("cmdMFInventory")->isVisible());
    w.findChild<QPushButton*>("cmdMFInventory")->click();
    QTRY_VERIFY(w.findChild<QMenu*>("MFMenu")->isVisible());
    w.findChild<QMenu*>("MFMenu")->hide();
}
