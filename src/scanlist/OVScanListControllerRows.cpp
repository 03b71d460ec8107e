// The end of a scan's road: a priced product becomes a row of the scan list,
// or adds its quantity to a row that is already there. Also the UPC-to-ASIN
// pairs recorded before a list is sent.
#include "scanlist/OVScanListController.h"

#include "app/AppSettings.h"
#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "app/SKULimit.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "app/store/StoreTableModel.h"
#include "catalog/CatalogSettings.h"
#include "catalog/OVProductDetails.h"
#include "catalog/ProcessOffers.h"
#include "feeds/ReplishmentProduct.h"
#include "platform/CountText.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "mftickets/PrintTicketUtils.h"
#include "scanlist/ScanListSettings.h"
#include "scanlist/ScanListTable.h"
#include "scanlist/ScanRowTickets.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QLineEdit>

#include <exception>
#include <limits>
#include <stdexcept>

namespace {

QString moneyText(float value) { return Numbers::fixed(double(value), 2); }

// Saves what the scan left; a failure is shown.
bool saveShown(StoreContext* context) {
    StoreError error;
    if (context->save(&error)) return true;
    Utilities::LogError_showMsg(error.description, true);
    return false;
}

}  // namespace

// ============================================================================ adding a product

void OVScanListController::addNewRow_replishProduct_listMode(const std::shared_ptr<OVProductDetails>& product,
                                                             const ReplishmentProduct* replishProduct,
                                                             const QString& listMode) {
    if (!Dispatch::isMainThread()) {
        Dispatch::syncMain([&] { addNewRow_replishProduct_listMode(product, replishProduct, listMode); });
        return;
    }
    if (!product) return;
    // 1.
    StoreContext* context = mainContext;
    if (!context) {
        Log::write(QStringLiteral("addNewRow: no store; the product %1 was not added").arg(product->ASIN));
        return;
    }
    ScanListObject* target = nullptr;
    bool fromConditionSearch = false;

    // 2. The row to merge into.
    if (replishProduct) {
        target = findRowBySKU(replishProduct->sku);
    } else if (Utilities::isAdd2ExistingSKU() && product->condition) {
        target = findRow_conditioon(product->ASIN, product->condition->message());
        fromConditionSearch = true;
    }

    bool added = true;
    bool saveFailed = false;  // shown once: the closing save does not try again
    if (target) {
        // 3. Merge: only the quantity changes. A row whose own quantity is
        // no count, or a sum above the largest count, takes nothing: the
        // seller is told, the row keeps what it holds.
        const CountText::Read held = CountText::read(target->quantity(), CountText::kLargestCount);
        const CountText::Read sum =
            held.ok() ? CountText::within(CountText::add(held.value, product->qty), CountText::kLargestCount) : held;
        if (!sum.ok()) {
            Utilities::ShowMessage_title_isError(CountText::refusalText(sum, CountText::kLargestCount),
                                                 QStringLiteral("Invalid"), true);
            added = false;
        } else {
            target->setQuantity(QString::number(sum.value));
            if (fromConditionSearch) barCodeTextField->clear();
            if (saveShown(context)) {
                // The units the scan added get their own tickets.
                if (PrintTicketUtils::isAutoPrintTicket()) printAddedTickets(target, sum.value - held.value);
                check2PrintFNSKU_printQty(target, product->qty);
            } else {
                // The units are not in the store: the row shows its stored
                // quantity again, so that no later save stores them behind the
                // seller's back (twice, after a rescan). Nothing is printed for
                // them and no beep says they were added.
                context->rollbackObjects({target});
                added = false;
                saveFailed = true;
            }
        }
    } else {
        // 4. A new row.
        ProcessOffers::isPriceOK(*product);
        product->profit = product->price + product->markup - product->cpu - product->fee;
        auto* row = context->insertNewObject<ScanListObject>();
        mSKUCutWarningPending = false;
        // The row, its ticket number (the shelf's counters) and its outbox
        // record are stored in the row's one save: nothing saves a
        // half-filled row, and no number stays on a row whose record the
        // store refused.
        bool filled = false;
        Tickets* ticketRecord = nullptr;
        {
            PrintTicketUtils::OneSave oneSave;
            filled = FillRowData_amazonDetails_replishProduct_listMode(row, *product, replishProduct, listMode);
            if (filled && !replishProduct) ticketRecord = ScanRowTickets::stageNewRow(row, getSelectedLocation());
        }
        if (filled) {
            const bool saved = saveShown(context);
            if (mSKUCutWarningPending) {
                mSKUCutWarningPending = false;
                SKULimit::showCutWarning();
            }
            if (saved) {
                selectLastRow();
                if (PrintTicketUtils::isAutoPrintTicket()) printTicket_isauto(row, true);
                // One label per unit of the new row: a relisted listing's row holds the
                // quantity chosen for it, which may differ from the scanned one.
                // (The row was filled with a count.)
                check2PrintFNSKU_printQty(row, int(CountText::read(row->quantity(), CountText::kLargestCount).value));
            } else {
                // The row is not in the store: the seller is told, the row
                // leaves the list (a later save would store it behind the
                // seller's back, or next to the row of a rescan), and no
                // beep says that it was added.
                QList<StoreObject*> unsaved{row};
                if (ticketRecord) unsaved.append(ticketRecord);
                context->rollbackObjects(unsaved);
                added = false;
                saveFailed = true;
            }
        } else {
            // A row whose fill failed leaves the list again; it is never saved half-filled.
            context->deleteObject(row);
            added = false;
        }
    }

    // 5.
    if (!saveFailed && context->hasChanges()) saveShown(context);
    // 6.
    checkShowSummary();
    if (added) Utilities::playSoundOK();
}

