// The packing window's side of the remaining-items window: the list of lines
// with units left, opening the window, and putting its rows into boxes, each
// request in one save.
#include "boxpacking/OVScanBoxShip.h"

#include "app/Utilities.h"
#include "boxpacking/BoxContentStore.h"
#include "boxpacking/OVScanBoxShip_Remaining.h"
#include "platform/Modal.h"

#include <QCheckBox>
#include <QHash>
#include <QPair>
#include <QScrollArea>

#include <exception>

namespace {

void placingMessage(const QString& text) { Utilities::ShowMessage_title_isError(text, QStringLiteral("Invalid"), true); }

// The code a remaining row is scanned by: its FNSKU, else its ASIN, else its SKU.
QString remainingCodeOf(const ShipmentItem& row) {
    return !row.FNSKU.isEmpty() ? row.FNSKU : (!row.ASIN.isEmpty() ? row.ASIN : row.SKU);
}

// The remaining-items window's requests, carried out by the packing window;
// the count of units placed shows on the remaining-items window's busy panel.
class RemainingRequests : public OVScanBoxShip_Remaining_menu_delegate {
public:
    // Keeps references only, so both windows must outlive this object's use. showRemaining ensures
    // that by holding it on the stack for as long as the modal window runs.
    RemainingRequests(OVScanBoxShip& window, OVScanBoxShip_Remaining& remaining) : m_window(window), m_remaining(remaining) {}
    void MenuClicked_rows(qint64 box, const QList<ShipmentItemPtr>& rows) override {
        OVScanBoxShip_Remaining& remaining = m_remaining;
        // Passing a progress function makes the packing window report here and leave its own busy
        // panel alone.
        m_window.MenuClicked_rows(box, rows, [&remaining](qint64 placed, qint64 total) {
            remaining.doControlStatus_title(true, OVScanBoxShip::placingStatusText(placed, total));
            // repaint draws at once. The placing runs without going back to the event loop, so an
            // ordinary update would show only when all the work is done.
            remaining.boxInprogress->repaint();
        });
        // The progress function has switched the busy panel on, if only for the count of 0, so it
        // is switched off here once the request has ended.
        remaining.controlStatus(false);
    }

private:
    OVScanBoxShip& m_window;
    OVScanBoxShip_Remaining& m_remaining;
};

}  // namespace

// An empty id stands for all pack groups.
void OVScanBoxShip::cmdRemainingClick() { showRemaining(QString()); }

// Builds a flat list: a header row for each pack group, followed by its products with units left.
// The rows are new objects, so ticking them or changing their quantities in the remaining-items
// window does not alter the plan.
QList<ShipmentItemPtr> OVScanBoxShip::getPendingItems(const QString& shipmentId) const {
    QList<ShipmentItemPtr> list;
    // Numbers run on across pack groups and headers take none: groups with 2 and 3 open products
    // are numbered 1 to 5.
    quint64 counter = 1;
    for (const ShipmentRowDataPtr& group : Shipments) {
        if (!shipmentId.isEmpty() && shipmentId.compare(group->ShipmentID, Qt::CaseInsensitive) != 0) continue;
        auto header = std::make_shared<ShipmentItem>();
        header->isgrouprow = true;
        header->Name = group->ShipmentName;
        header->ShipmentId = group->ShipmentID;
        list.append(header);
        for (const ShipmentItemPtr& line : group->Items) {
            // A product whose units are all scanned is left out, but its group's header is in the
            // list already.
            if (line->Quantity <= line->Scanned) continue;
            auto row = std::make_shared<ShipmentItem>();
            row->ord = counter++;
            row->ShipmentId = group->ShipmentID;
            row->groupname = group->ShipmentName;
            row->SKU = line->SKU;
            row->Name = line->Name;
            row->Condition = line->Condition;
            row->Quantity = line->Quantity;
            row->ASIN = line->ASIN;
            row->FNSKU = line->FNSKU;
            row->Warehouse = line->Warehouse;
            row->weight = line->weight;
            // With the floor at 0, the remaining quantity cannot exceed the planned one. For 12
            // planned and 5 scanned, 7 remain.
            row->Scanned = std::max<qint64>(0, line->Scanned);
            row->selected = false;
            row->remainingqty = row->Quantity - row->Scanned;
            list.append(row);
        }
    }
    return list;
}

