#pragma once
#include "app/SupplierObject.h"
#include "catalog/MinMaxConfig.h"
#include "catalog/PriceMode.h"
#include "platform/SharedFlag.h"
#include "scanlist/DetailedListingHost.h"
#include "scanlist/ListingSubmitter.h"
#include "scanlist/MFInventoryWindowClosed.h"
#include "scanlist/ReplenishmentRoad.h"
#include "scanlist/ScanListSummary.h"
#include "scanlist/ScanRoad.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QJsonObject>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class AppDelegate;
class BackgroundJob;
class ListingStatusWatcher;
class MissingDimensionLoop;
class ScannerBurstGuard;
class ShelfCounterUploader;
class TicketLabelHistory;
class TicketUploader;
class Condition;
class Feed;
class FeedSKU;
class ListingAPI;
class CredentialData;
using CredentialRef = std::shared_ptr<CredentialData>;
class CountryOfOriginCell;
class SupplierCell;
class LabelPrinter;
class ListingItem;
class OVDetailedListing;
class OVMultiChoice;
class ReplishmentSKU;
struct OVProductDetails;
struct PriceValues;
struct ReplishmentProduct;
class PriceCombox;
class ScanListObject;
class ScanListTable;
class ShelfLocation;
class ImportSelection;
class OVExportController;
class StoreContext;
class StoreObject;
class StoreTableModel;
class UsageUploader;
class ctrPriceItem;
class QAbstractItemView;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDockWidget;
class QFrame;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QMenu;
class ProgressSpinner;
class QPushButton;
class QScrollArea;
class QTableView;

