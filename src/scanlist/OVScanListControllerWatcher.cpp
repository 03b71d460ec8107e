// The listing-status watcher: follows the SKUs of sent feeds (FeedSKU rows)
// until each one is listed or has failed, keeps the feeds' counters and
// copies the listing's data into the batch lines of the SKU.
#include "scanlist/OVScanListController.h"

#include "app/AppState.h"
#include "app/Utilities.h"
#include "app/store/ChildContextSave.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "feeds/ListingAPI.h"
#include "feeds/ListingItem.h"
#include "feeds/ReplenishmentUtils.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "spapi/SPAPIUpgrade.h"
#include "spapi/SPAPIUtils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>

#include <condition_variable>
#include <exception>
#include <thread>

// What the armed tasks share with the screen: a task runs a pass only while
// the screen has not stopped the watcher, and the screen waits for a pass in
// progress before it goes.
struct OVScanListController::WatcherState {
    std::mutex mutex;
    std::condition_variable idle;
    bool started = false;
    bool stopped = false;   // by the screen
    bool declined = false;  // shouldExit() said yes: no more passes
    bool running = false;
    int passes = 0;
};

namespace {

const QString kFeedTypeMerchant = QStringLiteral("List Fulfilled by Merchant");

void logEnd() { Log::write(QStringLiteral("END CHECKING SKU STATUS ....")); }

// The first check of each SKU whose feed record is missing (feed id, SKU),
// for the life of the process.
std::mutex g_orphanMutex;
QHash<QString, QDateTime> g_orphanFirstCheck;

QDateTime firstCheckOfOrphan(const QString& feedid, const QString& sku, const QDateTime& now) {
    std::lock_guard lock(g_orphanMutex);
    const QString key = feedid + QLatin1Char('\n') + sku;
    auto found = g_orphanFirstCheck.find(key);
    if (found == g_orphanFirstCheck.end()) found = g_orphanFirstCheck.insert(key, now);
    return found.value();
}

}  // namespace

// ============================================================================ arming

void OVScanListController::verifyIfProductIsListed() {
    {
        std::lock_guard lock(m_jobsMutex);
        if (!m_watcher) m_watcher = std::make_shared<WatcherState>();
        std::lock_guard watcherLock(m_watcher->mutex);
        // Armed once per run.
        if (m_watcher->started || m_watcher->stopped) return;
        m_watcher->started = true;
    }
    scheduleNext();
}

void OVScanListController::scheduleNext() {
    std::shared_ptr<WatcherState> state;
    {
        std::lock_guard lock(m_jobsMutex);
        state = m_watcher;
    }
    if (!state) return;
    if (shouldExit()) {
        std::lock_guard lock(state->mutex);
        state->declined = true;
        return;
    }
    Dispatch::after(kWatcherInterval, [this, state] {
        {
            std::lock_guard lock(state->mutex);
            if (state->stopped) return;
            if (shouldExit()) {
                state->declined = true;
                return;
            }
            state->running = true;
        }
        verifyIfProductIsListed_internal();
        std::lock_guard lock(state->mutex);
        state->running = false;
        state->idle.notify_all();
    });
}

int OVScanListController::watcherPasses() const {
    std::lock_guard lock(m_jobsMutex);
    if (!m_watcher) return 0;
    std::lock_guard watcherLock(m_watcher->mutex);
    return m_watcher->passes;
}

bool OVScanListController::isWatcherStopped() const {
    std::lock_guard lock(m_jobsMutex);
    if (!m_watcher) return false;
    std::lock_guard watcherLock(m_watcher->mutex);
    return m_watcher->declined || m_watcher->stopped;
}

