// The seller's listings and FBA inventory as the sandbox answers them: the
// fixture file, the search by each kind of identifier, the data sets asked
// for, paging, refused requests and the repeated-page-token fault.
#include "SandboxClient.h"

#include "support/QtPrinters.h"

#include <QFile>
#include <QJsonArray>
#include <QSet>

#include <gtest/gtest.h>

namespace {

QJsonArray fixtureListings() {
    QFile file(Sandbox::dataFolder() + QStringLiteral("listings.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object()["listings"].toArray();
}

class ListingsService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sb.start());
        token = sb.issueAccessToken();
    }
    HttpReply search(const std::string& query, const std::string& seller = Sandbox::kDefaultSellerId) {
        SandboxClient http(sb);
        return http.get("/listings/2021-08-01/items/" + seller + "?marketplaceIds=ATVPDKIKX0DER" + query,
                        SandboxClient::marketplaceHeaders(token));
    }
    HttpReply inventory(const std::string& query) {
        SandboxClient http(sb);
        return http.get("/fba/inventory/v1/summaries?granularityType=Marketplace&granularityId=ATVPDKIKX0DER"
                        "&marketplaceIds=ATVPDKIKX0DER" + query,
                        SandboxClient::marketplaceHeaders(token));
    }
    static QStringList skus(const HttpReply& r) {
        QStringList out;
        for (const QJsonValue& item : r.json()["items"].toArray()) out.append(item["sku"].toString());
        return out;
    }
    static QStringList inventorySkus(const HttpReply& r) {
        QStringList out;
        for (const QJsonValue& s : r.json()["payload"]["inventorySummaries"].toArray()) out.append(s["sellerSku"].toString());
        return out;
    }

    Sandbox sb;
    QString token;
};

}  // namespace

TEST(ListingsFixtures, EveryListingNamesACatalogProductAndTheFixturesCoverTheirCases) {
    QFile catalogFile(Sandbox::dataFolder() + QStringLiteral("catalog.json"));
    ASSERT_TRUE(catalogFile.open(QIODevice::ReadOnly));
    QSet<QString> asins;
    for (const QJsonValue& p : QJsonDocument::fromJson(catalogFile.readAll()).object()["products"].toArray()) {
        asins.insert(p["item"]["asin"].toString());
    }
    const QJsonArray listings = fixtureListings();
    ASSERT_FALSE(listings.isEmpty());
    QSet<QString> seen, conditionsOfOneAsin;
    int withIssues = 0, fba = 0, merchant = 0;
    for (const QJsonValue& value : listings) {
        const QJsonObject l = value.toObject();
        const QString sku = l["sku"].toString();
        SCOPED_TRACE(sku.toStdString());
        EXPECT_FALSE(sku.isEmpty());
        EXPECT_FALSE(seen.contains(sku)) << "SKUs are unique";
        seen.insert(sku);
        EXPECT_TRUE(asins.contains(l["asin"].toString()));
        const QString by = l["fulfilledBy"].toString();
        EXPECT_TRUE(by == "Amazon" || by == "Merchant");
        if (by == "Amazon") {
            ++fba;
            EXPECT_FALSE(l["fnSku"].toString().isEmpty()) << "an FBA listing has an FNSKU";
        } else {
            ++merchant;
        }
        if (!l["issues"].toArray().isEmpty()) ++withIssues;
        for (const QJsonValue& issue : l["issues"].toArray()) {
            for (const char* key : {"code", "message", "severity", "categories"}) {
                EXPECT_TRUE(issue.toObject().contains(key)) << key;
            }
        }
        if (l["asin"].toString() == "0306406152") conditionsOfOneAsin.insert(l["conditionType"].toString());
    }
    EXPECT_GE(withIssues, 3);
    EXPECT_GE(fba, 3);
    EXPECT_GE(merchant, 3);
    EXPECT_EQ(conditionsOfOneAsin,
              (QSet<QString>{"new_new", "refurbished_refurbished", "used_like_new", "used_very_good", "used_good",
                             "used_acceptable", "collectible_like_new", "collectible_very_good", "collectible_good",
                             "collectible_acceptable"}));
}

