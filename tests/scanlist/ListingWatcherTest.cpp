// The listing-status watcher over the sandbox on the test clock, on its own
// (without the main window): the decision for each SKU, the feed counters,
// the batch lines, the due rows, the save rules and the arming of the
// passes; and the main screen starting it.
#include "MissingDimensionTestSupport.h"

#include "feeds/FeedAPI.h"
#include "feeds/ListingAPI.h"
#include "feeds/ListingItem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "scanlist/ListingStatusWatcher.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTest>
#include <QUrl>

using namespace dimtest;

namespace {

// Seeds feeds, SKU rows and listings, lets a watcher look at them, and reads the outcome back from
// the store, the sandbox's request log and the captured log. Most tests follow one order: insert
// rows, save, build the watcher, run a pass, then check. Time comes from the test clock, so ages
// such as 900 s or four hours are exact and a pass takes none of it. A pass is either run directly
// on a worker or fired by advancing the clock, which is how the arming tests do it. The feed type
// strings below decide whether a SKU is judged by the Amazon or the merchant rule.
const QString kFBA = QStringLiteral("List Fulfilled by Amazon");
const QString kMFN = QStringLiteral("List Fulfilled by Merchant");

class ListingWatcher : public MissingDimensionTest {
protected:
    // The upload date is set back from the test clock, so a feed's age is exact to the second
    // until the clock is moved. The row is only inserted here; tests that run a pass save the
    // store first.
    Feed* addFeed(const QString& id, const QString& type, qint64 secondsSinceUpload, qint32 skus,
                  qint32 ready = 0, qint32 failed = 0) {
        auto* feed = context()->insertNewObject<Feed>();
        feed->setBatchid(id);
        feed->setFeedtype(type);
        feed->setUploaddate(clock->now().addSecs(-secondsSinceUpload));
        feed->setSkucount(skus);
        feed->setReadycount(ready);
        feed->setFailedcount(failed);
        return feed;
    }
    // Without secondsSinceLook the row's lastupdate stays null, which stands for a SKU that has
    // not been looked up yet and is due at once.
    FeedSKU* addSku(const QString& sku, const QString& feedId, std::optional<qint64> secondsSinceLook = {}) {
        auto* row = context()->insertNewObject<FeedSKU>();
        row->setSku(sku);
        row->setFeedid(feedId);
        if (secondsSinceLook) row->setLastupdate(clock->now().addSecs(-*secondsSinceLook));
        return row;
    }
    BatchDetails* addBatchLine(const QString& batch, const QString& sku) {
        auto* line = context()->insertNewObject<BatchDetails>();
        line->setBatchid(batch);
        line->setSku(sku);
        return line;
    }
    // A listing of the seller in the sandbox's fixture format.
    void addListing(const QString& sku, QJsonObject fields) {
        fields["sku"] = sku;
        // Defaults go in only where the key is absent. A case can therefore pass an empty asin to
        // get a listing without one, because contains() is true for an empty value.
        if (!fields.contains("asin")) fields["asin"] = "0306406152";
        if (!fields.contains("conditionType")) fields["conditionType"] = "new_new";
        if (!fields.contains("fulfilledBy")) fields["fulfilledBy"] = "Amazon";
        // Every listing the marketplace returns names its product type.
        if (!fields.contains("productType")) fields["productType"] = "PRODUCT";
        if (!fields.contains("quantity")) fields["quantity"] = 1;
        if (!fields.contains("createdDate")) fields["createdDate"] = "2026-01-01T00:00:00Z";
        fx.sandbox.addListing(fields);
    }
    static QJsonObject issue(const char* code, const char* message, const char* severity, const char* category) {
        return QJsonObject{{"code", code},
                           {"message", message},
                           {"severity", severity},
                           {"categories", QJsonArray{category}}};
    }