void OVScanBoxShip::showRemaining(const QString& shipmentId) {
    const QList<ShipmentItemPtr> rows = getPendingItems(shipmentId);
    // Headers are listed even for groups that are fully scanned, so an empty list is no test for
    // having nothing left; a product row has to be found.
    bool anyProduct = false;
    for (const ShipmentItemPtr& row : rows) {
        if (row->isgrouprow) continue;
        row->selected = false;
        row->remainingqty = row->Quantity - row->Scanned;
        anyProduct = true;
    }
    if (!anyProduct) {
        Utilities::ShowMessage_title_isError(QStringLiteral("There is no remaining product."), QStringLiteral("Invalid"),
                                             true);
        return;
    }
    OVScanBoxShip_Remaining remaining(this);
    RemainingRequests requests(*this, remaining);
    // The delegate is set before the window runs, since its requests come in while Modal::run is
    // still going on.
    remaining.delegate = &requests;
    remaining.Shipments = Shipments;
    remaining.InitMe(rows);
    Modal::run(remaining);
}

QString OVScanBoxShip::placingStatusText(qint64 placed, qint64 total) {
    return QStringLiteral("Adding %1 of %2 units ....").arg(placed).arg(total);
}

// Carries out one request: selects the target boxes, has placeRemainingUnits do the work, then
// plays the sound or restores the selection. A box of 0 means that no particular box was chosen.
// Without a progress function the count shows on this window's own busy panel.
void OVScanBoxShip::MenuClicked_rows(qint64 box, const QList<ShipmentItemPtr>& rows, const PlacingProgress& progress) {
    if (rows.isEmpty()) return;
    // Each pack group's selection as it stands: a request that stores
    // nothing (the store refused it) leaves it so, and the next scan goes
    // where it went before.
    QList<QPair<BoxItemDataPtr, bool>> selection;
    for (const ShipmentRowDataPtr& group : Shipments) {
        for (const BoxItemDataPtr& tile : group->Boxes) selection.append({tile, tile->isSelected()});
    }
    if (box != 0) {
        // A box number belongs to one pack group, and the first row says which. Rows of other
        // groups in the same request go by the selection their own group has.
        const QString target = rows.first()->ShipmentId;
        for (const ShipmentRowDataPtr& group : Shipments) {
            if (group->ShipmentID == target) {
                group->selectBox(box);
                break;
            }
        }
    } else {
        // Without a chosen box, each pack group gets its highest box selected, and its units go
        // there.
        for (const ShipmentRowDataPtr& group : Shipments) group->selectBox(group->maxBox());
    }
    // The units asked for, as the second number of the progress text. Fewer may be placed, because
    // the placing checks each row again against the plan as it stands now.
    qint64 total = 0;
    for (const ShipmentItemPtr& row : rows) {
        if (row && !row->isgrouprow) total += std::max<qint64>(0, row->Quantity - row->Scanned);
    }
    const PlacingProgress shown = progress ? progress : [this](qint64 placed, qint64 all) {
        doControlStatus_title(true, placingStatusText(placed, all));
        boxInprogress->repaint();
    };
    qint64 placed = 0;
    try {
        placed = placeRemainingUnits(rows, [&](qint64 planned) { shown(planned, total); });
    } catch (const std::exception& e) {
        // After an exception placed is still 0, so the code below treats it like a refused save
        // and restores the selection.
        Utilities::LogException_showMsg(e, true);
    }
    if (placed > 0) {
        Utilities::playSoundOK();
    } else {
        for (const auto& [tile, selected] : std::as_const(selection)) tile->setIsSelected(selected);
    }
    // Only the panel used here is switched off; a caller that brought its own progress function
    // ends its own.
    if (!progress) controlStatus(false);
    reloadShipmentTable();
}

