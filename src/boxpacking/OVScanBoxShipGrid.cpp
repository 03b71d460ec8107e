// The scanned-items grid and the pack-group table: showing them, corrections
// typed into the grid (units, expiry, box), deleting lines and finding one.
#include "boxpacking/OVScanBoxShip.h"

#include "platform/CountText.h"

#include "app/FTWCache.h"
#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "boxpacking/BoxContentStore.h"
#include "boxpacking/ScanBoxShip_ShipmentRow.h"
#include "boxpacking/ScannedItemsModel.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "platform/Http.h"
#include "platform/Log.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QHash>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSet>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Pictures of the grid by address, made once per run; the file cache keeps
// their data across runs.
QHash<QString, QPixmap>& gridPictures() {
    // A function-local static comes into being at the first call and lasts until the program ends,
    // so windows opened one after another share the same pictures. The download worker doesn't
    // touch it directly but goes through Dispatch::asyncMain first, because neither QHash nor
    // QPixmap may be used from two threads at once.
    static QHash<QString, QPixmap> pictures;
    return pictures;
}

// An address put in here stays for the rest of the run. A picture that could not be fetched is
// therefore not asked for again each time the grid draws its cell.
QSet<QString>& gridPicturesAsked() {
    static QSet<QString> asked;
    return asked;
}

// The key depends on the address alone, so data cached in an earlier run is found again under the
// same key.
QString pictureKey(const QString& url) {
    return NSString::MD5Hash(url);
}

}  // namespace

// Brings m_rows to the length of Shipments, then fills row i from Shipments[i]. Other methods rely
// on that pairing by index, so call this after Shipments gains or loses an entry.
void OVScanBoxShip::reloadShipmentTable() {
    // Rows are kept and filled again; only their number changes.
    while (m_rows.size() < Shipments.size()) {
        auto* row = new ScanBoxShip_ShipmentRow(m_rowsHost);
        row->setFixedHeight(kShipmentRowHeight);
        row->showmessagedelegate = this;
        row->external_function_delegate = this;
        // The index is looked up at the moment of the click, not captured when the row is made, so
        // it stays right when the rows change. A row no longer in m_rows gives -1, which selects
        // nothing.
        connect(row, &ScanBoxShip_ShipmentRow::rowClicked, this,
                [this](ScanBoxShip_ShipmentRow* clicked) { tableViewSelectionDidChange(int(m_rows.indexOf(clicked))); });
        // Inserting at count() - 1 puts the new row before the layout's last item, which so stays
        // below all the rows.
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, row);
        m_rows.append(row);
    }
    while (m_rows.size() > Shipments.size()) {
        // Later: the row may be the one whose action got us here.
        ScanBoxShip_ShipmentRow* gone = m_rows.takeLast();
        m_rowsLayout->removeWidget(gone);
        gone->hide();
        // The row lives on until the event loop runs deleteLater. Without its delegates it cannot
        // call back into the window in the meantime.
        gone->showmessagedelegate = nullptr;
        gone->external_function_delegate = nullptr;
        gone->deleteLater();
    }
    for (qsizetype i = 0; i < Shipments.size(); ++i) m_rows[i]->showData(Shipments.at(i));
    // A selection past the new end is dropped: with index 4 selected and three rows left, it
    // becomes -1. A smaller index is kept.
    if (m_selectedShipment >= m_rows.size()) m_selectedShipment = -1;
}

// Refreshes one row without touching the others. The lookup compares shared pointers, so it needs
// the very object held in Shipments, not an equal copy. When rows and shipments are out of step,
// an index would point at the wrong row, so the whole table is rebuilt instead.
void OVScanBoxShip::reloadShipmentRow(const ShipmentRowDataPtr& row) {
    const qsizetype index = Shipments.indexOf(row);
    if (index < 0 || index >= m_rows.size() || m_rows.size() != Shipments.size()) {
        reloadShipmentTable();
        return;
    }
    m_rows[index]->showData(row);
}