    // The watcher on its own, without the main window, as the screen makes it.
    ListingStatusWatcher& openQuiet() {
        // The second argument is the watcher's exit test. It is a static of the controller, so it
        // answers from the application state and needs no screen. Calling this again replaces the
        // watcher, which a test uses to stand for a restart.
        watcher = std::make_unique<ListingStatusWatcher>(context(), [] { return OVScanListController::shouldExit(); });
        return *watcher;
    }
    // One pass on a worker, as the armed task runs it.
    void pass(ListingStatusWatcher& w) {
        // runWaiting returns only when the job has ended, so the reference captured here stays
        // valid and the caller can check results straight away.
        Dispatch::runWaiting([&w] { w.verifyIfProductIsListed_internal(); });
    }
    void TearDown() override {
        // The watcher holds the store context of the fixture, so it goes before the base class
        // clears up.
        watcher.reset();
        MissingDimensionTest::TearDown();
    }
    std::unique_ptr<ListingStatusWatcher> watcher;
    // Moves the clock without firing its jobs.
    void later(qint64 seconds) { clock->setNow(clock->now().addSecs(seconds)); }

    // Gives the first match, or null when there is none. With two rows of one SKU it shows only
    // one of them, so such a test has to fetch the rows itself.
    FeedSKU* skuRow(const QString& sku) {
        const auto rows =
            context()->fetchObjects<FeedSKU>(FeedSKU::fetchRequest().where(Predicate::equal("sku", sku)));
        return rows.isEmpty() ? nullptr : rows.first();
    }
    Feed* feedRow(const QString& id) {
        const auto rows = context()->fetchObjects<Feed>(Feed::fetchRequest().where(Predicate::equal("batchid", id)));
        return rows.isEmpty() ? nullptr : rows.first();
    }
    // SKUs asked in each listings search, in order.
    QList<QStringList> searches() {
        QList<QStringList> out;
        for (const SandboxRequest& r : fx.sandbox.requests(QStringLiteral("/listings/2021-08-01/items"))) {
            QStringList skus;
            for (const QString& part : r.rawQuery.split('&')) {
                if (!part.startsWith("identifiers=")) continue;
                // 12 is the length of "identifiers=". The list is split at its commas before
                // decoding: a comma inside a SKU travels as %2C and so does not cut it in two.
                for (const QString& raw : part.mid(12).split(',')) skus << QUrl::fromPercentEncoding(raw.toUtf8());
            }
            // Sorted so that comparisons do not depend on the order of the SKUs within one search.
            // The order of the searches themselves is kept.
            skus.sort();
            out.append(skus);
        }
        return out;
    }
};

}  // namespace

