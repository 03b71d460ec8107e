#pragma once
#include "app/BarcodeData.h"
#include "printing/LabelCatalogue.h"
#include "printing/LabelList.h"

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QWidget;

// The FNSKU item labels: their size catalogue, the size lists of the printer
// settings (FNSKU, two-dimensional box-content and ticket labels) and the
// printing of a list of label records. Class-level, GUI thread only.
//
// Catalogue (first match wins; the plain "2 ¼ x 1 ¼" is Dymo's):
//    1 "1 1/7 x 3 ½", "Brother (1 1/7 x 3 ½)"  Brother_114by350   82.08 x 254.88  portrait   paper
//    2 "Brother (2.4 x 1.1)"                   Brother_240by110   172.8 x 79.2    landscape  paper
//    3 "Dymo (2 ¼ x 1 ¼)", "2 ¼ x 1 ¼"          Dymo_225by125      162 x 90        landscape  paper
//    4 "1 ⅛ x 3 ½", "Dymo (1 ⅛ x 3 ½)"          Dymo_113by350      80.64 x 252     portrait   paper
//    5 "1 x 2 ⅛", "Dymo (1 x 2 ⅛)"              Dymo_100by212      72 x 152.64     portrait   paper
//    6 "Rollo (2 ¼ x 1 ¼)"                     Rollo_225by125     162 x 90        landscape  printer's paper
//    7 "2 ⅝ x 1", "Rollo (2 ⅝ x 1)"             Rollo_262by100     188.64 x 72     landscape  paper
//    8 "2 x 1", "Rollo (2 x 1)"                 Rollo_2by1         144 x 72        landscape  paper
//    9 "Zebra (2 ¼ x 1 ¼)"                     Zebra_225by125     162 x 90        landscape  printer's paper
//   10 "Zebra (2 ⅝ x 1)"                       Zebra_262by100     188.64 x 72     landscape  paper
// The fractions are single characters (¼ U+00BC, ½ U+00BD, ⅛ U+215B,
// ⅝ U+215D); "1 1/7" has a plain slash.
class PrintFNSKUUtils {
public:
    PrintFNSKUUtils() = delete;

    static const LabelCatalogue& catalogue();
    // The two-dimensional box-content sizes: `8.5 x 5.5"` BoxLabel_850by850
    // on 612 x 396 landscape, `4 x 6"` BoxLabel_400by600 on 288 x 432
    // portrait, both with the paper set.
    static const LabelCatalogue& boxContentCatalogue();

    static QStringList fnskuLabelNames();   // the six sizes offered for FNSKU labels
    static QStringList twoDLabelNames();    // the two box-content sizes
    static QStringList ticketLabelNames();  // the six ticket sizes

    // Each empties the combo box, adds its names and selects nothing.
    static void LoadFNSKULabels(QComboBox* comboBox);
    static void Load2DLabels(QComboBox* comboBox);
    static void LoadTicketLabels(QComboBox* comboBox);

    // Prints one label per record, in order (see LabelCatalogue::print),
    // after the log line "Template: <size>; Printer: <printer>". `confirmed`
    // is the count the caller's own question already put to the seller.
    static void Print_displayTemplateName_printerName_barcodeDataObjects_window(bool preview,
                                                                                const QString& displayTemplateName,
                                                                                const QString& printerName,
                                                                                const LabelList& records,
                                                                                QWidget* window, qint64 confirmed = 0);
};