void OVScanBoxShip::reloadProductTable() {
    if (!m_model) return;
    // Leaves only when nothing is shown and nothing is to be shown. An emptied list with rows
    // still in the model goes on, because the reload is what clears them.
    if (!m_model->rowCount() && ScannedProducts.isEmpty()) return;
    // The source answers at once from memory, else from the file cache, else with an empty pixmap
    // while a download runs. When the download arrives, picturesChanged tells the model, and the
    // picture is then found in memory.
    m_model->setPictureSource([this](const QString& url) -> QPixmap {
        const auto found = gridPictures().constFind(url);
        if (found != gridPictures().constEnd()) return *found;
        const QString key = pictureKey(url);
        if (const std::optional<QByteArray> data = FTWCache::objectForKey(key)) {
            QPixmap picture;
            // Cached data that does not decode is treated like a miss and falls through to the
            // download below.
            if (picture.loadFromData(*data)) {
                gridPictures().insert(url, picture);
                return picture;
            }
        }
        if (!gridPicturesAsked().contains(url)) {
            // Marked before the download starts, so cells drawn while it is under way do not start
            // a second one for the same address.
            gridPicturesAsked().insert(url);
            loadImageFromURL_placeholderImage_cachingKey(url, key);
        }
        return QPixmap();
    });
    m_model->reload();
}

// Fetches one picture off the main thread, stores its bytes in the file cache under the key and
// then hands them to the main thread for the grid. A refused address, a status outside 200 to 299
// or an empty body ends it silently, and the cell stays without a picture.
void OVScanBoxShip::loadImageFromURL_placeholderImage_cachingKey(const QString& url, const QString& key) {
    const QUrl address(url);
    if (!address.isValid() || !Http::isAllowedAddress(address)) return;
    // The window may be closed before the reply comes. The guarded pointer then reads as null, and
    // it is read only on the main thread, where the window is also destroyed.
    QPointer<OVScanBoxShip> self(this);
    Dispatch::asyncSlowLane([self, address, url, key] {
        const HttpResponse reply = Http::get(address, {}, 60);
        if (reply.status < 200 || reply.status >= 300 || reply.body.isEmpty()) return;
        FTWCache::setObject_forKey(reply.body, key);
        const QByteArray data = reply.body;
        // QPixmap belongs to the GUI thread, so the worker passes on raw bytes and the decoding
        // happens here.
        Dispatch::asyncMain([self, url, data] {
            QPixmap picture;
            if (!picture.loadFromData(data)) return;
            // Kept even when the window is gone: the next window to show this address finds it in
            // memory.
            gridPictures().insert(url, picture);
            if (self && self->m_model) self->m_model->picturesChanged();
        });
    });
}

// Finds the planned product in a pack group's Items. Its Scanned is the total over all boxes,
// while an entry of ScannedProducts holds the units of one box; both are of type ShipmentItem and
// easily confused. A null row is accepted, so callers can pass the result of getShipmentByID
// unchecked.
ShipmentItemPtr OVScanBoxShip::productLineOf(const ShipmentRowDataPtr& row, const QString& fnsku) const {
    if (!row) return nullptr;
    for (const ShipmentItemPtr& item : row->Items) {
        if (item->FNSKU == fnsku) return item;
    }
    return nullptr;
}

int OVScanBoxShip::rowOfLine(const ShipmentItemPtr& line) const { return int(ScannedProducts.indexOf(line)); }

// Call this only once no scanned line lies in the box. Both callers here ask
// isBoxExistsInShipment_shipmentId first, after the line has been moved or removed.
void OVScanBoxShip::removeEmptiedTile(const ShipmentRowDataPtr& row, qint64 box) {
    row->deleteBox(box);
    // A box that is gone stays gone: its stored row goes with its tile.
    BoxContentStore::deleteBoxTable_box(row->ShipmentID, box);
}

