#pragma once
// The packing window: the seller packs one Send-to-Amazon batch, opened for a
// listing feed. Full screen; the pack groups ("shipments" here) as rows of
// box tiles above the grid of scanned lines. Each scanned unit is stored at
// once (BoxContent), so a crash loses nothing.
//
// Duties kept apart: the product lookups (PackingLookups), the stored lines
// and boxes (BoxContentStore), the Keepa lookup (KeepaProductLookup), the
// grid's model (ScannedItemsModel), the pack-group rows and their tiles
// (ScanBoxShip_ShipmentRow, ScanBoxShip_BoxItem). This class coordinates and
// keeps the named operations as entry points. GUI thread only.
#include "app/BarcodeData.h"
#include "boxpacking/PackingLookups.h"
#include "boxpacking/ScanBoxShipDelegates.h"
#include "boxpacking/records/ShipmentRowData.h"
#include "inbound/OperationStatusDelegate.h"
#include "inbound/PackingInformationModels.h"
#include "printing/LabelList.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class MultiMatch;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTableView;
class QVBoxLayout;
class ProgressSpinner;
class ScanBoxShip_ShipmentRow;
class ScannedItemsModel;
class BatchDetails;

class OVScanBoxShip : public QWidget,
                      public OperationStatusDelegate,
                      public ScanBoxShip_ShowMessageDelegate,
                      public ScanBoxShip_ExternalFunctionDelegate,
                      public PackingLookupsHost {
    Q_OBJECT
public:
    explicit OVScanBoxShip(QWidget* parent = nullptr);
    ~OVScanBoxShip() override;

    // Row heights of the two tables.
    static constexpr int kShipmentRowHeight = 380;
    static constexpr int kProductRowHeight = 70;
    // Pauses: the first pack group is selected, and the plan's page opened,
    // this long after loading.
    static constexpr int kLaterMs = 2000;
    static constexpr int kMaxLinesPerBox = 50;

    // ---------------------------------------------------------------- frame
    void InitMe(const QString& feedId);
    std::shared_ptr<ScanBoxShip_Delegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<ScanBoxShip_Delegate>& delegate) { m_delegate = delegate; }
    // A delegate the window keeps alive while it lives (the main screen's).
    void setOwnedDelegate(std::shared_ptr<ScanBoxShip_Delegate> delegate) { m_ownedDelegate = std::move(delegate); }
    void windowDidLoad();
    void controlStatus(bool busy) override;
    void doControlStatus_title(bool busy, const QString& title) override;
    void controlFormState(bool enabled);
    void showMessage(const QString& text) override;
    void runAlert(const QString& text);
    void cmdCloseClick();
    void CloseMe();
    bool windowShouldClose();

    // ---------------------------------------------------------------- opening a batch
    void startNewBatch(bool closeWhenNotContinued);
    bool createBatchFromFeed();
    void startABatch();
    void LoadSavedData();
    void LoadSavedDataByShipment(const ShipmentRowDataPtr& row);
    void openSTA();
    // The 16 pack-group colours, in order.
    static QStringList packGroupColors();

    // ---------------------------------------------------------------- product details
    void LookupProductDetails();
    void LookupProductDetails_listing();
    void LookupProductDetails_catalog();

    // ---------------------------------------------------------------- scanning
    void barCodeEntered();
    void addnewrow_expdate_showerr(const QString& code, const QString& expdate, bool showErrors);
    QList<ShipmentItemPtr> findShipmentByID(const QString& code) const;
    QString getASINFromBatch(const QString& code) const;
    std::optional<QString> findUPC(const QString& code, QString* failure = nullptr) const;
    ShipmentRowDataPtr getShipmentByID(const QString& shipmentId) const;
    QString getExpDate(const QString& sku) const;
    // Stores the line at once; a failure is shown and leaves nothing of the
    // line pending in the store. Answers whether it is stored.
    bool saveRow(const ShipmentItem& line);
    void check50Rule(qint64 box, const QString& shipmentId);
    qint64 getTotaSKUInBox(qint64 box, const QString& shipmentId) const;
    void updateBoxWeight_shipmentId(const BoxItemDataPtr& tile, const QString& shipmentId);
    void focusTheFNSKU();
    void playWarehouseChangedSound();
    static QString RemoveAllSpace(const QString& text);
    static bool isDateValid(const QString& text);
    void doPrintFNSKULabel(bool oneLabelPerLine);
    // The FNSKU labels of the lines in order: one per scanned unit, or one
    // per line; the warehouse text "<pack group> Box <n>". A line is one
    // record with its count: nothing is made per unit before the job's
    // question.
    static LabelList fnskuLabels(const QList<ShipmentItemPtr>& lines, bool oneLabelPerLine);
    // Prints labels on the label printer in its FNSKU size (the printer
    // warning when either is not set); a job of many labels asks first.
    void printFNSKULabels(const LabelList& labels);
    // The grid drawn again with its newest line (the first) selected.
    void showNewestScannedLine();
    void cmdPrintFNSKULabel_Click();
    void chkExpCheckedChanged();

    // ---------------------------------------------------------------- grid and pack-group table
    void reloadShipmentTable();
    // The row of one pack group drawn again (the whole table when it has none).
    void reloadShipmentRow(const ShipmentRowDataPtr& row);
    void reloadProductTable();
    void editingDidEnd(int row, const QString& column, const QString& text);
    // False when the stored row could not be read (the store error shown):
    // the line must stay in its previous box.
    bool changeBoxNumber(const ShipmentItem& line, qint64 previousBox);
    qint64 getTotalScannedByBox(qint64 box, const QString& shipmentId) const;
    bool isBoxExistsInShipment_shipmentId(qint64 box, const QString& shipmentId) const;
    void cmdDeleteSelectedRows();
    void txtSearchEntered();
    bool isContain_therow(const QString& text, const ShipmentItem& line) const;
    void selectRow(const QString& fnsku);
    void chkShowSearchClicked();
    void switchMode(bool show);
    void tableViewSelectionDidChange(int selectedRow);
    void loadImageFromURL_placeholderImage_cachingKey(const QString& url, const QString& key);

    // ---------------------------------------------------------------- box actions
    void doShipmentAction_boxnumber_shipmentid(const QString& action, qint64 boxNumber, const QString& shipmentId) override;
    void printBoxId_boxes(bool preview, const QStringList& labels);
    void deleteBoxInShipment_box(const ShipmentRowDataPtr& row, qint64 box);
    bool deleteBoxTable_box(const QString& shipmentId, qint64 box);
    bool deleteAllItemInshipmentByBox_box(const QString& shipmentId, qint64 box);
    bool deleteBoxContentInShipment(const QString& shipmentId);
    bool deleteBoxContentInShipmentByBox(const ShipmentItem& line);

    // ---------------------------------------------------------------- remaining items, side actions, export
    // (OVScanBoxShipRemaining.cpp, OVScanBoxShipSideActions.cpp, OVScanBoxShipExport.cpp)
    void cmdRemainingClick();
    void showRemaining(const QString& shipmentId);
    // A header row per pack group taken (all when the id is empty; the id
    // compared ignoring case), then its lines with units left, numbered
    // across pack groups.
    QList<ShipmentItemPtr> getPendingItems(const QString& shipmentId) const;
    // Every remaining unit of the rows put into box `box` of its own pack
    // group (0: the highest-numbered box of each pack group), as scanning
    // them would, in one save and with one sound for them all. `progress` is told, as they go in, how many units are
    // placed of how many (none: this window's busy panel shows the count).
    using PlacingProgress = std::function<void(qint64 placed, qint64 total)>;
    void MenuClicked_rows(qint64 box, const QList<ShipmentItemPtr>& rows, const PlacingProgress& progress = {});
    // Places the rows' remaining units into each pack group's selected box
    // (a new one where none is selected) in one save; `planned` is told the
    // units worked out so far. A failed save (shown once) changes nothing.
    // Answers the units placed.
    qint64 placeRemainingUnits(const QList<ShipmentItemPtr>& rows, const std::function<void(qint64)>& planned);
    // The busy panel's text while units are placed.
    static QString placingStatusText(qint64 placed, qint64 total);
    void cmdCancelWorkflow();
    bool doCancelSTA(const QString& inboundPlanId);
    // After a refused cancellation: whether the marketplace lists the plan
    // as cancelled (VOIDED); when so, the seller is told. A listing that
    // cannot be read answers false.
    bool isPlanAlreadyCancelled(const QString& inboundPlanId);
    // Tells the seller the plan was found cancelled at the marketplace and the batch is reset.
    void tellAlreadyCancelled(const QString& inboundPlanId);
    void cmdResetClick();
    // Resets the packing: the scanned lines of the window's pack groups, the
    // boxes and the shipments deleted in one save (STAUtilities::resetSTA),
    // then the window emptied. A read or save that fails is shown and
    // changes nothing, in the store or in the window (false).
    bool resetAllData(bool focusScanField);
    // The ids of the window's pack groups, in the window's order.
    QStringList packGroupIds() const;
    // Empties the window's packing after its stored data is reset.
    void clearPackingData(bool focusScanField);
    void cmChangeContentClicked();
    void cmdFinishOnAmazon();
    void cmdHelpClicked();
    void cmdPrinterSettings();
    void exportClicked();
    void exportSTA_AmazonExcelFile(const ShipmentRowDataPtr& row, const QString& path);
    // The help article's path on the maker's help desk.
    static QString helpArticlePath();
    QPushButton* btnCancelWorkflow = nullptr;
    QPushButton* btnFinishOnAmazon = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnPrinterSettings = nullptr;

