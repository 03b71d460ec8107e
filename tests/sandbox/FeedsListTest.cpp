// The seller's list of feeds (getFeeds) as the sandbox answers it: the
// filters of the published model (feed types, marketplaces, statuses, the
// creation window), the pages and their token, and the requests it refuses.
#include "SandboxClient.h"

#include <QSet>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Keeps one running sandbox and one access token for a test. The helpers open a new SandboxClient
// for each call; what links the calls is the sandbox's own list of feeds.
class FeedsList : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sb.start());
        token = sb.issueAccessToken();
    }
    // A feed of `type` for `marketplace`; its id.
    QString makeFeed(const char* type, const char* marketplace = "ATVPDKIKX0DER") {
        // A feed needs a document first: the id in the first reply becomes inputFeedDocumentId in
        // the second request. No content is uploaded to the document, as these tests only look at
        // the list.
        SandboxClient http(sb);
        const std::string documentBody = R"({"contentType":"application/json"})";
        const HttpReply document = http.post("/feeds/2021-06-30/documents", documentBody,
                                             SandboxClient::marketplaceHeaders(token, documentBody));
        // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand
        // in a function that returns a QString.
        EXPECT_EQ(document.status, 201);
        const QJsonObject spec{{"feedType", type},
                               {"marketplaceIds", QJsonArray{marketplace}},
                               {"inputFeedDocumentId", document.json()["feedDocumentId"]}};
        const std::string body = QJsonDocument(spec).toJson(QJsonDocument::Compact).toStdString();
        const HttpReply feed =
            http.post("/feeds/2021-06-30/feeds", body, SandboxClient::marketplaceHeaders(token, body));
        EXPECT_EQ(feed.status, 202);
        EXPECT_FALSE(feed.header("Date").isEmpty());
        return feed.json()["feedId"].toString();
    }
    // `query` is appended as it is, so callers percent-encode values such as times and tokens
    // themselves.
    HttpReply list(const std::string& query) {
        SandboxClient http(sb);
        return http.get("/feeds/2021-06-30/feeds?" + query, SandboxClient::marketplaceHeaders(token));
    }
    // Keeps the order of the reply, so comparing with a list also checks the sorting. A reply
    // without feeds gives an empty list.
    static QStringList ids(const HttpReply& r) {
        QStringList out;
        for (const QJsonValue& f : r.json()["feeds"].toArray()) out << f.toObject()["feedId"].toString();
        return out;
    }
    // Qt::ISODate drops the milliseconds, so 12:00:05.900 UTC becomes 12:00:05Z, sent as
    // 12%3A00%3A05Z.
    static std::string iso(const QDateTime& t) {
        return QUrl::toPercentEncoding(t.toUTC().toString(Qt::ISODate)).toStdString();
    }

    Sandbox sb;
    QString token;
};

}  // namespace

