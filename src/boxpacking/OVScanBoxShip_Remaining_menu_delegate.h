#pragma once
// The packing window, asked by the remaining-items window to put rows into a
// box: every remaining unit of the rows is scanned into box `box` of its
// pack group (0: the highest-numbered box of each pack group). GUI thread.
#include "boxpacking/records/ShipmentItem.h"

#include <QList>
#include <QtGlobal>

class OVScanBoxShip_Remaining_menu_delegate {
public:
    virtual ~OVScanBoxShip_Remaining_menu_delegate() = default;
    virtual void MenuClicked_rows(qint64 box, const QList<ShipmentItemPtr>& rows) = 0;
};
