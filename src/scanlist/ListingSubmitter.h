#pragma once
#include "platform/BackgroundJob.h"

#include <QList>
#include <QString>

struct ListingFeedRow;
struct ListingSettlement;
struct ListingSendRecord;

// What the seller is told of a listing written down whose feed the
// marketplace could not be asked about (`why`), and of one whose feed was
// never made.
QString unsettledText(const ListingSendRecord& send, const QString& why);
QString notMadeText(const ListingSendRecord& send);
// A feed found by type and time that another program may have made: the
// seller is asked whether it is the listing's (GUI thread). Yes: it is
// recorded as the listing's (ListingSends::accept) and answered Found, or
// Unreachable when it could not be recorded. No: NotMade is answered, and
// the caller settles it as any listing not made (its record goes through
// ListingSends::remove); the rows stay for the seller to list again.
ListingSettlement askSellerAboutFeed(const ListingSettlement& unconfirmed);
QString unconfirmedText(const ListingSettlement& unconfirmed);

// What a listing submission needs of the screen that starts it. Each step
// runs on the GUI thread, only while the submission's owner is there.
class ListingSubmissionHost {
public:
    virtual ~ListingSubmissionHost() = default;
    // The European number warning, before anything is built (waited for).
    virtual void showWarningEUNumberFormat() = 0;
    // A status text of the busy panel.
    virtual void showProgressMessage(const QString& text) = 0;
    // The screen is free again; the list stays as it was.
    virtual void endListingBusyState() = 0;
    // The feed was accepted: the completion (sent-list file, mappings, rows
    // removed and saved, the message). The submission waits for it.
    virtual void completeListing(bool isFBA, bool isSTA, const QString& feedId) = 0;
    // The listings written down and not settled, as the marketplace settled
    // them (settle()); the screen follows each and is free again.
    virtual void listingsSettled(const QList<ListingSettlement>& settled) { Q_UNUSED(settled); }
};

// One listing of the scan list at a time, sent from the background queue:
// the feed is built from the rows as the GUI thread read them (no store
// object crosses threads), submitted and, when accepted, its FeedSKU rows are
// recorded and the host's completion runs. A feed that was not accepted
// leaves the rows, frees the screen and shows two alerts.
//
// The main screen owns it (a unique_ptr). Its destruction stops it and joins
// a submission in progress within the bound; no step reaches a host that has
// gone. A quit waits for the final step with waitForFinalStep().
class ListingSubmitter {
public:
    static constexpr int kStopBoundMs = 5000;

    explicit ListingSubmitter(ListingSubmissionHost& host);
    ~ListingSubmitter();
    ListingSubmitter(const ListingSubmitter&) = delete;
    ListingSubmitter& operator=(const ListingSubmitter&) = delete;

    // Starts a submission of `rows` (display order); false when one runs.
    // `mytype` is "FBA", "STA" or "MF". The listing is written down under
    // `listingId` before its feed is sent (a new id when empty); the host's
    // completion takes the record off with the rows.
    bool start(bool isFBA, bool isSTA, const QString& mytype, const QList<ListingFeedRow>& rows,
               const QString& listingId = {});
    // Builds and submits the feed on the calling thread (not the GUI thread);
    // the feed id, or empty when nothing was accepted (the host is freed then).
    // Steps for the host go through `cycle` when given, else straight to the
    // GUI thread. Without a `listingId` the record written down is taken off
    // here once the feed is accepted.
    static QString performListing_isFBA_mytype(ListingSubmissionHost* host, const BackgroundJob::Cycle* cycle,
                                               bool isFBA, const QString& mytype, const QList<ListingFeedRow>& rows,
                                               const QString& listingId = {});
    // Settles every listing written down and not settled from the
    // marketplace on the background queue, then hands the outcome to the
    // host (listingsSettled); false when a submission or a settlement runs.
    bool settle();

    // True from start() until the completion (or the failure) has run.
    bool isRunning() const { return m_job.isRunning(); }
    // GUI thread: waits (drawing, input swallowed) up to `timeoutMs` for the
    // submission in progress to end, its final step included; false when it
    // did not end in time.
    bool waitForFinalStep(int timeoutMs);
    // Submissions started so far.
    int started() const { return m_job.cyclesStarted(); }

private:
    ListingSubmissionHost& m_host;
    BackgroundJob m_job;
};