// ============================================================================ filling a new row

bool OVScanListController::FillRowData_amazonDetails_replishProduct_listMode(ScanListObject* row,
                                                                              OVProductDetails& product,
                                                                              const ReplishmentProduct* replishProduct,
                                                                              const QString& listMode) {
    if (!row) return false;
    try {
        // 1.
        barCodeTextField->clear();

        // 2.
        row->setYourid(product.searchID);
        row->setFee(moneyText(product.fee));
        row->setMarkup(moneyText(product.markup));
        row->setProfit(moneyText(product.profit));
        row->setMffee(moneyText(product.mffee));
        row->setFbafee(moneyText(product.fbafee));
        row->setFeepreview(moneyText(product.feepreviewPercent));
        row->setListmode(listMode);
        // The rows of the list besides this one.
        qsizetype shown = 0;
        if (scanListArrayController) {
            shown = scanListArrayController->rowCount() - (scanListArrayController->rowOf(row) >= 0 ? 1 : 0);
        }
        row->setRowno(quint32(shown + 1));
        row->setTitle(product.title);
        row->setRank(product.saleRank);
        row->setProductID(product.ASIN);
        row->setProductType(replishProduct ? QStringLiteral("1") : product.productType);
        row->setProductTypeMessage(replishProduct ? QStringLiteral("ASIN") : product.productTypeMessage);

        // 3.
        qint64 skuCounter = AppSettings().skuNumber();
        if (skuCounter < 1) skuCounter = 1;
        const QString rankText = product.saleRank.isNull() ? QString(QLatin1String("")) : product.saleRank;

        // 4.
        row->setPricePerUnit(moneyText(product.cpu));
        row->setPriceTotal(moneyText(product.price));
        row->setIsreplist(false);
        row->setIsdiscard(false);
        row->setListprice(CatalogSettings().listPrice());

        Condition* condition = product.condition.data();
        if (replishProduct) {
            // 5. An existing listing: its SKU, note and channel; no counter, no ticket.
            row->setIsreplist(true);
            row->setFnsku(replishProduct->fnsku);
            row->setMSKU(replishProduct->sku);
            row->setQuantity(replishProduct->replishQty >= 1 ? QString::number(replishProduct->replishQty)
                                                             : QString::number(product.qty));
            condition = findConditionByText(replishProduct->condition);
            row->setNote(replishProduct->note);
            row->setFulFillBy(Utilities::getFulfillBy(replishProduct->fulfillmentby == QLatin1String("Amazon")));
        } else {
            // 6. A scanned product: a new SKU from the pattern.
            const std::optional<SupplierObject> supplier = Utilities::getSupplierByName(ScanListSettings().supplier());
            const std::optional<QString> conditionMessage =
                condition ? std::optional<QString>(condition->message()) : std::nullopt;
            QString sku = Utilities::BuildSKU_con_sup_cpu_price(rankText, conditionMessage, supplier, product.cpu,
                                                                product.price);
            // 6.3 The row's ticket number, from the chosen shelf or the simple counter.
            if (ScanRowTickets::isTicketNumberNeeded()) ScanRowTickets::numberNewRow(row, getSelectedLocation());
            const qint64 next = skuCounter + 1;
            UpdateSKUCounter(int(std::min<qint64>(next, std::numeric_limits<int>::max())));
            // Within the marketplace's limit, the ticket number kept whole.
            bool cut = false;
            row->setMSKU(SKULimit::fit(sku, row->ticket_number(), &cut));
            if (cut) mSKUCutWarningPending = true;
            row->setQuantity(QString::number(product.qty));
            row->setNote(product.conditionNote);
            row->setFulFillBy(QString(QLatin1String("")));
        }

        // 7.
        if (condition) {
            row->setCondition(Utilities::conditionIdForMessage(condition->message()));
            row->setConditionMessage(condition->message());
        } else {
            row->setConditionMessage(QString(QLatin1String("")));
        }
        row->setMin(product.minprice > 0 ? moneyText(product.minprice) : QString(QLatin1String("")));
        row->setMax(product.maxprice > 0 ? moneyText(product.maxprice) : QString(QLatin1String("")));
        const ScanListSettings settings;
        const QString taxCode = settings.taxCode();
        row->setTaxCode(taxCode.isEmpty() ? QString(QLatin1String("")) : taxCode);
        row->setSupplier(settings.supplier());
        const QString& dateFormat = Utilities::isEU() ? mFormaterUK : mFormaterUS;
        row->setDatepurchased(chkDatePurchase->isChecked() ? dtDatePurchased->date().toString(dateFormat)
                                                           : QString(QLatin1String("")));
        row->setPublisher(product.publisher);
        row->setWeight(Utilities::currency2Float(product.weight));
        row->setCountryoforigin(settings.countryOfOrigin());
        row->setExpdate(chkExpiry->isChecked() ? dtExpiryDate->date().toString(dateFormat)
                                               : QString(QLatin1String("")));
        // 8.
        return true;
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
        return false;
    }
}

