// The MF menu of the main screen: the merchant-fulfilled warehouse windows,
// at most one of each kind, each forgotten when it reports its closing.
#include "scanlist/OVScanListController.h"

#include "app/Utilities.h"
#include "scanlist/MainScreenServices.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

void OVScanListController::cmdMFInventoryClicked(QPushButton* sender) {
    if (!sender || !MFMenu) return;
    // At the button's left edge, the menu ending where the button begins
    // (its entries stacked up from the button's top edge).
    const QRect bounds = sender->geometry();
    const QPoint at(bounds.left(), bounds.top() - MFMenu->sizeHint().height());
    QWidget* superview = sender->parentWidget() ? sender->parentWidget() : this;
    MFMenu->popup(superview->mapToGlobal(at));
}

void OVScanListController::openWarehouseWindow(QPointer<QWidget>& reference,
                                               const std::function<QWidget*(MFInventoryWindowClosed&)>& make) {
    try {
        if (reference) {
            reference->show();
            reference->raise();
            reference->activateWindow();
            return;
        }
        if (!make) return;
        reference = make(*this);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void OVScanListController::mnuInventoryMapClicked(QAction*) {
    openWarehouseWindow(mMFInventoryMap, MainScreenServices::shared().openInventoryMap);
}

void OVScanListController::menuPickupLicked(QAction*) {
    openWarehouseWindow(mMFPicklist, MainScreenServices::shared().openPickList);
}

void OVScanListController::menuSoldClicked(QAction*) {
    openWarehouseWindow(mMFScanSold, MainScreenServices::shared().openScanSold);
}

void OVScanListController::InventoryMapClosed() { mMFInventoryMap = nullptr; }
void OVScanListController::MFPickupClosed() { mMFPicklist = nullptr; }
void OVScanListController::MFScanClosed() { mMFScanSold = nullptr; }
