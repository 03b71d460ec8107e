#include "spapi/SPAPIUsagePlans.h"

namespace {

struct PlanRow {
    const char* operation;
    SPAPIUsagePlan plan;
};

// From the "Usage Plan" tables of the API models (rate per second, burst).
const PlanRow kPublishedPlans[] = {
    // catalog/2022-04-01
    {"searchCatalogItems", {2, 2}},
    {"getCatalogItem", {2, 2}},
    // products/pricing/v0
    {"getItemOffers", {0.5, 1}},
    {"getItemOffersBatch", {0.1, 1}},
    // products/fees/v0
    {"getMyFeesEstimateForASIN", {1, 2}},
    // listings/2021-08-01
    {"getListingsRestrictions", {5, 10}},
    {"searchListingsItems", {5, 5}},
    // definitions/2020-09-01
    {"getDefinitionsProductType", {5, 10}},
    // fba/inventory/v1
    {"getInventorySummaries", {2, 2}},
    // feeds/2021-06-30
    {"createFeedDocument", {0.5, 15}},
    {"getFeedDocument", {0.0222, 10}},
    {"createFeed", {0.0083, 15}},
    {"getFeeds", {0.0222, 10}},
    {"getFeed", {2, 15}},
    // inbound/fba/2024-03-20 (listPrepDetails publishes no plan)
    {"createInboundPlan", {2, 2}},
    {"getInboundOperationStatus", {2, 6}},
    {"setPrepDetails", {2, 30}},
    {"generatePackingOptions", {2, 2}},
    {"listPackingOptions", {2, 6}},
    {"confirmPackingOption", {2, 2}},
    {"listPackingGroupItems", {2, 30}},
    {"listPackingGroupBoxes", {2, 30}},
    {"setPackingInformation", {2, 2}},
    {"generatePlacementOptions", {2, 2}},
    {"listPlacementOptions", {2, 6}},
    {"confirmPlacementOption", {2, 2}},
    {"generateTransportationOptions", {2, 2}},
    {"listTransportationOptions", {2, 6}},
    {"confirmTransportationOptions", {2, 2}},
    {"generateDeliveryWindowOptions", {2, 30}},
    {"listDeliveryWindowOptions", {2, 30}},
    {"confirmDeliveryWindowOptions", {2, 30}},
    {"getShipment", {2, 6}},
    {"listShipmentBoxes", {2, 30}},
    {"updateShipmentName", {2, 30}},
    {"listInboundPlans", {2, 6}},
    {"listInboundPlanItems", {2, 6}},
    {"updateInboundPlanName", {2, 30}},
    {"getInboundPlan", {2, 6}},
    {"cancelInboundPlan", {2, 2}},
    // fba/inbound/v0
    {"getLabels", {2, 30}},
    {"getShipmentItemsByShipmentId", {2, 30}},
    {"getShipmentItems", {2, 30}},
    // orders/2026-01-01
    {"searchOrders", {0.0056, 20}},
    {"getOrder", {0.5, 30}},
};

}  // namespace

std::optional<SPAPIUsagePlan> SPAPIUsagePlans::of(const QString& operation) {
    for (const PlanRow& row : kPublishedPlans) {
        if (operation == QLatin1String(row.operation)) return row.plan;
    }
    return std::nullopt;
}