// The main screen: the scan list and everything around it. One instance
// lives for the life of the process. The constructor builds the window
// (every control's object name is its outlet name) and then runs the
// start-up, awakeFromNib().
//
// Commands whose subsystem has not landed are registered as unavailable
// with the Commands registry and stay disabled whatever the busy state.
class OVScanListController : public QMainWindow,
                             public DetailedListingHost,
                             public ListingSubmissionHost,
                             public ReplenishmentHost,
                             public ScanListSummaryHost,
                             public ScanRestrictionHost,
                             public ScanPricingHost,
                             public MFInventoryWindowClosed {
    Q_OBJECT
public:
    explicit OVScanListController(QWidget* parent = nullptr);
    ~OVScanListController() override;

    // ---------------------------------------------------------------- start-up and busy state
    // Start-up. The full sequence runs once per process; a later delivery
    // only lays out the corner group and the command buttons again.
    void awakeFromNib();
    static bool isStartupDone();
    static void resetStartupForTests();

    // Starts the periodic jobs that exist (each start guarded on its own).
    // Runs 10 s after start-up, on the GUI thread (a synchronous hop when
    // called from elsewhere), so that no start can race the screen's end.
    void callBackgroundThreads();
    // The usage upload started by callBackgroundThreads(); null before. The
    // screen owns it.
    UsageUploader* usageUploader() const;

    // Applies the settings to the screen (start-up; the preferences window when it closes).
    void controlListFunctions();
    // The listing-mode switch; acts only for the combo "cboListingMode".
    void comboBoxSelectionDidChange(QComboBox* sender);

    // Busy and free from any thread; both post to the GUI thread and return.
    void IAmBusy(const QString& text) override;
    void IAmFree() override;
    // The work itself, on the GUI thread (a synchronous hop from elsewhere).
    void IAmBusyDeletate(const QString& text);
    void IAmFreeDelegate();
    void controlStatus(bool busy) override;
    void showProgressMessage(const QString& text) override;

    // True unless a grid cell is being edited. Any thread.
    static bool isOkToSubmitChanges();
    // True once the program exits or a restore runs. Any thread.
    static bool shouldExit();
    StoreContext* getManagedObject() const { return mainContext; }

    // The European number warning was acknowledged ("NumericEUWarning" "1"
    // at start-up). One value per process.
    static bool isEUNumberWarningAcknowledged();
    static void setEUNumberWarningAcknowledged(bool value);

    // ---------------------------------------------------------------- settings and pricing rules
    void SetupDefaultValues();
    void LoadSettings();
    void loadSetting_MinMax();
    void loadSetting_BackupPrice();

    // ---------------------------------------------------------------- grid, window state, shelf
    // Observer of every window's closing; acts only for "mainscreen".
    void windoseClosing(QWidget* closingWindow);
    void restoreColumnPos();
    // The column layout text of the grid: "id:width;id:width" left to right.
    QString columnLayoutText() const;
    // Column identifiers left to right.
    QStringList visibleColumnOrder() const;
    void selectLastRow();
    void loadCountryOfOrigin();
    // The shelf location of the selected item of cboShelfLocation, or null.
    ShelfLocation* getSelectedLocation() const;
    // Widens the drop-down list of the supplier column's combo.
    void comboBoxWillPopUp(QComboBox* comboBox);
    // The rows in display order.
    QList<ScanListObject*> productsToList() const override;
    StoreTableModel* scanListModel() const override { return scanListArrayController; }

    // ---------------------------------------------------------------- price-mode controls
    void InitPrice();
    void placePriceControl();
    void loadSavedPriceMode();
    // From now on every change of the price controls is stored as it happens.
    void watchPriceControls();
    void ControlPrice();
    void cboPriceChanged();
    PriceMode getPriceMode() const;
    bool isShownAnPrice(const QString& mode) const;
    bool shouldGetFeePreview() const override;
    bool shouldGetNewOffer() const override;
    bool shouldGetUsedOffer() const override;
    // Stores the price-mode controls ("MatchPriceBulk", "$", "totalPrice");
    // called whenever one of them changes (nothing while a restore is in hand).
    void saveSettings();
    // Stores the grid's column layout (nothing while a restore is in hand).
    void saveColumnLayout();

    // ---------------------------------------------------------------- summary panel and hints
    // (the screen's ScanListSummary keeps the figures)
    void showSummaryAtStart();
    void checkShowSummary();
    void doShowSummary(bool show);
    void showSummary();
    void calculateProfit(ScanListObject* row);
    void refreshCountAndWeight();
    void configHint();
    // Tracking-area callbacks of the hint icons, by tag ("price", "listingmanager").
    void mouseEntered(const QString& tag);
    void mouseExited(const QString& tag);

    // ---------------------------------------------------------------- conditions and notes
    void conditionDidChanged();
    void reloadConditonNoteBySelectedCondition();
    void selectDefaultConditionNote();
    void clearConditionNote();
    void refreshContidionNoteStatus();
    void cmdShowNote();
    void AssignNote(const QString& note);

    // ---------------------------------------------------------------- extended data columns
    bool shouldShowExtendedData();
    static int encodeExtendedDataText(const QString& name);
    // The name of a code 0 to 8; a null text for any other code.
    static QString encodeExtendedDataNumber2(int code);
    static QColor encodeExtendedDataColor(const QString& name);
    void loadExtendedPricesControls();
    // The value field of the row showing `name`, or null.
    QLabel* extendedDataValueField(const QString& name) const;

    // ---------------------------------------------------------------- purchase and expiry dates
    void loadDateFields();
    void loadDatepurchse();
    void loadExpiry();
    void chkDatePurchasedChanged();
    void chkExpiryChanged();
    void dtDatePickerChanged();
    void dtExpiryDateChanged();
    void UpdateDatePurchased();
    void UpdateExpiryDate();

    // ---------------------------------------------------------------- merchant-fulfilled controls
    // Shows, hides and fills the ticket controls by the ticket settings.
    void controlPrintTicketStatus();
    // Print Ticket: the tickets of the selected grid row ("Select an ASIN you
    // want to print." without one).
    void cmdPrintTicketClick();
    // Makes and prints the tickets of a row. Advanced mode needs the chosen
    // shelf, simple mode the prefix (messages unless `isauto`). With preview:
    // one new ticket for a row without a number, else its numbers again;
    // without: the quantity asked (AskPrintMF; the row's quantity when
    // `isauto`) in tickets, listed numbers first. Each ticket is printed with
    // the label size and printer of the settings. `isauto` (after a row was
    // added) asks and tells nothing.
    void printTicket_isauto(ScanListObject* row, bool isauto);
    // The shelf (advanced mode) or prefix (simple mode) a row's tickets are
    // drawn on; false, with the seller told unless `isauto`, when there is none.
    bool ticketShelf(bool isauto, ShelfLocation*& location, std::optional<QString>& locationId);
    // The automatic print after a scan added `added` units to a row: a new
    // number for each added unit, and only their labels (previewed when the
    // settings say so); the row's earlier numbers are not printed again.
    // Asks and tells nothing but what a print asks.
    void printAddedTickets(ScanListObject* row, qint64 added);
    // The ticket label history, made on first use and kept; modal.
    void cmdShowTicketLabelHistoryClick();

    // ---------------------------------------------------------------- warehouse windows (MF menu)
    // Pops up the MF menu under the MF button.
    void cmdMFInventoryClicked(QPushButton* sender);
    // Open the inventory map, the pick list, the scan-sold window; when one
    // of that kind is open already it is only brought to the front.
    void mnuInventoryMapClicked(QAction* sender);
    void menuPickupLicked(QAction* sender);
    void menuSoldClicked(QAction* sender);
    // Told by each window as it closes: the next menu choice makes a new one.
    void InventoryMapClosed() override;
    void MFPickupClosed() override;
    void MFScanClosed() override;
    QWidget* inventoryMap() const { return mMFInventoryMap; }
    QWidget* pickList() const { return mMFPicklist; }
    QWidget* scanSold() const { return mMFScanSold; }
    TicketLabelHistory* ticketLabelHistory() const { return mTicketLabelHistory.get(); }
    // The grid row the print buttons act on (the one selected last), or null.
    ScanListObject* selectedRowToPrint() const;

    // ---------------------------------------------------------------- ticket and shelf-counter upload loops
    // The two loops (src/mftickets: TicketUploader every 30 s, ShelfCounterUploader
    // every 10 s, each from the end of its previous cycle); the screen owns them
    // and stops and joins them when it goes. They run whatever the ticket mode
    // and end only with the program.
    // Starts both loops, each with a cycle at once: sendTickets, then sendTicketCounting.
    void sendMFTickets2Server();
    void sendTickets();
    // One ticket cycle on the calling thread (not the GUI thread).
    void sendTickets_internal();
    // Starts the ticket loop with its first cycle 30 s from now.
    void ScheduleNext();
    void sendTicketCounting();
    // One counter cycle on the calling thread (not the GUI thread).
    void sendTicketCounting_internal();
    // Starts the counter loop with its first cycle 10 s from now.
    void scheduleNextSendingCounting();
    static void submitTicketData_mainContext(StoreContext* workingCopy, StoreContext* mainContext);
    // The loops once started; null before.
    TicketUploader* ticketUploader() const { return m_ticketUploader.get(); }
    ShelfCounterUploader* shelfCounterUploader() const { return m_counterUploader.get(); }


    // ---------------------------------------------------------------- scan road: barcode entry and product search
    // The barcode field's action.
    void barCodeEntered();
    // The cleaned text of the barcode field (written back when cleaning changed it).
    QString getBarcode();
    void ProcessBarcode();
    // The whole lookup flow of one scan.
    void searchItemForText(const QString& code);
    // Catalog lookups in their fixed order; the item list of the last response
    // made (each a catalog item object), or none when there was no response.
    // When the chain ended in an error that is not "nothing found" (the
    // marketplace could not be reached, the account was refused, a reply
    // could not be read), `error` (when given) gets the text to show.
    std::optional<QList<QJsonObject>> SearchProduct_preferAsin(const QString& code, bool preferAsin,
                                                               QString* error = nullptr);
    // The entry defaults of a new product; false, with the refusal shown,
    // when the stored quantity is no count.
    bool assignDefaultValues(OVProductDetails& product);
    static QString productIdTypeForSelectedValue(const QString& type);
    void showListingDetail(const std::shared_ptr<OVProductDetails>& product);
    void showImage_imgview(const QString& link, QLabel* imageView);
    void focusBarcode() override;
    // The product of the scan in progress; null after a scan ending without one.
    std::shared_ptr<OVProductDetails> amazonDetails() const { return mAmazonDetails; }
    void setAmazonDetails(std::shared_ptr<OVProductDetails> product) override { mAmazonDetails = std::move(product); }

    // ---------------------------------------------------------------- sales-rank, restriction and price steps
    bool testSalesRank_product(bool detailedListing, const OVProductDetails& product);
    bool shouldCheckListingRestriction() const;
    void showExtendedPrice_product(const QList<PriceValues>* summaries, const OVProductDetails& product) override;
    QLabel* getPriceItem(const QString& name) const;

    // ---------------------------------------------------------------- row fill and merge
    bool FillRowData_amazonDetails_replishProduct_listMode(ScanListObject* row, OVProductDetails& product,
                                                           const ReplishmentProduct* replishProduct,
                                                           const QString& listMode);
    // A SKU the fill cut to the limit: its warning is shown once the row is
    // saved whole (never while a half-filled row waits in the store context).
    bool mSKUCutWarningPending = false;
    ScanListObject* findRow_conditioon(const QString& asin, const QString& conditionCode);
    ScanListObject* findRowBySKU(const QString& sku) const;
    void UpdateSKUCounter(int value);
    void check2PrintFNSKU_printQty(ScanListObject* row, int count);
    bool isMappingExists(const QString& code) const;
    void BuildCatalogFromProductTable();

    // ---------------------------------------------------------------- replenishment scanning
    // (the screen's ReplenishmentRoad does the work)
    void getFBAInventory(QList<ReplishmentProduct>& listings);
    bool isUseReplishment_auto() const;
    bool isUseReplishment_allowSeachByFNSKU() const;
    // The listing the scan found by FNSKU; null outside such a scan.
    std::shared_ptr<ListingItem> current_replinish_Product;

    // ---------------------------------------------------------------- offer pages and small commands
    void cmdShowPrimeClick();
    void cmdShowAllOfferClick();
    void showWarningEUNumberFormat() override;
    // The Help control: a new support-ticket window, run modally until it closes.
    void cmdHelpClick();

    // ---------------------------------------------------------------- label printing from the main screen
    bool isAutoPrintFNSKU() const;
    void Print_printQty(ScanListObject* row, int count);
    void cmdPrintFNSKULabel();
    void cmdPrintProductIdClicked();
    void didClickPrintLabelButton();
    // The label printer the program registered at start-up; null until then
    // (the print commands then print nothing and write a log line).
    LabelPrinter* labelPrinter() const { return m_labelPrinter.get(); }
    void setLabelPrinter(std::shared_ptr<LabelPrinter> printer);

    // ---------------------------------------------------------------- missing dimensions
    void doProcessMissingDimension();
    void LoopToProcessMissingDimension();
    void updateDimensionStatus_isready(const QString& asin, bool isready);
    void deleteMissingDimension(const QString& asin);

    // ---------------------------------------------------------------- what the detailed listing window asks of the screen
    QWidget* hostWindow() override { return this; }
    PriceMode getPriceMode() override { return std::as_const(*this).getPriceMode(); }
    std::optional<PriceMode> getBackupPrice() override { return mBackupPrice; }
    std::optional<MinMaxConfig> getMinPriceMode() override { return mMinPriceMode; }
    std::optional<MinMaxConfig> getMaxPriceMode() override { return mMaxPriceMode; }
    bool isScanLabelMode() override { return mScanLabelMode.load(); }
    bool isUseReplishment() override;
    void processReplenishmentSKU_listMode(const std::shared_ptr<OVProductDetails>& product,
                                          const QString& listMode) override;
    void addNewRow_replishProduct_listMode(const std::shared_ptr<OVProductDetails>& product,
                                           const ReplishmentProduct* replishProduct,
                                           const QString& listMode) override;
    Condition* findConditionByText(const QString& code) override;

    // ---------------------------------------------------------------- fields and outlets
    AppDelegate* appdelegate = nullptr;
    StoreContext* mainContext = nullptr;

    StoreTableModel* scanListArrayController = nullptr;
    StoreTableModel* conditionArrayController = nullptr;
    bool mshouldShowExtendedData = false;
    QString mPRICE1, mPRICE2, mPRICE3;

    std::optional<MinMaxConfig> mMinPriceMode;
    std::optional<MinMaxConfig> mMaxPriceMode;
    std::optional<PriceMode> mBackupPrice;

    std::atomic<bool> mScanLabelMode{false};  // FBA mode ("UseFBAMode" "1" at start-up)
    // Shared with the missing-dimension loop, which reads it at each cycle.
    SharedFlag isAllowCheckingMissingDimension{false};
    std::atomic<bool> isStartedProcessMissingDimension{false};

    QLocale mLocaleUK;
    QLocale mLocaleUS;
    QString mFormaterUK;  // "dd/MM/yyyy"
    QString mFormaterUS;  // "MM/dd/yyyy"

    // ================================================================ suppliers, list files and manifests
    // ---------------------------------------------------------------- suppliers
    // The supplier list of the screen, in the order of the supplier table and
    // of cboSupplier: none until the first load, which reads the supplier
    // file once per run and sorts it by name. From then on the list in
    // memory is the truth; every change except an add rewrites the file.
    std::optional<QList<SupplierObject>> suppliers;
    QTableView* tbSupplierTable = nullptr;  // columns "suppliername", "suppliercode"

    // Loads the supplier file into the list; nothing when the list exists.
    // A file that exists but cannot be read leaves the list empty, is
    // reported, and is never overwritten.
    void LoadSupplierList();
    // Writes the list to the supplier file; nothing when there is no list.
    void SaveSupplierList();
    // Refills cboSupplier with the names in list order; its text stays the
    // setting "supplier".
    void loadSupplierCombox();
    void AddNewSupplierClicked();
    void didClickDeleteSupplierButton();
    void upSypplierButtonClicked();
    void downSupplierButtonClicked();
    // The supplier table's data source; other tables get no rows and no values.
    int numberOfRowsInTableView(const QAbstractItemView* tableView) const;
    QVariant tableView_viewForTableColumn_row(const QAbstractItemView* tableView, const QString& columnIdentifier,
                                              int row) const;
    // A value given through the data source goes into the supplier's field
    // named by the column identifier, without saving.
    void tableView_setObjectValue_forTableColumn_row(const QAbstractItemView* tableView, const QVariant& value,
                                                     const QString& columnIdentifier, int row);
    // The end of an edit in a supplier cell (row of the supplier table, the
    // cell's identifier, the text typed): sets the name or code, writes the
    // file and refills the combo. A row outside the list does nothing.
    void supplierCellDidEndEditing(int row, const QString& identifier, const QString& text);
    // The supplier table's selected row, or -1.
    int selectedSupplierRow() const;
    // Construction: cboSupplier with the button that shows the supplier pane,
    // and the pane itself.
    QLayout* supplierEntryRow(QWidget* area);
    void buildSupplierPane();
    // Places the supplier pane's window beside the Suppliers button, within the screen.
    void placeSupplierPane();

    // ---------------------------------------------------------------- list file and Send-to-Amazon manifest
    // Writes the list file of the rows (those marked discarded are left
    // out). With isFullPath the name is the path; otherwise every ".txt" of
    // the name becomes "_<row lines>.txt" and the file goes to the data
    // folder. replenishProducts is not written (no caller passes one).
    // Returns the path used, also when the write failed (the failure is
    // logged and shown).
    QString ExportFile_isFullPath_newProducts_replenishProducts(const QString& name, bool isFullPath,
                                                                const QList<ScanListObject*>& newProducts,
                                                                const QList<ScanListObject*>* replenishProducts);
    // Writes the manifest of every grid row in display order, in Latin-1 or
    // UTF-8 by the marketplace. The name is used unchanged (the data folder
    // unless isFullPath). Returns the path used, also when the write failed.
    QString exportSend2Amazon_DefaultPrepOwner_DefaultLabelingOwner_isFullPath(const QString& name,
                                                                               const QString& prepOwner,
                                                                               const QString& labelingOwner,
                                                                               bool isFullPath);
    // A field's text without line feeds, tabs and carriage returns; the
    // empty text for a null one.
    static QString cleanString(const QString& text);

    // ================================================================ grid editing
    // The two text-editing notifications of every window (registered with
    // CommandHandlers under ScanListTable::kDidBeginEditing and
    // kDidEndEditing at start-up; the sender is the control). The start of
    // an edit acts only for the grid: the identity cells of a replenishment
    // row ("colsku", "colProductId", "colId", "colfnsku") are refused, the
    // cell keeping its value; any other edit sets AppState's grid-editing
    // flag. The end acts for a supplier cell (its name or code), the field
    // "SKUSequence" (the setting "skuNumber") and the grid (recalculation by
    // column, the flag cleared, the main context saved). Other senders are
    // ignored. A failure is logged and shown.
    void textDidBeginEditing(QObject* sender);
    void editingDidEnd(QObject* sender);
    // Sets every row's rowno to its 1-based position in display order.
    void reCrateaRowNumber();
    // The delete-row button: the selected rows go after a question. Rows that
    // carry ticket numbers need their tickets deleted first; while tickets
    // cannot be deleted nothing is removed and the seller is told so.
    void didClickDeleteRowButton();
    // The clear-all button: every row goes after a question (tickets as above).
    void clearData();
    // The button beside the barcode field: looks up the typed code, or puts
    // the focus into the empty field.
    void cmdAddBarcodeClicked();
    // The whole number the SKU sequence field's text stands for: "," and "."
    // removed, then the leading whole number (0 when there is none).
    static int skuSequenceNumber(const QString& text);

    // ================================================================ listing submission
    // (declarations of the List menu, its checks, the submission and its completion)
    //
    // The List button pops up mnuListing: mnuFBA (fulfilled by Amazon, tag
    // 100, or 300 in FBA mode where it also starts a workflow) and mnuFBM
    // (fulfilled by the merchant). A confirmed listing locks the screen and
    // sends the whole list as one JSON listings feed from its own background
    // queue; the rows are read on the GUI thread first and no store object
    // leaves it. On success the GUI thread records the FeedSKU rows (Amazon
    // channel), writes the sent-list file and attaches it to the feed, adds
    // the UPC mappings, empties and saves the list and tells the seller. A
    // feed that was not accepted leaves the list as it was.
    static constexpr int kListFBATag = 100;       // fulfilled by Amazon, no workflow
    static constexpr int kListSTATag = 300;       // fulfilled by Amazon, then a workflow (FBA mode)
    static constexpr int kListMerchantTag = 200;  // mnuFBM's tag
    // The tag of a menu item (its "tag" property; 0 when unset).
    static int menuTag(const QAction* item);

    // True from the start of a listing until it ends, success or failure.
    std::atomic<bool> mIsProcessing{false};
    // False from the start of a listing until its feed was accepted.
    std::atomic<bool> mPreviousProcessOK{false};

    // Shows and tags mnuFBA by the FBA mode and "ShowFulfilledByAmazon"; called
    // by controlListFunctions(). mnuFBM is left alone.
    void setupNewListingMenu();
    // Pops mnuListing up with its last visible item 30 points above the sender.
    void cmdListBttClick(QWidget* sender);
    // The two entries of mnuListing; both hand the sender's tag on.
    void ScanBoxAndShipClicked(QAction* sender);
    void ListByMerchantClicked(QAction* sender);
    // The checks, the confirmation and the start of a listing of the kind
    // that the tag and the FBA mode give.
    void listingButtonClick(int tag);
    // A connected account, at least one row, every row's price accepted.
    bool isValidToList();
    // "ShippingTemplate" empty, or the name of one of the marketplace's
    // shipping templates (letter case ignored). GUI thread; waits for a
    // download of the templates when none are cached.
    bool validateShippingTemplate();
    // GUI thread: locks the screen, reads the rows and starts the submission
    // on a new listing queue.
    void performList_isSTA_mytype(bool isFBA, bool isSTA, const QString& mytype);
    // Listing queue: builds and submits the feed of `rows` (the grid's rows
    // as read on the GUI thread, in display order). The feed id, or empty
    // when nothing was accepted (the screen is freed then). The rows are
    // never removed here (keepRows is always true): the completion does it.
    // (ListingFeedRow: feeds/ListingFeedUtils.h.)
    QString performListing_isFBA_mytype(bool keepRows, bool isFBA, const QString& mytype,
                                        const QList<struct ListingFeedRow>& rows);
    // Queues the recording of one FeedSKU per stored scan-list row on the GUI thread.
    void saveFeedSKUs(const QString& feedId);
    // Writes the sent-list file of the rows and attaches its name to the feed.
    void saveHistoryFile_feedid(const QList<ScanListObject*>& rows, const QString& feedId);
    // The end of a successful listing: the feed-status window for a
    // workflow listing in FBA mode (MainScreenServices::openFeedStatus), else
    // the completion message.
    void finishSentFeed_feedId_isSTA(bool isFBA, const QString& feedId, bool isSTA);
    // GUI thread: waits (drawing) up to `timeoutMs` for a listing in
    // progress to end; false when it did not. The screen's destructor calls it.
    bool waitForListing(int timeoutMs);
    // The quit's first step: a listing in flight reaches its final step (feed
    // recorded, FeedSKU rows, sent-list file, rows removed) while the busy
    // state shows; the submission's own time-outs bound it.
    void finishListingBeforeQuit();
    // The quit's last step before the exit flag: every periodic job stops and
    // is joined (bounded) while the main queue still runs.
    void stopBackgroundJobs();
    // A safety bound on the quit's wait for a listing, beyond the time-outs
    // of the submission's own requests.
    static constexpr int kQuitListingWaitMs = 30 * 60 * 1000;
    // Listings started so far by this screen (tests).
    int listingsStarted() const;

private:
    // GUI thread: the completion of an accepted feed.
    void completeListing(bool isFBA, bool isSTA, const QString& feedId) override;
    // Ends the busy state of a listing (GUI thread).
    void endListingBusyState() override;
    // GUI thread: the listings written down and not settled, as the
    // marketplace settled them: a feed found is followed as any sent feed is
    // and its rows leave the list; otherwise the seller is told and the rows stay.
    void listingsSettled(const QList<ListingSettlement>& settled) override;
    // Starts the settlement of the listings written down and not settled,
    // the screen busy meanwhile; false when there is none to settle (or no
    // account to ask with, or a listing runs).
    bool settleWrittenListings();
    // The listing in flight: its record leaves the store with its rows.
    QString m_currentListingId;

public:
    // ---------------------------------------------------------------- after a workflow listing
    // The feed-status window opened by the last workflow listing; null once
    // it has reported its closing.
    QPointer<QWidget> mSTAStatus;
    // Continue in the feed-status window: box packing for the feed
    // (StartScanBoxShip at once).
    void startScanBoxProcessClicked(const QString& feedId);
    // The box-packing window while it is open (one kept, reused for the next
    // feed); dropped when it reports its closing.
    QPointer<QWidget> wdscan;
    void ScanBoxWindowExit();
    // The feed-status window has closed: the screen lets go of it.
    void OVSTAStatusExit();

    // ---------------------------------------------------------------- import
    // The Import command: needs a connected account, then asks (ImportSelection)
    // for a list file or a batch of identifiers.
    void didClickImportList();
    // A list file chosen in an open panel into the scan list, after its
    // highest row; the summary follows.
    void showImportFromFile();
    // The batch of identifiers: checks the list condition, then the shelf
    // location where tickets need one, then hands the choice to the Import
    // IDs window (a later subsystem's service).
    void showBatchLising();
    // The Import dialog while it runs.
    QPointer<ImportSelection> mImportSelection;

    // The Export command: the export dialog, made once and kept, reset and
    // run modally each time. No account is needed.
    void didClickExportList();
    // The export dialog once made.
    QPointer<OVExportController> mExportController;

    // ---------------------------------------------------------------- the listing manager's hand-off
    QPushButton* cmdListingManager = nullptr;
    // Opens the listing manager and acts on the choice it hands back.
    void cmdShowListingManagerClick();
    // Box packing for the feed, 0.5 s later.
    void Feed_ScanBoxShipClicked(const QString& feedId);
    // Checks the ship-from address, then box packing or, for a batch with a
    // confirmed transportation, the shipment wizard for the feed.
    void StartScanBoxShip(const QString& feedId);
    // The failed SKUs of a feed back into the scan list from its list file.
    void FailedItems_listfile(const QString& feedId, const QString& listfile);
    // A sent list back into the scan list.
    void ToListScreen(const QString& listfile);
    // A new workflow cloned from a feed (the workflow's service).
    void ToNewWorkFlow(const QString& feedId);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ---------------------------------------------------------------- the screen's controls
    // Each control's objectName is its name here; tests find them with findChild.
    QWidget* bottom_right_stackview = nullptr;
    QWidget* pnButton = nullptr;
    QWidget* grid = nullptr;
    QFrame* boxInprogress = nullptr;
    ProgressSpinner* progressIcon = nullptr;
    QLabel* lblCurrentProcessStatus = nullptr;
    QLabel* lblMarketPlaceName = nullptr;
    QLabel* picMarketplace = nullptr;
    QLabel* lblRejectMessage = nullptr;
    QLineEdit* barCodeTextField = nullptr;
    QLabel* picProduct = nullptr;
    ScanListTable* theTable = nullptr;
    QComboBox* cboCondition = nullptr;
    QComboBox* cboConditionNote = nullptr;
    CountryOfOriginCell* cboCellCountryOfOrigin = nullptr;
    SupplierCell* cboCellSupplier = nullptr;  // editor of the grid's supplier column
    QScrollArea* lstExtendedPrice = nullptr;
    QComboBox* cboSupplier = nullptr;
    QCheckBox* chkDatePurchase = nullptr;
    QDateEdit* dtDatePurchased = nullptr;
    QCheckBox* chkExpiry = nullptr;
    QDateEdit* dtExpiryDate = nullptr;
    QComboBox* cboShelfLocation = nullptr;
    QLabel* lblShelfLocation = nullptr;
    QComboBox* cboListingMode = nullptr;
    PriceCombox* cboPrices = nullptr;
    ctrPriceItem* spPrice = nullptr;
    QGroupBox* boxPrice = nullptr;
    QLabel* lblPriceLabel = nullptr;
    QLabel* imgBoxHintPrice = nullptr;
    QLabel* imgHintListingManager = nullptr;
    QPushButton* cmdListProduct = nullptr;
    QPushButton* cmdPrintLabel = nullptr;
    QPushButton* cmdClearAll = nullptr;
    QPushButton* cmdExport = nullptr;
    QPushButton* cmdDeleteRow = nullptr;
    QPushButton* cmdExit = nullptr;
    QPushButton* cmdSettings = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdShowPrime = nullptr;
    QPushButton* cmdShowAllOffer = nullptr;
    QPushButton* cmdBuildNote = nullptr;
    QPushButton* cmdImport = nullptr;
    QPushButton* cmdBatchListing = nullptr;
    QPushButton* cmdAddBarcode = nullptr;
    QPushButton* cmdPrintProductId = nullptr;
    QPushButton* cmdPrintFNSKU = nullptr;
    QPushButton* cmdPrintTicket = nullptr;
    QPushButton* cmdMFInventory = nullptr;
    QMenu* mnuListing = nullptr;
    QAction* mnuFBA = nullptr;
    QMenu* MFMenu = nullptr;
    QDockWidget* supplierPane = nullptr;    // the pane holding the table and its buttons
    QPushButton* cmdEditSuppliers = nullptr;  // shows or hides the pane
    QPushButton* cmdAddSupplier = nullptr;
    QPushButton* cmdDeleteSupplier = nullptr;
    QPushButton* cmdUpSupplier = nullptr;
    QPushButton* cmdDownSupplier = nullptr;
    QAction* mnuFBM = nullptr;

    void buildWindow();
    QWidget* buildEntryArea();
    QWidget* buildPricingArea();
    QWidget* buildBottomBar();
    void buildGrid();
    void buildMenus();
    void buildBusyPanel();
    QPushButton* makeButton(const char* name, const QString& title);
    void registerCommands();
    void applyCommandAvailability();
    void layOutCornerGroup();
    void equalizeButtonWidths();
    void placeBusyPanel();
    void syncListingModeCombo();
    void listingModeActivated(int index);
    void conditionActivated(int index);
    void scaleColumnsUniformly(int newViewportWidth);
    // The window's control named `command`; found once and kept while it lives.
    QWidget* controlForCommand(const QString& command) const;

    QWidget* m_content = nullptr;  // the window's content, inside a scroll area
    QStringList m_columnIds;       // by logical column
    QList<QPointer<StoreObject>> m_shelfItems;  // represented objects of cboShelfLocation
    mutable QHash<QString, QPointer<QWidget>> m_commandControls;  // found by controlForCommand
    QList<QLabel*> m_extendedFields;            // label and value fields of the extended panel
    bool m_adjustingCombos = false;
    bool m_layoutSettled = false;
    int m_lastViewportWidth = 0;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);  // the supplier table's guard
    // The screen's background work: each is stopped and joined when its
    // pointer goes (the destructor), none holds the screen.
    std::unique_ptr<BackgroundJob> m_startJobs;  // the start of the periodic jobs, 10 s after start-up
    std::unique_ptr<ListingSubmitter> m_listing;
    std::unique_ptr<ListingStatusWatcher> m_watcher;
    std::unique_ptr<MissingDimensionLoop> m_missingDimensionLoop;
    std::unique_ptr<UsageUploader> m_usageUploader;
    std::unique_ptr<TicketUploader> m_ticketUploader;
    std::unique_ptr<ShelfCounterUploader> m_counterUploader;
    std::unique_ptr<TicketLabelHistory> mTicketLabelHistory;
    // The open warehouse window of each kind (each deletes itself when closed).
    QPointer<QWidget> mMFInventoryMap;
    QPointer<QWidget> mMFPicklist;
    QPointer<QWidget> mMFScanSold;
    // Opens the window of `reference`'s kind with `make`, or brings the open one forward.
    void openWarehouseWindow(QPointer<QWidget>& reference, const std::function<QWidget*(MFInventoryWindowClosed&)>& make);
    // Drops the rest of a scanner burst that began while the screen was busy.
    std::unique_ptr<ScannerBurstGuard> m_burstGuard;

    // scan road
    // The position of the chosen catalog match by the setting "MiltiListingOption"
    // (the seller's choice runs mMultiChoice); negative when the seller cancelled.
    int chooseMatch(const QList<QJsonObject>& items);
    std::shared_ptr<OVProductDetails> mAmazonDetails;
    QPointer<OVMultiChoice> mMultiChoice;
    QPointer<OVDetailedListing> mDetailedListing;
    // replenishment scanning
    std::unique_ptr<ReplenishmentRoad> m_replenishment;
    // the summary panel and the count-and-weight line
    std::unique_ptr<ScanListSummary> m_summary;
    // label printing
    std::shared_ptr<LabelPrinter> m_labelPrinter;

    // ---------------------------------------------------------------- missing-dimension loop
