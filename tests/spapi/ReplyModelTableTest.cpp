// Every reply the marketplace may send in place of a valid one, made by code
// from the published models: each required part of the sandbox's own valid
// reply taken out, nulled and given another type, one at a time, sent as a
// 200 over real HTTP through the request pipeline. Each reads as the
// unreadable-reply failure, never as an answer; one case per operation, so
// the operations run in parallel.
#include "SPAPITestSupport.h"
#include "platform/Log.h"
#include "platform/RequestTable.h"
#include "support/ReplyMutations.h"

#include <gtest/gtest.h>

using namespace spapitest;

namespace {

// Nothing of the body is kept: the pipeline's own reading decides.
struct Reply : SPAPIResponse, JsonModel<Reply> {
    static auto fields() { return std::tuple{opt("error", &Reply::error)}; }
};

// The name the program's client gives a request of the model operation
// `operationId` (its row in the request table).
QString requestName(const QString& operationId) {
    for (const RequestTable::Entry& entry : RequestTable::all()) {
        if (operationId == QLatin1String(entry.model)) return QLatin1String(entry.name);
    }
    return operationId;
}

// One operation sent as the program's clients send it: through the pipeline
// under its request name, paced and read by the marketplace's operation
// `operationId`.
class OperationClient : public SPAPIClient {
public:
    // `kept`, when given, receives the body of the success.
    std::optional<Reply> call(const QString& operationId, const QByteArray& method, const QString& path,
                              const std::optional<QByteArray>& body, const QList<int>& successes,
                              QByteArray* kept = nullptr) {
        const QString name = requestName(operationId);
        return runWithRetry<Reply>(name, [&] {
            SPAPIOperation op;
            op.logName = op.usageName = name;
            op.rateOperation = operationId;
            op.method = method;
            op.path = path;
            op.body = body;
            op.successStatuses = successes;
            op.unreadable = SPAPIOperation::Unreadable::NoResult;
            return runAttempt<Reply>(op, [kept](const QByteArray& reply) {
                if (kept) *kept = reply;
                return std::optional<Reply>(Reply{});
            });
        });
    }
};

// What a call needs made first (a feed document, a feed, a page token):
// the text that stands for %3 in its path and body.
using Prepare = std::function<QString(const CredentialRef&)>;

struct Operation {
    const char* operationId;
    const char* method;
    const char* path;  // %1: the marketplace, %2: the seller, %3: what `prepare` made
    const char* body = nullptr;
    QList<int> successes{200};
    Prepare prepare = {};
};

// `text` with %1 the marketplace, %2 the seller and %3 `made` (a page token
// may hold "%2B": it is put in last, as it stands).
QString filled(const char* text, const QString& seller, const QString& made) {
    return QString::fromLatin1(text)
        .replace(QStringLiteral("%1"), kUS)
        .replace(QStringLiteral("%2"), seller)
        .replace(QStringLiteral("%3"), made);
}

// The JSON object of one call's successful reply, as the marketplace sent it.
QJsonObject replyOf(const CredentialRef& credential, const QString& operationId, const QByteArray& method,
                    const QString& path, const std::optional<QByteArray>& body, const QList<int>& successes) {
    OperationClient client;
    client.credential = credential;
    QByteArray kept;
    const std::optional<Reply> got = client.call(operationId, method, path, body, successes, &kept);
    return got && got->errorText().isEmpty() ? QJsonDocument::fromJson(kept).object() : QJsonObject();
}

QString feedDocument(const CredentialRef& credential) {
    return replyOf(credential, QStringLiteral("createFeedDocument"), "POST", QStringLiteral("feeds/2021-06-30/documents"),
                   QByteArray(R"({"contentType":"application/json; charset=UTF-8"})"), {200, 201})
        .value(QLatin1String("feedDocumentId"))
        .toString();
}

QString feed(const CredentialRef& credential) {
    const QByteArray body = QStringLiteral(R"({"feedType":"JSON_LISTINGS_FEED","marketplaceIds":["%1"],)"
                                           R"("inputFeedDocumentId":"%2"})")
                                .arg(credential->marketplaceid, feedDocument(credential))
                                .toUtf8();
    return replyOf(credential, QStringLiteral("createFeed"), "POST", QStringLiteral("feeds/2021-06-30/feeds"), body, {202})
        .value(QLatin1String("feedId"))
        .toString();
}

// The token of the second page of a shipment's lines.
QString shipmentItemsToken(const CredentialRef& credential) {
    const QString token =
        replyOf(credential, QStringLiteral("getShipmentItemsByShipmentId"), "GET",
                QStringLiteral("fba/inbound/v0/shipments/FBA15SBXBULK/items?MarketplaceId=") + credential->marketplaceid,
                std::nullopt, {200})
            .value(QLatin1String("payload"))
            .toObject()
            .value(QLatin1String("NextToken"))
            .toString();
    return SPAPIUtils::encodeValue(token);
}

const Operation kOperations[] = {
    {"searchCatalogItems", "GET", "catalog/2022-04-01/items?marketplaceIds=%1&keywords=blocks"},
    {"getCatalogItem", "GET",
     "catalog/2022-04-01/items/B0SBX00002?marketplaceIds=%1&includedData=summaries,attributes,identifiers,images,"
     "productTypes,salesRanks,dimensions"},
    {"getItemOffers", "GET", "products/pricing/v0/items/B0SBX00002/offers?MarketplaceId=%1&ItemCondition=New"},
    {"getListingsRestrictions", "GET",
     "listings/2021-08-01/restrictions?asin=B0SBX00002&sellerId=%2&marketplaceIds=%1"},
    {"getInventorySummaries", "GET",
     "fba/inventory/v1/summaries?details=true&granularityType=Marketplace&granularityId=%1&marketplaceIds=%1"},
    {"searchListingsItems", "GET", "listings/2021-08-01/items/%2?marketplaceIds=%1&includedData=summaries,offers"},
    {"getFeeds", "GET", "feeds/2021-06-30/feeds?feedTypes=JSON_LISTINGS_FEED&marketplaceIds=%1"},
    {"createFeedDocument",
     "POST",
     "feeds/2021-06-30/documents",
     R"({"contentType":"application/json; charset=UTF-8"})",
     {200, 201}},
    {"getItemOffersBatch", "POST", "batches/products/pricing/v0/itemOffers",
     R"({"requests":[{"uri":"/products/pricing/v0/items/B0SBX00002/offers","method":"GET","MarketplaceId":"%1",)"
     R"("ItemCondition":"New"}]})"},
    {"getMyFeesEstimateForASIN", "POST", "products/fees/v0/items/B0SBX00002/feesEstimate",
     R"({"FeesEstimateRequest":{"MarketplaceId":"%1","IsAmazonFulfilled":true,"Identifier":"B0SBX00002",)"
     R"("PriceToEstimateFees":{"ListingPrice":{"CurrencyCode":"USD","Amount":24.99}}}})"},
    {"getDefinitionsProductType", "GET",
     "definitions/2020-09-01/productTypes/PRODUCT?marketplaceIds=%1&requirements=LISTING&sellerId=%2"},
    {"searchOrders", "GET",
     "orders/2026-01-01/orders?marketplaceIds=%1&fulfilledBy=MERCHANT&fulfillmentStatuses=UNSHIPPED&"
     "createdAfter=2020-01-01T00:00:00Z"},
    {"getFeed", "GET", "feeds/2021-06-30/feeds/%3", nullptr, {200}, feed},
    {"getFeedDocument", "GET", "feeds/2021-06-30/documents/%3", nullptr, {200}, feedDocument},
    {"createFeed",
     "POST",
     "feeds/2021-06-30/feeds",
     R"({"feedType":"JSON_LISTINGS_FEED","marketplaceIds":["%1"],"inputFeedDocumentId":"%3"})",
     {202},
     feedDocument},
    {"getShipmentItemsByShipmentId", "GET", "fba/inbound/v0/shipments/FBA15SBXSMALL/items?MarketplaceId=%1"},
    {"getShipmentItems",
     "GET",
     "fba/inbound/v0/shipmentItems?MarketplaceId=%1&QueryType=NEXT_TOKEN&NextToken=%3",
     nullptr,
     {200},
     shipmentItemsToken},
};

class ReplyModelTable : public ::testing::TestWithParam<Operation> {
protected:
    // The marketplace's pacing passes on a test clock, not in real time.
    void SetUp() override { fx.useTestClock(); }
    SandboxFixture fx;
};

TEST_P(ReplyModelTable, EveryRequiredPartMissingNullOrOfAnotherTypeReadsAsUnreadable) {
    const Operation& o = GetParam();
    const QString operationId = QLatin1String(o.operationId);
    ASSERT_TRUE(ReplyModels::shared().reply(operationId, o.successes.first())) << "no model for " << o.operationId;
    OperationClient client;
    client.credential = connectedCredential(fx.sandbox);
    const QString made = o.prepare ? o.prepare(client.credential) : QStringLiteral("-");
    ASSERT_FALSE(made.isEmpty()) << o.operationId << ": what the call needs was not made";
    const QString path = filled(o.path, fx.sandbox.sellerId(), made);
    const std::optional<QByteArray> body =
        o.body ? std::optional<QByteArray>(filled(o.body, fx.sandbox.sellerId(), made).toUtf8()) : std::nullopt;
    const QString prefix = QLatin1Char('/') + path.section(QLatin1Char('?'), 0, 0);

    const qsizetype sent = expectEveryMutationUnreadable(
        fx.sandbox, operationId, prefix,
        [&] {
            const std::optional<Reply> got = client.call(operationId, o.method, path, body, o.successes);
            return got ? got->errorText() : QStringLiteral("no result");
        },
        SPAPIClient::unreadableReplyText());
    EXPECT_GT(sent, 0);
}

INSTANTIATE_TEST_SUITE_P(Marketplace, ReplyModelTable, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.operationId); });

}  // namespace
