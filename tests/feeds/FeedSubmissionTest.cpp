// Submitting a feed file over the sandbox: document, upload to the pre-signed
// address, feed, the poll of its status, the recorded feed and the file.
#include "FeedApiTestSupport.h"
#include "feeds/ListingSends.h"

#include "app/Settings.h"
#include "app/SettingsRegistry.h"
#include "app/store/StoreEntities.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "support/LocalServer.h"
#include "support/ScriptedAlerts.h"

#include <gtest/gtest.h>

using namespace feedapitest;

namespace {

// Each test drives FeedAPI against the sandbox and then looks at what the sandbox received, what
// was stored and whether the file is still there. Time passes on a test clock, which also records
// the pauses.
class FeedSubmission : public ::testing::Test {
protected:
    void SetUp() override {
        clock = &fx.useTestClock();
        fx.selectMarketplace(QStringLiteral("AMAZON.COM"), sb.sellerId());
    }

    // The SKU count 2 and the item count 7 are given rather than counted from the file, and come
    // back in the stored record. `mytype` shows up in the usage name: "FBA" gives createFeed_FBA,
    // an empty text plain createFeed.
    SyncResponse submit(const QString& path, bool waitForListed, const QString& mytype = QStringLiteral("FBA")) {
        return api.Sync_TEMPLETE_TYPE_CONTENT_TYPE_waitForListed_feedType_skucount_mytype_items(
            path, kFeedType, kContentType, waitForListed, QStringLiteral("FBA Listing"), 2, mytype, 7);
    }

    QList<Feed*> feeds() { return fx.mainContext()->fetchObjects<Feed>(Feed::fetchRequest()); }

    // Points every regional endpoint at `base` (for replies the sandbox never gives).
    void pointMarketplaceAt(const QString& base) {
        // All three regions are changed, so the replies come from `base` whichever region the
        // account belongs to.
        for (const char* key : {SettingKeys::SPAPIEndpointNA, SettingKeys::SPAPIEndpointEU, SettingKeys::SPAPIEndpointFE}) {
            Settings::shared().setValue(QLatin1String(key), base);
        }
    }

