#include "feeds/ListingSends.h"

#include "app/AppDelegate.h"
#include "app/UtilitiesText.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "app/store/StoreError.h"
#include "feeds/FeedAPI.h"
#include "feeds/FeedUtils.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <QMap>

#include <algorithm>

namespace {

constexpr qint64 kSaveRetries = 3;
constexpr double kSaveDelaySeconds = 1.0;
// How far before the earliest send the marketplace is asked from: its clock
// may stand that far behind this machine's, and the list is matched on its
// own clock afterwards.
constexpr qint64 kAskEarlierSeconds = 24 * 3600;

const QString kListingId = QStringLiteral("listingid");

bool onMainContext(const std::function<void(StoreContext*)>& work) { return AppDelegate::onMainContext(work); }

bool save(StoreContext* context, QString* error) {
    StoreError failure;
    if (context->saveWithRetry_maxRetries_delay(&failure, kSaveRetries, kSaveDelaySeconds)) return true;
    if (error) *error = failure.toString();
    Log::write(QStringLiteral("Save error, %1").arg(failure.toString()));
    return false;
}

ListingSend* findSend(StoreContext* context, const QString& listingId) {
    const QList<ListingSend*> rows =
        context->fetchObjects<ListingSend>(ListingSend::fetchRequest().where(Predicate::equal(kListingId, listingId)));
    return rows.isEmpty() ? nullptr : rows.first();
}

ListingSendRecord recordOf(const ListingSend& row) {
    ListingSendRecord r;
    r.listingId = row.listingid();
    r.sentAt = row.sentat();
    r.feedType = row.feedtype();
    r.displayName = row.displayname();
    r.mytype = row.mytype();
    r.isFBA = row.isfba();
    r.isSTA = row.issta();
    r.skus = row.skus().isEmpty() ? QStringList() : row.skus().split(QLatin1Char('\n'));
    r.skucount = row.skucount();
    r.items = row.items();
    r.feedId = row.feedid();
    r.marketplaceId = row.marketplaceid();
    return r;
}

// A change to the stored record of `listingId`, then a save.
bool changeSend(const QString& listingId, const std::function<void(ListingSend*)>& change, QString* error) {
    bool saved = false;
    const bool ran = onMainContext([&](StoreContext* context) {
        ListingSend* row = findSend(context, listingId);
        if (!row) {
            if (error) *error = QStringLiteral("The listing %1 is no longer written down").arg(listingId);
            return;
        }
        change(row);
        saved = save(context, error);
    });
    if (!ran && error) *error = QStringLiteral("the store is not available");
    return saved;
}

// The feed ids a stored feed or a listing other than `except` holds.
QStringList heldFeedIds(const QString& except) {
    QStringList held;
    onMainContext([&](StoreContext* context) {
        for (Feed* feed : context->fetchObjects<Feed>(Feed::fetchRequest())) held << feed->batchid();
        for (ListingSend* send : context->fetchObjects<ListingSend>(ListingSend::fetchRequest())) {
            if (send->listingid() != except && !send->feedid().isEmpty()) held << send->feedid();
        }
    });
    held.removeAll(QString());
    return held;
}

QDateTime createdOf(const FeedListEntry& feed) {
    return QDateTime::fromString(feed.createdTime.value_or(QString()), Qt::ISODateWithMs);
}

// The Feed record and, for an FBA listing, the FeedSKU rows of a feed found,
// each only when none is stored yet. False when the Feed record could not be stored.
bool recordFound(const ListingSendRecord& send, const QString& feedId, const QString& status) {
    if (!FeedUtils::getFeed(feedId) &&
        !FeedAPI::saveFeed_feedtype_status_skucount_items(feedId, send.displayName, status, send.skucount, send.items)) {
        return false;
    }
    ListingSends::setFeedId(send.listingId, feedId);
    if (!send.isFBA) return true;
    onMainContext([&](StoreContext* context) {
        const qsizetype stored = context->count(FeedSKU::fetchRequest().where(Predicate::equal(QStringLiteral("feedid"), feedId)));
        if (stored > 0) return;
        for (const QString& sku : send.skus) {
            FeedSKU* row = context->insertNewObject<FeedSKU>();
            row->setFeedid(feedId);
            row->setSku(sku);
        }
        save(context, nullptr);
    });
    return true;
}

}  // namespace

