// The fixture catalog through searchCatalogItems and getCatalogItem: every
// fixture code, ISBN forms, keywords with several ranked matches, paging,
// seller SKUs and the get-item answers and errors.
#include "FixtureCodes.h"
#include "SandboxClient.h"

#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

const std::string kItems = "/catalog/2022-04-01/items";
const char* kAllData = "attributes,dimensions,identifiers,images,salesRanks,summaries,productTypes,relationships";

class CatalogLookup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sb.start());
        token = sb.issueAccessToken();
    }
    HttpReply get(const std::string& target) {
        SandboxClient http(sb);
        return http.get(target, SandboxClient::marketplaceHeaders(token));
    }
    HttpReply search(const std::string& query) { return get(kItems + "?" + query); }
    static QStringList asins(const HttpReply& r) {
        QStringList list;
        for (const QJsonValue& item : r.json()["items"].toArray()) list.append(item.toObject()["asin"].toString());
        return list;
    }
    static int displayRank(const QJsonObject& item) {
        const QJsonArray ranks = item["salesRanks"].toArray().first().toObject()["displayGroupRanks"].toArray();
        return ranks.isEmpty() ? 0 : ranks.first().toObject()["rank"].toInt();
    }
    Sandbox sb;
    QString token;
};

TEST_F(CatalogLookup, EveryFixtureCodeFindsItsProductByTypeAndAsKeyword) {
    for (const FixtureCode& c : kFixtureCodes) {
        const std::string code = c.code;
        HttpReply byType = search("marketplaceIds=ATVPDKIKX0DER&identifiers=" + code + "&identifiersType=" + c.type +
                                  "&includedData=" + kAllData + "&pageSize=20");
        ASSERT_EQ(byType.status, 200) << code;
        EXPECT_EQ(asins(byType), QStringList{c.asin}) << c.type << " " << code;
        HttpReply byKeyword = search("marketplaceIds=ATVPDKIKX0DER&keywords=" + code + "&pageSize=20");
        EXPECT_EQ(asins(byKeyword), QStringList{c.asin}) << "keyword " << code;
    }
}

TEST_F(CatalogLookup, IsbnSearchesFindEitherFormOfTheNumber) {
    struct Case {
        std::string identifiers;
        QStringList found;
    };
    const Case cases[] = {
        {"9780060173364", {"006017336X"}},  // the item lists the ISBN-10 only
        {"006017336X", {"006017336X"}},
        {"006017336x", {"006017336X"}},  // letter case of the check character
        {"0306406152", {"0306406152"}},
        {"9790306406156", {}},  // 979 numbers have no ISBN-10
        {"9780306406158", {}},  // a wrong check digit is another number
        {"0306406153", {}},
        {"1843560291,9781843560289", {"1843560283", "1843560291"}},
    };
    for (const Case& c : cases) {
        HttpReply r = search("marketplaceIds=ATVPDKIKX0DER&identifiersType=ISBN&identifiers=" + c.identifiers);
        ASSERT_EQ(r.status, 200) << c.identifiers;
        EXPECT_EQ(asins(r), c.found) << c.identifiers;
    }
    // An EAN search takes the number only as an EAN.
    EXPECT_EQ(asins(search("marketplaceIds=ATVPDKIKX0DER&identifiersType=EAN&identifiers=006017336X")), QStringList{});
}

// Keywords all match, codes as much as words: a list of several products'
// codes finds nothing, and one code the catalog lacks empties the search.
// The identifiers search finds every product holding any one of its codes,
// whatever else the list holds.
TEST_F(CatalogLookup, KeywordsAllMatchWhileIdentifiersFindAnyOne) {
    struct Case {
        std::string query;
        QStringList found;  // in catalog order
    };
    const Case cases[] = {
        // Codes of four products as keywords: no product holds them all.
        {"keywords=1843560283,084215001175,4006381333931,B0SBX00012", {}},
        // Either form of an ISBN is the same book's; a code no product holds finds nothing.
        {"keywords=0306406152,9780306406157", {"0306406152"}},
        {"keywords=9780306406157", {"0306406152"}},
        {"keywords=9780306406157,99999999", {}},
        // Words mixed with a code.
        {"keywords=lantern,1843560283", {"1843560283"}},
        {"keywords=lantern,084215009003", {}},
        // Identifiers of one type: any one of them finds its product; an
        // unknown one beside them changes nothing.
        {"identifiersType=UPC&identifiers=084215001175,999999999993,012345678905", {"B0SBX00001", "B0SBX00003"}},
        {"identifiersType=ASIN&identifiers=0306406152,0099999999,B0SBX00012", {"0306406152", "B0SBX00012"}},
    };
    for (const Case& c : cases) {
        HttpReply r = search("marketplaceIds=ATVPDKIKX0DER&" + c.query + "&pageSize=20");
        ASSERT_EQ(r.status, 200) << c.query;
        EXPECT_EQ(asins(r), c.found) << c.query;
    }
    // Fourteen UPCs on pages of ten: a full page and a next one.
    const std::string upcs =
        "012345678905,084215001175,084215002332,084215003414,084215004558,084215005623,084215006781,084215007818,"
        "084215008990,084215009003,084215010016,084215011129,084215012232,084215013345";
    HttpReply page = search("marketplaceIds=ATVPDKIKX0DER&identifiersType=UPC&identifiers=" + upcs + "&pageSize=10");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(asins(page).size(), 10);
    EXPECT_TRUE(page.json().contains("pagination"));
}

