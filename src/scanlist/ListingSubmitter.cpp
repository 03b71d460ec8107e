// The listing submission on the background-job type.
//
// Threads. The GUI thread reads the rows (ListingFeedRow::snapshot) before
// the work moves to the background queue; no store object crosses over. The
// submission hops back to the GUI thread in this order: status texts
// (queued); on failure the end of the busy state (queued) and then the two
// alerts (each a synchronous hop); on success the FeedSKU recording (queued)
// and then the completion (synchronous). The main queue runs them in that
// order, so the FeedSKU rows are made from the stored rows before the
// completion deletes them.
#include "scanlist/ListingSubmitter.h"

#include "app/Utilities.h"
#include "feeds/FeedAPI.h"
#include "feeds/FeedUtils.h"
#include "feeds/ListingFeedUtils.h"
#include "feeds/ListingSends.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <QFile>
#include <QLocale>

#include <exception>

namespace {

const QString kFBADisplayName = QStringLiteral("List Fulfilled by Amazon");
const QString kMerchantDisplayName = QStringLiteral("List Fulfilled by Merchant");

// A step for the host: through the cycle (only while the owner lives), or
// straight to the GUI thread when the submission runs outside its job.
void toHost(const BackgroundJob::Cycle* cycle, const std::function<void()>& step) {
    if (cycle) cycle->toOwner(step);
    else Dispatch::syncMain(step);
}

void postToHost(const BackgroundJob::Cycle* cycle, std::function<void()> step) {
    if (cycle) cycle->postToOwner(std::move(step));
    else Dispatch::asyncMain(std::move(step));
}

// A listing that could not be written down is not sent.
QString notWrittenText(const QString& why) {
    return QStringLiteral("The listing could not be saved before sending, so nothing was sent to Amazon: %1").arg(why);
}

// A listing sent whose feed id could not be stored: the next settlement
// finds its feed among the marketplace's.
QString notKeptText(const QString& feedId, const QString& why) {
    return QStringLiteral("The listing was sent to Amazon (feed %1), but Orvanta could not save that it was sent: %2. "
                          "The items stay in your list and are not sent again: Orvanta asks Amazon about this listing "
                          "when it starts and before you list again.")
        .arg(feedId, why);
}

}  // namespace

QString unsettledText(const ListingSendRecord& send, const QString& why) {
    return QStringLiteral("Orvanta could not learn from Amazon whether the listing of %1 item(s) sent on %2 was "
                          "received (%3). The items stay in your list and are not sent again until Amazon answers; "
                          "Orvanta asks again when you list them.")
        .arg(send.skucount)
        .arg(ListingSends::sentOnText(send), why);
}

QString notMadeText(const ListingSendRecord& send) {
    return QStringLiteral("The listing of %1 item(s) sent on %2 did not reach Amazon: no feed was made. The items "
                          "are still in your list; list them again when you are ready.")
        .arg(send.skucount)
        .arg(ListingSends::sentOnText(send));
}

QString unconfirmedText(const ListingSettlement& unconfirmed) {
    const QString format = QStringLiteral("MM/dd/yyyy HH:mm:ss");
    return QStringLiteral("Amazon lists a listings feed (%1) made on %2, after the listing of %3 item(s) sent on %4. "
                          "Orvanta cannot tell whether it is that listing: another program may have made it.\n\nIs "
                          "this feed your listing? Yes takes it as sent and the items leave your list. No keeps the "
                          "items in your list to list them again.")
        .arg(unconfirmed.feedId,
             unconfirmed.createdTime.isValid() ? QLocale().toString(unconfirmed.createdTime.toLocalTime(), format)
                                               : QStringLiteral("an unknown date"))
        .arg(unconfirmed.send.skucount)
        .arg(ListingSends::sentOnText(unconfirmed.send));
}

ListingSettlement askSellerAboutFeed(const ListingSettlement& unconfirmed) {
    const long long answer =
        Utilities::AskYesNo_title_isWarning(unconfirmedText(unconfirmed), QStringLiteral("Listing Feed Found"), true);
    if (answer == 1000) {
        Log::write(QStringLiteral("The seller took feed %1 as the listing sent at %2")
                       .arg(unconfirmed.feedId, unconfirmed.send.sentAt.toString(Qt::ISODateWithMs)));
        return ListingSends::accept(unconfirmed);
    }
    Log::write(QStringLiteral("The seller did not take feed %1 as the listing sent at %2")
                   .arg(unconfirmed.feedId, unconfirmed.send.sentAt.toString(Qt::ISODateWithMs)));
    // Settled as not made: the caller takes its record off (ListingSends::remove).
    ListingSettlement notTaken = unconfirmed;
    notTaken.outcome = ListingSettlement::Outcome::NotMade;
    notTaken.feedId.clear();
    return notTaken;
}

ListingSubmitter::ListingSubmitter(ListingSubmissionHost& host)
    : m_host(host), m_job({QStringLiteral("listing submission"), std::chrono::milliseconds(0), kStopBoundMs, {}}) {}