    SandboxFixture fx;
    Sandbox& sb = fx.sandbox;
    TestClock* clock = nullptr;
    // Built from the sandbox before SetUp runs, and declared after `fx` and `sb` because it needs
    // both.
    FeedAPI api = feedClient(sb);
};

// Follows one feed from the file to the stored record. The order of the usage names at the end
// also fixes the order of the calls: document, feed, then the polls.
TEST_F(FeedSubmission, AFullRunToDoneRecordsTheFeedAndRemovesTheFile) {
    const QByteArray content = goodFeed();
    const QString path = writeSentFile(content);

    const SyncResponse result = submit(path, /*waitForListed=*/true);
    EXPECT_EQ(result.error, "");
    ASSERT_FALSE(result.feedId.isEmpty());
    // The file goes once the feed is accepted. The tests below show that a refusal, a throttled
    // call or an unreadable reply leaves it in place.
    EXPECT_FALSE(QFile::exists(path));

    // IN_QUEUE, IN_PROGRESS, DONE: three calls, a pause after each of the first two.
    EXPECT_EQ(sb.requestCount("/feeds/2021-06-30/feeds/"), 3);
    EXPECT_EQ(pollPauses(*clock), 2);

    const QList<Feed*> rows = feeds();
    ASSERT_EQ(rows.size(), 1);
    const Feed* feed = rows.first();
    EXPECT_EQ(feed->batchid(), result.feedId);
    EXPECT_EQ(feed->status(), "DONE");
    EXPECT_EQ(feed->feedtype(), "FBA Listing");
    EXPECT_EQ(feed->skucount(), 2);
    EXPECT_EQ(feed->items(), 7);
    EXPECT_EQ(feed->readycount(), 0);
    EXPECT_FALSE(feed->haserror());
    EXPECT_EQ(feed->listfile(), "");
    EXPECT_EQ(feed->marketplaceid(), kUS);
    EXPECT_EQ(feed->uploaddate(), clock->now());
    // The name holds the local time of the upload, so the expected text is made from the same
    // clock.
    EXPECT_EQ(feed->feedname(),
              QStringLiteral("Orvanta (%1)").arg(QLocale().toString(clock->now().toLocalTime(), "MM/dd/yyyy HH:mm:ss")));

    // The marketplace got the file as it was, and the feed names its document.
    auto document = sb.lastRequest("/feeds/2021-06-30/documents");
    ASSERT_TRUE(document);
    // The content type is the only member the request may carry.
    EXPECT_EQ(QJsonDocument::fromJson(document->body).object(), (QJsonObject{{"contentType", kContentType}}));
    auto upload = sb.lastRequest("/feed-storage/");
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->method, "PUT");
    EXPECT_EQ(upload->body, content);
    EXPECT_EQ(upload->header("Content-Type"), kContentType.toUtf8());
    EXPECT_EQ(upload->header("Accept"), "application/json");
    // These belong to calls of the marketplace's API. The pre-signed address carries its own
    // authorisation, so the access token must not travel to the storage host.
    for (const char* header : {"x-amz-access-token", "x-amz-date", "x-amz-content-sha256"}) {
        EXPECT_FALSE(upload->hasHeader(header)) << header;
    }
    EXPECT_EQ(upload->status, 200);
    auto create = sb.lastRequest("/feeds/2021-06-30/feeds");
    ASSERT_TRUE(create);
    // The first match is taken, since the status polls lie below the same path and come later: the
    // last match would be a getFeed call without this body.
    const QJsonObject spec = QJsonDocument::fromJson(sb.requests("/feeds/2021-06-30/feeds").first().body).object();
    EXPECT_EQ(spec["feedType"].toString(), kFeedType);
    EXPECT_EQ(spec["marketplaceIds"].toArray(), QJsonArray{kUS});
    EXPECT_FALSE(spec["inputFeedDocumentId"].toString().isEmpty());
    // The member is left out altogether, not sent empty.
    EXPECT_FALSE(spec.contains("feedOptions"));
    EXPECT_EQ(sb.feedDocumentContent(spec["inputFeedDocumentId"].toString()), content);

    // One usage row per marketplace call; the upload leaves none.
    EXPECT_EQ(usageNames(fx.mainContext()),
              (QStringList{"createFeedDocument", "createFeed_FBA", "getFeed", "getFeed", "getFeed"}));
}

TEST_F(FeedSubmission, AcceptanceIsEnoughWithoutWaitingForTheListing) {
    const QString path = writeSentFile(goodFeed());
    const SyncResponse result = submit(path, /*waitForListed=*/false, QString());
    EXPECT_EQ(result.error, "");
    EXPECT_FALSE(result.feedId.isEmpty());
    // A single poll is enough: IN_QUEUE already counts as accepted when nobody waits for DONE, so
    // there is no pause either.
    EXPECT_EQ(sb.requestCount("/feeds/2021-06-30/feeds/"), 1);
    EXPECT_TRUE(clock->sleeps().empty());
    ASSERT_EQ(feeds().size(), 1);
    EXPECT_EQ(feeds().first()->status(), "IN_QUEUE");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(usageNames(fx.mainContext()), (QStringList{"createFeedDocument", "createFeed", "getFeed"}));
}

