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
// program never saw. Its feed is the one the reply named or, when no reply
// named one, the feed of that type the marketplace lists as made at or after
// the send (on the marketplace's clock: the send moment moved by how far the
// marketplace's Date header stands from this machine's clock, less a few
// seconds of tolerance) that no stored feed and no other listing holds.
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
};

// What the marketplace says of one listing written down.
struct ListingSettlement {
    enum class Outcome {
        Found,        // the feed exists: `feedId`, its `status`; it is recorded (Feed, FeedSKU rows)
        NotMade,      // the marketplace lists no feed of it: nothing was made
        Unreachable,  // the marketplace could not be asked (`error`): the listing stays written down
    };
    ListingSendRecord send;
    Outcome outcome = Outcome::Unreachable;
    QString feedId;
    QString status;
    QString error;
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
// The send moment of a listing, stored just before its request leaves.
bool stampSend(const QString& listingId, const QDateTime& at, QString* error);
// The feed id of a listing, stored the moment a reply names it.
bool setFeedId(const QString& listingId, const QString& feedId);
// Removes the record and saves (settled: nothing was made, or it was followed).
bool remove(const QString& listingId);
// Marks the record of `listingId` deleted in `context` without saving: the
// caller's save takes it off together with the rows. GUI thread.
void deleteIn(StoreContext* context, const QString& listingId);
// Every listing written down and not settled, oldest send first.
QList<ListingSendRecord> standing();

// Settles `sends` from the marketplace (blocks; not on the GUI thread): a
// known feed id is asked for its status, the others are looked for among
// the seller's feeds of their type. A feed found is recorded as any sent
// feed is (the Feed record when none holds its id, FeedSKU rows of an FBA
// listing when it has none) and its id stored on the listing. One answer per send.
QList<ListingSettlement> settle(FeedAPI& api, const QList<ListingSendRecord>& sends);

// Which of `feeds` (the marketplace's list) each of `sends` made: the
// newest send first, each the feed made nearest after its send that no other
// send took and `held` does not name. `clockOffsetMs`: how far the
// marketplace's clock stood ahead of this machine's (nothing: not known).
QList<QPair<ListingSendRecord, FeedListEntry>> match(const QList<ListingSendRecord>& sends,
                                                     const QList<FeedListEntry>& feeds,
                                                     std::optional<qint64> clockOffsetMs, const QStringList& held);

}  // namespace ListingSends