TEST_F(CatalogLookup, KeywordWithSeveralMatchesOfDifferentRanks) {
    HttpReply r = search("marketplaceIds=ATVPDKIKX0DER&keywords=lantern&includedData=salesRanks,summaries");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(asins(r), (QStringList{"1843560283", "B0SBX00003", "1843560291", "1843560313"}));
    QList<int> ranks;
    for (const QJsonValue& item : r.json()["items"].toArray()) ranks.append(displayRank(item.toObject()));
    EXPECT_EQ(ranks, (QList<int>{5400, 2310, 812, 0}));
    // The large-print edition has no sales rank at all.
    EXPECT_FALSE(r.json()["items"].toArray()[3].toObject().contains("salesRanks"));

    EXPECT_EQ(asins(search("marketplaceIds=ATVPDKIKX0DER&keywords=lantern%20keeper")),
              (QStringList{"1843560283", "1843560291", "1843560313"}));
    EXPECT_EQ(asins(search("marketplaceIds=ATVPDKIKX0DER&keywords=ines%20calloway,paperback")), QStringList{});
    EXPECT_EQ(asins(search("marketplaceIds=ATVPDKIKX0DER&keywords=Ines%20Calloway,novel")), QStringList{"1843560291"});
    EXPECT_EQ(asins(search("marketplaceIds=ATVPDKIKX0DER&keywords=speaker")),
              (QStringList{"B0SBX00012", "B0SBX00013"}));
    const QJsonObject refinements =
        search("marketplaceIds=ATVPDKIKX0DER&keywords=lantern").json()["refinements"].toObject();
    EXPECT_EQ(refinements["brands"].toArray(),
              (QJsonArray{QJsonObject{{"numberOfResults", 3}, {"brandName", "Tidewater Press"}},
                          QJsonObject{{"numberOfResults", 1}, {"brandName", "Trailside"}}}));
}

TEST_F(CatalogLookup, KeywordPagesFollowTheTokens) {
    QStringList seen;
    QList<QJsonObject> paginations;
    std::string pageToken;
    for (int page = 0; page < 5; ++page) {
        std::string query = "marketplaceIds=ATVPDKIKX0DER&keywords=lantern&pageSize=3";
        if (!pageToken.empty()) {
            query += "&pageToken=" + QUrl::toPercentEncoding(QString::fromStdString(pageToken)).toStdString();
        }
        HttpReply r = search(query);
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(r.json()["numberOfResults"].toInt(), 4);
        seen += asins(r);
        const QJsonObject pagination = r.json()["pagination"].toObject();
        paginations.append(pagination);
        pageToken = pagination["nextToken"].toString().toStdString();
        if (pageToken.empty()) break;
    }
    ASSERT_EQ(paginations.size(), 2);
    EXPECT_EQ(seen, (QStringList{"1843560283", "B0SBX00003", "1843560291", "1843560313"}));
    EXPECT_FALSE(paginations[0].contains("previousToken"));
    EXPECT_FALSE(paginations[1].contains("nextToken"));

    // The previous token leads back to the first page.
    HttpReply back = search("marketplaceIds=ATVPDKIKX0DER&keywords=lantern&pageSize=3&pageToken=" +
                            QUrl::toPercentEncoding(paginations[1]["previousToken"].toString()).toStdString());
    EXPECT_EQ(asins(back), (QStringList{"1843560283", "B0SBX00003", "1843560291"}));
}

