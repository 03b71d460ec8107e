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
#include "platform/Dispatch.h"
#include "platform/Log.h"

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

}  // namespace

ListingSubmitter::ListingSubmitter(ListingSubmissionHost& host)
    : m_host(host), m_job({QStringLiteral("listing submission"), std::chrono::milliseconds(0), kStopBoundMs, {}}) {}

ListingSubmitter::~ListingSubmitter() = default;  // the job stops and joins

bool ListingSubmitter::start(bool isFBA, bool isSTA, const QString& mytype, const QList<ListingFeedRow>& rows) {
    // The host is used only in steps that run on the GUI thread while this
    // submission (and so its owner) is there.
    ListingSubmissionHost* host = &m_host;
    return m_job.run([host, isFBA, isSTA, mytype, rows](BackgroundJob::Cycle& cycle) {
        try {
            const QString feedId = performListing_isFBA_mytype(host, &cycle, isFBA, mytype, rows);
            if (!feedId.isEmpty()) cycle.toOwner([host, isFBA, isSTA, feedId] { host->completeListing(isFBA, isSTA, feedId); });
        } catch (const std::exception& e) {
            Utilities::LogException_showMsg(e, true);
            cycle.toOwner([host] { host->endListingBusyState(); });
        }
    });
}

bool ListingSubmitter::waitForFinalStep(int timeoutMs) {
    if (m_job.join(timeoutMs)) return true;
    Log::write(QStringLiteral("A listing was still running after %1 ms").arg(timeoutMs));
    return false;
}

QString ListingSubmitter::performListing_isFBA_mytype(ListingSubmissionHost* host, const BackgroundJob::Cycle* cycle,
                                                       bool isFBA, const QString& mytype,
                                                       const QList<ListingFeedRow>& rows) {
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

    // 5.-6. The submission; it records the Feed row.
    status(QStringLiteral("Waiting for Amazon to upload file ..."));
    FeedAPI api = FeedAPI::InitUsingDefaultAccount();
    const SyncResponse response = api.Sync_TEMPLETE_TYPE_CONTENT_TYPE_waitForListed_feedType_skucount_mytype_items(
        path, QStringLiteral("JSON_LISTINGS_FEED"), QStringLiteral("application/json"), false, displayName,
        feed.skucount, mytype, feed.items);

    // Sent, but its record was not stored (that was shown): the list stays,
    // or nothing would be left here of what was sent.
    if (response.notRecorded) {
        endBusy();
        return QString();
    }
    // 7. Not accepted: the list stays as it was.
    if (response.hasError()) {
        endBusy();
        Utilities::ShowMessage_title_isError(response.error, QStringLiteral("Sending Data"), true);
        Utilities::ShowMessage_title_isError(QStringLiteral("Data was not sent to Amazon"),
                                             QStringLiteral("Failed Sending Data"), true);
        return QString();
    }

    // 8. Accepted: the FeedSKU rows of the stored rows are recorded before
    //    the completion removes them (both on the main queue, in this order).
    const QString feedId = response.feedId;
    status(QStringLiteral("File sent, Batch ID: %1...").arg(feedId));
    if (isFBA) Dispatch::asyncMain([feedId] { FeedUtils::saveFBAFeedSKUs(feedId); });
    status(QStringLiteral("DONE"));
    return feedId;
}
