/*
 * Names the sizes of product-id labels, fills a size box with them and prints label lists in a
 * chosen size. The text picked in the box is the key to the catalogue, so the names offered and
 * the names listed there must stay the same, character for character.
 */
#include "printing/PrintProductIdUtils.h"

#include "platform/Log.h"

// Built at the first call and shared from then on. An entry holds its accepted names, template,
// width and height, 0 for portrait or 1 for landscape, and whether it sets the paper. Width and
// height are the named figures times 72: 2 ¼ x 1 ¼ gives 162 x 90.
const LabelCatalogue& PrintProductIdUtils::catalogue() {
    static const LabelCatalogue catalogue({
        {{QStringLiteral("1 1/7 x 3 \u00BD"), QStringLiteral("Brother (1 1/7 x 3 \u00BD)")},
         QStringLiteral("ProductId_114by350"), {82.08, 254.88}, 0, true},
        {{QStringLiteral("2 \u00BC x 1 \u00BC"), QStringLiteral("Dymo (2 \u00BC x 1 \u00BC)")},
         QStringLiteral("ProductId_225by125"), {162, 90}, 1, true},
        {{QStringLiteral("1 \u215B x 3 \u00BD"), QStringLiteral("Dymo (1 \u215B x 3 \u00BD)")},
         QStringLiteral("ProductId_113by350"), {80.64, 252}, 0, true},
        {{QStringLiteral("1 x 2 \u215B"), QStringLiteral("Dymo (1 x 2 \u215B)")}, QStringLiteral("ProductId_100by212"),
         {72, 152.64}, 0, true},
        {{QStringLiteral("2 \u215D x 1"), QStringLiteral("Rollo (2 \u215D x 1)")},
         QStringLiteral("ProductId_262by100"), {188.64, 72}, 1, true},
        {{QStringLiteral("2 x 1"), QStringLiteral("Rollo (2 x 1)")}, QStringLiteral("ProductId_2by1"), {144, 72}, 1,
         true},
    });
    return catalogue;
}

// The order here is the order offered in the box and differs from the catalogue's. Only the short
// name of each size is listed.
QStringList PrintProductIdUtils::productIdLabelNames() {
    return {
        QStringLiteral("2 \u00BC x 1 \u00BC"), QStringLiteral("2 \u215D x 1"),        QStringLiteral("2 x 1"),
        QStringLiteral("1 1/7 x 3 \u00BD"),    QStringLiteral("1 \u215B x 3 \u00BD"), QStringLiteral("1 x 2 \u215B")};
}

void PrintProductIdUtils::LoadProductIdLabels(QComboBox* comboBox) {
    LabelCatalogue::fillComboBox(comboBox, productIdLabelNames());
}

void PrintProductIdUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(
    bool preview, const QString& displayTemplateName, const QString& printerName, const LabelList& records,
    QWidget* window) {
    // Both values are filled in by one arg() call, so a percent sign and digit inside the first is
    // not taken as a place for the second.
    Log::write(QStringLiteral("Template: %1; Printer: %2").arg(displayTemplateName, printerName));
    catalogue().printLabels(preview, displayTemplateName, printerName, records, window);
}
