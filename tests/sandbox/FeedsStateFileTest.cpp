// The feeds API over a restart of the sandbox (orvanta-sandbox --state-file):
// the feeds, their processing and their documents are still there when a
// sandbox starts again over the same state file, a feed the marketplace had
// long enough while the sandbox was down has ended when it is next asked for
// or listed, and no feed id comes back. What an ended feed made (the
// seller's listings, a product's package sizes) shows from the first search
// after its end, and is still there after a restart.
#include "SandboxClient.h"

#include "platform/Clock.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

const std::string kFeeds = "/feeds/2021-06-30/feeds";

QByteArray listingsFeed(const QStringList& skus, const char* channel = "DEFAULT") {
    QJsonArray messages;
    int id = 0;
    for (const QString& sku : skus) {
        messages.append(QJsonObject{
            {"messageId", ++id},
            {"sku", sku},
            {"operationType", "UPDATE"},
            {"productType", "PRODUCT"},
            {"attributes",
             QJsonObject{{"condition_type", QJsonArray{QJsonObject{{"value", "new_new"}}}},
                         {"merchant_suggested_asin", QJsonArray{QJsonObject{{"value", "0306406152"}}}},
                         {"purchasable_offer",
                          QJsonArray{QJsonObject{
                              {"our_price", QJsonArray{QJsonObject{
                                                {"schedule", QJsonArray{QJsonObject{{"value_with_tax", 12.5}}}}}}}}}},
                         {"fulfillment_availability",
                          QJsonArray{QJsonObject{{"fulfillment_channel_code", channel}, {"quantity", 1}}}}}}});
    }
    return QJsonDocument(QJsonObject{{"header", QJsonObject{{"sellerId", Sandbox::kDefaultSellerId}, {"version", "2.0"}}},
                                     {"messages", messages}})
        .toJson(QJsonDocument::Compact);
}

// The program's dimension feed: one PARTIAL_UPDATE naming the product, with
// its package sizes in inches and its weight in pounds.
QByteArray dimensionFeed(const QString& asin, double height, double width, double length, double weight) {
    auto side = [](double value) { return QJsonObject{{"unit", "inches"}, {"value", value}}; };
    const QJsonObject message{
        {"messageId", 1},
        {"sku", asin},
        {"operationType", "PARTIAL_UPDATE"},
        {"productType", "PRODUCT"},
        {"attributes",
         QJsonObject{{"merchant_suggested_asin",
                      QJsonArray{QJsonObject{{"value", asin}, {"marketplace_id", "ATVPDKIKX0DER"}}}},
                     {"item_package_dimensions",
                      QJsonArray{QJsonObject{{"height", side(height)}, {"width", side(width)}, {"length", side(length)}}}},
                     {"item_package_weight", QJsonArray{QJsonObject{{"unit", "pounds"},
                                                                    {"value", weight},
                                                                    {"marketplace_id", "ATVPDKIKX0DER"}}}}}}};
    return QJsonDocument(QJsonObject{{"header", QJsonObject{{"sellerId", Sandbox::kDefaultSellerId}, {"version", "2.0"}}},
                                     {"messages", QJsonArray{message}}})
        .toJson(QJsonDocument::Compact);
}

