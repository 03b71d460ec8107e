#pragma once
// The client of the marketplace's Feeds API (2021-06-30): create a feed
// document, upload the file to the address the marketplace hands out, create
// the feed, get the feed, get a feed document, and the whole submission of
// one feed file (Sync_...), which records the sent feed (FeedUtils).
//
//   FeedAPI api = FeedAPI::InitUsingDefaultAccount();
//   SyncResponse r = api.Sync_TEMPLETE_TYPE_CONTENT_TYPE_waitForListed_feedType_skucount_mytype_items(
//       path, "JSON_LISTINGS_FEED", "application/json; charset=UTF-8", false, "FBA", skus, "FBA", items);
//   if (r.hasError()) show(r.error); else keep(r.feedId);
//
// Every operation blocks its calling thread until its reply (or its last
// retry) is in; a whole submission polls the feed every 45 s. One client is
// used by one thread at a time.
#include "feeds/FeedModels.h"
#include "platform/Clock.h"
#include "spapi/SPAPIClient.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class FeedAPI : public SPAPIClient {
public:
    // Path prefix of every operation, after the regional base address.
    static inline const QString API_ENDPOINT = QStringLiteral("feeds/2021-06-30/");

    static constexpr Clock::Duration kPollInterval{45000};
    // A poll stops after this many get-feed calls without a status that ends it.
    static constexpr int kMaxPolls = 101;

    // Texts of the submission's failures.
    static QString cannotUploadText();          // "Cannot upload file to Amazon"
    static QString throttledCreateFeedText();   // a create-feed rate limit that outlasted the retries
    static QString connectionCheckText();       // what "Invalid request parameters" becomes
    // A feed the marketplace ended CANCELLED or FATAL.
    static QString notAcceptedText(const QString& status);

    // The pause between two polls of a feed's status. Answers false when it
    // woke early because the program is exiting; the poll then stops. Unset:
    // the process clock's sleep (a test clock records it without waiting).
    using Sleeper = std::function<bool(Clock::Duration)>;
    Sleeper sleeper;

    // Steps of a whole submission around its create-feed request: the first
    // runs just before the request leaves and may stop it (false: nothing is
    // sent and the run fails with its text in `error`); the second runs the
    // moment a reply names the feed, before any poll, and keeps the id where
    // a restart finds it. When it cannot (false, `error` is the seller's
    // text) the run ends as sent but not recorded and says so: no poll, no
    // Feed record (a record holding the id would hide the feed from the
    // search that finds it).
    std::function<bool(QString* error)> beforeCreateFeed;
    std::function<bool(const QString& feedId, QString* error)> feedNamed;
    // Runs just before the create-feed-document request and before the
    // file's upload, and may stop each as beforeCreateFeed does.
    enum class DocumentStep { Create, Upload };
    std::function<bool(DocumentStep step, QString* error)> beforeDocumentStep;

    // A client bound to the active seller account.
    static FeedAPI InitUsingDefaultAccount();

    // ---- remote operations (the public one retries its `_internal` twin)

    // POST documents {contentType}. Usage row "createFeedDocument".
    std::optional<CreateFeedDocumentResponse> createFeedDocument(const QString& contentType);
    std::optional<CreateFeedDocumentResponse> createFeedDocument_internal(const QString& contentType);

    // PUT of the file's bytes to document.url, as it stands: no token gate,
    // no x-amz headers, no usage row. The file is read once before the first
    // attempt ("Cannot read file <path>" when it cannot be); an address that
    // is neither https nor loopback http is refused without sending.
    UploadFeedResponse uploadFeed_sourcefile_CONTENT_TYPE(const CreateFeedDocumentResponse& document,
                                                          const QString& path, const QString& contentType);
    UploadFeedResponse uploadFeed_internal_data_CONTENT_TYPE(const CreateFeedDocumentResponse& document,
                                                             const QByteArray& data, const QString& contentType);

    // POST feeds {feedType, [the account's marketplace], inputFeedDocumentId}.
    // Usage row "createFeed", or "createFeed_<mytype>". A rate limit left
    // after the retries becomes throttledCreateFeedText(); an error reading
    // "Invalid request parameters" (any case) becomes connectionCheckText().
    std::optional<CreateFeedResponse> createFeed_inputFeedDocumentId_mytype(const QString& feedType,
                                                                           const QString& documentId,
                                                                           const QString& mytype);
    std::optional<CreateFeedResponse> createFeed_internal_inputFeedDocumentId_mytype(const QString& feedType,
                                                                                    const QString& documentId,
                                                                                    const QString& mytype);

    // GET feeds/<feedId>. A failed call (other than a rate limit) answers
    // feedId and feedType "" and processingStatus "ERROR: <error>".
    std::optional<GetFeedResponse> getFeed(const QString& feedId);
    std::optional<GetFeedResponse> getFeed_internal(const QString& feedId);

    // GET feeds?feedTypes=<feedType>&marketplaceIds=<the account's>&createdSince=<since>:
    // the seller's feeds of that type made since `since` (on the
    // marketplace's clock), every page, newest first. Nothing when a call
    // failed (`error` then holds why, and lastStatus() its status).
    std::optional<QList<FeedListEntry>> getFeeds_feedType_createdSince(const QString& feedType, const QDateTime& since,
                                                                        QString* error = nullptr);
    std::optional<GetFeedsResponse> getFeeds_internal(const QString& query);
    // How far the marketplace's clock stood ahead of this machine's at the
    // last reply that carried a Date header (nothing: not known).
    std::optional<qint64> marketplaceClockOffsetMs() const;

    // GET documents/<documentId>: the document's download address.
    std::optional<getFeedDocumentResponse> getFeedDocument(const QString& documentId);
    std::optional<getFeedDocumentResponse> getFeedDocument_internal(const QString& documentId);

    // ---- the whole submission

    // Submits the file at `path` (TEMPLETE_TYPE: the marketplace's feed type;
    // CONTENT_TYPE: the file's content type): document, upload, feed, then
    // polls until the feed is accepted (IN_QUEUE, IN_PROGRESS or DONE) or,
    // with waitForListed, DONE; CANCELLED and FATAL end the poll too. A feed
    // the marketplace created is recorded (feedType, the last status seen,
    // skucount and items); a record that cannot be stored, or a feed id that
    // feedNamed could not keep, is shown and ends
    // the run as a failure (notRecorded), since the caller must not go on as
    // if the sent list were kept. The file is removed after a success and kept
    // after every failure, so that it can be sent again. Failures: "File not
    // found: <path>", a step's error, "Cannot upload file to Amazon" (no
    // document or feed id, or a step without reply), and notAcceptedText()
    // when the last status seen is CANCELLED or FATAL (the feed id is set).
    SyncResponse Sync_TEMPLETE_TYPE_CONTENT_TYPE_waitForListed_feedType_skucount_mytype_items(
        const QString& path, const QString& TEMPLETE_TYPE, const QString& CONTENT_TYPE, bool waitForListed,
        const QString& feedType, std::int32_t skucount, const QString& mytype, std::int32_t items);

    // Records a sent feed (FeedUtils::Add_feedtype_status_skucount_items,
    // which shows a failed save); an exception while storing is reported and
    // not passed on. False when the record was not stored.
    static bool saveFeed_feedtype_status_skucount_items(const QString& feedId, const QString& feedtype,
                                                        const QString& status, std::int32_t skucount,
                                                        std::int32_t items);

    // Polls until the feed is DONE, CANCELLED or FATAL, or kMaxPolls calls
    // were made. Records nothing.
    void waitForFeedDONE(const QString& feedId);

private:
    // The poll of a submission; answers the last status seen ("" for none).
    QString pollFeed(const QString& feedId, bool waitForListed);
    bool pause(Clock::Duration duration);
};
