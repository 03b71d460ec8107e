// The stored feeds and fed SKUs: recording, updating, the six-month list,
// links to batches, clones, the SKUs of the scan list and the workbook of a
// feed's error SKUs (read back).
#include "app/AppDelegate.h"
#include "app/Settings.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "feeds/FeedUtils.h"
#include "platform/Browser.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/Log.h"
#include "support/QtPrinters.h"
#include "support/ScriptedAlerts.h"
#include "support/StoreWritesRefused.h"
#include "support/XlsxReadBack.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>

namespace {

class FeedStore : public ::testing::Test {
protected:
    FeedStore() { Clock::install(&clock); }
    ~FeedStore() override {
        app.reset();
        Clock::install(nullptr);
    }

    StoreContext* context() { return app->managedObjectContext(); }

    Feed* addFeed(const QString& id, const QDateTime& uploaded = {}) {
        EXPECT_TRUE(FeedUtils::Add_feedtype_status_skucount_items(id, "FBA", "IN_QUEUE", 3, 9));
        Feed* feed = FeedUtils::getFeed(id);
        if (feed && uploaded.isValid()) {
            feed->setUploaddate(uploaded);
            context()->save();
        }
        return feed;
    }
    void addScanRow(const QString& sku) {
        context()->insertNewObject<ScanListObject>()->setMSKU(sku);
        ASSERT_TRUE(context()->save());
    }
    FeedSKU* addFeedSKU(const QString& feedId, const QString& sku, const QVariant& errors = {}) {
        FeedSKU* row = context()->insertNewObject<FeedSKU>();
        row->setFeedid(feedId);
        row->setSku(sku);
        row->setAsin("B0" + sku);
        row->setYourid("Y-" + sku);
        row->setIsdone(true);
        row->setValue("errors", errors);
        return row;
    }
    QStringList skusOf(const std::optional<QList<FeedSKU*>>& rows) {
        QStringList skus;
        for (FeedSKU* r : rows.value_or(QList<FeedSKU*>())) skus.append(r->sku());
        std::sort(skus.begin(), skus.end());
        return skus;
    }

    TestClock clock{QDateTime(QDate(2026, 8, 31), QTime(10, 30, 15), Qt::UTC)};
    std::unique_ptr<AppDelegate> app = std::make_unique<AppDelegate>();
};

TEST_F(FeedStore, RecordingAFeed) {
    Settings::shared().setValue("marketplaceIndex", "AMAZON.CA");
    Feed* feed = addFeed("50012000001");
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->batchid(), "50012000001");
    EXPECT_EQ(feed->feedtype(), "FBA");
    EXPECT_EQ(feed->status(), "IN_QUEUE");
    EXPECT_EQ(feed->skucount(), 3);
    EXPECT_EQ(feed->items(), 9);
    EXPECT_EQ(feed->readycount(), 0);
    EXPECT_FALSE(feed->haserror());
    EXPECT_EQ(feed->listfile(), "");
    EXPECT_FALSE(feed->isNull("listfile"));
    EXPECT_EQ(feed->marketplaceid(), "A2EUQ1WTGCTBG2");
    EXPECT_EQ(feed->uploaddate(), clock.now());
    EXPECT_EQ(feed->lastupdate(), clock.now());
    EXPECT_EQ(feed->feedname(),
              "Orvanta (" + QLocale().toString(clock.now().toLocalTime(), "MM/dd/yyyy HH:mm:ss") + ")");
    EXPECT_TRUE(feed->isNull("staid"));
    EXPECT_FALSE(context()->hasChanges());  // saved
}