// ============================================================================ finding rows and conditions

ScanListObject* OVScanListController::findRow_conditioon(const QString& asin, const QString& conditionCode) {
    // Rows without a condition never match.
    if (conditionCode.isEmpty()) return nullptr;
    const QList<ScanListObject*> rows = productsToList();
    for (int i = 0; i < rows.size(); ++i) {
        ScanListObject* row = rows[i];
        if (row->productID() != asin || row->conditionMessage() != conditionCode) continue;
        const QModelIndex index = scanListArrayController->index(i, 0);
        theTable->scrollTo(index);
        if (QItemSelectionModel* selection = theTable->selectionModel()) {
            selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        }
        return row;
    }
    return nullptr;
}

ScanListObject* OVScanListController::findRowBySKU(const QString& sku) const {
    for (ScanListObject* row : productsToList()) {
        if (row->mSKU() == sku) return row;
    }
    return nullptr;
}

Condition* OVScanListController::findConditionByText(const QString& code) {
    if (!conditionArrayController) return nullptr;
    for (StoreObject* object : conditionArrayController->objects()) {
        Condition* condition = object->as<Condition>();
        if (condition && condition->message() == code) return condition;
    }
    return nullptr;
}

void OVScanListController::UpdateSKUCounter(int value) {
    AppSettings settings;
    settings.setSKUNumber(value);
    // The counter is on disk before a row holding its number is stored, or
    // the next start could issue that number again: a counter that cannot be
    // written stops the work that took the number (a scan adds no row).
    if (!settings.sync()) {
        Log::write(QStringLiteral("The SKU counter %1 could not be written to the settings file").arg(value));
        throw std::runtime_error("The SKU counter could not be saved to the settings file, so the item was not added.");
    }
}

// ============================================================================ automatic FNSKU labels

void OVScanListController::check2PrintFNSKU_printQty(ScanListObject* row, int count) {
    if (!row || !isScanLabelMode() || !isAutoPrintFNSKU()) return;
    if (row->fnsku().isEmpty()) return;
    Print_printQty(row, count);
}

// ============================================================================ UPC-to-ASIN pairs

bool OVScanListController::isMappingExists(const QString& code) const {
    if (!mainContext) return false;
    StoreError error;
    const qint64 found =
        mainContext->count(FetchRequest(QStringLiteral("Mapping")).where(Predicate::equal(QStringLiteral("upc"), code)),
                           &error);
    return found > 0;
}

void OVScanListController::BuildCatalogFromProductTable() {
    if (!mainContext) return;
    const QList<ScanListObject*> rows = productsToList();
    if (rows.isEmpty()) return;
    bool inserted = false;
    for (ScanListObject* row : rows) {
        // 1.
        const QString yourid = row->yourid();
        const QString productType = row->productType();
        if (yourid.isEmpty() || productType.isNull()) continue;
        if (productType != QLatin1String("1") || yourid == row->productID()) continue;
        // 2.
        if (isMappingExists(yourid)) continue;
        // 3. A book's ISBN-13 names the same product as its ISBN-10 ASIN.
        QString code = yourid;
        if (code.startsWith(QLatin1String("290")) || code.startsWith(QLatin1String("978"))) {
            code = Utilities::isbn13to10(code);
        }
        if (code == row->productID()) continue;
        auto* mapping = mainContext->insertNewObject<Mapping>();
        mapping->setUpc(yourid);
        mapping->setAsin(row->productID());
        inserted = true;
        mainContext->save();
    }
    // 4.
    if (inserted && mainContext->hasChanges()) mainContext->save();
}
