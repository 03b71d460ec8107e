#pragma once
#include "printing/LabelCatalogue.h"

#include <QString>
#include <QStringList>

class QComboBox;
class QWidget;

// Box-id labels (a short text naming one box of a shipment, no barcode):
// their size catalogue, size list and printing. Plain size names only.
//   "2 ¼ x 1 ¼"    BoxID_225by125  162 x 90        landscape  printer's paper
//   "2 ⅝ x 1"      BoxId_262by100  188.64 x 72     landscape  paper
//   "2 x 1"        BoxId_2by1      144 x 72        landscape  paper
//   "1 1/7 x 3 ½"  BoxId_114by350  82.08 x 254.88  portrait   paper
//   "1 ⅛ x 3 ½"    BoxId_113by350  80.64 x 252     portrait   paper
//   "1 x 2 ⅛"      BoxId_100by212  72 x 152.64     portrait   paper
class PrinBoxIdUtils {
public:
    PrinBoxIdUtils() = delete;

    static const LabelCatalogue& catalogue();
    static QStringList boxIdLabelNames();

    static void LoadBoxIDLabels(QComboBox* comboBox);

    // One label per box-id text, in order (see LabelCatalogue::print); no log
    // line is written.
    static void PrintBoxId_displayTemplateName_printerName_data_window(bool preview,
                                                                      const QString& displayTemplateName,
                                                                      const QString& printerName,
                                                                      const QStringList& data, QWidget* window);
};
