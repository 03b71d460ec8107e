/*
 * Keeps a stored record of each listing sent to the marketplace, and settles later which feed, if
 * any, each one made. A record is written with its stage and moved on as the send proceeds; the
 * feed id is added once known. Settling takes the records without a feed id whose request may have
 * gone out, asks the marketplace for feeds of their type, and pairs the two by creation time. A
 * feed that is surely the listing's own is stored together with its id on the record, and a
 * doubtful one is only reported. Store access runs in blocks on the main context, and plain copies
 * of the rows leave them.
 */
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
#include "spapi/SPAPIUpgrade.h"
#include "app/Utilities.h"

#include <QLocale>
#include <QMap>

#include <algorithm>

namespace {

// How far before the earliest send the marketplace is asked from: its clock
// may stand that far behind this machine's, and the list is matched on its
// own clock afterwards.
constexpr qint64 kAskEarlierSeconds = 24 * 3600;
// The latest a create-feed request's feed can have been made after the
// request left: its time-out (300 s; the request is never sent twice) and
// the marketplace's own lag. A feed of the type made later is another
// program's, whatever else is found.
constexpr qint64 kCreateFeedReachMs = 600000;

const QString kListingId = QStringLiteral("listingid");

bool onMainContext(const std::function<void(StoreContext*)>& work) { return AppDelegate::onMainContext(work); }

bool save(StoreContext* context, QString* error) { return AppDelegate::saveWithRetry(context, error); }

ListingSend* findSend(StoreContext* context, const QString& listingId) {
    // The row is used only inside the block that was given the context; code that needs the data
    // afterwards takes a copy through recordOf.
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
    // Splitting an empty text would give a list with one empty SKU, so that case is made an empty
    // list. "A\nB" gives the two SKUs A and B.
    r.skus = row.skus().isEmpty() ? QStringList() : row.skus().split(QLatin1Char('\n'));
    r.skucount = row.skucount();
    r.items = row.items();
    r.feedId = row.feedid();
    r.marketplaceId = row.marketplaceid();
    // A stored number is checked before it becomes a stage; one outside the range reads as
    // CreateFeed. The check relies on CreateFeed being the lowest stage and Upload the highest, so
    // a new stage outside them must widen it.
    const int stage = int(row.stage());
    r.stage = stage >= int(ListingSendRecord::Stage::CreateFeed) && stage <= int(ListingSendRecord::Stage::Upload)
                  ? ListingSendRecord::Stage(stage)
                  : ListingSendRecord::Stage::CreateFeed;
    return r;
}

// A change to the stored record of `listingId`, then a save.
bool changeSend(const QString& listingId, const std::function<void(ListingSend*)>& change, QString* error) {
    bool saved = false;
    // The block captures locals by reference and its result is read right after, so this counts on
    // the work being finished when onMainContext returns. The other store blocks here do the same.
    const bool ran = onMainContext([&](StoreContext* context) {
        ListingSend* row = findSend(context, listingId);
        // A missing record is an error and is not created anew: the change alone would not give a
        // complete record.
        if (!row) {
            if (error) *error = QStringLiteral("The listing %1 is no longer written down").arg(listingId);
            return;
        }
        change(row);
        saved = save(context, error);
    });
    // The block never ran, so it cannot have set a reason itself.
    if (!ran && error) *error = QStringLiteral("the store is not available");
    return saved;
}

// The feed ids a stored feed or a listing other than `except` holds.
QStringList heldFeedIds(const QString& except) {
    QStringList held;
    onMainContext([&](StoreContext* context) {
        for (Feed* feed : context->fetchObjects<Feed>(Feed::fetchRequest())) held << feed->batchid();
        for (ListingSend* send : context->fetchObjects<ListingSend>(ListingSend::fetchRequest())) {
            // A feed id can stand on a listing's record before a Feed row exists for it, so both
            // places count as holding it.
            if (send->listingid() != except && !send->feedid().isEmpty()) held << send->feedid();
        }
    });
    // Rows without an id would otherwise leave empty texts in the list; a null text equals an
    // empty one here, so both go.
    held.removeAll(QString());
    return held;
}

QDateTime createdOf(const FeedListEntry& feed) {
    // A missing or unreadable time gives an invalid date, which madeWithinReach turns down, so
    // such a feed is never matched.
    return QDateTime::fromString(feed.createdTime.value_or(QString()), Qt::ISODateWithMs);
}

// The Feed record and, for an FBA listing, the FeedSKU rows of a feed found
// (each only when none is stored yet) and the feed id on the listing's
// record, in one save: no stop between them can leave the feed held by a
// record while the listing lacks it. False when the save failed (`error`).
bool recordFound(const ListingSendRecord& send, const QString& feedId, const QString& status, QString* error) {
    bool saved = false;
    const bool ran = onMainContext([&](StoreContext* context) {
        // Everything this block inserts or changes, including the listing's existing record, so
        // that a failed save can be undone as a whole.
        QList<StoreObject*> inserted;
        // What is stored already is counted, never guessed: a failed count records nothing.
        StoreError readError;
        // Counting first makes the call repeatable: a feed already stored is not inserted again
        // when the same listing is settled twice.
        const qint64 feeds =
            context->count(Feed::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), feedId)), &readError);
        const qint64 skus = send.isFBA ? context->count(FeedSKU::fetchRequest().where(
                                                            Predicate::equal(QStringLiteral("feedid"), feedId)),
                                                        &readError)
                                       : 0;
        if (!readError.isNull() || feeds < 0 || skus < 0) {
            if (error) *error = readError.isNull() ? QStringLiteral("the stored feeds could not be counted") : readError.toString();
            return;
        }
        if (feeds == 0) {
            // A record without a marketplace takes the one selected now, as the Feed row is given
            // a marketplace in either case.
            inserted << FeedUtils::insertFeed(context, feedId, send.displayName, status, send.skucount, send.items,
                                              send.marketplaceId.isEmpty() ? Utilities::getSelectedMarketPlaceID()
                                                                           : send.marketplaceId);
        }
        // The record may be gone by now; the feed is then stored all the same.
        if (ListingSend* row = findSend(context, send.listingId)) {
            row->setFeedid(feedId);
            inserted << row;
        }
        // One row for each SKU of the send, and none if the feed has any already: three SKUs give
        // three rows the first time and no more the second.
        if (send.isFBA && skus == 0) {
            for (const QString& sku : send.skus) {
                FeedSKU* row = context->insertNewObject<FeedSKU>();
                row->setFeedid(feedId);
                row->setSku(sku);
                inserted << row;
            }
        }
        saved = save(context, error);
        // Not recorded: no later save may store a part of it.
        if (!saved) context->rollbackObjects(inserted);
    });
    if (!ran && error) *error = QStringLiteral("the store is not available");
    return saved;
}