TEST_F(CatalogLookup, SellerSkusBelongToTheSellerOfTheToken) {
    const std::string query =
        "marketplaceIds=ATVPDKIKX0DER&identifiersType=SKU&identifiers=SBX-SPEAKER-BLK,SBX-BIRDS-01";
    EXPECT_EQ(asins(search(query + "&sellerId=" + Sandbox::kDefaultSellerId)),
              (QStringList{"0306406152", "B0SBX00012"}));
    HttpReply other = search(query + "&sellerId=A2OTHERSELLER9");
    EXPECT_EQ(other.status, 200);
    EXPECT_EQ(asins(other), QStringList{});
}

TEST_F(CatalogLookup, ProductsAreAnsweredForTheMarketplaceAskedFor) {
    HttpReply r = search("marketplaceIds=A1PA6795UKMFR9&identifiersType=JAN&identifiers=4901234567894&includedData=" +
                         std::string(kAllData));
    const QJsonObject item = r.json()["items"].toArray().first().toObject();
    for (const char* part :
         {"dimensions", "identifiers", "images", "productTypes", "relationships", "salesRanks", "summaries"}) {
        EXPECT_EQ(item[part].toArray().size(), 1) << part;
        EXPECT_EQ(item[part].toArray().first().toObject()["marketplaceId"].toString(), "A1PA6795UKMFR9") << part;
    }
    const QJsonObject package = item["dimensions"].toArray().first().toObject()["package"].toObject();
    EXPECT_EQ(package["weight"]["unit"].toString(), "grams");
    EXPECT_EQ(package["weight"]["value"].toDouble(), 110);
    EXPECT_EQ(package["height"].toObject()["unit"].toString(), "centimeters");
}

TEST_F(CatalogLookup, GetItemAnswersTheItemItself) {
    HttpReply r = get(kItems + "/B0SBX00016?marketplaceIds=ATVPDKIKX0DER&includedData=" + kAllData);
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    const QJsonObject item = r.json();
    EXPECT_EQ(item["asin"].toString(), "B0SBX00016");
    EXPECT_EQ(item.keys(), (QStringList{"asin", "attributes", "dimensions", "identifiers", "images", "productTypes",
                                        "relationships", "salesRanks", "summaries"}));
    // A package part with a weight only next to the item's sizes.
    const QJsonObject dims = item["dimensions"].toArray().first().toObject();
    EXPECT_EQ(dims["package"].toObject().keys(), QStringList{"weight"});
    EXPECT_EQ(dims["item"].toObject().keys(), (QStringList{"height", "length", "width"}));

    // The same item as a search finds it.
    HttpReply found = search("marketplaceIds=ATVPDKIKX0DER&identifiersType=ASIN&identifiers=B0SBX00016&includedData=" +
                             std::string(kAllData));
    EXPECT_EQ(found.json()["items"].toArray().first().toObject(), item);

    // Summaries only by default; the ASIN in any letter case; an item without
    // package dimensions; several marketplaces give an entry each.
    EXPECT_EQ(get(kItems + "/b0sbx00008?marketplaceIds=ATVPDKIKX0DER").json().keys(),
              (QStringList{"asin", "summaries"}));
    const QJsonObject noPackage =
        get(kItems + "/B0SBX00008?marketplaceIds=ATVPDKIKX0DER&includedData=dimensions,salesRanks").json();
    EXPECT_EQ(noPackage["dimensions"].toArray().first().toObject().keys(), (QStringList{"item", "marketplaceId"}));
    EXPECT_FALSE(noPackage.contains("salesRanks"));
    const QJsonArray two =
        get(kItems + "/0306406152?marketplaceIds=ATVPDKIKX0DER,A2EUQ1WTGCTBG2").json()["summaries"].toArray();
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[1].toObject()["marketplaceId"].toString(), "A2EUQ1WTGCTBG2");
    // An item a test adds as it is.
    sb.addCatalogItem(QJsonDocument::fromJson(R"({"asin":"B0SBXADDED","summaries":[{"marketplaceId":"A1F83G8C2ARO7P",
        "itemName":"Added"}]})")
                          .object());
    EXPECT_EQ(get(kItems + "/B0SBXADDED?marketplaceIds=ATVPDKIKX0DER")
                  .json()["summaries"]
                  .toArray()
                  .first()
                  .toObject()["marketplaceId"]
                  .toString(),
              "A1F83G8C2ARO7P");
}

