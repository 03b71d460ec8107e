// The stored feeds and fed SKUs (the processing report is in FeedReport.cpp).
#include "feeds/FeedUtils.h"
#include "feeds/FeedModels.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <QFileInfo>
#include <QLocale>

namespace {

// Names a column of two entities: on Feed it holds the feed id, on Shipments the batch id that a
// feed keeps in its `staid`.
const QString kBatchId = QStringLiteral("batchid");
const QString kStaId = QStringLiteral("staid");
const QString kFeedId = QStringLiteral("feedid");

// Shared by each save below, since they all go through save().
constexpr qint64 kSaveRetries = 3;
constexpr double kSaveDelaySeconds = 1.0;

// The callers capture locals by reference and read them right after the call, so this relies on
// the work being finished when it returns. They take false as "the store was not there" and keep
// the answer they preset.
bool onMainContext(const std::function<void(StoreContext*)>& work) { return AppDelegate::onMainContext(work); }

void logFetchError(const StoreError& error) { Log::write(QStringLiteral("Save error, %1").arg(error.toString())); }

void logUnavailable() {
    Log::write(QStringLiteral("Save error, %1").arg(QStringLiteral("the store is not available")));
}

// Saves the main context with its retries; a failure is logged, and shown
// when `show`.
bool save(StoreContext* context, bool show = true) {
    StoreError error;
    // `error` is read only after a failed save; with `show` false the failure still reaches
    // LogError_showMsg, just without the message.
    if (context->saveWithRetry_maxRetries_delay(&error, kSaveRetries, kSaveDelaySeconds)) return true;
    Utilities::LogError_showMsg(error.toString(), show);
    return false;
}

// Sets no order, so when several feeds share the value, which one comes first is up to the store.
FetchRequest feedsWhere(const QString& key, const QString& value) {
    return Feed::fetchRequest().where(Predicate::equal(key, value));
}

// The first feed with the id; nullptr when none (or the fetch failed, with `error` set).
Feed* firstFeed(StoreContext* context, const QString& feedId, StoreError* error) {
    // nullptr has two meanings, so a caller that must tell "no such feed" from "could not look"
    // passes `error` and tests it before the pointer.
    const QList<Feed*> rows = context->fetchObjects<Feed>(feedsWhere(kBatchId, feedId), error);
    return rows.isEmpty() ? nullptr : rows.first();
}

// A change to the first feed with the id, then a save (its failure shown
// when `show`). `missing` is the answer when no feed has the id.
bool changeFeed(const QString& feedId, bool missing, const std::function<void(Feed*)>& change, bool show = true) {
    // Stays false when the store is unavailable or the fetch fails, so `missing` is answered only
    // after a fetch that really found nothing.
    bool result = false;
    if (!onMainContext([&](StoreContext* context) {
            StoreError error;
            Feed* feed = firstFeed(context, feedId, &error);
            // Must come before the null test: a failed fetch also gives nullptr, and would
            // otherwise return `missing`, which is true for the status and count updates.
            if (!error.isNull()) {
                logFetchError(error);
                return;
            }
            if (!feed) {
                result = missing;
                return;
            }
            change(feed);
            // The answer is the outcome of the save, not of the change: false here means the feed
            // was found and altered but not stored.
            result = save(context, show);
        })) {
        logUnavailable();
    }
    return result;
}

// Keeps "no rows" apart from "not read": an empty list is a good fetch without matches, while
// nothing means that the fetch failed or the work did not run.
std::optional<QList<FeedSKU*>> fetchSKUs(const Predicate& predicate) {
    std::optional<QList<FeedSKU*>> result;
    StoreError error;
    onMainContext([&](StoreContext* context) {
        const QList<FeedSKU*> rows = context->fetchObjects<FeedSKU>(FeedSKU::fetchRequest().where(predicate), &error);
        if (error.isNull()) result = rows;
    });
    // `error` lives outside the work, so the message appears only after the work on the context
    // has ended.
    if (!error.isNull()) Utilities::LogError_showMsg(error.toString(), true);
    return result;
}

}  // namespace

// ------------------------------------------------------------------ lookups

Feed* FeedUtils::getFeed(const QString& feedId) {
    Feed* feed = nullptr;
    // Passes no error, so a failed fetch looks the same as an unknown id.
    onMainContext([&](StoreContext* context) { feed = firstFeed(context, feedId, nullptr); });
    return feed;
}

// Several feeds may be linked to one batch (unlinkFeedsWithSTA clears them all); this hands out
// just one of them.
Feed* FeedUtils::getFeedBySTA(const QString& staid) {
    Feed* feed = nullptr;
    onMainContext([&](StoreContext* context) {
        const QList<Feed*> rows = context->fetchObjects<Feed>(feedsWhere(kStaId, staid));
        if (!rows.isEmpty()) feed = rows.first();
    });
    return feed;
}