ListingSubmitter::~ListingSubmitter() = default;  // the job stops and joins

bool ListingSubmitter::start(bool isFBA, bool isSTA, const QString& mytype, const QList<ListingFeedRow>& rows,
                             const QString& givenId) {
    // The host is used only in steps that run on the GUI thread while this
    // submission (and so its owner) is there.
    ListingSubmissionHost* host = &m_host;
    const QString listingId = givenId.isEmpty() ? ListingSends::newListingId() : givenId;
    return m_job.run([host, isFBA, isSTA, mytype, rows, listingId](BackgroundJob::Cycle& cycle) {
        try {
            const QString feedId = performListing_isFBA_mytype(host, &cycle, isFBA, mytype, rows, listingId);
            if (!feedId.isEmpty()) cycle.toOwner([host, isFBA, isSTA, feedId] { host->completeListing(isFBA, isSTA, feedId); });
        } catch (const std::exception& e) {
            Utilities::LogException_showMsg(e, true);
            cycle.toOwner([host] { host->endListingBusyState(); });
        }
    });
}

bool ListingSubmitter::settle() {
    ListingSubmissionHost* host = &m_host;
    return m_job.run([host](BackgroundJob::Cycle& cycle) {
        QList<ListingSettlement> settled;
        try {
            const QList<ListingSendRecord> sends = ListingSends::standing();
            if (!sends.isEmpty()) {
                FeedAPI api = FeedAPI::InitUsingDefaultAccount();
                settled = ListingSends::settle(api, sends);
            }
        } catch (const std::exception& e) {
            Utilities::LogException_showMsg(e, true);
        }
        cycle.toOwner([host, settled] { host->listingsSettled(settled); });
    });
}

bool ListingSubmitter::waitForFinalStep(int timeoutMs) {
    if (m_job.join(timeoutMs)) return true;
    Log::write(QStringLiteral("A listing was still running after %1 ms").arg(timeoutMs));
    return false;
}