TEST_F(FeedStore, UpdatesFindTheFeedByIdAndAnUnknownIdChangesNothing) {
    addFeed("F1");
    clock.advance(std::chrono::minutes(5));
    EXPECT_TRUE(FeedUtils::Update_status_resultFeedDocumentId("F1", "DONE", "amzn1.tortuga.R1"));
    EXPECT_TRUE(FeedUtils::updateProcessing_haserror_processed_successful("F1", true, 10, 9));
    Feed* feed = FeedUtils::getFeed("F1");
    EXPECT_EQ(feed->status(), "DONE");
    EXPECT_EQ(feed->resultFeedDocumentId(), "amzn1.tortuga.R1");
    EXPECT_TRUE(feed->haserror());
    EXPECT_EQ(feed->processed(), 10);
    EXPECT_EQ(feed->successful(), 9);
    EXPECT_EQ(feed->lastupdate(), clock.now());

    EXPECT_TRUE(FeedUtils::Update_status_resultFeedDocumentId("nope", "DONE", "x"));
    EXPECT_TRUE(FeedUtils::updateProcessing_haserror_processed_successful("nope", false, 1, 1));
    EXPECT_FALSE(FeedUtils::linkFeedWithSTA_staid("nope", "B1"));
    EXPECT_FALSE(FeedUtils::AttatchFile_filename("nope", "/x/y.txt"));
    EXPECT_FALSE(FeedUtils::deleteByID("nope"));
    EXPECT_EQ(context()->count(Feed::fetchRequest()), 1);
    EXPECT_EQ(FeedUtils::getFeed("nope"), nullptr);
}

TEST_F(FeedStore, TheSentListFileIsStoredByItsNameOnly) {
    addFeed("F1");
    EXPECT_TRUE(FeedUtils::AttatchFile_filename("F1", "/home/seller/.local/share/x/2026-03-02 14:05:09 GMT+1.txt"));
    EXPECT_EQ(FeedUtils::getFeed("F1")->listfile(), "2026-03-02 14:05:09 GMT+1.txt");
    EXPECT_TRUE(Log::capturedContains("AtatchFile to batch F1, file:/home/seller/.local/share/x/2026-03-02 14:05:09 GMT+1.txt"));
}

TEST_F(FeedStore, LinksToBatchesAndTheirConfirmedShipments) {
    addFeed("F1");
    addFeed("F2");
    EXPECT_EQ(FeedUtils::getFeedSTA("F1"), "");
    EXPECT_FALSE(FeedUtils::isFeedHasBatchCompleted("F1"));

    ASSERT_TRUE(FeedUtils::linkFeedWithSTA_staid("F1", "BATCH-1"));
    ASSERT_TRUE(FeedUtils::linkFeedWithSTA_staid("F2", "BATCH-1"));
    EXPECT_EQ(FeedUtils::getFeedSTA("F1"), "BATCH-1");
    EXPECT_EQ(FeedUtils::getFeedBySTA("BATCH-1")->batchid(), "F1");

    // Only a shipment with a transportation option counts as confirmed.
    for (const QVariant& option : {QVariant(), QVariant(QString(""))}) {
        Shipments* s = context()->insertNewObject<Shipments>();
        s->setBatchid("BATCH-1");
        s->setValue("transportationoptionid", option);
    }
    ASSERT_TRUE(context()->save());
    EXPECT_FALSE(FeedUtils::isFeedHasBatchCompleted("F1"));
    Shipments* confirmed = context()->insertNewObject<Shipments>();
    confirmed->setBatchid("BATCH-1");
    confirmed->setTransportationoptionid("to-1");
    ASSERT_TRUE(context()->save());
    EXPECT_TRUE(FeedUtils::isFeedHasBatchCompleted("F1"));

    EXPECT_TRUE(FeedUtils::unlinkFeedsWithSTA("BATCH-1"));
    EXPECT_EQ(FeedUtils::getFeedSTA("F1"), "");
    EXPECT_EQ(FeedUtils::getFeedSTA("F2"), "");
    EXPECT_EQ(FeedUtils::getFeedBySTA("BATCH-1"), nullptr);
    EXPECT_TRUE(FeedUtils::unlinkFeedsWithSTA("NO-SUCH-BATCH"));
    EXPECT_FALSE(context()->hasChanges());
}

TEST_F(FeedStore, TheLastSixMonthsNewestFirst) {
    EXPECT_TRUE(FeedUtils::getFeeds().isEmpty());
    // Now is 31 August: six months back is 28 February (the day clamped).
    const QDateTime bound = clock.now().toLocalTime().addMonths(-6);
    ASSERT_EQ(bound.date().month(), 2);
    addFeed("old", bound.addSecs(-1));
    EXPECT_TRUE(FeedUtils::getFeeds().isEmpty());
    addFeed("at-bound", bound);
    addFeed("newest", clock.now());
    addFeed("middle", clock.now().addDays(-40));
    QStringList ids;
    for (Feed* f : FeedUtils::getFeeds()) ids.append(f->batchid());
    EXPECT_EQ(ids, (QStringList{"newest", "middle", "at-bound"}));
}