TEST_F(FeedsList, FiltersByTypeMarketplaceStatusAndCreationTime) {
    const QString first = makeFeed("JSON_LISTINGS_FEED");
    const QString product = makeFeed("POST_PRODUCT_DATA");
    const QString canadian = makeFeed("JSON_LISTINGS_FEED", "A2EUQ1WTGCTBG2");
    // The creation times are whole seconds apart.
    QThread::msleep(1100);
    const QDateTime between = QDateTime::currentDateTimeUtc();
    // With a pause of more than a second on both sides, `between` falls in a different whole
    // second from the feeds around it. If the Canadian feed is made at 05.950, `between` is at
    // least 07.050 and the last feed at least 08.150, which gives the seconds 05, 07 and 08.
    QThread::msleep(1100);
    const QString last = makeFeed("JSON_LISTINGS_FEED");

    HttpReply r = list("feedTypes=JSON_LISTINGS_FEED");
    ASSERT_EQ(r.status, 200);
    EXPECT_FALSE(r.header("Date").isEmpty());
    EXPECT_EQ(ids(r), (QStringList{last, canadian, first}));  // newest first
    const QJsonObject shown = r.json()["feeds"].toArray().first().toObject();
    EXPECT_EQ(shown["feedType"].toString(), "JSON_LISTINGS_FEED");
    EXPECT_EQ(shown["processingStatus"].toString(), "IN_QUEUE");
    EXPECT_TRUE(QDateTime::fromString(shown["createdTime"].toString(), Qt::ISODate).isValid());
    EXPECT_EQ(shown["marketplaceIds"].toArray(), QJsonArray{"ATVPDKIKX0DER"});

    // Values within one filter are alternatives, while separate filters must all match: both types
    // pass, and the marketplace then drops the Canadian feed.
    EXPECT_EQ(ids(list("feedTypes=JSON_LISTINGS_FEED,POST_PRODUCT_DATA&marketplaceIds=ATVPDKIKX0DER")),
              (QStringList{last, product, first}));
    EXPECT_EQ(ids(list("feedTypes=JSON_LISTINGS_FEED&createdSince=" + iso(between))), QStringList{last});
    // The Canadian feed is also older than `between`, so it takes the marketplace filter to leave
    // only the first.
    EXPECT_EQ(ids(list("feedTypes=JSON_LISTINGS_FEED&marketplaceIds=ATVPDKIKX0DER&createdUntil=" + iso(between))),
              QStringList{first});
    // None of the feeds has been asked for by id, and all three listings feeds are still IN_QUEUE,
    // so DONE alone finds nothing and IN_QUEUE,DONE finds all three.
    EXPECT_EQ(ids(list("feedTypes=JSON_LISTINGS_FEED&processingStatuses=DONE")), QStringList{});
    EXPECT_EQ(ids(list("feedTypes=JSON_LISTINGS_FEED&processingStatuses=IN_QUEUE,DONE")).size(), 3);
}

TEST_F(FeedsList, PagesFollowTheirTokenAlone) {
    QStringList made;
    for (int i = 0; i < 3; ++i) made.prepend(makeFeed("JSON_LISTINGS_FEED"));
    HttpReply r = list("feedTypes=JSON_LISTINGS_FEED&pageSize=2");
    ASSERT_EQ(r.status, 200);
    QStringList seen = ids(r);
    ASSERT_EQ(seen.size(), 2);
    // Hides the fixture's access token of the same name within this test; list() still signs in
    // with the fixture's one.
    const QString token = r.json()["nextToken"].toString();
    ASSERT_FALSE(token.isEmpty());
    // Sent without feedTypes, which a first request must have: the token alone stands for the
    // earlier query.
    r = list("nextToken=" + QUrl::toPercentEncoding(token).toStdString());
    ASSERT_EQ(r.status, 200);
    seen += ids(r);
    EXPECT_FALSE(r.json().contains("nextToken"));
    // Three feeds at two a page come as 2 and then 1. If the second page repeated a feed in place
    // of the missing one, the set would hold only two ids and differ.
    EXPECT_EQ(QSet<QString>(seen.begin(), seen.end()), QSet<QString>(made.begin(), made.end()));
    // A token goes alone.
    EXPECT_EQ(list("feedTypes=JSON_LISTINGS_FEED&nextToken=" + QUrl::toPercentEncoding(token).toStdString()).status,
              400);
}

TEST_F(FeedsList, RefusesWhatTheModelDoesNotAllow) {
    // The refusals cover a marketplace given without feed types, page sizes of 0 and 101, a time
    // that does not parse, an unknown status and a token the sandbox did not issue.
    for (const char* query : {"", "marketplaceIds=ATVPDKIKX0DER", "feedTypes=JSON_LISTINGS_FEED&pageSize=0",
                              "feedTypes=JSON_LISTINGS_FEED&pageSize=101", "feedTypes=JSON_LISTINGS_FEED&createdSince=soon",
                              "feedTypes=JSON_LISTINGS_FEED&processingStatuses=LOST", "nextToken=bm90IGEgdG9rZW4"}) {
        // Adds the query to a failure message, since the same checks run for each one.
        SCOPED_TRACE(query);
        const HttpReply r = list(query);
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.firstError()["code"].toString(), "InvalidInput");
    }
}
