#include "SandboxClient.h"

#include "support/QtPrinters.h"

#include <QImage>
#include <QJsonArray>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

const std::string kCatalogItems = "/catalog/2022-04-01/items?";
const char* kEveryDataSet = "attributes,dimensions,identifiers,images,salesRanks,summaries,productTypes,relationships";

class CatalogService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sb.start());
        token = sb.issueAccessToken();
    }
    HttpReply search(const std::string& query) {
        SandboxClient http(sb);
        return http.get(kCatalogItems + query, SandboxClient::marketplaceHeaders(token));
    }
    static QStringList asins(const HttpReply& r) {
        QStringList list;
        for (const QJsonValue& item : r.json()["items"].toArray()) list.append(item.toObject()["asin"].toString());
        return list;
    }
    Sandbox sb;
    QString token;
};

TEST_F(CatalogService, FindsItemsByIdentifierOfEachType) {
    struct Case {
        std::string query;
        QStringList found;
    };
    const Case cases[] = {
        {"identifiers=0306406152,B0SBX00002&identifiersType=ASIN", {"0306406152", "B0SBX00002"}},
        {"identifiers=b0sbx00001&identifiersType=ASIN", {"B0SBX00001"}},
        {"identifiers=9780306406157&identifiersType=ISBN", {"0306406152"}},
        {"identifiers=9780306406157&identifiersType=EAN", {"0306406152"}},
        {"identifiers=012345678905&identifiersType=UPC", {"B0SBX00001"}},
        {"identifiers=4006381333931,0012345678905&identifiersType=EAN", {"B0SBX00001", "B0SBX00002"}},
        {"identifiers=012345678905&identifiersType=EAN", {}},
        {"identifiers=0000000000&identifiersType=ASIN", {}},
    };
    for (const Case& c : cases) {
        HttpReply r = search("marketplaceIds=ATVPDKIKX0DER&" + c.query + "&pageSize=20");
        ASSERT_EQ(r.status, 200) << c.query << r.body.toStdString();
        EXPECT_EQ(asins(r), c.found) << c.query;
        EXPECT_EQ(r.json()["numberOfResults"].toInt(), c.found.size()) << c.query;
    }
}

TEST_F(CatalogService, KeywordsSplitOnLiteralCommasOnly) {
    sb.addCatalogItem(QJsonDocument::fromJson(R"({"asin":"B0SBXCOMMA","summaries":[{"marketplaceId":"ATVPDKIKX0DER",
        "itemName":"Salt, pepper and a b grinder set"}]})")
                          .object());
    struct Case {
        std::string keywords;
        QStringList found;
    };
    const Case cases[] = {
        {"blocks", {"B0SBX00002"}},
        {"WOODEN%20stacking", {"B0SBX00002"}},
        {"salt%2C%20pepper", {"B0SBXCOMMA"}},  // one keyword holding a comma
        {"salt,pepper", {"B0SBXCOMMA"}},       // two keywords
        {"pepper,television", {}},             // every keyword must match
        {"a%20b,salt%2C", {"B0SBXCOMMA"}},
        {"9780306406157", {"0306406152"}},  // a code matches the item that carries it
        {"sandtronic", {"B0SBX00001"}},     // brand
    };
    for (const Case& c : cases) {
        HttpReply r = search("marketplaceIds=ATVPDKIKX0DER&keywords=" + c.keywords);
        ASSERT_EQ(r.status, 200) << c.keywords;
        EXPECT_EQ(asins(r), c.found) << c.keywords;
    }
}