public:
    // One cycle of the loop every 180 s; a waiting row is asked again 300 s
    // after its last check, at most 5 rows a check.
    static constexpr std::chrono::milliseconds kMissingDimensionInterval{180000};
    static constexpr qint64 kMissingDimensionRecheckSeconds = 300;
    static constexpr qint64 kMissingDimensionBatch = 5;
    // Ends the loop for good (it wakes from its wait) and joins its thread
    // within `timeoutMs`, keeping the main queue running meanwhile; false
    // (and a log line) when it did not end in time. The screen's destructor
    // calls it; a loop not started yet will not start afterwards.
    bool stopMissingDimensionLoop(int timeoutMs = 5000);
    // Waits begun by the loop so far (each after one cycle); 0 before it starts.
    int missingDimensionLoopCycles() const;

    // ---------------------------------------------------------------- listing-status watcher
public:
    // A pass every 15 s (after the previous one ended); at most 20 SKUs a
    // pass, each looked up again no sooner than 900 s after its last check;
    // a SKU not listed 4 hours after its feed was sent has failed.
    static constexpr std::chrono::milliseconds kWatcherInterval{15000};
    static constexpr qint64 kWatcherBatch = 20;
    static constexpr qint64 kWatcherRecheckSeconds = 900;
    static constexpr qint64 kWatcherGiveUpSeconds = 14400;

    // Arms the watcher (its first pass 15 s later).
    void verifyIfProductIsListed();
    // Arms the passes (the first 15 s from now) unless shouldExit(); once per run.
    void scheduleNext();
    // One pass, on the calling thread (not the GUI thread); arms the next.
    void verifyIfProductIsListed_internal();
    // The connected account of the selected marketplace, or null.
    static CredentialRef getActiveAccount(StoreContext* context);
    // The due FeedSKU rows: not done, last looked up more than 900 s ago (or
    // never), most recently looked up first, at most 20.
    static QList<FeedSKU*> getAllNotReadySKUs(StoreContext* context);
    // Looks the rows' SKUs up in one search and decides each row; always 1.
    static qint32 process20SKU_api_feedskus_NotReadySKUs(StoreContext* context, ListingAPI& api,
                                                         const QList<FeedSKU*>& feedskus,
                                                         const QList<FeedSKU*>& NotReadySKUs);
    // Listed, failed or still waiting: the decision for one row.
    static void processOneSKU_feedsku_item(StoreContext* context, FeedSKU* feedsku, const ListingItem* item);
    static Feed* getFeed_feedid(StoreContext* context, const QString& feedid);
    // Adds to the feed's counters; ready and failed together never exceed its SKU count.
    static void UpdateFeed_feedid_addReadyCount_addFailCount(StoreContext* context, const QString& feedid,
                                                             qint32 addReadyCount, qint32 addFailCount);
    // Copies the listing's weight, picture link, ASIN and FNSKU into every batch line of the SKU.
    static void saveBatchDetail_sku_item(StoreContext* context, const QString& sku, const ListingItem* item);
    // Saves the pass context, then the main context unless a grid cell is being edited.
    static void submitSKUData_mainContext(StoreContext* context, StoreContext* mainContext);
    // Passes run so far (whatever they found); for the tests and the log.
    int watcherPasses() const;
    // True once the watcher has stopped for good (it declined to re-arm).
    bool isWatcherStopped() const;
};
