/*
 * Completes product data in two passes that share the store and the window's product lines. The
 * listings pass collects SKU lines without an FNSKU, searches them in groups and writes the
 * replies to those lines. The catalog pass first copies what the store knows into the product
 * lines, then searches by ASIN for what is still lacking and writes the result to the product
 * lines and their pack-group items. Run the listings pass first: the ASIN, picture and weight it
 * stores are what the catalog pass copies, and they decide which ASINs still need a search.
 */
#include "boxpacking/PackingLookups.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "catalog/CatalogAPI.h"
#include "catalog/Item.h"
#include "feeds/ListingAPI.h"
#include "feeds/ReplenishmentUtils.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "spapi/SPAPIUtils.h"
#include "sta/FloatDecimal.h"
#include "sta/STAUtilities.h"

#include <QSet>

#include <chrono>
#include <exception>

namespace {

// Null when there is no application object; saveLookups and savePatchDetail_moc both accept that
// and do nothing.
StoreContext* lookupsContext() {
    AppDelegate* app = AppDelegate::shared();
    return app ? app->managedObjectContext() : nullptr;
}

// A failed save is reported, not thrown, so the lookup that called it carries on with its next
// group. The changed objects keep their new values in memory either way.
void saveLookups(StoreContext* context, bool show) {
    if (!context) return;
    StoreError error;
    if (!context->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) Utilities::LogError_showMsg(error.toString(), show);
}

// A null weight and a stored zero both count as no weight.
bool positiveWeight(const Decimal& weight) { return !weight.isNull() && weight.toDouble() > 0; }

}  // namespace

