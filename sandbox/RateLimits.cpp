// The published usage plans of the marketplace operations the sandbox serves:
// requests per second and burst, per operation (the models' "Usage Plan"
// tables). With limits enforced (Sandbox::setRateLimitsEnforced), each
// operation has a token bucket on the process clock that starts full, holds
// at most `burst` tokens and gains `perSecond` tokens a second; a request
// that finds it empty is answered 429 QuotaExceeded. Every answer of a
// limited operation carries its rate in x-amzn-RateLimit-Limit, as the
// marketplace's answers do.
#include "SandboxState.h"

#include "platform/Clock.h"

#include <algorithm>

namespace {

struct PlanRow {
    const char* method;
    const char* pattern;  // as the service registers it
    Sandbox::State::RateLimit limit;
};

const PlanRow kUsagePlans[] = {
    {"GET", "/catalog/2022-04-01/items", {2, 2}},
    {"GET", R"(/catalog/2022-04-01/items/([^/]+))", {2, 2}},
    {"GET", R"(/products/pricing/v0/items/([^/]+)/offers)", {0.5, 1}},
    {"POST", "/batches/products/pricing/v0/itemOffers", {0.1, 1}},
    {"POST", R"(/products/fees/v0/items/([^/]+)/feesEstimate)", {1, 2}},
    {"GET", "/listings/2021-08-01/restrictions", {5, 10}},
    {"GET", R"(/listings/2021-08-01/items/([^/]+))", {5, 5}},
    {"GET", "/fba/inventory/v1/summaries", {2, 2}},
    {"GET", "/orders/2026-01-01/orders", {0.0056, 20}},
    {"GET", R"(/definitions/2020-09-01/productTypes/([^/]+))", {5, 10}},
    {"POST", "/feeds/2021-06-30/documents", {0.5, 15}},
    {"GET", R"(/feeds/2021-06-30/documents/([^/]+))", {0.0222, 10}},
    {"POST", "/feeds/2021-06-30/feeds", {0.0083, 15}},
    {"GET", "/feeds/2021-06-30/feeds", {0.0222, 10}},
    {"GET", R"(/feeds/2021-06-30/feeds/([^/]+))", {2, 15}},
    // The inbound-plan API (2024-03-20); listPrepDetails publishes no plan.
    {"GET", "/inbound/fba/2024-03-20/inboundPlans", {2, 6}},
    {"POST", "/inbound/fba/2024-03-20/inboundPlans", {2, 2}},
    {"GET", R"(/inbound/fba/2024-03-20/inboundPlans/([^/]+)/items)", {2, 6}},
    {"PUT", R"(/inbound/fba/2024-03-20/inboundPlans/([^/]+)/name)", {2, 30}},
    {"PUT", R"(/inbound/fba/2024-03-20/inboundPlans/([^/]+)/cancellation)", {2, 2}},
    {"POST", "/inbound/fba/2024-03-20/items/prepDetails", {2, 30}},
    {"POST", R"(/inbound/fba/2024-03-20/inboundPlans/([^/]+)/packingOptions)", {2, 2}},
    {"GET", R"(/inbound/fba/2024-03-20/inboundPlans/([^/]+)/packingOptions)", {2, 6}},
    {"POST", R"(/inbound/fba/2024-03-20/inboundPlans/([^/]+)/packingOptions/([^/]+)/confirmation)", {2, 2}},
    {"GET", R"(/inbound/fba/2024-03-20/inboundPlans/([^/]+)/packingGroups/([^/]+)/items)", {2, 30}},
    {"GET", R"(/inbound/fba/2024-03-20/inboundPlans/([^/]+)/packingGroups/([^/]+)/boxes)", {2, 30}},
    {"POST", R"(/inbound/fba/2024-03-20/inboundPlans/([^/]+)/packingInformation)", {2, 2}},
    {"POST", R"(/inbound/fba/2024-03-20/inboundPlans/([^/]+)/placementOptions)", {2, 2}},
    {"GET", R"(/inbound/fba/2024-03-20/inboundPlans/([^/]+)/placementOptions)", {2, 6}},
    {"POST", R"(/inbound/fba/2024-03-20/inboundPlans/([^/]+)/placementOptions/([^/]+)/confirmation)", {2, 2}},
    {"POST", R"(/inbound/fba/2024-03-20/inboundPlans/([^/]+)/transportationOptions)", {2, 2}},
    {"GET", R"(/inbound/fba/2024-03-20/inboundPlans/([^/]+)/transportationOptions)", {2, 6}},
    {"POST", R"(/inbound/fba/2024-03-20/inboundPlans/([^/]+)/transportationOptions/confirmation)", {2, 2}},
    {"GET", R"(/inbound/fba/2024-03-20/inboundPlans/([^/]+)/shipments/([^/]+))", {2, 6}},
    {"GET", R"(/inbound/fba/2024-03-20/inboundPlans/([^/]+)/shipments/([^/]+)/boxes)", {2, 30}},
    {"PUT", R"(/inbound/fba/2024-03-20/inboundPlans/([^/]+)/shipments/([^/]+)/name)", {2, 30}},
    {"POST", R"(/inbound/fba/2024-03-20/inboundPlans/([^/]+)/shipments/([^/]+)/deliveryWindowOptions)", {2, 30}},
    {"GET", R"(/inbound/fba/2024-03-20/inboundPlans/([^/]+)/shipments/([^/]+)/deliveryWindowOptions)", {2, 30}},
    {"POST",
     R"(/inbound/fba/2024-03-20/inboundPlans/([^/]+)/shipments/([^/]+)/deliveryWindowOptions/([^/]+)/confirmation)",
     {2, 30}},
    {"GET", R"(/inbound/fba/2024-03-20/operations/([^/]+))", {2, 6}},
    // The v0 inbound API's labels and shipment items.
    {"GET", R"(/fba/inbound/v0/shipments/([^/]+)/labels)", {2, 30}},
    {"GET", "/fba/inbound/v0/shipments/(.+)/items", {2, 30}},
    {"GET", "/fba/inbound/v0/shipmentItems", {2, 30}},
};

}  // namespace

Sandbox::State::RateLimit Sandbox::State::usagePlanOf(const char* method, const std::string& pattern) {
    for (const PlanRow& row : kUsagePlans) {
        if (pattern == row.pattern && std::string(method) == row.method) return row.limit;
    }
    return {};
}

bool Sandbox::State::withinRateLimit(const std::string& operation, RateLimit limit) {
    const QDateTime now = Clock::instance().now();
    std::lock_guard lock(mutex);
    if (!rateLimitsEnforced) return true;
    auto [it, fresh] = rateBuckets.try_emplace(operation, RateBucket{double(limit.burst), now});
    RateBucket& bucket = it->second;
    if (!fresh) {
        const double seconds = std::max<qint64>(0, bucket.last.msecsTo(now)) / 1000.0;
        bucket.tokens = std::min(double(limit.burst), bucket.tokens + seconds * limit.perSecond);
        bucket.last = now;
    }
    if (bucket.tokens < 1.0) return false;
    bucket.tokens -= 1.0;
    return true;
}

void Sandbox::setRateLimitsEnforced(bool enforced) {
    std::lock_guard lock(d->mutex);
    d->rateLimitsEnforced = enforced;
    d->rateBuckets.clear();  // every operation starts again with a full burst
}

bool Sandbox::rateLimitsEnforced() const {
    std::lock_guard lock(d->mutex);
    return d->rateLimitsEnforced;
}