QString ListingSends::newListingId() { return UtilitiesText::getNewId(); }

bool ListingSends::write(const ListingSendRecord& send, QString* error) {
    bool saved = false;
    const bool ran = onMainContext([&](StoreContext* context) {
        ListingSend* row = context->insertNewObject<ListingSend>();
        row->setListingid(send.listingId);
        row->setSentat(send.sentAt.isValid() ? send.sentAt : Clock::instance().now());
        row->setFeedtype(send.feedType);
        row->setDisplayname(send.displayName);
        row->setMytype(send.mytype);
        row->setIsfba(send.isFBA);
        row->setIssta(send.isSTA);
        row->setSkus(send.skus.join(QLatin1Char('\n')));
        row->setSkucount(send.skucount);
        row->setItems(send.items);
        row->setFeedid(send.feedId);
        row->setMarketplaceid(send.marketplaceId);
        saved = save(context, error);
        // Not written down: no later save may store it.
        if (!saved) context->rollbackObjects({row});
    });
    if (!ran && error) *error = QStringLiteral("the store is not available");
    return saved;
}

bool ListingSends::stampSend(const QString& listingId, const QDateTime& at, QString* error) {
    return changeSend(listingId, [&](ListingSend* row) { row->setSentat(at); }, error);
}

bool ListingSends::setFeedId(const QString& listingId, const QString& feedId) {
    QString error;
    if (changeSend(listingId, [&](ListingSend* row) { row->setFeedid(feedId); }, &error)) return true;
    Log::write(QStringLiteral("The feed id %1 of listing %2 was not stored: %3").arg(feedId, listingId, error));
    return false;
}

bool ListingSends::remove(const QString& listingId) {
    bool saved = false;
    onMainContext([&](StoreContext* context) {
        deleteIn(context, listingId);
        saved = save(context, nullptr);
    });
    return saved;
}

void ListingSends::deleteIn(StoreContext* context, const QString& listingId) {
    if (!context || listingId.isEmpty()) return;
    for (ListingSend* row : context->fetchObjects<ListingSend>(
             ListingSend::fetchRequest().where(Predicate::equal(kListingId, listingId)))) {
        context->deleteObject(row);
    }
}

QList<ListingSendRecord> ListingSends::standing() {
    QList<ListingSendRecord> sends;
    onMainContext([&](StoreContext* context) {
        for (ListingSend* row : context->fetchObjects<ListingSend>(ListingSend::fetchRequest())) {
            sends.append(recordOf(*row));
        }
    });
    std::sort(sends.begin(), sends.end(),
              [](const ListingSendRecord& a, const ListingSendRecord& b) { return a.sentAt < b.sentAt; });
    return sends;
}

QList<QPair<ListingSendRecord, FeedListEntry>> ListingSends::match(const QList<ListingSendRecord>& sends,
                                                                   const QList<FeedListEntry>& feeds,
                                                                   std::optional<qint64> clockOffsetMs,
                                                                   const QStringList& held) {
    QList<ListingSendRecord> newestFirst = sends;
    std::sort(newestFirst.begin(), newestFirst.end(),
              [](const ListingSendRecord& a, const ListingSendRecord& b) { return a.sentAt > b.sentAt; });
    QList<QPair<ListingSendRecord, FeedListEntry>> found;
    QStringList taken = held;
    for (const ListingSendRecord& send : newestFirst) {
        const QDateTime earliest = send.sentAt.addMSecs(clockOffsetMs.value_or(0) - kClockToleranceMs);
        const FeedListEntry* nearest = nullptr;
        for (const FeedListEntry& feed : feeds) {
            const QString id = feed.feedId.value_or(QString());
            if (id.isEmpty() || taken.contains(id) || feed.feedType.value_or(QString()) != send.feedType) continue;
            const QDateTime created = createdOf(feed);
            if (!created.isValid() || created < earliest) continue;
            if (nearest && createdOf(*nearest) <= created) continue;
            nearest = &feed;
        }
        if (!nearest) continue;
        taken << *nearest->feedId;
        found.append({send, *nearest});
    }
    return found;
}

