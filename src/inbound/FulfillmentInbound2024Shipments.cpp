// Shipments, their boxes and names, and the shipment labels.
#include "inbound/FulfillmentInbound2024.h"

#include "spapi/SPAPIUtils.h"

// ------------------------------------------------------------------ shipments

GetShipmentResponse FulfillmentInbound2024::getShipment_shipmentId(const QString& inboundPlanId,
                                                                   const QString& shipmentId) {
    return retried<GetShipmentResponse>(QStringLiteral("getShipment"),
                                        [&] { return getShipment_internal_shipmentId(inboundPlanId, shipmentId); });
}

GetShipmentResponse FulfillmentInbound2024::getShipment_internal_shipmentId(const QString& inboundPlanId,
                                                                            const QString& shipmentId) {
    const SPAPIOperation op =
        operation(QStringLiteral("getShipment"), "GET", shipmentPath(inboundPlanId, shipmentId));
    return attempted<GetShipmentResponse>(op, [](const QByteArray& body) -> std::optional<GetShipmentResponse> {
        logReply(QStringLiteral("getShipment"), body);
        std::optional<Shipment> shipment = Shipment::fromJson(body);
        if (!shipment) return std::nullopt;
        GetShipmentResponse reply;
        reply.shipment = std::move(*shipment);
        return reply;
    });
}

ListShipmentBoxesResponse FulfillmentInbound2024::listShipmentBoxes_shipmentId_nextToken(const QString& inboundPlanId,
                                                                                        const QString& shipmentId,
                                                                                        const QString& nextToken) {
    return retried<ListShipmentBoxesResponse>(QStringLiteral("listShipmentBoxes"), [&] {
        return listShipmentBoxes_internal_shipmentId_nextToken(inboundPlanId, shipmentId, nextToken);
    });
}

ListShipmentBoxesResponse FulfillmentInbound2024::listShipmentBoxes_internal_shipmentId_nextToken(
    const QString& inboundPlanId, const QString& shipmentId, const QString& nextToken) {
    const SPAPIOperation op =
        operation(QStringLiteral("listShipmentBoxes"), "GET",
                  shipmentPath(inboundPlanId, shipmentId) + QStringLiteral("/boxes") + pageTokenSuffix(nextToken));
    return attempted<ListShipmentBoxesResponse>(
        op, [&shipmentId](const QByteArray& body) -> std::optional<ListShipmentBoxesResponse> {
            std::optional<ListShipmentBoxesResponse> page = readAsParsed<ListShipmentBoxesResponse>(body);
            // Boxes of several shipments are told apart by this id, as the caller gave it.
            if (page) {
                for (Box& box : page->boxes) box.shipmentId = shipmentId;
            }
            return page;
        });
}

GeneralResponse FulfillmentInbound2024::updateShipmentName_shipmentId_content(const QString& inboundPlanId,
                                                                             const QString& shipmentId,
                                                                             const UpdateShipmentNameRequest& request) {
    return retried<GeneralResponse>(QStringLiteral("updateShipmentName"), [&] {
        return updateShipmentName_internal_shipmentId_content(inboundPlanId, shipmentId, request);
    });
}

GeneralResponse FulfillmentInbound2024::updateShipmentName_internal_shipmentId_content(
    const QString& inboundPlanId, const QString& shipmentId, const UpdateShipmentNameRequest& request) {
    SPAPIOperation op = operation(QStringLiteral("updateShipmentName"), "PUT",
                                  shipmentPath(inboundPlanId, shipmentId) + QStringLiteral("/name"));
    op.body = request.toJsonText();
    return rename(op);
}

// ------------------------------------------------------------------ labels

GetLabelsResponse FulfillmentInbound2024::getLabels_PageType_totalBox(const QString& shipmentId,
                                                                      const QString& pageType,
                                                                      std::uint64_t totalBox) {
    // The first attempt asks without a page size; once the marketplace has
    // asked for one, every repeat the retry policy grants carries it.
    bool usePageSize = false;
    return retried<GetLabelsResponse>(QStringLiteral("getLabels"), [&] {
        GetLabelsResponse reply = getLabels_internal_PageType_usePageSize_totalBox(shipmentId, pageType, usePageSize,
                                                                                   totalBox);
        if (reply.errorText().contains(kPageSizePhrase, Qt::CaseSensitive)) usePageSize = true;
        return reply;
    });
}

GetLabelsResponse FulfillmentInbound2024::getLabels_internal_PageType_usePageSize_totalBox(const QString& shipmentId,
                                                                                           const QString& pageType,
                                                                                           bool usePageSize,
                                                                                           std::uint64_t totalBox) {
    QString query;
    if (usePageSize) query = QStringLiteral("PageSize=%1&").arg(totalBox);
    query += QStringLiteral("PageType=") + SPAPIUtils::encodeValue(pageType) + QStringLiteral("&LabelType=UNIQUE");
    const SPAPIOperation op =
        operation(QStringLiteral("getLabels"), "GET",
                  QStringLiteral("fba/inbound/v0/shipments/") + SPAPIUtils::encodeValue(shipmentId) +
                      QStringLiteral("/labels?") + query);
    return attempted<GetLabelsResponse>(op, readAsParsed<GetLabelsResponse>);
}
