#pragma once
// The listings of the scan list written down before their feed is sent
// (ListingSend records), and how one that a crash, a kill or a lost reply left
// unsettled is settled from the marketplace.
//
// A listing is written down (its SKUs, the marketplace's feed type, the kind
// of listing and the send moment) before the create-feed request leaves; its
// feed id is stored the moment a reply names it; and the record leaves the
// store in the same save that takes the listed rows off the scan list. A
// record found at start-up therefore belongs to a listing whose end this
// program never saw. The record says how far its requests got: one whose
// create-feed request never left made no feed. Its feed is the one the reply
// named or, when no reply named one, a feed of that type the marketplace
// lists as made at or after the send (on the marketplace's clock: the send
// moment moved by how far the marketplace's Date header stands from this
// machine's clock, less a few seconds of tolerance) that no stored feed and
// no other listing holds; the seller decides when another program may have
// made it.
//
//   // background thread
//   FeedAPI api = FeedAPI::InitUsingDefaultAccount();
//   const QList<ListingSettlement> settled = ListingSends::settle(api, ListingSends::standing());
//
// The store is used on the GUI thread: every call hops there and waits
// (Dispatch::syncMain), so each may be made from any thread.
#include "feeds/FeedModels.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class FeedAPI;
class StoreContext;

// A listing written down before its feed is sent.
struct ListingSendRecord {
    // How far the listing's requests got: the request named is the last one
    // that may have left. Only a create-feed request can make a feed.
    enum class Stage {
        CreateFeed = 0,          // the create-feed request may have left (also a record of an older run)
        Written = 1,             // nothing sent yet
        CreateDocument = 2,      // the create-feed-document request may have left
        Upload = 3,              // the document was made; the file's upload may have left
    };
    QString listingId;
    QDateTime sentAt;     // when the create-feed request left (this machine's clock)
    QString feedType;     // the marketplace's feed type ("JSON_LISTINGS_FEED")
    QString displayName;  // the stored feed's type ("List Fulfilled by Amazon", ...)
    QString mytype;       // "FBA", "STA" or "MF"
    bool isFBA = false;
    bool isSTA = false;
    QStringList skus;     // the SKUs of the rows sent, in display order
    std::int32_t skucount = 0;
    std::int32_t items = 0;
    QString feedId;       // empty until a reply or the marketplace names it
    QString marketplaceId;
    Stage stage = Stage::CreateFeed;

    // False while no create-feed request of it can have left: no feed of it exists.
    bool feedMayExist() const { return stage == Stage::CreateFeed || !feedId.isEmpty(); }
};

// What the marketplace says of one listing written down.
struct ListingSettlement {
    enum class Outcome {
        Found,        // the feed exists: `feedId`, its `status`; it is recorded (Feed, FeedSKU rows)
        NotMade,      // no create-feed request left, or the marketplace lists no feed of it: nothing was made
        Unreachable,  // the marketplace could not be asked (`error`): the listing stays written down
        // A feed of its type made since the send (`feedId`, `status`,
        // `createdTime`) that another program may have made as well: nothing
        // is recorded until the seller takes it (accept()).
        Unconfirmed,
    };
    ListingSendRecord send;
    Outcome outcome = Outcome::Unreachable;
    QString feedId;
    QString status;
    QString error;
    QDateTime createdTime;  // an unconfirmed feed's, on the marketplace's clock
};

namespace ListingSends {

// How much earlier than the corrected send moment a feed may be dated and
// still be the listing's: the header and the feed's time are given in whole
// seconds, and the header is stamped before the reply travels.
constexpr qint64 kClockToleranceMs = 5000;

// A new listing id.
QString newListingId();

// Stores the record (sentAt set to now when invalid). False when the save
// failed: `error` says why, and nothing may be sent.
bool write(const ListingSendRecord& send, QString* error);
// How far the listing's requests got, stored just before the request named
// leaves (false: not stored, `error` says why, and it must not be sent). The
// create-feed stage stores the send moment `at` with it.
bool markStage(const QString& listingId, ListingSendRecord::Stage stage, QString* error,
               const QDateTime& at = QDateTime());
// The feed id of a listing, stored the moment a reply names it (false: not
// stored, `error` says why; the submission must stop before anything stored
// holds the id, or the next start's search passes the feed by).
bool setFeedId(const QString& listingId, const QString& feedId, QString* error);
// Takes the record of a listing settled with no feed of its own to follow
// (nothing was made, the marketplace refused its feed, the seller did not
// take the feed found) off the store, saved. A failed save leaves the record
// as it is stored, with nothing of its removal waiting in the store's
// context for a later save, and the seller is told (false): the listing is
// settled again at the next start and before the next List, which never
// sends it again.
[[nodiscard]] bool remove(const ListingSendRecord& send);
// The moment a listing was sent, as the seller reads it.
QString sentOnText(const ListingSendRecord& send);
// Marks the record of `listingId` deleted in `context` without saving: the
// caller's save takes it off together with the rows. GUI thread.
void deleteIn(StoreContext* context, const QString& listingId);
// Every listing written down and not settled, oldest send first.
QList<ListingSendRecord> standing();

// Settles `sends` from the marketplace each was sent to (blocks; not on the
// GUI thread; `api` serves the sends of its own account's marketplace, an
// account of the record's marketplace the others): a known feed id is asked
// for its status; a listing whose create-feed request never left was not
// made, without asking; the others are looked for among the seller's feeds
// of their type made since the send. A feed found by type and time is the
// listing's own only when it is the one feed that can be (the only feed of
// the type made since the send that nothing stored holds, for the only
// listing looking); otherwise it is Unconfirmed, for the seller to decide. A
// feed found is recorded as any sent feed is (the Feed record when none
// holds its id, FeedSKU rows of an FBA listing when it has none) together
// with its id on the listing, in one save. One answer per send.
QList<ListingSettlement> settle(FeedAPI& api, const QList<ListingSendRecord>& sends);
// An unconfirmed feed the seller took as the listing's: recorded as settle()
// records a feed found (Found), or Unreachable when the save failed (`error`).
ListingSettlement accept(const ListingSettlement& unconfirmed);

// Which of `feeds` (the marketplace's list) each of `sends` made: the
// newest send first, each the feed made nearest after its send, while its
// create-feed request could still have made it (ten minutes), that no other
// send took and `held` does not name. `clockOffsetMs`: how far the
// marketplace's clock stood ahead of this machine's (nothing: not known).
QList<QPair<ListingSendRecord, FeedListEntry>> match(const QList<ListingSendRecord>& sends,
                                                     const QList<FeedListEntry>& feeds,
                                                     std::optional<qint64> clockOffsetMs, const QStringList& held);

}  // namespace ListingSends