QList<Feed*> FeedUtils::getFeeds() {
    QList<Feed*> feeds;
    onMainContext([&](StoreContext* context) {
        // Six calendar months back in the user's calendar (the day clamped
        // to the end of a shorter month).
        const QDateTime bound = Clock::instance().now().toLocalTime().addMonths(-6);
        // On 31 August the bound is 28 February (29 in a leap year) at the same local time; a feed
        // uploaded exactly at the bound is still listed.
        feeds = context->fetchObjects<Feed>(Feed::fetchRequest()
                                                .where(Predicate::greaterOrEqual(QStringLiteral("uploaddate"), bound))
                                                .sortedBy(QStringLiteral("uploaddate"), false));
    });
    return feeds;
}

std::optional<QList<FeedSKU*>> FeedUtils::getFeedSKUs(const QString& feedId) {
    return fetchSKUs(Predicate::equal(kFeedId, feedId));
}

std::optional<QList<FeedSKU*>> FeedUtils::getErrorSKUs(const QString& feedId) {
    const QString errors = QStringLiteral("errors");
    // Two tests because a SKU without errors can look two ways: `errors` never set, or set to an
    // empty text. Both are left out.
    return fetchSKUs(Predicate::equal(kFeedId, feedId) && Predicate::isNotNull(errors) &&
                     Predicate::notEqual(errors, QStringLiteral("")));
}

// The quiet form: a failure is only logged and becomes "", so the caller cannot tell it from a
// feed without a link.
QString FeedUtils::getFeedSTA(const QString& feedId) { return feedSTA(feedId, false).value_or(QStringLiteral("")); }

std::optional<QString> FeedUtils::readFeedSTA(const QString& feedId) { return feedSTA(feedId, true); }

// Three outcomes: the id, "" when the feed was looked up but is missing or unlinked, and nothing
// when it could not be looked up. `show` decides whether a failed fetch is shown or only logged;
// an unavailable store is only logged either way.
std::optional<QString> FeedUtils::feedSTA(const QString& feedId, bool show) {
    std::optional<QString> staid;
    if (!onMainContext([&](StoreContext* context) {
            StoreError error;
            Feed* feed = firstFeed(context, feedId, &error);
            if (!error.isNull()) {
                if (show) {
                    Utilities::LogError_showMsg(error.toString(), true);
                } else {
                    logFetchError(error);
                }
                return;
            }
            // A null or empty `staid` is turned into "", so the optional is always filled once the
            // fetch has succeeded.
            staid = feed && !feed->staid().isEmpty() ? feed->staid() : QStringLiteral("");
        })) {
        logUnavailable();
    }
    return staid;
}

// Unknown counts as not completed here; use readFeedHasBatchCompleted where that difference
// matters.
bool FeedUtils::isFeedHasBatchCompleted(const QString& feedId) { return feedBatchCompleted(feedId, false).value_or(false); }

std::optional<bool> FeedUtils::readFeedHasBatchCompleted(const QString& feedId) { return feedBatchCompleted(feedId, true); }

// Works in two steps, each its own hop to the main context: the feed's batch id through feedSTA,
// then the shipments of that batch.
std::optional<bool> FeedUtils::feedBatchCompleted(const QString& feedId, bool show) {
    const std::optional<QString> staid = feedSTA(feedId, show);
    // feedSTA has already logged or shown the reason, so nothing is reported twice.
    if (!staid) return std::nullopt;
    // An unlinked feed is a definite no; going on would look for shipments whose batch id is
    // empty.
    if (staid->isEmpty()) return false;
    std::optional<bool> completed;
    if (!onMainContext([&](StoreContext* context) {
            StoreError error;
            // Joins across entities: the feed's `staid` is compared with the shipments' `batchid`,
            // not with the feed's own id.
            const QList<Shipments*> shipments = context->fetchObjects<Shipments>(
                Shipments::fetchRequest().where(Predicate::equal(kBatchId, *staid)), &error);
            if (!error.isNull()) {
                if (show) {
                    Utilities::LogError_showMsg(error.toString(), true);
                } else {
                    logFetchError(error);
                }
                return;
            }
            // Set only after a good fetch, so that nothing keeps meaning "unknown". A batch
            // without shipments ends here as false.
            completed = false;
            for (Shipments* shipment : shipments) {
                // One confirmed shipment is enough: with option ids "", "" and "x1" the third
                // makes the answer true.
                if (!shipment->transportationoptionid().isEmpty()) {
                    completed = true;
                    return;
                }
            }
        })) {
        logUnavailable();
    }
    return completed;
}

