// Item offers, single and batch, from the fixture offers.
#include "SandboxClient.h"

#include "support/QtPrinters.h"

#include <QJsonArray>

#include <cmath>

#include <gtest/gtest.h>

namespace {

const std::string kBatch = "/batches/products/pricing/v0/itemOffers";

std::string offersPath(const std::string& asin, const std::string& query) {
    return "/products/pricing/v0/items/" + asin + "/offers?" + query;
}

QJsonObject money(const char* currency, double amount) { return {{"CurrencyCode", currency}, {"Amount", amount}}; }

std::string compactJson(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

QJsonObject batchRequest(const QString& asin, const QString& condition, const QString& marketplace = "ATVPDKIKX0DER") {
    return {{"uri", "/products/pricing/v0/items/" + asin + "/offers"},
            {"method", "GET"},
            {"MarketplaceId", marketplace},
            {"ItemCondition", condition},
            {"CustomerType", "Consumer"}};
}

class PricingService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sb.start());
        token = sb.issueAccessToken();
    }
    HttpReply offers(const std::string& asin, const std::string& query) {
        SandboxClient http(sb);
        return http.get(offersPath(asin, query), SandboxClient::marketplaceHeaders(token));
    }
    HttpReply batch(const std::string& body) {
        SandboxClient http(sb);
        return http.post(kBatch, body, SandboxClient::marketplaceHeaders(token, body));
    }
    HttpReply batch(const QJsonArray& requests) { return batch(compactJson({{"requests", requests}})); }
    static QList<double> landedPrices(const QJsonObject& payload) {
        QList<double> prices;
        for (const QJsonValue& o : payload["Offers"].toArray()) {
            const double landed = o["ListingPrice"]["Amount"].toDouble() + o["Shipping"]["Amount"].toDouble();
            prices.append(std::round(landed * 100) / 100);
        }
        return prices;
    }
    Sandbox sb;
    QString token;
};

TEST_F(PricingService, OffersOfTheConditionAskedWithASummaryOfEveryCondition) {
    HttpReply r = offers("0306406152", "MarketplaceId=ATVPDKIKX0DER&ItemCondition=New&CustomerType=Consumer");
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_EQ(r.json().keys(), QStringList{"payload"});
    const QJsonObject payload = r.json()["payload"].toObject();
    EXPECT_EQ(payload.keys(),
              (QStringList{"ASIN", "Identifier", "ItemCondition", "Offers", "Summary", "marketplaceId", "status"}));
    EXPECT_EQ(payload["ASIN"].toString(), "0306406152");
    EXPECT_EQ(payload["ItemCondition"].toString(), "New");
    EXPECT_EQ(payload["status"].toString(), "Success");
    EXPECT_EQ(payload["Identifier"].toObject(),
              (QJsonObject{{"MarketplaceId", "ATVPDKIKX0DER"}, {"ASIN", "0306406152"}, {"ItemCondition", "New"}}));

    // New offers only, cheapest landed price first.
    const QJsonArray list = payload["Offers"].toArray();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(landedPrices(payload), (QList<double>{14.99, 16.49}));
    const QJsonObject fba = list[0].toObject();
    EXPECT_EQ(fba["SubCondition"].toString(), "new");
    EXPECT_TRUE(fba["IsFulfilledByAmazon"].toBool());
    EXPECT_TRUE(fba["IsBuyBoxWinner"].toBool());
    EXPECT_EQ(fba["ListingPrice"].toObject(), money("USD", 14.99));
    EXPECT_EQ(fba["Shipping"].toObject(), money("USD", 0));
    EXPECT_EQ(fba["SellerId"].toString(), "A3SBXFBAPRIME1");
    EXPECT_FALSE(fba["MyOffer"].toBool());
    for (const char* key : {"ShippingTime", "SellerFeedbackRating", "PrimeInformation", "IsFeaturedMerchant"}) {
        EXPECT_TRUE(fba.contains(key)) << key;
    }
    EXPECT_FALSE(list[1].toObject()["IsFulfilledByAmazon"].toBool());

    const QJsonObject summary = payload["Summary"].toObject();
    EXPECT_EQ(summary["TotalOfferCount"].toInt(), 5);
    EXPECT_EQ(summary["ListPrice"].toObject(), money("USD", 19.99));
    QStringList lowest;
    for (const QJsonValue& l : summary["LowestPrices"].toArray()) {
        lowest.append(QStringLiteral("%1 %2 %3")
                          .arg(l["condition"].toString(), l["fulfillmentChannel"].toString())
                          .arg(l["LandedPrice"]["Amount"].toDouble()));
    }
    EXPECT_EQ(lowest,
              (QStringList{"new Amazon 14.99", "new Merchant 16.49", "used Amazon 8.49", "used Merchant 7.74"}));
    QStringList buyBoxes;
    for (const QJsonValue& b : summary["BuyBoxPrices"].toArray()) {
        buyBoxes.append(
            QStringLiteral("%1 %2").arg(b["condition"].toString()).arg(b["LandedPrice"]["Amount"].toDouble()));
    }
    EXPECT_EQ(buyBoxes, (QStringList{"new 14.99", "used 9.99"}));
    QStringList counts;
    for (const QJsonValue& n : summary["NumberOfOffers"].toArray()) {
        counts.append(QStringLiteral("%1 %2 %3")
                          .arg(n["condition"].toString(), n["fulfillmentChannel"].toString())
                          .arg(n["OfferCount"].toInt()));
    }
    EXPECT_EQ(counts, (QStringList{"new Amazon 1", "new Merchant 1", "used Amazon 1", "used Merchant 2"}));
    EXPECT_EQ(summary["SalesRankings"].toArray(),
              (QJsonArray{QJsonObject{{"ProductCategoryId", "book_display_on_website"}, {"Rank", 1200}},
                          QJsonObject{{"ProductCategoryId", "4736"}, {"Rank", 37}}}));

    // The used offers of the same product; the summary stays the same.
    HttpReply used = offers("0306406152", "MarketplaceId=ATVPDKIKX0DER&ItemCondition=Used&CustomerType=Consumer");
    const QJsonObject usedPayload = used.json()["payload"].toObject();
    EXPECT_EQ(landedPrices(usedPayload), (QList<double>{7.74, 8.49, 9.99}));
    QStringList subConditions;
    for (const QJsonValue& o : usedPayload["Offers"].toArray()) subConditions.append(o["SubCondition"].toString());
    EXPECT_EQ(subConditions, (QStringList{"acceptable", "good", "very_good"}));
    EXPECT_EQ(usedPayload["Summary"].toObject(), summary);
}