TEST_F(CatalogService, ReplyHasThePublishedShapeForTheAskedMarketplace) {
    HttpReply r = search("marketplaceIds=A1F83G8C2ARO7P&identifiers=0306406152&identifiersType=ASIN&includedData=" +
                         std::string(kEveryDataSet) + "&pageSize=20");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    const QJsonObject reply = r.json();
    EXPECT_EQ(reply.keys(), (QStringList{"items", "numberOfResults", "refinements"}));
    const QJsonObject refinements = reply["refinements"].toObject();
    EXPECT_EQ(refinements["brands"].toArray(),
              (QJsonArray{QJsonObject{{"numberOfResults", 1}, {"brandName", "Quill House"}}}));
    EXPECT_EQ(refinements["classifications"].toArray().first().toObject()["classificationId"].toString(), "4736");

    const QJsonObject item = reply["items"].toArray().first().toObject();
    EXPECT_EQ(item.keys(), (QStringList{"asin", "attributes", "dimensions", "identifiers", "images", "productTypes",
                                        "relationships", "salesRanks", "summaries"}));
    for (const char* part : {"dimensions", "identifiers", "images", "productTypes", "salesRanks", "summaries"}) {
        EXPECT_EQ(item[part].toArray().first().toObject()["marketplaceId"].toString(), "A1F83G8C2ARO7P") << part;
    }
    EXPECT_EQ(item["attributes"].toObject()["binding"].toArray().first().toObject()["marketplace_id"].toString(),
              "A1F83G8C2ARO7P");
    EXPECT_EQ(item["summaries"].toArray().first().toObject()["itemName"].toString(), "Warehouse Birds: A Field Guide");
    EXPECT_EQ(item["salesRanks"]
                  .toArray()
                  .first()
                  .toObject()["displayGroupRanks"]
                  .toArray()
                  .first()
                  .toObject()["rank"]
                  .toInt(),
              1200);

    // Without includedData the reply carries the summaries only; a data set the
    // item has none of is left out.
    HttpReply plain = search("marketplaceIds=ATVPDKIKX0DER&identifiers=B0SBX00002&identifiersType=ASIN");
    EXPECT_EQ(plain.json()["items"].toArray().first().toObject().keys(), (QStringList{"asin", "summaries"}));
    HttpReply noDims = search(
        "marketplaceIds=ATVPDKIKX0DER&identifiers=B0SBX00002&identifiersType=ASIN&includedData=dimensions,images");
    EXPECT_EQ(noDims.json()["items"].toArray().first().toObject().keys(), (QStringList{"asin", "images"}));

    // An item a test adds is served as given.
    const QJsonObject added = QJsonDocument::fromJson(R"({"asin":"B0SBXTWO01","summaries":[
        {"marketplaceId":"A1F83G8C2ARO7P","itemName":"First"},{"marketplaceId":"ATVPDKIKX0DER","itemName":"Second"}]})")
                                  .object();
    sb.addCatalogItem(added);
    HttpReply two = search("marketplaceIds=ATVPDKIKX0DER&identifiers=B0SBXTWO01&identifiersType=ASIN");
    EXPECT_EQ(two.json()["items"].toArray().first().toObject(), added);
    sb.clearCatalog();
    EXPECT_EQ(search("marketplaceIds=ATVPDKIKX0DER&keywords=blocks").json()["numberOfResults"].toInt(), 0);
}

TEST_F(CatalogService, PictureLinksPointAtTheSandboxWhichDrawsThem) {
    HttpReply r = search("marketplaceIds=ATVPDKIKX0DER&identifiers=0306406152&identifiersType=ASIN&includedData=images");
    ASSERT_EQ(r.status, 200);
    const QJsonArray pictures =
        r.json()["items"].toArray().first()["images"].toArray().first()["images"].toArray();
    ASSERT_EQ(pictures.size(), 2);
    const QString link = pictures.first()["link"].toString();
    EXPECT_EQ(link, sb.baseUrl() + "/images/I/0306406152-main.jpg");

    SandboxClient http(sb);
    HttpReply picture = http.get(QUrl(link).path().toStdString());
    ASSERT_EQ(picture.status, 200);
    EXPECT_EQ(picture.header("Content-Type"), "image/jpeg");
    QImage image;
    ASSERT_TRUE(image.loadFromData(picture.body, "JPEG"));
    EXPECT_EQ(image.size(), QSize(300, 450));
    // Each product has a colour of its own.
    HttpReply other = http.get("/images/I/B0SBX00002-main.jpg");
    ASSERT_EQ(other.status, 200);
    QImage otherImage;
    ASSERT_TRUE(otherImage.loadFromData(other.body, "JPEG"));
    EXPECT_NE(image.pixelColor(5, 5), otherImage.pixelColor(5, 5));

    EXPECT_EQ(http.get("/images/I/B0NOSUCH00-main.jpg").status, 404);
}