// ------------------------------------------------------------------ changes

bool FeedUtils::Add_feedtype_status_skucount_items(const QString& feedId, const QString& feedtype,
                                                   const QString& status, std::int32_t skucount, std::int32_t items) {
    bool saved = false;
    const QString marketplaceId = Utilities::getSelectedMarketPlaceID();
    if (!onMainContext([&](StoreContext* context) {
            Feed* feed = insertFeed(context, feedId, feedtype, status, skucount, items, marketplaceId);
            saved = save(context);
            // Not recorded: no later save stores it (a second record after a resend).
            if (!saved) context->rollbackObjects({feed});
        })) {
        logUnavailable();
    }
    return saved;
}

Feed* FeedUtils::insertFeed(StoreContext* context, const QString& feedId, const QString& feedtype,
                            const QString& status, std::int32_t skucount, std::int32_t items,
                            const QString& marketplaceId) {
    // Read once, so that the upload time, the update time and the time in the name are the same
    // instant.
    const QDateTime now = Clock::instance().now();
    Feed* feed = context->insertNewObject<Feed>();
    feed->setBatchid(feedId);
    feed->setFeedtype(feedtype);
    feed->setStatus(status);
    feed->setUploaddate(now);
    feed->setLastupdate(now);
    feed->setFeedname(QStringLiteral("Orvanta (%1)")
                          .arg(QLocale().toString(now.toLocalTime(), QStringLiteral("MM/dd/yyyy HH:mm:ss"))));
    feed->setHaserror(false);
    feed->setSkucount(skucount);
    feed->setItems(items);
    // The processed and successful counts are not set here;
    // updateProcessing_haserror_processed_successful fills them from the report.
    feed->setReadycount(0);
    feed->setListfile(QStringLiteral(""));
    feed->setMarketplaceid(marketplaceId);
    return feed;
}

bool FeedUtils::Update_status_resultFeedDocumentId(const QString& feedId, const QString& status,
                                                   const QString& resultFeedDocumentId, bool show) {
    return changeFeed(
        feedId, true,
        [&](Feed* feed) {
            feed->setStatus(status);
            // Stored as given: a call with an empty document id replaces one stored earlier.
            feed->setResultFeedDocumentId(resultFeedDocumentId);
            feed->setLastupdate(Clock::instance().now());
        },
        show);
}

bool FeedUtils::updateProcessing_haserror_processed_successful(const QString& feedId, bool haserror,
                                                               qint64 processed, qint64 successful) {
    return changeFeed(
        feedId, true,
        [&](Feed* feed) {
            feed->setHaserror(haserror);
            // Passed as a double, which holds whole counts exactly up to 2^53.
            feed->setProcessed(double(processed));
            feed->setSuccessful(successful);
            feed->setLastupdate(Clock::instance().now());
        },
        false);
}

bool FeedUtils::saveFBAFeedSKUs(const QString& feedId) {
    Log::write(QStringLiteral("saveFBAFeedSKUs: %1").arg(feedId));
    bool saved = false;
    if (!onMainContext([&](StoreContext* context) {
            // A failed fetch counts as an empty list.
            const QList<ScanListObject*> rows = context->fetchObjects<ScanListObject>(ScanListObject::fetchRequest());
            for (ScanListObject* row : rows) {
                // Rows already stored for the feed are not looked for, so a second call for the
                // same id adds the whole scan list again. Only the feed id and the SKU are filled
                // in.
                FeedSKU* sku = context->insertNewObject<FeedSKU>();
                sku->setFeedid(feedId);
                sku->setSku(row->mSKU());
            }
            // One save after the loop covers all the rows; it also runs for an empty scan list,
            // whose result is then that of the save.
            saved = save(context);
        })) {
        logUnavailable();
    }
    if (saved) Log::write(QStringLiteral("Data transferred successfully."));
    return saved;
}

bool FeedUtils::linkFeedWithSTA_staid(const QString& feedId, const QString& staid) {
    return changeFeed(feedId, false, [&](Feed* feed) { feed->setStaid(staid); });
}

bool FeedUtils::unlinkFeedsWithSTA(const QString& staid) {
    bool saved = false;
    if (!onMainContext([&](StoreContext* context) {
            StoreError error;
            // Takes all the feeds of the batch rather than the first, since a link left on any of
            // them would still lead to it.
            const QList<Feed*> feeds = context->fetchObjects<Feed>(feedsWhere(kStaId, staid), &error);
            if (!error.isNull()) {
                logFetchError(error);
                return;
            }
            // An invalid QVariant clears the value instead of storing a text; feedSTA then reads
            // the feed as unlinked.
            for (Feed* feed : feeds) feed->setValue(kStaId, QVariant());
            saved = save(context);
        })) {
        logUnavailable();
    }
    return saved;
}

