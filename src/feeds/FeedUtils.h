#pragma once
// The sent listing feeds (entity Feed, found by its `batchid`, the
// marketplace's feed id) and the SKUs sent in them (FeedSKU, by `feedid`),
// and the processing report of a feed.
//
// Every operation works in the application's main context on the GUI thread
// (a synchronous hop from other threads) and returns once its save is done.
// Rows handed out belong to the main context: read them on the GUI thread.
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class Feed;
class FeedSKU;
class StoreContext;
struct GetFeedResponse;
class QWidget;

// What a processing report says.
struct FeedReportCounts {
    qint64 processed = 0;
    qint64 successful = 0;
    // Set when processed differs from successful, and when nothing was
    // accepted (a report in which no count was found counts as failed).
    bool haserror() const { return processed != successful || successful == 0; }
};

class FeedUtils {
public:
    FeedUtils() = delete;

    // ---- lookups (the first row the store returns)
    static Feed* getFeed(const QString& feedId);
    static Feed* getFeedBySTA(const QString& staid);
    // The feeds uploaded in the last six months (calendar months), newest
    // first; empty when there are none or the fetch failed.
    static QList<Feed*> getFeeds();
    // Every FeedSKU of the feed; nothing when the fetch failed (shown).
    static std::optional<QList<FeedSKU*>> getFeedSKUs(const QString& feedId);
    // The feed's SKUs whose `errors` is present and not empty.
    static std::optional<QList<FeedSKU*>> getErrorSKUs(const QString& feedId);
    // The feed's `staid`; "" when the feed is missing, not linked or the fetch failed.
    static QString getFeedSTA(const QString& feedId);
    // The same for a seller's action: nothing when the fetch failed (the
    // error shown) or the store is not there, never "" for an unread feed.
    static std::optional<QString> readFeedSTA(const QString& feedId);
    // True when the linked batch has a shipment with a confirmed
    // transportation option (a non-empty `transportationoptionid`).
    static bool isFeedHasBatchCompleted(const QString& feedId);
    // The same for a seller's action: nothing when a fetch failed (the error
    // shown) or the store is not there.
    static std::optional<bool> readFeedHasBatchCompleted(const QString& feedId);
    // Whether a getFeed answer is a failure that may pass (no reply, a
    // transport failure, a 5xx, 429 after the retries, a refused token, an
    // unreadable reply): the stored status stays and the feed is asked
    // again. Only a 4xx other than 429 is final.
    static bool isPassingFailure(const std::optional<GetFeedResponse>& reply);

    // ---- changes; each ends with one save (3 retries, 1.0 s apart). A
    // failed save is shown (the seller's actions store through these), except
    // where said.

    // Records a feed the marketplace created: name "Orvanta (MM/dd/yyyy
    // HH:mm:ss)", upload and update time now, the selected marketplace.
    static bool Add_feedtype_status_skucount_items(const QString& feedId, const QString& feedtype,
                                                  const QString& status, std::int32_t skucount, std::int32_t items);
    // The same record for `marketplaceId`, inserted into `context` without
    // saving: the caller's save stores it with what belongs to it. GUI thread.
    static Feed* insertFeed(StoreContext* context, const QString& feedId, const QString& feedtype,
                            const QString& status, std::int32_t skucount, std::int32_t items,
                            const QString& marketplaceId);
    // True also when no feed has the id (nothing changes then). A failed
    // save is only logged unless `show`: the status polls ask again at their
    // next cycle and store it then.
    static bool Update_status_resultFeedDocumentId(const QString& feedId, const QString& status,
                                                   const QString& resultFeedDocumentId, bool show = false);
    // A failed save is only logged: the counts are read again from the
    // report file at every refresh.
    static bool updateProcessing_haserror_processed_successful(const QString& feedId, bool haserror, qint64 processed,
                                                               qint64 successful);
    // One FeedSKU per row of the scan list, whatever its state.
    static bool saveFBAFeedSKUs(const QString& feedId);
    // False when no feed has the id.
    static bool linkFeedWithSTA_staid(const QString& feedId, const QString& staid);
    // Clears `staid` of every feed linked to the batch; true also when none is.
    static bool unlinkFeedsWithSTA(const QString& staid);
    // Stores the sent-list file's name (its last path component) on the feed;
    // false when no feed has the id.
    static bool AttatchFile_filename(const QString& feedId, const QString& filename);
    // Deletes the first feed with the id from the main context, without
    // saving (the next save of the main context writes it); its SKUs stay.
    static bool deleteByID(const QString& feedId);
    // A copy of the feed with its SKUs under the first free id
    // "<batchid>-1", "-2", ...; no link, report document, counts or SKU
    // errors. Saved at once unless `save` is false (the caller's own save
    // then stores it); nothing, and nothing of the copy left in the
    // context, when that save failed.
    static Feed* cloneFeed_newName(Feed* source, const QString& newName, bool save = true);