// The client asking about a listing sent to `marketplaceId`: `given` when its
// account is of that marketplace, else one of that marketplace's account
// (nothing when there is none).
std::optional<FeedAPI> clientFor(FeedAPI& given, const QString& marketplaceId) {
    // A record without a marketplace cannot choose an account, so the given client is used as it
    // is.
    if (marketplaceId.isEmpty() || (given.credential && given.credential->marketplaceid == marketplaceId)) return given;
    const CredentialRef account = SPAPIUpgrade::getAccountByMarketplaceId(marketplaceId);
    if (!account) return std::nullopt;
    // The account is set on a copy; the caller's client keeps its own.
    FeedAPI client = given;
    client.credential = account;
    return client;
}

}  // namespace

QString ListingSends::newListingId() { return UtilitiesText::getNewId(); }

bool ListingSends::write(const ListingSendRecord& send, QString* error) {
    bool saved = false;
    const bool ran = onMainContext([&](StoreContext* context) {
        ListingSend* row = context->insertNewObject<ListingSend>();
        row->setListingid(send.listingId);
        // The send time is what feeds are matched against later, so a record must not be stored
        // without one.
        row->setSentat(send.sentAt.isValid() ? send.sentAt : Clock::instance().now());
        row->setFeedtype(send.feedType);
        row->setDisplayname(send.displayName);
        row->setMytype(send.mytype);
        row->setIsfba(send.isFBA);
        row->setIssta(send.isSTA);
        // Joined by line breaks and split at them again in recordOf, so a SKU must not contain
        // one.
        row->setSkus(send.skus.join(QLatin1Char('\n')));
        row->setSkucount(send.skucount);
        row->setItems(send.items);
        row->setFeedid(send.feedId);
        row->setMarketplaceid(send.marketplaceId);
        row->setStage(int(send.stage));
        saved = save(context, error);
        // Not written down: no later save may store it.
        if (!saved) context->rollbackObjects({row});
    });
    if (!ran && error) *error = QStringLiteral("the store is not available");
    return saved;
}

