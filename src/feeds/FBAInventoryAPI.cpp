#include "feeds/FBAInventoryAPI.h"

#include "platform/Log.h"

#include <QJsonArray>
#include <QJsonDocument>

QString GetInventorySummariesResponse::nextToken() const {
    return pagination && pagination->nextToken ? *pagination->nextToken : QString();
}

FBAInventoryAPI FBAInventoryAPI::InitUsingDefaultAccount() { return withActiveAccount<FBAInventoryAPI>(); }

QString FBAInventoryAPI::summariesPath(const QString& sellerSkus, const QString& nextToken) const {
    const QString marketplaceId = SPAPIUtils::encodeValue(credential ? credential->marketplaceid : QString());
    QString query = QStringLiteral("granularityType=Marketplace&granularityId=%1&marketplaceIds=%1").arg(marketplaceId);
    if (!nextToken.isEmpty()) {
        query += QStringLiteral("&nextToken=") + SPAPIUtils::encodeValue(nextToken);
    } else {
        query += QStringLiteral("&sellerSkus=") + SPAPIUtils::encodeList(sellerSkus.split(QLatin1Char(',')));
    }
    return QStringLiteral("fba/inventory/v1/summaries?") + query;
}

std::optional<GetInventorySummariesResponse> FBAInventoryAPI::getInventorySummaries_nextToken(
    const QString& sellerSkus, const QString& nextToken) {
    return runWithRetry<GetInventorySummariesResponse>(QStringLiteral("getInventorySummaries"), [&] {
        return getInventorySummaries_internal_nextToken(sellerSkus, nextToken);
    });
}

PagesRead<GetInventorySummariesResponse> FBAInventoryAPI::getInventorySummaries_allPages(
    const QString& sellerSkus, const PageWalk::BeforePage& beforePage) {
    return readEveryPage<GetInventorySummariesResponse>({
        .read = [&](const QString& token) { return getInventorySummaries_nextToken(sellerSkus, token); },
        .failure = [](const GetInventorySummariesResponse& page) {
            if (page.hasError()) return page.errorText();
            return page.payload ? QString() : PageWalk::unreadableText();
        },
        .nextToken = [](const GetInventorySummariesResponse& page) { return page.nextToken(); },
        .beforePage = beforePage,
        .what = QStringLiteral("FBA inventory"),
    });
}

std::optional<GetInventorySummariesResponse> FBAInventoryAPI::getInventorySummaries_internal_nextToken(
    const QString& sellerSkus, const QString& nextToken) {
    SPAPIOperation op;
    op.logName = QStringLiteral("getInventorySummaries");
    op.usageName = QStringLiteral("getInventorySummaries");
    op.path = summariesPath(sellerSkus, nextToken);
    op.rateOperation = QStringLiteral("getInventorySummaries");
    return runAttempt<GetInventorySummariesResponse>(op, &FBAInventoryAPI::readSummariesReply);
}

std::optional<GetInventorySummariesResponse> FBAInventoryAPI::readSummariesReply(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) return std::nullopt;
    const QJsonObject root = document.object();

    GetInventorySummariesResponse reply;
    const QJsonValue pagination = root.value(QLatin1String("pagination"));
    if (!pagination.isUndefined() && !pagination.isNull()) {
        std::optional<Pagination> read = JsonMapper::read<Pagination>(pagination);
        if (!read) return std::nullopt;
        reply.pagination = std::move(read);
    }
    const QJsonValue payload = root.value(QLatin1String("payload"));
    if (payload.isUndefined() || payload.isNull()) return reply;
    if (!payload.isObject()) return std::nullopt;
    const QJsonValue summaries = payload.toObject().value(QLatin1String("inventorySummaries"));
    if (!summaries.isArray()) return std::nullopt;

    GetInventorySummariesResult result;
    const QJsonArray list = summaries.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        QString why;
        std::optional<InventorySummary> summary =
            list.at(i).isObject() ? InventorySummary::fromJson(list.at(i).toObject(), &why) : std::nullopt;
        if (!summary) {
            if (why.isEmpty()) why = QStringLiteral("it is not an object");
            Log::write(QStringLiteral("FBA inventory: summary %1 of the page was left out: %2").arg(i).arg(why));
            continue;
        }
        result.inventorySummaries.append(std::move(*summary));
    }
    reply.payload = std::move(result);
    return reply;
}
