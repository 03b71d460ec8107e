// The listing-status watcher: the arming of its passes on the background-job
// type, one pass, and the decision for each SKU.
#include "scanlist/ListingStatusWatcher.h"

#include "app/AppState.h"
#include "app/Utilities.h"
#include "app/store/ChildContextSave.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "feeds/ListingAPI.h"
#include "feeds/ListingItem.h"
#include "feeds/ReplenishmentUtils.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "scanlist/OrphanFirstChecks.h"
#include "spapi/SPAPIUpgrade.h"
#include "spapi/SPAPIUtils.h"

#include <atomic>
#include <exception>

namespace {

const QString kFeedTypeMerchant = QStringLiteral("List Fulfilled by Merchant");

void logEnd() { Log::write(QStringLiteral("END CHECKING SKU STATUS ....")); }

// A store error worth a log line: not the refusal of a hop once the program exits.
void logStoreError(const StoreError& error) {
    if (!error.isNull() && !error.isExiting()) Utilities::LogError_showMsg(error.toString(), false);
}

// The first checks of SKUs whose feed record is missing, in the data folder.
OrphanFirstChecks& orphanChecks() {
    static OrphanFirstChecks checks;
    return checks;
}

}  // namespace

// What the passes work with; they never hold the watcher itself.
struct ListingStatusWatcher::State {
    StoreContext* mainContext = nullptr;
    ExitTest shouldExitTest;
    std::atomic<int> passes{0};

    bool shouldExit() const { return shouldExitTest && shouldExitTest(); }
    void pass();
};

ListingStatusWatcher::ListingStatusWatcher(StoreContext* mainContext, ExitTest shouldExit)
    : m_state(std::make_shared<State>()),
      m_job({QStringLiteral("listing-status watcher"), kInterval, kStopBoundMs,
             [state = m_state] { return state->shouldExit(); }}) {
    m_state->mainContext = mainContext;
    m_state->shouldExitTest = std::move(shouldExit);
}

ListingStatusWatcher::~ListingStatusWatcher() = default;  // the job stops and joins

// ============================================================================ arming

void ListingStatusWatcher::verifyIfProductIsListed() {
    std::shared_ptr<State> state = m_state;
    m_job.start([state](BackgroundJob::Cycle&) { state->pass(); }, kInterval);
}

void ListingStatusWatcher::verifyIfProductIsListed_internal() { m_state->pass(); }

bool ListingStatusWatcher::stop(int timeoutMs) {
    return m_job.stopAndJoin(timeoutMs);
}

int ListingStatusWatcher::passes() const { return m_state->passes.load(); }

// ============================================================================ one pass