// Works through the batch's lines in groups. processOneBatch_batchDetails only changes the line
// objects; the save after each group is what stores them, so a later failure does not cost the
// groups already saved.
void PackingLookups::LookupProductDetails_listing() {
    m_host.setProcessStatus(QStringLiteral("Get product information..."));
    m_host.controlStatus(true);
    try {
        m_host.runLoopSlice(kSliceMs);
        const QList<BatchDetails*> lines = STAUtilities::getBatchDetails_staid(nullptr, m_staid);
        Log::write(QStringLiteral("Item Count: %1").arg(lines.size()));
        StoreContext* context = lookupsContext();
        QStringList pending;
        QSet<QString> asked;  // each SKU is searched once, also across groups
        for (BatchDetails* line : lines) {
            // Caught per line, so that one line's exception is reported and the loop goes on with
            // the next.
            try {
                if (!line->fnsku().isEmpty()) continue;
                const QString encoded = SPAPIUtils::encodeValue(line->sku());
                if (asked.contains(encoded)) continue;
                asked.insert(encoded);
                pending.append(encoded);
                // Only full groups are sent here. With 45 SKUs the loop sends two groups of 20,
                // and the 5 left over go out after it.
                if (pending.size() == kIdsPerSearch) {
                    processOneBatch_batchDetails(pending, lines);
                    pending.clear();
                    saveLookups(context, true);
                    Dispatch::sleepFor(std::chrono::milliseconds(kListingPauseMs));
                }
            } catch (const std::exception& e) {
                Utilities::LogException_showMsg(e, true);
            }
        }
        if (!pending.isEmpty()) {
            processOneBatch_batchDetails(pending, lines);
            saveLookups(context, true);
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    // Outside the try block, so the busy state set at the start also ends after an exception.
    m_host.controlStatus(false);
}

// Fills the lines from one search and leaves saving to the caller. The items may come in any
// order, since each is matched to its line by SKU.
void PackingLookups::processOneBatch_batchDetails(const QStringList& skus, const QList<BatchDetails*>& lines) {
    try {
        ListingAPI api = ListingAPI::InitUsingDefaultAccount();
        // A search that failed part-way changes no line.
        const std::optional<QList<ListingItem>> items = ReplenishmentUtils::listingsOfSKUs_showingFailure(skus, api);
        if (!items) return;
        for (const ListingItem& item : *items) {
            const QString sku = item.sku.value_or(QString());
            BatchDetails* line = nullptr;
            // The search was given encoded SKUs, but the match compares the reply's SKU with the
            // line's plain text, so do not encode either side here.
            for (BatchDetails* candidate : lines) {
                if (candidate->sku() == sku) {
                    line = candidate;
                    break;
                }
            }
            if (!line) continue;
            if (item.attributes) {
                if (const std::optional<ValueWithUnit> w = item.attributes->first_item_weight()) {
                    const float pounds = Utilities::convert2Pound_v(w->unit, w->value);
                    // A positive weight replaces the stored one; a zero is written only where no
                    // positive weight stands. Stored 1.5 and reply 0 keeps 1.5, while stored null
                    // and reply 0 becomes 0.
                    if (pounds > 0 || !positiveWeight(line->weight())) line->setWeight(decimalOfFloat(pounds));
                }
            }
            const std::optional<ItemSummaryByMarketplace_Listing> summary = item.firstSummary();
            // The weight has been set by now, so an item without a summary still contributes it.
            if (!summary) continue;
            if (summary->mainImage && !summary->mainImage->link.isEmpty()) line->setUrl(summary->mainImage->link);
            if (summary->asin && !summary->asin->isEmpty()) line->setAsin(*summary->asin);
            if (summary->fnSku && !summary->fnSku->isEmpty()) line->setFnsku(*summary->fnSku);
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// Each row's products are filled from the store before its ASINs are collected, so only real gaps
// cost a search. The ASIN group runs on across rows, which lets small pack groups share one
// search.
void PackingLookups::LookupProductDetails_catalog() {
    if (m_shipments.isEmpty()) return;
    m_host.setProcessStatus(QStringLiteral("Get product information..."));
    m_host.controlStatus(true);
    try {
        m_host.runLoopSlice(kSliceMs);
        QStringList asins;
        const QList<BatchDetails*> lines = STAUtilities::getBatchDetails_staid(nullptr, m_staid);
        for (const ShipmentRowDataPtr& row : m_shipments) {
            const QList<PackingGroupDetails*> details = STAUtilities::getPackgroupDetailByPackgroupId(row->ShipmentID);
            for (const ShipmentItemPtr& product : row->Items) {
                // Pack-group items come before the batch's SKU lines, and each value is taken only
                // while the product lacks it, so the pack group wins. With product weight 0,
                // pack-group weight 0 and line weight 2.5, the first pass leaves 0 and the second
                // sets 2.5.
                for (const PackingGroupDetails* detail : details) {
                    if (detail->msku() != product->SKU) continue;
                    if (product->URL.isEmpty()) product->URL = detail->url();
                    if (product->FNSKU.isEmpty()) product->FNSKU = detail->fnsku();
                    if (product->ASIN.isEmpty()) product->ASIN = detail->asin();
                    if (product->weight <= 0 && !detail->weight().isNull()) product->weight = float(detail->weight().toDouble());
                    break;
                }
                for (const BatchDetails* line : lines) {
                    if (line->sku() != product->SKU) continue;
                    if (product->Name.isEmpty()) product->Name = line->name();
                    if (product->URL.isEmpty()) product->URL = line->url();
                    if (product->FNSKU.isEmpty()) product->FNSKU = line->fnsku();
                    if (product->ASIN.isEmpty()) product->ASIN = line->asin();
                    if (product->weight <= 0 && !line->weight().isNull()) product->weight = float(line->weight().toDouble());
                    break;
                }
            }
            for (const ShipmentItemPtr& product : row->Items) {
                // Lines without an ASIN have nothing to ask the catalog.
                if (product->ASIN.isEmpty()) continue;
                // Both must be present to skip the search; a product with a picture but no weight
                // is still asked for.
                if (!product->URL.isEmpty() && product->weight > 0) continue;
                asins.append(product->ASIN);
                if (asins.size() == kIdsPerSearch) {
                    performLookupProductInfo(asins);
                    asins.clear();
                    Dispatch::sleepFor(std::chrono::milliseconds(kCatalogPauseMs));
                }
            }
        }
        if (!asins.isEmpty()) performLookupProductInfo(asins);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    m_host.controlStatus(false);
}

// One reply can complete lines in any row, including rows the calling loop has not reached yet.
// Those then keep the values found here, because the store pass fills only empty ones.
bool PackingLookups::performLookupProductInfo(const QStringList& asins) {
    try {
        CatalogAPI api = CatalogAPI::InitUsingDefaultAccount();
        // Every page first: a search whose page fails completes no line.
        const std::optional<searchCatalogItemsResults> found =
            api.searchCatalogItemsByItemType_identifiersType_allPages(asins, QStringLiteral("ASIN"));
        if (found && found->hasError()) {
            Utilities::ShowMessage_title_isError(found->errorText(), QStringLiteral("Error"), true);
            return true;
        }
        if (!found || !found->items) return true;
        StoreContext* context = lookupsContext();
        for (const QJsonObject& object : *found->items) {
            const Item item = Item::initFromDictionary(object);
            const std::optional<ValueWithUnit> weight = item.Weight();
            // Zero stands for no weight in the reply and leaves the product's weight alone below.
            const float pounds = weight ? Utilities::convert2Pound_v(weight->unit, weight->value) : 0.0f;
            for (const ShipmentRowDataPtr& row : m_shipments) {
                for (const ShipmentItemPtr& product : row->Items) {
                    // There is no break after a match, because the same ASIN can stand on several
                    // lines and in several pack groups.
                    if (product->ASIN != item.asin) continue;
                    if (!item.Name().isEmpty()) product->Name = item.Name();
                    if (!item.ImageURL().isEmpty()) product->URL = item.ImageURL();
                    if (pounds > 0) product->weight = pounds;
                    // Passes the merged product line, not the reply, so a weight or picture the
                    // line already had also reaches the pack-group item.
                    savePatchDetail_moc(*product, context);
                }
            }
        }
        saveLookups(context, true);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    return true;
}

// Copies a product line's weight and picture to its pack-group item, found by pack group and SKU
// together. It does not save; performLookupProductInfo saves once after all items.
void PackingLookups::savePatchDetail_moc(const ShipmentItem& line, StoreContext* moc) {
    if (!moc) return;
    StoreError error;
    const QList<PackingGroupDetails*> rows = moc->fetchObjects<PackingGroupDetails>(
        PackingGroupDetails::fetchRequest().where(Predicate::equal(QStringLiteral("packinggroupid"), line.ShipmentId) &&
                                                  Predicate::equal(QStringLiteral("msku"), line.SKU)),
        &error);
    // A failed read is shown, whereas a product without a stored pack-group item is passed over
    // silently.
    if (!error.isNull()) {
        Utilities::LogError_showMsg(error.toString(), true);
        return;
    }
    if (rows.isEmpty()) return;
    if (line.weight > 0) rows.first()->setWeight(decimalOfFloat(line.weight));
    if (!line.URL.isEmpty()) rows.first()->setUrl(line.URL);
}
