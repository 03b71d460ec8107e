/*
 * Fills the lines of a batch from the seller's listings and then corrects the ready count of its
 * feed. LookupProductDetails() gathers encoded SKUs of lines without an FNSKU and passes each
 * group, with all lines of the batch, to processOneBatch_batchDetails(), which changes the lines
 * but leaves saving to its caller. fixWrongReadyCount() reads the lines afresh from the store, so
 * it belongs after the lookup; before it, newly found FNSKUs would not be counted.
 */
#include "sta/ProductDetailsStep.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "feeds/ListingAPI.h"
#include "feeds/ReplenishmentUtils.h"
#include "platform/Log.h"
#include "spapi/SPAPIUtils.h"
#include "sta/FloatDecimal.h"
#include "sta/STAUtilities.h"
#include "sta/WorkflowHost.h"
#include "sta/WorkflowPacing.h"
#include "sta/WorkflowState.h"

#include <exception>

namespace {

StoreContext* detailsContext() {
    AppDelegate* app = AppDelegate::shared();
    return app ? app->managedObjectContext() : nullptr;
}

// Saves after a group; a failure is shown.
void saveAfterGroup(StoreContext* context) {
    StoreError error;
    if (!context->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) Utilities::LogError_showMsg(error.toString(), true);
}

// A text from the listing replaces the stored one unless it has none.
void takeText(BatchDetails* line, const QString& key, const std::optional<QString>& fromReply) {
    // A reply "B" replaces a stored "A", a reply with empty text leaves "A" alone, and a missing
    // value changes nothing.
    if (fromReply && !fromReply->isEmpty()) {
        line->setValue(key, *fromReply);
    } else if (line->value(key).toString().isEmpty() && fromReply) {
        // Here the reply is present but empty and so is the stored text; writing it turns a null
        // into an empty text.
        line->setValue(key, *fromReply);
    }
}

}  // namespace

void ProductDetailsStep::LookupProductDetails() {
    m_host.setProcessStatus(QStringLiteral("Get product information..."));
    m_host.controlStatus(true);
    try {
        m_host.runLoopSlice(kSliceMs);
        // A failed read arrives here as an empty list, its error already shown, and the rest then
        // has nothing to do.
        const QList<BatchDetails*> lines = STAUtilities::getBatchDetails_staid(nullptr, m_state.staid);
        StoreContext* context = detailsContext();
        Log::write(QStringLiteral("Item Count: %1").arg(lines.size()));
        QStringList pending;
        for (BatchDetails* line : lines) {
            // Caught per line, so an exception on one line does not end the lookup for those after
            // it.
            try {
                // Tested as the loop goes: a line that shares its SKU with an earlier group may
                // have received its FNSKU meanwhile and is not asked again.
                if (!line->fnsku().isEmpty()) continue;
                const QString encoded = SPAPIUtils::encodeValue(line->sku());
                if (!pending.contains(encoded)) pending.append(encoded);
                // For 45 distinct SKUs this sends 20 and 20 with a pause after each; the last 5
                // follow the loop without one.
                if (pending.size() == kSkusPerRequest) {
                    processOneBatch_batchDetails(pending, lines);
                    // Emptied before the save, so an exception while saving cannot send the same
                    // group twice.
                    pending.clear();
                    if (context) saveAfterGroup(context);
                    WorkflowPacing::pause(kPauseAfterGroupMs);
                }
            } catch (const std::exception& e) {
                Utilities::LogException_showMsg(e, true);
            }
        }
        if (!pending.isEmpty()) {
            processOneBatch_batchDetails(pending, lines);
            if (context) saveAfterGroup(context);
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    m_host.controlStatus(false);
}

void ProductDetailsStep::processOneBatch_batchDetails(const QStringList& skus, const QList<BatchDetails*>& lines) {
    try {
        ListingAPI api = ListingAPI::InitUsingDefaultAccount();
        // A search that failed part-way changes no line.
        const std::optional<QList<ListingItem>> items = ReplenishmentUtils::listingsOfSKUs_showingFailure(skus, api);
        // No value means the search failed, which differs from an empty list of listings.
        if (!items) return;
        for (const ListingItem& item : *items) {
            const QString sku = item.sku.value_or(QString());
            // Every line of the SKU, letter case included.
            QList<BatchDetails*> matching;
            for (BatchDetails* line : lines) {
                // The null check matters because a null QString equals an empty one, so a listing
                // without a SKU would otherwise match lines whose SKU is empty.
                if (!sku.isNull() && line->sku() == sku) matching.append(line);
            }
            if (matching.isEmpty()) continue;

            std::optional<float> weight;
            if (item.attributes) {
                if (const std::optional<ValueWithUnit> w = item.attributes->first_item_weight()) {
                    weight = Utilities::convert2Pound_v(w->unit, w->value);
                }
            }
            const std::optional<ItemSummaryByMarketplace_Listing> summary = item.firstSummary();
            std::optional<QString> image;
            if (summary && summary->mainImage && !summary->mainImage->link.isNull()) image = summary->mainImage->link;
            const std::optional<QString> asin = summary ? summary->asin : std::nullopt;
            const std::optional<QString> fnsku = summary ? summary->fnSku : std::nullopt;

            for (BatchDetails* line : matching) {
                if (weight) {
                    // A weight from the listing replaces the stored one. Without it a stored 2.5
                    // stays, while a null, zero or negative weight becomes 0, so no line is left
                    // with a null weight.
                    line->setWeight(decimalOfFloat(*weight));
                } else if (line->weight().isNull() || line->weight().toDouble() <= 0) {
                    line->setWeight(decimalOfFloat(0));
                }
                // A missing image is passed as empty text, which settles a null url as empty but
                // cannot erase a known address. A missing ASIN or FNSKU is passed as no value and
                // leaves the line as it is.
                takeText(line, QStringLiteral("url"), image ? image : std::optional<QString>(QStringLiteral("")));
                takeText(line, QStringLiteral("asin"), asin);
                takeText(line, QStringLiteral("fnsku"), fnsku);
            }
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void ProductDetailsStep::fixWrongReadyCount() {
    StoreContext* context = detailsContext();
    if (!context) return;
    // Lines that cannot be read count nothing: the stored count stays (the error is shown).
    const std::optional<QList<BatchDetails*>> lines = STAUtilities::readBatchDetails(nullptr, m_state.staid);
    if (!lines) return;
    qint32 ready = 0;
    for (const BatchDetails* line : *lines) {
        // Lines are counted, not SKUs: two lines of one SKU with an FNSKU add two.
        if (!line->fnsku().isEmpty()) ++ready;
    }
    StoreError error;
    const QList<Feed*> feeds =
        context->fetchObjects<Feed>(Feed::fetchRequest().where(Predicate::equal(QStringLiteral("staid"), m_state.staid)), &error);
    if (!error.isNull()) {
        Utilities::LogError_showMsg(error.toString(), true);
        return;
    }
    // A batch that no feed points to has no count to correct.
    if (feeds.isEmpty()) return;
    feeds.first()->setReadycount(ready);
    StoreError saveError;
    if (!context->saveWithRetry_maxRetries_delay(&saveError, 3, 1.0)) {
        Utilities::LogError_showMsg(saveError.toString(), true);
    }
}
