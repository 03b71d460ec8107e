#pragma once
// One row record of box packing, in one of five roles (each fills its own
// fields): a pack group's product line (planned Quantity, Scanned over all
// boxes), a scanned line (one FNSKU in one box: BoxNumber, Scanned in that
// box, colors), a remaining row and a header row of the remaining-items list,
// and a row of the workflow's change-of-content window (newqty, selected).
// Plain record, GUI thread; shared (ShipmentItemPtr), never copied.
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

class ShipmentItem {
public:
    // The title block of a scanned line as rich text (HTML): the name in
    // bold and a line break when there is a name, "ASIN: ", a line break,
    // "FNSKU: ", then " - Condition: " and the condition.
    QString buildFullNameBold() const;
    // The same block as plain text; a missing name still gives a first line.
    QString buildFullName() const;

    QString SKU;
    QString FNSKU;
    QString ASIN;
    QString Condition;
    QString Name;
    QString URL;
    qint64 Quantity = 0;
    qint64 Scanned = 0;
    QString expdate;
    QString colors;  // "r,g,b", each 0 to 255: the pack group's colour
    float weight = 0;  // one unit, pounds
    bool isgrouprow = false;
    quint64 ord = 0;
    QString groupname;
    QString ShipmentId;  // the pack-group id
    QString Warehouse;   // the pack group's name
    qint64 BoxNumber = 0;
    std::optional<qint64> newqty;
    std::optional<bool> selected;
    qint64 remainingqty = 0;
};

using ShipmentItemPtr = std::shared_ptr<ShipmentItem>;