bool FeedUtils::AttatchFile_filename(const QString& feedId, const QString& filename) {
    Log::write(QStringLiteral("AtatchFile to batch %1, file:%2").arg(feedId, filename));
    // For "/lists/may/sent.csv" just "sent.csv" is kept, so the folder cannot be recovered from
    // the feed. A path ending in "/" stores an empty name.
    return changeFeed(feedId, false, [&](Feed* feed) { feed->setListfile(QFileInfo(filename).fileName()); });
}

bool FeedUtils::deleteByID(const QString& feedId) {
    bool deleted = false;
    if (!onMainContext([&](StoreContext* context) {
            StoreError error;
            Feed* feed = firstFeed(context, feedId, &error);
            if (!error.isNull()) {
                logFetchError(error);
                return;
            }
            if (!feed) return;
            context->deleteObject(feed);
            // True means deleted in the context, not yet stored: the caller still has to see to a
            // save.
            deleted = true;
        })) {
        logUnavailable();
    }
    return deleted;
}

Feed* FeedUtils::cloneFeed_newName(Feed* source, const QString& newName, bool saveNow) {
    if (!source) return nullptr;
    Feed* clone = nullptr;
    onMainContext([&](StoreContext* context) {
        const QString base = source->batchid();
        QString newId;
        // Tries the numbers upwards until an id is unused: with "5001-1" taken, a copy of "5001"
        // becomes "5001-2". The suffix is added to the source's whole id, so a copy of "5001-1"
        // becomes "5001-1-1".
        for (qint64 n = 1;; ++n) {
            newId = QStringLiteral("%1-%2").arg(base, QString::number(n));
            if (!getFeed(newId)) break;
        }
        const std::optional<QList<FeedSKU*>> skus = getFeedSKUs(base);

        const QDateTime now = Clock::instance().now();
        // Collects each new object so that a failed save can take back exactly these and leave
        // other pending changes in the context alone.
        QList<StoreObject*> inserted;
        Feed* feed = context->insertNewObject<Feed>();
        inserted << feed;
        feed->setFeedname(newName);
        feed->setBatchid(newId);
        feed->setUploaddate(now);
        feed->setLastupdate(now);
        // Copied by key, without converting the values. The list decides what a copy inherits: a
        // new Feed field is carried over only once it is named here, and the link, the report
        // document and the processed and successful counts are absent on purpose of the contract.
        for (const char* key : {"feedtype", "status", "haserror", "skucount", "readycount", "failedcount", "listfile",
                                "items", "marketplaceid"}) {
            feed->setValue(QLatin1String(key), source->value(QLatin1String(key)));
        }
        for (FeedSKU* sku : skus.value_or(QList<FeedSKU*>())) {
            FeedSKU* copy = context->insertNewObject<FeedSKU>();
            inserted << copy;
            copy->setFeedid(newId);
            // `errors` is not in the list, so the copied SKUs start without any; `lastupdate`
            // keeps the source's time, unlike that of the copied feed.
            for (const char* key : {"sku", "lastupdate", "isdone", "asin", "yourid"}) {
                copy->setValue(QLatin1String(key), sku->value(QLatin1String(key)));
            }
        }
        // With `saveNow` false the save is skipped entirely and the unsaved copy is returned; the
        // caller then owns the save.
        if (!saveNow || save(context)) {
            clone = feed;
        } else {
            // No copy waits for a later save: the seller was told it was not made.
            context->rollbackObjects(inserted);
        }
    });
    return clone;
}

// False covers two cases, a usable answer and a final refusal, so the caller still has to look at
// the status itself.
bool FeedUtils::isPassingFailure(const std::optional<GetFeedResponse>& reply) {
    if (!reply) return true;
    const QString status = reply->processingStatus.value_or(QString());
    // Tested before the HTTP code, so a reply without a status may pass even when its code is a
    // 4xx.
    if (status.isEmpty()) return true;  // a rate limit past the retries, a refused token
    // A status free of the "ERROR:" prefix, in a reply without errors, is a real answer; either
    // sign of failure goes on to the code test.
    if (!status.startsWith(QLatin1String("ERROR:")) && !reply->hasError()) return false;
    // A failed call: final only when the marketplace refused the request itself.
    const int code = reply->httpStatus;
    // 404 gives false (final); 429, 503 and a code of 0 give true (ask again).
    return !(code >= 400 && code <= 499 && code != 429);
}