TEST_F(PricingService, PricesAreInTheMarketplacesCurrency) {
    const QJsonObject payload =
        offers("B0SBX00003", "MarketplaceId=A1F83G8C2ARO7P&ItemCondition=New").json()["payload"].toObject();
    EXPECT_EQ(payload["marketplaceId"].toString(), "A1F83G8C2ARO7P");
    EXPECT_EQ(payload["Offers"].toArray().first().toObject()["ListingPrice"].toObject(), money("GBP", 29.99));
    EXPECT_EQ(payload["Summary"]["LowestPrices"].toArray().first().toObject()["LandedPrice"].toObject(),
              money("GBP", 29.99));
}

TEST_F(PricingService, ProductsWithoutOffersInTheCondition) {
    // No offers at all.
    QJsonObject payload =
        offers("0199535566", "MarketplaceId=ATVPDKIKX0DER&ItemCondition=New").json()["payload"].toObject();
    EXPECT_EQ(payload["status"].toString(), "NoBuyableOffers");
    EXPECT_EQ(payload["Offers"].toArray(), QJsonArray{});
    EXPECT_EQ(payload["Summary"].toObject(), (QJsonObject{{"TotalOfferCount", 0}}));

    // Used offers only: a New request finds none but sees the used prices.
    payload = offers("006017336X", "MarketplaceId=ATVPDKIKX0DER&ItemCondition=New").json()["payload"].toObject();
    EXPECT_EQ(payload["status"].toString(), "NoBuyableOffers");
    EXPECT_EQ(payload["Offers"].toArray(), QJsonArray{});
    EXPECT_EQ(payload["Summary"].toObject()["TotalOfferCount"].toInt(), 3);
    EXPECT_EQ(payload["Summary"].toObject()["BuyBoxPrices"].toArray().first().toObject()["condition"].toString(),
              "used");

    // A collectible offer is answered for its own condition only.
    payload =
        offers("1861972717", "MarketplaceId=ATVPDKIKX0DER&ItemCondition=Collectible").json()["payload"].toObject();
    EXPECT_EQ(landedPrices(payload), QList<double>{99.99});
    EXPECT_EQ(
        offers("1861972717", "MarketplaceId=ATVPDKIKX0DER&ItemCondition=Used").json()["payload"]["status"].toString(),
        "NoBuyableOffers");

    // An item added without fixture data has no offers.
    sb.addCatalogItem(QJsonDocument::fromJson(R"({"asin":"B0SBXPLAIN"})").object());
    EXPECT_EQ(
        offers("B0SBXPLAIN", "MarketplaceId=ATVPDKIKX0DER&ItemCondition=New").json()["payload"]["status"].toString(),
        "NoBuyableOffers");
}

