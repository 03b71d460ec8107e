#pragma once
#include <QString>
#include <QStringList>

#include "scanlist/OrvantaProduct.h"

#include <QList>

#include <functional>
#include <optional>

class Condition;
class MFInventoryWindowClosed;
class OVScanListController;
class QWidget;
class ScanListObject;
class ShelfLocation;

// The names under which the main screen's controls are registered with the
// Commands registry: each is the outlet name of its control. The subsystem
// that serves a command registers it as available when it lands; the main
// screen registers the rest as unavailable, so their controls stay disabled
// whatever the busy state.
namespace MainScreenCommands {

// The controls that the busy state switches, in the order it switches them.
inline const QStringList& busyControls() {
    static const QStringList names = {
        QStringLiteral("cmdListProduct"), QStringLiteral("theTable"),      QStringLiteral("cmdPrintLabel"),
        QStringLiteral("cmdClearAll"),    QStringLiteral("cmdExport"),     QStringLiteral("cmdDeleteRow"),
        QStringLiteral("cmdExit"),        QStringLiteral("cmdSettings"),   QStringLiteral("cmdShowPrime"),
        QStringLiteral("cmdShowAllOffer"), QStringLiteral("cmdBuildNote"), QStringLiteral("cmdImport"),
        QStringLiteral("cmdBatchListing"), QStringLiteral("barCodeTextField"), QStringLiteral("cmdAddBarcode"),
        QStringLiteral("cmdPrintTicket"), QStringLiteral("cmdPrintFNSKU"), QStringLiteral("cmdMFInventory")};
    return names;
}

// Further commands of the screen that the busy state leaves alone.
inline const QString DetailedListing = QStringLiteral("DetailedListing");  // the listing-mode entry
inline const QString PrintProductId = QStringLiteral("cmdPrintProductId");
inline const QString ListingMenuFBA = QStringLiteral("mnuFBA");
inline const QString ListingMenuFBM = QStringLiteral("mnuFBM");
inline const QString InventoryMap = QStringLiteral("mnuInventoryMap");
inline const QString PickList = QStringLiteral("menuPickup");
inline const QString ScanSold = QStringLiteral("menuSold");
inline const QString ListingManager = QStringLiteral("cmdListingManager");  // the listing manager
inline const QString MFInventory = QStringLiteral("cmdMFInventory");  // the MF button of the warehouse menu
inline const QString TicketLabelHistory = QStringLiteral("cmdShowTicketLabelHistory");
inline const QString Help = QStringLiteral("cmdHelp");  // the help button (support tickets)
inline const QString BuildNote = QStringLiteral("cmdBuildNote");

// The commands the main screen serves itself.
inline const QStringList& servedHere() {
    static const QStringList names = {QStringLiteral("theTable"),        QStringLiteral("cmdExit"),
                                      QStringLiteral("cmdShowPrime"),    QStringLiteral("cmdShowAllOffer"),
                                      QStringLiteral("cmdPrintFNSKU"),   QStringLiteral("cmdPrintProductId"),
                                      QStringLiteral("barCodeTextField"), QStringLiteral("cmdListProduct"),
                                      QStringLiteral("mnuFBA"),          QStringLiteral("mnuFBM"),
                                      QStringLiteral("cmdDeleteRow"),    QStringLiteral("cmdClearAll"),
                                      QStringLiteral("cmdAddBarcode"),   QStringLiteral("cmdExport")};
    return names;
}

}  // namespace MainScreenCommands

// Services of later subsystems that the main screen calls. The main screen
// cannot include them (they build on it); each registers its service here at
// start-up. An empty slot means the service has not landed: the main screen
// then skips that step.
struct MainScreenServices {
    // Seeds the note categories when the store has none; answers how many
    // were inserted.
    std::function<long long(OVScanListController& screen)> createCategory;
    // Seeds the note snippets (forced, or when not done before).
    std::function<void(OVScanListController& screen, bool force)> moveNoteFiles;
    // Opens the condition-note builder for the main screen. While it is
    // empty the build-note button is unavailable.
    std::function<void(OVScanListController& screen)> showNoteBuilder;
    // The content of the listing-manager hint popover.
    std::function<QWidget*()> listingManagerHint;
    // Opens the feed-status window of a workflow listing's feed (not modal),
    // with the screen as its delegate, and answers it. While it is empty a
    // workflow listing ends with the completion message.
    std::function<QWidget*(OVScanListController& screen, const QString& feedId)> openFeedStatus;

    // What the listing manager hands back when it closes: the chosen action
    // key ("" for none) and the feed it applies to.
    struct ListingManagerChoice {
        QString action;
        QString feedId;
        QString listfile;
    };
    // Runs the listing manager modally and answers the seller's choice.
    std::function<ListingManagerChoice(OVScanListController& screen)> showListingManager;
    // The one list-file reader: the records of a list file; nothing when it
    // cannot be read or lacks a required column (shown).
    std::function<std::optional<QList<OrvantaProduct>>(const QString& path)> readListFile;
    // Imports a list file into the scan list (see ImportExportFunctions).
    std::function<bool(const QString& path, const QList<ScanListObject*>* arrangedRows)> importListFile;
    // What the main screen hands to the Import IDs window: the list
    // condition, the condition note, the shelf location (may be null) and
    // whether the screen lists to FBA.
    struct ImportIDsRequest {
        Condition* condition = nullptr;
        QString note;
        ShelfLocation* location = nullptr;
        bool isFBA = false;
    };
    // Runs the Import IDs window modally with the request.
    std::function<void(OVScanListController& screen, const ImportIDsRequest& request)> showImportIDs;
    // Yes when the ship-from address of the settings is complete.
    std::function<bool()> isShipFromAddressValid;
    // A new workflow from a sent feed: names the copy, clones the feed and
    // its batch (or builds one from the list file) and asks the screen for
    // box packing of the copy.
    std::function<void(OVScanListController& screen, const QString& feedId)> newWorkflowFromFeed;
    // Opens box packing for the feed: the screen's packing window
    // (`wdscan`, made when it holds none), prepared for the feed, shown and
    // started.
    std::function<void(OVScanListController& screen, const QString& feedId)> openBoxPacking;
    // Runs the placement wizard modally for the feed's batch (one whose
    // transportation is confirmed).
    std::function<void(OVScanListController& screen, const QString& feedId)> openShipmentWizard;

    // Make and show, modeless, a new warehouse window: the inventory map, the
    // pick list, the scan-sold window. `closed` is told when the window
    // closes; the answer is the window (it deletes itself when closed).
    // While a slot is empty its MF menu entry is unavailable, and while all
    // are the MF button is.
    using WarehouseWindowMaker = std::function<QWidget*(MFInventoryWindowClosed& closed)>;
    WarehouseWindowMaker openInventoryMap;
    WarehouseWindowMaker openPickList;
    WarehouseWindowMaker openScanSold;

    static MainScreenServices& shared();
};
