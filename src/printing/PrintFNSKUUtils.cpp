#include "printing/PrintFNSKUUtils.h"

#include "platform/Log.h"

QStringList PrintFNSKUUtils::fnskuLabelNames() {
    return {
        QStringLiteral("2 \u00BC x 1 \u00BC"), QStringLiteral("2 \u215D x 1"),        QStringLiteral("2 x 1"),
        QStringLiteral("1 1/7 x 3 \u00BD"),    QStringLiteral("1 \u215B x 3 \u00BD"), QStringLiteral("1 x 2 \u215B")};
}

QStringList PrintFNSKUUtils::twoDLabelNames() {
    return {QStringLiteral("8.5 x 5.5\""), QStringLiteral("4 x 6\"")};
}

QStringList PrintFNSKUUtils::ticketLabelNames() {
    return {QStringLiteral("3 1/8\" Continuous Roll"), QStringLiteral("2 7/16\" Continuous Roll"),
            QStringLiteral("2 5/16\" by 4\" (30256)"), QStringLiteral("2 1/4\" x 1 1/4\""),
            QStringLiteral("7.48\" x 2.31\""),         QStringLiteral("1 1/7\" x 3 1/2\"")};
}

const LabelCatalogue& PrintFNSKUUtils::catalogue() {
    static const LabelCatalogue catalogue({
        {{QStringLiteral("1 1/7 x 3 \u00BD"), QStringLiteral("Brother (1 1/7 x 3 \u00BD)")},
         QStringLiteral("Brother_114by350"), {82.08, 254.88}, 0, true},
        {{QStringLiteral("Brother (2.4 x 1.1)")}, QStringLiteral("Brother_240by110"), {172.8, 79.2}, 1, true},
        {{QStringLiteral("Dymo (2 \u00BC x 1 \u00BC)"), QStringLiteral("2 \u00BC x 1 \u00BC")},
         QStringLiteral("Dymo_225by125"), {162, 90}, 1, true},
        {{QStringLiteral("1 \u215B x 3 \u00BD"), QStringLiteral("Dymo (1 \u215B x 3 \u00BD)")},
         QStringLiteral("Dymo_113by350"), {80.64, 252}, 0, true},
        {{QStringLiteral("1 x 2 \u215B"), QStringLiteral("Dymo (1 x 2 \u215B)")}, QStringLiteral("Dymo_100by212"),
         {72, 152.64}, 0, true},
        {{QStringLiteral("Rollo (2 \u00BC x 1 \u00BC)")}, QStringLiteral("Rollo_225by125"), {162, 90}, 1, false},
        {{QStringLiteral("2 \u215D x 1"), QStringLiteral("Rollo (2 \u215D x 1)")}, QStringLiteral("Rollo_262by100"),
         {188.64, 72}, 1, true},
        {{QStringLiteral("2 x 1"), QStringLiteral("Rollo (2 x 1)")}, QStringLiteral("Rollo_2by1"), {144, 72}, 1, true},
        {{QStringLiteral("Zebra (2 \u00BC x 1 \u00BC)")}, QStringLiteral("Zebra_225by125"), {162, 90}, 1, false},
        {{QStringLiteral("Zebra (2 \u215D x 1)")}, QStringLiteral("Zebra_262by100"), {188.64, 72}, 1, true},
    });
    return catalogue;
}

const LabelCatalogue& PrintFNSKUUtils::boxContentCatalogue() {
    static const LabelCatalogue catalogue({
        {{QStringLiteral("8.5 x 5.5\"")}, QStringLiteral("BoxLabel_850by850"), {612, 396}, 1, true},
        {{QStringLiteral("4 x 6\"")}, QStringLiteral("BoxLabel_400by600"), {288, 432}, 0, true},
    });
    return catalogue;
}

void PrintFNSKUUtils::LoadFNSKULabels(QComboBox* comboBox) {
    LabelCatalogue::fillComboBox(comboBox, fnskuLabelNames());
}

void PrintFNSKUUtils::Load2DLabels(QComboBox* comboBox) { LabelCatalogue::fillComboBox(comboBox, twoDLabelNames()); }

void PrintFNSKUUtils::LoadTicketLabels(QComboBox* comboBox) {
    LabelCatalogue::fillComboBox(comboBox, ticketLabelNames());
}

void PrintFNSKUUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(
    bool preview, const QString& displayTemplateName, const QString& printerName, const LabelList& records,
    QWidget* window, qint64 confirmed) {
    Log::write(QStringLiteral("Template: %1; Printer: %2").arg(displayTemplateName, printerName));
    catalogue().printLabels(preview, displayTemplateName, printerName, records, window, confirmed);
}