    // ---- the SKU-error workbook

    // The feed's error SKUs (getErrorSKUs) exported as the workbook below:
    // a save panel proposes skuReportFileName(), the workbook is written to
    // the chosen path and the seller is offered to open it. With no error
    // SKU it says "No Error to export". GUI thread.
    static void showSKUReport(const QString& feedId);
    // The save panel over `parent`, the workbook written, the offer to open
    // it; nothing is written or asked when the panel is cancelled.
    static void exportSKUReport(QWidget* parent, const QString& feedId, const QList<FeedSKU*>& skus);
    // Writes the workbook of the feed's error SKUs to `path`: one sheet,
    // skuReportSheetName(); row 1 the titles "SKU", "ID", "Error"; from row 2
    // one row per SKU, every cell a text: A its SKU, B its ASIN, else its
    // `yourid`, else ""; C its errors (skuReportCellText). True when written
    // whole; a failure is logged and shown.
    static bool writeSKUReport(const QString& feedId, const QList<FeedSKU*>& skus, const QString& path);
    // "<feed id>_errors", with [ ] : * ? / \ as "_" and cut to 31 characters.
    static QString skuReportSheetName(const QString& feedId);
    // "<feed id>_errors.xlsx", the id made safe for a file name.
    static QString skuReportFileName(const QString& feedId);
    // The error text as written into the workbook: line feeds become CR LF.
    static QString skuReportCellText(const QString& errors);

    // ---- the processing report

    // "<application support>/Orvanta/Feeds", created with its parents when
    // nothing is at its path. "" when it could not even be located.
    static QString createFeedFolder();
    // The report file of a feed in the Feeds folder: "<feed id>.txt", every
    // character outside [A-Za-z0-9._-] of the id replaced by "_".
    static QString reportFile(const QString& feedId);
    static bool isReportExists(const QString& path);
    // Reads the feed's stored report, or first downloads it: the document
    // `resultFeedDocumentId` is asked for its address (a blocking marketplace
    // call) and the download runs in the background; a 2xx body is inflated
    // when it comes gzip-compressed, written atomically to the report file
    // and read on the GUI thread. Failures are logged and shown. With
    // `openFile` the report opens in the application the system assigns.
    static void getProcessingReport_resultFeedDocumentId_openFile(Feed* feed, const QString& resultFeedDocumentId,
                                                                  bool openFile);
    // The same for the feed of that id, from any thread: a worker that holds
    // no store object fetches the report without blocking the GUI thread.
    static void getProcessingReport_feedId_resultFeedDocumentId_openFile(const QString& feedId,
                                                                         const QString& resultFeedDocumentId,
                                                                         bool openFile);
    // Reads the counts of a report file and stores them on the feed
    // (updateProcessing_haserror_processed_successful). Nothing is stored
    // when the file cannot be read, or read as its model.
    static void extractReportData_fileName(Feed* feed, const QString& path);

    // The counts of a report's text (UTF-8). A JSON report (its first
    // character past white space opens a JSON document) is read by its model
    // (resources/models/listingsFeedProcessingReport.json) and its summary
    // gives the counts; one that does not read as its model gives nothing.
    // Any other report gives the count lines of a tab-separated report
    // (first 4 lines) or of an XML report (first 31 lines).
    static std::optional<FeedReportCounts> readReportCounts(const QByteArray& report);
    // The report body as downloaded: inflated when `compressionAlgorithm` is
    // gzip (any case), else as it came. Nothing, and `*error` set, for an
    // empty body or a gzip body that does not inflate whole.
    static std::optional<QByteArray> reportBody(const QByteArray& body, const QString& compressionAlgorithm,
                                                QString* error);

private:
    static std::optional<QString> feedSTA(const QString& feedId, bool show);
    static std::optional<bool> feedBatchCompleted(const QString& feedId, bool show);
};
