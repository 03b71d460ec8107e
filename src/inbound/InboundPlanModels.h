#pragma once
// The seller's plans and the items of one plan.
#include "inbound/InboundSharedModels.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// One plan; also carries one postal address (sourceAddress alone) between
// the ship-from address book and the workflow window.
struct InboundPlan2026 : JsonModel<InboundPlan2026> {
    std::optional<QString> inboundPlanId;
    std::optional<QStringList> marketplaceIds;
    std::optional<QString> name;
    std::optional<QString> status;
    AddressInput sourceAddress;
    std::optional<QString> lastUpdatedAt;
    std::optional<QString> createdAt;

    static auto fields() {
        return std::tuple{opt("inboundPlanId", &InboundPlan2026::inboundPlanId),
                          opt("marketplaceIds", &InboundPlan2026::marketplaceIds),
                          opt("name", &InboundPlan2026::name),
                          opt("status", &InboundPlan2026::status),
                          req("sourceAddress", &InboundPlan2026::sourceAddress),
                          opt("lastUpdatedAt", &InboundPlan2026::lastUpdatedAt),
                          opt("createdAt", &InboundPlan2026::createdAt)};
    }
};

// One plan read by its id (getInboundPlan): the plan is the whole answer.
struct GetInboundPlanResponse : SPAPIResponse, JsonModel<GetInboundPlanResponse> {
    std::optional<InboundPlan2026> plan;

    static auto fields() {
        return std::tuple{opt("plan", &GetInboundPlanResponse::plan), opt("error", &GetInboundPlanResponse::error)};
    }
};

// A seller without plans may be answered without the list: no plans.
struct ListInboundPlansResponse : SPAPIResponse, JsonModel<ListInboundPlansResponse> {
    QList<InboundPlan2026> inboundPlans;
    std::optional<Pagination> pagination;

    static auto fields() {
        return std::tuple{opt("inboundPlans", &ListInboundPlansResponse::inboundPlans),
                          opt("error", &ListInboundPlansResponse::error),
                          opt("pagination", &ListInboundPlansResponse::pagination)};
    }
};

struct PlanItem : JsonModel<PlanItem> {
    std::optional<QString> asin;
    std::optional<QString> expiration;
    std::optional<QString> fnsku;
    std::optional<QString> labelOwner;
    std::optional<QString> msku;
    std::optional<QString> manufacturingLotCode;
    std::int32_t quantity = 0;
    std::optional<QString> title;  // filled by callers from the catalog

    static auto fields() {
        return std::tuple{opt("asin", &PlanItem::asin),
                          opt("expiration", &PlanItem::expiration),
                          opt("fnsku", &PlanItem::fnsku),
                          opt("labelOwner", &PlanItem::labelOwner),
                          opt("msku", &PlanItem::msku),
                          opt("manufacturingLotCode", &PlanItem::manufacturingLotCode),
                          req("quantity", &PlanItem::quantity),
                          opt("title", &PlanItem::title)};
    }
};

struct ListInboundPlanItemsResponse : SPAPIResponse, JsonModel<ListInboundPlanItemsResponse> {
    QList<PlanItem> items;
    std::optional<Pagination> pagination;

    static auto fields() {
        return std::tuple{req("items", &ListInboundPlanItemsResponse::items),
                          opt("pagination", &ListInboundPlanItemsResponse::pagination),
                          opt("error", &ListInboundPlanItemsResponse::error)};
    }
};