// Ten SKUs go through one pass, each showing one branch of the decision. A row ends as listed, as
// failed with a text, or stays open to be looked up again.
TEST_F(ListingWatcher, EachSkuIsListedFailedOrWaitsByItsListing) {
    struct Case {
        const char* sku;
        const char* feed;
        QJsonObject listing;  // empty: no listing
        bool done;
        const char* errors;
        const char* asin;  // stored on the row
    };
    addFeed("F-FBA", kFBA, 3600, 20);
    addFeed("F-MFN", kMFN, 3600, 20);
    // The limit is four hours, 4 * 3600 = 14400 s, and it is inclusive: this feed has just reached
    // it, while the next one is a single second short and its SKU must still wait.
    addFeed("F-OLD", kFBA, 14400, 20);
    addFeed("F-YOUNG", kFBA, 14399, 20);
    // An Amazon SKU needs both an ASIN and an FNSKU; a merchant SKU needs the status DISCOVERABLE,
    // and BUYABLE alone is not enough. A price error on its own does not fail a SKU before the
    // four hours are over. As soon as another error stands beside it, the SKU fails at once with
    // both texts, joined by an empty line. Warnings are left out, and the severity counts in
    // either letter case. An ASIN that was found is stored even on a row that still waits.
    const QList<Case> cases = {
        {"FBA-BOTH", "F-FBA", {{"fnSku", "X00FBA0001"}, {"asin", "B0LIST0001"}}, true, "", "B0LIST0001"},
        {"FBA-NO-ASIN", "F-FBA", {{"fnSku", "X00FBA0002"}, {"asin", ""}}, false, "", ""},
        {"FBA-NO-FNSKU", "F-FBA", {{"asin", "B0LIST0003"}}, false, "", "B0LIST0003"},
        {"MFN-DISCOVERABLE", "F-MFN",
         {{"fulfilledBy", "Merchant"}, {"asin", "B0LIST0004"}, {"status", QJsonArray{"BUYABLE", "DISCOVERABLE"}}},
         true, "", "B0LIST0004"},
        {"MFN-BUYABLE-ONLY", "F-MFN",
         {{"fulfilledBy", "Merchant"}, {"asin", "B0LIST0005"}, {"status", QJsonArray{"BUYABLE"}}},
         false, "", "B0LIST0005"},
        {"PRICE-ONLY", "F-FBA",
         {{"asin", "B0LIST0006"}, {"issues", QJsonArray{issue("99010", "Bad price", "ERROR", "INVALID_PRICE")}}},
         false, "", "B0LIST0006"},
        {"PRICE-ONLY-OLD", "F-OLD",
         {{"asin", "B0LIST0007"}, {"issues", QJsonArray{issue("99010", "Bad price", "ERROR", "INVALID_PRICE")}}},
         true, "Over 4 hours", "B0LIST0007"},
        {"TWO-ERRORS", "F-FBA",
         {{"asin", "B0LIST0008"},
          {"issues", QJsonArray{issue("90220", "Condition missing", "ERROR", "MISSING_ATTRIBUTE"),
                                issue("18027", "Just a warning", "WARNING", "INVALID_ATTRIBUTE"),
                                issue("99010", "Bad price", "error", "INVALID_PRICE")}}},
         true, "90220:\nCondition missing\n\n99010:\nBad price", "B0LIST0008"},
        {"NOT-LISTED-OLD", "F-OLD", {}, true, "Over 4 hours", ""},
        {"NOT-LISTED-YOUNG", "F-YOUNG", {}, false, "", ""},
    };
    for (const Case& c : cases) {
        addSku(QLatin1String(c.sku), QLatin1String(c.feed));
        if (!c.listing.isEmpty()) addListing(QLatin1String(c.sku), c.listing);
    }
    saveStore();
    // Capturing has to begin before the pass, since the log lines checked at the end are written
    // during it.
    Log::startCapture();
    ListingStatusWatcher& w = openQuiet();

    pass(w);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.sku);
        FeedSKU* row = skuRow(QLatin1String(c.sku));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->isdone(), c.done);
        EXPECT_EQ(row->errors(), QLatin1String(c.errors));
        EXPECT_EQ(row->asin(), QLatin1String(c.asin));
        // A waiting row is looked up again in 900 s; a decided one keeps no new time.
        if (c.done) EXPECT_TRUE(row->isNull("lastupdate"));
        else EXPECT_EQ(row->lastupdate(), clock->now());
    }
    // The counters of the feeds.
    EXPECT_EQ(feedRow("F-FBA")->readycount(), 1);
    EXPECT_EQ(feedRow("F-FBA")->failedcount(), 1);
    EXPECT_EQ(feedRow("F-MFN")->readycount(), 1);
    EXPECT_EQ(feedRow("F-OLD")->failedcount(), 2);
    EXPECT_EQ(feedRow("F-YOUNG")->failedcount(), 0);
    // One search for all of them; the store file has the outcome.
    EXPECT_EQ(searches().size(), 1);
    // Nothing pending in the main context means that the pass saved its own changes.
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("Total SKU to check: 10")));
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("MFN SKU: MFN-DISCOVERABLE")));
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("SKU ready: FBA-BOTH")));
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("END CHECKING SKU STATUS ....")));
    EXPECT_EQ(alerts.count(), 0u);
}

