// Editing the scan list in place: the start and end of a text edit (grid
// cells, supplier cells, the SKU sequence field), the two delete commands,
// renumbering and the add-barcode button.
#include "scanlist/OVScanListController.h"

#include "app/AppState.h"
#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "catalog/ProcessOffers.h"
#include "platform/Log.h"
#include "mftickets/PrintTicketUtils.h"
#include "scanlist/ScanListTable.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>

#include <algorithm>
#include <exception>

namespace {

const QString kGrid = QString::fromLatin1(ScanListTable::kIdentifier);
const QString kSKUSequence = QStringLiteral("SKUSequence");
const QString kSupplierName = QStringLiteral("suppliername");
const QString kSupplierCode = QStringLiteral("suppliercode");

// The answer of a question for "YES".
constexpr long long kYes = 1000;

QString identifierOf(const QObject* sender) { return sender->property("identifier").toString(); }

QString textOf(const QObject* sender) {
    if (const auto* field = qobject_cast<const QLineEdit*>(sender)) return field->text();
    return sender->property("text").toString();
}

void setTextOf(QObject* sender, const QString& text) {
    if (auto* field = qobject_cast<QLineEdit*>(sender)) field->setText(text);
    else sender->setProperty("text", text);
}

// The table whose cell the sender edits (an editor lies in its viewport), or null.
QAbstractItemView* tableOfCell(QObject* sender) {
    auto* widget = qobject_cast<QWidget*>(sender);
    QWidget* viewport = widget ? widget->parentWidget() : nullptr;
    auto* view = viewport ? qobject_cast<QAbstractItemView*>(viewport->parentWidget()) : nullptr;
    return view && view->viewport() == viewport ? view : nullptr;
}

// The columns whose cells identify the row's listing: a replenishment row
// keeps them as its listing has them.
bool isIdentityColumn(const QString& id) {
    return id == QLatin1String("colsku") || id == QLatin1String("colProductId") || id == QLatin1String("colId") ||
           id == QLatin1String("colfnsku");
}

// The columns whose end of edit recalculates the row and refreshes the summary.
bool isFigureColumn(const QString& id) {
    return id == QLatin1String("colPrice") || id == QLatin1String("colfee") || id == QLatin1String("colmarkup") ||
           id == QLatin1String("colCPU") || id == QLatin1String("colQty") || id == QLatin1String("colprofit");
}

// Deletes rows with their tickets: those still in the outbox leave it and
// the ticket server (or get a stored follow-up deletion while an upload
// carries them), their shelves' balances drop, and the rows go, all in one
// save, so a kill never brings a row back without its outbox record. A
// failed save is shown; what it held stays pending for the next save.
void deleteRowsWithTickets(StoreContext* context, const QList<ScanListObject*>& rows) {
    {
        PrintTicketUtils::OneSave one;
        for (const ScanListObject* row : rows) {
            if (NSString::isNullOrEmpty(row->ticket_number())) continue;
            PrintTicketUtils::deleteTicket_sku(row->ticket_number(), row->mSKU());
        }
        for (ScanListObject* row : rows) context->deleteObject(row);
    }
    StoreError error;
    if (!context->saveWithRetry_maxRetries_delay(&error, 3, 1.0) && !error.isExiting()) {
        Utilities::LogError_showMsg(error.toString(), true);
    }
}

}  // namespace

// ============================================================================ text editing