void OVScanListController::stopWatcher(int timeoutMs) {
    std::shared_ptr<WatcherState> state;
    {
        std::lock_guard lock(m_jobsMutex);
        if (!m_watcher) m_watcher = std::make_shared<WatcherState>();
        state = m_watcher;
    }
    {
        std::lock_guard lock(state->mutex);
        state->stopped = true;
    }
    // A pass in progress may hop to this thread: keep the main queue running meanwhile.
    QElapsedTimer timer;
    timer.start();
    const bool onMain = Dispatch::isMainThread() && QCoreApplication::instance();
    for (;;) {
        {
            std::unique_lock lock(state->mutex);
            if (!state->running) return;
            if (timer.elapsed() >= timeoutMs) {
                Log::write(QStringLiteral("The listing-status watcher did not end within %1 ms").arg(timeoutMs));
                return;
            }
            if (!onMain) state->idle.wait_for(lock, std::chrono::milliseconds(20));
        }
        if (onMain) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

// ============================================================================ one pass

void OVScanListController::verifyIfProductIsListed_internal() {
    // 1.
    if (shouldExit()) return;
    {
        std::lock_guard lock(m_jobsMutex);
        if (m_watcher) {
            std::lock_guard watcherLock(m_watcher->mutex);
            ++m_watcher->passes;
        }
    }
    StoreContext* main = getManagedObject();
    if (!main) {
        scheduleNext();
        return;
    }
    // 2. The pass context.
    std::unique_ptr<StoreContext> context = main->newChildContext();
    auto finish = [&] {
        logEnd();
        context->reset();
        scheduleNext();
    };

    // 3. The due rows.
    QList<FeedSKU*> due;
    try {
        if (AppState::shared().isInRestoreMode()) {
            scheduleNext();
            return;
        }
        Log::write(QStringLiteral("START CHECKING SKU STATUS ...."));
        due = getAllNotReadySKUs(context.get());
        if (due.isEmpty()) {
            finish();
            return;
        }
        Log::write(QStringLiteral("Total SKU to check: %1").arg(due.size()));
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, false);
        finish();
        return;
    }

    // 4. The search, the decisions and the save.
    try {
        if (const CredentialRef account = getActiveAccount(context.get())) {
            ListingAPI api = ListingAPI::InitWithAccount(account);
            process20SKU_api_feedskus_NotReadySKUs(context.get(), api, due, due);
            submitSKUData_mainContext(context.get(), main);
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, false);
    }
    finish();
}

CredentialRef OVScanListController::getActiveAccount(StoreContext* context) {
    const QString marketplaceId = Utilities::getSelectedMarketPlaceID();
    if (marketplaceId.isEmpty() || !context) return nullptr;
    StoreError error;
    const QList<Amazon*> rows = context->fetchObjects<Amazon>(
        Amazon::fetchRequest().where(Predicate::equal(QStringLiteral("marketplaceid"), marketplaceId)), &error);
    if (rows.isEmpty()) return nullptr;
    return SPAPIUpgrade::getAccount(rows.first());
}

QList<FeedSKU*> OVScanListController::getAllNotReadySKUs(StoreContext* context) {
    if (!context) return {};
    const QDateTime limit = Clock::instance().now().addSecs(-kWatcherRecheckSeconds);
    const Predicate notDone =
        Predicate::isNull(QStringLiteral("isdone")) || Predicate::equal(QStringLiteral("isdone"), false);
    const Predicate due =
        Predicate::isNull(QStringLiteral("lastupdate")) || Predicate::less(QStringLiteral("lastupdate"), limit);
    // Rows never looked up sort first in the store's order (null first), so
    // with the descending order they come last, after the rows that waited.
    StoreError error;
    const QList<FeedSKU*> rows = context->fetchObjects<FeedSKU>(
        FeedSKU::fetchRequest().where(notDone && due).sortedBy(QStringLiteral("lastupdate"), false).limit(kWatcherBatch),
        &error);
    if (!error.isNull()) {
        Utilities::LogError_showMsg(error.toString(), false);
        return {};
    }
    return rows;
}

qint32 OVScanListController::process20SKU_api_feedskus_NotReadySKUs(StoreContext* context, ListingAPI& api,
                                                                    const QList<FeedSKU*>& feedskus,
                                                                    const QList<FeedSKU*>& NotReadySKUs) {
    Q_UNUSED(NotReadySKUs);
    try {
        // 1. One identifier per distinct SKU.
        QStringList identifiers;
        for (const FeedSKU* row : feedskus) {
            const QString encoded = SPAPIUtils::encodeValue(row->sku());
            if (!identifiers.contains(encoded)) identifiers.append(encoded);
        }
        // 2.
        Log::write(QStringLiteral("  -->SKU:%1").arg(identifiers.join(QLatin1Char(','))));
        // 3. Every page of one search; a failed search finds nothing.
        const QList<ListingItem> found = ReplenishmentUtils::searchReplinishment_IdentifierType_isStock_api(
            identifiers, QStringLiteral("SKU"), false, api);
        // 4. Each row by its listing.
        for (FeedSKU* row : feedskus) {
            try {
                const ListingItem* item = nullptr;
                for (const ListingItem& listing : found) {
                    if (listing.sku && *listing.sku == row->sku()) {
                        item = &listing;
                        break;
                    }
                }
                processOneSKU_feedsku_item(context, row, item);
            } catch (const std::exception& e) {
                Utilities::LogException_showMsg(e, false);
            }
        }
    } catch (const std::exception& e) {
        Log::write(QString::fromUtf8(e.what()));
    }
    return 1;
}

void OVScanListController::processOneSKU_feedsku_item(StoreContext* context, FeedSKU* feedsku,
                                                      const ListingItem* item) {
    if (!feedsku) return;
    const QDateTime now = Clock::instance().now();
    // 1. The feed the SKU was sent with. Without it, the 4-hour limit counts
    //    from the SKU's first check, so a lost feed record never keeps a SKU
    //    followed for ever.
    QDateTime uploaded;
    QString feedType;
    if (Feed* feed = getFeed_feedid(context, feedsku->feedid())) {
        uploaded = feed->uploaddate();
        feedType = feed->feedtype();
    } else {
        Log::write(QStringLiteral("  -->SKU:%1 -->CANNOT FIND FEED ID").arg(feedsku->sku()));
        uploaded = firstCheckOfOrphan(feedsku->feedid(), feedsku->sku(), now);
    }

    // 2. The error issues (INVALID_PRICE ones included in the text).
    QString errors;
    if (item && item->issues) {
        for (const ItemIssue& issue : *item->issues) {
            if (issue.severity.compare(QLatin1String("error"), Qt::CaseInsensitive) != 0) continue;
            errors += (errors.isEmpty() ? QString() : QStringLiteral("\n\n")) +
                      QStringLiteral("%1:\n%2").arg(issue.code, issue.message);
        }
    }

    // 3. Listed?
    bool listed = false;
    const std::optional<ItemSummaryByMarketplace_Listing> summary =
        item ? item->firstSummary() : std::optional<ItemSummaryByMarketplace_Listing>();
    if (summary) {
        if (summary->asin && !summary->asin->isEmpty()) feedsku->setAsin(*summary->asin);
        const bool merchant = feedType.compare(kFeedTypeMerchant, Qt::CaseInsensitive) == 0;
        if (merchant) {
            Log::write(QStringLiteral("MFN SKU: %1").arg(feedsku->sku()));
            listed = summary->status && summary->status->contains(QStringLiteral("DISCOVERABLE"));
        } else {
            Log::write(QStringLiteral("SKU ready: %1").arg(feedsku->sku()));
            listed = summary->fnSku && !summary->fnSku->isEmpty() && summary->asin && !summary->asin->isEmpty();
        }
        if (listed) {
            feedsku->setIsdone(true);
            UpdateFeed_feedid_addReadyCount_addFailCount(context, feedsku->feedid(), 1, 0);
            if (!merchant) saveBatchDetail_sku_item(context, feedsku->sku(), item);
        }
    }
    if (listed) return;

    if (item && item->errorCount() > 0) {
        // 4. Failed by its issues.
        feedsku->setIsdone(true);
        feedsku->setErrors(errors);
        UpdateFeed_feedid_addReadyCount_addFailCount(context, feedsku->feedid(), 0, 1);
    } else if (uploaded.isValid() && uploaded.secsTo(now) >= kWatcherGiveUpSeconds) {
        // 5. Failed by time.
        feedsku->setIsdone(true);
        feedsku->setErrors(QStringLiteral("Over 4 hours"));
        UpdateFeed_feedid_addReadyCount_addFailCount(context, feedsku->feedid(), 0, 1);
    } else {
        // 6. Waiting: due again in 900 s.
        feedsku->setLastupdate(now);
    }
}

Feed* OVScanListController::getFeed_feedid(StoreContext* context, const QString& feedid) {
    if (!context) return nullptr;
    const QList<Feed*> rows = context->fetchObjects<Feed>(
        Feed::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), feedid)).limit(1));
    return rows.isEmpty() ? nullptr : rows.first();
}