// One SKU may stand in several batches, and each of its lines has to be filled, not just the first
// one found.
TEST_F(ListingWatcher, AListedAmazonSkuFillsItsBatchLines) {
    addFeed("F-FBA", kFBA, 60, 2);
    addFeed("F-MFN", kMFN, 60, 2);
    addSku("SKU-FBA", "F-FBA");
    addSku("SKU-MFN", "F-MFN");
    BatchDetails* first = addBatchLine("B1", "SKU-FBA");
    BatchDetails* second = addBatchLine("B2", "SKU-FBA");
    BatchDetails* merchant = addBatchLine("B1", "SKU-MFN");
    saveStore();
    addListing("SKU-FBA", {{"fnSku", "X00FBA0001"},
                           {"conditionNote", "Like new"},
                           {"itemWeight", QJsonObject{{"value", 16}, {"unit", "ounces"}}}});
    addListing("SKU-MFN", {{"fulfilledBy", "Merchant"}});
    ListingStatusWatcher& w = openQuiet();

    pass(w);

    for (BatchDetails* line : {first, second}) {
        EXPECT_EQ(line->asin(), "0306406152");
        EXPECT_EQ(line->fnsku(), "X00FBA0001");
        // The listing gives 16 ounces and the line holds pounds: 16 / 16 = 1.
        EXPECT_EQ(line->weight().toString(), "1");
        EXPECT_TRUE(line->url().startsWith("http")) << line->url().toStdString();
    }
    // The merchant rule leaves the batch lines alone.
    EXPECT_TRUE(merchant->asin().isEmpty());
    // The merchant row was decided in this pass, so its empty batch line comes from the rule and
    // not from the SKU having been skipped.
    EXPECT_TRUE(skuRow("SKU-MFN")->isdone());
}

TEST_F(ListingWatcher, CountersNeverExceedTheFeedsSkuCount) {
    struct Case {
        qint32 skus, ready, failed, addReady, addFailed, wantReady, wantFailed;
    };
    // Ready and failed together stay within the SKU count. With 3 SKUs at 2 ready and 1 failed,
    // one more failure would make 4 and is dropped. With 3 failed, a SKU that becomes ready takes
    // the place of a failed one, giving 1 and 2. A feed of 0 SKUs counts nothing.
    const QList<Case> cases = {
        {3, 3, 0, 1, 0, 3, 0},
        {3, 2, 1, 0, 1, 2, 1},
        {3, 1, 0, 1, 0, 2, 0},
        {3, 0, 3, 1, 0, 1, 2},
        {0, 0, 0, 0, 1, 0, 0},
    };
    ListingStatusWatcher& w = openQuiet();
    Q_UNUSED(w);
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2/%3 +%4/+%5").arg(c.skus).arg(c.ready).arg(c.failed).arg(c.addReady).arg(c.addFailed).toStdString());
        Feed* feed = addFeed("F-1", kFBA, 0, c.skus, c.ready, c.failed);
        OVScanListController::UpdateFeed_feedid_addReadyCount_addFailCount(context(), "F-1", c.addReady, c.addFailed);
        EXPECT_EQ(feed->readycount(), c.wantReady);
        EXPECT_EQ(feed->failedcount(), c.wantFailed);
        // Every case uses the id F-1, so the feed has to go before the next one is inserted, or
        // the lookup by id could find the old one.
        context()->deleteObject(feed);
    }
    // A feed id without a feed changes nothing.
    OVScanListController::UpdateFeed_feedid_addReadyCount_addFailCount(context(), "F-NONE", 1, 1);
}

TEST_F(ListingWatcher, ASkuIsDueAgainOnlyAfterNineHundredSeconds) {
    addFeed("F-1", kFBA, 60, 30);
    addSku("SKU-899", "F-1", 899);
    addSku("SKU-901", "F-1", 901);
    addSku("SKU-NEW", "F-1");
    // Looked at 5000 s ago, this row would be due by its age, so only its done flag can keep it
    // out of the search.
    FeedSKU* done = addSku("SKU-DONE", "F-1", 5000);
    done->setIsdone(true);
    saveStore();
    ListingStatusWatcher& w = openQuiet();

    pass(w);

    ASSERT_EQ(searches().size(), 1);
    EXPECT_EQ(searches()[0], (QStringList{"SKU-901", "SKU-NEW"}));
}