// One run of the sandbox over the state file, on the test's clock.
struct FeedsRun {
    explicit FeedsRun(const QString& stateFile) {
        sandbox.setStateFile(stateFile);
        started = sandbox.start();
        token = sandbox.issueAccessToken(3600);
    }
    HttpReply get(const std::string& target) {
        SandboxClient http(sandbox);
        return http.get(target, SandboxClient::marketplaceHeaders(token));
    }
    HttpReply post(const std::string& target, const QJsonObject& body) {
        SandboxClient http(sandbox);
        const std::string text = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
        return http.post(target, text, SandboxClient::marketplaceHeaders(token, text));
    }
    // A document of the feed's bytes, uploaded to its pre-signed address; its id.
    QString upload(const QByteArray& content) {
        const HttpReply document = post("/feeds/2021-06-30/documents", {{"contentType", "application/json"}});
        EXPECT_EQ(document.status, 201);
        const std::string url = document.json()["url"].toString().toStdString();
        httplib::Client storage("127.0.0.1", sandbox.port());
        storage.set_url_encode(false);
        const auto put = storage.Put(url.substr(url.find("/feed-storage/")), content.toStdString(), "application/json");
        EXPECT_TRUE(put && put->status == 200);
        return document.json()["feedDocumentId"].toString();
    }
    QString createFeed(const QString& documentId) {
        const HttpReply feed = post(kFeeds, {{"feedType", "JSON_LISTINGS_FEED"},
                                             {"marketplaceIds", QJsonArray{"ATVPDKIKX0DER"}},
                                             {"inputFeedDocumentId", documentId}});
        EXPECT_EQ(feed.status, 202);
        return feed.json()["feedId"].toString();
    }
    QJsonObject feed(const QString& id) {
        const HttpReply r = get(kFeeds + "/" + id.toStdString());
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        return r.json();
    }
    QJsonArray listed() {
        const HttpReply r = get(kFeeds + "?feedTypes=JSON_LISTINGS_FEED");
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        return r.json()["feeds"].toArray();
    }
    // What a document's address serves.
    QByteArray documentContent(const QString& documentId) {
        const HttpReply meta = get("/feeds/2021-06-30/documents/" + documentId.toStdString());
        EXPECT_EQ(meta.status, 200) << meta.body.toStdString();
        const std::string url = meta.json()["url"].toString().toStdString();
        httplib::Client storage("127.0.0.1", sandbox.port());
        storage.set_url_encode(false);
        const auto got = storage.Get(url.substr(url.find("/feed-storage/")));
        EXPECT_TRUE(got && got->status == 200);
        return got ? QByteArray::fromStdString(got->body) : QByteArray();
    }
    // The SKUs one listings search shows.
    QStringList searchedSkus() {
        QStringList skus;
        const HttpReply r = get(std::string("/listings/2021-08-01/items/") + Sandbox::kDefaultSellerId +
                                "?marketplaceIds=ATVPDKIKX0DER&pageSize=20&identifiersType=SKU&identifiers=" +
                                "SBX-KEPT-1,SBX-KEPT-2,SBX-KEPT-3");
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        for (const QJsonValue& item : r.json()["items"].toArray()) skus << item.toObject()["sku"].toString();
        skus.sort();
        return skus;
    }
    // The package sizes the catalog search answers for a product found by its
    // UPC, as "height width length weight" (units left out).
    QString packageSizes(const char* upc) {
        const HttpReply r = get(std::string("/catalog/2022-04-01/items?marketplaceIds=ATVPDKIKX0DER&identifiersType=UPC"
                                            "&includedData=dimensions&identifiers=") +
                                upc);
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        const QJsonObject package = r.json()["items"][0]["dimensions"][0]["package"].toObject();
        QStringList values;
        for (const char* side : {"height", "width", "length", "weight"}) {
            values << QString::number(package[QLatin1String(side)]["value"].toDouble());
        }
        return values.join(QLatin1Char(' '));
    }

    Sandbox sandbox;
    bool started = false;
    QString token;
};

class FeedsStateFile : public ::testing::Test {
protected:
    void SetUp() override {
        clock.setNow(QDateTime::currentDateTimeUtc());
        Clock::install(&clock);
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override { Clock::install(nullptr); }

    TestClock clock;
    QTemporaryDir folder;
    QString stateFile() const { return folder.filePath(QStringLiteral("sandbox-state.json")); }
};

}  // namespace

