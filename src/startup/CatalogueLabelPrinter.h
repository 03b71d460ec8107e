#pragma once
#include "scanlist/LabelPrinter.h"

// The main screen's label printer: FNSKU labels through the FNSKU label
// catalogue and product-id labels through the product-id catalogue, which
// report their own failures. The Print Labels window has not landed: asking
// for it says so (title "Not available") and opens nothing.
class CatalogueLabelPrinter : public LabelPrinter {
public:
    // The FNSKU and product-id printers and sizes of the printing settings.
    Choice fnskuChoice() const override;
    Choice productIdChoice() const override;
    void printFNSKULabels(bool preview, const QString& labelSize, const QString& printerName,
                          const QList<BarcodeData>& labels, QWidget* window) override;
    void printProductIdLabels(bool preview, const QString& labelSize, const QString& printerName,
                              const QList<BarcodeData>& labels, QWidget* window) override;
    void showPrintLabelsWindow(QWidget* window) override;

    static QString printLabelsUnavailableMessage();
};
