#pragma once
// What the main screen hands to label printing: the label records of a row
// and where they go. The main screen checks the printer and label-size
// settings itself and then calls one of these; the print paths of the
// printing subsystem implement it and register their printer with
// OVScanListController::setLabelPrinter at start-up. Until they have landed
// the screen keeps UnavailableLabelPrinter, which prints nothing and says so.
#include <QList>
#include <QString>

class QWidget;

// The record of one label; every field an owned text, empty until set.
struct BarcodeData {
    QString barcode;    // the code to encode: FNSKU or product id
    QString name;       // product name
    QString condition;  // condition text
    QString warehouse;

    static BarcodeData InitWithData_productname_ProductCondition_warehouse(const QString& barcode,
                                                                           const QString& name,
                                                                           const QString& condition,
                                                                           const QString& warehouse);
    bool operator==(const BarcodeData& other) const = default;
};

class LabelPrinter {
public:
    virtual ~LabelPrinter() = default;

    // FNSKU labels of the size `labelSize` (a name of the FNSKU label
    // catalogue) on `printerName`. Without preview every label is a page of
    // one job. The print path reports its own failures (an unknown size, a
    // printer that is gone); nothing reaches the caller.
    virtual void printFNSKULabels(bool preview, const QString& labelSize, const QString& printerName,
                                  const QList<BarcodeData>& labels, QWidget* window) = 0;
    // Product-id labels, by the same scheme.
    virtual void printProductIdLabels(bool preview, const QString& labelSize, const QString& printerName,
                                      const QList<BarcodeData>& labels, QWidget* window) = 0;
    // Shows the Print Labels window (not modal); one window, kept between showings.
    virtual void showPrintLabelsWindow(QWidget* window) = 0;
};

// The label printer of a program whose printing subsystem has not landed:
// every request is answered with notAvailableMessage() (title "Not available",
// error style) and nothing is printed or opened.
class UnavailableLabelPrinter : public LabelPrinter {
public:
    void printFNSKULabels(bool preview, const QString& labelSize, const QString& printerName,
                          const QList<BarcodeData>& labels, QWidget* window) override;
    void printProductIdLabels(bool preview, const QString& labelSize, const QString& printerName,
                              const QList<BarcodeData>& labels, QWidget* window) override;
    void showPrintLabelsWindow(QWidget* window) override;

    static QString notAvailableMessage();
    static QString notAvailableTitle();

private:
    static void tellNotAvailable();
};