// Takes one corrected cell to the line, the store and the tiles. Each column changes the line
// first, saves it, and puts the old value back when the save fails, so that line and store agree.
// Tiles and weights follow only after a successful save.
void OVScanBoxShip::editingDidEnd(int rowIndex, const QString& column, const QString& text) {
    if (rowIndex < 0 || rowIndex >= ScannedProducts.size()) return;
    // A shared pointer of its own, not a reference into the list: the line must survive being
    // removed from ScannedProducts further down when two lines are joined.
    const ShipmentItemPtr line = ScannedProducts.at(rowIndex);
    if (column == QLatin1String("colqty")) {
        const ShipmentRowDataPtr group = getShipmentByID(line->ShipmentId);
        const ShipmentItemPtr product = productLineOf(group, line->FNSKU);
        if (!group || !product) return;
        // Units of the same product in the pack group's other boxes. With 10 planned, 4 in box 1
        // and box 2 being edited, elsewhere is 4 and the room is 6: typing 5 makes the product's
        // total 9, typing 7 is refused.
        qint64 elsewhere = 0;
        for (const ShipmentItemPtr& other : ScannedProducts) {
            if (other != line && other->FNSKU == line->FNSKU && other->ShipmentId == line->ShipmentId &&
                other->BoxNumber != line->BoxNumber) {
                elsewhere = CountText::add(elsewhere, other->Scanned);
            }
        }
        // The count is read against the room the plan leaves for this box,
        // whatever its length: a carton code typed here is no count.
        const CountText::Read typed = CountText::read(text, std::max<qint64>(product->Quantity - elsewhere, 0));
        if (typed.reading == CountText::Reading::Negative) {
            Utilities::ShowMessage_title_isError(QStringLiteral("The quantity cannot be below 0"), QStringLiteral("Invalid"),
                                                 true);
            return;
        }
        if (typed.reading == CountText::Reading::NotANumber) {
            Utilities::ShowMessage_title_isError(QStringLiteral("The quantity must be a whole number"),
                                                 QStringLiteral("Invalid"), true);
            return;
        }
        if (typed.reading == CountText::Reading::AboveBound) {
            Utilities::ShowMessage_title_isError(
                QStringLiteral("The quantity of this product in the shipment is ") + QString::number(product->Quantity),
                QStringLiteral("Invalid"), true);
            return;
        }
        const qint64 count = typed.value;
        const qint64 productBefore = product->Scanned;
        const qint64 lineBefore = line->Scanned;
        // The total is rebuilt from the lines, not moved by the difference between old and new
        // count. That also corrects a total which was capped at the planned quantity while
        // loading.
        product->Scanned = elsewhere + count;
        line->Scanned = count;
        if (!saveRow(*line)) {
            // The store keeps the count it had (the failure was shown): so does the line.
            product->Scanned = productBefore;
            line->Scanned = lineBefore;
            return;
        }
        BoxItemDataPtr tile = group->getBox(line->BoxNumber);
        // Units always lie in a box that has its tile (and so is completed
        // and sent with the packing information).
        if (!tile && count > 0 && ShipmentRowData::isValidBoxNumber(line->BoxNumber)) tile = group->addBox(line->BoxNumber);
        if (tile) {
            // The tile's count is summed again over all lines of the box, since other products may
            // lie in it too.
            tile->setProductCount(getTotalScannedByBox(line->BoxNumber, group->ShipmentID));
            updateBoxWeight_shipmentId(tile, product->ShipmentId);
        }
        reloadShipmentTable();
        return;
    }
    if (column == QLatin1String("colexpdate")) {
        const QString before = line->expdate;
        line->expdate = text;
        // A date the store refuses (shown) is not kept in the line.
        if (!saveRow(*line)) line->expdate = before;
        return;
    }
    if (column != QLatin1String("colbox")) return;
    // A box of the range; a code scanned into the cell by mistake is no box.
    QString refusal;
    const std::optional<qint64> typedBox = ShipmentRowData::typedBoxNumber(text, &refusal);
    if (!typedBox) {
        Utilities::ShowMessage_title_isError(refusal, QStringLiteral("Invalid"), true);
        return;
    }
    const qint64 newBox = *typedBox;
    const qint64 previous = line->BoxNumber;
    if (newBox == previous) return;
    const ShipmentRowDataPtr group = getShipmentByID(line->ShipmentId);
    if (!group) return;
    // A line of the same pack group and FNSKU already in the new box takes
    // this line's units: one line (and one stored row) per box.
    ShipmentItemPtr joined;
    for (const ShipmentItemPtr& other : ScannedProducts) {
        if (other != line && other->ShipmentId == line->ShipmentId && other->FNSKU == line->FNSKU &&
            other->BoxNumber == newBox) {
            joined = other;
            break;
        }
    }
    // The new number goes into the line before the call, because changeBoxNumber gets the target
    // box from the line and the old box as a separate argument.
    line->BoxNumber = newBox;
    if (!changeBoxNumber(*line, previous)) {
        // The stored row could not be read or moved (shown): the line stays
        // where the store has it.
        line->BoxNumber = previous;
        return;
    }
    if (joined) {
        // Moving 3 units from box 1 onto a line of 2 units in box 2 leaves one line of 5. The
        // product's own Scanned is not touched, because units that change boxes do not change its
        // total.
        joined->Scanned = CountText::add(joined->Scanned, line->Scanned);
        ScannedProducts.removeOne(line);
    }
    // Asked only now, after the line has its new number or has been joined, so the answer
    // describes the old box without it.
    if (!isBoxExistsInShipment_shipmentId(previous, group->ShipmentID)) {
        removeEmptiedTile(group, previous);
    } else if (const BoxItemDataPtr tile = group->getBox(previous)) {
        tile->setProductCount(getTotalScannedByBox(previous, group->ShipmentID));
        updateBoxWeight_shipmentId(tile, group->ShipmentID);
    }
    BoxItemDataPtr tile = group->getBox(newBox);
    if (!tile) tile = group->addBox(newBox);
    tile->setProductCount(getTotalScannedByBox(newBox, group->ShipmentID));
    updateBoxWeight_shipmentId(tile, group->ShipmentID);
    reloadShipmentTable();
    // Only joining takes a row out of the grid; a plain move keeps the same lines in the same
    // order.
    if (joined) reloadProductTable();
}