TEST_F(FeedsStateFile, FeedsTheirProcessingAndDocumentsSurviveARestart) {
    const QByteArray polledBytes = listingsFeed({"SBX-KEPT-1"});
    QString polled, waiting, asked, polledDocument, unsentDocument;
    QJsonObject polledBefore;
    {
        FeedsRun run(stateFile());
        ASSERT_TRUE(run.started);
        // One feed polled once (IN_QUEUE), one never asked about, and a document never used.
        polledDocument = run.upload(polledBytes);
        polled = run.createFeed(polledDocument);
        polledBefore = run.feed(polled);
        ASSERT_EQ(polledBefore["processingStatus"].toString(), "IN_QUEUE");
        clock.advance(std::chrono::seconds(2));
        waiting = run.createFeed(run.upload(listingsFeed({"SBX-KEPT-2", "SBX-KEPT-3"})));
        // One whose document cannot be processed.
        asked = run.createFeed(run.upload("not a listings feed"));
        unsentDocument = run.upload("{\"messages\":[]}");
        run.sandbox.stop();
    }
    {
        FeedsRun again(stateFile());
        ASSERT_TRUE(again.started);
        // Listed as they were, newest first, neither moved on by the restart.
        const QJsonArray listed = again.listed();
        ASSERT_EQ(listed.size(), 3);
        EXPECT_EQ(listed[0].toObject()["feedId"].toString(), asked);
        EXPECT_EQ(listed[1].toObject()["feedId"].toString(), waiting);
        EXPECT_EQ(listed[1].toObject()["processingStatus"].toString(), "IN_QUEUE");
        EXPECT_EQ(listed[2].toObject()["feedId"].toString(), polled);
        EXPECT_EQ(listed[2].toObject()["createdTime"], polledBefore["createdTime"]);
        EXPECT_EQ(listed[2].toObject()["marketplaceIds"].toArray(), QJsonArray{"ATVPDKIKX0DER"});
        // The documents read back as they were uploaded.
        EXPECT_EQ(again.documentContent(polledDocument), polledBytes);
        EXPECT_EQ(again.documentContent(unsentDocument), QByteArray("{\"messages\":[]}"));
        // The polled feed goes on from its second call: IN_PROGRESS, then DONE with its report.
        EXPECT_EQ(again.feed(polled)["processingStatus"].toString(), "IN_PROGRESS");
        const QJsonObject done = again.feed(polled);
        EXPECT_EQ(done["processingStatus"].toString(), "DONE");
        EXPECT_EQ(done["feedType"].toString(), "JSON_LISTINGS_FEED");
        const QString report = done["resultFeedDocumentId"].toString();
        ASSERT_FALSE(report.isEmpty());
        EXPECT_FALSE(again.documentContent(report).isEmpty());
        EXPECT_EQ(again.searchedSkus(), QStringList{"SBX-KEPT-1"});
        again.sandbox.stop();
    }
    // The sandbox is down past the other feed's processing time.
    clock.advance(std::chrono::seconds(150));
    QString report;
    {
        FeedsRun third(stateFile());
        ASSERT_TRUE(third.started);
        // Asked for at its first call, it has ended, as the marketplace
        // processed it meanwhile: FATAL, its document being no listings feed.
        const QJsonObject fatal = third.feed(asked);
        EXPECT_EQ(fatal["processingStatus"].toString(), "FATAL");
        EXPECT_FALSE(fatal["resultFeedDocumentId"].toString().isEmpty());
        // Listed, so has the other.
        const QJsonArray listed = third.listed();
        ASSERT_EQ(listed.size(), 3);
        EXPECT_EQ(listed[0].toObject()["processingStatus"].toString(), "FATAL");
        EXPECT_EQ(listed[1].toObject()["feedId"].toString(), waiting);
        EXPECT_EQ(listed[1].toObject()["processingStatus"].toString(), "DONE");
        EXPECT_FALSE(listed[1].toObject()["resultFeedDocumentId"].toString().isEmpty());
        EXPECT_EQ(listed[2].toObject()["processingStatus"].toString(), "DONE");
        const QJsonObject waited = third.feed(waiting);
        EXPECT_EQ(waited["processingStatus"].toString(), "DONE");
        report = waited["resultFeedDocumentId"].toString();
        EXPECT_EQ(report, listed[1].toObject()["resultFeedDocumentId"].toString());
        EXPECT_EQ(third.searchedSkus(), (QStringList{"SBX-KEPT-1", "SBX-KEPT-2", "SBX-KEPT-3"}));
        third.sandbox.stop();
    }
    {
        // The report of an ended feed, its end time and its listings are kept as well.
        FeedsRun fourth(stateFile());
        ASSERT_TRUE(fourth.started);
        const QJsonObject waited = fourth.feed(waiting);
        EXPECT_EQ(waited["processingStatus"].toString(), "DONE");
        EXPECT_EQ(waited["resultFeedDocumentId"].toString(), report);
        EXPECT_TRUE(waited.contains("processingEndTime"));
        const QByteArray gzipped = fourth.documentContent(report);
        EXPECT_TRUE(gzipped.startsWith("\x1f\x8b"));
        EXPECT_EQ(fourth.searchedSkus(), (QStringList{"SBX-KEPT-1", "SBX-KEPT-2", "SBX-KEPT-3"}));
    }
}

