#pragma once
// The window in which the seller changes the quantities of a workflow whose
// inbound plan exists, or redoes the workflow with its current quantities.
// The stored batch is not changed in place: the window copies it into a new
// batch with the new quantities (BatchContentUpdate), runs the Create
// Workflow window on the copy in update mode (a new plan, the old one
// cancelled), links the listing feed to the copy and moves the packed boxes
// into the new pack groups of the same name, trimmed to the new quantities.
//
// Rows (ShipmentItem, shared with the opener): per pack group a group row
// followed by the SKUs still to scan. A ticked row's `newqty` is the number
// of units still to send beyond those scanned (0 when ticked, none when not):
// a count read by the count reader within the line's room (the largest count
// less the units scanned), anything else refused in its cell with the
// reader's reason.
//
// The opener sets the batch (set_staid) and the rows (setAllproducts), runs
// it modally (Modal::run) and reads selectedAction afterwards: 1 when the
// contents were updated and the boxes moved, -1 otherwise. Closing it from
// the title bar is Close; while it is busy it cannot be closed. When the
// Create Workflow window does not go through, the listing feed keeps the old
// batch, the copy is removed and a plan made for it is cancelled.
//
// Set up when first shown (windowDidLoad). GUI thread.
#include "boxpacking/records/ShipmentItem.h"
#include "inbound/OperationStatusDelegate.h"
#include "sta/WorkflowHost.h"

#include <QDialog>
#include <QList>

#include <functional>

class BoxContent;
class Boxes;
class PackingGroups;
class ProgressSpinner;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class StoreContext;
class UpdateSTAContentModel;

class UpdateSTAContent : public QDialog, public OperationStatusDelegate, public WorkflowHost {
    Q_OBJECT
public:
    explicit UpdateSTAContent(QWidget* parent = nullptr);
    ~UpdateSTAContent() override;

    // The table's columns, by identifier, in display order.
    static const QStringList& columnIdentifiers();

    // ---- set by the opener before the window is shown
    void set_staid(const QString& staid) { m_staid = staid; }
    QString _staid() const { return m_staid; }
    void setAllproducts(const QList<ShipmentItemPtr>& rows) { m_allproducts = rows; }
    const QList<ShipmentItemPtr>& allproducts() const { return m_allproducts; }
    const QList<ShipmentItemPtr>& filteredProducts() const { return m_filteredProducts; }
    QString _staname() const { return m_staname; }

    // ---- result: 1 updated and boxes moved; -1 otherwise
    qint32 selectedAction() const { return m_selectedAction; }

    // The run-loop slices (Dispatch::pumpFor unless set): a test moves its clock here.
    void setRunLoopSlice(std::function<void(int ms)> slice) { m_slice = std::move(slice); }

    // ---- set-up, busy state, search and sort
    void windowDidLoad();
    void STAWatchVideo();
    void doControlStatus_title(bool busy, const QString& title) override;
    void controlStatus(bool busy) override;
    void searchFieldChanged(QLineEdit* sender);
    void filterTableData(const QString& text);
    void performSort();
    // The sort the seller chose (a column identifier, ascending or not).
    void tableView_sortDescriptorsDidChange(const QString& column, bool ascending);
    bool isBusy() const { return m_busy; }

    // ---- the table's data source and delegate
    qint64 numberOfRowsInTableView() const;
    QVariant tableView_objectValueForTableColumn_row(const QString& column, qint64 row) const;
    // False when the value is refused (a negative new quantity); the cell
    // keeps its earlier value then.
    bool tableView_setObjectValue_forTableColumn_row(const QVariant& value, const QString& column, qint64 row);
    bool tableView_shouldEditTableColumn_row(const QString& column, qint64 row) const;
    bool tableView_isGroupRow(qint64 row) const;
    // Red for a ticked row, the normal text colour otherwise.
    QColor tableView_willDisplayCell_forTableColumn_row(const QString& column, qint64 row) const;
    static int tableView_heightOfRow() { return 20; }

    // ---- buttons
    void cmdConfirmClicked();
    void cmdResetWorkflowClicked();
    void cmdCloseClick();

    // ---- the update (the store work is BatchContentUpdate's)
    void doUpdate();
    QString cloneNewBatch();
    void cloneBatch_newBatchId(StoreContext& context, const QString& newBatchId);
    void cloneBatchItems_newBatchId(StoreContext& context, const QString& newBatchId);
    void changeLocalBatchContents_newBatchId(StoreContext& context, const QString& newBatchId);
    void updateTotalOnBatch_newBatchId(StoreContext& context, const QString& newBatchId);
    bool changeFeed_newBatchId(const QString& newBatchId);
    bool transferBoxes(const QString& newBatchId);
    static QList<PackingGroups*> getPackgroups_staid(StoreContext& context, const QString& batchid);
    static QList<BoxContent*> getScannedBoxContent_shipmentid(StoreContext& context, const QString& packGroupId);
    static QList<Boxes*> getBoxes_shipmentid(StoreContext& context, const QString& packGroupId);
    // The main store context (AppDelegate::managedObjectContext).
    static StoreContext* getManagedObject();

    // ---- WorkflowHost
    void setProcessStatus(const QString& text) override;
    void runLoopSlice(int ms) override;
    OperationStatusDelegate* operationStatusDelegate() override { return this; }
    void showException(const std::exception& exception) override;
    void showSummary() override {}

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void reloadTable();
    QList<ShipmentItemPtr> tickedRows() const;
    // After a Create Workflow window that did not go through: the copy's
    // plan cancelled, the copy removed. A plan that a lost reply of the copy
    // may still make belongs to the workflow: the next copy looks for it
    // first, and LostPlanWatch cancels it when it is listed.
    void abandonCopy(const QString& newBatchId);

    QString m_staid;
    QString m_staname;
    QList<ShipmentItemPtr> m_allproducts;
    QList<ShipmentItemPtr> m_filteredProducts;
    qint32 m_selectedAction = -1;
    QString m_sortColumn = QStringLiteral("sku");
    bool m_sortAscending = true;
    bool m_loaded = false;
    bool m_busy = false;
    std::function<void(int)> m_slice;
    UpdateSTAContentModel* m_model = nullptr;

    // Outlets.
    QTableView* tbProduct = nullptr;
    QLineEdit* txtSearch = nullptr;
    QPushButton* cmdConfirm = nullptr;
    QPushButton* cmdResetWorkflow = nullptr;
    QPushButton* cmdClose = nullptr;
    ProgressSpinner* progressIcon = nullptr;
    QFrame* boxInprogress = nullptr;
    QLabel* lblCurrentProcessStatus = nullptr;
    QLabel* lblWatch = nullptr;
};
