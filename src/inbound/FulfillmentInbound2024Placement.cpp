// Placement, transportation and delivery-window options.
#include "inbound/FulfillmentInbound2024.h"

#include "inbound/UnsettledConfirmations.h"
#include "spapi/SPAPIUtils.h"

// ------------------------------------------------------------------ placement

GeneralResponse FulfillmentInbound2024::generatePlacementOptions_content(const QString& inboundPlanId,
                                                                        const GeneratePlacementOptionsRequest& request) {
    return retried<GeneralResponse>(QStringLiteral("generatePlacementOptions"), [&] {
        return generatePlacementOptions_internal_content(inboundPlanId, request);
    });
}

GeneralResponse FulfillmentInbound2024::generatePlacementOptions_internal_content(
    const QString& inboundPlanId, const GeneratePlacementOptionsRequest& request) {
    SPAPIOperation op = operation(QStringLiteral("generatePlacementOptions"), "POST",
                                  planPath(inboundPlanId) + QStringLiteral("/placementOptions"));
    op.body = request.toJsonText();
    return attempted<GeneralResponse>(op, readEmptyingError<GeneralResponse>);
}

ListPlacementOptionsResponse FulfillmentInbound2024::listPlacementOptions_nextToken(const QString& inboundPlanId,
                                                                                   const QString& nextToken) {
    return retried<ListPlacementOptionsResponse>(QStringLiteral("listPlacementOptions"), [&] {
        return listPlacementOptions_internal_nextToken(inboundPlanId, nextToken);
    });
}

ListPlacementOptionsResponse FulfillmentInbound2024::listPlacementOptions_internal_nextToken(
    const QString& inboundPlanId, const QString& nextToken) {
    const SPAPIOperation op =
        operation(QStringLiteral("listPlacementOptions"), "GET",
                  planPath(inboundPlanId) + QStringLiteral("/placementOptions") + pageTokenSuffix(nextToken));
    return attempted<ListPlacementOptionsResponse>(op, readAsParsed<ListPlacementOptionsResponse>);
}

GeneralResponse FulfillmentInbound2024::confirmPlacementOption_placementOptionId(const QString& inboundPlanId,
                                                                                const QString& placementOptionId) {
    return confirmOnce(
        UnsettledConfirmations::key(QStringLiteral("confirmPlacementOption"), inboundPlanId), placementOptionId,
        [&](QString* error) { return acceptedPlacementOption(inboundPlanId, error); },
        [&] {
            return retried<GeneralResponse>(QStringLiteral("confirmPlacementOption"), [&] {
                return confirmPlacementOption_internal_placementOptionId(inboundPlanId, placementOptionId);
            });
        });
}

GeneralResponse FulfillmentInbound2024::confirmPlacementOption_internal_placementOptionId(
    const QString& inboundPlanId, const QString& placementOptionId) {
    const SPAPIOperation op =
        operation(QStringLiteral("confirmPlacementOption"), "POST",
                  planPath(inboundPlanId) + QStringLiteral("/placementOptions/") +
                      SPAPIUtils::encodeValue(placementOptionId) + QStringLiteral("/confirmation"));
    return attempted<GeneralResponse>(op, readEmptyingError<GeneralResponse>);
}

// ------------------------------------------------------------------ transportation

GeneralResponse FulfillmentInbound2024::generateTransportationOptions_content(
    const QString& inboundPlanId, const GenerateTransportationOptionsRequest& request) {
    return retried<GeneralResponse>(QStringLiteral("generateTransportationOptions"), [&] {
        return generateTransportationOptions_internal_content(inboundPlanId, request);
    });
}

GeneralResponse FulfillmentInbound2024::generateTransportationOptions_internal_content(
    const QString& inboundPlanId, const GenerateTransportationOptionsRequest& request) {
    SPAPIOperation op = operation(QStringLiteral("generateTransportationOptions"), "POST",
                                  planPath(inboundPlanId) + QStringLiteral("/transportationOptions"));
    op.body = request.toJsonText();
    return attempted<GeneralResponse>(op, readEmptyingError<GeneralResponse>);
}

ListTransportationOptionsResponse FulfillmentInbound2024::listTransportationOptions_placementOptionId_nextToken(
    const QString& inboundPlanId, const QString& placementOptionId, const QString& nextToken) {
    return retried<ListTransportationOptionsResponse>(QStringLiteral("listTransportationOptions"), [&] {
        return listTransportationOptions_internal_placementOptionId_nextToken(inboundPlanId, placementOptionId,
                                                                              nextToken);
    });
}

ListTransportationOptionsResponse FulfillmentInbound2024::listTransportationOptions_internal_placementOptionId_nextToken(
    const QString& inboundPlanId, const QString& placementOptionId, const QString& nextToken) {
    const QString query = QStringLiteral("?placementOptionId=") + SPAPIUtils::encodeValue(placementOptionId) +
                          pageTokenSuffix(nextToken, QLatin1Char('&'));
    const SPAPIOperation op = operation(QStringLiteral("listTransportationOptions"), "GET",
                                        planPath(inboundPlanId) + QStringLiteral("/transportationOptions") + query);
    return attempted<ListTransportationOptionsResponse>(
        op, [&placementOptionId](const QByteArray& body) -> std::optional<ListTransportationOptionsResponse> {
            std::optional<ListTransportationOptionsResponse> page = readAsParsed<ListTransportationOptionsResponse>(body);
            // The options are matched to the placement by this id, as the caller gave it.
            if (page) {
                for (TransportationOption& option : page->transportationOptions) {
                    option.placementOptionId = placementOptionId;
                }
            }
            return page;
        });
}