// A pass asks for at most 20 SKUs. None of these has a listing and the feed is young, so they all
// stay open. The first 20 are kept out of the second pass by their new look-up time, which leaves
// 25 - 20 = 5.
TEST_F(ListingWatcher, TwentyFiveDueSkusAreTwentyThenFive) {
    addFeed("F-1", kFBA, 60, 30);
    for (int i = 1; i <= 25; ++i) addSku(QStringLiteral("SKU-%1").arg(i, 2, 10, QLatin1Char('0')), "F-1");
    saveStore();
    ListingStatusWatcher& w = openQuiet();

    pass(w);
    later(15);
    pass(w);
    later(15);
    pass(w);

    const QList<QStringList> asked = searches();
    // A pass with nothing due sends no request at all, so the third one leaves no entry in the
    // list.
    ASSERT_EQ(asked.size(), 2);  // the third pass finds none due
    EXPECT_EQ(asked[0].size(), 20);
    EXPECT_EQ(asked[1].size(), 5);
    QStringList all = asked[0] + asked[1];
    all.removeDuplicates();
    // Still 25 after removing duplicates: no SKU was asked twice and none was left out.
    EXPECT_EQ(all.size(), 25);
}

// The search names the SKU once, but its answer has to reach both rows, and each row counts in its
// own feed. The comma in the SKU also shows that it is encoded before the identifiers are joined.
TEST_F(ListingWatcher, TwoRowsOfOneSkuShareOneIdentifier) {
    addFeed("F-1", kFBA, 60, 2);
    addFeed("F-2", kFBA, 60, 2);
    addSku("SKU,WITH COMMA", "F-1");
    addSku("SKU,WITH COMMA", "F-2");
    saveStore();
    addListing("SKU,WITH COMMA", {{"fnSku", "X00FBA0009"}});
    ListingStatusWatcher& w = openQuiet();

    pass(w);

    ASSERT_EQ(searches().size(), 1);
    EXPECT_EQ(searches()[0], QStringList{"SKU,WITH COMMA"});
    for (FeedSKU* row : context()->fetchObjects<FeedSKU>(FeedSKU::fetchRequest())) EXPECT_TRUE(row->isdone());
    EXPECT_EQ(feedRow("F-1")->readycount(), 1);
    EXPECT_EQ(feedRow("F-2")->readycount(), 1);
}

// Without the feed there is no upload date to measure from, so the four hours run from the
// watcher's first check of the SKU.
TEST_F(ListingWatcher, ASkuWhoseFeedIsMissingFailsFourHoursAfterItsFirstCheck) {
    addSku("SKU-ORPHAN", "F-GONE");
    saveStore();
    Log::startCapture();
    ListingStatusWatcher& w = openQuiet();

    pass(w);
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("  -->SKU:SKU-ORPHAN -->CANNOT FIND FEED ID")));
    EXPECT_FALSE(skuRow("SKU-ORPHAN")->isdone());

    // One second short of four hours after the first check. The row is due, as more than 900 s
    // have passed, but must not fail yet.
    later(14399);
    pass(w);
    EXPECT_FALSE(skuRow("SKU-ORPHAN")->isdone());

    later(1);
    // Due again only 900 s after the last look: move that back.
    skuRow("SKU-ORPHAN")->setLastupdate(clock->now().addSecs(-1000));
    saveStore();
    pass(w);
    FeedSKU* row = skuRow("SKU-ORPHAN");
    EXPECT_TRUE(row->isdone());
    EXPECT_EQ(row->errors(), "Over 4 hours");
}

TEST_F(ListingWatcher, TheFirstCheckOfAnOrphanSurvivesARestart) {
    addSku("SKU-ORPHAN", "F-GONE");
    // This SKU's feed is missing too, but it has a listing: a missing feed does not keep a SKU
    // from being marked as listed.
    addSku("SKU-LISTED", "F-GONE");
    addListing("SKU-LISTED", QJsonObject{{"fnSku", "X00LISTED1"}});
    saveStore();
    pass(openQuiet());
    EXPECT_TRUE(skuRow("SKU-LISTED")->isdone());
    const QString file = QDir(Paths::dataFolder()).filePath(QStringLiteral("ListingWatcherFirstChecks.json"));
    ASSERT_TRUE(QFile::exists(file));

    // The program quits and starts again three hours later: a new watcher,
    // and the first check is still the one of the first run.
    watcher.reset();
    later(3 * 3600);
    skuRow("SKU-ORPHAN")->setLastupdate(clock->now().addSecs(-1000));
    saveStore();
    pass(openQuiet());
    EXPECT_FALSE(skuRow("SKU-ORPHAN")->isdone());

    // Three hours and one more make 14400 s since the first run's check. If a restart began the
    // count anew, only one hour would have passed and the row would still be open.
    later(3600);
    skuRow("SKU-ORPHAN")->setLastupdate(clock->now().addSecs(-1000));
    saveStore();
    pass(openQuiet());
    EXPECT_TRUE(skuRow("SKU-ORPHAN")->isdone());
    EXPECT_EQ(skuRow("SKU-ORPHAN")->errors(), "Over 4 hours");
    // Done SKUs leave the file.
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The file stays in place and holds an empty object once both SKUs are done, so opening it
    // must succeed.
    EXPECT_EQ(QJsonDocument::fromJson(kept.readAll()).object(), QJsonObject());
}

