/*
 * Registers three callbacks that each create a warehouse window, give it the object to tell about
 * its closing, show it modeless and return it to the caller.
 */
#include "startup/WarehouseWindows.h"

#include "mfwarehouse/MFInventoryMap.h"
#include "mfwarehouse/MFPickList.h"
#include "mfwarehouse/MFScanSold.h"
#include "scanlist/MainScreenServices.h"

void WarehouseWindows::install() {
    MainScreenServices& services = MainScreenServices::shared();
    services.openInventoryMap = [](MFInventoryWindowClosed& closed) -> QWidget* {
        auto* window = new MFInventoryMap;
        // Set before the window is shown, so that a close at any time finds it. It is passed by
        // address, so `closed` must live as long as the window may use it.
        window->setMfwindowcloseddelegate(&closed);
        window->showWindowModeless();
        return window;
    };
    services.openPickList = [](MFInventoryWindowClosed& closed) -> QWidget* {
        auto* window = new MFPickList;
        window->setMfwindowcloseddelegate(&closed);
        window->showWindowModeless();
        return window;
    };
    services.openScanSold = [](MFInventoryWindowClosed& closed) -> QWidget* {
        auto* window = new MFScanSold;
        window->setMfwindowcloseddelegate(&closed);
        window->showWindowModeless();
        return window;
    };
}

// Clears the same three entries that install() fills; a window added there needs a line here.
void WarehouseWindows::uninstall() {
    MainScreenServices& services = MainScreenServices::shared();
    services.openInventoryMap = nullptr;
    services.openPickList = nullptr;
    services.openScanSold = nullptr;
}