void ListingStatusWatcher::State::pass() {
    // 1.
    if (shouldExit()) return;
    ++passes;
    StoreContext* main = mainContext;
    // A store that did not open is as one never created: nothing to follow.
    if (!main || !main->isOpen()) return;
    // 2. The pass context.
    std::unique_ptr<StoreContext> context = main->newChildContext();
    auto finish = [&] {
        logEnd();
        context->reset();
    };

    // 3. The due rows.
    QList<FeedSKU*> due;
    try {
        if (AppState::shared().isInRestoreMode()) return;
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

// ============================================================================ the steps

CredentialRef ListingStatusWatcher::getActiveAccount(StoreContext* context) {
    const QString marketplaceId = Utilities::getSelectedMarketPlaceID();
    if (marketplaceId.isEmpty() || !context) return nullptr;
    StoreError error;
    const QList<Amazon*> rows = context->fetchObjects<Amazon>(
        Amazon::fetchRequest().where(Predicate::equal(QStringLiteral("marketplaceid"), marketplaceId)), &error);
    if (rows.isEmpty()) return nullptr;
    return SPAPIUpgrade::getAccount(rows.first());
}

QList<FeedSKU*> ListingStatusWatcher::getAllNotReadySKUs(StoreContext* context) {
    if (!context) return {};
    const QDateTime limit = Clock::instance().now().addSecs(-kRecheckSeconds);
    const Predicate notDone =
        Predicate::isNull(QStringLiteral("isdone")) || Predicate::equal(QStringLiteral("isdone"), false);
    const Predicate due =
        Predicate::isNull(QStringLiteral("lastupdate")) || Predicate::less(QStringLiteral("lastupdate"), limit);
    // Rows never looked up sort first in the store's order (null first), so
    // with the descending order they come last, after the rows that waited.
    StoreError error;
    const QList<FeedSKU*> rows = context->fetchObjects<FeedSKU>(
        FeedSKU::fetchRequest().where(notDone && due).sortedBy(QStringLiteral("lastupdate"), false).limit(kBatch),
        &error);
    if (!error.isNull()) {
        logStoreError(error);
        return {};
    }
    return rows;
}

qint32 ListingStatusWatcher::process20SKU_api_feedskus_NotReadySKUs(StoreContext* context, ListingAPI& api,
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
        // 3. Every page of one search; a failed first page finds nothing, a
        // failed later one leaves every row as it is until the next round.
        QString failure;
        const QList<ListingItem> found = ReplenishmentUtils::searchReplinishment_IdentifierType_isStock_api(
            identifiers, QStringLiteral("SKU"), false, api, &failure);
        if (!failure.isEmpty()) {
            Log::write(QStringLiteral("  -->the listings search failed part-way: %1").arg(failure));
            return 1;
        }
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

void ListingStatusWatcher::processOneSKU_feedsku_item(StoreContext* context, FeedSKU* feedsku,
                                                      const ListingItem* item) {
    if (!feedsku) return;
    const QDateTime now = Clock::instance().now();
    // 1. The feed the SKU was sent with. Without it, the 4-hour limit counts
    //    from the SKU's first check (kept across runs), so a lost feed record
    //    never keeps a SKU followed for ever.
    QDateTime uploaded;
    QString feedType;
    bool orphan = false;
    if (Feed* feed = getFeed_feedid(context, feedsku->feedid())) {
        uploaded = feed->uploaddate();
        feedType = feed->feedtype();
    } else {
        Log::write(QStringLiteral("  -->SKU:%1 -->CANNOT FIND FEED ID").arg(feedsku->sku()));
        uploaded = orphanChecks().firstCheck(feedsku->feedid(), feedsku->sku(), now);
        orphan = true;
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
    if (listed) {
        if (orphan) orphanChecks().forget(feedsku->feedid(), feedsku->sku());
        return;
    }

    if (item && item->errorCount() > 0) {
        // 4. Failed by its issues.
        feedsku->setIsdone(true);
        feedsku->setErrors(errors);
        UpdateFeed_feedid_addReadyCount_addFailCount(context, feedsku->feedid(), 0, 1);
    } else if (uploaded.isValid() && uploaded.secsTo(now) >= kGiveUpSeconds) {
        // 5. Failed by time.
        feedsku->setIsdone(true);
        feedsku->setErrors(QStringLiteral("Over 4 hours"));
        UpdateFeed_feedid_addReadyCount_addFailCount(context, feedsku->feedid(), 0, 1);
    } else {
        // 6. Waiting: due again in 900 s.
        feedsku->setLastupdate(now);
    }
    if (orphan && feedsku->isdone()) orphanChecks().forget(feedsku->feedid(), feedsku->sku());
}

Feed* ListingStatusWatcher::getFeed_feedid(StoreContext* context, const QString& feedid) {
    if (!context) return nullptr;
    const QList<Feed*> rows = context->fetchObjects<Feed>(
        Feed::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), feedid)).limit(1));
    return rows.isEmpty() ? nullptr : rows.first();
}

void ListingStatusWatcher::UpdateFeed_feedid_addReadyCount_addFailCount(StoreContext* context, const QString& feedid,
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

void ListingStatusWatcher::saveBatchDetail_sku_item(StoreContext* context, const QString& sku,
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

void ListingStatusWatcher::submitSKUData_mainContext(StoreContext* context, StoreContext* mainContext) {
    Q_UNUSED(mainContext);  // the pass context's parent
    if (!context || !context->hasChanges()) return;
    const ChildContextSave::Result r = ChildContextSave::run(*context, ChildContextSave::MainSave::UnlessGridEditing);
    if (!r.childSaved) {
        logStoreError(r.childError);
        return;
    }
    logStoreError(r.mainError);
}
