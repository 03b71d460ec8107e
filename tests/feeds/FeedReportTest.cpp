// The processing report: reading its counts, inflating it, and getting it
// from the sandbox once, kept in the Feeds folder.
#include "FeedApiTestSupport.h"

#include "app/store/StoreEntities.h"
#include "platform/Browser.h"
#include "support/ReplyMutations.h"
#include "support/ScriptedAlerts.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <zlib.h>

using namespace feedapitest;

namespace {

// Packs the data as one complete gzip member, in a single deflate call. That works only because
// the buffer is sized for the worst case beforehand, so Z_FINISH never runs out of room.
QByteArray gzipped(const QByteArray& data) {
    // Zeroed because deflateInit2 reads the allocator fields: null there selects zlib's own
    // allocation.
    z_stream s{};
    // Adding 16 to the window bits asks for a gzip header and trailer in place of the zlib ones.
    deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&s, uLong(data.size())) + 32), '\0');
    // zlib's input pointer is not const in its default build, but deflate does not write through
    // it.
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    s.avail_in = uInt(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    // Cuts the buffer to what was written. The total is read before deflateEnd releases the
    // stream.
    out.resize(qsizetype(s.total_out));
    deflateEnd(&s);
    return out;
}

QByteArray lines(const QStringList& list) { return list.join('\n').toUtf8(); }

// An XML report whose count elements lie on `processedLine` and the line after (1-based).
QByteArray xmlReport(int processedLine, const QString& indent = "\t\t") {
    QStringList l{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"};
    while (l.size() < processedLine - 1) l << "<Filler/>";
    l << indent + "<MessagesProcessed>12</MessagesProcessed>" << indent + "<MessagesSuccessful>11</MessagesSuccessful>";
    l << "</AmazonEnvelope>";
    return lines(l);
}

// One message of seven was refused, so reading it has to give 7 and 6. The inflating test uses the
// same text as its raw material.
const QByteArray kJsonSummary =
    R"({"header": {"sellerId": "A1", "version": "2.0", "feedId": "1"}, "issues": [],
        "summary": {"errors": 1, "warnings": 0, "messagesProcessed": 7, "messagesAccepted": 6, "messagesInvalid": 1}})";