TEST_F(FeedsStateFile, NewIdsAfterARestartNeverRepeatKeptOnes) {
    QStringList feeds, documents;
    {
        FeedsRun run(stateFile());
        ASSERT_TRUE(run.started);
        for (int i = 0; i < 2; ++i) {
            documents << run.upload(listingsFeed({"SBX-KEPT-1"}));
            feeds << run.createFeed(documents.last());
        }
        run.sandbox.stop();
    }
    for (const bool movedStart : {false, true}) {
        SCOPED_TRACE(movedStart ? "the first feed id set back, as orvanta-sandbox sets it" : "as kept");
        FeedsRun again(stateFile());
        ASSERT_TRUE(again.started);
        // orvanta-sandbox sets the first id after taking up its state file.
        if (movedStart) again.sandbox.setFirstFeedId(50012000001);
        const QString document = again.upload(listingsFeed({"SBX-KEPT-2"}));
        EXPECT_FALSE(documents.contains(document)) << document.toStdString();
        const QString feed = again.createFeed(document);
        EXPECT_FALSE(feeds.contains(feed)) << feed.toStdString();
        EXPECT_GT(feed.toLongLong(), feeds.last().toLongLong());
        // The kept feeds' documents are untouched by the new ones.
        EXPECT_EQ(again.documentContent(documents.first()), listingsFeed({"SBX-KEPT-1"}));
        documents << document;
        feeds << feed;
        again.sandbox.stop();
    }
}

// A listing fulfilled by Amazon that a feed makes after a restart gets an
// FNSKU of its own, never one a kept listing has.
TEST_F(FeedsStateFile, FnSkusAfterARestartNeverRepeatKeptOnes) {
    for (const char* sku : {"SBX-KEPT-1", "SBX-KEPT-2"}) {
        SCOPED_TRACE(sku);
        FeedsRun run(stateFile());
        ASSERT_TRUE(run.started);
        const QString feed = run.createFeed(run.upload(listingsFeed({sku}, "AMAZON_NA")));
        for (int i = 0; i < 3; ++i) run.feed(feed);
        EXPECT_EQ(run.feed(feed)["processingStatus"].toString(), "DONE");
        run.sandbox.stop();
    }
    QFile file(stateFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList fnSkus;
    for (const QJsonValue& listing : QJsonDocument::fromJson(file.readAll()).object()["listings"].toArray()) {
        fnSkus << listing.toObject()["fnSku"].toString();
    }
    ASSERT_EQ(fnSkus.size(), 2);
    EXPECT_FALSE(fnSkus[0].isEmpty());
    EXPECT_NE(fnSkus[0], fnSkus[1]);
}

TEST_F(FeedsStateFile, AStateFileWithoutFeedsLoads) {
    // A state file of an earlier sandbox: inbound plans, listings and tickets, no feeds.
    {
        QFile file(stateFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"inbound":{},"listings":[],"tickets":{}})");
    }
    FeedsRun run(stateFile());
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.listed(), QJsonArray{});
    EXPECT_EQ(run.get(kFeeds + "/50012000001").status, 404);
    const QString feed = run.createFeed(run.upload(listingsFeed({"SBX-KEPT-1"})));
    EXPECT_EQ(feed, "50012000001");
    EXPECT_EQ(run.feed(feed)["processingStatus"].toString(), "IN_QUEUE");
    run.sandbox.stop();
    // What it writes from then on holds the feed.
    QFile file(stateFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject kept = QJsonDocument::fromJson(file.readAll()).object()["feeds"].toObject();
    ASSERT_EQ(kept["feeds"].toArray().size(), 1);
    EXPECT_EQ(kept["feeds"].toArray()[0].toObject()["feedId"].toString(), feed);
}

