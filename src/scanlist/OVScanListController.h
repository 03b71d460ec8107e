#pragma once
#include "catalog/MinMaxConfig.h"
#include "catalog/PriceMode.h"

#include <QColor>
#include <QList>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class AppDelegate;
class CountryOfOriginCell;
class PriceCombox;
class ScanListObject;
class ScanListTable;
class ShelfLocation;
class StoreContext;
class StoreObject;
class StoreTableModel;
class UsageUploader;
class ctrPriceItem;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;

// The main screen: the scan list and everything around it. One instance
// lives for the life of the process. The constructor builds the window
// (every control's object name is its outlet name) and then runs the
// start-up, awakeFromNib().
//
// Commands whose subsystem has not landed are registered as unavailable
// with the Commands registry and stay disabled whatever the busy state.
class OVScanListController : public QMainWindow {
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
    // Runs on a background thread, 10 s after start-up.
    void callBackgroundThreads();
    // The usage upload started by callBackgroundThreads(); null before.
    std::shared_ptr<UsageUploader> usageUploader() const;

    // Applies the settings to the screen (start-up; the preferences window when it closes).
    void controlListFunctions();
    // The listing-mode switch; acts only for the combo "cboListingMode".
    void comboBoxSelectionDidChange(QComboBox* sender);

    // Busy and free from any thread; both post to the GUI thread and return.
    void IAmBusy(const QString& text);
    void IAmFree();
    // The work itself, on the GUI thread (a synchronous hop from elsewhere).
    void IAmBusyDeletate(const QString& text);
    void IAmFreeDelegate();
    void controlStatus(bool busy);
    void showProgressMessage(const QString& text);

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
    QList<ScanListObject*> productsToList() const;

    // ---------------------------------------------------------------- price-mode controls
    void InitPrice();
    void placePriceControl();
    void loadSavedPriceMode();
    void ControlPrice();
    void cboPriceChanged();
    PriceMode getPriceMode() const;
    bool isShownAnPrice(const QString& mode) const;
    bool shouldGetFeePreview() const;
    bool shouldGetNewOffer() const;
    bool shouldGetUsedOffer() const;
    // Stores the price-mode controls ("MatchPriceBulk", "$", "totalPrice").
    void saveSettings();

    // ---------------------------------------------------------------- summary panel and hints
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

    // ---------------------------------------------------------------- fields and outlets
    AppDelegate* appdelegate = nullptr;
    StoreContext* mainContext = nullptr;

    QWidget* bottom_right_stackview = nullptr;
    QWidget* pnButton = nullptr;
    QWidget* grid = nullptr;
    QFrame* boxInprogress = nullptr;
    QProgressBar* progressIcon = nullptr;
    QLabel* lblCurrentProcessStatus = nullptr;
    QLabel* lblCount_Weight = nullptr;
    QLabel* lblMarketPlaceName = nullptr;
    QLabel* picMarketplace = nullptr;
    QLabel* lblRejectMessage = nullptr;

    QLineEdit* barCodeTextField = nullptr;
    QLabel* picProduct = nullptr;

    ScanListTable* theTable = nullptr;
    StoreTableModel* scanListArrayController = nullptr;
    StoreTableModel* conditionArrayController = nullptr;
    QComboBox* cboCondition = nullptr;
    QComboBox* cboConditionNote = nullptr;
    CountryOfOriginCell* cboCellCountryOfOrigin = nullptr;
    QScrollArea* lstExtendedPrice = nullptr;
    bool mshouldShowExtendedData = false;
    QString mPRICE1, mPRICE2, mPRICE3;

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
    std::optional<MinMaxConfig> mMinPriceMode;
    std::optional<MinMaxConfig> mMaxPriceMode;
    std::optional<PriceMode> mBackupPrice;

    QLabel* imgBoxHintPrice = nullptr;
    QLabel* imgHintListingManager = nullptr;

    QGroupBox* pnBatchAnalytic = nullptr;
    QLabel* txtSumItemCount = nullptr;
    QLabel* txtSumSKUCount = nullptr;
    QLabel* txtSumAvgRank = nullptr;
    QLabel* txtSumTotalCost = nullptr;
    QLabel* txtSumTotalProfit = nullptr;

    QPushButton* cmdListProduct = nullptr;
    QPushButton* cmdPrintLabel = nullptr;
    QPushButton* cmdClearAll = nullptr;
    QPushButton* cmdExport = nullptr;
    QPushButton* cmdDeleteRow = nullptr;
    QPushButton* cmdExit = nullptr;
    QPushButton* cmdSettings = nullptr;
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

    std::atomic<bool> isScanLabelMode{false};
    std::atomic<bool> isAllowCheckingMissingDimension{false};
    std::atomic<bool> isStartedProcessMissingDimension{false};

    QLocale mLocaleUK;
    QLocale mLocaleUS;
    QString mFormaterUK;  // "dd/MM/yyyy"
    QString mFormaterUS;  // "MM/dd/yyyy"

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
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
    void placeSummaryPanel();
    void syncListingModeCombo();
    void listingModeActivated(int index);
    void conditionActivated(int index);
    void scaleColumnsUniformly(int newViewportWidth);
    QWidget* controlForCommand(const QString& command) const;

    QWidget* m_content = nullptr;  // the window's content, inside a scroll area
    QStringList m_columnIds;       // by logical column
    QList<QPointer<StoreObject>> m_shelfItems;  // represented objects of cboShelfLocation
    QList<QLabel*> m_extendedFields;            // label and value fields of the extended panel
    bool m_adjustingCombos = false;
    bool m_layoutSettled = false;
    int m_lastViewportWidth = 0;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    mutable std::mutex m_jobsMutex;
    std::shared_ptr<UsageUploader> m_usageUploader;
};
