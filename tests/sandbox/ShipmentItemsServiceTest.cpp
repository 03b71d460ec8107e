// The v0 shipment items over the fixture shipments: pages and their tokens,
// a page of one line as an object, the shipment id as one path segment, and
// the requests the published model refuses.
#include "SandboxClient.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

class ShipmentItemsService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sb.start());
        token = sb.issueAccessToken();
    }
    HttpReply firstPage(const std::string& shipmentSegment, const std::string& query = "?MarketplaceId=ATVPDKIKX0DER") {
        SandboxClient http(sb);
        return http.get("/fba/inbound/v0/shipments/" + shipmentSegment + "/items" + query,
                        SandboxClient::marketplaceHeaders(token));
    }
    HttpReply tokenPage(const std::string& encodedToken) {
        SandboxClient http(sb);
        return http.get("/fba/inbound/v0/shipmentItems?MarketplaceId=ATVPDKIKX0DER&QueryType=NEXT_TOKEN&NextToken=" +
                            encodedToken,
                        SandboxClient::marketplaceHeaders(token));
    }
    static std::string encoded(const QString& value) { return QUrl::toPercentEncoding(value).toStdString(); }
    static QStringList skusOf(const HttpReply& r) {
        QStringList skus;
        for (const QJsonValue& line : r.json()["payload"]["ItemData"].toArray()) skus << line["SellerSKU"].toString();
        return skus;
    }

    Sandbox sb;
    QString token;
};

}  // namespace

TEST_F(ShipmentItemsService, TheSmallShipmentIsOnePageOfTheSellersFBAListings) {
    const HttpReply r = firstPage("FBA15SBXSMALL");
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_EQ(skusOf(r), (QStringList{"SBX-BIRDS-01", "SBX-BIRDS-UVG", "SBX-SPEAKER-BLK", "SBX-TV-32-FBA", "SBX-BIRDS-CVG"}));
    const QJsonObject first = r.json()["payload"]["ItemData"][0].toObject();
    EXPECT_EQ(first, (QJsonObject{{"ShipmentId", "FBA15SBXSMALL"}, {"SellerSKU", "SBX-BIRDS-01"},
                                  {"FulfillmentNetworkSKU", "X00SBXB001"}, {"QuantityShipped", 12},
                                  {"QuantityReceived", 0}, {"QuantityInCase", 0}}));
    EXPECT_FALSE(r.json()["payload"].toObject().contains("NextToken"));
    EXPECT_EQ(r.header("x-amzn-RateLimit-Limit"), "2");
    // The deprecated MarketplaceId may be left out.
    EXPECT_EQ(firstPage("FBA15SBXSMALL", "").status, 200);
}

TEST_F(ShipmentItemsService, OneLineIsAnsweredAsAnObject) {
    const HttpReply r = firstPage("FBA15SBXSINGLE");
    ASSERT_EQ(r.status, 200);
    const QJsonValue data = r.json()["payload"]["ItemData"];
    ASSERT_TRUE(data.isObject());
    EXPECT_EQ(data["SellerSKU"].toString(), "SBX-KETTLEBELL-8");
    EXPECT_EQ(data["FulfillmentNetworkSKU"].toString(), "X00SBXK001");
    EXPECT_EQ(data["QuantityShipped"].toInt(), 4);
}

TEST_F(ShipmentItemsService, ThreePagesFollowTheirTokensAndAnUnencodedTokenDoesNotRead) {
    HttpReply r = firstPage("FBA15SBXBULK");
    ASSERT_EQ(r.status, 200);
    QStringList all = skusOf(r);
    EXPECT_EQ(all.size(), 50);
    QString next = r.json()["payload"]["NextToken"].toString();
    // Every token holds characters a client must encode.
    EXPECT_TRUE(next.contains('+') && next.contains('/')) << next.toStdString();
    // Sent as it is, its "+" arrives as a blank.
    EXPECT_EQ(tokenPage(next.toStdString()).status, 400);
    r = tokenPage(encoded(next));
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    all += skusOf(r);
    next = r.json()["payload"]["NextToken"].toString();
    r = tokenPage(encoded(next));
    ASSERT_EQ(r.status, 200);
    all += skusOf(r);
    EXPECT_FALSE(r.json()["payload"].toObject().contains("NextToken"));
    ASSERT_EQ(all.size(), 120);
    EXPECT_EQ(all.first(), "SBX-BULK-001");
    EXPECT_EQ(all.last(), "SBX-BULK-120");
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 120);
}