TEST_F(ListingsService, SearchByEachKindOfIdentifier) {
    struct Case {
        std::string query;
        QStringList skus;
    };
    const Case cases[] = {
        {"&identifiers=SBX-TV-32-MF,SBX%20JUICER%2FA%2B1,sbx-tv-32-fba&identifiersType=SKU",
         {"SBX-TV-32-MF", "SBX JUICER/A+1"}},  // SKUs match exactly
        {"&identifiers=b0sbx00001&identifiersType=ASIN", {"SBX-TV-32-FBA", "SBX-TV-32-MF"}},
        {"&identifiers=X00SBXL001,X00SBXS001&identifiersType=FNSKU", {"SBX-LANTERN-01", "SBX-SPEAKER-BLK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const HttpReply r = search(c.query + "&includedData=summaries");
        ASSERT_EQ(r.status, 200) << r.body.toStdString();
        EXPECT_EQ(skus(r), c.skus);
        EXPECT_EQ(r.json()["numberOfResults"].toInt(), c.skus.size());
    }
    // A product code finds the listings of the catalog product that carries it: the book's ten, by its EAN.
    EXPECT_EQ(skus(search("&identifiers=9780306406157&identifiersType=EAN")).size(), 10);

    // No identifiers: every listing, ten to a page by default.
    const HttpReply all = search("");
    EXPECT_EQ(all.json()["numberOfResults"].toInt(), fixtureListings().size());
    EXPECT_EQ(skus(all).size(), 10);
    EXPECT_TRUE(all.json()["pagination"].toObject().contains("nextToken"));
}

TEST_F(ListingsService, TheDataSetsAskedFor) {
    HttpReply r = search("&identifiers=SBX-TV-32-FBA&identifiersType=SKU");
    QJsonObject item = r.json()["items"].toArray().first().toObject();
    EXPECT_EQ(QStringList(item.keys()), (QStringList{"sku", "summaries"}));  // the default: summaries only

    r = search("&identifiers=SBX-TV-32-FBA&identifiersType=SKU"
               "&includedData=summaries,attributes,issues,fulfillmentAvailability");
    ASSERT_EQ(r.status, 200);
    item = r.json()["items"].toArray().first().toObject();
    const QJsonObject summary = item["summaries"].toArray().first().toObject();
    EXPECT_EQ(summary["marketplaceId"].toString(), "ATVPDKIKX0DER");
    EXPECT_EQ(summary["asin"].toString(), "B0SBX00001");
    EXPECT_EQ(summary["productType"].toString(), "TELEVISION");
    EXPECT_EQ(summary["conditionType"].toString(), "new_new");
    EXPECT_EQ(summary["fnSku"].toString(), "X00SBXT001");
    EXPECT_EQ(summary["status"].toArray(), QJsonArray{"DISCOVERABLE"});
    EXPECT_EQ(summary["itemName"].toString(), "Sandtronic 32-Inch HD Smart Television");
    EXPECT_TRUE(summary["mainImage"]["link"].toString().startsWith(sb.baseUrl() + "/images/I/"));  // served by the sandbox
    EXPECT_TRUE(summary["mainImage"].toObject().contains("height"));
    const QJsonObject attributes = item["attributes"].toObject();
    EXPECT_EQ(attributes["item_weight"][0]["value"].toDouble(), 11.8);
    EXPECT_EQ(attributes["item_weight"][0]["unit"].toString(), "pounds");
    EXPECT_EQ(attributes["condition_note"][0]["marketplace_id"].toString(), "ATVPDKIKX0DER");
    EXPECT_EQ(item["issues"].toArray().size(), 2);
    EXPECT_EQ(item["issues"][0]["severity"].toString(), "ERROR");
    EXPECT_EQ(item["fulfillmentAvailability"][0]["fulfillmentChannelCode"].toString(), "AMAZON_NA");
    EXPECT_EQ(item["fulfillmentAvailability"][0]["quantity"].toInt(), 4);

    // A merchant listing: the seller's own channel; a listing without note has no condition_note.
    r = search("&identifiers=SBX-MUG-SG&identifiersType=SKU&includedData=attributes,fulfillmentAvailability");
    item = r.json()["items"].toArray().first().toObject();
    EXPECT_FALSE(item["attributes"].toObject().contains("condition_note"));
    EXPECT_TRUE(item["attributes"].toObject().contains("item_weight"));
    EXPECT_EQ(item["fulfillmentAvailability"][0]["fulfillmentChannelCode"].toString(), "DEFAULT");
    EXPECT_FALSE(item.contains("summaries"));

    // An FBA listing in a European marketplace.
    SandboxClient http(sb);
    r = http.get(std::string("/listings/2021-08-01/items/") + Sandbox::kDefaultSellerId +
                     "?marketplaceIds=A1PA6795UKMFR9&identifiers=SBX-SPEAKER-BLK&identifiersType=SKU"
                     "&includedData=fulfillmentAvailability",
                 SandboxClient::marketplaceHeaders(token));
    EXPECT_EQ(r.json()["items"][0]["fulfillmentAvailability"][0]["fulfillmentChannelCode"].toString(), "AMAZON_EU");
}

TEST_F(ListingsService, PagesOfAddedListings) {
    for (int i = 1; i <= 25; ++i) {
        sb.addListing({{"sku", QStringLiteral("SBX-STOOL-%1").arg(i)},
                       {"asin", "B0SBX00016"},
                       {"conditionType", "new_new"},
                       {"fulfilledBy", "Merchant"},
                       {"quantity", i}});
    }
    const HttpReply first = search("&identifiers=B0SBX00016&identifiersType=ASIN&pageSize=20");
    EXPECT_EQ(first.json()["numberOfResults"].toInt(), 25);
    EXPECT_EQ(skus(first).size(), 20);
    const QString next = first.json()["pagination"]["nextToken"].toString();
    ASSERT_FALSE(next.isEmpty());
    EXPECT_FALSE(first.json()["pagination"].toObject().contains("previousToken"));
    const HttpReply second = search("&identifiers=B0SBX00016&identifiersType=ASIN&pageSize=20&pageToken=" +
                                    QUrl::toPercentEncoding(next).toStdString());
    EXPECT_EQ(skus(second), (QStringList{"SBX-STOOL-21", "SBX-STOOL-22", "SBX-STOOL-23", "SBX-STOOL-24", "SBX-STOOL-25"}));
    EXPECT_FALSE(second.json()["pagination"].toObject().contains("nextToken"));
    EXPECT_TRUE(second.json()["pagination"].toObject().contains("previousToken"));

    // The repeated-token fault passes the first page by and answers the next with its own token.
    sb.repeatPageTokenNext(1, "/listings");
    const HttpReply again = search("&identifiers=B0SBX00016&identifiersType=ASIN&pageSize=20");
    EXPECT_EQ(again.json()["pagination"]["nextToken"].toString(), next);
    EXPECT_EQ(sb.pendingFaults(), 1);
    const HttpReply stuck = search("&identifiers=B0SBX00016&identifiersType=ASIN&pageSize=20&pageToken=" +
                                   QUrl::toPercentEncoding(next).toStdString());
    EXPECT_EQ(skus(stuck).size(), 5);
    EXPECT_EQ(stuck.json()["pagination"]["nextToken"].toString(), next);
    EXPECT_EQ(sb.pendingFaults(), 0);

    sb.clearListings();
    EXPECT_EQ(search("").json()["numberOfResults"].toInt(), 0);
}

TEST_F(ListingsService, RefusedRequests) {
    struct Case {
        std::string query;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"&identifiers=A&identifiersType=SKU&pageSize=21", 400, "pageSize must be from 1 to 20"},
        {"&identifiers=A", 400, "identifiersType is required with identifiers"},
        {"&identifiers=A&identifiersType=PART", 400, "Invalid identifiersType: PART"},
        {"&includedData=summaries,prices", 400, "Invalid includedData: prices"},
        {"&identifiers=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21&identifiersType=SKU", 400,
         "identifiers accepts at most 20 identifiers"},
        {"&pageToken=bm90LWEtdG9rZW4%3D", 400, "Invalid pageToken"},
    };
    for (const Case& c : cases) {
        const HttpReply r = search(c.query);
        EXPECT_EQ(r.status, c.status) << c.query;
        EXPECT_EQ(r.firstError()["message"].toString(), c.message) << c.query;
    }
    SandboxClient http(sb);
    HttpReply r = http.get(std::string("/listings/2021-08-01/items/") + Sandbox::kDefaultSellerId,
                           SandboxClient::marketplaceHeaders(token));
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.firstError()["message"].toString(), "Missing required parameter: marketplaceIds");
    r = search("", "A9OTHERSELLER");
    EXPECT_EQ(r.status, 403);
    r = http.get(std::string("/listings/2021-08-01/items/") + Sandbox::kDefaultSellerId + "?marketplaceIds=ATVPDKIKX0DER");
    EXPECT_EQ(r.status, 403);  // no access token
}

