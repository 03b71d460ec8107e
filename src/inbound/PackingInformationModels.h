#pragma once
// What was packed (the boxes of every pack group) and the shipment labels'
// download address.
#include "inbound/InboundSharedModels.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

struct BoxInput : JsonModel<BoxInput> {
    std::optional<QString> contentInformationSource;  // "BOX_CONTENT_PROVIDED"
    std::optional<Dimensions> dimensions;
    QList<ItemInput> items;     // empty for a box without scanned lines
    std::int32_t quantity = 1;  // identical boxes this entry stands for
    std::optional<Weight> weight;

    static auto fields() {
        return std::tuple{opt("contentInformationSource", &BoxInput::contentInformationSource),
                          opt("dimensions", &BoxInput::dimensions), req("items", &BoxInput::items),
                          req("quantity", &BoxInput::quantity), opt("weight", &BoxInput::weight)};
    }
};

struct PackageGroupingInput : JsonModel<PackageGroupingInput> {
    QList<BoxInput> boxes;
    std::optional<QString> packingGroupId;
    std::optional<QString> shipmentId;  // never filled

    static auto fields() {
        return std::tuple{req("boxes", &PackageGroupingInput::boxes),
                          opt("packingGroupId", &PackageGroupingInput::packingGroupId),
                          opt("shipmentId", &PackageGroupingInput::shipmentId)};
    }
};

// POST packingInformation.
struct SetPackingInformationRequest : JsonModel<SetPackingInformationRequest> {
    QList<PackageGroupingInput> packageGroupings;

    static auto fields() {
        return std::tuple{req("packageGroupings", &SetPackingInformationRequest::packageGroupings)};
    }
};

struct LabelDownloadURL : JsonModel<LabelDownloadURL> {
    std::optional<QString> DownloadURL;

    static auto fields() { return std::tuple{opt("DownloadURL", &LabelDownloadURL::DownloadURL)}; }
};

struct GetLabelsResponse : SPAPIResponse, JsonModel<GetLabelsResponse> {
    std::optional<LabelDownloadURL> payload;

    static auto fields() {
        return std::tuple{opt("payload", &GetLabelsResponse::payload), opt("error", &GetLabelsResponse::error)};
    }
};
