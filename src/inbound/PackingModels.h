#pragma once
// Prep details, packing options and the items of a pack group.
#include "inbound/InboundSharedModels.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct MskuPrepDetail : JsonModel<MskuPrepDetail> {
    std::optional<QString> allOwnersConstraint;
    std::optional<QString> labelOwnerConstraint;
    std::optional<QString> msku;
    std::optional<QString> prepCategory;
    std::optional<QString> prepOwnerConstraint;
    std::optional<QStringList> prepTypes;

    static auto fields() {
        return std::tuple{opt("allOwnersConstraint", &MskuPrepDetail::allOwnersConstraint),
                          opt("labelOwnerConstraint", &MskuPrepDetail::labelOwnerConstraint),
                          opt("msku", &MskuPrepDetail::msku), opt("prepCategory", &MskuPrepDetail::prepCategory),
                          opt("prepOwnerConstraint", &MskuPrepDetail::prepOwnerConstraint),
                          opt("prepTypes", &MskuPrepDetail::prepTypes)};
    }
};

struct ListPrepDetailsResponse : SPAPIResponse, JsonModel<ListPrepDetailsResponse> {
    QList<MskuPrepDetail> mskuPrepDetails;

    static auto fields() {
        return std::tuple{req("mskuPrepDetails", &ListPrepDetailsResponse::mskuPrepDetails),
                          opt("error", &ListPrepDetailsResponse::error)};
    }
};

struct MskuPrepDetailInput : JsonModel<MskuPrepDetailInput> {
    std::optional<QString> msku;
    std::optional<QString> prepCategory;
    std::optional<QStringList> prepTypes;

    static auto fields() {
        return std::tuple{opt("msku", &MskuPrepDetailInput::msku),
                          opt("prepCategory", &MskuPrepDetailInput::prepCategory),
                          opt("prepTypes", &MskuPrepDetailInput::prepTypes)};
    }
};

// POST items/prepDetails.
struct SetPrepDetailsRequest : JsonModel<SetPrepDetailsRequest> {
    std::optional<QString> marketplaceId;
    QList<MskuPrepDetailInput> mskuPrepDetails;

    static auto fields() {
        return std::tuple{opt("marketplaceId", &SetPrepDetailsRequest::marketplaceId),
                          req("mskuPrepDetails", &SetPrepDetailsRequest::mskuPrepDetails)};
    }
};

struct PackingOption : JsonModel<PackingOption> {
    std::optional<QString> name;
    QList<Incentive> discounts;
    std::optional<QString> expiration;
    QList<Incentive> fees;
    std::optional<QStringList> packingGroups;
    std::optional<QString> packingOptionId;
    std::optional<QString> status;

    static auto fields() {
        return std::tuple{opt("name", &PackingOption::name),
                          req("discounts", &PackingOption::discounts),
                          opt("expiration", &PackingOption::expiration),
                          req("fees", &PackingOption::fees),
                          opt("packingGroups", &PackingOption::packingGroups),
                          opt("packingOptionId", &PackingOption::packingOptionId),
                          opt("status", &PackingOption::status)};
    }
    float totalFee() const { return Incentive::sum(fees); }
    float totalDiscount() const { return Incentive::sum(discounts); }
};

struct ListPackingOptionsResponse : SPAPIResponse, JsonModel<ListPackingOptionsResponse> {
    QList<PackingOption> packingOptions;
    std::optional<Pagination> pagination;

    static auto fields() {
        return std::tuple{req("packingOptions", &ListPackingOptionsResponse::packingOptions),
                          opt("pagination", &ListPackingOptionsResponse::pagination),
                          opt("error", &ListPackingOptionsResponse::error)};
    }
};

struct ListPackingGroupItemsResponse : SPAPIResponse, JsonModel<ListPackingGroupItemsResponse> {
    QList<InventoryItem> items;
    std::optional<Pagination> pagination;

    static auto fields() {
        return std::tuple{req("items", &ListPackingGroupItemsResponse::items),
                          opt("pagination", &ListPackingGroupItemsResponse::pagination),
                          opt("error", &ListPackingGroupItemsResponse::error)};
    }
};
