#pragma once
// What the main screen hands to label printing: the label records of a row
// and where they go. The main screen asks which printer and label size the
// settings name, checks them itself and then calls one of these; label
// printing (and its settings) sits above the main screen, so the program
// registers its printer with OVScanListController::setLabelPrinter at
// start-up.
#include "app/BarcodeData.h"

#include <QList>
#include <QString>

class QWidget;

class LabelPrinter {
public:
    virtual ~LabelPrinter() = default;

    // The printer and the label size the settings name for a kind of label,
    // read at each call; each is empty when not set.
    struct Choice {
        QString printer;
        QString labelSize;
    };
    virtual Choice fnskuChoice() const = 0;
    virtual Choice productIdChoice() const = 0;

    // `count` FNSKU labels alike, of the size `labelSize` (a name of the
    // FNSKU label catalogue) on `printerName`. Without preview every label
    // is a page of one job; each is made as it is drawn, and a count above
    // a thousand is put to the seller before any is made. The print path
    // reports its own failures (an unknown size, a printer that is gone);
    // nothing reaches the caller.
    virtual void printFNSKULabels(bool preview, const QString& labelSize, const QString& printerName,
                                  const BarcodeData& label, qint64 count, QWidget* window) = 0;
    // Product-id labels, by the same scheme.
    virtual void printProductIdLabels(bool preview, const QString& labelSize, const QString& printerName,
                                      const QList<BarcodeData>& labels, QWidget* window) = 0;
    // Shows the Print Labels window (not modal); one window, kept between showings.
    virtual void showPrintLabelsWindow(QWidget* window) = 0;
};
