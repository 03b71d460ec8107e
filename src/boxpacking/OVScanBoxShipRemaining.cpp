// The packing window's side of the remaining-items window: the list of lines
// with units left, opening the window, and putting its rows into boxes by
// scanning every unit.
#include "boxpacking/OVScanBoxShip.h"

#include "app/Utilities.h"
#include "boxpacking/OVScanBoxShip_Remaining.h"
#include "platform/Modal.h"

#include <QLineEdit>

#include <exception>

namespace {

// The remaining-items window's requests, carried out by the packing window.
class RemainingRequests : public OVScanBoxShip_Remaining_menu_delegate {
public:
    explicit RemainingRequests(OVScanBoxShip& window) : m_window(window) {}
    void MenuClicked_rows(qint64 box, const QList<ShipmentItemPtr>& rows) override { m_window.MenuClicked_rows(box, rows); }

private:
    OVScanBoxShip& m_window;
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
    RemainingRequests requests(*this);
    OVScanBoxShip_Remaining remaining(this);
    remaining.delegate = &requests;
    remaining.Shipments = Shipments;
    remaining.InitMe(rows);
    Modal::run(remaining);
}

void OVScanBoxShip::MenuClicked_rows(qint64 box, const QList<ShipmentItemPtr>& rows) {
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
    // Every unit goes through the scan and is stored on its own; the window is
    // drawn once at the end instead of after each of them.
    const bool drawing = updatesEnabled();
    setUpdatesEnabled(false);
    try {
        for (const ShipmentItemPtr& row : rows) {
            if (!row || row->isgrouprow) continue;
            const qint64 units = row->Quantity - row->Scanned;
            const QString code = !row->FNSKU.isEmpty() ? row->FNSKU : (!row->ASIN.isEmpty() ? row->ASIN : row->SKU);
            m_placingShipment = row->ShipmentId;
            for (qint64 unit = 0; unit < units; ++unit) {
                txtID->setText(code);
                addnewrow_expdate_showerr(code, QString(), true);
            }
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    m_placingShipment.clear();
    setUpdatesEnabled(drawing);
    reloadShipmentTable();
}
