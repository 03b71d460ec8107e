#pragma once
// The pack-group export dialog. The seller exports the box contents of one
// pack group in one of two ways:
//  - the marketplace's own box-content spreadsheet (optSTA): the seller
//    downloads it for the plan from the seller site and picks the file here;
//    the dialog ends with selectedOption 1 and the path in
//    SelectedExcelFileName, and the caller fills the spreadsheet. Refused
//    while units of the pack group are still to be scanned;
//  - the program's own box list (optOrvanta, chosen when the dialog opens):
//    the dialog writes a tab-separated text file itself (PackGroupList) and
//    ends with selectedOption 0.
// Cancel, or closing from the title bar, ends with -1.
//
// Set the batch, the pack group and the packing window's scanned lines
// (every pack group's) before it is shown; run it modally (Modal::run);
// read selectedOption and SelectedExcelFileName afterwards. The dialog is
// set up when it is first shown (windowDidLoad). GUI thread.
#include "boxpacking/records/ShipmentItem.h"
#include "boxpacking/records/ShipmentRowData.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QRadioButton;

class OVExportSTA : public QDialog {
    Q_OBJECT
public:
    explicit OVExportSTA(QWidget* parent = nullptr);

    // ---- set by the caller before the dialog is shown
    void setStaid(const QString& staid) { m_staid = staid; }
    void setShipment(const ShipmentRowDataPtr& shipment) { m_shipment = shipment; }
    void setScannedProducts(const QList<ShipmentItemPtr>& scanned) { m_scannedProducts = scanned; }
    QString staid() const { return m_staid; }
    ShipmentRowDataPtr shipment() const { return m_shipment; }
    const QList<ShipmentItemPtr>& ScannedProducts() const { return m_scannedProducts; }

    // ---- results, read after the modal run: -1 cancelled, 0 own list, 1 spreadsheet
    qint64 selectedOption() const { return m_selectedOption; }
    QString SelectedExcelFileName() const { return m_selectedExcelFileName; }
    // Every unit of the pack group is scanned.
    bool allowExportSTA() const { return m_allowExportSTA; }

    // ---- set-up and layout
    void windowDidLoad();
    void openSTA();
    void openHelp();
    void optSTAClicked();
    void optOrvantaClicked();
    // 0: the spreadsheet's controls; 1: the own list's.
    void controlMode(int mode);

    // ---- buttons
    void cmdSelectFile();
    void cmdOKClicked();
    void cmdCancelClicked();

    // ---- the own list
    // Asks where to save the list (suggesting the batch's name) and writes it.
    void exportExcel();
    // Builds the list and writes it to `path` in UTF-8, atomically; the
    // outcome is shown ("Export successfully!", or the error). True when written.
    bool doExport(const QString& path);
    // The highest box number of the pack group among the scanned lines; 0 when none.
    qint64 getMaxBox() const;
    // The text with each of / \ : * ? " < > | replaced by "_".
    static QString sanitizeFileName(const QString& name);

    static QString noFileText() { return QStringLiteral("(no file selected)"); }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_staid;
    ShipmentRowDataPtr m_shipment;
    QList<ShipmentItemPtr> m_scannedProducts;
    qint64 m_selectedOption = 0;
    QString m_selectedExcelFileName;
    bool m_allowExportSTA = true;
    bool m_loaded = false;

    // Outlets.
    QLabel* lblSelectOptionTitle = nullptr;
    QRadioButton* optSTA = nullptr;
    QRadioButton* optOrvanta = nullptr;
    QLabel* lbl1 = nullptr;
    QLabel* lbl2 = nullptr;
    QLabel* lblOpenSTA = nullptr;
    QLabel* lblHelp = nullptr;
    QLabel* lblInvalid = nullptr;
    QPushButton* cmdSelect = nullptr;
    QLabel* lblFile = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
};
