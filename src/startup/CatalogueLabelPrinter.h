#pragma once
#include "printing/PrintLabel.h"
#include "scanlist/LabelPrinter.h"

#include <QPointer>

// The main screen's label printer: FNSKU labels through the FNSKU label
// catalogue and product-id labels through the product-id catalogue, which
// report their own failures, and the Print Labels window. Making one makes
// the main screen's Print Labels command available.
class CatalogueLabelPrinter : public LabelPrinter {
public:
    CatalogueLabelPrinter();

    // The FNSKU and product-id printers and sizes of the printing settings.
    Choice fnskuChoice() const override;
    Choice productIdChoice() const override;
    void printFNSKULabels(bool preview, const QString& labelSize, const QString& printerName,
                          const BarcodeData& label, qint64 count, QWidget* window) override;
    void printProductIdLabels(bool preview, const QString& labelSize, const QString& printerName,
                              const QList<BarcodeData>& labels, QWidget* window) override;
    // Makes the window on first use (a window of its own, owned by `window`,
    // so it lives as long as the main screen) and shows it; later uses show
    // the same window with what it held.
    void showPrintLabelsWindow(QWidget* window) override;

    // The window once made; null before.
    PrintLabel* printLabelsWindow() const { return m_printLabels; }

private:
    QPointer<PrintLabel> m_printLabels;
};
