#pragma once
#include "printing/LabelLayout.h"

#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>

// The six ticket label sizes and their layouts. A size name selects one
// layout, a page size and an orientation; the names are matched exactly
// (letter case and spacing count; the inch sign is the plain double quote).
//
//   name                      layout                        page (pt)        orientation  kind      symbol
//   3 1/8" Continuous Roll    TicketLabel_3_1per8RollStar   216 x 567        portrait     roll      1400 x 400
//   2 7/16" Continuous Roll   TicketLabel_2_1per4byroll     162 x 432        portrait     roll       800 x 400
//   2 5/16" by 4" (30256)     TicketLabel_2_516             166.5 x 288      portrait     roll      1200 x 400
//   2 1/4" x 1 1/4"           TicketLabel_2and1per4         162 x 90         landscape    compact   1800 x 400
//   7.48" x 2.31"             TicketLabel_231and748         538.56 x 166.32  landscape    compact   2500 x 700
//   1 1/7" x 3 1/2"           TicketLabel_1per7_3and1per2   82.8 x 252       portrait     turned    2800 x 400
//
// The roll pages are narrower than their names say (216 and 162 points).
// The symbol size is the width and height asked of the PDF417 encoder and
// given to the symbol's image. Roll layouts show the SKU, the ticket
// number, the condition, the print time and the title; compact layouts the
// ASIN, the SKU, the ticket number and "condition - title"; the turned
// layout is read sideways, its five fields turned a quarter clockwise.
struct TicketLabelSize {
    enum class Kind { Roll, Compact };
    QString name;
    QString layout;
    QSizeF page;
    int orientation = 0;  // 0 portrait, 1 landscape
    Kind kind = Kind::Roll;
    QSize symbol;
};

class TicketLabelLayouts {
public:
    TicketLabelLayouts() = delete;

    // The six sizes, in the order the printer settings offer them.
    static const QList<TicketLabelSize>& sizes();
    // The size of exactly that name, or null. The text the settings held
    // before a size was ever chosen, `3 1/8" Continuous Roll (Star)`, is the
    // first size.
    static const TicketLabelSize* sizeNamed(const QString& name);
    // `3 1/8" Continuous Roll (Star)`
    static QString starRollName();

    // The layout of that class name, or null.
    static const LabelLayout* layoutNamed(const QString& layout);
};
