// Scanning units into boxes: one code becomes one unit in the selected box of
// its pack group, stored at once, with its sound, warnings and label.
#include "boxpacking/OVScanBoxShip.h"

#include "app/AppDelegate.h"
#include "app/BarcodeData.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "boxpacking/BoxContentStore.h"
#include "boxpacking/KeepaProductLookup.h"
#include "boxpacking/MultiMatch.h"
#include "boxpacking/ScannedItemsModel.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Modal.h"
#include "platform/Sound.h"
#include "platform/SteadyWindows.h"
#include "printing/PrintFNSKUUtils.h"
#include "printing/PrintingSettings.h"
#include "sta/STAUtilities.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <exception>

namespace {

// Turns one entered code into one counted unit. The code is matched against the items in
// Shipments, then through the batch's lines, then through UPC lookups, and an item with quantity
// left is chosen. The unit is counted in three places, the item, the box tile and a line of
// ScannedProducts, and a refused save reverses all three. ScannedProducts keeps the latest scanned
// line at the front; the table, the row selection and the label printing depend on that order.
// Once the unit is stored, the sound, box limit warning, label, weight and redrawn row follow.
void scanMessage(const QString& text) { Utilities::ShowMessage_title_isError(text, QStringLiteral("Invalid"), true); }

}  // namespace

// Removes plain space characters wherever they stand, inside the code too; tabs and other white
// space stay.
QString OVScanBoxShip::RemoveAllSpace(const QString& text) {
    QString out = text;
    out.remove(QLatin1Char(' '));
    return out;
}

// The length test refuses "1/5/24" before any parsing; "02/30/24" has the right length but names
// no real day, so parsing refuses it.
bool OVScanBoxShip::isDateValid(const QString& text) {
    if (text.size() != 8) return false;
    return QDate::fromString(text, QStringLiteral("MM/dd/yy")).isValid();
}