TEST_F(CatalogService, PagesFollowTheNextToken) {
    QStringList seen;
    std::string token;
    int pages = 0;
    for (;;) {
        std::string query =
            "marketplaceIds=ATVPDKIKX0DER&identifiers=0306406152,B0SBX00001,B0SBX00002&identifiersType=ASIN&pageSize=2";
        if (!token.empty()) {
            query += "&pageToken=" + QUrl::toPercentEncoding(QString::fromStdString(token)).toStdString();
        }
        HttpReply r = search(query);
        ASSERT_EQ(r.status, 200) << r.body.toStdString();
        ++pages;
        EXPECT_EQ(r.json()["numberOfResults"].toInt(), 3);
        seen += asins(r);
        const QJsonObject pagination = r.json()["pagination"].toObject();
        EXPECT_EQ(pagination.contains("previousToken"), pages > 1);
        token = pagination["nextToken"].toString().toStdString();
        if (token.empty()) break;
        ASSERT_LT(pages, 5);
    }
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(seen, (QStringList{"0306406152", "B0SBX00001", "B0SBX00002"}));
}

TEST_F(CatalogService, RefusesRequestsThePublishedModelDoesNotAllow) {
    struct Case {
        std::string query;
        const char* message;
    };
    const Case cases[] = {
        {"keywords=blocks", "Missing required parameter: marketplaceIds"},
        {"marketplaceIds=&keywords=blocks", "Missing required parameter: marketplaceIds"},
        {"marketplaceIds=ATVPDKIKX0DER,A1F83G8C2ARO7P&keywords=blocks",
         "marketplaceIds accepts one marketplace identifier"},
        {"marketplaceIds=XXXX&keywords=blocks", "Invalid marketplace identifier: XXXX"},
        {"marketplaceIds=ATVPDKIKX0DER", "Either identifiers or keywords is required"},
        {"marketplaceIds=ATVPDKIKX0DER&keywords=", "Either identifiers or keywords is required"},
        {"marketplaceIds=ATVPDKIKX0DER&keywords=a&identifiers=b&identifiersType=ASIN",
         "identifiers and keywords cannot be used in the same request"},
        {"marketplaceIds=ATVPDKIKX0DER&identifiers=B0SBX00001", "identifiersType is required with identifiers"},
        {"marketplaceIds=ATVPDKIKX0DER&identifiers=B0SBX00001&identifiersType=ean", "Invalid identifiersType: ean"},
        {"marketplaceIds=ATVPDKIKX0DER&identifiers=X1&identifiersType=SKU",
         "sellerId is required when identifiersType is SKU"},
        {"marketplaceIds=ATVPDKIKX0DER&identifiers=B0SBX00001&identifiersType=ASIN&brandNames=Toyful",
         "brandNames, classificationIds and keywordsLocale cannot be used with identifiers"},
        {"marketplaceIds=ATVPDKIKX0DER&keywords=a&includedData=summaries,offers", "Invalid includedData: offers"},
        {"marketplaceIds=ATVPDKIKX0DER&keywords=a&pageSize=21", "pageSize must be from 1 to 20"},
        {"marketplaceIds=ATVPDKIKX0DER&keywords=a&pageSize=0", "pageSize must be from 1 to 20"},
        {"marketplaceIds=ATVPDKIKX0DER&keywords=a&pageToken=not-ours", "Invalid pageToken"},
        {"marketplaceIds=ATVPDKIKX0DER&identifiersType=ASIN&identifiers=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,"
         "19,"
         "20,21",
         "identifiers accepts at most 20 identifiers"},
    };
    for (const Case& c : cases) {
        HttpReply r = search(c.query);
        EXPECT_EQ(r.status, 400) << c.query;
        EXPECT_EQ(r.firstError()["code"].toString(), "InvalidInput") << c.query;
        EXPECT_EQ(r.firstError()["message"].toString(), c.message) << c.query;
    }
    // Brand and classification filters narrow a keyword search.
    EXPECT_EQ(asins(search("marketplaceIds=ATVPDKIKX0DER&keywords=sandbox,s&brandNames=toyful")), QStringList{});
    EXPECT_EQ(
        asins(search("marketplaceIds=ATVPDKIKX0DER&keywords=wooden&brandNames=Toyful&classificationIds=166099011")),
        QStringList{"B0SBX00002"});
}

}  // namespace