void OVScanListController::UpdateFeed_feedid_addReadyCount_addFailCount(StoreContext* context, const QString& feedid,
                                                                       qint32 addReadyCount, qint32 addFailCount) {
    Feed* feed = getFeed_feedid(context, feedid);
    if (!feed) return;
    const qint64 skus = feed->skucount();
    qint64 ready = feed->readycount() + addReadyCount;
    qint64 failed = feed->failedcount() + addFailCount;
    if (ready > skus) ready = skus;
    if (ready + failed > skus) failed = skus - ready;
    feed->setReadycount(ready);
    feed->setFailedcount(failed);
}

void OVScanListController::saveBatchDetail_sku_item(StoreContext* context, const QString& sku,
                                                    const ListingItem* item) {
    if (!context || !item) return;
    // 1. Pounds.
    float weight = 0;
    if (item->attributes) {
        if (const std::optional<ValueWithUnit> first = item->attributes->first_item_weight()) {
            weight = Utilities::convert2Pound_v(first->unit, float(first->value));
        }
    }
    // 2.-3.
    QString url, asin, fnsku;
    if (const auto summary = item->firstSummary()) {
        if (summary->mainImage && !summary->mainImage->link.isEmpty()) url = summary->mainImage->link;
        asin = summary->asin.value_or(QString());
        fnsku = summary->fnSku.value_or(QString());
    }
    // 4. Every line of the SKU, in any batch.
    StoreError error;
    const QList<BatchDetails*> lines = context->fetchObjects<BatchDetails>(
        BatchDetails::fetchRequest().where(Predicate::equal(QStringLiteral("sku"), sku)), &error);
    for (BatchDetails* line : lines) {
        line->setWeight(Decimal(double(weight)));
        line->setUrl(url);
        line->setAsin(asin);
        line->setFnsku(fnsku);
    }
}

void OVScanListController::submitSKUData_mainContext(StoreContext* context, StoreContext* mainContext) {
    Q_UNUSED(mainContext);  // the pass context's parent
    if (!context || !context->hasChanges()) return;
    const ChildContextSave::Result r = ChildContextSave::run(*context, ChildContextSave::MainSave::UnlessGridEditing);
    if (!r.childSaved) {
        Utilities::LogError_showMsg(r.childError.toString(), false);
        return;
    }
    if (!r.mainError.isNull()) Utilities::LogError_showMsg(r.mainError.toString(), false);
}