TEST_F(ListingWatcher, WhileACellIsEditedTheMainContextIsNotSaved) {
    addFeed("F-1", kFBA, 60, 1);
    addSku("SKU-1", "F-1");
    saveStore();
    addListing("SKU-1", {{"fnSku", "X00FBA0001"}});
    ListingStatusWatcher& w = openQuiet();
    // Set after the store was saved, so that the pending changes found below can only come from
    // the pass.
    AppState::shared().setIsGridEditing(true);

    pass(w);

    // Marked in the main context, not yet written.
    EXPECT_TRUE(skuRow("SKU-1")->isdone());
    EXPECT_TRUE(context()->hasChanges());
    // The application state is shared by the whole process, so the flag is put back before the
    // test ends.
    AppState::shared().setIsGridEditing(false);
}

// The feed is 20000 s old, well past the limit of 14400 s. A pass that went on without an account
// would fail the row as "Over 4 hours", so the untouched row shows that it stopped before any
// decision.
TEST_F(ListingWatcher, NoAccountForTheMarketplaceChecksNothing) {
    addFeed("F-1", kFBA, 20000, 1);
    addSku("SKU-1", "F-1");
    saveStore();
    // Another marketplace, without an account.
    fx.selectMarketplace(QStringLiteral("AMAZON.CA"), fx.sandbox.sellerId());
    ListingStatusWatcher& w = openQuiet();

    pass(w);

    EXPECT_TRUE(searches().isEmpty());
    EXPECT_FALSE(skuRow("SKU-1")->isdone());
    EXPECT_TRUE(skuRow("SKU-1")->isNull("lastupdate"));
}

// ---------------------------------------------------------------- arming

TEST_F(ListingWatcher, PassesComeFifteenSecondsApartAndStopAtExit) {
    addFeed("F-1", kFBA, 60, 30);
    for (int i = 1; i <= 25; ++i) addSku(QStringLiteral("SKU-%1").arg(i, 2, 10, QLatin1Char('0')), "F-1");
    saveStore();
    ListingStatusWatcher& w = openQuiet();

    w.verifyIfProductIsListed();
    // Had the second call armed another timer, two passes would come due at 15 s.
    w.verifyIfProductIsListed();  // armed once
    clock->advance(std::chrono::seconds(14));
    EXPECT_EQ(w.passes(), 0);
    clock->advance(std::chrono::seconds(1));
    // The next pass is armed when this one has ended.
    ASSERT_TRUE(waitFor([&] { return searches().size() == 1 && Dispatch::activeBackgroundJobs() == 0; }));

    clock->advance(std::chrono::seconds(15));
    ASSERT_TRUE(waitFor([&] { return w.passes() == 2; }));
    // The pass is counted separately from its search, so the request is waited for on its own
    // before the lists are read.
    ASSERT_TRUE(waitFor([&] { return searches().size() == 2; }));
    EXPECT_EQ(searches()[0].size(), 20);
    EXPECT_EQ(searches()[1].size(), 5);

    // A restore stops the watcher for good.
    ASSERT_TRUE(waitFor([&] { return Dispatch::activeBackgroundJobs() == 0; }));
    AppState::shared().setIsInRestoreMode(true);
    clock->advance(std::chrono::seconds(15));
    ASSERT_TRUE(waitFor([&] { return w.isStopped(); }));
    // The flag is cleared again before the clock moves on by 60 s, enough for four more passes.
    // That the count stays at 2 shows the watcher remains stopped even though the reason for
    // stopping is gone. The round that noticed the restore is not counted as a pass.
    AppState::shared().setIsInRestoreMode(false);
    clock->advance(std::chrono::seconds(60));
    // A short wait in real time, so that a pass wrongly started on a worker would have the chance
    // to show up in the count.
    QTest::qWait(50);
    EXPECT_EQ(w.passes(), 2);
}