// Works in three stages: plan the gains, store them in one save, then change the window. Returns
// the units placed, or 0 when no row could be placed or the save was refused. The planned function
// hears the running total during the first stage, so the count has reached its end before anything
// is stored.
qint64 OVScanBoxShip::placeRemainingUnits(const QList<ShipmentItemPtr>& rows,
                                          const std::function<void(qint64)>& planned) {
    // What the request does, worked out before anything changes: per pack
    // group the box its units go into, per scanned line the units it gains.
    struct Gain {
        // The product is the planned entry in the group's Items, the line is the entry in
        // ScannedProducts for one box. A gain raises both by the same units.
        ShipmentRowDataPtr group;
        ShipmentItemPtr product;
        ShipmentItemPtr line;  // null: a new line
        qint64 box = 0;
        qint64 units = 0;
    };
    QList<Gain> gains;
    QHash<QString, qint64> boxOf;  // pack group -> its box for this request
    qint64 units = 0;
    // Shows the count at 0 before the first row, so the busy panel is up from the start.
    planned(0);
    for (const ShipmentItemPtr& row : rows) {
        if (!row || row->isgrouprow) continue;
        // The row holds the numbers from when the list was made. What is really left is read from
        // the product further down, and the smaller of the two is taken.
        const qint64 wanted = row->Quantity - row->Scanned;
        if (wanted <= 0) continue;
        const ShipmentRowDataPtr group = getShipmentByID(row->ShipmentId);
        ShipmentItemPtr product;
        // An unknown pack group gives an empty list here, so it ends in the same message as an
        // unknown product.
        for (const ShipmentItemPtr& each : group ? group->Items : QList<ShipmentItemPtr>{}) {
            if (each->SKU == row->SKU && each->FNSKU == row->FNSKU) product = each;
        }
        if (!product) {
            placingMessage(QStringLiteral("The %1 is not found in any shipment").arg(remainingCodeOf(*row)));
            continue;
        }
        qint64 left = product->Quantity - product->Scanned;
        // Units given out earlier in this request are not in Scanned yet and have to be taken off.
        // With 10 planned, 4 scanned and 5 planned by an earlier row, 1 is left for this one.
        for (const Gain& gain : gains) left -= gain.product == product ? gain.units : 0;
        if (left <= 0) {
            placingMessage(QStringLiteral("The quantity of product %1 in the shipment is %2. You have scanned %3.")
                            .arg(remainingCodeOf(*row), QString::number(product->Quantity),
                                 QString::number(product->Scanned)));
            continue;
        }
        // The box is settled at the group's first usable row and then reused, so all its rows land
        // in the same box. With nothing selected and box 3 the highest, that is box 4, though its
        // tile is made only after the save.
        if (!boxOf.contains(group->ShipmentID)) {
            // A pack group without a selected box opens the next one for the request.
            const BoxItemDataPtr selected = group->getSelectedBox();
            const qint64 number = selected ? selected->BoxNumber() : group->maxBox() + 1;
            if (!ShipmentRowData::isValidBoxNumber(number)) {
                placingMessage(ShipmentRowData::boxNumberTooHighText(number));
                // Only this row is given up; rows of other pack groups can still be placed.
                continue;
            }
            boxOf.insert(group->ShipmentID, number);
        }
        Gain gain{group, product, nullptr, boxOf.value(group->ShipmentID), std::min(wanted, left)};
        // Looks for a line that already holds this product in this box. If none is found,
        // gain.line stays null and a new line is made later.
        for (const ShipmentItemPtr& candidate : ScannedProducts) {
            if (candidate->FNSKU.compare(product->FNSKU, Qt::CaseInsensitive) == 0 &&
                candidate->ShipmentId.compare(product->ShipmentId, Qt::CaseInsensitive) == 0 &&
                candidate->BoxNumber == gain.box) {
                gain.line = candidate;
                break;
            }
        }
        // Two rows of one line in one box make one stored row.
        bool joined = false;
        // Needed above all for new lines: both rows would have a null line, and each would get one
        // of its own. Gains of 3 and 2 for the same product and box become one gain of 5.
        for (Gain& earlier : gains) {
            if (earlier.product == product && earlier.box == gain.box) {
                earlier.units += gain.units;
                joined = true;
            }
        }
        if (!joined) gains.append(gain);
        units += gain.units;
        planned(units);
    }
    // Every row was skipped or refused, so there is nothing to save and the window is left as it
    // is.
    if (gains.isEmpty()) return 0;

    // The stored lines as they will be, all in one save.
    QList<ShipmentItem> stored;
    for (Gain& gain : gains) {
        if (!gain.line) {
            // The new line is held by the gain alone until the save has succeeded. If it is
            // refused, the line disappears with the gain and the grid has not seen it.
            gain.line = std::make_shared<ShipmentItem>();
            gain.line->colors = gain.group->colors;
            gain.line->ShipmentId = gain.product->ShipmentId;
            gain.line->Warehouse = gain.product->Warehouse;
            gain.line->Name = gain.product->Name;
            gain.line->Condition = gain.product->Condition;
            gain.line->URL = gain.product->URL;
            gain.line->SKU = gain.product->SKU;
            gain.line->FNSKU = gain.product->FNSKU;
            gain.line->ASIN = gain.product->ASIN;
            gain.line->Quantity = gain.product->Quantity;
            gain.line->weight = gain.product->weight;
            gain.line->BoxNumber = gain.box;
            gain.line->expdate = getExpDate(gain.product->SKU);
        }
        // A copy carries the future count into the store. The line on screen keeps its old count
        // until the save is known to have worked.
        ShipmentItem after = *gain.line;
        after.Scanned += gain.units;
        stored.append(after);
    }
    if (!BoxContentStore::saveRows(stored)) return 0;

    // Stored: the window takes the same changes.
    for (const Gain& gain : gains) {
        BoxItemDataPtr tile = gain.group->getBox(gain.box);
        if (!tile) {
            tile = gain.group->addBox(gain.box);
            // A box opened by this request becomes the selected one, so the scans that follow go
            // into it.
            gain.group->selectBox(gain.box);
        }
        tile->setProductCount(tile->productCount() + gain.units);
        gain.product->Scanned += gain.units;
        gain.line->colors = gain.group->colors;
        gain.line->Scanned += gain.units;
        // Removing does nothing for a new line and lifts an existing one from its old place, so
        // each line is listed once. Since each goes to the top, gains A, B and C end up as C, B,
        // A.
        ScannedProducts.removeOne(gain.line);
        ScannedProducts.prepend(gain.line);
    }
    // A separate pass, so that both calls run when every gain has been applied. Two products can
    // share a box, and in the loop above the second would still be missing.
    for (const Gain& gain : gains) {
        check50Rule(gain.box, gain.group->ShipmentID);
        updateBoxWeight_shipmentId(gain.group->getBox(gain.box), gain.group->ShipmentID);
    }
    mLastWarehouse = gains.last().group->Warehouse;
    showNewestScannedLine();
    if (chkAutoPrintFNSKU->isChecked()) {
        // One label per unit placed, as scanning them would print.
        QList<ShipmentItemPtr> printed;
        for (const Gain& gain : gains) {
            // The copy lets Scanned hold just the new units without changing the line. For a line
            // that went from 4 to 7 units, the copy says 3.
            auto copy = std::make_shared<ShipmentItem>(*gain.line);
            copy->Scanned = gain.units;
            printed.append(copy);
        }
        printFNSKULabels(fnskuLabels(printed, false));
    }
    return units;
}
