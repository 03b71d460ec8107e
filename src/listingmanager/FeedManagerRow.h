#pragma once
#include <QDateTime>
#include <QString>

#include <memory>

// One row of the listing manager: a sent listing feed (listing sessions tab)
// or an active inbound plan (active workflows tab). A plain value: copying it
// gives an independent row with the same values. The tabs hold their rows
// through shared pointers, so a cell and its tab speak of the same row.
struct FeedManagerRow {
    QString listfile;   // the sent-list file's name (in the program's data folder)
    QString batchid;    // the marketplace's feed id; the stored Feed's key
    QDateTime uploaddate;
    QString STAID;      // the linked workflow batch (Batch.batchid), empty when none
    QString feedname;   // the batch's name when it has one, else the feed's
    qint64 amzid = 0;
    QString marketplaceid;
    QString feedtype;   // "List Fulfilled by Amazon" or "List Fulfilled by Merchant"
    QString status;     // the feed's processing status as last known
    qint64 processed = 0;
    qint64 successful = 0;
    qint64 failedcount = 0;
    qint64 skucount = 0;
    qint64 readycount = 0;
    qint64 items = 0;   // units
    bool isfbamode = false;
    bool haserror = false;
    QString FeedDocumentId;
    QDateTime lastupdate;
    qint64 shipmentCount = 0;
    QString placementOptionId;
    QString inboundPlanId;
    qint64 totalQty = 0;
    qint64 totalQtyScanned = 0;
    QString STAStatus;
    QString createFrom;

    bool isMFFeed() const {
        return feedtype.contains(QLatin1String("List Fulfilled by Merchant"), Qt::CaseInsensitive);
    }
    bool isFBAFeed() const {
        return feedtype.contains(QLatin1String("List Fulfilled by Amazon"), Qt::CaseInsensitive);
    }
    std::shared_ptr<FeedManagerRow> copyWithZone() const { return std::make_shared<FeedManagerRow>(*this); }
};

using FeedManagerRowPtr = std::shared_ptr<FeedManagerRow>;

// Receives a pressed button's action key with its row: the cells report to
// their tab, the tabs hand keys on to the window.
class FeedDelegate {
public:
    virtual ~FeedDelegate() = default;
    virtual void performAction_feed(const QString& action, const FeedManagerRowPtr& feed) = 0;
};