TEST_F(FeedSubmission, AFeedTheMarketplaceRefusesIsAnErrorRecordedAndTheFileKept) {
    struct Case {
        const char* status;
        int atCall;
        bool waitForListed;
        int calls;
    };
    // FATAL ends the run at the first poll whether or not it waits. CANCELLED comes only with the
    // second poll, which needs waitForListed, as IN_QUEUE would otherwise end the run first.
    const Case cases[] = {{"FATAL", 1, false, 1}, {"FATAL", 1, true, 1}, {"CANCELLED", 2, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The request log runs on over the cases, so it is emptied to let each one count its own
        // polls.
        sb.clearRequests();
        sb.endNextFeed(c.status, c.atCall);
        const QString path = writeSentFile(goodFeed());
        const SyncResponse result = submit(path, c.waitForListed);
        EXPECT_EQ(result.error, QStringLiteral("The marketplace did not accept the feed (%1)").arg(c.status));
        // The feed does exist at the marketplace, so its id is returned together with the error.
        ASSERT_FALSE(result.feedId.isEmpty());
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(sb.requestCount("/feeds/2021-06-30/feeds/"), c.calls);
        Feed* feed = FeedUtils::getFeed(result.feedId);
        ASSERT_TRUE(feed);
        EXPECT_EQ(feed->status(), c.status);
    }
}

TEST_F(FeedSubmission, AThrottledCreateFeedGivesTheWaitMessageAndKeepsTheFile) {
    // More refusals than the client makes attempts, so it gives up by itself: one call and three
    // repeats make the four requests below.
    sb.throttleNext(10, "/feeds/2021-06-30/feeds");
    const QString path = writeSentFile(goodFeed());
    const SyncResponse result = submit(path, false);
    EXPECT_EQ(result.error,
              "You reach the maximum file sent to Amazon in a period. Please wait at least 3 minutes to continue.");
    EXPECT_TRUE(result.feedId.isEmpty());
    EXPECT_EQ(sb.requestCount("/feeds/2021-06-30/feeds"), 4);
    EXPECT_TRUE(QFile::exists(path));
    // No feed was made, so there is nothing to record. Each of the four attempts still leaves a
    // usage row.
    EXPECT_TRUE(feeds().isEmpty());
    EXPECT_EQ(usageNames(fx.mainContext()),
              (QStringList{"createFeedDocument", "createFeed_FBA", "createFeed_FBA", "createFeed_FBA", "createFeed_FBA"}));
}

// Checks the rule that a create-feed request goes out once, whatever becomes of its reply.
// Repeating one whose reply was lost could make the same feed twice, so the result carries
// createOutcomeUnknown, and the marketplace's list tells what was made.
TEST_F(FeedSubmission, ACreateFeedWhoseOutcomeIsUnknownIsNeverRepeated) {
    struct Case {
        const char* name;
        SandboxFault fault;
        bool unknown;  // the marketplace may have made the feed
        int made;      // feeds the marketplace made
        int requests;  // create-feed requests sent
    };
    const QString feedsPath = QStringLiteral("/feeds/2021-06-30/feeds");
    // The first case is the one that matters most: a feed exists although the client saw only a
    // closed connection. In the next two the sandbox makes none, but the client cannot know that.
    const Case cases[] = {
        {"the connection closes after the feed was made", {SandboxFault::Kind::DropConnection, 1, feedsPath}, true, 1, 1},
        {"a server error", {SandboxFault::Kind::ServerError, 1, feedsPath, 500}, true, 0, 1},
        {"a success that names no feed", {SandboxFault::Kind::ScriptedReply, 1, feedsPath, 202, 0, "{}"}, true, 0, 1},
        // A refusal made nothing, and the same request would be refused again: final.
        {"a refusal", {SandboxFault::Kind::ScriptedReply, 1, feedsPath, 400, 0,
                       R"({"errors":[{"code":"InvalidInput","message":"Invalid input"}]})"}, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sb.clearRequests();
        sb.injectFault(c.fault);
        QStringList named;
        // Called with the id as soon as the reply names a feed. No case here yields an id, so the
        // list has to stay empty.
        api.feedNamed = [&](const QString& id, QString*) {
            named << id;
            return true;
        };
        const SyncResponse result = submit(writeSentFile(goodFeed()), false);
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_TRUE(result.feedId.isEmpty());
        EXPECT_EQ(result.createOutcomeUnknown, c.unknown);
        EXPECT_TRUE(named.isEmpty());
        // A request the marketplace may have acted on is never repeated.
        EXPECT_EQ(sb.requestCount(feedsPath), c.requests);
        // What the marketplace made is listed, whether or not its reply arrived.
        const auto listed = api.getFeeds_feedType_createdSince(kFeedType, clock->now().addSecs(-5));
        ASSERT_TRUE(listed);
        EXPECT_EQ(int(listed->size()), c.made);
        // Moves an hour on, far past the five seconds the list reaches back, so that a feed made
        // in one case is not counted in the next.
        clock->advance(std::chrono::seconds(3600));
    }
}

TEST_F(FeedSubmission, AFeedIdThatCannotBeKeptEndsTheRunSentButNotRecordedBeforeAnythingElseIsStored) {
    ScriptedAlerts alerts;
    const QString path = writeSentFile(goodFeed());
    QStringList named;
    // Returning false says that the id could not be kept. The run then stops and takes the text
    // set here as its error.
    api.feedNamed = [&](const QString& id, QString* error) {
        named << id;
        *error = QStringLiteral("The feed %1 was sent and not kept").arg(id);
        return false;
    };
    const SyncResponse result = submit(path, false);
    ASSERT_EQ(named.size(), 1);
    EXPECT_EQ(result.feedId, named.first());
    // Tells this end apart from a refused feed: there is an id and an error here too, but the feed
    // was sent.
    EXPECT_TRUE(result.notRecorded);
    EXPECT_EQ(result.error, QStringLiteral("The feed %1 was sent and not kept").arg(named.first()));
    // Said to the seller, as a record that cannot be stored is.
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, result.error);
    // No poll and no Feed record: nothing stored holds the id, so the
    // feed is found again by the marketplace's list. The file stays.
    EXPECT_EQ(sb.requestCount("/feeds/2021-06-30/feeds/"), 0);
    EXPECT_TRUE(feeds().isEmpty());
    EXPECT_TRUE(QFile::exists(path));
}

// The second feed is made a minute after the first, so moments 120 and 30 seconds back separate
// them. The callbacks are set only after the first submission and therefore see the second one
// alone.
TEST_F(FeedSubmission, GetFeedsListsTheFeedsOfATypeMadeSinceAMomentNewestFirst) {
    // Two listings feeds a minute apart, then a feed of another type.
    const SyncResponse first = submit(writeSentFile(goodFeed()), false);
    ASSERT_EQ(first.error, "");
    clock->advance(std::chrono::seconds(60));
    QStringList named;
    api.feedNamed = [&](const QString& id, QString*) {
            named << id;
            return true;
        };
    QString asked;
    // Runs before the create-feed request; returning true lets it go out.
    api.beforeCreateFeed = [&](QString*) {
        asked = QStringLiteral("asked");
        return true;
    };
    const SyncResponse second = submit(writeSentFile(goodFeed()), false);
    ASSERT_EQ(second.error, "");
    // The reply's feed id was handed on before the first poll.
    EXPECT_EQ(named, QStringList{second.feedId});
    EXPECT_EQ(asked, "asked");
    const auto document = api.createFeedDocument(kContentType);
    ASSERT_TRUE(document && document->feedDocumentId);
    // Made with the single calls and not with submit(), which has the feed type fixed. It is the
    // newest of the three, so a list that ignored the type would start with it.
    const auto other = api.createFeed_inputFeedDocumentId_mytype(QStringLiteral("POST_PRODUCT_DATA"),
                                                                 *document->feedDocumentId, QString());
    ASSERT_TRUE(other && other->feedId);

    // Puts each entry in the form "id status", so that one comparison covers the order, the ids
    // and the states. A failed request also gives an empty list.
    auto ids = [&](const QDateTime& since) {
        QStringList found;
        const auto feeds = api.getFeeds_feedType_createdSince(kFeedType, since);
        if (feeds) {
            for (const FeedListEntry& f : *feeds) found << f.feedId.value_or(QString()) + QLatin1Char(' ') +
                                                           f.processingStatus.value_or(QString());
        }
        return found;
    };
    EXPECT_EQ(ids(clock->now().addSecs(-120)),
              (QStringList{second.feedId + " IN_QUEUE", first.feedId + " IN_QUEUE"}));
    // The first feed is 60 seconds old by now and falls outside this window.
    EXPECT_EQ(ids(clock->now().addSecs(-30)), QStringList{second.feedId + " IN_QUEUE"});
    EXPECT_TRUE(ids(clock->now().addSecs(30)).isEmpty());
    // The request names the type, the account's marketplace and the moment.
    const auto request = sb.lastRequest("/feeds/2021-06-30/feeds");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    EXPECT_EQ(request->queryValue("feedTypes"), kFeedType);
    EXPECT_EQ(request->queryValue("marketplaceIds"), kUS);
    // The last request was the one for a moment 30 seconds ahead, hence the plus.
    EXPECT_EQ(request->queryValue("createdSince"),
              clock->now().addSecs(30).toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")));
    // The reply is dated on the marketplace's clock (here the process clock),
    // in whole seconds.
    const std::optional<qint64> offset = api.marketplaceClockOffsetMs();
    ASSERT_TRUE(offset);
    // Dates in whole seconds can differ from the real time by up to one second, even when both
    // clocks agree.
    EXPECT_LE(std::abs(*offset), 1000);
}

TEST_F(FeedSubmission, AThrottledUploadAnswersRetryWithoutUsageRows) {
    sb.throttleNext(10, "/feed-storage/");
    const QString path = writeSentFile(goodFeed());
    const SyncResponse result = submit(path, false);
    // A plain marker rather than a sentence: the caller gets "RETRY" and no feed id, for no feed
    // was asked for.
    EXPECT_EQ(result.error, "RETRY");
    // One upload and three repeats, as with a throttled create-feed call.
    EXPECT_EQ(sb.requestCount("/feed-storage/"), 4);
    EXPECT_EQ(sb.requestCount("/feeds/2021-06-30/feeds"), 0);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(usageNames(fx.mainContext()), QStringList{"createFeedDocument"});
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("429 throttle uploadFeed \u2192 retry after 2000 ms")));
}