// Only Saved counts as moved. Whatever else the store reports makes the caller put the old box
// number back.
bool OVScanBoxShip::changeBoxNumber(const ShipmentItem& line, qint64 previousBox) {
    return BoxContentStore::changeBoxNumber(line, previousBox) == BoxContentStore::MoveResult::Saved;
}

qint64 OVScanBoxShip::getTotalScannedByBox(qint64 box, const QString& shipmentId) const {
    qint64 sum = 0;
    for (const ShipmentItemPtr& line : ScannedProducts) {
        if (line->ShipmentId == shipmentId && line->BoxNumber == box) sum = CountText::add(sum, line->Scanned);
    }
    return sum;
}

bool OVScanBoxShip::isBoxExistsInShipment_shipmentId(qint64 box, const QString& shipmentId) const {
    for (const ShipmentItemPtr& line : ScannedProducts) {
        if (line->ShipmentId == shipmentId && line->BoxNumber == box) return true;
    }
    return false;
}

void OVScanBoxShip::cmdDeleteSelectedRows() {
    if (ScannedProducts.isEmpty()) return;
    QList<int> rows;
    for (const QModelIndex& index : tbProduct->selectionModel()->selectedRows()) rows.append(index.row());
    if (rows.isEmpty()) return;
    // The selection model gives no promise about the order of its rows. Sorted, they are deleted
    // from the top down, which also settles which lines are gone if one fails midway.
    std::sort(rows.begin(), rows.end());
    const long long answer = Utilities::AskYesNo_title_isWarning(
        QStringLiteral("Are you sure you want to delete %1 row%2?")
            .arg(rows.size())
            .arg(rows.size() == 1 ? QString() : QStringLiteral("s")),
        QStringLiteral("Delete"), true);
    if (answer == kAlertFirstButton) {
        // Row numbers are turned into line pointers before anything is removed. With rows 1 and 3
        // chosen, deleting row 1 would move the other line to row 2, and index 3 would hit a
        // different line.
        QList<ShipmentItemPtr> chosen;
        for (const int row : rows) {
            if (row >= 0 && row < ScannedProducts.size()) chosen.append(ScannedProducts.at(row));
        }
        for (const ShipmentItemPtr& line : chosen) {
            const ShipmentRowDataPtr group = getShipmentByID(line->ShipmentId);
            const ShipmentItemPtr product = productLineOf(group, line->FNSKU);
            if (!group || !product) continue;
            // A line whose stored row stays (the failure was shown) stays too.
            if (!deleteBoxContentInShipmentByBox(*line)) break;
            // Loading caps the product's total at the planned quantity, so the lines can add up to
            // more than it. With 10 planned and lines of 8 and 6, the total is 10; deleting both
            // gives 2 and then 0, where plain subtraction would end at -4.
            product->Scanned = std::max<qint64>(0, product->Scanned - line->Scanned);
            const BoxItemDataPtr tile = group->getBox(line->BoxNumber);
            if (tile) tile->setProductCount(std::max<qint64>(0, tile->productCount() - line->Scanned));
            ScannedProducts.removeOne(line);
            // A box stays while any line of the pack group is in it, also one of 0 units.
            if (!isBoxExistsInShipment_shipmentId(line->BoxNumber, group->ShipmentID)) {
                removeEmptiedTile(group, line->BoxNumber);
            }
            updateBoxWeight_shipmentId(tile, product->ShipmentId);
        }
        // Also reached when a failed deletion ended the loop early, so the lines deleted before it
        // disappear from view.
        reloadShipmentTable();
        reloadProductTable();
        m_model->reload();
    }
    focusTheFNSKU();
}

