/*
 * Answers questions about one pack group by walking its lists afresh on each call: the sums come
 * from Items, the box lookups from Boxes. No total is stored, so a change to a shared record shows
 * at the next call. The add tile stands in Boxes as number 0, which is why counting and selection
 * test for a number above 0. Adding a box relies on Boxes being in number order and keeps it so.
 */
#include "boxpacking/records/ShipmentRowData.h"

#include "platform/CountText.h"

#include "platform/CountText.h"

#include <algorithm>

namespace {
// Takes the number as text so that typedBoxNumber can quote what the seller typed instead of a
// converted value.
QString tooHighText(const QString& boxNumber) {
    return QStringLiteral("Box number %1 is not valid: a pack group has at most %2 boxes.")
        .arg(boxNumber, QString::number(ShipmentRowData::kMaxBoxNumber));
}
}  // namespace

QString ShipmentRowData::boxNumberTooHighText(qint64 boxNumber) { return tooHighText(QString::number(boxNumber)); }

std::optional<qint64> ShipmentRowData::typedBoxNumber(const QString& text, QString* refusal) {
    const CountText::Read typed = CountText::read(text, kMaxBoxNumber);
    QString why;
    switch (typed.reading) {
        case CountText::Reading::Count:
            // A count of 0 is refused too, because that number belongs to the add tile.
            if (typed.value >= 1) return typed.value;
            why = QStringLiteral("The box number must be 1 or more");
            break;
        case CountText::Reading::Negative:
            why = QStringLiteral("The box number must be 1 or more");
            break;
        case CountText::Reading::AboveBound:
            why = tooHighText(text.trimmed());
            break;
        case CountText::Reading::NotANumber:
            why = QStringLiteral("The box number must be a whole number");
            break;
    }
    // A caller that needs no reason passes null; on success the text is left as it was.
    if (refusal) *refusal = why;
    return std::nullopt;
}

qint64 ShipmentRowData::Units() const {
    qint64 sum = 0;
    for (const ShipmentItemPtr& item : Items) sum = CountText::add(sum, item->Quantity);  // cannot wrap
    return sum;
}

qint64 ShipmentRowData::Scanned() const {
    qint64 sum = 0;
    for (const ShipmentItemPtr& item : Items) sum = CountText::add(sum, item->Scanned);
    return sum;
}

float ShipmentRowData::totalWeight() const {
    float sum = 0;
    // Example: 4 planned units of 1.5 pounds and 3 of 2 pounds give 12; scanned units play no
    // part.
    for (const ShipmentItemPtr& item : Items) sum += item->weight * float(item->Quantity);
    return sum;
}

qint64 ShipmentRowData::totalBox() const {
    qint64 count = 0;
    for (const BoxItemDataPtr& box : Boxes) {
        if (box->BoxNumber() > 0) ++count;
    }
    return count;
}

qint64 ShipmentRowData::maxBox() const {
    // Starting at 0 makes the first box of an empty list number 1. With boxes 1, 2 and 5 the
    // result is 5, so addBox() makes 6.
    qint64 highest = 0;
    for (const BoxItemDataPtr& box : Boxes) highest = std::max(highest, box->BoxNumber());
    return highest;
}

BoxItemDataPtr ShipmentRowData::getBox(qint64 boxNumber) const {
    for (const BoxItemDataPtr& box : Boxes) {
        if (box->BoxNumber() == boxNumber) return box;
    }
    return nullptr;
}

qint32 ShipmentRowData::getBoxIndex(qint64 boxNumber) const {
    if (Boxes.isEmpty()) return 0;
    for (qsizetype i = 0; i < Boxes.size(); ++i) {
        if (Boxes.at(i)->BoxNumber() == boxNumber) return qint32(i);
    }
    return -1;
}

BoxItemDataPtr ShipmentRowData::addBox(qint64 boxNumber) {
    auto tile = std::make_shared<BoxItemData>();
    tile->initData_isSelected_productCount(boxNumber, false, 0);
    if (boxNumber == 0) {
        Boxes.append(tile);
        return tile;
    }
    // Before the first tile of a higher number, or the add tile.
    qsizetype at = 0;
    while (at < Boxes.size()) {
        const qint64 number = Boxes.at(at)->BoxNumber();
        // Example: in the list 1, 3, 0, box 2 stops at 3 and goes in at index 1, while box 4 stops
        // at the add tile and goes in at index 2.
        if (number == 0 || number > boxNumber) break;
        ++at;
    }
    Boxes.insert(at, tile);
    return tile;
}

BoxItemDataPtr ShipmentRowData::addBox() {
    const BoxItemDataPtr tile = addBox(maxBox() + 1);
    return tile;
}

void ShipmentRowData::selectBox(qint64 boxNumber) {
    // Writing to every tile also clears the earlier selection; a number that no tile has leaves
    // nothing selected.
    for (const BoxItemDataPtr& box : Boxes) box->setIsSelected(box->BoxNumber() == boxNumber);
}

BoxItemDataPtr ShipmentRowData::getSelectedBox() const {
    for (const BoxItemDataPtr& box : Boxes) {
        if (box->isSelected() && box->BoxNumber() > 0) return box;
    }
    return nullptr;
}

void ShipmentRowData::deleteBox(qint64 boxNumber) {
    for (qsizetype i = 0; i < Boxes.size(); ++i) {
        if (Boxes.at(i)->BoxNumber() == boxNumber) {
            // The list gives up only its own share: a row or dialog still holding the tile keeps a
            // live record.
            Boxes.removeAt(i);
            return;
        }
    }
}
