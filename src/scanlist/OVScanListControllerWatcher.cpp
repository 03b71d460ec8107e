// The listing-status watcher of the main screen: the named methods forward to
// the screen's ListingStatusWatcher, which runs the passes.
#include "scanlist/OVScanListController.h"

#include "scanlist/ListingStatusWatcher.h"

// Passes each call straight to ListingStatusWatcher and keeps no state of its own. Starting a
// check, running a pass and asking for the pass count or the stopped state go to the screen's own
// m_watcher, which must exist before any of them is called, as none tests for null. The remaining
// methods call static functions that work on the context handed to them.
void OVScanListController::verifyIfProductIsListed() { m_watcher->verifyIfProductIsListed(); }

// Takes the same path as verifyIfProductIsListed, so any timing or guarding of the next pass rests
// with the watcher.
void OVScanListController::scheduleNext() { m_watcher->verifyIfProductIsListed(); }

void OVScanListController::verifyIfProductIsListed_internal() { m_watcher->verifyIfProductIsListed_internal(); }

int OVScanListController::watcherPasses() const { return m_watcher->passes(); }

bool OVScanListController::isWatcherStopped() const { return m_watcher->isStopped(); }

// From here on the calls are static: they do not touch m_watcher and work before it is made.
CredentialRef OVScanListController::getActiveAccount(StoreContext* context) {
    return ListingStatusWatcher::getActiveAccount(context);
}

QList<FeedSKU*> OVScanListController::getAllNotReadySKUs(StoreContext* context) {
    return ListingStatusWatcher::getAllNotReadySKUs(context);
}

qint32 OVScanListController::process20SKU_api_feedskus_NotReadySKUs(StoreContext* context, ListingAPI& api,
                                                                    const QList<FeedSKU*>& feedskus,
                                                                    const QList<FeedSKU*>& NotReadySKUs) {
    return ListingStatusWatcher::process20SKU_api_feedskus_NotReadySKUs(context, api, feedskus, NotReadySKUs);
}

void OVScanListController::processOneSKU_feedsku_item(StoreContext* context, FeedSKU* feedsku,
                                                      const ListingItem* item) {
    ListingStatusWatcher::processOneSKU_feedsku_item(context, feedsku, item);
}

Feed* OVScanListController::getFeed_feedid(StoreContext* context, const QString& feedid) {
    return ListingStatusWatcher::getFeed_feedid(context, feedid);
}

void OVScanListController::UpdateFeed_feedid_addReadyCount_addFailCount(StoreContext* context, const QString& feedid,
                                                                       qint32 addReadyCount, qint32 addFailCount) {
    ListingStatusWatcher::UpdateFeed_feedid_addReadyCount_addFailCount(context, feedid, addReadyCount, addFailCount);
}

void OVScanListController::saveBatchDetail_sku_item(StoreContext* context, const QString& sku,
                                                    const ListingItem* item) {
    ListingStatusWatcher::saveBatchDetail_sku_item(context, sku, item);
}

// The parameter mainContext hides the screen's member, so the caller decides which context
// receives the data.
void OVScanListController::submitSKUData_mainContext(StoreContext* context, StoreContext* mainContext) {
    ListingStatusWatcher::submitSKUData_mainContext(context, mainContext);
}