// Selects the topmost line that matches. The search starts at row 0 each time, so entering the
// same text again finds the same line, and without a match the selection stays as it was.
void OVScanBoxShip::txtSearchEntered() {
    const QString text = RemoveAllSpace(txtSearchField->text());
    if (text.isEmpty()) return;
    for (int row = 0; row < ScannedProducts.size(); ++row) {
        if (!isContain_therow(text, *ScannedProducts.at(row))) continue;
        // Model row and index in ScannedProducts are taken as the same number, as in the editing
        // and deleting code. Sorting or filtering the model alone would break all three.
        tbProduct->selectionModel()->select(m_model->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        tbProduct->scrollTo(m_model->index(row, 0));
        tbProduct->setFocus();
        return;
    }
}

bool OVScanBoxShip::isContain_therow(const QString& text, const ShipmentItem& line) const {
    return line.FNSKU.contains(text, Qt::CaseInsensitive) || line.SKU.contains(text, Qt::CaseInsensitive) ||
           line.ASIN.contains(text, Qt::CaseInsensitive) || line.Name.contains(text, Qt::CaseInsensitive);
}

// Unlike the search field, this wants the whole FNSKU, though in any letter case. When a product
// lies in several boxes, the topmost of its lines is selected.
void OVScanBoxShip::selectRow(const QString& fnsku) {
    for (int row = 0; row < ScannedProducts.size(); ++row) {
        if (ScannedProducts.at(row)->FNSKU.compare(fnsku, Qt::CaseInsensitive) != 0) continue;
        tbProduct->selectionModel()->select(m_model->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        tbProduct->scrollTo(m_model->index(row, 0));
        tbProduct->setFocus();
        break;
    }
    Log::write(QStringLiteral("finally"));
}

void OVScanBoxShip::chkShowSearchClicked() { switchMode(chkShowSearch->isChecked()); }

// One input field takes the focus either way, so the next typed or scanned text does not go to a
// hidden search field.
void OVScanBoxShip::switchMode(bool show) {
    txtSearchField->setVisible(show);
    if (show) {
        txtSearchField->setFocus();
    } else {
        focusTheFNSKU();
    }
}

// Exactly the row with this index is marked and all others are unmarked; -1 leaves none marked.
void OVScanBoxShip::tableViewSelectionDidChange(int selectedRow) {
    m_selectedShipment = selectedRow;
    for (int i = 0; i < m_rows.size(); ++i) m_rows.at(i)->setSelected(i == selectedRow);
}