private:
    void connectSideActions();

public:
    // ---------------------------------------------------------------- confirming packing
    void cmdConfirmPackClicked();
    void confirmPacking();
    bool isValidComplete();
    bool setPackingInformation(const QString& planId);
    std::optional<SetPackingInformationRequest> getSetPackingRequest() const;
    bool generatePlacementOptions(const QString& planId);
    // Runs the placement wizard for the batch modally; answers its result.
    int runShipmentWizard(const QString& planId);

    // ---------------------------------------------------------------- state (read by tests and the rows)
    const QList<ShipmentRowDataPtr>& shipments() const { return Shipments; }
    const QList<ShipmentItemPtr>& scannedProducts() const { return ScannedProducts; }
    QString feedId() const { return _feedid; }
    QString staId() const { return _staid; }
    bool isBusy() const { return m_busy; }
    QList<ScanBoxShip_ShipmentRow*> shipmentRows() const { return m_rows; }
    int selectedShipmentRow() const { return m_selectedShipment; }

    // PackingLookupsHost
    void setProcessStatus(const QString& text) override;
    void runLoopSlice(int ms) override;
    // Benchmarks: every run-loop slice of the window lasts `ms` instead of
    // what it asks (-1: as asked).
    void setRunLoopSliceOverride(int ms) { m_sliceOverrideMs = ms; }

    // Controls (object names equal these names).
    QTableView* tbProduct = nullptr;
    QScrollArea* tbShipment = nullptr;
    QWidget* ProductGrid = nullptr;
    QLineEdit* txtID = nullptr;
    QCheckBox* chkEXPDate = nullptr;
    QDateEdit* dtExpDate = nullptr;
    QCheckBox* chkAutoPrintFNSKU = nullptr;
    QCheckBox* chkPreview = nullptr;
    QCheckBox* chkShowSearch = nullptr;
    QPushButton* cmdPrintFNSKU = nullptr;
    QPushButton* cmdDeleteSelectedRows_ = nullptr;
    QLineEdit* txtSearchField = nullptr;
    QPushButton* cmdRemaining = nullptr;
    QPushButton* cmdReset = nullptr;
    QPushButton* cmdChangeContent = nullptr;
    QPushButton* cmdExport = nullptr;
    QPushButton* cmdConfirmPackingInformation = nullptr;
    QPushButton* cmdClose = nullptr;
    ProgressSpinner* progressIcon = nullptr;
    QWidget* boxInprogress = nullptr;
    QLabel* lblCurrentProcessStatus = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildWindow();
    QWidget* buildTopBar();
    QWidget* buildGridArea();
    void buildBusyPanel();
    void setControlEnabled(QWidget* control, bool enabled);
    // Row of a scanned line in the grid; -1 when not shown.
    int rowOfLine(const ShipmentItemPtr& line) const;
    // The first product line of the pack group with the FNSKU (exact).
    ShipmentItemPtr productLineOf(const ShipmentRowDataPtr& row, const QString& fnsku) const;
    // A box's stored Boxes row goes when its tile goes.
    void removeEmptiedTile(const ShipmentRowDataPtr& row, qint64 box);
    void selectFirstShipmentLater();
    // The confirm-packing button made available and wired.
    void setupConfirmPacking();

    // State
    std::weak_ptr<ScanBoxShip_Delegate> m_delegate;
    std::shared_ptr<ScanBoxShip_Delegate> m_ownedDelegate;
    bool _forecedClose = false;
    bool isForceClosing = false;
    QList<ShipmentRowDataPtr> Shipments;
    QSet<QPair<QString, qint64>> mWarningBox;
    QList<ShipmentItemPtr> ScannedProducts;
    QPointer<MultiMatch> mMultiMatch;
    QString mLastWarehouse;
    QString _feedid;
    QString _staid;
    bool m_busy = false;
    int m_sliceOverrideMs = -1;
    int m_selectedShipment = -1;

    ScannedItemsModel* m_model = nullptr;
    QWidget* m_rowsHost = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QList<ScanBoxShip_ShipmentRow*> m_rows;
};
