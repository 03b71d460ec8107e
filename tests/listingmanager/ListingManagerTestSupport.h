/*
 * Every helper that adds an entity only inserts it into the main store context, so a test builds
 * all its rows first and then calls save() before it opens the window it checks. Dates are counted
 * back from the test clock, which SetUp pins, so ages do not drift with the real day. Two links
 * are made by hand: the name writeListFile returns goes into a feed's listfile, and the id
 * sandboxFeed returns goes into addFeed when the store should know that feed too.
 */
#pragma once
// What the listing manager tests share: the in-process sandbox with a
// connected account for the United States marketplace, the test clock,
// scripted alerts, modal windows and browser, and sent feeds, their SKUs,
// batches and sent-list files in the real store of the test's data folder.
#include "app/AppDelegate.h"
#include "app/Settings.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "feeds/FeedApiTestSupport.h"
#include "feeds/FeedUtils.h"
#include "listingmanager/FeedManagerRow.h"
#include "platform/Browser.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "spapi/SPAPITestSupport.h"
#include "spapi/SPAPIUpgrade.h"
#include "support/SandboxFixture.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedModal.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <vector>

namespace lmtest {

inline const QString kListHeader = QStringLiteral(
    "#\tMSKU\tTitle\tCost Per Unit\tRank\tProduct ID\tProduct Type\tPrice\tQuantity\tTax Code\tCondition\tMin\tMax"
    "\tNote\tSupplier\tDate Purchased\tID\tFNSKU\tMarkup\tFee\tProfit\tListing Mode\tTicket Number\tList Price"
    "\tCountry of Origin\tWeight\tExp. Date");

// One line of a sent-list file.
struct ListLine {
    QString sku;
    QString productId = QStringLiteral("B00TEST001");
    QString condition = QStringLiteral("11");
    QString qty = QStringLiteral("1");
    QString fnsku{};
    QString title = QStringLiteral("Warehouse Birds");
    QString cost = QStringLiteral("1.00");
    QString rank = QStringLiteral("100");
    QString price = QStringLiteral("9.99");
    QString profit = QStringLiteral("3.00");
};

// Cells are matched to kListHeader by position alone, 27 in each: quantity is the ninth, FNSKU the
// eighteenth. A column added or moved in one must be added or moved in the other, and unused
// columns stay as empty cells so that later ones do not shift.
inline QString listLine(const ListLine& l, int number) {
    return QStringList{QString::number(number), l.sku, l.title, l.cost, l.rank, l.productId, QStringLiteral("1"),
                       l.price, l.qty, QString(), l.condition, QStringLiteral("5.00"), QStringLiteral("19.99"),
                       QString(), QString(), QString(), QString(), l.fnsku, QStringLiteral("0.0"),
                       QStringLiteral("0.0"), l.profit, QStringLiteral("Bulk"), QString(), QString(), QString(),
                       QStringLiteral("0"), QString()}
        .join(QLatin1Char('\t'));
}

// Writes a sent-list file into the data folder; its name.
inline QString writeListFile(const QString& name, const std::vector<ListLine>& lines) {
    // QFile does not create missing folders, so on a fresh data folder the open below would fail
    // without this.
    QDir().mkpath(Paths::dataFolder());
    QString text = kListHeader;
    int n = 0;
    // The newline goes before each line, so the file ends without one, and an empty vector gives
    // the header alone. Numbering starts at 1.
    for (const ListLine& l : lines) text += QLatin1Char('\n') + listLine(l, ++n);
    QFile file(Utilities::BuildSentFile(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is closed when it leaves scope, so the text is flushed before the caller gets the
    // name.
    file.write(text.toUtf8());
    return name;
}

// Waits, pumping the main queue, until `done()` or `ms` have passed. The
// test's own waiting, not a wait of a window: what waits for the windows to
// be steady runs meanwhile.
inline bool waitUntil(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    // A condition that already holds returns without pumping any events. The limit runs on real
    // time; advancing the test clock does not shorten it.
    while (!done() && timer.elapsed() <= ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    // Asked once more because the last round of events may have met the condition just as time ran
    // out. `done` therefore has to bear being called repeatedly.
    return done();
}

class ListingManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = &fx.useTestClock();
        // With this date, a feed of `monthsAgo` 6 is dated 5 September 2025, 12:00 UTC.
        clock->setNow(QDateTime(QDate(2026, 3, 5), QTime(12, 0), QTimeZone::utc()));
        fx.selectMarketplace(QStringLiteral("AMAZON.COM"), sb.sellerId());
        // A fatal failure here keeps the test body from running without an account.
        ASSERT_TRUE(SPAPIUpgrade::Save(spapitest::connectedCredential(sb, kUS)));
        Log::startCapture();
    }

    StoreContext* ctx() { return fx.mainContext(); }
    // A failed assertion leaves only this helper; the test that called it is marked failed but
    // goes on.
    void save() {
        StoreError error;
        ASSERT_TRUE(ctx()->save(&error)) << error.toString().toStdString();
    }

    // Tests fill this with designated initializers, which must follow declaration order, so moving
    // a field breaks the callers that name it together with its neighbours.
    struct FeedSpec {
        QString id;
        int monthsAgo = 0;
        qint64 skus = 10;
        qint64 ready = 0;
        qint64 failed = 0;
        QString status = QStringLiteral("IN_PROGRESS");
        QString name = QStringLiteral("Session");
        QString listfile{};
        QString staid{};
        qint32 items = 5;
        QString feedtype = QStringLiteral("List Fulfilled by Amazon");
        int secondsAgo = 0;
    };
    Feed* addFeed(const FeedSpec& s) {
        auto* feed = ctx()->insertNewObject<Feed>();
        feed->setBatchid(s.id);
        // Months come off first, then seconds: 6 months and 1 second ago is 5 September 2025,
        // 11:59:59. The seconds give feeds of the same month distinct dates and so a definite
        // order.
        feed->setUploaddate(clock->now().addMonths(-s.monthsAgo).addSecs(-s.secondsAgo));
        feed->setFeedname(s.name);
        feed->setSkucount(static_cast<qint32>(s.skus));
        feed->setReadycount(static_cast<qint32>(s.ready));
        feed->setFailedcount(static_cast<qint32>(s.failed));
        feed->setStatus(s.status);
        feed->setListfile(s.listfile);
        feed->setStaid(s.staid);
        feed->setItems(s.items);
        feed->setFeedtype(s.feedtype);
        feed->setMarketplaceid(kUS);
        return feed;
    }
    FeedSKU* addFeedSKU(const QString& feedId, const QString& sku, const QString& errors, const QString& asin = {},
                        const QString& yourid = {}) {
        auto* row = ctx()->insertNewObject<FeedSKU>();
        row->setFeedid(feedId);
        row->setSku(sku);
        row->setErrors(errors);
        // The test is for null, not empty: an omitted argument leaves the field unset, while a
        // passed "" is written as an empty text.
        if (!asin.isNull()) row->setAsin(asin);
        if (!yourid.isNull()) row->setYourid(yourid);
        return row;
    }
    Batch* addBatch(const QString& batchid, const QString& name, qint32 qty) {
        auto* batch = ctx()->insertNewObject<Batch>();
        batch->setBatchid(batchid);
        batch->setName(name);
        batch->setQty(qty);
        batch->setCreated(clock->now());
        return batch;
    }
    BatchDetails* addLine(const QString& batchid, const QString& sku, qint32 qty, const QString& fnsku,
                          bool active = true, const QString& condition = QStringLiteral("NEW")) {
        auto* line = ctx()->insertNewObject<BatchDetails>();
        line->setBatchid(batchid);
        line->setSku(sku);
        line->setQty(qty);
        line->setFnsku(fnsku);
        line->setActive(active);
        line->setCondition(condition);
        line->setName(QStringLiteral("Item ") + sku);
        return line;
    }

    // A feed the sandbox knows: created over the feeds API from two good
    // offers and one it refuses; its id.
    QString sandboxFeed() {
        FeedAPI api = feedapitest::feedClient(sb);
        auto document = api.createFeedDocument(feedapitest::kContentType);
        EXPECT_TRUE(document && document->feedDocumentId);
        // SKU-C is the offer to be refused: its condition is blank.
        const QByteArray body = feedapitest::listingsFeed({feedapitest::offerMessage(1, "SKU-A", "used_good", 12.5),
                                                           feedapitest::offerMessage(2, "SKU-B", "new_new", 8.0),
                                                           feedapitest::offerMessage(3, "SKU-C", "", 8.0)});
        // The content has to be uploaded before createFeed names the document it is to read.
        api.uploadFeed_internal_data_CONTENT_TYPE(*document, body, feedapitest::kContentType);
        auto created = api.createFeed_inputFeedDocumentId_mytype(feedapitest::kFeedType, *document->feedDocumentId,
                                                                 QStringLiteral("FBA"));
        EXPECT_TRUE(created && created->feedId);
        // On failure the caller gets a null id, with the test already marked failed.
        return created && created->feedId ? *created->feedId : QString();
    }

    SandboxFixture fx;
    // A reference into `fx`, which must stay declared above it. Members are destroyed in reverse
    // order, so the alerts, modal and browser go before the sandbox.
    Sandbox& sb = fx.sandbox;
    TestClock* clock = nullptr;
    ScriptedAlerts alerts;
    ScriptedModal modal;
    RecordingBrowser browser;
};

}  // namespace lmtest