TEST_F(FeedSubmission, MissingAndUnreadableFilesSendNothing) {
    const QString missing = Paths::dataFolder() + QStringLiteral("/no-such-feed.txt");
    // The file is looked for before the first request, so a wrong path costs no call.
    EXPECT_EQ(submit(missing, false).error, QStringLiteral("File not found: ") + missing);
    EXPECT_EQ(sb.requestCount(), 0);

    // A folder where the file should be cannot be read: the document was
    // made, nothing was uploaded, nothing retried.
    const QString folder = Paths::dataFolder() + QStringLiteral("/a-folder");
    // A folder passes the check that something exists at the path and fails only when it is read,
    // which happens after the document was created.
    QDir().mkpath(folder);
    EXPECT_EQ(submit(folder, false).error, QStringLiteral("Cannot read file ") + folder);
    EXPECT_EQ(sb.requestCount("/feed-storage/"), 0);
    EXPECT_EQ(sb.requestCount("/feeds/2021-06-30/documents"), 1);
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(FeedSubmission, AnUnreadableReplyStopsTheRunWithAnError) {
    sb.malformedNext(1, "/feeds/2021-06-30/documents");
    const QString path = writeSentFile(goodFeed());
    const SyncResponse result = submit(path, false);
    EXPECT_EQ(result.error, "ERROR: The marketplace sent a reply that could not be read");
    EXPECT_EQ(sb.requestCount("/feeds/2021-06-30/documents"), 1);  // final: not retried
    EXPECT_TRUE(QFile::exists(path));
}

// The feed was made, so failing polls do not turn the submission into an error: the result has the
// id and no error, the last failure becomes the stored status, and the file is removed.
TEST_F(FeedSubmission, AGetFeedThatKeepsFailingPollsAHundredAndOneTimesAndStoresTheError) {
    // More than the 2 × 101 = 202 requests this run makes, so no poll gets through.
    sb.failNext(1000, 500, "/feeds/2021-06-30/feeds/");
    const QString path = writeSentFile(goodFeed());
    const SyncResponse result = submit(path, false);
    EXPECT_EQ(result.error, "");
    EXPECT_FALSE(result.feedId.isEmpty());
    // The loop's upper bound, with a pause after each failed poll. The test clock keeps this from
    // taking real time.
    EXPECT_EQ(pollPauses(*clock), 101);
    EXPECT_EQ(sb.requestCount("/feeds/2021-06-30/feeds/"), 2 * 101);  // each call retried once
    ASSERT_EQ(feeds().size(), 1);
    EXPECT_EQ(feeds().first()->status(), "ERROR: We encountered an internal error. Please try again.");
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(FeedSubmission, WaitingForDoneStopsAtTheEndAndRecordsNothing) {
    const QString path = writeSentFile(goodFeed());
    const SyncResponse sent = submit(path, false);
    ASSERT_EQ(sent.error, "");
    // Taken before the wait, so that only the pauses of waitForFeedDONE are counted.
    const int pausesBefore = pollPauses(*clock);
    api.waitForFeedDONE(sent.feedId);
    // The submission saw IN_QUEUE; the wait sees IN_PROGRESS, then DONE.
    EXPECT_EQ(sb.requestCount("/feeds/2021-06-30/feeds/"), 3);
    // The pause follows IN_PROGRESS; after DONE there is none.
    EXPECT_EQ(pollPauses(*clock) - pausesBefore, 1);
    EXPECT_EQ(feeds().size(), 1);
    // waitForFeedDONE only waits. The record keeps the status the submission stored, even though
    // the feed is done by now.
    EXPECT_EQ(feeds().first()->status(), "IN_QUEUE");
}

TEST_F(FeedSubmission, TheUploadRefusesAnAddressThatIsNotHttpsOutsideLoopback) {
    const QString path = writeSentFile(goodFeed());
    ScriptedHttpTransport transport;  // would record anything sent
    transport.reply(200);
    // Plain http to another host, two other schemes of which one points at loopback, an empty
    // address and text that is no address. Loopback excuses http alone, so the ftp address is
    // refused as well.
    for (const char* address : {"http://uploads.example.com/feed?X-Amz-Signature=abc", "ftp://127.0.0.1/feed",
                                "file:///tmp/feed", "", "not an address"}) {
        SCOPED_TRACE(address);
        // Made by hand, since the sandbox hands out only addresses that the upload accepts.
        CreateFeedDocumentResponse document;
        document.feedDocumentId = QStringLiteral("doc-1");
        document.url = QString::fromLatin1(address);
        const UploadFeedResponse reply = api.uploadFeed_sourcefile_CONTENT_TYPE(document, path, kContentType);
        EXPECT_TRUE(reply.errorText().startsWith("The upload address is refused: only https addresses are allowed"))
            << reply.errorText().toStdString();
        EXPECT_FALSE(reply.errorText().contains("X-Amz-Signature"));  // the signature never reaches a message
    }
    EXPECT_TRUE(transport.requests().empty());
    // A refusal is final. Waiting and trying again would meet the same address.
    EXPECT_TRUE(clock->sleeps().empty());
}

TEST_F(FeedSubmission, RepliesTheSandboxNeverGives) {
    // A local server in the marketplace's place.
    LocalServer local;
    // Atomic because the handlers run on the server's own threads while the test reads the count.
    std::atomic<int> createFeedCalls{0};
    local.server().Post("/feeds/2021-06-30/documents", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 201;
        // The id is present but empty, and the address looks usable, so it is the missing id alone
        // that has to stop the run before the upload.
        res.set_content(R"({"feedDocumentId": "", "url": "https://uploads.example.com/x"})", "application/json");
    });
    local.server().Post("/feeds/2021-06-30/feeds", [&](const httplib::Request&, httplib::Response& res) {
        ++createFeedCalls;
        res.status = 400;
        res.set_content(R"({"errors": [{"code": "InvalidInput", "message": "invalid request parameters"}]})",
                        "application/json");
    });
    // Answers with the id taken from the path, so that the reply belongs to whichever feed was
    // asked for.
    local.server().Get(R"(/feeds/2021-06-30/feeds/(.+))", [&](const httplib::Request& req, httplib::Response& res) {
        res.status = 200;
        res.set_content(QJsonDocument(QJsonObject{{"feedId", QString::fromStdString(req.matches[1])},
                                                  {"feedType", "JSON_LISTINGS_FEED"},
                                                  {"createdTime", "2026-01-05T10:00:00Z"},
                                                  {"processingStatus", "fatal"}})
                            .toJson()
                            .toStdString(),
                        "application/json");
    });
    // The trailing slash is deliberate: the handlers are still reached, so the client joins base
    // and path properly.
    pointMarketplaceAt(local.baseUrl() + "/");

    // A document reply without its id.
    const QString path = writeSentFile(goodFeed());
    EXPECT_EQ(submit(path, false).error, "Cannot upload file to Amazon");
    EXPECT_TRUE(QFile::exists(path));

    // "Invalid request parameters" in any case is the connection check (a refusal: not sent again).
    auto created = api.createFeed_inputFeedDocumentId_mytype(kFeedType, "doc-1", "FBA");
    ASSERT_TRUE(created);
    // The marketplace's short text is replaced by advice on what to check. The match has to ignore
    // letter case, as the reply above is written in small letters.
    EXPECT_EQ(created->errorText(),
              "Cannot send data to your Amazon. Please check:\n- Confirm if you connected Orvanta to a correct Amazon "
              "account.\n-Does your Amazon account has any listing limitations on Amazon?");
    EXPECT_EQ(createFeedCalls.load(), 1);

    // A status in small letters ends the wait like its capital form: one call, no pause.
    const size_t sleepsBefore = clock->sleeps().size();
    api.waitForFeedDONE("50012000001");
    // Compared with the count from before the call, as the earlier steps may have slept.
    EXPECT_EQ(clock->sleeps().size(), sleepsBefore);
}

// The sandbox's storage host, as a peer that catches a wrong upload.
TEST_F(FeedSubmission, TheStorageAddressIsItsOwnAuthorisation) {
    auto document = api.createFeedDocument(kContentType);
    ASSERT_TRUE(document && document->url && document->feedDocumentId);
    const QUrl url(*document->url);
    // Sends the upload directly and not through FeedAPI, which would never make these mistakes.
    // This shows that the sandbox notices a wrong upload, so the passing uploads of the other
    // tests mean something.
    auto put = [](const QUrl& to, const QByteArray& type, bool withToken) {
        HttpRequest r;
        r.method = "PUT";
        r.url = to;
        r.body = "{\"messages\": []}";
        r.headers.append(HttpHeaders::value_type("Content-Type", type));
        if (withToken) r.headers.append(HttpHeaders::value_type("x-amz-access-token", "Atza|sandbox-access-1"));
        return Http::request(r).status;
    };
    QUrl unsignedUrl = url;
    // The signature is part of the query, so dropping the query leaves the bare address, which
    // gives no access.
    unsignedUrl.setQuery(QString());
    EXPECT_EQ(put(url, "text/plain", false), 403);              // signed for another content type
    EXPECT_EQ(put(url, kContentType.toUtf8(), true), 400);      // credentials never go there
    EXPECT_EQ(put(unsignedUrl, kContentType.toUtf8(), false), 403);
    // The same body and address as in the refused calls. Only the right content type and the lack
    // of a token make the difference.
    EXPECT_EQ(put(url, kContentType.toUtf8(), false), 200);

    // The uploaded document reads back from its own address, uncompressed.
    auto stored = api.getFeedDocument(*document->feedDocumentId);
    ASSERT_TRUE(stored && stored->url);
    // The report test inflates only what is marked as gzip. This document went up as plain text,
    // so the mark has to be missing.
    EXPECT_FALSE(stored->compressionAlgorithm);
    EXPECT_EQ(Http::get(QUrl(*stored->url)).body, "{\"messages\": []}");

    // A feed of a document that was never uploaded ends FATAL, with a report.
    auto empty = api.createFeedDocument(kContentType);
    // The document was created but its address never used. Creating the feed works all the same,
    // and the fault shows only once the feed is processed.
    auto created = api.createFeed_inputFeedDocumentId_mytype(kFeedType, *empty->feedDocumentId, QString());
    ASSERT_TRUE(created && created->feedId);
    api.waitForFeedDONE(*created->feedId);
    auto fatal = api.getFeed(*created->feedId);
    ASSERT_TRUE(fatal);
    EXPECT_EQ(fatal->processingStatus, "FATAL");
    EXPECT_TRUE(fatal->resultFeedDocumentId);

    // A standalone run queues a feed's end through the control channel.
    const HttpHeaders json{HttpHeaders::value_type("Content-Type", "application/json")};
    // LOST is no end a feed can have, so the channel refuses it and queues nothing.
    EXPECT_EQ(Http::post(QUrl(sb.baseUrl() + "/_sandbox/feeds/outcome"), R"({"status": "LOST"})", json).status, 400);
    EXPECT_EQ(Http::post(QUrl(sb.baseUrl() + "/_sandbox/feeds/outcome"),
                         R"({"status": "CANCELLED", "atGetFeedCall": 1})", json)
                  .status,
              200);
    // The outcome queued just above applies to the next feed and to its first status call, so even
    // a run that does not wait for the listing sees it.
    EXPECT_EQ(submit(writeSentFile(goodFeed()), false).error, "The marketplace did not accept the feed (CANCELLED)");
}

// A failed getFeed still returns a response. The error text is put in the status behind "ERROR: ",
// which is how the polling test above comes to store a failure as the feed's status.
TEST_F(FeedSubmission, AFailedGetFeedSaysSoInItsStatus) {
    auto unknown = api.getFeed("99999");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->errorText(), "Feed 99999 was not found.");
    EXPECT_EQ(unknown->processingStatus, "ERROR: Feed 99999 was not found.");
    EXPECT_EQ(unknown->feedId, "");
    EXPECT_EQ(unknown->feedType, "");

    // Two malformed replies, so that a second attempt of the same call would meet one as well.
    sb.malformedNext(2, "/feeds/2021-06-30/feeds/");
    auto unreadable = api.getFeed("99999");
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->processingStatus, "ERROR: The marketplace sent a reply that could not be read");
}