TEST_F(PricingService, RefusedRequests) {
    struct Case {
        std::string asin;
        std::string query;
        const char* message;
    };
    const Case cases[] = {
        {"0306406152", "ItemCondition=New", "Missing required parameter: MarketplaceId"},
        {"0306406152", "MarketplaceId=ATVPDKIKX0DER", "Missing required parameter: ItemCondition"},
        {"0306406152", "MarketplaceId=ATVPDKIKX0DER&ItemCondition=new", "Invalid ItemCondition: new"},
        {"0306406152", "MarketplaceId=ATVPDKIKX0DER&ItemCondition=New&CustomerType=Retail",
         "Invalid CustomerType: Retail"},
        {"0306406152", "MarketplaceId=XX&ItemCondition=New",
         "Requested MarketplaceId is invalid, unsupported, or does not exist."},
        {"B0NOTHERE1", "MarketplaceId=ATVPDKIKX0DER&ItemCondition=New",
         "B0NOTHERE1 is an invalid ASIN for marketplace ATVPDKIKX0DER"},
    };
    for (const Case& c : cases) {
        HttpReply r = offers(c.asin, c.query);
        EXPECT_EQ(r.status, 400) << c.query;
        EXPECT_EQ(r.json().keys(), QStringList{"errors"}) << c.query;
        EXPECT_EQ(r.firstError()["code"].toString(), "InvalidInput") << c.query;
        EXPECT_EQ(r.firstError()["message"].toString(), c.message) << c.query;
    }
}

TEST_F(PricingService, BatchAnswersEachRequestAsTheSingleCallDoes) {
    const QJsonArray requests{batchRequest("0306406152", "New"),  batchRequest("0306406152", "Used"),
                              batchRequest("B0SBX00012", "Used"), batchRequest("0199535566", "New"),
                              batchRequest("B0NOTHERE1", "New"),  batchRequest("B0SBX00003", "New", "A1PA6795UKMFR9")};
    HttpReply r = batch(requests);
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_EQ(r.json().keys(), QStringList{"responses"});
    const QJsonArray responses = r.json()["responses"].toArray();
    ASSERT_EQ(responses.size(), requests.size());
    for (qsizetype i = 0; i < requests.size(); ++i) {
        const QJsonObject request = requests[i].toObject();
        const QJsonObject response = responses[i].toObject();
        const QString asin = request["uri"].toString().section('/', 5, 5);
        SCOPED_TRACE(asin.toStdString());
        HttpReply single =
            offers(asin.toStdString(), "MarketplaceId=" + request["MarketplaceId"].toString().toStdString() +
                                           "&ItemCondition=" + request["ItemCondition"].toString().toStdString() +
                                           "&CustomerType=Consumer");
        EXPECT_EQ(response.keys(), (QStringList{"body", "headers", "request", "status"}));
        EXPECT_EQ(response["status"]["statusCode"].toInt(), single.status);
        EXPECT_EQ(response["status"]["reasonPhrase"].toString(), single.status == 200 ? "OK" : "Bad Request");
        EXPECT_EQ(response["body"].toObject(), single.json());
        EXPECT_EQ(response["request"].toObject(), (QJsonObject{{"Asin", asin},
                                                               {"MarketplaceId", request["MarketplaceId"]},
                                                               {"ItemCondition", request["ItemCondition"]},
                                                               {"CustomerType", "Consumer"}}));
        EXPECT_FALSE(response["headers"]["x-amzn-RequestId"].toString().isEmpty());
        EXPECT_FALSE(response["headers"]["Date"].toString().isEmpty());
    }
    EXPECT_EQ(responses[4].toObject()["status"].toObject()["statusCode"].toInt(), 400);
    EXPECT_NE(responses[0].toObject()["headers"].toObject()["x-amzn-RequestId"].toString(),
              responses[1].toObject()["headers"].toObject()["x-amzn-RequestId"].toString());

    // A request without CustomerType is echoed without it.
    QJsonObject bare = batchRequest("B0SBX00013", "New");
    bare.remove("CustomerType");
    const QJsonObject echo =
        batch(QJsonArray{bare}).json()["responses"].toArray().first().toObject()["request"].toObject();
    EXPECT_EQ(echo.keys(), (QStringList{"Asin", "ItemCondition", "MarketplaceId"}));
}

