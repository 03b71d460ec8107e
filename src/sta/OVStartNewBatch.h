#pragma once
// The modal "Create Workflow" window: turns one local batch (a Batch row and
// its SKU lines) into an inbound plan. On its first tab ("tab0") the seller
// reviews the lines (includes or excludes each, changes quantity, owners and
// expiry date), names the workflow and chooses the ship-from address; OK
// runs the prep details, the checks and the plan creation and shows the
// packing options on the second tab ("tab1"), where OK confirms one; the
// pack groups are then stored and the window ends (in a new workflow through
// the completion dialog). The tabs are switched only by the window.
//
// Callers set the batch (set_staid; for an update also setIsUpdateSTA and
// setOldShippingPlanId), run it modally (Modal::run) and read AllowContinue
// (go on with box packing) and openSTAInweb (open the plan on the seller
// site). In update mode the plan is created as soon as the window shows,
// without the review's checks and questions, and the window closes without
// the completion dialog once the old plan has been cancelled.
//
// The window coordinates; its duties live in classes of their own: the item
// table (BatchLineTable), the product lookup (ProductDetailsStep), the prep
// details (PrepDetailsStep), the plan creation (PlanCreationStep), the
// packing option (PackingOptionStep) and the labels (WorkflowLabels). Each
// named method below is the entry point of its duty. Outlets are children
// whose object names are the outlet names. Closing from the title bar (or
// Escape) is Cancel, and is ignored while the window is busy. GUI thread.
#include "inbound/OperationStatusDelegate.h"
#include "inbound/PackingModels.h"
#include "preferences/ShipFromAddressInput.h"
#include "printing/LabelList.h"
#include "sta/ExpiryDateFormat.h"
#include "sta/WorkflowHost.h"
#include "sta/WorkflowState.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class Batch;
class BatchDetails;
class BatchLineTable;
class ProgressSpinner;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class ShipFromAddress;
class StoreContext;
struct BarcodeData;
struct CreateInboundPlanResponse;
struct GeneralResponse;
struct InventoryItem;

class OVStartNewBatch : public QDialog, public OperationStatusDelegate, public WorkflowHost {
    Q_OBJECT
public:
    explicit OVStartNewBatch(QWidget* parent = nullptr);
    ~OVStartNewBatch() override;

    // ---- set by the caller before the window is shown
    void set_staid(const QString& staid) { m_state.staid = staid; }
    QString _staid() const { return m_state.staid; }
    void setIsUpdateSTA(bool update) { m_state.isUpdateSTA = update; }
    bool isUpdateSTA() const { return m_state.isUpdateSTA; }
    void setOldShippingPlanId(const QString& planId) { m_state.oldShippingPlanId = planId; }
    QString oldShippingPlanId() const { return m_state.oldShippingPlanId; }
    // In a content update, the batch whose contents change: its workflow's
    // lost creates are looked for by this window too (unset: the batch's own).
    void setWorkflowId(const QString& batchid) { m_state.workflowId = batchid; }

    // ---- results, read after the modal run
    bool AllowContinue() const { return m_state.AllowContinue; }
    void setAllowContinue(bool allow) { m_state.AllowContinue = allow; }
    bool openSTAInweb() const { return m_state.openSTAInweb; }
    void setOpenSTAInweb(bool open) { m_state.openSTAInweb = open; }

    // ---- the window's state
    Batch* _batch() const;
    QString inboundPlanId() const { return m_state.inboundPlanId; }
    void setInboundPlanId(const QString& planId) { m_state.inboundPlanId = planId; }
    const QStringList& lastErrors() const { return m_state.lastErrors; }
    qint32 _tryCount() const { return m_state.tryCount; }
    const QList<PackingOption>& PackingOptions() const { return m_state.PackingOptions; }
    const QList<BatchDetails*>& full_data() const { return m_state.full_data; }
    const QList<BatchDetails*>& filteredData() const;
    const QList<ShipFromAddress*>& allAddresses() const { return m_allAddresses; }
    const ExpiryDateFormat& inputDateFormater() const { return m_inputDateFormater; }
    bool isFirst() const { return m_isFirst; }
    bool isBusy() const { return m_busy; }
    BatchLineTable* lineTable() const { return m_lines; }

    // The run-loop slices of the window and its steps (Dispatch::pumpFor
    // unless set): a test moves its clock here.
    void setRunLoopSlice(std::function<void(int ms)> slice) { m_slice = std::move(slice); }

    // ---- set-up, first showing, states
    void windowDidLoad();
    void windowDidBecomeMain();
    void OnShown();
    // The batch's row (nullptr when there is none); none when it cannot be read (shown).
    std::optional<Batch*> getBatch();
    void cmdOKClicked();
    void cmdCancel_Click();
    void doTab1Function();
    bool isDataOK();
    // False when the name could not be written because the batch could not be read (shown).
    bool updatePlanName();
    bool isPrepareOK();
    void controlStatus(bool busy) override;
    void doControlStatus_title(bool busy, const QString& title) override;
    void showException(const std::exception& exception) override;
    void AdjustWindowWhenDONE();

