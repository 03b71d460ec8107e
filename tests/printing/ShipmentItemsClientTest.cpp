// The v0 shipment-items client over the sandbox: the request it sends (the
// shipment id as one segment, the page token encoded once), the retry policy
// per status, the usage rows, and the reply pages.
#include "PrintLabelsTestSupport.h"

#include "printing/FulfillmentInboundAPI.h"

using namespace printlabelstest;

namespace {

const QString kFirstPagePath = QStringLiteral("/fba/inbound/v0/shipments/");
const QString kTokenPath = QStringLiteral("/fba/inbound/v0/shipmentItems");

class ShipmentItemsClient : public SandboxPrintTest {
protected:
    QList<QPair<QString, qint64>> usage() { return usageRows(fx.mainContext()); }
    static QStringList skusOf(const GetShipmentItemsResponse& r) {
        QStringList skus;
        if (r.payload && r.payload->ItemData) {
            for (const InboundShipmentItem& i : *r.payload->ItemData) skus << i.SellerSKU.value_or(QString());
        }
        return skus;
    }
};

}  // namespace

TEST_F(ShipmentItemsClient, ReadsEveryPageOfAShipmentAndRecordsEachCall) {
    FulfillmentInboundAPI api = FulfillmentInboundAPI::InitUsingDefaultAccount();
    GetShipmentItemsResponse page = api.getShipmentItemsByShipmentId(QStringLiteral("FBA15SBXBULK"));
    ASSERT_EQ(page.errorText(), "");
    QStringList all = skusOf(page);
    const auto first = sb.lastRequest(kFirstPagePath);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->rawPath, "/fba/inbound/v0/shipments/FBA15SBXBULK/items");
    EXPECT_EQ(first->rawQuery, "MarketplaceId=ATVPDKIKX0DER");
    EXPECT_EQ(first->header("Accept"), "application/json");
    EXPECT_FALSE(first->header("x-amz-access-token").isEmpty());
    EXPECT_FALSE(first->hasHeader("Content-Type"));
    while (!page.payload->nextToken().isEmpty()) {
        const QString token = page.payload->nextToken();
        page = api.getShipmentItemsByNextToken(token);
        ASSERT_EQ(page.errorText(), "");
        EXPECT_EQ(sb.lastRequest(kTokenPath)->rawQuery,
                  "MarketplaceId=ATVPDKIKX0DER&NextToken=" + QString::fromLatin1(QUrl::toPercentEncoding(token)) +
                      "&QueryType=NEXT_TOKEN");
        all += skusOf(page);
    }
    ASSERT_EQ(all.size(), 120);
    EXPECT_EQ(all.last(), "SBX-BULK-120");
    const InboundShipmentItem& line = page.payload->ItemData->last();
    EXPECT_EQ(line.FulfillmentNetworkSKU, "X00SBXU120");
    EXPECT_EQ(line.ShipmentId, "FBA15SBXBULK");
    EXPECT_EQ(line.QuantityShipped, 6);
    SPAPIUtils::saveUsageRows();
    EXPECT_EQ(usage(), (QList<QPair<QString, qint64>>{
                           {"getShipmentItemsByShipmentId", 200}, {"getShipmentItems", 200}, {"getShipmentItems", 200}}));
}

TEST_F(ShipmentItemsClient, APageTokenGoesOutEncodedOnce) {
    struct Case {
        const char* token;
        const char* sent;
    };
    FulfillmentInboundAPI api = FulfillmentInboundAPI::InitUsingDefaultAccount();
    for (const Case& c : {Case{"ab+cd", "ab%2Bcd"}, Case{"ab/cd", "ab%2Fcd"}, Case{"abcd==", "abcd%3D%3D"},
                          Case{"ab cd", "ab%20cd"}, Case{"ab%2Bcd%3D", "ab%2Bcd%3D"}, Case{"a&b#c?", "a%26b%23c%3F"}}) {
        SCOPED_TRACE(c.token);
        api.getShipmentItemsByNextToken(QString::fromLatin1(c.token));
        const auto sent = sb.lastRequest(kTokenPath);
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->rawQuery, QStringLiteral("MarketplaceId=ATVPDKIKX0DER&NextToken=%1&QueryType=NEXT_TOKEN")
                                      .arg(QLatin1String(c.sent)));
    }
}

TEST_F(ShipmentItemsClient, AShipmentIdStaysOneSegment) {
    struct Case {
        const char* id;
        const char* path;
    };
    FulfillmentInboundAPI api = FulfillmentInboundAPI::InitUsingDefaultAccount();
    for (const Case& c : {Case{"FBA15/X", "/fba/inbound/v0/shipments/FBA15%2FX/items"},
                          Case{"FBA15#X", "/fba/inbound/v0/shipments/FBA15%23X/items"},
                          Case{"../labels", "/fba/inbound/v0/shipments/..%2Flabels/items"},
                          Case{"FBA15%2FX", "/fba/inbound/v0/shipments/FBA15%2FX/items"},
                          Case{"a..b", "/fba/inbound/v0/shipments/a..b/items"}}) {
        SCOPED_TRACE(c.id);
        sb.clearRequests();
        const GetShipmentItemsResponse r = api.getShipmentItemsByShipmentId(QString::fromLatin1(c.id));
        // Unknown to the marketplace: 400, final.
        EXPECT_EQ(r.errorText(), "STOP");
        ASSERT_EQ(sb.requestCount(), 1);
        EXPECT_EQ(sb.lastRequest()->rawPath, QLatin1String(c.path));
    }
    // An id that is a path step of its own is never sent.
    sb.clearRequests();
    SPAPIUtils::saveUsageRows();
    const qsizetype rowsBefore = usage().size();
    for (const char* id : {"..", ".", "%2E%2E"}) {
        SCOPED_TRACE(id);
        const GetShipmentItemsResponse r = api.getShipmentItemsByShipmentId(QString::fromLatin1(id));
        EXPECT_EQ(r.errorText(), FulfillmentInboundAPI::notAShipmentIdText(QString::fromLatin1(id)));
    }
    EXPECT_EQ(sb.requestCount(), 0);
    SPAPIUtils::saveUsageRows();
    EXPECT_EQ(usage().size(), rowsBefore);
}

