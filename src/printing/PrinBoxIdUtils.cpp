#include "printing/PrinBoxIdUtils.h"

#include "printing/LabelView.h"

const LabelCatalogue& PrinBoxIdUtils::catalogue() {
    static const LabelCatalogue catalogue({
        {{QStringLiteral("2 \u00BC x 1 \u00BC")}, QStringLiteral("BoxID_225by125"), {162, 90}, 1, false},
        {{QStringLiteral("2 \u215D x 1")}, QStringLiteral("BoxId_262by100"), {188.64, 72}, 1, true},
        {{QStringLiteral("2 x 1")}, QStringLiteral("BoxId_2by1"), {144, 72}, 1, true},
        {{QStringLiteral("1 1/7 x 3 \u00BD")}, QStringLiteral("BoxId_114by350"), {82.08, 254.88}, 0, true},
        {{QStringLiteral("1 \u215B x 3 \u00BD")}, QStringLiteral("BoxId_113by350"), {80.64, 252}, 0, true},
        {{QStringLiteral("1 x 2 \u215B")}, QStringLiteral("BoxId_100by212"), {72, 152.64}, 0, true},
    });
    return catalogue;
}

QStringList PrinBoxIdUtils::boxIdLabelNames() {
    QStringList names;
    for (const LabelSize& row : catalogue().rows()) names << row.names.first();
    return names;
}

void PrinBoxIdUtils::LoadBoxIDLabels(QComboBox* comboBox) { LabelCatalogue::fillComboBox(comboBox, boxIdLabelNames()); }

void PrinBoxIdUtils::PrintBoxId_displayTemplateName_printerName_data_window(bool preview,
                                                                          const QString& displayTemplateName,
                                                                          const QString& printerName,
                                                                          const QStringList& data, QWidget* window) {
    catalogue().print(
        preview, displayTemplateName, printerName, int(data.size()),
        [&data](LabelView& view, int index) {
            view.setBoxid(data[index]);
            view.initme();
        },
        window);
}