TEST_F(ListingWatcher, TheMainScreenStartsTheWatcherWithItsBackgroundJobs) {
    OVScanListController& w = open();
    w.isStartedProcessMissingDimension.store(true);
    // The screen's own watcher is used here, not the fixture's. Its first pass also comes only 15
    // s after the start.
    Dispatch::runWaiting([&w] { w.callBackgroundThreads(); });
    clock->advance(std::chrono::seconds(15));
    ASSERT_TRUE(waitFor([&] { return w.watcherPasses() == 1; }));
}

// ---------------------------------------------------------------- with the sandbox's feeds

TEST_F(ListingWatcher, SkusOfAnAcceptedFeedBecomeListedAfterAFewPasses) {
    // A JSON listings feed of two FBA offers and one with a price of 0.
    auto offer = [](int id, const char* sku, double price) {
        // Attribute values in this format are lists with one entry for each marketplace; the
        // helper wraps a plain value that way.
        auto mk = [](const QJsonValue& v) { return QJsonArray{QJsonObject{{"marketplace_id", kUS}, {"value", v}}}; };
        return QJsonObject{
            {"messageId", id}, {"sku", sku}, {"operationType", "UPDATE"}, {"productType", "PRODUCT"},
            {"requirements", "LISTING_OFFER_ONLY"},
            {"attributes",
             QJsonObject{{"condition_type", mk("used_good")},
                         {"merchant_suggested_asin", mk("0306406152")},
                         {"fulfillment_availability",
                          QJsonArray{QJsonObject{{"fulfillment_channel_code", "AMAZON_NA"}}}},
                         {"purchasable_offer",
                          QJsonArray{QJsonObject{
                              {"currency", "USD"},
                              {"our_price", QJsonArray{QJsonObject{
                                                {"schedule", QJsonArray{QJsonObject{{"value_with_tax", price}}}}}}}}}}}}};
    };
    const QJsonObject document{
        {"header", QJsonObject{{"sellerId", fx.sandbox.sellerId()}, {"version", "2.0"}}},
        {"messages", QJsonArray{offer(1, "SBX-NEW-1", 12.5), offer(2, "SBX-NEW-2", 8.0), offer(3, "SBX-BADPRICE", 0)}}};
    QDir().mkpath(Paths::dataFolder());
    const QString path = Paths::dataFolder() + QStringLiteral("/watched-feed.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(document).toJson(QJsonDocument::Compact));
    // Closed before the upload so that the whole document is on disk when the worker reads it.
    file.close();
    const SyncResponse sent = Dispatch::runWaiting<SyncResponse>([path] {
        FeedAPI api = FeedAPI::InitUsingDefaultAccount();
        return api.Sync_TEMPLETE_TYPE_CONTENT_TYPE_waitForListed_feedType_skucount_mytype_items(
            path, QStringLiteral("JSON_LISTINGS_FEED"), QStringLiteral("application/json"), true, kFBA, 3,
            QStringLiteral("FBA"), 3);
    });
    ASSERT_EQ(sent.error, "");
    // Only the SKU rows are added by hand. The feed row read further down is the one stored by the
    // upload, under the feed id it returned.
    for (const char* sku : {"SBX-NEW-1", "SBX-NEW-2", "SBX-BADPRICE"}) addSku(QLatin1String(sku), sent.feedId);
    saveStore();
    ListingStatusWatcher& w = openQuiet();

    // The feed has ended: the first search finds them.
    pass(w);

    for (const char* sku : {"SBX-NEW-1", "SBX-NEW-2"}) {
        SCOPED_TRACE(sku);
        EXPECT_TRUE(skuRow(QLatin1String(sku))->isdone());
        EXPECT_EQ(skuRow(QLatin1String(sku))->asin(), "0306406152");
    }
    // The bad price is an error issue of the price: it waits, and fails after 4 hours.
    EXPECT_FALSE(skuRow("SBX-BADPRICE")->isdone());
    Feed* feed = feedRow(sent.feedId);
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->readycount(), 2);

    // The wait also takes the row past its 900 s, so it is both due again and over the limit in
    // the same pass. The feed then stands at 2 ready and 1 failed, its full count of 3.
    later(4 * 3600);
    pass(w);
    EXPECT_TRUE(skuRow("SBX-BADPRICE")->isdone());
    EXPECT_EQ(skuRow("SBX-BADPRICE")->errors(), "Over 4 hours");
    EXPECT_EQ(feedRow(sent.feedId)->failedcount(), 1);
}

