// The Keepa graph image: a PNG per fixture product for the sandbox's key.
#include "SandboxClient.h"

#include "support/QtPrinters.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

class KeepaService : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sb.start()); }
    HttpReply graph(const std::string& query) {
        SandboxClient http(sb);
        return http.get("/keepa/graphimage?" + query);
    }
    std::string key() const { return sb.keepaAccessKey().toStdString(); }
    Sandbox sb;
};

}  // namespace

TEST_F(KeepaService, AFixtureProductsGraphIsARepeatablePngOfTheAskedSize) {
    const std::string query = "key=" + key() +
                              "&domain=1&asin=B0SBX00012&new=1&used=1&amazon=1&salesrank=1&range=90&width=1000"
                              "&height=175&cBackground=ffffff&cFont=000000&cAmazon=ffba63&cNew=8888dd&cUsed=000000";
    const HttpReply first = graph(query);
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.header("Content-Type"), "image/png");
    QImage image;
    ASSERT_TRUE(image.loadFromData(first.body, "PNG"));
    EXPECT_EQ(image.size(), QSize(1000, 175));
    EXPECT_EQ(image.pixelColor(0, 0), QColor("#ffffff"));
    // The curves are drawn in the asked colours.
    bool sawNew = false;
    for (int x = 0; x < image.width() && !sawNew; ++x) {
        for (int y = 0; y < image.height() && !sawNew; ++y) sawNew = image.pixelColor(x, y) == QColor("#8888dd");
    }
    EXPECT_TRUE(sawNew);
    EXPECT_EQ(graph(query).body, first.body);
    // Another range is another history.
    EXPECT_NE(graph("key=" + key() + "&domain=1&asin=B0SBX00012&new=1&range=365&width=1000&height=175").body,
              graph("key=" + key() + "&domain=1&asin=B0SBX00012&new=1&range=90&width=1000&height=175").body);

    const auto recorded = sb.lastRequest("/keepa");
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->queryValue("asin"), "B0SBX00012");
}

TEST_F(KeepaService, RefusesAWrongKeyAnUnknownAsinAndABadDomainOrRange) {
    struct Case {
        std::string query;
        int status;
        const char* type;
    };
    const Case cases[] = {
        {"domain=1&asin=B0SBX00012&range=90", 401, "invalidKey"},
        {"key=other&domain=1&asin=B0SBX00012&range=90", 401, "invalidKey"},
        {"key=" + key() + "&domain=1&asin=B0NOSUCH00&range=90", 404, "notFound"},
        {"key=" + key() + "&domain=14&asin=B0SBX00012&range=90", 400, "invalidDomain"},
        {"key=" + key() + "&domain=0&asin=B0SBX00012&range=90", 400, "invalidDomain"},
        {"key=" + key() + "&domain=3&asin=B0SBX00012&range=0", 400, "invalidRange"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const HttpReply reply = graph(c.query);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.json()["error"]["type"].toString(), c.type);
    }
    sb.setKeepaAccessKey("other");
    EXPECT_EQ(graph("key=other&domain=1&asin=B0SBX00012&range=90").status, 200);
}
