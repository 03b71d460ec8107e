#pragma once
#include "app/BarcodeData.h"
#include "printing/LabelCatalogue.h"
#include "printing/LabelList.h"

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QWidget;

// Product-id labels (a product id as a Code 128 picture, with the name): their
// size catalogue, size list and printing. Every size sets the paper.
//   "1 1/7 x 3 ½", "Brother (1 1/7 x 3 ½)"  ProductId_114by350  82.08 x 254.88  portrait
//   "2 ¼ x 1 ¼", "Dymo (2 ¼ x 1 ¼)"          ProductId_225by125  162 x 90        landscape
//   "1 ⅛ x 3 ½", "Dymo (1 ⅛ x 3 ½)"          ProductId_113by350  80.64 x 252     portrait
//   "1 x 2 ⅛", "Dymo (1 x 2 ⅛)"              ProductId_100by212  72 x 152.64     portrait
//   "2 ⅝ x 1", "Rollo (2 ⅝ x 1)"             ProductId_262by100  188.64 x 72     landscape
//   "2 x 1", "Rollo (2 x 1)"                 ProductId_2by1      144 x 72        landscape
class PrintProductIdUtils {
public:
    PrintProductIdUtils() = delete;

    static const LabelCatalogue& catalogue();
    static QStringList productIdLabelNames();  // "2 ¼ x 1 ¼", "2 ⅝ x 1", "2 x 1", "1 1/7 x 3 ½", "1 ⅛ x 3 ½", "1 x 2 ⅛"

    static void LoadProductIdLabels(QComboBox* comboBox);

    // As PrintFNSKUUtils' printing: the log line, the printer, the size, one
    // label per record.
    static void Print_displayTemplateName_printerName_barcodeDataObjects_window(bool preview,
                                                                                const QString& displayTemplateName,
                                                                                const QString& printerName,
                                                                                const LabelList& records,
                                                                                QWidget* window);
};