void OVScanListController::textDidBeginEditing(QObject* sender) {
    try {
        if (!sender || identifierOf(sender) != kGrid) return;
        auto* table = qobject_cast<ScanListTable*>(sender);
        if (!table) return;
        AppState& state = AppState::shared();
        const QString column = m_columnIds.value(table->editedColumn());
        if (column.isEmpty()) {
            state.setIsGridEditing(true);
            return;
        }
        if (isIdentityColumn(column)) {
            const int position = table->editedRow();
            if (position < 0) {
                state.setIsGridEditing(true);
                return;
            }
            const ScanListObject* row = productsToList().value(position);
            if (row && !row->isAllowEdit()) {
                table->abortEditing();
                return;
            }
        }
        state.setIsGridEditing(true);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void OVScanListController::editingDidEnd(QObject* sender) {
    if (!sender) return;
    try {
        // 1. A cell of a table: only the supplier table's name and code cells.
        if (QAbstractItemView* view = tableOfCell(sender)) {
            if (view != tbSupplierTable) return;
            const int row = view->indexAt(static_cast<QWidget*>(sender)->geometry().center()).row();
            if (row < 0) return;
            const QString id = identifierOf(sender);
            if (id == kSupplierName || id == kSupplierCode) supplierCellDidEndEditing(row, id, textOf(sender));
            return;
        }
        const QString id = identifierOf(sender);
        // 2. The next SKU sequence number.
        if (id == kSKUSequence) {
            const int number = skuSequenceNumber(textOf(sender));
            setTextOf(sender, QString::asprintf("%d", number));
            UpdateSKUCounter(number);
            return;
        }
        if (id != kGrid) return;
        auto* table = qobject_cast<ScanListTable*>(sender);
        if (!table) return;
        // 3. The grid: the edited row's figures, then the flag and the save.
        try {
            const QString column = m_columnIds.value(table->editedColumn());
            const int position = table->editedRow();
            if (isFigureColumn(column) && position >= 0) {
                if (ScanListObject* row = productsToList().value(position)) {
                    if (column == QLatin1String("colPrice") || column == QLatin1String("colCPU")) {
                        ProcessOffers::processFutherMinMax1_minmode_maxmode(
                            *row, mMinPriceMode.value_or(MinMaxConfig::InitWithDefaults()),
                            mMaxPriceMode.value_or(MinMaxConfig::InitWithDefaults()));
                    }
                    if (column != QLatin1String("colprofit")) calculateProfit(row);
                    if (mainContext) mainContext->save();
                    showSummary();
                    refreshCountAndWeight();
                }
            }
        } catch (...) {
            // An edit that ended never leaves the periodic saves held back.
            AppState::shared().setIsGridEditing(false);
            throw;
        }
        AppState::shared().setIsGridEditing(false);
        if (mainContext && mainContext->hasChanges()) {
            StoreError error;
            if (!mainContext->save(&error)) {
                Log::write(QStringLiteral("Save error after editing: %1").arg(error.toString()));
                // The edit stays in the grid, pending for the next save.
                Utilities::LogError_showMsg(error.toString(), true);
            }
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

int OVScanListController::skuSequenceNumber(const QString& text) {
    QString digits = text;
    digits.remove(QLatin1Char(',')).remove(QLatin1Char('.'));
    return NSString::intValue(digits);
}

// ============================================================================ rows

void OVScanListController::reCrateaRowNumber() {
    // The loop works on a copy: each new number may move its row in the grid,
    // and the numbers given rise along the copy's order.
    const QList<ScanListObject*> rows = productsToList();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const quint32 number = quint32(i + 1);
        if (rows[i]->rowno() != number) rows[i]->setRowno(number);
    }
}

void OVScanListController::didClickDeleteRowButton() {
    QItemSelectionModel* selection = theTable ? theTable->selectionModel() : nullptr;
    if (!selection || !mainContext) return;
    QList<int> positions;
    for (const QModelIndex& index : selection->selectedIndexes()) {
        if (!positions.contains(index.row())) positions.append(index.row());
    }
    if (positions.isEmpty()) return;
    const QString question =
        QString::asprintf("Are you sure you wants to delete %ld rows?", static_cast<long>(positions.size()));
    if (Utilities::AskYesNo_title_isWarning(question, QStringLiteral("Delete Item"), true) != kYes) return;

    std::sort(positions.begin(), positions.end());
    const QList<ScanListObject*> all = productsToList();
    QList<ScanListObject*> chosen;
    for (int position : positions) {
        if (ScanListObject* row = all.value(position)) chosen.append(row);
    }
    deleteRowsWithTickets(mainContext, chosen);
    reCrateaRowNumber();
    checkShowSummary();
}

void OVScanListController::clearData() {
    if (!mainContext) return;
    const QString question =
        QStringLiteral("WARNING: This will delete ALL the items on the screen.\n\nAre you sure you want to proceed?");
    if (Utilities::AskYesNo_title_isWarning(question, QStringLiteral("Delete All Items"), true) != kYes) return;
    const QList<ScanListObject*> rows = productsToList();
    deleteRowsWithTickets(mainContext, rows);
    checkShowSummary();
}

void OVScanListController::cmdAddBarcodeClicked() {
    if (getBarcode().isEmpty()) {
        focusBarcode();
        return;
    }
    ProcessBarcode();
}