    // ---- the item table
    void addCheckBox();
    void toggleAllCheckboxes(QCheckBox* sender);
    void searchFieldChanged(QLineEdit* sender);
    void filterTableData(const QString& text);
    void tableView_sortDescriptorsDidChange();
    void sortData();
    qint64 numberOfRowsInTableView() const;
    QVariant tableView_objectValueForTableColumn_row(const QString& column, qint64 row) const;
    void tableView_setObjectValue_forTableColumn_row(const QVariant& value, const QString& column, qint64 row);
    QColor tableView_willDisplayCell_forTableColumn_row(const QString& column, qint64 row) const;
    void resetActive();
    void loadData();
    void showSummary() override;
    void showWorkflowName(const QString& name) override;
    void updateRow_moc(BatchDetails* line, StoreContext* moc);
    void scrollTop();

    // ---- the ship-from address
    void bindAddress();
    ShipFromAddress* selectedAddress() const;
    void showAddress(const ShipFromAddress* address);
    void cboAddressChanged();
    // The address as the label shows it: name, " - " company; first line,
    // " - " second line; "city, state postal code, country"; "☎ phone ✉ e-mail".
    static QString addressDisplayText(const ShipFromAddress& address);

    // ---- product details and ready count
    void LookupProductDetails();
    void processOneBatch_batchDetails(const QStringList& skus, const QList<BatchDetails*>& lines);
    void fixWrongReadyCount();

    // ---- prep details
    bool listPrepDetails();
    bool listPrepDetails(const QStringList& group);
    void showError();
    bool setPrepDetails();
    bool setPrepDetails(const QList<MskuPrepDetailInput>& group);
    StoreContext* getContext();

    // ---- plan creation
    bool createNewWorkflow();
    std::optional<CreateInboundPlanResponse> createShippingPlan();
    bool saveInboundPlanId(const QString& planId);
    std::optional<GeneralResponse> generatePackingOptions(const QString& planId);
    void listPackingOptions(const QString& planId);
    void showPackingOptions(const QString& planId);

    // ---- packing option and pack groups
    void doTab2Function();
    std::optional<PackingOption> getSelectedPackOption() const;
    std::optional<GeneralResponse> confirmPackingOption_packingOptionId(const QString& planId, const QString& optionId);
    bool savePackingOption(const PackingOption& option);
    bool DeletePackingGroups();
    bool listPackingGroupItems_packingGroupId_ord(const QString& planId, const QString& groupId, qint32 ord);
    bool createPackingGroup_GroupName_ord(const QString& groupId, const QString& name, qint32 ord);
    bool savePackingGroupDetails_items(const QString& groupId, const QList<InventoryItem>& items);
    bool UpdateReady();
    bool doCancelSTA(const QString& planId);

    // ---- labels
    void cmdPrintLabelClicked();
    LabelList getPendingData() const;
    void doPrintFNSKULabel();
    void generate30UpLabelsPDF();

    // ---- WorkflowHost
    void setProcessStatus(const QString& text) override;
    void runLoopSlice(int ms) override;
    OperationStatusDelegate* operationStatusDelegate() override { return this; }

    static constexpr int kNameLimit = 40;
    static constexpr int kLineLimit = 1500;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    QWidget* buildReviewTab();
    QWidget* buildPackingTab();
    void positionSelectAll();
    void finishNewWorkflow();
    std::optional<ShipFromAddressInput> chosenAddressInput() const;

    WorkflowState m_state;
    ExpiryDateFormat m_inputDateFormater{false};
    QList<ShipFromAddress*> m_allAddresses;
    QPointer<Batch> m_batch;
    bool m_isFirst = true;
    bool m_busy = false;
    std::function<void(int)> m_slice;

    BatchLineTable* m_lines = nullptr;
    QWidget* m_selectAll = nullptr;  // the header's caption and check box

    // Outlets.
    QTabWidget* tabs = nullptr;
    QTableView* tbProducts = nullptr;
    QLineEdit* txtWorkflowName = nullptr;
    QLineEdit* txtSearch = nullptr;
    QComboBox* cboAddresss = nullptr;
    QLabel* lblAddress = nullptr;
    QLabel* lblSummary = nullptr;
    QLabel* lblHint = nullptr;
    QLabel* lblHintP2 = nullptr;
    QLabel* lblDestination = nullptr;
    QLabel* lblCurrentProcessStatus = nullptr;
    ProgressSpinner* progressIcon = nullptr;
    QFrame* boxInprogress = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdPrint = nullptr;
    QComboBox* cboPackOptions = nullptr;
    QCheckBox* chkSelectAll = nullptr;
};
