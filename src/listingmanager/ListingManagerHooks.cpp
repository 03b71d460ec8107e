/*
 * Connects the listing manager to the main screen by filling callback slots in the shared
 * MainScreenServices, and empties the same slots on removal. A slot added to install() needs its
 * counterpart in uninstall().
 */
#include "listingmanager/ListingManagerHooks.h"

#include "importexport/ImportExportFunctions.h"
#include "listingmanager/HintListingManager.h"
#include "listingmanager/ListingManager.h"
#include "platform/Modal.h"
#include "preferences/ShippingAddress.h"
#include "scanlist/MainScreenServices.h"
#include "scanlist/OVScanListController.h"

void ListingManagerHooks::install() {
    MainScreenServices& services = MainScreenServices::shared();
    services.showListingManager = [](OVScanListController& screen) {
        // The window lives on the stack and is gone when the lambda returns, so the choice takes
        // copies of the action, feed id and list file once the modal run has ended.
        ListingManager window(&screen);
        Modal::run(window);
        MainScreenServices::ListingManagerChoice choice;
        choice.action = window.selectedAction();
        // Closing without an action leaves no feed, and the choice then keeps its default id and
        // file.
        if (const FeedManagerRowPtr feed = window.selectedFeed()) {
            choice.feedId = feed->batchid;
            choice.listfile = feed->listfile;
        }
        return choice;
    };
    services.readListFile = [](const QString& path) { return ImportExportFunctions().importFile(path); };
    services.importListFile = [](const QString& path, const QList<ScanListObject*>* rows) {
        return ImportExportFunctions().importFile_currentList(path, rows);
    };
    services.isShipFromAddressValid = [] { return ShippingAddress::initData().isAddressValid(); };
    // Created without a parent, so whoever receives the widget has to take ownership.
    services.listingManagerHint = [] { return static_cast<QWidget*>(new HintListingManager); };
}

void ListingManagerHooks::uninstall() {
    MainScreenServices& services = MainScreenServices::shared();
    services.showListingManager = nullptr;
    services.readListFile = nullptr;
    services.importListFile = nullptr;
    services.isShipFromAddressValid = nullptr;
    services.listingManagerHint = nullptr;
}