TEST_F(CatalogLookup, GetItemErrors) {
    struct Case {
        std::string target;
        int status;
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"/B0NOTHERE1?marketplaceIds=ATVPDKIKX0DER", 404, "NOT_FOUND",
         "Requested item 'B0NOTHERE1' not found in marketplace 'ATVPDKIKX0DER'."},
        {"/0306406152", 400, "InvalidInput", "Missing required parameter: marketplaceIds"},
        {"/0306406152?marketplaceIds=NOPE", 400, "InvalidInput", "Invalid marketplace identifier: NOPE"},
        {"/0306406152?marketplaceIds=ATVPDKIKX0DER&includedData=offers", 400, "InvalidInput",
         "Invalid includedData: offers"},
    };
    for (const Case& c : cases) {
        HttpReply r = get(kItems + c.target);
        EXPECT_EQ(r.status, c.status) << c.target;
        EXPECT_EQ(r.json().keys(), QStringList{"errors"}) << c.target;
        EXPECT_EQ(r.firstError()["code"].toString(), c.code) << c.target;
        EXPECT_EQ(r.firstError()["message"].toString(), c.message) << c.target;
    }
    // Faults reach get item like every other marketplace call.
    sb.throttleNext(1, "/catalog/2022-04-01/items/");
    EXPECT_EQ(get(kItems + "/0306406152?marketplaceIds=ATVPDKIKX0DER").status, 429);
    EXPECT_EQ(get(kItems + "/0306406152?marketplaceIds=ATVPDKIKX0DER").status, 200);
}

}  // namespace

namespace {

TEST_F(CatalogLookup, AProductAddedInTheFixtureFormatReachesEveryOperation) {
    sb.addProduct(QJsonDocument::fromJson(R"({
        "about": "added by a test",
        "item": {"asin": "B0SBXTEST1",
                 "identifiers": [{"marketplaceId": "ATVPDKIKX0DER",
                                  "identifiers": [{"identifier": "084215099990", "identifierType": "UPC"}]}],
                 "summaries": [{"marketplaceId": "ATVPDKIKX0DER", "itemName": "Test Widget"}]},
        "offers": [{"condition": "New", "subCondition": "new", "listingPrice": 10.0, "shipping": 1.5,
                    "fulfilledByAmazon": false, "sellerId": "A9TESTSELLER1", "buyBoxWinner": true}],
        "fees": {"referralPercent": 10, "fbaFulfillmentFee": 2.5},
        "restrictions": [{"conditionTypes": ["used_good"]}]
    })")
                      .object());
    SandboxClient http(sb);
    const httplib::Headers headers = SandboxClient::marketplaceHeaders(token);

    HttpReply found = search("marketplaceIds=A1F83G8C2ARO7P&identifiersType=UPC&identifiers=084215099990");
    ASSERT_EQ(asins(found), QStringList{"B0SBXTEST1"});
    EXPECT_EQ(found.json()["items"][0]["summaries"][0]["marketplaceId"].toString(), "A1F83G8C2ARO7P");

    HttpReply offers =
        http.get("/products/pricing/v0/items/B0SBXTEST1/offers?MarketplaceId=ATVPDKIKX0DER&ItemCondition=New", headers);
    EXPECT_EQ(offers.json()["payload"]["Summary"]["BuyBoxPrices"][0]["LandedPrice"]["Amount"].toDouble(), 11.5);

    const std::string body = R"({"FeesEstimateRequest":{"MarketplaceId":"ATVPDKIKX0DER","IsAmazonFulfilled":true,)"
                             R"("Identifier":"t","PriceToEstimateFees":{"ListingPrice":{"CurrencyCode":"USD",)"
                             R"("Amount":10}}}})";
    HttpReply fees = http.post("/products/fees/v0/items/B0SBXTEST1/feesEstimate", body,
                               SandboxClient::marketplaceHeaders(token, body));
    EXPECT_EQ(fees.json()["payload"]["FeesEstimateResult"]["FeesEstimate"]["TotalFeesEstimate"]["Amount"].toDouble(),
              3.5);

    HttpReply restricted = http.get(
        "/listings/2021-08-01/restrictions?asin=B0SBXTEST1&conditionType=used_good&sellerId=A1SBXSELLER001&"
        "marketplaceIds=ATVPDKIKX0DER",
        headers);
    EXPECT_EQ(restricted.json()["restrictions"].toArray().size(), 1);

    // Clearing the catalog takes the product away from every operation.
    sb.clearCatalog();
    EXPECT_EQ(
        http.get("/products/pricing/v0/items/B0SBXTEST1/offers?MarketplaceId=ATVPDKIKX0DER&ItemCondition=New", headers)
            .status,
        400);
    EXPECT_EQ(get(kItems + "/0306406152?marketplaceIds=ATVPDKIKX0DER").status, 404);
}

}  // namespace