TEST_F(FeedsStateFile, AListingAFeedMadeShowsFromTheFirstSearchAfterTheFeedEnded) {
    FeedsRun run(stateFile());
    ASSERT_TRUE(run.started);
    const QString feed = run.createFeed(run.upload(listingsFeed({"SBX-KEPT-1"})));
    // While the feed is at work, nothing is listed.
    EXPECT_EQ(run.feed(feed)["processingStatus"].toString(), "IN_QUEUE");
    EXPECT_EQ(run.searchedSkus(), QStringList());
    EXPECT_EQ(run.feed(feed)["processingStatus"].toString(), "IN_PROGRESS");
    EXPECT_EQ(run.searchedSkus(), QStringList());
    EXPECT_EQ(run.feed(feed)["processingStatus"].toString(), "DONE");
    // The very next search shows it.
    EXPECT_EQ(run.searchedSkus(), QStringList{"SBX-KEPT-1"});
}

// The product B0SBX00010 (UPC 084215006781) has package sizes of 0; the
// dimension feed gives it the sizes typed, whether its sender polls it to its
// end or the marketplace ends it on its own, and a restart keeps them.
TEST_F(FeedsStateFile, ADimensionFeedGivesItsProductThePackageSizes) {
    for (const bool polled : {true, false}) {
        SCOPED_TRACE(polled ? "polled to its end" : "ended unpolled, at a catalog search");
        QFile::remove(stateFile());
        {
            FeedsRun run(stateFile());
            ASSERT_TRUE(run.started);
            ASSERT_EQ(run.packageSizes("084215006781"), "0 0 0 0.1");
            const QString feed = run.createFeed(run.upload(dimensionFeed("B0SBX00010", 4, 5.5, 7.25, 1.5)));
            // Sent, not yet processed: the catalog still lacks them.
            EXPECT_EQ(run.packageSizes("084215006781"), "0 0 0 0.1");
            if (polled) {
                for (int i = 0; i < 3; ++i) run.feed(feed);
            } else {
                clock.advance(std::chrono::seconds(121));
            }
            EXPECT_EQ(run.packageSizes("084215006781"), "4 5.5 7.25 1.5");
            EXPECT_EQ(run.feed(feed)["processingStatus"].toString(), "DONE");
            run.sandbox.stop();
        }
        FeedsRun again(stateFile());
        ASSERT_TRUE(again.started);
        EXPECT_EQ(again.packageSizes("084215006781"), "4 5.5 7.25 1.5");
        again.sandbox.stop();
    }
}

TEST_F(FeedsStateFile, AFailedDimensionFeedGivesNoSizes) {
    FeedsRun run(stateFile());
    ASSERT_TRUE(run.started);
    run.sandbox.endNextFeed(QStringLiteral("FATAL"), 1);
    const QString feed = run.createFeed(run.upload(dimensionFeed("B0SBX00010", 4, 5.5, 7.25, 1.5)));
    EXPECT_EQ(run.feed(feed)["processingStatus"].toString(), "FATAL");
    EXPECT_EQ(run.packageSizes("084215006781"), "0 0 0 0.1");
}
