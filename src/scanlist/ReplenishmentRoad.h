#pragma once
// Replenishment scanning: a scanned product the seller already lists is
// added to an existing listing (or relisted under a new SKU, or rejected).
// The seller's listings of the product are found, those matching the scanned
// item kept, their stock refreshed from the FBA inventory, and the row is
// then made by the host on a later turn of the main queue.
#include "feeds/ReplishmentProduct.h"

#include <QList>
#include <QString>

#include <memory>

class ListingItem;
class QWidget;
struct OVProductDetails;

// What the replenishment road needs of the screen that scans: its busy state
// and status line, the window the relist choice runs over, the product of
// the scan in progress, and where a row goes. GUI thread.
class ReplenishmentHost {
public:
    virtual ~ReplenishmentHost() = default;
    // The window the relist choice runs modally over.
    virtual QWidget* hostWindow() = 0;
    // A status text of the busy panel.
    virtual void showProgressMessage(const QString& text) = 0;
    // The busy state on or off (the controls switched at once).
    virtual void controlStatus(bool busy) = 0;
    // The screen is freed on a later turn of the main queue.
    virtual void IAmFree() = 0;
    // The product of the scan in progress (null: the seller rejected it).
    virtual void setAmazonDetails(std::shared_ptr<OVProductDetails> product) = 0;
    // Adds or merges the product's row; `replishProduct` null for a new listing.
    virtual void addNewRow_replishProduct_listMode(const std::shared_ptr<OVProductDetails>& product,
                                                   const ReplishmentProduct* replishProduct,
                                                   const QString& listMode) = 0;
};

// Owned by the main screen; its duty for one scan runs on the GUI thread
// and waits (drawing) for the marketplace. The rows it queues are made only
// while the road (and so its host) is there.
class ReplenishmentRoad {
public:
    // At most this many SKUs go into one inventory request.
    static constexpr int kMaxInventorySKUs = 50;

    explicit ReplenishmentRoad(ReplenishmentHost& host);
    ReplenishmentRoad(const ReplenishmentRoad&) = delete;
    ReplenishmentRoad& operator=(const ReplenishmentRoad&) = delete;

    // The decision for one looked-up product. `foundByFNSKU` is the listing
    // the scan found by its FNSKU (null otherwise): automatic replenishment
    // then takes it at once; else it is the only candidate. Without it the
    // seller's listings of the product's ASIN are searched. Every path ends
    // with the log line "finally"; a failure is logged and shown.
    void processReplenishmentSKU_listMode(const std::shared_ptr<OVProductDetails>& product, const QString& listMode,
                                          const ListingItem* foundByFNSKU);

    // The FBA stock of the listings that have an FNSKU (at most 50 SKUs, the
    // pages followed, a 10 s pause before each after the second). A failed
    // refresh leaves the quantities as they were, shown or logged.
    void getFBAInventory(QList<ReplishmentProduct>& listings);

private:
    // Queue the rows for a later turn of the main queue, after the decision
    // has returned: a new listing's row, or one row per listing, in order
    // (none for an empty list), in one task.
    void queueNewRow(const std::shared_ptr<OVProductDetails>& product, const QString& listMode);
    void queueRows(const std::shared_ptr<OVProductDetails>& product, const QString& listMode,
                   const QList<ReplishmentProduct>& listings);
    void postStatus(const QString& text);

    ReplenishmentHost& m_host;
    // Expires when the road goes: rows queued before are then dropped.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