QString ListingSubmitter::performListing_isFBA_mytype(ListingSubmissionHost* host, const BackgroundJob::Cycle* cycle,
                                                       bool isFBA, const QString& mytype,
                                                       const QList<ListingFeedRow>& rows, const QString& givenId) {
    auto status = [host, cycle](const QString& text) {
        postToHost(cycle, [host, text] { host->showProgressMessage(text); });
    };
    auto endBusy = [host, cycle] { postToHost(cycle, [host] { host->endListingBusyState(); }); };

    // 1. The European number-format warning, on the GUI thread; the submission waits for it.
    toHost(cycle, [host] { host->showWarningEUNumberFormat(); });

    // 2.-3. The feed file.
    const QString channel = Utilities::getFulfillBy(isFBA);
    const QString displayName = isFBA ? kFBADisplayName : kMerchantDisplayName;
    const QString path = Utilities::BuildSentFile(Utilities::getSentFileWithoutPath());
    const OVCreateListingFeedResult feed = ListingFeedUtils::GetListingFeed_fulfillby_data(path, channel, rows);

    // 4. Nothing to send, or the file could not be made (the builder said why):
    //    the screen is free again and the list stays.
    if (feed.skucount == 0 || !feed.status) {
        Log::write(QStringLiteral("Listing feed not sent: %1").arg(feed.error.isEmpty() ? QStringLiteral("no rows")
                                                                                     : feed.error));
        endBusy();
        return QString();
    }

    // 5. The listing is written down before anything of it is sent, so that
    //    a crash or a kill at any later moment leaves what the marketplace
    //    may have received; without the record nothing is sent.
    ListingSendRecord send;
    send.listingId = givenId.isEmpty() ? ListingSends::newListingId() : givenId;
    send.sentAt = Clock::instance().now();
    send.feedType = QStringLiteral("JSON_LISTINGS_FEED");
    send.displayName = displayName;
    send.mytype = mytype;
    send.isFBA = isFBA;
    send.isSTA = mytype == QLatin1String("STA");
    for (const ListingFeedRow& row : rows) send.skus << row.mSKU;
    send.skucount = feed.skucount;
    send.items = feed.items;
    send.marketplaceId = Utilities::getSelectedMarketPlaceID();
    send.stage = ListingSendRecord::Stage::Written;
    QString notWritten;
    if (!ListingSends::write(send, &notWritten)) {
        endBusy();
        Utilities::ShowMessage_title_isError(notWrittenText(notWritten), QStringLiteral("Sending Data"), true);
        return QString();
    }

    // 6.-7. The submission; it records the Feed row. How far it got is
    //    stored before each request leaves (the send moment again with the
    //    create-feed request), and the feed id the moment the reply names it.
    status(QStringLiteral("Waiting for Amazon to upload file ..."));
    FeedAPI api = FeedAPI::InitUsingDefaultAccount();
    const QString listingId = send.listingId;
    const auto mark = [listingId](ListingSendRecord::Stage stage, const QDateTime& at, QString* error) {
        QString why;
        if (ListingSends::markStage(listingId, stage, &why, at)) return true;
        *error = notWrittenText(why);
        return false;
    };
    api.beforeDocumentStep = [mark](FeedAPI::DocumentStep step, QString* error) {
        return mark(step == FeedAPI::DocumentStep::Create ? ListingSendRecord::Stage::CreateDocument
                                                          : ListingSendRecord::Stage::Upload,
                    QDateTime(), error);
    };
    api.beforeCreateFeed = [mark](QString* error) {
        return mark(ListingSendRecord::Stage::CreateFeed, Clock::instance().now(), error);
    };
    api.feedNamed = [listingId](const QString& feedId, QString* error) {
        QString why;
        if (ListingSends::setFeedId(listingId, feedId, &why)) return true;
        *error = notKeptText(feedId, why);
        return false;
    };
    SyncResponse response = api.Sync_TEMPLETE_TYPE_CONTENT_TYPE_waitForListed_feedType_skucount_mytype_items(
        path, QStringLiteral("JSON_LISTINGS_FEED"), QStringLiteral("application/json"), false, displayName,
        feed.skucount, mytype, feed.items);

    // A create-feed request whose reply said nothing of the feed: the
    // marketplace's list of feeds tells whether it was made. A feed found is
    // this listing's (recorded with its FeedSKU rows by the settlement); the
    // request is never sent again.
    bool skusRecorded = false;
    if (response.createOutcomeUnknown) {
        QList<ListingSendRecord> standing;
        for (const ListingSendRecord& s : ListingSends::standing()) {
            if (s.listingId == listingId) standing << s;
        }
        QList<ListingSettlement> settled = ListingSends::settle(api, standing);
        // A feed another program may have made is the seller's to take.
        if (!settled.isEmpty() && settled.first().outcome == ListingSettlement::Outcome::Unconfirmed) {
            const ListingSettlement unconfirmed = settled.first();
            toHost(cycle, [&settled, unconfirmed] { settled.first() = askSellerAboutFeed(unconfirmed); });
        }
        const ListingSettlement::Outcome outcome =
            settled.isEmpty() ? ListingSettlement::Outcome::NotMade : settled.first().outcome;
        if (outcome == ListingSettlement::Outcome::Found) {
            const QString found = settled.first().status;
            response = SyncResponse{};
            response.feedId = settled.first().feedId;
            if (found.compare(QLatin1String("CANCELLED"), Qt::CaseInsensitive) == 0 ||
                found.compare(QLatin1String("FATAL"), Qt::CaseInsensitive) == 0) {
                response.error = FeedAPI::notAcceptedText(found);
            }
            skusRecorded = true;
            // Sent: the file goes as after any accepted feed.
            if (!response.hasError() && QFile::exists(path) && !QFile::remove(path)) {
                Log::write(QStringLiteral("The sent feed file %1 could not be removed").arg(path));
            }
        } else if (outcome == ListingSettlement::Outcome::Unreachable) {
            // Neither made nor known not to be: it stays written down for the
            // next settlement, and the list stays.
            endBusy();
            Utilities::ShowMessage_title_isError(unsettledText(send, settled.first().error),
                                                 QStringLiteral("Sending Data"), true);
            return QString();
        }
    }

    // Sent, but its record or its feed id was not stored (that was shown):
    // the list stays, or nothing would be left here of what was sent. The
    // listing stays written down and is settled at the next start, by its
    // feed id or, when that was not stored, by the search (nothing stored
    // holds the feed).
    if (response.notRecorded) {
        endBusy();
        return QString();
    }
    // 8. Not accepted: the list stays as it was, and the listing is settled.
    if (response.hasError()) {
        // The rows stay either way; a record that stays (the seller is told)
        // is settled again, as refused or not made, before the next List.
        static_cast<void>(ListingSends::remove(send));
        endBusy();
        Utilities::ShowMessage_title_isError(response.error, QStringLiteral("Sending Data"), true);
        Utilities::ShowMessage_title_isError(QStringLiteral("Data was not sent to Amazon"),
                                             QStringLiteral("Failed Sending Data"), true);
        return QString();
    }

    // 9. Accepted: the FeedSKU rows of the stored rows are recorded before
    //    the completion removes them (both on the main queue, in this order).
    const QString feedId = response.feedId;
    status(QStringLiteral("File sent, Batch ID: %1...").arg(feedId));
    if (isFBA && !skusRecorded) Dispatch::asyncMain([feedId] { FeedUtils::saveFBAFeedSKUs(feedId); });
    // Called outside a submission job, the caller completes the listing: the
    // record is taken off here. One that stays (the seller is told) is found
    // followed at the next settlement, which sends nothing.
    if (givenId.isEmpty()) static_cast<void>(ListingSends::remove(send));
    status(QStringLiteral("DONE"));
    return feedId;
}
