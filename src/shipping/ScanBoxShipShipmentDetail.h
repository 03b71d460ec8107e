#pragma once
// The shipment detail window: the boxes of one shipment as the marketplace
// listed them, each a heading row followed by its items (row, SKU, FNSKU,
// ASIN, title, condition, quantity), with an export to a tab-separated
// text file. Run modally by the placement wizard for a tile's details
// button; its rows are not refreshed while it is open. GUI thread only.
//
//   ScanBoxShipShipmentDetail::runForShipment(wizard, *shipment, _Boxes, _batchId);
#include "shipping/ScanBoxShipDetailRow.h"
#include "shipping/ScanBoxShipShipment.h"

#include <QDialog>
#include <QList>
#include <QString>

class QPushButton;
class QTableWidget;

class ScanBoxShipShipmentDetail : public QDialog {
public:
    // The table's columns, by identifier, in the order shown.
    static const QStringList& columnIdentifiers();

    explicit ScanBoxShipShipmentDetail(QWidget* parent = nullptr);

    // Builds the rows of the shipment from the listed boxes and the batch's
    // SKU lines, titles the window with the shipment's name and runs it
    // until it is closed.
    static void runForShipment(QWidget* parent, const ScanBoxShipShipment& shipment, const QList<Box>& listedBoxes,
                               const QString& batchid);

    // The rows shown and exported; set before the window is shown.
    const QList<ScanBoxShipDetailRow>& Products() const { return m_products; }
    void setProducts(const QList<ScanBoxShipDetailRow>& rows);

    // Centres the window on its screen, keeping its size.
    void windowDidLoad();
    // Asks for a .txt file and writes the rows there. Cancelling writes and
    // logs nothing; a failed write is shown, and the file already there
    // stays as it was.
    void cmdExportClick();
    // Ends the modal run and closes the window.
    void cmdCloseClick();

    // The cell text of a row and column identifier (empty for a heading row,
    // whose box name spans the row).
    static QString cellText(const ScanBoxShipDetailRow& row, const QString& column);

private:
    void fillTable();

    QTableWidget* tbProduct = nullptr;
    QPushButton* cmdExport = nullptr;
    QPushButton* cmdClose = nullptr;
    QList<ScanBoxShipDetailRow> m_products;
};