TEST_F(FeedStore, SavingTheScanListAsFedSKUs) {
    EXPECT_TRUE(FeedUtils::saveFBAFeedSKUs("F1"));  // an empty list saves nothing
    EXPECT_EQ(context()->count(FeedSKU::fetchRequest()), 0);

    addScanRow("SKU-1");
    addScanRow("SKU-2");
    EXPECT_TRUE(FeedUtils::saveFBAFeedSKUs("F1"));
    EXPECT_TRUE(Log::capturedContains("saveFBAFeedSKUs: F1"));
    EXPECT_TRUE(Log::capturedContains("Data transferred successfully."));
    const auto skus = FeedUtils::getFeedSKUs("F1");
    EXPECT_EQ(skusOf(skus), (QStringList{"SKU-1", "SKU-2"}));
    for (FeedSKU* row : *skus) {
        EXPECT_TRUE(row->isNull("lastupdate"));
        EXPECT_TRUE(row->isNull("errors"));
        EXPECT_TRUE(row->isNull("asin"));
    }
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_EQ(context()->count(ScanListObject::fetchRequest()), 2);  // the rows stay
}

TEST_F(FeedStore, ErrorSKUsAreThoseWithAnErrorText) {
    addFeedSKU("F1", "A", QString("Price missing"));
    addFeedSKU("F1", "B", QString(""));
    addFeedSKU("F1", "C");
    addFeedSKU("F2", "D", QString("Other feed"));
    ASSERT_TRUE(context()->save());
    EXPECT_EQ(skusOf(FeedUtils::getErrorSKUs("F1")), QStringList{"A"});
    EXPECT_EQ(skusOf(FeedUtils::getFeedSKUs("F1")), (QStringList{"A", "B", "C"}));
    EXPECT_TRUE(FeedUtils::getFeedSKUs("none")->isEmpty());
}

TEST_F(FeedStore, TheSKUReportWritesTheErrorSKUsIntoAWorkbookAndOffersToOpenIt) {
    ScriptedAlerts alerts;
    ScriptedFileDialogs panels;
    RecordingBrowser browser;
    addFeedSKU("F:1", "S1", QString("first line\nsecond line"));
    FeedSKU* onlyYourId = addFeedSKU("F:1", "S2", QString("no ASIN"));
    onlyYourId->setAsin(QString());
    FeedSKU* neither = addFeedSKU("F:1", "S3", QString("no id at all"));
    neither->setAsin(QString());
    neither->setYourid(QString());
    addFeedSKU("F:1", "S4", QString(""));
    addFeedSKU("F:2", "S5", QString("another feed"));
    addFeedSKU("F:0", "S6");
    ASSERT_TRUE(context()->save());

    // No error SKU: said, no panel.
    FeedUtils::showSKUReport("F:0");
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "No Error to export");
    EXPECT_TRUE(panels.requests().empty());

    // The panel proposes the file's name; cancelled, nothing is written or asked.
    FeedUtils::showSKUReport("F:1");
    ASSERT_EQ(panels.requests().size(), 1u);
    EXPECT_EQ(panels.requests()[0].fileName, "F_1_errors.xlsx");
    EXPECT_EQ(alerts.count(), 1u);

    QTemporaryDir dir;
    const QString path = dir.filePath("chosen.xlsx");
    panels.answer(path);
    alerts.answer(1000);
    FeedUtils::showSKUReport("F:1");
    EXPECT_EQ(alerts.last().message, "SKU Errors have been exported successfully!\n\nWould you like to open this file?");
    ASSERT_EQ(browser.opened().size(), 1);
    EXPECT_EQ(browser.opened().first().toLocalFile(), path);
    EXPECT_TRUE(xlsxtest::zipMember(path, "xl/workbook.xml").contains("name=\"F_1_errors\""));
    // B4, an empty text, is a blank cell.
    const QMap<QString, QString> expected{
        {"A1", "SKU"}, {"B1", "ID"},   {"C1", "Error"},
        {"A2", "S1"},  {"B2", "B0S1"}, {"C2", "first line\r\nsecond line"},
        {"A3", "S2"},  {"B3", "Y-S2"}, {"C3", "no ASIN"},
        {"A4", "S3"},  {"C4", "no id at all"},
    };
    EXPECT_EQ(xlsxtest::cells(path), expected);

    // Answered No: written, not opened.
    const QString second = dir.filePath("second.xlsx");
    panels.answer(second);
    alerts.answer(1001);
    FeedUtils::showSKUReport("F:1");
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_EQ(browser.opened().size(), 1);

    // A workbook that cannot be written says so and asks nothing.
    panels.answer(dir.filePath("missing/folder/errors.xlsx"));
    const size_t before = alerts.count();
    FeedUtils::showSKUReport("F:1");
    ASSERT_EQ(alerts.count(), before + 1);
    EXPECT_TRUE(alerts.last().message.startsWith("The SKU errors could not be written to ")) << alerts.last().message.toStdString();
}

