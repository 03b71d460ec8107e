// The frame every operation shares, the plan's creation and the operation status.
#include "inbound/FulfillmentInbound2024.h"

#include "platform/Log.h"
#include "spapi/SPAPIUtils.h"

#include <QJsonDocument>
#include <QLocale>
#include <QTimeZone>

FulfillmentInbound2024 FulfillmentInbound2024::InitUsingDefaultAccount() {
    return withActiveAccount<FulfillmentInbound2024>();
}

QDateTime FulfillmentInbound2024::httpDate(const QByteArray& text) {
    // The form every HTTP server sends today ("ddd, dd MMM yyyy HH:mm:ss GMT").
    // Date and time are read apart, so that no local clock change makes the
    // moment one that does not exist.
    const QStringList parts = QString::fromLatin1(text).trimmed().split(QLatin1Char(' '));
    if (parts.size() != 6 || parts.at(5) != QLatin1String("GMT")) return {};
    const QDate date = QLocale::c().toDate(parts.mid(0, 4).join(QLatin1Char(' ')), QStringLiteral("ddd, dd MMM yyyy"));
    const QTime time = QTime::fromString(parts.at(4), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time, QTimeZone::utc());
}

std::optional<qint64> FulfillmentInbound2024::marketplaceClockOffsetMs() const {
    const QDateTime stamped = httpDate(lastReplyDate());
    if (!stamped.isValid() || !lastReplyReceivedAt().isValid()) return std::nullopt;
    return lastReplyReceivedAt().msecsTo(stamped);
}

SPAPIOperation FulfillmentInbound2024::operation(const QString& apiName, const char* method, const QString& path) {
    SPAPIOperation op;
    op.logName = apiName;
    op.usageName = apiName;
    op.rateOperation = apiName;  // paced by its row in SPAPIUsagePlans.cpp
    op.method = method;
    op.path = path;
    op.successStatuses = {200, 202};
    op.unreadable = SPAPIOperation::Unreadable::FinalError;
    return op;
}

QString FulfillmentInbound2024::planPath(const QString& inboundPlanId) {
    return API_PATH + QStringLiteral("inboundPlans/") + SPAPIUtils::encodeValue(inboundPlanId);
}

QString FulfillmentInbound2024::shipmentPath(const QString& inboundPlanId, const QString& shipmentId) {
    return planPath(inboundPlanId) + QStringLiteral("/shipments/") + SPAPIUtils::encodeValue(shipmentId);
}

QString FulfillmentInbound2024::pageTokenSuffix(const QString& token, QChar joiner) {
    if (token.isEmpty()) return QString();
    return joiner + QStringLiteral("paginationToken=") + SPAPIUtils::encodeValue(token);
}

void FulfillmentInbound2024::logReply(const QString& apiName, const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QByteArray text = document.isNull() ? body : document.toJson(QJsonDocument::Compact);
    qCDebug(lcOrvanta).noquote() << apiName + QStringLiteral(": ") + QString::fromUtf8(text);
}

QString FulfillmentInbound2024::prepDetailsSkuList(const QStringList& skus) {
    QStringList encoded;
    encoded.reserve(skus.size());
    for (const QString& sku : skus) {
        QString once = SPAPIUtils::encodeValue(sku);
        // "%" first, so that the escapes made for "," and "+" are not taken twice.
        once.replace(QLatin1String("%25"), QLatin1String("%2525"));
        once.replace(QLatin1String("%2C"), QLatin1String("%252C"));
        once.replace(QLatin1String("%2B"), QLatin1String("%252B"));
        encoded.append(once);
    }
    return encoded.join(QLatin1Char(','));
}

// ------------------------------------------------------------------ create

CreateInboundPlanResponse FulfillmentInbound2024::createInboundPlan(const CreateInboundPlanRequest& request) {
    // Not repeatable (the request table): another attempt only where the
    // marketplace certainly did not act on the last one.
    return retried<CreateInboundPlanResponse>(QStringLiteral("createInboundPlan"),
                                              [&] { return createInboundPlan_internal(request); });
}

CreateInboundPlanResponse FulfillmentInbound2024::createInboundPlan_internal(const CreateInboundPlanRequest& request) {
    // The marketplace refuses empty texts in an address and an empty expiry.
    CreateInboundPlanRequest body = request;
    if (body.sourceAddress) body.sourceAddress = body.sourceAddress->withoutEmptyFields();
    for (ItemInput& item : body.items) {
        if (item.expiration && item.expiration->isEmpty()) item.expiration.reset();
    }
    SPAPIOperation op = operation(QStringLiteral("createInboundPlan"), "POST", API_PATH + QStringLiteral("inboundPlans"));
    op.body = body.toJsonText();
    return attempted<CreateInboundPlanResponse>(op, readEmptyingError<CreateInboundPlanResponse>);
}

// ------------------------------------------------------------------ operation status

InboundOperationStatus FulfillmentInbound2024::getInboundOperationStatus(const QString& operationId) {
    return retried<InboundOperationStatus>(QStringLiteral("getInboundOperationStatus"),
                                           [&] { return getInboundOperationStatus_internal(operationId); });
}

InboundOperationStatus FulfillmentInbound2024::getInboundOperationStatus_internal(const QString& operationId) {
    const SPAPIOperation op = operation(QStringLiteral("getInboundOperationStatus"), "GET",
                                        API_PATH + QStringLiteral("operations/") + SPAPIUtils::encodeValue(operationId));
    return attempted<InboundOperationStatus>(op, readAsParsed<InboundOperationStatus>);
}

// ------------------------------------------------------------------ renames

GeneralResponse FulfillmentInbound2024::rename(const SPAPIOperation& shape) {
    SPAPIOperation op = shape;
    // The model answers 204 without a body; whatever body a success carries, it is a success.
    op.successStatuses = {200, 202, 204};
    return attempted<GeneralResponse>(op, [](const QByteArray& body) -> std::optional<GeneralResponse> {
        GeneralResponse reply = GeneralResponse::fromJson(body).value_or(GeneralResponse{});
        reply.error = QStringLiteral("");
        return reply;
    });
}
