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
    {"getFeed", {2, 15}},
};

}  // namespace

std::optional<SPAPIUsagePlan> SPAPIUsagePlans::of(const QString& operation) {
    for (const PlanRow& row : kPublishedPlans) {
        if (operation == QLatin1String(row.operation)) return row.plan;
    }
    return std::nullopt;
}