TEST_F(ShipmentItemsService, TheBulkShipmentsListingsJoinTheFBAInventoryOnlyWhenAsked) {
    SandboxClient http(sb);
    auto inventoryOf = [&](const std::string& skus) {
        return http.get("/fba/inventory/v1/summaries?granularityType=Marketplace&granularityId=ATVPDKIKX0DER"
                        "&marketplaceIds=ATVPDKIKX0DER&sellerSkus=" + skus,
                        SandboxClient::marketplaceHeaders(token));
    };
    EXPECT_TRUE(inventoryOf("SBX-BULK-001").json()["payload"]["inventorySummaries"].toArray().isEmpty());
    EXPECT_EQ(sb.addShipmentListings(), 120);
    EXPECT_EQ(sb.addShipmentListings(), 0);  // once
    const QJsonObject summary = inventoryOf("SBX-BULK-004").json()["payload"]["inventorySummaries"][0].toObject();
    EXPECT_EQ(summary["fnSku"].toString(), "X00SBXU004");
    EXPECT_EQ(summary["condition"].toString(), "UsedVeryGood");
    EXPECT_EQ(summary["productName"].toString(), "Fjordlys Ceramic Tea Mug, 350 ml, Sea Green");
}

TEST_F(ShipmentItemsService, RefusedRequests) {
    struct Case {
        const char* what;
        std::string target;
        int status;
        const char* message;
    };
    const QString bulkToken = firstPage("FBA15SBXBULK").json()["payload"]["NextToken"].toString();
    SandboxClient http(sb);
    for (const Case& c : std::initializer_list<Case>{
             {"unknown shipment", "/fba/inbound/v0/shipments/FBA15NOPE/items", 400, "Shipment FBA15NOPE was not found"},
             {"unknown marketplace", "/fba/inbound/v0/shipments/FBA15SBXSMALL/items?MarketplaceId=NOPE", 400,
              "Invalid marketplace identifier: NOPE"},
             {"an id of two segments", "/fba/inbound/v0/shipments/FBA15/SBXSMALL/items", 404, "Resource not found"},
             {"no QueryType", "/fba/inbound/v0/shipmentItems?MarketplaceId=ATVPDKIKX0DER&NextToken=x", 400, nullptr},
             {"no MarketplaceId", "/fba/inbound/v0/shipmentItems?QueryType=NEXT_TOKEN&NextToken=" + encoded(bulkToken),
              400, nullptr},
             {"a date range", "/fba/inbound/v0/shipmentItems?MarketplaceId=ATVPDKIKX0DER&QueryType=DATE_RANGE", 400,
              "Only QueryType NEXT_TOKEN is served here"},
             {"a token of no page", "/fba/inbound/v0/shipmentItems?MarketplaceId=ATVPDKIKX0DER&QueryType=NEXT_TOKEN&NextToken=abc",
              400, "Invalid NextToken"},
         }) {
        SCOPED_TRACE(c.what);
        const HttpReply r = http.get(c.target, SandboxClient::marketplaceHeaders(token));
        EXPECT_EQ(r.status, c.status) << r.body.toStdString();
        EXPECT_FALSE(r.firstError()["code"].toString().isEmpty());
        if (c.message) {
            EXPECT_EQ(r.firstError()["message"].toString(), c.message);
        }
    }
    // Without an access token nothing is answered.
    EXPECT_EQ(http.get("/fba/inbound/v0/shipments/FBA15SBXSMALL/items").status, 403);
}

TEST_F(ShipmentItemsService, AnEncodedIdIsOneSegment) {
    sb.addShipment({{"shipmentId", "FBA/15#X .."},
                    {"items", QJsonArray{QJsonObject{{"sku", "SBX-BIRDS-01"}, {"quantityShipped", 2}}}}});
    const HttpReply r = firstPage(encoded("FBA/15#X .."));
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_EQ(r.json()["payload"]["ItemData"][0]["ShipmentId"].toString(), "FBA/15#X ..");
    EXPECT_EQ(sb.lastRequest()->rawPath, "/fba/inbound/v0/shipments/FBA%2F15%23X%20../items");
}