QList<ListingSettlement> ListingSends::settle(FeedAPI& api, const QList<ListingSendRecord>& sends) {
    QList<ListingSettlement> settled;
    // The listings whose feed no reply named are looked for, by feed type.
    QMap<QString, QList<ListingSendRecord>> unnamed;
    for (const ListingSendRecord& send : sends) {
        if (send.feedId.isEmpty()) unnamed[send.feedType].append(send);
    }
    QMap<QString, FeedListEntry> foundFor;   // listing id -> its feed
    QMap<QString, QString> unreachable;      // listing id -> why
    for (auto it = unnamed.cbegin(); it != unnamed.cend(); ++it) {
        QDateTime since = it.value().first().sentAt;
        for (const ListingSendRecord& send : it.value()) since = std::min(since, send.sentAt);
        QString error;
        const std::optional<QList<FeedListEntry>> feeds =
            api.getFeeds_feedType_createdSince(it.key(), since.addSecs(-kAskEarlierSeconds), &error);
        if (!feeds) {
            for (const ListingSendRecord& send : it.value()) unreachable.insert(send.listingId, error);
            continue;
        }
        const std::optional<qint64> offset = api.marketplaceClockOffsetMs();
        QStringList held = heldFeedIds(QString());
        for (const auto& [send, feed] : match(it.value(), *feeds, offset, held)) {
            foundFor.insert(send.listingId, feed);
        }
    }

    for (const ListingSendRecord& send : sends) {
        ListingSettlement s;
        s.send = send;
        if (unreachable.contains(send.listingId)) {
            s.outcome = ListingSettlement::Outcome::Unreachable;
            s.error = unreachable.value(send.listingId);
            Log::write(QStringLiteral("The listing sent at %1 could not be settled: %2")
                           .arg(send.sentAt.toString(Qt::ISODateWithMs), s.error));
            settled.append(s);
            continue;
        }
        if (send.feedId.isEmpty() && !foundFor.contains(send.listingId)) {
            s.outcome = ListingSettlement::Outcome::NotMade;
            Log::write(QStringLiteral("No feed of the listing sent at %1 was made")
                           .arg(send.sentAt.toString(Qt::ISODateWithMs)));
            settled.append(s);
            continue;
        }
        if (!send.feedId.isEmpty()) {
            s.feedId = send.feedId;
            // Its status; a failed call leaves it empty, to be asked again
            // as any stored feed's is.
            const std::optional<GetFeedResponse> reply = api.getFeed(send.feedId);
            if (reply && !reply->hasError() && !reply->processingStatus.value_or(QString()).startsWith(QLatin1String("ERROR"))) {
                s.status = reply->processingStatus.value_or(QString());
            }
        } else {
            const FeedListEntry& feed = foundFor[send.listingId];
            s.feedId = feed.feedId.value_or(QString());
            s.status = feed.processingStatus.value_or(QString());
        }
        Log::write(QStringLiteral("The listing sent at %1 made feed %2 (%3)")
                       .arg(send.sentAt.toString(Qt::ISODateWithMs), s.feedId, s.status));
        if (!recordFound(send, s.feedId, s.status)) {
            // Its record could not be stored (that was shown): the listing
            // stays written down, with the feed id, for the next settlement.
            ListingSends::setFeedId(send.listingId, s.feedId);
            s.outcome = ListingSettlement::Outcome::Unreachable;
            s.error = QStringLiteral("The feed %1 was found but could not be recorded").arg(s.feedId);
            settled.append(s);
            continue;
        }
        s.outcome = ListingSettlement::Outcome::Found;
        settled.append(s);
    }
    return settled;
}
