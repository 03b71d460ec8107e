// The grid's column layout kept across runs, the last-row selection, the
// country-of-origin choices, the shelf-location choice and the supplier
// column's drop-down.
#include "scanlist/OVScanListController.h"

#include "mftickets/ShelfLocationUtils.h"

#include "app/AppState.h"
#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "app/store/StoreTableModel.h"
#include "platform/Dispatch.h"
#include "scanlist/ScanListSettings.h"
#include "scanlist/ScanListTable.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>

#include <algorithm>
#include <stdexcept>


// Turns the grid header into text and back: the layout is stored as column ids with widths in
// visual order, and restoring replays that text by moving and resizing sections. Both directions
// go through m_columnIds, which is indexed by logical column, so a section keeps its id wherever
// the user drags it. The rest links the screen's choices to store objects: rows come out in the
// model's order, and the chosen shelf may be null, which callers have to handle.
QStringList OVScanListController::visibleColumnOrder() const {
    QStringList order;
    QHeaderView* header = theTable->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        order << m_columnIds.value(logical);
    }
    return order;
}

// Entries read id:width, left to right on screen, joined by semicolons. Two columns 80 and 45
// pixels wide give colsku:80.00;colQty:45.00. Columns without an id are left out, and
// restoreColumnPos depends on this exact form.
QString OVScanListController::columnLayoutText() const {
    QString text;
    QHeaderView* header = theTable->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const QString id = m_columnIds.value(logical);
        if (id.isEmpty()) continue;
        const QString entry = QString::asprintf("%s:%.2f", id.toUtf8().constData(), double(header->sectionSize(logical)));
        text += text.isEmpty() ? entry : QStringLiteral(";") + entry;
    }
    return text;
}

void OVScanListController::windoseClosing(QWidget* closingWindow) {
    // Only the window whose identifier property is mainscreen triggers the save; a null or any
    // other window is ignored.
    if (!closingWindow || closingWindow->property("identifier").toString() != QLatin1String("mainscreen")) return;
    // After a restore the settings on disk are the restored ones: nothing of this run is written over them.
    if (AppState::shared().isInRestoreMode()) return;
    // Both are stored as they change; this writes them through once more.
    saveColumnLayout();
    saveSettings();
    ScanListSettings().sync();
}

void OVScanListController::saveColumnLayout() {
    if (AppState::shared().isInRestoreMode()) return;
    ScanListSettings().setColumnLayout(columnLayoutText());
}

void OVScanListController::restoreColumnPos() {
    const QString text = ScanListSettings().columnLayout();
    if (text.isEmpty()) return;
    QHeaderView* header = theTable->horizontalHeader();
    // Maps each id to its current visual position. moveSection takes visual positions while
    // resizeSection takes logical ones, so the two lookups below stay separate.
    auto positions = [&] {
        QHash<QString, int> map;
        for (int visual = 0; visual < header->count(); ++visual) {
            const QString id = m_columnIds.value(header->logicalIndex(visual));
            if (!id.isEmpty()) map.insert(id, visual);
        }
        return map;
    };
    QHash<QString, int> position = positions();
    const QStringList entries = text.split(QLatin1Char(';'));
    try {
        for (int i = 0; i < entries.size(); ++i) {
            const QString& entry = entries[i];
            const qsizetype colon = entry.indexOf(QLatin1Char(':'));
            // The throw ends the loop: entries already applied stay in effect and the remaining
            // ones are dropped.
            if (colon < 0) throw std::out_of_range("column entry without ':'");
            const QString name = entry.left(colon);
            const double width = NSString::doubleValue(QStringView(entry).mid(colon + 1));
            // The entry's index is the visual position wanted. An id the grid doesn't have is
            // neither moved nor resized.
            if (position.contains(name) && position.value(name) != i) {
                if (i >= header->count()) throw std::out_of_range("column index beyond the last column");
                header->moveSection(position.value(name), i);
                // A move shifts the sections in between, so the old map is stale. With A, B, C on
                // screen and C, A, B stored, moving C from 2 to 0 already puts A at 1 and B at 2,
                // and no further move follows.
                position = positions();
            }
            const int logical = int(m_columnIds.indexOf(name));
            // Adding 0.5 before the cast rounds to the nearest pixel: 79.60 becomes 80.
            if (logical >= 0 && logical < header->count()) header->resizeSection(logical, int(width + 0.5));
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, false);
    }
}

void OVScanListController::selectLastRow() {
    try {
        if (!scanListArrayController) return;
        const int n = scanListArrayController->rowCount();
        if (n <= 0) return;
        const QModelIndex last = scanListArrayController->index(n - 1, 0);
        theTable->scrollTo(last);
        theTable->selectionModel()->select(last, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // NoUpdate moves the current index without touching the row selection made just before.
        theTable->selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, false);
    }
}

void OVScanListController::loadCountryOfOrigin() {
    // Cleared first, so without a marketplace the list stays empty instead of keeping the previous
    // choices.
    cboCellCountryOfOrigin->removeAllItems();
    cboCellCountryOfOrigin->setNumberOfVisibleItems(12);
    try {
        const QString marketplaceId = Utilities::getSelectedMarketPlaceID();
        if (marketplaceId.isEmpty()) return;
        QStringList names = Utilities::getCountryOfOrigin(marketplaceId).values();
        std::sort(names.begin(), names.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        cboCellCountryOfOrigin->addItemsWithObjectValues(names);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

ShelfLocation* OVScanListController::getSelectedLocation() const {
    const int index = cboShelfLocation->currentIndex();
    // Covers both no selection, where the index is -1, and a combo box holding more entries than
    // m_shelfItems.
    if (index < 0 || index >= m_shelfItems.size()) return nullptr;
    if (StoreObject* object = m_shelfItems[index].data()) return object->as<ShelfLocation>();
    // The local shelves were loaded anew since the list was filled (the
    // ticket settings load them from the server): the shelf shown is found
    // again by its code.
    return ShelfLocationUtils::getShelfLocationByCode_context(cboShelfLocation->itemText(index));
}

void OVScanListController::comboBoxWillPopUp(QComboBox* comboBox) {
    // The work below runs later on the main thread; the guarded pointer turns null if the combo
    // box is destroyed in the meantime.
    QPointer<QComboBox> combo(comboBox);
    Dispatch::asyncMain([combo] {
        if (!combo || combo->property("identifier").toString() != QLatin1String("colSupplier")) return;
        QWidget* list = combo->view() ? combo->view()->window() : nullptr;
        // When the view has no popup window of its own, its window is the one holding the combo
        // box, and the resize would hit the whole screen.
        if (!list || list == combo->window()) return;
        QRect frame = list->geometry();
        frame.setWidth(300);
        list->setGeometry(frame);
        list->update();
    });
}

// Follows the model's row order. Cell editing and row deletion look rows up here by grid position,
// so a different order would change the wrong row.
QList<ScanListObject*> OVScanListController::productsToList() const {
    QList<ScanListObject*> rows;
    if (!scanListArrayController) return rows;
    for (StoreObject* o : scanListArrayController->objects()) {
        if (auto* row = o->as<ScanListObject>()) rows.append(row);
    }
    return rows;
}
