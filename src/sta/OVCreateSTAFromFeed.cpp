/*
 * Reads a feed's sent list file into records, inserts a Batch and one BatchDetails line per record
 * into the main store context, and saves them together. create() drives the rest: the first record
 * makes the batch through createBatch(), importRow_moc() adds each line, and the totals are set
 * once the loop is over. Both helpers note what they insert in m_pending, which is how a failed
 * save or an exception can undo just the rows of that call.
 */
#include "sta/OVCreateSTAFromFeed.h"
#include "platform/CountText.h"

#include "app/AppDelegate.h"
#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "importexport/ImportExportFunctions.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "scanlist/OrvantaProduct.h"
#include "sta/STAUtilities.h"

#include <QList>

#include <exception>

namespace {

// Fetches the context through the main thread and answers null while there is no application
// delegate, so callers test the result.
StoreContext* createFromFeedContext() {
    return Dispatch::syncMainValue<StoreContext*>([]() -> StoreContext* {
        AppDelegate* app = AppDelegate::shared();
        return app ? app->managedObjectContext() : nullptr;
    });
}

}  // namespace

bool OVCreateSTAFromFeed::create(const QString& path, const std::function<void(Batch*)>& finish) {
    // What this call inserts is taken back when it cannot be stored.
    m_pending.clear();
    // A batch held before this call is kept after a failure; one made by this call is forgotten,
    // since the rollback takes its row away and m_batch would still point at it.
    Batch* batchBefore = m_batch;
    StoreContext* context = nullptr;
    const auto takeBack = [&] {
        if (!context) return;
        context->rollbackObjects(m_pending);
        m_pending.clear();
        if (!batchBefore) m_batch = nullptr;
    };
    try {
        const std::optional<QList<OrvantaProduct>> records = ImportExportFunctions().importFile(path);
        if (!records || records->isEmpty()) return false;
        Log::write(QStringLiteral("importedRows = %1").arg(records->size()));
        context = createFromFeedContext();
        if (!context) return false;

        qint32 count = 0;
        qint64 units = 0;  // a sum that cannot wrap, held at the largest quantity
        for (const OrvantaProduct& record : *records) {
            ++count;
            // Capped after each addition, so once the largest count is reached a further row of 5
            // leaves the sum there.
            units = std::min(CountText::add(units, NSString::intValue(record.quantity)), CountText::kLargestCount);
            if (!m_batch) createBatch();
            if (!m_batch) break;
            importRow_moc(record, context);
        }
        if (!m_batch) return false;

        m_batch->setSkus(count);
        m_batch->setQty(units);
        m_batch->setValue(QStringLiteral("scanned"), QVariant());
        m_batch->setValue(QStringLiteral("isready"), QVariant());
        // Runs after the counts are set and before the save, so its changes go into the same save
        // and a standard exception from it reaches the rollback below.
        if (finish) finish(m_batch);

        StoreError error;
        if (context->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) {
            m_pending.clear();
            return true;
        }
        Utilities::LogError_showMsg(error.toString(), true);
        takeBack();
        return false;
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
        takeBack();
        return false;
    }
}

bool OVCreateSTAFromFeed::createBatch() {
    const QString id = Utilities::getNewId();
    StoreContext* context = createFromFeedContext();
    if (!context) return false;
    m_batch = context->insertNewObject<Batch>();
    m_pending.append(m_batch);
    m_batch->setBatchid(id);
    const QDateTime now = Clock::instance().now();
    m_batch->setName(STAUtilities::defaultBatchName(now.toLocalTime()));
    m_batch->setCreated(Clock::instance().now());
    // Both counts stay null until create() has gone through the whole file and sets them.
    m_batch->setValue(QStringLiteral("skus"), QVariant());
    m_batch->setValue(QStringLiteral("qty"), QVariant());
    m_batch->setValue(QStringLiteral("scanned"), QVariant());
    m_batch->setValue(QStringLiteral("isready"), QVariant());
    return true;
}

void OVCreateSTAFromFeed::importRow_moc(const OrvantaProduct& record, StoreContext* moc) {
    if (!moc || !m_batch) return;
    auto* line = moc->insertNewObject<BatchDetails>();
    m_pending.append(line);
    line->setId(Utilities::getNewId());
    // The line refers to its batch by id, so createBatch() sets that id before any line is made.
    line->setBatchid(m_batch->batchid());
    line->setSku(record.mSKU);
    line->setBarcode(record.productID);
    line->setCondition(record.conditionMessage);
    line->setQty(NSString::intValue(record.quantity));
    line->setActive(true);
    line->setPrepowner(QStringLiteral(""));
    line->setLabelowner(QStringLiteral(""));
    line->setExp(record.expdate);
    line->setName(record.title);
    line->setNote(record.note);
}