// Checks the sandbox rather than the watcher: the merchant rule waits for DISCOVERABLE, so an
// uploaded merchant offer must come back with that status.
TEST_F(ListingWatcher, TheSandboxShowsAMerchantListingAsDiscoverable) {
    const QJsonObject listing = [] {
        auto mk = [](const QJsonValue& v) { return QJsonArray{QJsonObject{{"marketplace_id", kUS}, {"value", v}}}; };
        return QJsonObject{
            {"header", QJsonObject{{"sellerId", "A1SBXSELLER001"}, {"version", "2.0"}}},
            {"messages",
             QJsonArray{QJsonObject{
                 {"messageId", 1}, {"sku", "SBX-MFN-1"}, {"operationType", "UPDATE"}, {"productType", "PRODUCT"},
                 {"attributes",
                  QJsonObject{{"condition_type", mk("new_new")},
                              {"merchant_suggested_asin", mk("0306406152")},
                              {"fulfillment_availability",
                               QJsonArray{QJsonObject{{"fulfillment_channel_code", "DEFAULT"}, {"quantity", 2}}}},
                              {"purchasable_offer",
                               QJsonArray{QJsonObject{{"currency", "USD"},
                                                      {"our_price", QJsonArray{QJsonObject{{"schedule", QJsonArray{QJsonObject{{"value_with_tax", 9.5}}}}}}}}}}}}}}}};
    }();
    QDir().mkpath(Paths::dataFolder());
    const QString path = Paths::dataFolder() + QStringLiteral("/mfn-feed.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(listing).toJson(QJsonDocument::Compact));
    file.close();
    const SyncResponse sent = Dispatch::runWaiting<SyncResponse>([path] {
        FeedAPI api = FeedAPI::InitUsingDefaultAccount();
        return api.Sync_TEMPLETE_TYPE_CONTENT_TYPE_waitForListed_feedType_skucount_mytype_items(
            path, QStringLiteral("JSON_LISTINGS_FEED"), QStringLiteral("application/json"), true, kMFN, 1,
            QStringLiteral("MF"), 2);
    });
    ASSERT_EQ(sent.error, "");

    const QList<ListingItem> found = Dispatch::runWaiting<QList<ListingItem>>([] {
        QList<ListingItem> last;
        ListingAPI api = ListingAPI::InitUsingDefaultAccount();
        for (int i = 0; i < 3; ++i) {
            const auto page = api.searchListingsItemByIdentifier_nextToken_Idenditifer_isStock("SBX-MFN-1", "", "SKU", true);
            // Only the last of the three searches counts. A search without a page empties the
            // list, so an earlier hit cannot hide a failed last one.
            last = page ? page->items : QList<ListingItem>();
        }
        return last;
    });
    ASSERT_EQ(found.size(), 1);
    const auto summary = found[0].firstSummary();
    // Both the summary and its status are optional, so they are checked before the status is read.
    ASSERT_TRUE(summary && summary->status);
    EXPECT_TRUE(summary->status->contains("DISCOVERABLE"));
    // A merchant listing carries no FNSKU, so the test used for Amazon SKUs could not be met by
    // it.
    EXPECT_EQ(found[0].fnsku(), "");
    EXPECT_FALSE(found[0].isFBA());
}