// The stage and, when a valid time is given, the send time change in one save. Without a valid
// time the earlier send time stays, and with it the window in which a feed is looked for.
bool ListingSends::markStage(const QString& listingId, ListingSendRecord::Stage stage, QString* error,
                             const QDateTime& at) {
    return changeSend(
        listingId,
        [&](ListingSend* row) {
            row->setStage(int(stage));
            if (at.isValid()) row->setSentat(at);
        },
        error);
}

// Beyond returning false, a failure is logged with the feed id, so that the id can still be found
// there when the record lacks it.
bool ListingSends::setFeedId(const QString& listingId, const QString& feedId, QString* error) {
    if (changeSend(listingId, [&](ListingSend* row) { row->setFeedid(feedId); }, error)) return true;
    Log::write(QStringLiteral("The feed id %1 of listing %2 was not stored: %3")
                   .arg(feedId, listingId, error ? *error : QString()));
    return false;
}

bool ListingSends::remove(const ListingSendRecord& send) {
    bool removed = false;
    QString error;
    const bool ran = onMainContext([&](StoreContext* context) {
        StoreError readError;
        const QList<ListingSend*> rows = context->fetchObjects<ListingSend>(
            ListingSend::fetchRequest().where(Predicate::equal(kListingId, send.listingId)), &readError);
        // A failed read must not pass for an empty result, which below counts as already removed.
        if (!readError.isNull()) {
            error = readError.toString();
            return;
        }
        QList<StoreObject*> deleted;
        // Deletes every row with this id, not just the first, so that no second one stays
        // standing.
        for (ListingSend* row : rows) {
            context->deleteObject(row);
            deleted << row;
        }
        // Nothing stored under the id is the state asked for, so it is a success and needs no
        // save.
        if (deleted.isEmpty()) {
            removed = true;
            return;
        }
        removed = save(context, &error);
        // Not removed: nothing of it may wait for another save.
        if (!removed) context->rollbackObjects(deleted);
    });
    if (!ran) error = QStringLiteral("the store is not available");
    if (removed) return true;
    // Reached only when the record could not be removed. The user is told as well, since the
    // listing will be checked again although it is settled.
    Log::write(QStringLiteral("The settled listing %1 stays written down: %2").arg(send.listingId, error));
    Utilities::ShowMessage_title_isError(
        QStringLiteral("Orvanta could not save that the listing of %1 item(s) sent on %2 is settled (%3). Nothing "
                       "of it is sent again: Orvanta checks it with Amazon again when it starts and before you list "
                       "again.")
            .arg(send.skucount)
            .arg(sentOnText(send), error),
        QStringLiteral("Listing Not Settled"), true);
    return false;
}

QString ListingSends::sentOnText(const ListingSendRecord& send) {
    return QLocale().toString(send.sentAt.toLocalTime(), QStringLiteral("MM/dd/yyyy HH:mm:ss"));
}

// Only deletes in the caller's context and does not save, so the deletion can go into the same
// save as the caller's other changes.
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
    // Oldest first; the order of records with the same send time is not fixed.
    std::sort(sends.begin(), sends.end(),
              [](const ListingSendRecord& a, const ListingSendRecord& b) { return a.sentAt < b.sentAt; });
    return sends;
}

namespace {
// Whether a feed made at `created` can be the one the listing's create-feed
// request sent at `sentAt` made (the marketplace's clock `offsetMs` ahead).
bool madeWithinReach(const QDateTime& created, const QDateTime& sentAt, qint64 offsetMs) {
    if (!created.isValid()) return false;
    // Both ends are moved onto the marketplace's clock. With that clock 2 s ahead, a send at
    // 10:00:00 reaches feeds made up to 10:10:02; the lower end is further eased by the clock
    // tolerance.
    return created >= sentAt.addMSecs(offsetMs - ListingSends::kClockToleranceMs) &&
           created <= sentAt.addMSecs(offsetMs + kCreateFeedReachMs);
}
}  // namespace