// Runs readReportCounts over tab-separated, XML and JSON reports, then over JSON that its model
// cannot read. In the table haserror() is false only where both counts are equal and above zero: 5
// of 5 is clear, 0 of 0 is an error.
TEST(FeedReport, CountsOfEveryLayout) {
    struct Case {
        const char* name;
        QByteArray report;
        qint64 processed;
        qint64 successful;
        bool haserror;
    };
    const Case cases[] = {
        {"tab-separated", lines({"Feed Processing Summary:", "Number of records processed\t\t10",
                                 "Number of records successful\t\t9", "Other line"}),
         10, 9, true},
        {"all accepted", lines({"x", "Number of records processed\t5", "Number of records successful\t5"}), 5, 5, false},
        {"nothing accepted", lines({"x", "Number of records processed\t0", "Number of records successful\t0"}), 0, 0, true},
        {"counts after line 4 are not read",
         lines({"a", "b", "c", "d", "Number of records processed\t10", "Number of records successful\t10"}), 0, 0, true},
        {"a later line wins",
         lines({"Number of records processed\t3", "Number of records processed\t4", "Number of records successful\t4"}),
         4, 4, false},
        {"signs and junk", lines({"Number of records processed\t  -2x", "Number of records successful\tabc"}), -2, 0,
         true},
        {"XML within 31 lines", xmlReport(20), 12, 11, true},
        {"XML on lines 32 and 33", xmlReport(32), 0, 0, true},
        {"XML indented with spaces", xmlReport(3, "    "), 0, 0, true},
        {"<?xml on line 5 scans 4 lines",
         lines({"a", "b", "c", "d", "<?xml version=\"1.0\"?>", "<MessagesProcessed>3</MessagesProcessed>"}), 0, 0, true},
        {"JSON summary", kJsonSummary, 7, 6, true},
        {"JSON summary over several lines",
         R"(
            {"header": {"sellerId": "A1", "version": "2.0", "feedId": "1"}, "issues": [],
             "summary": {"errors": 0, "warnings": 0,
             "messagesProcessed": 2, "messagesAccepted": 2, "messagesInvalid": 0}})",
         2, 2, false},
        {"empty", "", 0, 0, true},
        {"not text", QByteArray("\xff\xfe\x00\x01Number", 10), 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<FeedReportCounts> counts = FeedUtils::readReportCounts(c.report);
        // Even an empty or a binary report has counts, of zero; no counts at all is kept for JSON
        // that cannot be read. The ASSERT also guards the dereferences below.
        ASSERT_TRUE(counts);
        EXPECT_EQ(counts->processed, c.processed);
        EXPECT_EQ(counts->successful, c.successful);
        EXPECT_EQ(counts->haserror(), c.haserror);
    }

    // A JSON report is read by its model: one that lacks a part it requires,
    // or holds one of another type, has no counts (never "0 processed").
    const char* unreadable[] = {
        R"({"summary": {"errors": 0, "warnings": 0, "messagesProcessed": 2, "messagesAccepted": 2}})",
        R"({"summary": {"errors": 0, "warnings": 0, "messagesProcessed": 2, "messagesAccepted": 2, "messagesInvalid": 0}})",
        R"({"header": {"sellerId": "A1", "version": "2.0", "feedId": "1"}, "issues": []})",
        R"({"header": {"sellerId": "A1", "version": "2.0", "feedId": "1"}, "issues": [],
            "summary": {"errors": 0, "warnings": 0, "messagesProcessed": "2", "messagesAccepted": 2, "messagesInvalid": 0}})",
        R"({"header": {"sellerId": "A1", "version": "2.0", "feedId": "1"}, "issues": [{"severity": "ERROR"}],
            "summary": {"errors": 1, "warnings": 0, "messagesProcessed": 2, "messagesAccepted": 1, "messagesInvalid": 1}})",
        R"({"header": {"sellerId": "A1", "version": "2.0", "feedId": "1"}, "issues": [], "summary": {"errors)",
        "  [1, 2]",
    };
    for (const char* report : unreadable) {
        SCOPED_TRACE(report);
        EXPECT_FALSE(FeedUtils::readReportCounts(QByteArray(report)));
    }
}