TEST_F(ShipmentItemsClient, EachStatusMeetsItsRetryPolicy) {
    struct Case {
        const char* what;
        std::function<void(Sandbox&)> fault;
        int requests;
        QString error;
        std::vector<qint64> usageCodes;
    };
    const std::vector<Case> cases{
        {"403: STOP, not repeated", [](Sandbox& s) { s.failNext(1, 403, kFirstPagePath); }, 1, "STOP", {403}},
        {"404: STOP", [](Sandbox& s) { s.failNext(1, 404, kFirstPagePath); }, 1, "STOP", {404}},
        {"429 until the rate retries are used: RETRY", [](Sandbox& s) { s.throttleNext(9, kFirstPagePath); }, 4,
         "RETRY", {429, 429, 429, 429}},
        {"429 twice, then the page", [](Sandbox& s) { s.throttleNext(2, kFirstPagePath); }, 3, "", {429, 429, 200}},
        {"500: its error text, repeated once", [](Sandbox& s) { s.failNext(2, 500, kFirstPagePath); }, 2,
         "We encountered an internal error. Please try again.", {500, 500}},
        {"a 200 that is no JSON: final", [](Sandbox& s) { s.malformedNext(1, kFirstPagePath); }, 1,
         SPAPIClient::unreadableReplyText(), {200}},
        {"a 200 whose JSON is a list: final",
         [](Sandbox& s) { s.answerNext(1, 200, "[{\"payload\": {}}]", kFirstPagePath); }, 1,
         SPAPIClient::unreadableReplyText(), {200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sb.clearRequests();
        sb.clearFaults();
        fx.mainContext()->rollback();
        for (APIUsage* row : fx.mainContext()->fetchObjects<APIUsage>(APIUsage::fetchRequest())) {
            fx.mainContext()->deleteObject(row);
        }
        fx.mainContext()->save();
        c.fault(sb);
        FulfillmentInboundAPI api = FulfillmentInboundAPI::InitUsingDefaultAccount();
        const GetShipmentItemsResponse r = api.getShipmentItemsByShipmentId(QStringLiteral("FBA15SBXSMALL"));
        EXPECT_EQ(sb.requestCount(kFirstPagePath), c.requests);
        EXPECT_EQ(r.errorText(), c.error);
        EXPECT_EQ(r.payload.has_value(), c.error.isEmpty());
        SPAPIUtils::saveUsageRows();
        std::vector<qint64> codes;
        for (const auto& row : usage()) {
            EXPECT_EQ(row.first, "getShipmentItemsByShipmentId");
            codes.push_back(row.second);
        }
        EXPECT_EQ(codes, c.usageCodes);
    }
    // The rate-limit retries waited on the process clock, growing.
    const std::vector<qint64> sleeps = sleepsMs();
    ASSERT_GE(sleeps.size(), 3u);
    EXPECT_GE(sleeps[0], 2000);
    EXPECT_LT(sleeps[0], 3000);
    EXPECT_GE(sleeps[1], 4000);
    EXPECT_GE(sleeps[2], 8000);
}

TEST_F(ShipmentItemsClient, ATransportFailureWritesNoUsageRow) {
    sb.dropConnectionNext(2, kFirstPagePath);
    FulfillmentInboundAPI api = FulfillmentInboundAPI::InitUsingDefaultAccount();
    const GetShipmentItemsResponse r = api.getShipmentItemsByShipmentId(QStringLiteral("FBA15SBXSMALL"));
    EXPECT_FALSE(r.errorText().isEmpty());
    EXPECT_FALSE(r.payload);
    EXPECT_EQ(sb.requestCount(kFirstPagePath), 2);  // repeated once, as any other error
    SPAPIUtils::saveUsageRows();
    EXPECT_TRUE(usage().isEmpty());
}

TEST_F(ShipmentItemsClient, ATokenGateFailureSendsNothing) {
    // The account's refresh token is revoked and its access token has expired.
    CredentialRef account = connectedAccount(sb);
    sb.revokeRefreshToken(account->refresh_token);
    account->totenExpireDateUTC = Clock::instance().now().addSecs(-10);
    FulfillmentInboundAPI api;
    api.credential = account;
    const GetShipmentItemsResponse r = api.getShipmentItemsByShipmentId(QStringLiteral("FBA15SBXSMALL"));
    EXPECT_FALSE(r.errorText().isEmpty());
    EXPECT_EQ(sb.requestCount(QStringLiteral("/fba/")), 0);
    SPAPIUtils::saveUsageRows();
    EXPECT_TRUE(usage().isEmpty());
}