QList<QPair<ListingSendRecord, FeedListEntry>> ListingSends::match(const QList<ListingSendRecord>& sends,
                                                                   const QList<FeedListEntry>& feeds,
                                                                   std::optional<qint64> clockOffsetMs,
                                                                   const QStringList& held) {
    // The newest send chooses first. With sends at 10:00 and 10:05 and a single feed made at
    // 10:05:02, both are within reach; going oldest first would give the feed to the 10:00 send,
    // though the later one is the closer match.
    QList<ListingSendRecord> newestFirst = sends;
    std::sort(newestFirst.begin(), newestFirst.end(),
              [](const ListingSendRecord& a, const ListingSendRecord& b) { return a.sentAt > b.sentAt; });
    QList<QPair<ListingSendRecord, FeedListEntry>> found;
    // Starts with the feeds already held and grows with each match, so that no feed is given to
    // two listings.
    QStringList taken = held;
    for (const ListingSendRecord& send : newestFirst) {
        const FeedListEntry* nearest = nullptr;
        for (const FeedListEntry& feed : feeds) {
            const QString id = feed.feedId.value_or(QString());
            if (id.isEmpty() || taken.contains(id) || feed.feedType.value_or(QString()) != send.feedType) continue;
            const QDateTime created = createdOf(feed);
            if (!madeWithinReach(created, send.sentAt, clockOffsetMs.value_or(0))) continue;
            // Keeps the earliest feed within reach; of two made at the same time the first in the
            // list stays.
            if (nearest && createdOf(*nearest) <= created) continue;
            nearest = &feed;
        }
        if (!nearest) continue;
        // The id is present here, since feeds without one were skipped above.
        taken << *nearest->feedId;
        found.append({send, *nearest});
    }
    return found;
}