TEST_F(PricingService, BatchOfTheWrongShapeIsRefusedWhole) {
    QJsonArray twentyOne;
    for (int i = 0; i < 21; ++i)
        twentyOne.append(batchRequest(QStringLiteral("B0SBX%1").arg(i, 5, 10, QChar('0')), "New"));
    QJsonObject noSlash = batchRequest("0306406152", "New");
    noSlash["uri"] = "products/pricing/v0/items/0306406152/offers";
    QJsonObject post = batchRequest("0306406152", "New");
    post["method"] = "POST";
    struct Case {
        const char* what;
        std::string body;
        const char* message;
    };
    const Case cases[] = {
        {"not JSON", "requests", "The request body is not a JSON object"},
        {"no requests", "{}", "Missing required parameter: requests"},
        {"empty", compactJson({{"requests", QJsonArray{}}}), "requests must hold 1 to 20 requests"},
        {"21", compactJson({{"requests", twentyOne}}), "requests must hold 1 to 20 requests"},
        {"uri", compactJson({{"requests", QJsonArray{noSlash}}}),
         "Invalid uri: products/pricing/v0/items/0306406152/offers"},
        {"method", compactJson({{"requests", QJsonArray{post}}}),
         "Invalid method for /products/pricing/v0/items/0306406152/offers: POST"},
        {"duplicate",
         compactJson({{"requests", QJsonArray{batchRequest("0306406152", "New"), batchRequest("B0SBX00012", "New"),
                                          batchRequest("0306406152", "New")}}}),
         "Duplicate requests submitted.  Cannot run batch request."},
    };
    for (const Case& c : cases) {
        HttpReply r = batch(c.body);
        EXPECT_EQ(r.status, 400) << c.what;
        EXPECT_EQ(r.firstError()["code"].toString(), "InvalidInput") << c.what;
        EXPECT_EQ(r.firstError()["message"].toString(), c.message) << c.what;
    }
    // Twenty requests are the most a batch takes.
    twentyOne.removeLast();
    EXPECT_EQ(batch(twentyOne).json()["responses"].toArray().size(), 20);
}

TEST_F(PricingService, ChosenBatchEntriesAnswerAFailureOfTheirOwnInsideA200) {
    const QString uri = QStringLiteral("/products/pricing/v0/items/%1/offers");
    sb.failBatchEntryNext(1, 500, uri.arg("0306406152"));
    sb.failBatchEntryNext(1, 400, uri.arg("B0SBX00001"));
    sb.failBatchEntryNext(2, 429, uri.arg("B0SBX00012"));  // twice, then answered
    // The same from a standalone run's control channel.
    SandboxClient http(sb);
    ASSERT_EQ(http.post("/_sandbox/faults", compactJson({{"kind", "batchEntry"},
                                                         {"status", 503},
                                                         {"pathPrefix", uri.arg("0199535566")}}))
                  .status,
              200);
    const QJsonArray requests{batchRequest("0306406152", "New"), batchRequest("B0SBX00001", "New"),
                              batchRequest("B0SBX00012", "New"), batchRequest("0199535566", "New"),
                              batchRequest("B0SBX00003", "New")};
    struct Entry {
        int status;
        const char* code;  // of the body's first error; nullptr: a payload
        const char* reason;
    };
    const Entry first[] = {{500, "InternalFailure", "Internal Server Error"},
                           {400, "InvalidInput", "Bad Request"},
                           {429, "QuotaExceeded", "Too Many Requests"},
                           {503, "ServiceUnavailable", "Service Unavailable"},
                           {200, nullptr, "OK"}};
    HttpReply r = batch(requests);
    ASSERT_EQ(r.status, 200) << "the batch itself succeeds";
    QJsonArray responses = r.json()["responses"].toArray();
    ASSERT_EQ(responses.size(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject entry = responses[i].toObject();
        EXPECT_EQ(entry["status"]["statusCode"].toInt(), first[i].status);
        EXPECT_EQ(entry["status"]["reasonPhrase"].toString(), first[i].reason);
        EXPECT_EQ(entry["request"]["Asin"].toString(), requests[i].toObject()["uri"].toString().section('/', 5, 5));
        const QJsonObject body = entry["body"].toObject();
        if (first[i].code) {
            EXPECT_FALSE(body.contains("payload"));
            EXPECT_EQ(body["errors"][0]["code"].toString(), first[i].code);
            EXPECT_FALSE(body["errors"][0]["message"].toString().isEmpty());
        } else {
            EXPECT_EQ(body["payload"]["ASIN"].toString(), "B0SBX00003");
        }
    }
    EXPECT_EQ(sb.pendingFaults(), 1) << "the second 429 still waits";
    // The single call of a faulted ASIN is not touched.
    EXPECT_EQ(offers("B0SBX00012", "MarketplaceId=ATVPDKIKX0DER&ItemCondition=New").status, 200);

    responses = batch(requests).json()["responses"].toArray();
    QList<int> statuses;
    for (const QJsonValue& entry : responses) statuses << entry["status"]["statusCode"].toInt();
    EXPECT_EQ(statuses, (QList<int>{200, 200, 429, 200, 200}));
    const QJsonValue third = batch(requests).json()["responses"].toArray().at(2);
    EXPECT_EQ(third["status"]["statusCode"].toInt(), 200);
    EXPECT_EQ(third["body"]["payload"]["ASIN"].toString(), "B0SBX00012");
    EXPECT_EQ(sb.pendingFaults(), 0);
}

}  // namespace
