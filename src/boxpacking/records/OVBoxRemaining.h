#pragma once
// One pack group's summary of remaining units (id, place, name, planned
// units, number of SKUs, scanned and remaining units, and its rows). Plain
// record; nothing makes one yet.
#include "boxpacking/records/ShipmentItem.h"

#include <QList>
#include <QString>

struct OVBoxRemaining {
    QString shipmentid;
    QString location;
    QString shipmentname;
    QString units;
    QString nosku;
    QString scanned;
    QString remain;
    QList<ShipmentItemPtr> Source;
};