// A feed list that lacks its `feeds` says nothing about what was made: the
// listing written down before its send stays unsettled (the marketplace
// could not be asked), never settled as "no feed was made".
TEST_F(FeedSubmission, AFeedListWithoutItsFeedsLeavesAWrittenDownListingUnsettled) {
    // The record of a listing written down before its send, with no feed id known. Only the
    // marketplace's list can tell what became of it.
    ListingSendRecord send;
    send.listingId = QStringLiteral("L-1");
    send.sentAt = Clock::instance().now().addSecs(-60);
    send.feedType = kFeedType;
    send.mytype = QStringLiteral("FBA");
    send.marketplaceId = kUS;
    // The three ways to lack the list: no member, a null, and an object where an array belongs.
    for (const QByteArray body : {QByteArray("{}"), QByteArray(R"({"feeds":null})"), QByteArray(R"({"feeds":{}})")}) {
        SCOPED_TRACE(body.toStdString());
        // The handler copies `body`, so it does not depend on the loop variable. It changes one
        // reply only, which is why it is set again before settle() asks for the list itself.
        sb.reshapeNext(1, "/feeds/2021-06-30/feeds", [body](const QByteArray&) { return body; });
        QString error;
        // No value at all, as opposed to an empty list, which would mean that the marketplace was
        // asked and had no such feed.
        EXPECT_FALSE(api.getFeeds_feedType_createdSince(kFeedType, send.sentAt, &error));
        EXPECT_EQ(error, SPAPIClient::unreadableReplyText());

        sb.reshapeNext(1, "/feeds/2021-06-30/feeds", [body](const QByteArray&) { return body; });
        const QList<ListingSettlement> settled = ListingSends::settle(api, {send});
        ASSERT_EQ(settled.size(), 1);
        // An unreadable list counts the same as no answer. Reading it as "no feed" could lead to
        // the listing being sent a second time while the first feed exists.
        EXPECT_EQ(settled[0].outcome, ListingSettlement::Outcome::Unreachable);
        EXPECT_EQ(settled[0].error, SPAPIClient::unreadableReplyText());
    }
}

}  // namespace
