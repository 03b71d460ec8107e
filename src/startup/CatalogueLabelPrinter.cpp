/*
 * Connects the label printer interface to the printing settings, the two label catalogues and the
 * Print Labels window. The choice methods give a printer and label size from the settings; the
 * print methods take both as arguments and pass them on, so a caller may use other values.
 */
#include "startup/CatalogueLabelPrinter.h"

#include "platform/Commands.h"
#include "printing/PrintFNSKUUtils.h"
#include "printing/PrintLabel.h"
#include "printing/PrintProductIdUtils.h"
#include "printing/PrintingCommands.h"
#include "printing/PrintingSettings.h"

// The order matters: printer first, then label size, as both fill the Choice by position.
LabelPrinter::Choice CatalogueLabelPrinter::fnskuChoice() const {
    const PrintingSettings settings;
    return {settings.lablePrinter(), settings.fnskuLabel()};
}

LabelPrinter::Choice CatalogueLabelPrinter::productIdChoice() const {
    const PrintingSettings settings;
    return {settings.productIDPrinter(), settings.productIDLabel()};
}

CatalogueLabelPrinter::CatalogueLabelPrinter() {
    Commands::setAvailable(QLatin1String(PrintingCommands::kPrintLabels), true);
}

void CatalogueLabelPrinter::printFNSKULabels(bool preview, const QString& labelSize, const QString& printerName,
                                             const BarcodeData& label, qint64 count, QWidget* window) {
    // The catalogue takes a list, so the single label is added once with its number of copies.
    LabelList labels;
    labels.append(label, count);
    PrintFNSKUUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(preview, labelSize, printerName,
                                                                                      labels, window);
}

void CatalogueLabelPrinter::printProductIdLabels(bool preview, const QString& labelSize, const QString& printerName,
                                                 const QList<BarcodeData>& labels, QWidget* window) {
    PrintProductIdUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(preview, labelSize,
                                                                                          printerName, labels, window);
}

void CatalogueLabelPrinter::showPrintLabelsWindow(QWidget* window) {
    // The guarded pointer becomes null when the window is destroyed with its owner, and the next
    // call then makes a new one. While it exists, `window` is not used.
    if (!m_printLabels) m_printLabels = new PrintLabel(window);
    m_printLabels->show();
    m_printLabels->raise();
    m_printLabels->activateWindow();
}
