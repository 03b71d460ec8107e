#pragma once
#include "platform/BackgroundJob.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class CredentialData;
using CredentialRef = std::shared_ptr<CredentialData>;
class Feed;
class FeedSKU;
class ListingAPI;
class ListingItem;
class StoreContext;

// The listing-status watcher: follows the SKUs of sent feeds (FeedSKU rows)
// until each one is listed or has failed, keeps the feeds' counters and
// copies the listing's data into the batch lines of the SKU.
//
// A pass every 15 s (counted from the end of the previous one); at most 20
// SKUs a pass, each looked up again no sooner than 900 s after its last
// check; a SKU not listed 4 hours after its feed was sent has failed (for a
// SKU whose feed record is missing, 4 hours after its first check, kept
// across runs). The watcher stops for good the first time its exit test says
// yes when a pass is armed or comes due. A store that did not open is left
// alone.
//
// The main screen owns it (a unique_ptr); its destruction stops it and joins
// a pass in progress. The passes hold the watcher's shared state only.
class ListingStatusWatcher {
public:
    using ExitTest = std::function<bool()>;

    static constexpr std::chrono::milliseconds kInterval{15000};
    static constexpr qint64 kBatch = 20;
    static constexpr qint64 kRecheckSeconds = 900;
    static constexpr qint64 kGiveUpSeconds = 14400;
    static constexpr int kStopBoundMs = 5000;

    // `mainContext` is the program's main context (it outlives the watcher).
    ListingStatusWatcher(StoreContext* mainContext, ExitTest shouldExit);
    ~ListingStatusWatcher();
    ListingStatusWatcher(const ListingStatusWatcher&) = delete;
    ListingStatusWatcher& operator=(const ListingStatusWatcher&) = delete;

    // Arms the watcher (its first pass 15 s later); once per watcher.
    void verifyIfProductIsListed();
    // One pass, on the calling thread (not the GUI thread).
    void verifyIfProductIsListed_internal();
    // Ends the watcher and waits (bounded, the main queue running) for a pass in progress.
    bool stop(int timeoutMs = kStopBoundMs);

    // Passes run so far (whatever they found).
    int passes() const;
    // True once the watcher has stopped for good.
    bool isStopped() const { return m_job.isStopped(); }

    // ---- the steps of a pass (the main screen's named methods forward here)
    static CredentialRef getActiveAccount(StoreContext* context);
    static QList<FeedSKU*> getAllNotReadySKUs(StoreContext* context);
    static qint32 process20SKU_api_feedskus_NotReadySKUs(StoreContext* context, ListingAPI& api,
                                                         const QList<FeedSKU*>& feedskus,
                                                         const QList<FeedSKU*>& NotReadySKUs);
    static void processOneSKU_feedsku_item(StoreContext* context, FeedSKU* feedsku, const ListingItem* item);
    static Feed* getFeed_feedid(StoreContext* context, const QString& feedid);
    static void UpdateFeed_feedid_addReadyCount_addFailCount(StoreContext* context, const QString& feedid,
                                                             qint32 addReadyCount, qint32 addFailCount);
    static void saveBatchDetail_sku_item(StoreContext* context, const QString& sku, const ListingItem* item);
    static void submitSKUData_mainContext(StoreContext* context, StoreContext* mainContext);

private:
    struct State;
    std::shared_ptr<State> m_state;
    BackgroundJob m_job;
};