void OVScanBoxShip::barCodeEntered() {
    try {
        Log::write(QStringLiteral("barCodeEntered: %1").arg(txtID->text()));
        if (Shipments.isEmpty()) {
            scanMessage(QStringLiteral("No shipment data. Please select shipment(s) you want to work"));
            return;
        }
        const QString code = RemoveAllSpace(txtID->text());
        // A field holding nothing but spaces ends here silently, with no message and no lookup.
        if (code.isEmpty()) return;
        addnewrow_expdate_showerr(code, QString(), true);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// The second argument is ignored: a new line takes its date from getExpDate. With showErrors
// false, the lookup, not-found and quantity messages of the search are held back, but the later
// ones about a full item or too many boxes still appear.
void OVScanBoxShip::addnewrow_expdate_showerr(const QString& code, const QString& /*expdate*/, bool showErrors) {
    QString working = code.toUpper();
    if (working.isEmpty()) return;
    if (working.startsWith(QLatin1String("290")) || working.startsWith(QLatin1String("978"))) {
        working = Utilities::isbn13to10(working);
        // The field shows the converted code, and the searches below use it, while the not-found
        // message quotes the code as it was passed in.
        txtID->setText(working);
    }
    QList<ShipmentItemPtr> matches = findShipmentByID(working);
    if (matches.isEmpty()) {
        // A barcode known only to the batch is translated to an identifier the shipment items
        // carry, then searched again.
        const QString fromBatch = getASINFromBatch(working);
        if (!fromBatch.isEmpty()) matches = findShipmentByID(fromBatch);
    }
    if (matches.isEmpty()) {
        // A lookup that failed is said as such, never as a code not found.
        QString lookupFailure;
        std::optional<QString> asin = findUPC(working, &lookupFailure);
        if (!asin && lookupFailure.isEmpty()) {
            // The same product code may be written with or without a leading zero, so the other
            // form gets one try: "012345678905" becomes "12345678905", and the reverse. Only one
            // zero is dropped. A failed first lookup skips this retry, since its answer says
            // nothing about the code.
            working = working.startsWith(QLatin1Char('0')) ? working.mid(1) : QStringLiteral("0") + working;
            asin = findUPC(working, &lookupFailure);
        }
        // An ASIN that was found but belongs to no loaded item leaves matches empty and ends in
        // the not-found message.
        if (asin && !asin->isEmpty()) matches = findShipmentByID(*asin);
        if (matches.isEmpty() && !lookupFailure.isEmpty()) {
            if (showErrors) {
                scanMessage(QStringLiteral("The %1 could not be looked up on Keepa: %2").arg(code, lookupFailure));
            }
            return;
        }
    }
    if (matches.isEmpty()) {
        if (showErrors) scanMessage(QStringLiteral("The %1 is not found in any shipment").arg(code));
        return;
    }
    QList<ShipmentItemPtr> candidates;
    for (const ShipmentItemPtr& match : matches) {
        // Full items drop out here, so a product in two pack groups, one already complete, goes to
        // the other without a question.
        if (match->Scanned < match->Quantity) candidates.append(match);
    }
    ShipmentItemPtr chosen;
    if (candidates.size() > 1) {
        if (!mMultiMatch) mMultiMatch = new MultiMatch(this);
        mMultiMatch->Products = candidates;
        Modal::run(*mMultiMatch);
        // The selection is copied out before the dialog is released, and the pointer is tested
        // again because the dialog has run in between. Leaving without a selection counts nothing.
        chosen = mMultiMatch ? mMultiMatch->selected : nullptr;
        if (mMultiMatch) mMultiMatch->deleteLater();
        mMultiMatch = nullptr;
        if (!chosen) return;
    } else if (candidates.size() == 1) {
        chosen = candidates.first();
    } else {
        if (showErrors) {
            // When several matches are all full, the numbers quoted are those of the last one.
            const ShipmentItemPtr& last = matches.last();
            scanMessage(QStringLiteral("The quantity of product %1 in the shipment is %2. You have scanned %3.")
                            .arg(working, QString::number(last->Quantity), QString::number(last->Scanned)));
        }
        return;
    }
    // Tested again after the possible dialog: with a quantity of 5 and 5 scanned, 6 > 5 stops the
    // scan before anything is changed.
    if (chosen->Scanned + 1 > chosen->Quantity) {
        scanMessage(QStringLiteral("You have scanned all quantity of this product"));
        return;
    }
    const ShipmentRowDataPtr group = getShipmentByID(chosen->ShipmentId);
    if (!group) return;
    BoxItemDataPtr box = group->getSelectedBox();
    bool boxAdded = false;
    if (!box) {
        // The next box, within what a pack group can have.
        if (!ShipmentRowData::isValidBoxNumber(group->maxBox() + 1)) {
            scanMessage(ShipmentRowData::boxNumberTooHighText(group->maxBox() + 1));
            return;
        }
        box = group->addBox();
        group->selectBox(box->BoxNumber());
        // Remembered so that a refused save deletes only a box this scan created, never one that
        // was there before.
        boxAdded = true;
    }
    // Counts are raised before the save, so from here a refusal has to go through takeBack.
    box->setProductCount(box->productCount() + 1);
    // A unit the store refuses (shown by the save) leaves no trace: the
    // counts, the line and a box made for it go back, and it neither beeps
    // nor prints, so a rescan counts it once.
    auto takeBack = [&](const ShipmentItemPtr& line, bool newLine, qsizetype formerIndex) {
        chosen->Scanned -= 1;
        box->setProductCount(box->productCount() - 1);
        if (newLine) {
            ScannedProducts.removeOne(line);
        } else {
            line->Scanned -= 1;
            ScannedProducts.removeOne(line);
            // The line is removed before it is put back, so the list is one shorter: a line
            // formerly at index 3 of 4 returns at index 3 of 3, which is the end.
            ScannedProducts.insert(std::clamp<qsizetype>(formerIndex, 0, ScannedProducts.size()), line);
        }
        if (boxAdded) group->deleteBox(box->BoxNumber());
        reloadShipmentRow(group);
        reloadProductTable();
        focusTheFNSKU();
    };

    ShipmentItemPtr line;
    for (const ShipmentItemPtr& candidate : ScannedProducts) {
        // A line is identified by FNSKU, pack group and box together, so the same product in
        // another box gets its own line.
        if (candidate->FNSKU.compare(chosen->FNSKU, Qt::CaseInsensitive) == 0 &&
            candidate->ShipmentId.compare(chosen->ShipmentId, Qt::CaseInsensitive) == 0 &&
            candidate->BoxNumber == box->BoxNumber()) {
            line = candidate;
            break;
        }
    }
    if (line) {
        line->colors = group->colors;
        // The item counts units over all its boxes, the line only those in this box: 3 in box 1
        // and 2 in box 2 make 5 on the item.
        chosen->Scanned += 1;
        line->Scanned += 1;
        // Read before the line moves to the front; afterwards its old place could not be restored.
        const qsizetype formerIndex = ScannedProducts.indexOf(line);
        ScannedProducts.removeOne(line);
        ScannedProducts.prepend(line);
        if (!saveRow(*line)) {
            takeBack(line, false, formerIndex);
            return;
        }
        focusTheFNSKU();
        Utilities::playSoundOK();
        check50Rule(line->BoxNumber, line->ShipmentId);
    } else {
        chosen->Scanned += 1;
        // A separate object is needed because its Scanned starts at 1 for this box, while the item
        // keeps the total.
        line = std::make_shared<ShipmentItem>();
        line->colors = group->colors;
        line->ShipmentId = chosen->ShipmentId;
        line->Warehouse = chosen->Warehouse;
        line->Name = chosen->Name;
        line->Condition = chosen->Condition;
        line->URL = chosen->URL;
        line->SKU = chosen->SKU;
        line->FNSKU = chosen->FNSKU;
        line->ASIN = chosen->ASIN;
        // This is the item's whole planned quantity, not a share for this box.
        line->Quantity = chosen->Quantity;
        line->weight = chosen->weight;
        line->BoxNumber = box->BoxNumber();
        line->expdate = getExpDate(chosen->SKU);
        line->Scanned = 1;
        ScannedProducts.prepend(line);
        if (!saveRow(*line)) {
            takeBack(line, true, 0);
            return;
        }
        focusTheFNSKU();
        check50Rule(line->BoxNumber, line->ShipmentId);
        Utilities::playSoundOK();
    }
    // Must come before the automatic print, which takes its lines from the table's selection.
    showNewestScannedLine();
    if (chkAutoPrintFNSKU->isChecked()) {
        try {
            // True gives one label for the unit just scanned; false would print the line's whole
            // count again at each scan.
            doPrintFNSKULabel(true);
        } catch (const std::exception& e) {
            // The unit stays stored and counted; the tile and the table wait
            // for the next scan.
            Utilities::LogException_showMsg(e, true);
            return;
        }
    }
    updateBoxWeight_shipmentId(box, chosen->ShipmentId);
    // The first scan has no earlier warehouse to compare with, so it plays no change sound.
    if (!mLastWarehouse.isEmpty() && mLastWarehouse != group->Warehouse) {
        playWarehouseChangedSound();
    }
    mLastWarehouse = group->Warehouse;
    // A unit changes its own pack group only: that row is drawn again.
    reloadShipmentRow(group);
}

// An item is added once even if several of its identifiers match; the same product in two pack
// groups gives two results.
QList<ShipmentItemPtr> OVScanBoxShip::findShipmentByID(const QString& code) const {
    QList<ShipmentItemPtr> found;
    for (const ShipmentRowDataPtr& row : Shipments) {
        for (const ShipmentItemPtr& item : row->Items) {
            if (item->FNSKU.compare(code, Qt::CaseInsensitive) == 0 || item->ASIN.compare(code, Qt::CaseInsensitive) == 0 ||
                item->SKU.compare(code, Qt::CaseInsensitive) == 0) {
                found.append(item);
            }
        }
    }
    return found;
}

QString OVScanBoxShip::getASINFromBatch(const QString& code) const {
    for (const BatchDetails* line : STAUtilities::getBatchDetails_staid(nullptr, _staid)) {
        const bool matches = line->barcode().compare(code, Qt::CaseInsensitive) == 0 ||
                             line->asin().compare(code, Qt::CaseInsensitive) == 0 ||
                             line->fnsku().compare(code, Qt::CaseInsensitive) == 0 ||
                             line->sku().compare(code, Qt::CaseInsensitive) == 0;
        if (!matches) continue;
        // Despite the method's name, the result may be an FNSKU, an ASIN or a SKU, in that order
        // of preference. A matching line with all three blank is passed over and the search goes
        // on.
        if (!line->fnsku().isEmpty()) return line->fnsku();
        if (!line->asin().isEmpty()) return line->asin();
        if (!line->sku().isEmpty()) return line->sku();
    }
    return QString();
}

// Stored UPC pairs are tried before Keepa, so a known code needs no lookup there. No value with an
// empty failure means not found; no value with a failure text means the lookup itself did not
// work. The failure is written only when Keepa is asked.
std::optional<QString> OVScanBoxShip::findUPC(const QString& code, QString* failure) const {
    AppDelegate* app = AppDelegate::shared();
    if (StoreContext* context = app ? app->managedObjectContext() : nullptr) {
        StoreError error;
        const QList<Mapping*> pairs = context->fetchObjects<Mapping>(
            Mapping::fetchRequest().where(Predicate::equal(QStringLiteral("upc"), code)), &error);
        if (!pairs.isEmpty()) return pairs.first()->asin();
    }
    const KeepaProductLookup::Result found = KeepaProductLookup::asinForCode(code);
    if (failure) *failure = found.failure;
    return found.asin;
}

// The id is compared exactly, case included; null tells the caller that no loaded pack group has
// it.
ShipmentRowDataPtr OVScanBoxShip::getShipmentByID(const QString& shipmentId) const {
    for (const ShipmentRowDataPtr& row : Shipments) {
        if (row->ShipmentID == shipmentId) return row;
    }
    return nullptr;
}

// Gives an empty string when there is no store context or no batch line for the SKU, so the new
// line then simply has no date.
QString OVScanBoxShip::getExpDate(const QString& sku) const {
    AppDelegate* app = AppDelegate::shared();
    StoreContext* context = app ? app->managedObjectContext() : nullptr;
    if (!context) return QString();
    StoreError error;
    const QList<BatchDetails*> lines = context->fetchObjects<BatchDetails>(
        BatchDetails::fetchRequest()
            .where(Predicate::equal(QStringLiteral("batchid"), _staid) && Predicate::equal(QStringLiteral("sku"), sku))
            .limit(1),
        &error);
    return lines.isEmpty() ? QString() : lines.first()->exp();
}

// False means the unit was not stored, and the scan then reverses its counts.
bool OVScanBoxShip::saveRow(const ShipmentItem& line) { return BoxContentStore::saveRow(line); }

// Warns once per box and pack group, and only when the lines exceed the limit; reaching it exactly
// is silent. The scan is not blocked. The key holds both values because lines are matched to a box
// by both. Clearing the packing data empties this memory.
void OVScanBoxShip::check50Rule(qint64 box, const QString& shipmentId) {
    const QPair<QString, qint64> key(shipmentId, box);
    if (mWarningBox.contains(key)) return;
    if (getTotaSKUInBox(box, shipmentId) <= kMaxLinesPerBox) return;
    mWarningBox.insert(key);
    scanMessage(QStringLiteral(
        "You have reached the maximum amount of FNSKU numbers for printing 2D barcode for this box.\nHowever, If you are "
        "planning on uploading a text file then you can proceed to add more to the box."));
}

qint64 OVScanBoxShip::getTotaSKUInBox(qint64 box, const QString& shipmentId) const {
    qint64 count = 0;
    for (const ShipmentItemPtr& line : ScannedProducts) {
        // Counts lines, not units: 12 units of one FNSKU in a box add 1.
        if (line->ShipmentId == shipmentId && line->BoxNumber == box) ++count;
    }
    return count;
}

// Summed afresh from the lines instead of adding the new unit, so repeated calls cannot drift: two
// units of 1.5 and one of 2.0 give 5.0.
void OVScanBoxShip::updateBoxWeight_shipmentId(const BoxItemDataPtr& tile, const QString& shipmentId) {
    if (!tile) return;
    float weight = 0;
    for (const ShipmentItemPtr& line : ScannedProducts) {
        if (line->ShipmentId.compare(shipmentId, Qt::CaseInsensitive) == 0 && line->BoxNumber == tile->BoxNumber()) {
            weight += line->weight * float(line->Scanned);
        }
    }
    tile->setWeight(weight);
}

void OVScanBoxShip::focusTheFNSKU() {
    txtID->clear();
    // A click held from before this return wins no focus from the field.
    FocusKeeper::returnTo(txtID);
    // Puts the cursor at the end with nothing selected.
    txtID->end(false);
}

void OVScanBoxShip::playWarehouseChangedSound() {
    try {
        Sound::play(QStringLiteral("warehousechanged"));
    } catch (...) {
        // A sound that cannot play is ignored.
    }
    Dispatch::holdFor(std::chrono::seconds(1));  // what is typed meanwhile is read after it
}

void OVScanBoxShip::showNewestScannedLine() {
    reloadProductTable();
    // Without this, an empty table would be asked for its first row.
    if (ScannedProducts.isEmpty()) return;
    // Rows is needed because selectedRows reports only rows selected across all columns;
    // ClearAndSelect drops earlier selections, so an automatic print covers this line alone.
    tbProduct->selectionModel()->select(m_model->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tbProduct->scrollTo(m_model->index(0, 0));
}

void OVScanBoxShip::doPrintFNSKULabel(bool oneLabelPerLine) {
    QList<int> rows;
    for (const QModelIndex& index : tbProduct->selectionModel()->selectedRows()) rows.append(index.row());
    // The selection comes in no promised order; sorting makes the labels follow the table from top
    // to bottom.
    std::sort(rows.begin(), rows.end());
    QList<ShipmentItemPtr> lines;
    for (const int row : rows) {
        // Table rows are used directly as indexes into ScannedProducts, so both must keep the same
        // order; a row outside the list is skipped.
        if (row >= 0 && row < ScannedProducts.size()) lines.append(ScannedProducts.at(row));
    }
    printFNSKULabels(fnskuLabels(lines, oneLabelPerLine));
}

void OVScanBoxShip::printFNSKULabels(const LabelList& labels) {
    const QString printer = PrintingSettings().lablePrinter();
    const QString size = PrintingSettings().fnskuLabel();
    // The printer and label size are checked before the labels, so the warning appears even when
    // no line is selected.
    if (printer.isEmpty() || size.isEmpty()) {
        Utilities::warningPrinterNotReady();
        return;
    }
    if (labels.isEmpty()) return;
    PrintFNSKUUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(chkPreview->isChecked(), size, printer,
                                                                                    labels, this);
}

LabelList OVScanBoxShip::fnskuLabels(const QList<ShipmentItemPtr>& lines, bool oneLabelPerLine) {
    LabelList labels;
    for (const ShipmentItemPtr& line : lines) {
        // A line without units would ask for zero copies, so it gets no label.
        if (line->Scanned <= 0) continue;
        // The count goes with the label: a line of 7 units gives 1 or 7, depending on
        // oneLabelPerLine.
        labels.append(BarcodeData::InitWithData_productname_ProductCondition_warehouse(
                          line->FNSKU, line->Name, line->Condition,
                          QStringLiteral("%1 Box %2").arg(line->Warehouse, QString::number(line->BoxNumber))),
                      oneLabelPerLine ? 1 : line->Scanned);
    }
    return labels;
}

void OVScanBoxShip::cmdPrintFNSKULabel_Click() {
    try {
        // The button prints a label for each unit of the selected lines, unlike the single label
        // after a scan.
        doPrintFNSKULabel(false);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void OVScanBoxShip::chkExpCheckedChanged() { dtExpDate->setEnabled(chkEXPDate->isChecked()); }
