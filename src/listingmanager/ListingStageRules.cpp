/*
 * Derives from one row's fields both the four progress stages and the button for the next step,
 * without storing or changing anything. The two main functions test the furthest progress first,
 * shipments before plan before feed, so the first match wins and the order of the branches
 * matters. They must agree with each other, because the cell shows both side by side.
 */
#include "listingmanager/ListingStageRules.h"

namespace ListingStageRules {

namespace {

const QString kContinueTip = QStringLiteral("Continue working on the existing Scan, Box & Ship data");

bool hasPlan(const FeedManagerRow& row) { return !row.inboundPlanId.isEmpty(); }

}  // namespace

// An empty status counts as final too, so a row without one is treated as a finished feed.
bool isFinalForStages(const QString& status) {
    return status.isEmpty() || status == QLatin1String("DONE") || status == QLatin1String("CANCELLED") ||
           status == QLatin1String("FATAL");
}

Stages stages(const FeedManagerRow* row) {
    Stages s;
    if (!row) return s;
    const FeedManagerRow& r = *row;
    // Both flags are needed; any other row shows only the feed stage and returns early.
    s.fbaLayout = r.isfbamode && r.isFBAFeed();
    const bool final = isFinalForStages(r.status);
    if (!s.fbaLayout) {
        s.state = {final ? 2 : (r.status.contains(QLatin1String("IN_PROGRESS")) ? 1 : 0), 0, 0, 0};
        return s;
    }
    if (r.shipmentCount > 0) {
        s.state = {2, 2, 2, 2};
    } else if (hasPlan(r) && !r.placementOptionId.isEmpty()) {
        s.state = {2, 2, 2, 1};
    } else if (hasPlan(r) && r.totalQtyScanned >= r.totalQty) {
        // With 50 of 50 units scanned the box content is complete, with 20 of 50 it is active in
        // the next branch. A total of 0 also counts as complete, since 0 >= 0.
        s.state = {2, 2, 2, 0};
    } else if (hasPlan(r) && r.totalQtyScanned > 0) {
        s.state = {2, 2, 1, 0};
    } else if (hasPlan(r)) {
        s.state = {2, 2, 0, 0};
    } else if (final && r.readycount + r.failedcount >= r.skucount) {
        // Every SKU is accounted for, for instance 8 ready and 2 failed of 10. The workflow stage
        // is active once an STA exists, even though it has no plan yet.
        s.state = {2, r.STAID.isEmpty() ? 0 : 1, 0, 0};
        // An empty text is still a value and clears the tooltip, whereas leaving the optional
        // unset would keep the old one.
        s.firstTooltip = QStringLiteral("");
    } else if (final) {
        s.state = {1, 0, 0, 0};
        s.firstTooltip = QStringLiteral("Feed has been proccessed by Amazon. Waiting for MSKU ready.");
    } else if (r.status.contains(QLatin1String("IN_PROGRESS")) || r.status.contains(QLatin1String("IN_QUEUE"))) {
        s.state = {1, 0, 0, 0};
        s.firstTooltip = r.status;
    } else {
        s.state = {0, 0, 0, 0};
        s.firstTooltip = r.status;
    }
    return s;
}

NextStep nextStep(const FeedManagerRow* row) {
    NextStep n;
    // With no SKU ready the button stays hidden, whatever else the row holds.
    if (!row || !row->isFBAFeed() || !row->isfbamode || row->readycount <= 0) return n;
    const FeedManagerRow& r = *row;
    n.okVisible = true;
    n.openInSCVisible = hasPlan(r);
    if (r.shipmentCount > 0) {
        // The new value is built completely before it is assigned, so openInSCVisible read here is
        // still the one set from hasPlan above.
        n = {true, n.openInSCVisible, QStringLiteral("View Shipments"), QStringLiteral("View generated shipments"),
             QStringLiteral("ViewShipment")};
    } else if (hasPlan(r) && (!r.placementOptionId.isEmpty() || r.totalQtyScanned >= r.totalQty)) {
        n = {true, true, QStringLiteral("Create Shipment"), kContinueTip, QStringLiteral("ContinueInOV")};
    } else if (hasPlan(r) && r.totalQtyScanned > 0) {
        n = {true, true, QStringLiteral("Resume Box Content"), kContinueTip, QStringLiteral("ContinueInOV")};
    } else if (hasPlan(r)) {
        n = {true, true, QStringLiteral("Continue in Orvanta"), kContinueTip, QStringLiteral("ContinueInOV")};
    } else if (!r.STAID.isEmpty()) {
        n = {true, false, QStringLiteral("Continue to Create Workflow"), kContinueTip, QStringLiteral("ContinueInOV")};
    } else {
        n = {true, false, QStringLiteral("Create Workflow"), QStringLiteral("Create a new workflow from items in this feed"),
             QStringLiteral("New")};
    }
    return n;
}

}  // namespace ListingStageRules