TEST_F(ListingsService, InventorySummariesOfTheFBAListings) {
    HttpReply r = inventory("&sellerSkus=SBX-BIRDS-01,SBX-TV-32-MF,SBX-SPEAKER-BLK&details=true");
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_EQ(inventorySkus(r), (QStringList{"SBX-BIRDS-01", "SBX-SPEAKER-BLK"}));
    const QJsonObject birds = r.json()["payload"]["inventorySummaries"][0].toObject();
    EXPECT_EQ(birds["asin"].toString(), "0306406152");
    EXPECT_EQ(birds["fnSku"].toString(), "X00SBXB001");
    EXPECT_EQ(birds["condition"].toString(), "NewItem");
    EXPECT_EQ(birds["productName"].toString(), "Warehouse Birds: A Field Guide");
    EXPECT_EQ(birds["totalQuantity"].toInt(), 18);
    EXPECT_EQ(birds["inventoryDetails"]["fulfillableQuantity"].toInt(), 12);
    EXPECT_EQ(birds["inventoryDetails"]["inboundWorkingQuantity"].toInt(), 6);
    EXPECT_EQ(r.json()["payload"]["granularity"]["granularityId"].toString(), "ATVPDKIKX0DER");
    EXPECT_FALSE(r.json().contains("pagination"));

    r = inventory("&sellerSku=SBX-BIRDS-UVG");
    EXPECT_EQ(inventorySkus(r), QStringList{"SBX-BIRDS-UVG"});
    EXPECT_EQ(r.json()["payload"]["inventorySummaries"][0]["condition"].toString(), "UsedVeryGood");
    EXPECT_FALSE(r.json()["payload"]["inventorySummaries"][0].toObject().contains("inventoryDetails"));
    // An encoded comma stays inside its SKU.
    EXPECT_TRUE(inventorySkus(inventory("&sellerSkus=SBX-BIRDS-01%2CSBX-SPEAKER-BLK")).isEmpty());

    // Pages of 50; a token carries its query.
    for (int i = 1; i <= 55; ++i) {
        sb.addListing({{"sku", QStringLiteral("SBX-POWER-%1").arg(i)}, {"asin", "B0SBX00018"},
                       {"conditionType", "new_new"}, {"fulfilledBy", "Amazon"},
                       {"fnSku", QStringLiteral("X00P%1").arg(i)}, {"quantity", 1}});
    }
    r = inventory("");
    EXPECT_EQ(inventorySkus(r).size(), 50);
    const QString next = r.json()["pagination"]["nextToken"].toString();
    ASSERT_FALSE(next.isEmpty());
    r = inventory("&nextToken=" + QUrl::toPercentEncoding(next).toStdString());
    EXPECT_EQ(inventorySkus(r).size(), 6 + 55 - 50);
    EXPECT_FALSE(r.json().contains("pagination"));

    struct Case {
        std::string query;
        const char* message;
    };
    SandboxClient http(sb);
    for (const Case& c : std::initializer_list<Case>{
             {"?granularityType=Marketplace&marketplaceIds=ATVPDKIKX0DER", "Missing required parameter: granularityId"},
             {"?granularityType=Store&granularityId=ATVPDKIKX0DER&marketplaceIds=ATVPDKIKX0DER",
              "Invalid granularityType: Store"},
             {"?granularityType=Marketplace&granularityId=ATVPDKIKX0DER", "Missing required parameter: marketplaceIds"},
             {"?granularityType=Marketplace&granularityId=ATVPDKIKX0DER&marketplaceIds=ATVPDKIKX0DER&nextToken=abc",
              "Invalid nextToken"},
         }) {
        r = http.get("/fba/inventory/v1/summaries" + c.query, SandboxClient::marketplaceHeaders(token));
        EXPECT_EQ(r.status, 400) << c.query;
        EXPECT_EQ(r.firstError()["message"].toString(), c.message) << c.query;
    }
}