TEST(FeedReport, BodiesAreInflatedOnlyWhenGzipAndBadOnesAreErrors) {
    // Fifty copies give the compressor enough to work on. The result is no single JSON document,
    // which does not matter, as reportBody only inflates and does not parse.
    const QByteArray report = kJsonSummary.repeated(50);
    const QByteArray packed = gzipped(report);
    // The algorithm's name is compared without regard to letter case.
    for (const char* algorithm : {"GZIP", "gzip", "gZiP"}) {
        QString error;
        EXPECT_EQ(FeedUtils::reportBody(packed, algorithm, &error), report) << algorithm;
        EXPECT_EQ(error, "");
    }
    // Two members one after the other make one document.
    EXPECT_EQ(FeedUtils::reportBody(gzipped("ab") + gzipped("cd"), "GZIP", nullptr), QByteArray("abcd"));
    // For a name other than gzip the bytes come back as they are, even though these happen to be
    // gzip data.
    for (const char* algorithm : {"", "deflate"}) {
        EXPECT_EQ(FeedUtils::reportBody(packed, algorithm, nullptr), packed) << algorithm;
    }

    struct Bad {
        const char* name;
        QByteArray body;
        const char* compression;
        const char* error;
    };
    // Input that ends too early is told apart from input that is wrong. Ten bytes are exactly the
    // fixed gzip header, so nothing is invalid yet and the report counts as truncated. Overwriting
    // eight bytes from offset 20 hits the compressed data behind that header. After a complete
    // member only another member may follow, so "junk" makes the whole body invalid.
    const Bad bad[] = {
        {"zero-size", QByteArray(), "GZIP", "The processing report is empty"},
        {"zero-size plain", QByteArray(), "", "The processing report is empty"},
        {"truncated", packed.left(packed.size() / 2), "GZIP", "The processing report is truncated"},
        {"header only", packed.left(10), "GZIP", "The processing report is truncated"},
        {"not gzip", report, "GZIP", "The processing report is not valid gzip data"},
        {"damaged", QByteArray(packed).replace(20, 8, "XXXXXXXX"), "GZIP", "The processing report is not valid gzip data"},
        {"trailing junk", packed + "junk", "GZIP", "The processing report is not valid gzip data"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        QString error;
        EXPECT_FALSE(FeedUtils::reportBody(b.body, b.compression, &error));
        // Only the start is compared, so the message may go on with details.
        EXPECT_TRUE(error.startsWith(b.error)) << error.toStdString();
    }
}

TEST(FeedReport, TheReportFileIsNamedAfterTheFeedInTheFeedsFolder) {
    const QString folder = Paths::applicationSupport() + "/Orvanta/Feeds";
    // The folder must not exist yet, for the next call is what creates it. Nothing that makes the
    // folder may run before this line.
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(FeedUtils::reportFile("50012000001"), folder + "/50012000001.txt");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Nothing from outside gives the name another folder.
    EXPECT_EQ(FeedUtils::reportFile("../../etc/x y"), folder + "/.._.._etc_x_y.txt");
    // Backslash, colon and asterisk each become an underscore, as the slashes and the space did
    // above; letters, digits and dots stay.
    EXPECT_EQ(FeedUtils::reportFile("a\\b:c*"), folder + "/a_b_c_.txt");
    EXPECT_EQ(FeedUtils::createFeedFolder(), folder);
    // Asking for the name creates the folder but not the file.
    EXPECT_FALSE(FeedUtils::isReportExists(folder + "/50012000001.txt"));
    EXPECT_FALSE(FeedUtils::isReportExists(""));
}

// Over the sandbox: a feed sent and processed, its report got.
class ReportDownload : public ::testing::Test {
protected:
    // The credential is stored here because sendAndProcess takes the default account and is handed
    // no client of its own.
    void SetUp() override {
        clock = &fx.useTestClock();
        fx.selectMarketplace(QStringLiteral("AMAZON.COM"), sb.sellerId());
        SPAPIUpgrade::Save(spapitest::connectedCredential(sb));
    }

    // Sends `content` and waits for DONE; the feed row.
    Feed* sendAndProcess(const QByteArray& content) {
        // Besides returning the row, this keeps the id of the result document in resultDocumentId,
        // which getReport needs. It therefore has to run before getReport, unless a test sets the
        // id by hand.
        FeedAPI api = FeedAPI::InitUsingDefaultAccount();
        // The `true` makes the call wait for the end of processing; a feed that is still queued
        // would have no result document yet.
        const SyncResponse sent = api.Sync_TEMPLETE_TYPE_CONTENT_TYPE_waitForListed_feedType_skucount_mytype_items(
            writeSentFile(content), kFeedType, kContentType, true, "FBA", 4, "FBA", 4);
        EXPECT_EQ(sent.error, "");
        auto done = api.getFeed(sent.feedId);
        // The function returns a value, so it can only EXPECT. The next line copes with a missing
        // reply by keeping an empty id.
        EXPECT_TRUE(done && done->resultFeedDocumentId);
        resultDocumentId = done ? done->resultFeedDocumentId.value_or(QString()) : QString();
        return FeedUtils::getFeed(sent.feedId);
    }

    void getReport(Feed* feed, bool openFile = false) {
        FeedUtils::getProcessingReport_resultFeedDocumentId_openFile(feed, resultDocumentId, openFile);
    }
    // The counts of a downloaded report arrive after getReport has returned. A null "processed"
    // means that none have been stored, so this can be waited for only while the value is still
    // null.
    bool waitForCounts(Feed* feed) {
        return waitFor([&] { return !feed->isNull("processed"); });
    }

    // The order matters: `sb` refers into `fx`, so the fixture has to be declared first.
    SandboxFixture fx;
    Sandbox& sb = fx.sandbox;
    TestClock* clock = nullptr;
    ScriptedAlerts alerts;
    RecordingBrowser browser;
    QString resultDocumentId;
};

// Three of four messages are faulty: a price of 0, a SKU of 41 characters and the condition "Used
// Good" in place of "used_good". That leaves 4 - 3 = 1 successful.
TEST_F(ReportDownload, AReportWithErrorsSetsTheFlagAndItsCounts) {
    const QString longSku(41, QChar('L'));
    Feed* feed = sendAndProcess(listingsFeed({offerMessage(1, "SKU-OK", "used_good", 12.5),
                                              offerMessage(2, "SKU-PRICE", "new_new", 0),
                                              offerMessage(3, longSku, "used_like_new", 3),
                                              offerMessage(4, "SKU-COND", "Used Good", 4)}));
    ASSERT_TRUE(feed);
    const QString path = FeedUtils::reportFile(feed->batchid());

    getReport(feed, /*openFile=*/true);
    ASSERT_TRUE(waitForCounts(feed));
    EXPECT_EQ(feed->processed(), 4);
    EXPECT_EQ(feed->successful(), 1);
    EXPECT_TRUE(feed->haserror());
    EXPECT_EQ(feed->lastupdate(), clock->now());
    EXPECT_EQ(alerts.count(), 0u);

    // Kept inflated, in the shape of the marketplace's processing report.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject report = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(report["header"]["feedId"].toString(), feed->batchid());
    EXPECT_EQ(report["header"]["version"].toString(), "2.0");
    const QJsonArray issues = report["issues"].toArray();
    ASSERT_EQ(issues.size(), 3);
    QStringList skus;
    for (const QJsonValue& i : issues) {
        EXPECT_EQ(i["severity"].toString(), "ERROR");
        EXPECT_FALSE(i["message"].toString().isEmpty());
        skus << i["sku"].toString();
    }
    // The issues follow the order of the messages, and the good SKU has none.
    EXPECT_EQ(skus, (QStringList{"SKU-PRICE", longSku, "SKU-COND"}));
    EXPECT_EQ(report["summary"]["messagesInvalid"].toInt(), 3);
    EXPECT_EQ(report["summary"]["errors"].toInt(), 3);
    // Waited for separately, since the counts being stored does not say that the file has been
    // opened already.
    ASSERT_TRUE(waitFor([&] { return !browser.opened().isEmpty(); }));
    EXPECT_EQ(browser.opened(), QList<QUrl>{QUrl::fromLocalFile(path)});

    // A second request reads the kept file: no marketplace or storage call.
    const int before = sb.requestCount();
    // Set back to null so that the second read has something to do. With the old 4 still there the
    // next check would pass without it.
    feed->setValue("processed", QVariant());
    getReport(feed);
    // No wait is needed here: the kept file is read before getReport returns.
    EXPECT_EQ(feed->processed(), 4);
    EXPECT_EQ(sb.requestCount(), before);
    // Still the one from the first request, as the second did not ask to open the file.
    EXPECT_EQ(browser.opened().size(), 1);
}

TEST_F(ReportDownload, AClearReportClearsTheFlag) {
    Feed* feed = sendAndProcess(goodFeed());
    ASSERT_TRUE(feed);
    // Raised by hand first, so that the report has something to clear.
    feed->setHaserror(true);
    getReport(feed);
    ASSERT_TRUE(waitForCounts(feed));
    EXPECT_EQ(feed->processed(), 2);
    EXPECT_EQ(feed->successful(), 2);
    EXPECT_FALSE(feed->haserror());
    EXPECT_TRUE(browser.opened().isEmpty());
}

TEST_F(ReportDownload, BadBodiesAreShownAndNeverStored) {
    Feed* feed = sendAndProcess(goodFeed());
    ASSERT_TRUE(feed);
    // The report as the sandbox made it, still packed. It is the source of the damaged bodies and
    // is put back later for the successful download.
    const QByteArray packed = *sb.feedDocumentContent(resultDocumentId);
    const QString path = FeedUtils::reportFile(feed->batchid());
    struct Case {
        const char* name;
        QByteArray body;
        const char* error;
    };
    const Case cases[] = {
        {"zero-size", QByteArray(), "The processing report is empty"},
        {"truncated", packed.left(packed.size() - 12), "The processing report is truncated"},
        {"not gzip", QByteArray(R"({"summary": {}})"), "The processing report is not valid gzip data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Alerts pile up over the cases, so each case waits for one more than it started with.
        const size_t shown = alerts.count();
        sb.setFeedDocumentContent(resultDocumentId, c.body);
        getReport(feed);
        ASSERT_TRUE(waitFor([&] { return alerts.count() > shown; }));
        EXPECT_TRUE(alerts.last().message.startsWith(c.error)) << alerts.last().message.toStdString();
        // A kept file would be read in place of a new download, so a bad body on disk would spoil
        // every later request for this feed.
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_TRUE(feed->isNull("processed"));
    }

    // Every part the report's model requires, missing, null or of another
    // type: the report cannot be read, is shown and is not kept.
    const std::optional<QByteArray> inflated = FeedUtils::reportBody(packed, "GZIP", nullptr);
    ASSERT_TRUE(inflated);
    const QList<ReplyMutation> mutations =
        replyMutations(QStringLiteral("getListingsFeedProcessingReport"), 200, *inflated);
    // An empty list would let the loop below pass without testing anything.
    EXPECT_GT(mutations.size(), 10);
    for (const ReplyMutation& m : mutations) {
        SCOPED_TRACE(m.name.toStdString());
        const size_t shown = alerts.count();
        // Packed again, so that the failure comes from reading the report and not from inflating
        // it.
        sb.setFeedDocumentContent(resultDocumentId, gzipped(m.body));
        getReport(feed);
        ASSERT_TRUE(waitFor([&] { return alerts.count() > shown; }));
        EXPECT_EQ(alerts.last().message,
                  QStringLiteral("The processing report of feed %1 could not be read").arg(feed->batchid()));
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_TRUE(feed->isNull("processed"));
    }

    // An error reply of the storage host is not a report either.
    sb.setFeedDocumentContent(resultDocumentId, packed);
    // Only one request fails, and the alert names its status: the download is not tried a second
    // time by itself.
    sb.failNext(1, 503, "/feed-storage/");
    const size_t shown = alerts.count();
    getReport(feed);
    ASSERT_TRUE(waitFor([&] { return alerts.count() > shown; }));
    EXPECT_TRUE(alerts.last().message.contains("HTTP status 503"));
    EXPECT_FALSE(QFileInfo::exists(path));

    // The next request downloads it again.
    getReport(feed);
    // The failure is used up and the good body is still in place, so the same request now succeeds
    // and the file is kept.
    ASSERT_TRUE(waitForCounts(feed));
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(ReportDownload, AnUnknownDocumentIsShownOnlyWhenTheReportWasToOpen) {
    // Recorded by hand, without sending anything, so the sandbox knows neither the feed nor its
    // document.
    ASSERT_TRUE(FeedUtils::Add_feedtype_status_skucount_items("50012999999", "FBA", "DONE", 1, 1));
    Feed* feed = FeedUtils::getFeed("50012999999");
    resultDocumentId = "amzn1.tortuga.4.na.unknown";
    getReport(feed, /*openFile=*/false);
    // Silence cannot be waited for, so the event loop runs for 50 ms to give an unwanted alert the
    // time to appear.
    Dispatch::pumpFor(50);
    EXPECT_EQ(alerts.count(), 0u);

    getReport(feed, /*openFile=*/true);
    ASSERT_TRUE(waitFor([&] { return alerts.count() > 0; }));
    EXPECT_EQ(alerts.last().windowTitle, "Download Feed Report");
    EXPECT_EQ(alerts.last().message, "The Feed Id 50012999999 is not valid. No processing report to download.");
    EXPECT_FALSE(FeedUtils::isReportExists(FeedUtils::reportFile("50012999999")));
    // Counts of zero would claim a report that was never read.
    EXPECT_TRUE(feed->isNull("processed"));
}

}  // namespace