// Works in two passes: first the sends without a feed id are looked up in groups, one feed list
// for each marketplace and type; then each send gets exactly one settlement, in the order given.
// Nothing is written to the store until the second pass accepts a feed.
QList<ListingSettlement> ListingSends::settle(FeedAPI& api, const QList<ListingSendRecord>& sends) {
    QList<ListingSettlement> settled;
    // The listings whose create-feed request may have made a feed no reply
    // named are looked for, by marketplace and feed type.
    QMap<QPair<QString, QString>, QList<ListingSendRecord>> unnamed;
    for (const ListingSendRecord& send : sends) {
        // Records that have a feed id, or whose request cannot have made a feed, need no search
        // and are dealt with in the second pass.
        if (send.feedId.isEmpty() && send.feedMayExist()) unnamed[{send.marketplaceId, send.feedType}].append(send);
    }
    QMap<QString, ListingSettlement> foundFor;  // listing id -> its feed, sure or not
    QMap<QString, QString> unreachable;          // listing id -> why
    for (auto it = unnamed.cbegin(); it != unnamed.cend(); ++it) {
        // Without an account nothing can be asked, so the whole group is marked unreachable; it
        // must not look as if no feed was made.
        std::optional<FeedAPI> client = clientFor(api, it.key().first);
        if (!client) {
            for (const ListingSendRecord& send : it.value()) {
                unreachable.insert(send.listingId,
                                   QStringLiteral("no Amazon account of the marketplace %1 is connected").arg(it.key().first));
            }
            continue;
        }
        QDateTime since = it.value().first().sentAt;
        // One request serves the whole group, so it has to reach back to the group's oldest send.
        for (const ListingSendRecord& send : it.value()) since = std::min(since, send.sentAt);
        QString error;
        const std::optional<QList<FeedListEntry>> feeds =
            client->getFeeds_feedType_createdSince(it.key().second, since.addSecs(-kAskEarlierSeconds), &error);
        // No list means that the call failed, which proves nothing about the feeds. An empty list
        // is an answer, and leads to NotMade below.
        if (!feeds) {
            for (const ListingSendRecord& send : it.value()) unreachable.insert(send.listingId, error);
            continue;
        }
        // When the offset is not known, the matching takes it as zero and leans on the clock
        // tolerance alone.
        const std::optional<qint64> offset = client->marketplaceClockOffsetMs();
        // No listing is excepted, so the ids on all records count as held; the sends looked up
        // here have none of their own.
        const QStringList held = heldFeedIds(QString());
        for (const auto& [send, feed] : match(it.value(), *feeds, offset, held)) {
            ListingSettlement s;
            s.feedId = feed.feedId.value_or(QString());
            s.status = feed.processingStatus.value_or(QString());
            s.createdTime = createdOf(feed);
            // Its own only when nothing else can be: the one listing looking,
            // and the one feed of the type made since its send that nothing holds.
            qsizetype candidates = 0;
            for (const FeedListEntry& other : *feeds) {
                const QString id = other.feedId.value_or(QString());
                if (id.isEmpty() || held.contains(id) || other.feedType.value_or(QString()) != send.feedType) continue;
                // Counts all feeds that could be this send's, not just the one matched. One send
                // with two feeds within reach gives 2, and so does not count as sure.
                if (madeWithinReach(createdOf(other), send.sentAt, offset.value_or(0))) ++candidates;
            }
            // Two sends in one group are never sure, even with two feeds within reach: the pairing
            // by time could be the wrong way round.
            s.outcome = it.value().size() == 1 && candidates == 1 ? ListingSettlement::Outcome::Found
                                                                  : ListingSettlement::Outcome::Unconfirmed;
            foundFor.insert(send.listingId, s);
        }
    }

    for (const ListingSendRecord& send : sends) {
        ListingSettlement s;
        s.send = send;
        // Checked before the missing feed below, or a listing that could not be looked up would be
        // reported as NotMade.
        if (unreachable.contains(send.listingId)) {
            s.outcome = ListingSettlement::Outcome::Unreachable;
            s.error = unreachable.value(send.listingId);
            Log::write(QStringLiteral("The listing sent at %1 could not be settled: %2")
                           .arg(send.sentAt.toString(Qt::ISODateWithMs), s.error));
            settled.append(s);
            continue;
        }
        // The search has been answered or was not needed, so the missing feed is now a finding.
        // The log tells the two cases apart.
        if (send.feedId.isEmpty() && !foundFor.contains(send.listingId)) {
            s.outcome = ListingSettlement::Outcome::NotMade;
            Log::write(send.feedMayExist()
                           ? QStringLiteral("No feed of the listing sent at %1 was made")
                                 .arg(send.sentAt.toString(Qt::ISODateWithMs))
                           : QStringLiteral("The listing written at %1 stopped before its create-feed request (stage %2)")
                                 .arg(send.sentAt.toString(Qt::ISODateWithMs))
                                 .arg(int(send.stage)));
            settled.append(s);
            continue;
        }
        if (!send.feedId.isEmpty()) {
            s.feedId = send.feedId;
            // Its status; a failed call leaves it empty, to be asked again
            // as any stored feed's is.
            std::optional<FeedAPI> client = clientFor(api, send.marketplaceId);
            // The feed id is known already, so neither a missing account nor a failed call stops
            // the listing from being accepted; only the status stays empty.
            const std::optional<GetFeedResponse> reply = client ? client->getFeed(send.feedId) : std::nullopt;
            if (reply && !reply->hasError() && !reply->processingStatus.value_or(QString()).startsWith(QLatin1String("ERROR"))) {
                s.status = reply->processingStatus.value_or(QString());
            }
        } else {
            const ListingSettlement& found = foundFor[send.listingId];
            s.feedId = found.feedId;
            s.status = found.status;
            s.createdTime = found.createdTime;
            // A doubtful match is returned with the feed's details but does not go through accept,
            // so the store keeps the listing without a feed id.
            if (found.outcome == ListingSettlement::Outcome::Unconfirmed) {
                s.outcome = ListingSettlement::Outcome::Unconfirmed;
                Log::write(QStringLiteral("The listing sent at %1 may have made feed %2 (%3); another may have too")
                               .arg(send.sentAt.toString(Qt::ISODateWithMs), s.feedId, s.status));
                settled.append(s);
                continue;
            }
        }
        Log::write(QStringLiteral("The listing sent at %1 made feed %2 (%3)")
                       .arg(send.sentAt.toString(Qt::ISODateWithMs), s.feedId, s.status));
        // The outcome is set by accept, as the feed counts as found only once it is recorded.
        settled.append(accept(s));
    }
    return settled;
}

// Records the feed named in the settlement and returns a copy with the outcome: Found when the
// save went through, else Unreachable with the reason. Needs the send and the feed id to be filled
// in; the status may be empty.
ListingSettlement ListingSends::accept(const ListingSettlement& found) {
    ListingSettlement s = found;
    QString error;
    if (!recordFound(s.send, s.feedId, s.status, &error)) {
        // The listing stays written down for the next settlement.
        s.outcome = ListingSettlement::Outcome::Unreachable;
        s.error = QStringLiteral("The feed %1 was found but could not be recorded: %2").arg(s.feedId, error);
        Log::write(s.error);
        return s;
    }
    // Set only after the save, so that the returned record carries the feed id just when the store
    // has taken it.
    s.send.feedId = s.feedId;
    s.outcome = ListingSettlement::Outcome::Found;
    return s;
}
