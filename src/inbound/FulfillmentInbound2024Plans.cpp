// The seller's plans: list, items, name and cancellation.
#include "inbound/FulfillmentInbound2024.h"

#include "spapi/SPAPIUtils.h"

ListInboundPlansResponse FulfillmentInbound2024::listInboundPlans_paginationToken(const QString& status,
                                                                                 const QString& paginationToken) {
    return retried<ListInboundPlansResponse>(QStringLiteral("listInboundPlans"), [&] {
        return listInboundPlans_internal_paginationToken(status, paginationToken);
    });
}

ListInboundPlansResponse FulfillmentInbound2024::listInboundPlans_internal_paginationToken(
    const QString& status, const QString& paginationToken) {
    const QString query =
        QStringLiteral("?status=%1&pageSize=30&sortBy=LAST_UPDATED_TIME&sortOrder=DESC").arg(SPAPIUtils::encodeValue(status)) +
        pageTokenSuffix(paginationToken, QLatin1Char('&'));
    SPAPIOperation op = operation(QStringLiteral("listInboundPlans"), "GET", API_PATH + QStringLiteral("inboundPlans") + query);
    op.stopStatuses = {400, 401, 403, 404};
    return attempted<ListInboundPlansResponse>(op, readAsParsed<ListInboundPlansResponse>);
}

ListInboundPlanItemsResponse FulfillmentInbound2024::listInboundPlanItems_nextToken(const QString& inboundPlanId,
                                                                                   const QString& nextToken) {
    return retried<ListInboundPlanItemsResponse>(QStringLiteral("listInboundPlanItems"), [&] {
        return listInboundPlanItems_internal_nextToken(inboundPlanId, nextToken);
    });
}

ListInboundPlanItemsResponse FulfillmentInbound2024::listInboundPlanItems_internal_nextToken(
    const QString& inboundPlanId, const QString& nextToken) {
    const SPAPIOperation op = operation(QStringLiteral("listInboundPlanItems"), "GET",
                                        planPath(inboundPlanId) + QStringLiteral("/items?pageSize=1000") +
                                            pageTokenSuffix(nextToken, QLatin1Char('&')));
    return attempted<ListInboundPlanItemsResponse>(op, readAsParsed<ListInboundPlanItemsResponse>);
}

GeneralResponse FulfillmentInbound2024::updateInboundPlanName_name(const QString& inboundPlanId, const QString& name) {
    // One request for every attempt of the call: the same body, the same digest.
    UpdateShipmentNameRequest rq;
    rq.name = name;
    return retried<GeneralResponse>(QStringLiteral("updateInboundPlanName"),
                                    [&] { return updateInboundPlanName_internal_rq(inboundPlanId, rq); });
}

GeneralResponse FulfillmentInbound2024::updateInboundPlanName_internal_rq(const QString& inboundPlanId,
                                                                         const UpdateShipmentNameRequest& rq) {
    SPAPIOperation op = operation(QStringLiteral("updateInboundPlanName"), "PUT", planPath(inboundPlanId) + QStringLiteral("/name"));
    op.body = rq.toJsonText();
    return rename(op);
}

GetInboundPlanResponse FulfillmentInbound2024::getInboundPlan(const QString& inboundPlanId) {
    return retried<GetInboundPlanResponse>(QStringLiteral("getInboundPlan"),
                                           [&] { return getInboundPlan_internal(inboundPlanId); });
}

GetInboundPlanResponse FulfillmentInbound2024::getInboundPlan_internal(const QString& inboundPlanId) {
    const SPAPIOperation op = operation(QStringLiteral("getInboundPlan"), "GET", planPath(inboundPlanId));
    return attempted<GetInboundPlanResponse>(op, [](const QByteArray& body) -> std::optional<GetInboundPlanResponse> {
        logReply(QStringLiteral("getInboundPlan"), body);
        std::optional<InboundPlan2026> plan = InboundPlan2026::fromJson(body);
        if (!plan) return std::nullopt;
        GetInboundPlanResponse reply;
        reply.plan = std::move(*plan);
        return reply;
    });
}

GeneralResponse FulfillmentInbound2024::cancelInboundPlan(const QString& inboundPlanId) {
    return confirmOnce(
        UnsettledConfirmations::key(QStringLiteral("cancelInboundPlan"), inboundPlanId), inboundPlanId,
        [&](QString* error) { return cancelledPlan(inboundPlanId, error); },
        [&] {
            return retried<GeneralResponse>(QStringLiteral("cancelInboundPlan"),
                                            [&] { return cancelInboundPlan_internal(inboundPlanId); });
        },
        false, kCancellationRules);
}

GeneralResponse FulfillmentInbound2024::cancelInboundPlan_internal(const QString& inboundPlanId) {
    // A PUT without a body: the pipeline sends only x-amz-date and the access token.
    const SPAPIOperation op = operation(QStringLiteral("cancelInboundPlan"), "PUT",
                                        planPath(inboundPlanId) + QStringLiteral("/cancellation"));
    return attempted<GeneralResponse>(op, [](const QByteArray& body) {
        logReply(QStringLiteral("cancelInboundPlan"), body);
        return readEmptyingError<GeneralResponse>(body);
    });
}