// A workbook whose write fails part-way (the file size limit stands in for a
// full disk) is shown and leaves the earlier file of the name as it was, with
// nothing written beside it.
TEST_F(FeedStore, ASKUReportThatCannotBeWrittenWholeLeavesTheEarlierFileAsItWas) {
    ScriptedAlerts alerts;
    ScriptedFileDialogs panels;
    RecordingBrowser browser;
    for (int i = 0; i < 200; ++i) {
        addFeedSKU("F:9", QStringLiteral("SKU-%1").arg(i), QStringLiteral("An error of some length for line %1 of the feed").arg(i));
    }
    ASSERT_TRUE(context()->save());
    QTemporaryDir dir;
    const QString path = dir.filePath("report.xlsx");
    const QByteArray earlier = "the earlier report, whole";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    panels.answer(path);
    {
        // Writes beyond 3,000 bytes fail with EFBIG (the signal ignored) for the
        // length of the export.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlimit before = limit;
        limit.rlim_cur = 3000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        FeedUtils::showSKUReport("F:9");
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previousHandler);
    }
    // The panel asked before replacing the earlier file; then the failure.
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_TRUE(alerts.shown().front().request.message.contains("already exists"));
    EXPECT_TRUE(alerts.last().message.startsWith("The SKU errors could not be written to ")) << alerts.last().message.toStdString();
    EXPECT_TRUE(browser.opened().isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), earlier);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.xlsx"});

    // Written whole, it takes the earlier file's place.
    panels.answer(path);
    alerts.answer(1000);  // replace it
    alerts.answer(1001);  // and do not open it
    FeedUtils::showSKUReport("F:9");
    EXPECT_EQ(xlsxtest::cells(path).value("A201"), "SKU-199");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.xlsx"});
}

TEST_F(FeedStore, ACloneTakesTheFirstFreeIdAndLeavesTheLinksAndCountsBehind) {
    Feed* source = addFeed("B");
    addFeed("B-1");
    addFeed("B-2");
    source->setHaserror(true);
    source->setFailedcount(2);
    source->setReadycount(1);
    source->setListfile("list.txt");
    source->setStaid("BATCH-9");
    source->setResultFeedDocumentId("R-1");
    source->setProcessed(5);
    source->setSuccessful(4);
    source->setAmzid(77);
    addFeedSKU("B", "S1", QString("An error"));
    addFeedSKU("B", "S2");
    ASSERT_TRUE(context()->save());

    clock.advance(std::chrono::hours(1));
    Feed* clone = FeedUtils::cloneFeed_newName(source, "Second workflow");
    ASSERT_TRUE(clone);
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_EQ(clone->batchid(), "B-3");
    EXPECT_EQ(clone->feedname(), "Second workflow");
    EXPECT_EQ(clone->uploaddate(), clock.now());
    EXPECT_EQ(clone->lastupdate(), clock.now());
    EXPECT_EQ(clone->feedtype(), "FBA");
    EXPECT_EQ(clone->status(), "IN_QUEUE");
    EXPECT_TRUE(clone->haserror());
    EXPECT_EQ(clone->skucount(), 3);
    EXPECT_EQ(clone->items(), 9);
    EXPECT_EQ(clone->readycount(), 1);
    EXPECT_EQ(clone->failedcount(), 2);
    EXPECT_EQ(clone->listfile(), "list.txt");
    EXPECT_EQ(clone->marketplaceid(), source->marketplaceid());
    for (const char* key : {"staid", "resultFeedDocumentId", "processed", "successful", "amzid"}) {
        EXPECT_TRUE(clone->isNull(key)) << key;
    }
    const auto skus = FeedUtils::getFeedSKUs("B-3");
    ASSERT_TRUE(skus);
    EXPECT_EQ(skusOf(skus), (QStringList{"S1", "S2"}));
    for (FeedSKU* row : *skus) {
        EXPECT_TRUE(row->isNull("errors"));
        EXPECT_EQ(row->asin(), "B0" + row->sku());
        EXPECT_EQ(row->yourid(), "Y-" + row->sku());
        EXPECT_TRUE(row->isdone());
    }
    // A clone of a clone continues the name.
    EXPECT_EQ(FeedUtils::cloneFeed_newName(clone, "Third")->batchid(), "B-3-1");
}

