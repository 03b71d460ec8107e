#pragma once
#include "feeds/FBAInventoryAPI.h"
#include "printing/GetShipmentItemsResult.h"
#include "printing/PrintLabelRows.h"

#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>

class PrintLabelTableModel;
class ProgressSpinner;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The Print Labels window: FNSKU labels of many products at once. Its rows
// come from an inbound shipment (its lines, completed from the FBA
// inventory) or from a label PDF the seller already holds (read by the
// maker's server). The seller filters and sorts the rows, sets each row's
// print quantity and prints all shown rows or the selected ones on the FNSKU
// label printer (settings LablePrinter and FNSKULabel).
//
// A modeless window; the main screen makes one and keeps it, so rows,
// quantities, search text and the preview choice stay between showings.
// GUI thread only. Network waits keep the window drawn while input is
// swallowed; a shipment load starts 1.0 s after the button (on the process
// clock) and the first row is selected 0.5 s after each load.
//
// Outlets (object names): txtShipmentID, cmdShowProduct, cmdLoadFromFile,
// txtSearchText, tbProduct (columns identified as PrintLabelRows::identifiers()
// says, under PrintLabelTableModel::IdentifierRole), lblRowCount, chkPreview,
// cmdPrint, cmdPrintSelectedRow, cmdNumberPrintEqualUnit, cmdRsetLabels,
// cmdClose, boxWait, progressBar.
class PrintLabel : public QWidget {
    Q_OBJECT
public:
    explicit PrintLabel(QWidget* parent = nullptr);
    ~PrintLabel() override;

    // ---- opening
    // Centres the window on its screen, then InitMe.
    void windowDidLoad();
    // Empties the rows and the shipment id, shows "0"; without a printer or a
    // label size the printer-not-ready message, and the print buttons disabled.
    void InitMe();

    // ---- rows from a shipment
    // Loads the shipment whose id (trimmed, written back) is in txtShipmentID.
    void cmdShowProductClick();
    // Every page of the shipment's lines into the rows, then LookupProduct
    // (also after a later page failed; not after the first page failed).
    void getShipmentItems(const QString& shipmentId);
    // Appends the page's lines as rows; answers its next-page token or "".
    QString ExtractDetails(const GetShipmentItemsResult& page);
    // Completes the rows from the FBA inventory, 50 SKUs a request.
    void LookupProduct();
    bool doLookupProduct(const PrintLabelRowList& batch);
    QString InventorySupplyListExtractDetails(const GetInventorySummariesResponse& response);

    // ---- rows from a label PDF
    // Asks for a PDF (in the home folder), empties the rows, then ExtractPDFText.
    void cmdImportPDF();
    // Sends the file to the maker's server and makes one row per product it
    // found (units "1", print quantity 1); a failure shows its text.
    void ExtractPDFText(const QString& path);

    // ---- search and sort
    void searchFieldChanged();
    void filterTableData(const QString& text);
    // Every row, sorted by the column (the search text stays in its field).
    void tableView_sortDescriptorsDidChange(int column, Qt::SortOrder order);

    // ---- print quantities
    // An edited print-quantity cell of a shown row: its whole number (0 for
    // no number or below 0).
    void editingDidEndPrintBarcode(int shownRow, const QString& text);
    void cmdNumofPrintEqualUnit();
    void cmdReset();

    // ---- printing
    void cmdPrintLabel_Click();
    void cmdPrintSelectedRows();
    // selectedOnly: the selected rows (false when none), else every shown row.
    bool hasDataToPrint(bool selectedOnly) const;
    void PrintMe(bool selectedOnly);

    // ---- state
    void controlMode(bool busy);
    bool isBusy() const { return m_busy; }
    void scrollTop();
    void cmdCloseClick();

    // ---- table data source
    int numberOfRowsInTableView() const;
    // The text of the cell of the column with that identifier in a shown row.
    QString tableView_viewForTableColumn_row(const QString& identifier, int row) const;

    const PrintLabelRowList& full_products() const { return m_rows.full_products; }
    const PrintLabelRowList& filteredData() const { return m_rows.filteredData; }

    // The pause before each further page of a shipment (1 s on the process clock).
    static constexpr std::chrono::milliseconds kLoadDelay{1000};
    static constexpr std::chrono::milliseconds kScrollDelay{500};

private:
    void buildWindow();
    void showShipmentLoadStart();
    void finishShipmentLoad(const QString& shipmentId);
    void finishPDFLoad();
    void reloadTable();
    void setRowCountText(const QString& text);
    void setSkuAndAsinColumnsHidden(bool hidden);
    // Shown rows that are selected, in ascending order.
    QList<int> selectedShownRows() const;
    // Runs `job` on the GUI thread after `delay` on the process clock, while
    // the window lives.
    void later(std::chrono::milliseconds delay, std::function<void(PrintLabel&)> job);
    static void showError(const QString& text);

    PrintLabelRows m_rows;
    PrintLabelTableModel* m_model = nullptr;
    bool m_busy = false;

    QLineEdit* txtShipmentID = nullptr;
    QPushButton* cmdShowProduct = nullptr;
    QPushButton* cmdLoadFromFile = nullptr;
    QLineEdit* txtSearchText = nullptr;
    QTableView* tbProduct = nullptr;
    QLabel* lblRowCount = nullptr;
    QCheckBox* chkPreview = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdPrintSelectedRow = nullptr;
    QPushButton* cmdNumberPrintEqualUnit = nullptr;
    QPushButton* cmdRsetLabels = nullptr;
    QPushButton* cmdClose = nullptr;
    QFrame* boxWait = nullptr;
    ProgressSpinner* progressBar = nullptr;
};
