#pragma once
// The remaining-items window: the product lines of the packing window that
// still have units to pack, under a header row per pack group. The seller
// searches and sorts the list, sees the weight of the highlighted rows, puts
// rows into a box (the packing window scans every unit), prints an FNSKU
// label or a 30-up sheet cell per remaining unit, and exports the list.
// A modal dialog of the packing window; GUI thread only.
//
// `allproducts` is every row as given less the rows sent to a box (by
// identity, so a SKU planned in two pack groups keeps its other row);
// `filteredProducts` is what the table shows, in display order.
#include "boxpacking/OVScanBoxShip_Remaining_menu_delegate.h"
#include "boxpacking/records/ShipmentRowData.h"
#include "printing/LabelList.h"

#include <QDialog>
#include <QList>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class ProgressSpinner;
class RemainingItemsModel;

class OVScanBoxShip_Remaining : public QDialog {
    Q_OBJECT
public:
    explicit OVScanBoxShip_Remaining(QWidget* parent = nullptr);
    ~OVScanBoxShip_Remaining() override;

    OVScanBoxShip_Remaining_menu_delegate* delegate = nullptr;  // not owned
    QList<ShipmentRowDataPtr> Shipments;

    void InitMe(const QList<ShipmentItemPtr>& rows);
    void windowDidLoad();
    void searchFieldChanged();
    void filterTableData(const QString& text);
    void tableView_sortDescriptorsDidChange();
    void performSort();
    void showTotal();
    void tableViewSelectionDidChange();
    void showSelectedWeight();
    int numberOfRowsInTableView() const { return int(filteredProducts.size()); }
    bool tableView_isGroupRow(int row) const;

    // The box menu, rebuilt each time it opens.
    void menuNeedsUpdate();
    void handleMenuAction(QAction* item);
    void menuClicked(const QList<ShipmentItemPtr>& rows);
    void cmdPlaceLastBoxClick();
    long long runAlert(const QString& message);

    // The labels of the remaining units, row by row in display order: one
    // record per row with its remaining count (made as each label is drawn).
    LabelList getPendingData() const;
    void cmdPrintRenaining();
    void cmdPrint30UpLabel();
    void generate30UpLabelsPDF();
    void cmdExportClick();
    void cmdCloseClick();
    void controlStatus(bool busy);
    void doControlStatus_title(bool busy, const QString& title);

    // State read by tests.
    const QList<ShipmentItemPtr>& allProducts() const { return allproducts; }
    const QList<ShipmentItemPtr>& shownProducts() const { return filteredProducts; }
    // The rows of the table's selection, in display order.
    QList<ShipmentItemPtr> selectedRows() const;
    // The path of the last 30-up sheet written (empty until one was).
    QString lastSheet() const { return m_lastSheet; }

    // Controls (object names equal these names).
    QCheckBox* chkPreview = nullptr;
    QTableView* tbProduct = nullptr;
    QPushButton* cmdPrint = nullptr;
    QLineEdit* txtSearch = nullptr;
    ProgressSpinner* progressIcon = nullptr;
    QWidget* boxInprogress = nullptr;
    QLabel* lblCurrentProcessStatus = nullptr;
    QPushButton* cmdPrint30Up = nullptr;
    QPushButton* cmdPlaceLast = nullptr;
    QPushButton* cmdExport = nullptr;
    QPushButton* cmdClose = nullptr;
    QLabel* lblSelectedWeight = nullptr;
    QLabel* lblTotalRows = nullptr;
    QMenu* myMenu = nullptr;

private:
    void buildWindow();
    void reloadTable();
    void pause(int ms);

    QList<ShipmentItemPtr> allproducts;
    QList<ShipmentItemPtr> filteredProducts;
    RemainingItemsModel* m_model = nullptr;
    QString m_lastSheet;
};