// SQLite refuses the write: the writers the seller's actions store through
// show the failure; the status and counts of the polls are only logged (the
// next poll stores them). A record or a copy that is not stored leaves
// nothing behind for a later save.
TEST_F(FeedStore, AFailedSaveIsShownByTheWritersOfTheSellersActions) {
    addFeed("F-1")->setStaid("B-0");
    addScanRow("S1");
    ASSERT_TRUE(context()->save());
    ScriptedAlerts alerts;
    struct Case {
        const char* what;
        const char* table;
        std::function<bool()> write;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"a sent feed's record", "Feed",
         [] { return FeedUtils::Add_feedtype_status_skucount_items("F-2", "FBA", "IN_QUEUE", 1, 1); }, true},
        {"a link", "Feed", [] { return FeedUtils::linkFeedWithSTA_staid("F-1", "B-1"); }, true},
        {"an unlink", "Feed", [] { return FeedUtils::unlinkFeedsWithSTA("B-0"); }, true},
        {"the sent list file", "Feed", [] { return FeedUtils::AttatchFile_filename("F-1", "/x/list.txt"); }, true},
        {"the fed SKUs", "FeedSKU", [] { return FeedUtils::saveFBAFeedSKUs("F-1"); }, true},
        {"a copy", "FeedSKU", [] { return FeedUtils::cloneFeed_newName(FeedUtils::getFeed("F-1"), "Copy") != nullptr; },
         true},
        {"the seller's refresh of a status", "Feed",
         [] { return FeedUtils::Update_status_resultFeedDocumentId("F-1", "DONE", "D-1", true); }, true},
        {"a poll's status", "Feed", [] { return FeedUtils::Update_status_resultFeedDocumentId("F-1", "DONE", "D-1"); },
         false},
        {"a report's counts", "Feed",
         [] { return FeedUtils::updateProcessing_haserror_processed_successful("F-1", true, 3, 2); }, false},
    };
    addFeedSKU("F-1", "S1");
    ASSERT_TRUE(context()->save());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = alerts.count();
        {
            const StoreWritesRefused refused(QLatin1String(c.table));
            EXPECT_FALSE(c.write());
        }
        ASSERT_EQ(alerts.count(), before + (c.shown ? 1 : 0));
        if (c.shown) EXPECT_EQ(alerts.last().windowTitle, "Error");
        EXPECT_TRUE(Log::captured().join('\n').contains("database or disk is full"));
        // No feed record or copy waits for a later save.
        for (StoreObject* object : context()->insertedObjects()) EXPECT_FALSE(object->as<Feed>());
        context()->rollback();
    }
}

TEST_F(FeedStore, TwoFeedsWithOneIdActOnTheFirst) {
    addFeed("SAME");
    addFeed("SAME");
    EXPECT_TRUE(FeedUtils::deleteByID("SAME"));
    // Deleted in the context only; the next save of the main context writes it.
    EXPECT_TRUE(context()->hasChanges());
    EXPECT_EQ(context()->count(Feed::fetchRequest()), 1);
    ASSERT_TRUE(context()->save());
    EXPECT_EQ(context()->count(Feed::fetchRequest()), 1);
    EXPECT_TRUE(FeedUtils::getFeed("SAME"));
}

}  // namespace
