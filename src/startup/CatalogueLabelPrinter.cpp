#include "startup/CatalogueLabelPrinter.h"

#include "app/Utilities.h"
#include "platform/Log.h"
#include "printing/PrintFNSKUUtils.h"
#include "printing/PrintProductIdUtils.h"
#include "printing/PrintingSettings.h"

LabelPrinter::Choice CatalogueLabelPrinter::fnskuChoice() const {
    const PrintingSettings settings;
    return {settings.lablePrinter(), settings.fnskuLabel()};
}

LabelPrinter::Choice CatalogueLabelPrinter::productIdChoice() const {
    const PrintingSettings settings;
    return {settings.productIDPrinter(), settings.productIDLabel()};
}

void CatalogueLabelPrinter::printFNSKULabels(bool preview, const QString& labelSize, const QString& printerName,
                                             const QList<BarcodeData>& labels, QWidget* window) {
    PrintFNSKUUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(preview, labelSize, printerName,
                                                                                      labels, window);
}

void CatalogueLabelPrinter::printProductIdLabels(bool preview, const QString& labelSize, const QString& printerName,
                                                 const QList<BarcodeData>& labels, QWidget* window) {
    PrintProductIdUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(preview, labelSize,
                                                                                          printerName, labels, window);
}

QString CatalogueLabelPrinter::printLabelsUnavailableMessage() {
    return QStringLiteral("The Print Labels window is not available in this version of Orvanta yet.");
}

void CatalogueLabelPrinter::showPrintLabelsWindow(QWidget*) {
    Log::write(QStringLiteral("The Print Labels window was asked for; it is not available in this version"));
    Utilities::ShowMessage_title_isError(printLabelsUnavailableMessage(), QStringLiteral("Not available"), true);
}
