#pragma once
// Delivery window options of a shipment whose carrier needs a confirmed window.
#include "inbound/InboundSharedModels.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

struct DeliveryWindowOption : JsonModel<DeliveryWindowOption> {
    std::optional<QString> availabilityType;
    std::optional<QString> deliveryWindowOptionId;
    std::optional<QString> endDate;
    std::optional<QString> startDate;
    std::optional<QString> validUntil;
    // Not in the reply: the list operation writes the shipment it was asked for.
    std::optional<QString> shipmentId;

    static auto fields() {
        return std::tuple{opt("availabilityType", &DeliveryWindowOption::availabilityType),
                          opt("deliveryWindowOptionId", &DeliveryWindowOption::deliveryWindowOptionId),
                          opt("endDate", &DeliveryWindowOption::endDate),
                          opt("startDate", &DeliveryWindowOption::startDate),
                          opt("validUntil", &DeliveryWindowOption::validUntil),
                          opt("shipmentId", &DeliveryWindowOption::shipmentId)};
    }
    // startDate as a point in time (UTC): a bare date "yyyy-MM-dd" (midnight
    // UTC), the minute form "yyyy-MM-dd'T'HH:mm'Z'", or an ISO 8601
    // date-time with seconds, a fraction or an offset; none for an absent,
    // empty or unreadable text. Computed on each call.
    std::optional<QDateTime> startDate1() const;
    // `text` in the minute form "yyyy-MM-dd'T'HH:mm'Z'" (UTC); none when it does not match.
    static std::optional<QDateTime> convertDate(const QString& text);
};

struct ListDeliveryWindowOptionsResponse : SPAPIResponse, JsonModel<ListDeliveryWindowOptionsResponse> {
    QList<DeliveryWindowOption> deliveryWindowOptions;
    std::optional<Pagination> pagination;

    static auto fields() {
        return std::tuple{req("deliveryWindowOptions", &ListDeliveryWindowOptionsResponse::deliveryWindowOptions),
                          opt("pagination", &ListDeliveryWindowOptionsResponse::pagination),
                          opt("error", &ListDeliveryWindowOptionsResponse::error)};
    }
};
