// The packing window's side of the remaining-items window: the list of lines
// with units left, opening the window, and putting its rows into boxes by
// scanning every unit.
#include "boxpacking/OVScanBoxShip.h"

#include "app/Utilities.h"
#include "boxpacking/OVScanBoxShip_Remaining.h"
#include "platform/Modal.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QTableView>

#include <exception>

namespace {

// The remaining-items window's requests, carried out by the packing window;
// the count of units placed shows on the remaining-items window's busy panel.
class RemainingRequests : public OVScanBoxShip_Remaining_menu_delegate {
public:
    RemainingRequests(OVScanBoxShip& window, OVScanBoxShip_Remaining& remaining) : m_window(window), m_remaining(remaining) {}
    void MenuClicked_rows(qint64 box, const QList<ShipmentItemPtr>& rows) override {
        OVScanBoxShip_Remaining& remaining = m_remaining;
        m_window.MenuClicked_rows(box, rows, [&remaining](qint64 placed, qint64 total) {
            remaining.doControlStatus_title(true, OVScanBoxShip::placingStatusText(placed, total));
            remaining.boxInprogress->repaint();
        });
        remaining.controlStatus(false);
    }

private:
    OVScanBoxShip& m_window;
    OVScanBoxShip_Remaining& m_remaining;
};

}  // namespace

void OVScanBoxShip::cmdRemainingClick() { showRemaining(QString()); }

QList<ShipmentItemPtr> OVScanBoxShip::getPendingItems(const QString& shipmentId) const {
    QList<ShipmentItemPtr> list;
    quint64 counter = 1;
    for (const ShipmentRowDataPtr& group : Shipments) {
        if (!shipmentId.isEmpty() && shipmentId.compare(group->ShipmentID, Qt::CaseInsensitive) != 0) continue;
        auto header = std::make_shared<ShipmentItem>();
        header->isgrouprow = true;
        header->Name = group->ShipmentName;
        header->ShipmentId = group->ShipmentID;
        list.append(header);
        for (const ShipmentItemPtr& line : group->Items) {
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
    remaining.delegate = &requests;
    remaining.Shipments = Shipments;
    remaining.InitMe(rows);
    Modal::run(remaining);
}

QString OVScanBoxShip::placingStatusText(qint64 placed, qint64 total) {
    return QStringLiteral("Adding %1 of %2 units ....").arg(placed).arg(total);
}

void OVScanBoxShip::MenuClicked_rows(qint64 box, const QList<ShipmentItemPtr>& rows, const PlacingProgress& progress) {
    if (rows.isEmpty()) return;
    if (box != 0) {
        const QString target = rows.first()->ShipmentId;
        for (const ShipmentRowDataPtr& group : Shipments) {
            if (group->ShipmentID == target) {
                group->selectBox(box);
                break;
            }
        }
    } else {
        for (const ShipmentRowDataPtr& group : Shipments) group->selectBox(group->maxBox());
    }
    qint64 total = 0;
    for (const ShipmentItemPtr& row : rows) {
        if (row && !row->isgrouprow) total += std::max<qint64>(0, row->Quantity - row->Scanned);
    }
    const PlacingProgress shown = progress ? progress : [this](qint64 placed, qint64 all) {
        doControlStatus_title(true, placingStatusText(placed, all));
        boxInprogress->repaint();
    };
    // Every unit goes through the scan and is stored on its own, without the
    // scan's sound and its hold; the tables are drawn once at the end, the
    // busy panel after each unit.
    const bool drawing = tbShipment->updatesEnabled();
    tbShipment->setUpdatesEnabled(false);
    tbProduct->setUpdatesEnabled(false);
    qint64 placed = 0;
    try {
        for (const ShipmentItemPtr& row : rows) {
            if (!row || row->isgrouprow) continue;
            const qint64 units = row->Quantity - row->Scanned;
            const QString code = !row->FNSKU.isEmpty() ? row->FNSKU : (!row->ASIN.isEmpty() ? row->ASIN : row->SKU);
            m_placingShipment = row->ShipmentId;
            for (qint64 unit = 0; unit < units; ++unit) {
                shown(placed, total);
                txtID->setText(code);
                addnewrow_expdate_showerr(code, QString(), true);
                ++placed;
            }
        }
        if (total > 0) shown(placed, total);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    m_placingShipment.clear();
    tbShipment->setUpdatesEnabled(drawing);
    tbProduct->setUpdatesEnabled(drawing);
    if (placed > 0) Utilities::playSoundOK();
    if (!progress) controlStatus(false);
    reloadShipmentTable();
}
