// Box actions asked by the pack-group rows: box-ID labels, deleting a box
// with its content, remaining items; and the store deletions they use.
#include "boxpacking/OVScanBoxShip.h"

#include "app/Utilities.h"
#include "boxpacking/BoxContentStore.h"
#include "boxpacking/ScannedItemsModel.h"
#include "printing/PrinBoxIdUtils.h"
#include "printing/PrintingSettings.h"

#include <QCheckBox>

// Routes an action word for one pack group to the remaining-items view, the box-label print or the
// box deletion, once the group is found by its id. A box deletion goes to the store first and only
// then changes the tiles, the product counts and ScannedProducts, so a refused one leaves the
// window as it was. The store deletions at the end only forward to BoxContentStore.
void OVScanBoxShip::doShipmentAction_boxnumber_shipmentid(const QString& action, qint64 boxNumber,
                                                          const QString& shipmentId) {
    const ShipmentRowDataPtr row = getShipmentByID(shipmentId);
    if (!row) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Cannot Find the Shipment"), QStringLiteral("Invalid"), true);
        return;
    }
    if (action == QLatin1String("remaining")) {
        showRemaining(row->ShipmentID);
        return;
    }
    const bool preview = chkPreview->isChecked();
    if (action == QLatin1String("boxid") || action == QLatin1String("boxid_all")) {
        const bool all = action == QLatin1String("boxid_all");
        QStringList labels;
        for (const BoxItemDataPtr& tile : row->Boxes) {
            // With "boxid_all" boxNumber is ignored and tiles numbered 0 or below get no label.
            // Box 3 of the group with ord 2 prints as "P2 - B3".
            if (all ? tile->BoxNumber() > 0 : tile->BoxNumber() == boxNumber) {
                labels.append(QStringLiteral("P%1 - B%2").arg(row->ord).arg(tile->BoxNumber()));
            }
        }
        printBoxId_boxes(preview, labels);
        return;
    }
    // Any other action word falls through and does nothing.
    if (action == QLatin1String("delete_box")) deleteBoxInShipment_box(row, boxNumber);
}

void OVScanBoxShip::printBoxId_boxes(bool preview, const QStringList& labels) {
    const QString printer = PrintingSettings().boxIDPrinter();
    const QString size = PrintingSettings().boxIDLabel();
    // Checked before the labels, so an unset printer or size is reported even when no box matched.
    if (printer.isEmpty() || size.isEmpty()) {
        Utilities::warningPrinterNotReady();
        return;
    }
    // No label, no job.
    if (labels.isEmpty()) return;
    PrinBoxIdUtils::PrintBoxId_displayTemplateName_printerName_data_window(preview, size, printer, labels, this);
}

void OVScanBoxShip::deleteBoxInShipment_box(const ShipmentRowDataPtr& row, qint64 box) {
    // The box's stored row and lines go in one save; a box whose rows stay
    // (the failure was shown) keeps its tile and lines.
    if (!BoxContentStore::deleteBox(row->ShipmentID, box)) return;
    row->deleteBox(box);
    // Collected first, because removing from ScannedProducts while looping over it would
    // invalidate the loop.
    QList<ShipmentItemPtr> collected;
    for (const ShipmentItemPtr& line : ScannedProducts) {
        if (line->ShipmentId == row->ShipmentID && line->BoxNumber == box) collected.append(line);
    }
    for (const ShipmentItemPtr& line : collected) {
        if (const ShipmentItemPtr product = productLineOf(row, line->FNSKU)) {
            // The units go back to the product line, never below zero: 5 scanned less a line of 3
            // leaves 2, while 2 less 3 gives 0. A line without a matching product is still removed
            // below.
            product->Scanned = std::max<qint64>(0, product->Scanned - line->Scanned);
        }
        ScannedProducts.removeOne(line);
    }
    reloadShipmentTable();
    m_model->reload();
}

// Like the three methods after it, passes on the store's answer and leaves tiles, counts and lists
// alone; a caller has to bring those in line itself.
bool OVScanBoxShip::deleteBoxTable_box(const QString& shipmentId, qint64 box) {
    return BoxContentStore::deleteBoxTable_box(shipmentId, box);
}

bool OVScanBoxShip::deleteAllItemInshipmentByBox_box(const QString& shipmentId, qint64 box) {
    return BoxContentStore::deleteAllItemInshipmentByBox_box(shipmentId, box);
}

bool OVScanBoxShip::deleteBoxContentInShipment(const QString& shipmentId) {
    return BoxContentStore::deleteBoxContentInShipment(shipmentId);
}

bool OVScanBoxShip::deleteBoxContentInShipmentByBox(const ShipmentItem& line) {
    return BoxContentStore::deleteBoxContentInShipmentByBox(line);
}
