#include "scanlist/LabelPrinter.h"

#include "app/Utilities.h"
#include "platform/Log.h"

BarcodeData BarcodeData::InitWithData_productname_ProductCondition_warehouse(const QString& barcode,
                                                                            const QString& name,
                                                                            const QString& condition,
                                                                            const QString& warehouse) {
    BarcodeData data;
    data.barcode = barcode;
    data.name = name;
    data.condition = condition;
    data.warehouse = warehouse;
    return data;
}

QString UnavailableLabelPrinter::notAvailableMessage() {
    return QStringLiteral(
        "Label printing is not available in this version of Orvanta yet, so no label was printed.");
}

QString UnavailableLabelPrinter::notAvailableTitle() { return QStringLiteral("Not available"); }

void UnavailableLabelPrinter::tellNotAvailable() {
    Log::write(QStringLiteral("Label printing requested; it is not available in this version"));
    Utilities::ShowMessage_title_isError(notAvailableMessage(), notAvailableTitle(), true);
}

void UnavailableLabelPrinter::printFNSKULabels(bool, const QString&, const QString&, const QList<BarcodeData>&,
                                               QWidget*) {
    tellNotAvailable();
}

void UnavailableLabelPrinter::printProductIdLabels(bool, const QString&, const QString&, const QList<BarcodeData>&,
                                                   QWidget*) {
    tellNotAvailable();
}

void UnavailableLabelPrinter::showPrintLabelsWindow(QWidget*) { tellNotAvailable(); }