GeneralResponse FulfillmentInbound2024::confirmTransportationOptions_content(
    const QString& inboundPlanId, const ConfirmTransportationOptionsRequest& request) {
    return confirmOnce(
        UnsettledConfirmations::key(QStringLiteral("confirmTransportationOptions"), inboundPlanId),
        QString::fromUtf8(request.toJsonText()),
        [&](QString* error) { return selectedTransportation(inboundPlanId, request, error); },
        [&] {
            return retried<GeneralResponse>(QStringLiteral("confirmTransportationOptions"), [&] {
                return confirmTransportationOptions_internal_content(inboundPlanId, request);
            });
        });
}

GeneralResponse FulfillmentInbound2024::confirmTransportationOptions_internal_content(
    const QString& inboundPlanId, const ConfirmTransportationOptionsRequest& request) {
    SPAPIOperation op = operation(QStringLiteral("confirmTransportationOptions"), "POST",
                                  planPath(inboundPlanId) + QStringLiteral("/transportationOptions/confirmation"));
    op.body = request.toJsonText();
    return attempted<GeneralResponse>(op, readEmptyingError<GeneralResponse>);
}

// ------------------------------------------------------------------ delivery windows

GeneralResponse FulfillmentInbound2024::generateDeliveryWindowOptions_shipmentId(const QString& inboundPlanId,
                                                                                const QString& shipmentId) {
    // A refused request (400) would only be refused again: it ends the
    // call at once, with the marketplace's text.
    QString refusal;
    GeneralResponse reply = retried<GeneralResponse>(QStringLiteral("generateDeliveryWindowOptions"), [&] {
        return generateDeliveryWindowOptions_internal_shipmentId(inboundPlanId, shipmentId, &refusal);
    });
    if (!refusal.isEmpty()) reply.error = refusal;
    return reply;
}

GeneralResponse FulfillmentInbound2024::generateDeliveryWindowOptions_internal_shipmentId(const QString& inboundPlanId,
                                                                                         const QString& shipmentId,
                                                                                         QString* refusal) {
    SPAPIOperation op = operation(QStringLiteral("generateDeliveryWindowOptions"), "POST",
                                  shipmentPath(inboundPlanId, shipmentId) + QStringLiteral("/deliveryWindowOptions"));
    if (refusal) {
        op.stopStatuses = {400};
        op.onReply = [refusal](int status, const QByteArray& body) {
            *refusal = status == 400 ? SPAPIUtils::errorTextOfReply(status, body) : QString();
        };
    }
    return attempted<GeneralResponse>(op, readEmptyingError<GeneralResponse>);
}

ListDeliveryWindowOptionsResponse FulfillmentInbound2024::listDeliveryWindowOptions_shipmentId_nextToken(
    const QString& inboundPlanId, const QString& shipmentId, const QString& nextToken) {
    return retried<ListDeliveryWindowOptionsResponse>(QStringLiteral("listDeliveryWindowOptions"), [&] {
        return listDeliveryWindowOptions_internal_shipmentId_nextToken(inboundPlanId, shipmentId, nextToken);
    });
}

ListDeliveryWindowOptionsResponse FulfillmentInbound2024::listDeliveryWindowOptions_internal_shipmentId_nextToken(
    const QString& inboundPlanId, const QString& shipmentId, const QString& nextToken) {
    const SPAPIOperation op = operation(QStringLiteral("listDeliveryWindowOptions"), "GET",
                                        shipmentPath(inboundPlanId, shipmentId) +
                                            QStringLiteral("/deliveryWindowOptions") + pageTokenSuffix(nextToken));
    return attempted<ListDeliveryWindowOptionsResponse>(
        op, [&shipmentId](const QByteArray& body) -> std::optional<ListDeliveryWindowOptionsResponse> {
            std::optional<ListDeliveryWindowOptionsResponse> page = readAsParsed<ListDeliveryWindowOptionsResponse>(body);
            if (page) {
                for (DeliveryWindowOption& option : page->deliveryWindowOptions) option.shipmentId = shipmentId;
            }
            return page;
        });
}

GeneralResponse FulfillmentInbound2024::confirmDeliveryWindowOptions_shipmentId_deliveryWindowOptionId(
    const QString& inboundPlanId, const QString& shipmentId, const QString& deliveryWindowOptionId) {
    return confirmOnce(
        UnsettledConfirmations::key(QStringLiteral("confirmDeliveryWindowOptions"), inboundPlanId, shipmentId),
        deliveryWindowOptionId, [&](QString* error) { return selectedDeliveryWindow(inboundPlanId, shipmentId, error); },
        [&] {
            return retried<GeneralResponse>(QStringLiteral("confirmDeliveryWindowOptions"), [&] {
                return confirmDeliveryWindowOptions_internal_shipmentId_deliveryWindowOptionId(
                    inboundPlanId, shipmentId, deliveryWindowOptionId);
            });
        },
        /*readFirst=*/true);
}

GeneralResponse FulfillmentInbound2024::confirmDeliveryWindowOptions_internal_shipmentId_deliveryWindowOptionId(
    const QString& inboundPlanId, const QString& shipmentId, const QString& deliveryWindowOptionId) {
    const SPAPIOperation op = operation(QStringLiteral("confirmDeliveryWindowOptions"), "POST",
                                        shipmentPath(inboundPlanId, shipmentId) +
                                            QStringLiteral("/deliveryWindowOptions/") +
                                            SPAPIUtils::encodeValue(deliveryWindowOptionId) +
                                            QStringLiteral("/confirmation"));
    return attempted<GeneralResponse>(op, readEmptyingError<GeneralResponse>);
}
