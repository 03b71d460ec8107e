#pragma once
// One pack group ("shipment" throughout the packing window) with its product
// lines and its box tiles. Plain record, GUI thread; shared
// (ShipmentRowDataPtr), never copied: a copy of the window's list of pack
// groups holds the same records.
//
// The tile list holds one add tile (box 0) once the pack group is loaded.
// Box numbers are never changed here: deleting a box leaves a gap, and the
// next box gets the highest number plus one. A number occurs at most once,
// which callers keep by asking getBox() before addBox(number). Box numbers
// run from 1 to kMaxBoxNumber; a stored line outside that range gets no tile.
#include "boxpacking/records/BoxItemData.h"
#include "boxpacking/records/ShipmentItem.h"

#include <QList>
#include <QString>

#include <optional>

class ShipmentRowData {
public:
    // The most boxes one pack group can have (the marketplace's limit of
    // boxes in a packing group): box numbers run from 1 to this.
    static constexpr qint64 kMaxBoxNumber = 5000;
    static bool isValidBoxNumber(qint64 boxNumber) { return boxNumber >= 1 && boxNumber <= kMaxBoxNumber; }
    // Why a typed box number above the range is refused.
    static QString boxNumberTooHighText(qint64 boxNumber);
    // A box number the seller typed, read by the count reader: the number
    // when it is one of the range; otherwise nothing, and `refusal` says why
    // ("The box number must be a whole number", "The box number must be 1
    // or more", or boxNumberTooHighText with the number as typed).
    static std::optional<qint64> typedBoxNumber(const QString& text, QString* refusal);

    QString ShipmentName;  // the pack group's name
    QString ShipmentID;    // the pack-group id
    QString Warehouse;
    QList<BoxItemDataPtr> Boxes;   // display order, the add tile included
    QList<ShipmentItemPtr> Items;  // product lines, one per SKU
    bool isSelected = false;
    QString colors;  // "r,g,b"
    qint32 ord = 0;
    bool isgrouprow = false;

    // Sums over the product lines: planned units, scanned units, and planned
    // weight (unit weight times planned units, pounds, single precision in
    // list order).
    qint64 Units() const;
    qint64 Scanned() const;
    qint64 totalSKU() const { return Items.size(); }
    float totalWeight() const;
    // Numbered tiles (the add tile not counted); the highest box number (0
    // when none).
    qint64 totalBox() const;
    qint64 maxBox() const;

    // The first tile with the number, or null.
    BoxItemDataPtr getBox(qint64 boxNumber) const;
    // Position of the first tile with the number; -1 when none has it; 0 on
    // an empty list.
    qint32 getBoxIndex(qint64 boxNumber) const;
    // A tile with the number at its place: box 0 (the add tile) at the end;
    // any other before the first tile of a higher number or the add tile, so
    // that boxes stand in their numbers' order with the add tile last.
    BoxItemDataPtr addBox(qint64 boxNumber);
    // The next box (highest + 1), not selected, just before the add tile.
    BoxItemDataPtr addBox();
    // Exactly the tiles with the number become selected.
    void selectBox(qint64 boxNumber);
    // The first selected numbered tile (never the add tile), or null.
    BoxItemDataPtr getSelectedBox() const;
    // Removes the first tile with the number; the others keep theirs.
    void deleteBox(qint64 boxNumber);
};

using ShipmentRowDataPtr = std::shared_ptr<ShipmentRowData>;
