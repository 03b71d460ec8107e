// Sending the scan list from the main screen over the sandbox: the List
// menu, the checks before a listing and their order, the confirmation, the
// whole listing from scanned codes to listed SKUs, a feed the marketplace
// refuses, and what a merchant listing leaves behind.
#include "ScanRoadTestSupport.h"

#include "app/store/PersistentStore.h"
#include "app/store/StoreTableModel.h"
#include "catalog/InlineChangePrice.h"
#include "catalog/ProductTypeAPI.h"
#include "feeds/FeedAPI.h"
#include "feeds/ListingAPI.h"
#include "feeds/ListingSends.h"
#include "platform/CrashReporter.h"
#include "platform/Paths.h"
#include "platform/TerminationSignal.h"
#include "scanlist/MainScreenServices.h"
#include "support/InsideWaits.h"
#include "support/StoreWritesRefused.h"
#include "support/TypeThrough.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <functional>

#include <csignal>
#include <unistd.h>

using namespace scanroad;

namespace {

const QString kConnect = QStringLiteral("Please connect Orvanta with your Amazon account in Setting->Amazon Account screen");
const QString kAskFBA = QStringLiteral("Are you sure you want to list these items Fulfilled by Amazon?");
const QString kAskSTA =
    QStringLiteral("Are you sure you want to list these items Fulfilled by Amazon and then start a new workflow?");
const QString kAskMF = QStringLiteral("Are you sure you want to list these items Fulfilled by Merchant?");
const QString kComplete = QStringLiteral(
    "Listing Complete! Please wait at least 5 minutes for the listings to appear in your Amazon seller central account.");
const QString kDefinitions = QStringLiteral("/definitions/2020-09-01/productTypes");
const QString kFeeds = QStringLiteral("/feeds/2021-06-30/feeds");

class ListingSubmission : public ScanRoadTest {
protected:
    void SetUp() override {
        ScanRoadTest::SetUp();
        store({{"ShowFulfilledByAmazon", "0"}, {"ShippingTemplate", ""}});
        // Tests that share a process share the data folder: each starts empty.
        for (const char* entity : {"ScanListObject", "Feed", "FeedSKU", "Mapping", "ListingSend"}) {
            for (StoreObject* o : context()->fetch(FetchRequest(QString::fromLatin1(entity)))) {
                context()->deleteObject(o);
            }
        }
        saveStore();
        QDir data(Paths::dataFolder());
        for (const QString& name : data.entryList({QStringLiteral("sent-*"), QStringLiteral("20*.txt")}, QDir::Files)) {
            data.remove(name);
        }
    }

    OVScanListController& openQuiet() {
        OVScanListController& w = open();
        // The missing-dimension loop stays out of these tests.
        w.isStartedProcessMissingDimension.store(true);
        return w;
    }

    // A stored grid row ready to be listed.
    ScanListObject* addRow(quint32 rowno, const QString& sku, const char* condition = "New",
                           const char* price = "12.50", const char* min = nullptr, const char* max = nullptr) {
        auto* row = context()->insertNewObject<ScanListObject>();
        row->setRowno(rowno);
        row->setMSKU(sku);
        row->setProductID(QStringLiteral("0306406152"));
        row->setYourid(QStringLiteral("0306406152"));
        row->setProductType(QStringLiteral("1"));
        row->setTitle(QStringLiteral("Warehouse Birds"));
        row->setConditionMessage(QString::fromLatin1(condition));
        row->setPriceTotal(QString::fromLatin1(price));
        row->setQuantity(QStringLiteral("1"));
        if (min) row->setMin(QString::fromLatin1(min));
        if (max) row->setMax(QString::fromLatin1(max));
        return row;
    }
    void saveStore() {
        StoreError error;
        ASSERT_TRUE(context()->save(&error)) << error.description.toStdString();
    }

    static bool waitFor(const std::function<bool()>& done, int ms = 20000) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > ms) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
        return true;
    }
    // Waits until the listing that was started has ended, one way or the other.
    bool listingEnded() {
        return waitFor([&] { return !screen->mIsProcessing.load() && Dispatch::activeBackgroundJobs() == 0; });
    }

    // Clicks the List button and then the menu's entry, as the seller does.
    void listWith(QAction* entry) {
        QMenu* menu = screen->findChild<QMenu*>("mnuListing");
        screen->findChild<QPushButton*>("cmdListProduct")->click();
        ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
        ASSERT_TRUE(entry->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        settle();
    }

    int feedsCreated() {
        int n = 0;
        for (const SandboxRequest& r : fx.sandbox.requests(kFeeds)) n += r.method == QLatin1String("POST");
        return n;
    }
    // The messages of the last feed document uploaded.
    QJsonArray lastFeedMessages() {
        QJsonArray messages;
        for (const SandboxRequest& r : fx.sandbox.requests(QStringLiteral("/feed-storage/"))) {
            if (r.method == QLatin1String("PUT")) {
                messages = QJsonDocument::fromJson(r.body).object().value("messages").toArray();
            }
        }
        return messages;
    }
    // The fulfilment channel of each message of the last feed document.
    QStringList lastFeedChannels() {
        QStringList channels;
        for (const QJsonValue& m : lastFeedMessages()) {
            channels << m.toObject()["attributes"].toObject()["fulfillment_availability"]
                            .toArray().first().toObject()["fulfillment_channel_code"].toString();
        }
        return channels;
    }
    QList<Feed*> feeds() { return context()->fetchObjects<Feed>(Feed::fetchRequest()); }
    QList<FeedSKU*> feedSkus() {
        return context()->fetchObjects<FeedSKU>(FeedSKU::fetchRequest().sortedBy(QStringLiteral("sku")));
    }
    static QStringList sentFiles() {
        return QDir(Paths::dataFolder()).entryList({QStringLiteral("sent-*")}, QDir::Files, QDir::Name);
    }
    QStringList alertTexts() const {
        QStringList texts;
        for (const auto& shown : alerts.shown()) texts << shown.request.message;
        return texts;
    }
    int listingSearches() const { return fx.sandbox.requestCount(QStringLiteral("/listings/2021-08-01/items")); }
    // Moves the clock on by `seconds` and then in the watcher's 15 s steps
    // until it has looked every SKU of the list up once more.
    bool watcherLooksAgain(qint64 seconds) {
        clock->setNow(clock->now().addSecs(seconds));
        const QDateTime from = clock->now();
        const int searches = listingSearches();
        auto lookedUp = [&] {
            if (listingSearches() <= searches) return false;
            for (FeedSKU* row : feedSkus()) {
                if (!row->isdone() && (row->isNull("lastupdate") || row->lastupdate() < from)) return false;
            }
            return true;
        };
        for (int i = 0; i < 40; ++i) {
            clock->advance(std::chrono::seconds(15));
            if (waitFor(lookedUp, 500)) return true;
        }
        return false;
    }
    bool nothingStarted() {
        return screen->listingsStarted() == 0 && feedsCreated() == 0 && !screen->mIsProcessing.load() && !busy();
    }
};

}  // namespace

// ---------------------------------------------------------------- the List menu

TEST_F(ListingSubmission, TheAmazonEntryIsShownAndTaggedByFbaModeAndTheShowSetting) {
    struct Case {
        const char* fbaMode;
        const char* showFulfilledByAmazon;
        bool shown;
        int tag;
    };
    const Case cases[] = {
        {"0", "0", false, 0}, {"0", "", false, 0},   {"0", "yes", false, 0}, {"0", "1", true, 100},
        {"1", "1", true, 100}, {"1", "0", true, 300}, {"1", "", true, 300},   {"1", "true", true, 300},
    };
    OVScanListController& w = openQuiet();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("UseFBAMode=") + c.fbaMode + " ShowFulfilledByAmazon=" + c.showFulfilledByAmazon);
        store({{"UseFBAMode", c.fbaMode}, {"ShowFulfilledByAmazon", c.showFulfilledByAmazon}});
        w.controlListFunctions();
        EXPECT_EQ(w.findChild<QAction*>(MainScreenCommands::ListingMenuFBA)->isVisible(), c.shown);
        if (c.shown) {
            EXPECT_EQ(OVScanListController::menuTag(w.findChild<QAction*>(MainScreenCommands::ListingMenuFBA)), c.tag);
        }
        // The merchant entry is never hidden or retagged.
        EXPECT_TRUE(w.findChild<QAction*>(MainScreenCommands::ListingMenuFBM)->isVisible());
        EXPECT_NE(OVScanListController::menuTag(w.findChild<QAction*>(MainScreenCommands::ListingMenuFBM)), 100);
        EXPECT_NE(OVScanListController::menuTag(w.findChild<QAction*>(MainScreenCommands::ListingMenuFBM)), 300);
        EXPECT_EQ(OVScanListController::menuTag(w.findChild<QAction*>(MainScreenCommands::ListingMenuFBM)), OVScanListController::kListMerchantTag);
    }
}

TEST_F(ListingSubmission, TheListButtonPopsTheMenuAboveItselfAndBothEntriesAreAvailable) {
    store({{"ShowFulfilledByAmazon", "1"}});
    OVScanListController& w = openQuiet();
    EXPECT_TRUE(w.findChild<QPushButton*>("cmdListProduct")->isEnabled());
    EXPECT_TRUE(w.findChild<QAction*>(MainScreenCommands::ListingMenuFBA)->isEnabled());
    EXPECT_TRUE(w.findChild<QAction*>(MainScreenCommands::ListingMenuFBM)->isEnabled());
    EXPECT_FALSE(w.findChild<QMenu*>("mnuListing")->isVisible());

    w.findChild<QPushButton*>("cmdListProduct")->click();
    ASSERT_TRUE(waitFor([&] { return w.findChild<QMenu*>("mnuListing")->isVisible(); }));
    // The last entry shown (the merchant one) sits 30 points above the
    // button's top-left corner, unless the screen's edge pushed the menu.
    const QPoint button = w.findChild<QPushButton*>("cmdListProduct")->mapToGlobal(QPoint(0, 0));
    const QPoint item = w.findChild<QMenu*>("mnuListing")->mapToGlobal(w.findChild<QMenu*>("mnuListing")->actionGeometry(w.findChild<QAction*>(MainScreenCommands::ListingMenuFBM)).topLeft());
    const QRect screenArea = w.findChild<QMenu*>("mnuListing")->screen()->availableGeometry();
    if (screenArea.contains(QRect(button - QPoint(0, 30 + w.findChild<QMenu*>("mnuListing")->height()), w.findChild<QMenu*>("mnuListing")->size()))) {
        EXPECT_EQ(item, button - QPoint(0, 30));
    }
    w.findChild<QMenu*>("mnuListing")->hide();

    // While a listing runs the button is locked with the rest of the screen.
    w.controlStatus(true);
    EXPECT_FALSE(w.findChild<QPushButton*>("cmdListProduct")->isEnabled());
    w.controlStatus(false);
    EXPECT_TRUE(w.findChild<QPushButton*>("cmdListProduct")->isEnabled());
}

// ---------------------------------------------------------------- checks and confirmation

TEST_F(ListingSubmission, NoAccountAndAnEmptyGridStopBeforeAnythingIsAsked) {
    OVScanListController& w = openQuiet();
    // An empty grid without an account: the account is checked first.
    Utilities::setMWSReadyTest([] { return false; });
    w.listingButtonClick(OVScanListController::kListFBATag);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, kConnect);
    EXPECT_EQ(alerts.last().windowTitle, "Invalid");
    EXPECT_TRUE(alerts.last().warning);

    SPAPIUtils::installApplicationHooks();
    ASSERT_TRUE(Utilities::isMWSReady());
    w.listingButtonClick(OVScanListController::kListMerchantTag);
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_EQ(alerts.last().message, "Please enter product to list.");
    EXPECT_EQ(alerts.last().windowTitle, "Invalid");
    EXPECT_TRUE(alerts.last().warning);
    EXPECT_TRUE(nothingStarted());
    // The shipping templates were not asked for.
    EXPECT_EQ(fx.sandbox.requestCount(kDefinitions), 0);
}

TEST_F(ListingSubmission, ARefusedPriceStopsSilentlyAtItsRowAndAnAcceptedOneGoesOn) {
    addRow(1, "SBX-P1", "New", "12.50", "10.00", "20.00");  // within its bounds: no dialog
    addRow(2, "SBX-P2", "New", "5.00", "10.00", "20.00");   // below its minimum
    addRow(3, "SBX-P3", "New", "30.00", "10.00", "20.00");  // above its maximum
    saveStore();
    OVScanListController& w = openQuiet();

    QStringList pricesShown;
    modal.then([&](QDialog& d) {
        pricesShown << static_cast<InlineChangePrice&>(d).txtPrice()->text();
        d.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    });
    w.listingButtonClick(OVScanListController::kListFBATag);
    ASSERT_EQ(modal.opened(), std::vector<QString>{"InlineChangePrice"});
    EXPECT_EQ(pricesShown, QStringList{"5.00"});
    EXPECT_EQ(alerts.count(), 0u);
    EXPECT_TRUE(nothingStarted());

    // Both corrected prices accepted: the question comes next (declined here).
    for (const char* price : {"15.00", "18.00"}) {
        modal.then([price](QDialog& d) {
            auto& dialog = static_cast<InlineChangePrice&>(d);
            dialog.txtPrice()->setText(QString::fromLatin1(price));
            dialog.controlTextDidChange();
            d.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        });
    }
    alerts.answer(kAlertSecondButton);
    w.listingButtonClick(OVScanListController::kListFBATag);
    EXPECT_EQ(modal.opened().size(), 3u);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, kAskFBA);
    EXPECT_TRUE(nothingStarted());
}

TEST_F(ListingSubmission, TheShippingTemplateIsCheckedForMerchantListingsOnly) {
    struct Case {
        const char* setting;
        int tag;
        bool passes;       // on to the confirmation
        bool asksTemplates;
    };
    const Case cases[] = {
        {"", OVScanListController::kListMerchantTag, true, false},
        {"   ", OVScanListController::kListMerchantTag, true, false},
        {"Migrated Template", OVScanListController::kListMerchantTag, true, true},
        {"  migrated TEMPLATE ", OVScanListController::kListMerchantTag, true, true},
        {"Prime Template", OVScanListController::kListMerchantTag, false, true},
        {"Prime Template", OVScanListController::kListFBATag, true, false},
        {"Prime Template", OVScanListController::kListSTATag, true, false},
    };
    fx.sandbox.setShippingTemplates(kUS, {{"tmpl-1", "Migrated Template"}, {"tmpl-2", "Two Day"}});
    addRow(1, "SBX-T1");
    saveStore();
    OVScanListController& w = openQuiet();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.setting + "\" tag " + std::to_string(c.tag));
        QFile::remove(ProductTypeAPI::getShippingGroupFile());  // no cached templates
        fx.sandbox.clearRequests();
        const size_t before = alerts.count();
        store({{"ShippingTemplate", c.setting}});
        alerts.answer(kAlertSecondButton);  // the confirmation, when asked, is declined
        w.listingButtonClick(c.tag);
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(fx.sandbox.requestCount(kDefinitions) > 0, c.asksTemplates);
        if (c.passes) {
            EXPECT_EQ(alerts.last().message, c.tag == OVScanListController::kListMerchantTag ? kAskMF : kAskFBA);
        } else {
            EXPECT_EQ(alerts.last().message,
                      "The shipping template 'Prime Template' is not valid.\nPlease select a value from the list.");
            EXPECT_EQ(alerts.last().windowTitle, "Invalid Shipping Template");
            EXPECT_TRUE(alerts.last().warning);
        }
        EXPECT_TRUE(nothingStarted());
    }

    // Templates that cannot be had count as no match.
    QFile::remove(ProductTypeAPI::getShippingGroupFile());
    fx.sandbox.injectFault({SandboxFault::Kind::ServerError, 20, kDefinitions, 500});
    store({{"ShippingTemplate", "Migrated Template"}});
    const qsizetype before = alertTexts().size();
    w.listingButtonClick(OVScanListController::kListMerchantTag);
    const QStringList after = alertTexts().mid(before);
    EXPECT_TRUE(after.contains("The shipping template 'Migrated Template' is not valid.\nPlease select a value from the list."))
        << after.join(" | ").toStdString();
    EXPECT_FALSE(after.contains(kAskMF));
    EXPECT_TRUE(nothingStarted());
}

TEST_F(ListingSubmission, AConditionTheFeedDoesNotKnowStopsBeforeTheQuestion) {
    addRow(1, "SBX-C1");
    addRow(2, "SBX-C2", "Mint");
    saveStore();
    OVScanListController& w = openQuiet();
    w.listingButtonClick(OVScanListController::kListFBATag);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "Unknown condition Mint for SKU SBX-C2");
    EXPECT_TRUE(nothingStarted());
}

TEST_F(ListingSubmission, TheQuestionNamesTheKindAndDecliningChangesNothing) {
    struct Case {
        int tag;
        const char* fbaMode;
        QString question;
    };
    const Case cases[] = {
        {OVScanListController::kListSTATag, "1", kAskSTA},
        {OVScanListController::kListSTATag, "0", kAskFBA},
        {OVScanListController::kListFBATag, "1", kAskFBA},
        {OVScanListController::kListFBATag, "0", kAskFBA},
        {OVScanListController::kListMerchantTag, "1", kAskMF},
        {0, "0", kAskMF},
    };
    addRow(1, "SBX-Q1");
    addRow(2, "SBX-Q2");
    saveStore();
    OVScanListController& w = openQuiet();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tag) + " FBA mode " + c.fbaMode);
        store({{"UseFBAMode", c.fbaMode}});
        w.controlListFunctions();
        const size_t before = alerts.count();
        alerts.answer(kAlertSecondButton);
        w.listingButtonClick(c.tag);
        ASSERT_EQ(alerts.count(), before + 1);
        const AlertRequest asked = alerts.last();
        EXPECT_EQ(asked.message, c.question);
        EXPECT_EQ(asked.buttons, (QStringList{"YES", "NO"}));
        EXPECT_FALSE(asked.warning);
        // Declined: the rows, the store and the screen as they were.
        EXPECT_TRUE(nothingStarted());
        EXPECT_EQ(rows().size(), 2);
        EXPECT_EQ(w.scanListArrayController->rowCount(), 2);
        EXPECT_FALSE(context()->hasChanges());
        EXPECT_TRUE(w.findChild<QFrame*>("boxInprogress")->isHidden());
    }
    EXPECT_TRUE(feedSkus().isEmpty());
    EXPECT_TRUE(sentFiles().isEmpty());
}

// ---------------------------------------------------------------- the whole listing

TEST_F(ListingSubmission, ScannedCodesAreListedRecordedEmptiedAndThenWatchedUntilListed) {
    store({{"UseFBAMode", "1"}});
    OVScanListController& w = openQuiet();
    ASSERT_TRUE(w.isScanLabelMode());
    for (const char* code : {"0306406152", "9781843560289", "1843560291"}) scan(QString::fromLatin1(code));
    ASSERT_EQ(rows().size(), 3);
    QStringList skus;
    for (ScanListObject* row : rows()) skus << row->mSKU();
    skus.sort();
    ASSERT_EQ(alerts.count(), 0u);

    // The default Amazon entry of FBA mode: listed and then a workflow.
    ASSERT_EQ(OVScanListController::menuTag(w.findChild<QAction*>(MainScreenCommands::ListingMenuFBA)), 300);
    listWith(w.findChild<QAction*>(MainScreenCommands::ListingMenuFBA));
    ASSERT_TRUE(listingEnded());

    // Asked, sent, told.
    ASSERT_EQ(alertTexts(), (QStringList{kAskSTA, kComplete}));
    EXPECT_EQ(alerts.last().windowTitle, "OK");
    EXPECT_FALSE(alerts.last().warning);
    EXPECT_EQ(feedsCreated(), 1);
    EXPECT_EQ(lastFeedChannels(), (QStringList{"AMAZON_NA", "AMAZON_NA", "AMAZON_NA"}));

    // The grid and the store are empty, and the screen is free again.
    EXPECT_EQ(w.scanListArrayController->rowCount(), 0);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_FALSE(busy());
    EXPECT_TRUE(w.findChild<QPushButton*>("cmdListProduct")->isEnabled());
    EXPECT_TRUE(w.findChild<QFrame*>("boxInprogress")->isHidden());
    EXPECT_FALSE(w.mIsProcessing.load());
    EXPECT_TRUE(w.mPreviousProcessOK.load());
    EXPECT_EQ(w.findChild<QLabel*>("lblCurrentProcessStatus")->text(), "DONE");

    // The feed record names the sent-list file, which holds the three rows.
    const QList<Feed*> recorded = feeds();
    ASSERT_EQ(recorded.size(), 1);
    Feed* feed = recorded.first();
    EXPECT_EQ(feed->feedtype(), "List Fulfilled by Amazon");
    EXPECT_EQ(feed->skucount(), 3);
    const QStringList sent = sentFiles();
    ASSERT_EQ(sent.size(), 1);
    const QString date = QLocale::c().toString(Clock::instance().now().toLocalTime(), QStringLiteral("yyyy-MM-dd"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^sent-%1 \\d\\d:\\d\\d:\\d\\d GMT[-+:0-9]*_3\\.txt$").arg(date))
                    .match(sent.first())
                    .hasMatch())
        << sent.first().toStdString();
    EXPECT_EQ(feed->listfile(), sent.first());
    QFile file(Paths::dataFolder() + QLatin1Char('/') + sent.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("#\tMSKU\tTitle"));
    // The feed file itself is gone after its success.
    EXPECT_TRUE(QDir(Paths::dataFolder()).entryList({QStringLiteral("20*.txt")}, QDir::Files).isEmpty());

    // One FeedSKU per sent row, not looked up yet.
    QStringList recordedSkus;
    for (FeedSKU* row : feedSkus()) {
        recordedSkus << row->sku();
        EXPECT_EQ(row->feedid(), feed->batchid());
        EXPECT_TRUE(row->isNull("lastupdate"));
    }
    EXPECT_EQ(recordedSkus, skus);

    // The emptied list is what the store holds.
    {
        PersistentStore reopened(Paths::dataFolder());
        EXPECT_EQ(reopened.mainContext()->count(ScanListObject::fetchRequest()), 0);
        EXPECT_EQ(reopened.mainContext()->count(FeedSKU::fetchRequest()), 3);
    }

    // The watcher starts with the screen's background jobs and finds the
    // SKUs once the marketplace has made their listings: not at its first
    // look, while the marketplace is still at work on them, but at the next.
    const QString feedId = feed->batchid();
    auto allListed = [&] {
        const QList<FeedSKU*> rows = feedSkus();
        return std::all_of(rows.begin(), rows.end(), [](FeedSKU* r) { return r->isdone(); });
    };
    ASSERT_TRUE(watcherLooksAgain(0));
    EXPECT_FALSE(allListed());
    int looks = 1;
    while (!allListed() && looks < 8) {
        ASSERT_TRUE(watcherLooksAgain(OVScanListController::kWatcherRecheckSeconds + 1)) << "look " << looks;
        ++looks;
    }
    ASSERT_TRUE(allListed());
    EXPECT_EQ(looks, 2);
    for (FeedSKU* row : feedSkus()) {
        EXPECT_EQ(row->errors(), "");
        EXPECT_EQ(row->asin().isEmpty(), false);
    }
    Feed* watched = context()->fetchObjects<Feed>(
        Feed::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), feedId))).value(0);
    ASSERT_TRUE(watched);
    EXPECT_EQ(watched->readycount(), 3);
    EXPECT_EQ(watched->failedcount(), 0);
    EXPECT_EQ(alerts.count(), 2u);
}

TEST_F(ListingSubmission, ARefusedFeedKeepsEveryRowShowsTwoAlertsAndTheListCanBeSentAgain) {
    store({{"ShowFulfilledByAmazon", "1"}});
    OVScanListController& w = openQuiet();
    for (const char* code : {"0306406152", "9781843560289"}) scan(QString::fromLatin1(code));
    ASSERT_EQ(rows().size(), 2);
    fx.sandbox.endNextFeed(QStringLiteral("FATAL"), 1);

    listWith(w.findChild<QAction*>(MainScreenCommands::ListingMenuFBA));
    ASSERT_TRUE(listingEnded());
    ASSERT_EQ(alertTexts(), (QStringList{kAskFBA, "The marketplace did not accept the feed (FATAL)",
                                         "Data was not sent to Amazon"}));
    const auto shown = alerts.shown();
    EXPECT_EQ(shown[1].request.windowTitle, "Sending Data");
    EXPECT_EQ(shown[2].request.windowTitle, "Failed Sending Data");
    EXPECT_TRUE(shown[1].request.warning && shown[2].request.warning);
    EXPECT_TRUE(shown[1].onGuiThread && shown[2].onGuiThread);
    // The list is as it was, the screen free, nothing recorded for the watcher.
    EXPECT_EQ(rows().size(), 2);
    EXPECT_EQ(w.scanListArrayController->rowCount(), 2);
    EXPECT_FALSE(w.mPreviousProcessOK.load());
    EXPECT_FALSE(w.mIsProcessing.load());
    EXPECT_FALSE(busy());
    EXPECT_TRUE(w.findChild<QPushButton*>("cmdListProduct")->isEnabled());
    EXPECT_TRUE(feedSkus().isEmpty());
    EXPECT_TRUE(sentFiles().isEmpty());
    // The refused feed is still on record, and its file kept for a resend.
    ASSERT_EQ(feeds().size(), 1);
    EXPECT_EQ(feeds().first()->listfile(), "");
    EXPECT_EQ(QDir(Paths::dataFolder()).entryList({QStringLiteral("20*.txt")}, QDir::Files).size(), 1);

    // The List button works again, and this time the feed is accepted.
    listWith(w.findChild<QAction*>(MainScreenCommands::ListingMenuFBA));
    ASSERT_TRUE(listingEnded());
    EXPECT_EQ(alerts.last().message, kComplete);
    EXPECT_EQ(feedsCreated(), 2);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(feedSkus().size(), 2);
    EXPECT_EQ(sentFiles().size(), 1);
}

// The marketplace takes the feed but SQLite refuses its record: the store's
// error is shown, and the list and the feed file stay (nothing would be left
// of them here otherwise); once the store takes writes the list goes out.
TEST_F(ListingSubmission, AFeedWhoseRecordTheStoreRefusesKeepsTheListAndItsFile) {
    store({{"ShowFulfilledByAmazon", "1"}});
    OVScanListController& w = openQuiet();
    for (const char* code : {"0306406152", "9781843560289"}) scan(QString::fromLatin1(code));
    ASSERT_EQ(rows().size(), 2);
    {
        const StoreWritesRefused refused(QStringLiteral("Feed"));
        listWith(w.findChild<QAction*>(MainScreenCommands::ListingMenuFBA));
        ASSERT_TRUE(listingEnded());
    }
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_EQ(alerts.shown()[0].request.message, kAskFBA);
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_FALSE(alertTexts().contains("Data was not sent to Amazon"));
    EXPECT_FALSE(alertTexts().contains(kComplete));
    EXPECT_EQ(feedsCreated(), 1);
    EXPECT_TRUE(feeds().isEmpty());
    EXPECT_EQ(rows().size(), 2);
    EXPECT_EQ(w.scanListArrayController->rowCount(), 2);
    EXPECT_FALSE(busy());
    EXPECT_TRUE(feedSkus().isEmpty());
    EXPECT_TRUE(sentFiles().isEmpty());
    EXPECT_EQ(QDir(Paths::dataFolder()).entryList({QStringLiteral("20*.txt")}, QDir::Files).size(), 1);

    listWith(w.findChild<QAction*>(MainScreenCommands::ListingMenuFBA));
    ASSERT_TRUE(listingEnded());
    EXPECT_EQ(alerts.last().message, kComplete);
    EXPECT_EQ(feeds().size(), 1);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(feedSkus().size(), 2);
}

TEST_F(ListingSubmission, AMerchantListingRecordsNoFeedSkusAndSendsOnTheMerchantChannel) {
    OVScanListController& w = openQuiet();
    ASSERT_FALSE(w.findChild<QAction*>(MainScreenCommands::ListingMenuFBA)->isVisible());
    for (const char* code : {"0306406152", "9781843560289", "1843560291"}) scan(QString::fromLatin1(code));
    ASSERT_EQ(rows().size(), 3);

    listWith(w.findChild<QAction*>(MainScreenCommands::ListingMenuFBM));
    ASSERT_TRUE(listingEnded());
    ASSERT_EQ(alertTexts(), (QStringList{kAskMF, kComplete}));
    EXPECT_EQ(lastFeedChannels(), (QStringList{"DEFAULT", "DEFAULT", "DEFAULT"}));
    ASSERT_EQ(feeds().size(), 1);
    EXPECT_EQ(feeds().first()->feedtype(), "List Fulfilled by Merchant");
    EXPECT_EQ(feeds().first()->skucount(), 3);
    EXPECT_FALSE(feeds().first()->listfile().isEmpty());
    EXPECT_TRUE(feedSkus().isEmpty());
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(sentFiles().size(), 1);
}

TEST_F(ListingSubmission, InputHeldInAnotherWindowsBeepForTheScreenWhileItListsIsHandledAsTheBusyScreenHandlesIt) {
    addRow(1, "SBX-B1");
    saveStore();
    OVScanListController& w = openQuiet();
    QTest::mouseClick(field(), Qt::LeftButton);
    // The marketplace takes its time to create the feed: the listing runs
    // on its own queue and the screen is busy, waiting on nothing.
    fx.sandbox.injectFault({SandboxFault::Kind::Delay, 1, kFeeds, 200, 4000});
    w.listingButtonClick(OVScanListController::kListFBATag);
    ASSERT_TRUE(busy());
    // Meanwhile the seller works in another window, which beeps; in its
    // second the seller types on the main screen.
    QWidget other;
    other.setObjectName(QStringLiteral("otherWindow"));
    other.resize(300, 200);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    auto* condition = w.findChild<QComboBox*>(QStringLiteral("cboCondition"));
    InsideWaits inside;
    inside.at(InsideWaits::Kind::Hold, 1, [&] { typeThrough(w.windowHandle(), QStringLiteral("B0LATE0001")); });
    Utilities::playSoundOK();
    // The hold has ended and the listing still runs: the busy screen took
    // its keys as it takes keys while busy (its disabled field none), with
    // nothing left waiting for the listing's end.
    ASSERT_TRUE(waitFor([&] { return InputHold::pendingEvents() == 0; }, 3000));
    EXPECT_TRUE(busy());
    // A click on it now acts at once, while it lists.
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, condition->mapTo(&w, condition->rect().center()));
    EXPECT_TRUE(busy());
    EXPECT_TRUE(condition->view()->isVisible());
    condition->hidePopup();

    ASSERT_TRUE(listingEnded());
    EXPECT_FALSE(busy());
    // The keys typed while it was busy never reach the freed field.
    settle();
    EXPECT_TRUE(field()->text().isEmpty());
}

TEST_F(ListingSubmission, TheScreenStaysDrawnButLockedWhileTheFeedIsSent) {
    addRow(1, "SBX-B1");
    addRow(2, "SBX-B2");
    saveStore();
    OVScanListController& w = openQuiet();
    // The marketplace takes its time to create the feed.
    fx.sandbox.injectFault({SandboxFault::Kind::Delay, 1, kFeeds, 200, 800});

    w.listingButtonClick(OVScanListController::kListFBATag);
    // Back at once: the submission runs on its own queue.
    EXPECT_TRUE(w.mIsProcessing.load());
    EXPECT_FALSE(w.mPreviousProcessOK.load());
    EXPECT_TRUE(busy());
    EXPECT_FALSE(w.findChild<QPushButton*>("cmdListProduct")->isEnabled());
    EXPECT_FALSE(w.findChild<QFrame*>("boxInprogress")->isHidden());
    ASSERT_TRUE(waitFor([&] { return w.findChild<QLabel*>("lblCurrentProcessStatus")->text() == "Waiting for Amazon to upload file ..."; }));
    // A second listing cannot start meanwhile, not even from the menu bar.
    w.listingButtonClick(OVScanListController::kListMerchantTag);
    EXPECT_EQ(w.listingsStarted(), 1);
    EXPECT_EQ(alerts.count(), 1u);

    ASSERT_TRUE(listingEnded());
    EXPECT_EQ(alerts.last().message, kComplete);
    EXPECT_EQ(feedsCreated(), 1);
    EXPECT_FALSE(busy());
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(ListingSubmission, OnAEuropeanMarketplaceTheNumberWarningComesFirstUntilTheSellerTicksItsBox) {
    // A German account, the warning not acknowledged yet.
    auto account = std::make_shared<CredentialData>();
    account->sellerid = fx.sandbox.sellerId();
    account->marketplaceid = QStringLiteral("A1PA6795UKMFR9");
    account->refresh_token = fx.sandbox.issueRefreshToken();
    account->access_token = fx.sandbox.issueAccessToken(3600);
    account->totenExpireDateUTC = clock->now().addSecs(3600);
    ASSERT_TRUE(SPAPIUpgrade::Save(account));
    fx.selectMarketplace(QStringLiteral("AMAZON.DE"), fx.sandbox.sellerId());
    store({{"NumericEUWarning", "0"}});
    addRow(1, "SBX-EU1");
    saveStore();
    OVScanListController& w = openQuiet();
    ASSERT_FALSE(OVScanListController::isEUNumberWarningAcknowledged());

    int feedsWhenWarned = -1;
    bool queueWaiting = false;
    auto closeWarning = [&](bool tick) {
        return [&, tick](QDialog& d) {
            feedsWhenWarned = feedsCreated();
            queueWaiting = w.mIsProcessing.load() && !w.mPreviousProcessOK.load();
            d.findChild<QCheckBox*>(QStringLiteral("chkDoNotShow"))->setChecked(tick);
            d.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        };
    };
    // Closed without the tick: the listing goes on, and the next one warns again.
    modal.then(closeWarning(false));
    w.listingButtonClick(OVScanListController::kListFBATag);
    ASSERT_TRUE(listingEnded());
    ASSERT_EQ(modal.opened(), std::vector<QString>{"WarningNumericNumberEU"});
    EXPECT_EQ(feedsWhenWarned, 0);
    EXPECT_TRUE(queueWaiting);
    EXPECT_EQ(feedsCreated(), 1);
    EXPECT_EQ(alerts.last().message, kComplete);
    // The channel of the marketplace.
    EXPECT_EQ(lastFeedChannels().value(0), "AMAZON_EU");

    addRow(1, "SBX-EU2");
    saveStore();
    modal.then(closeWarning(true));
    w.listingButtonClick(OVScanListController::kListFBATag);
    ASSERT_TRUE(listingEnded());
    EXPECT_EQ(modal.opened().size(), 2u);
    EXPECT_EQ(feedsCreated(), 2);

    // Ticked: no more warnings.
    addRow(1, "SBX-EU3");
    saveStore();
    w.listingButtonClick(OVScanListController::kListFBATag);
    ASSERT_TRUE(listingEnded());
    EXPECT_EQ(modal.opened().size(), 2u);
    EXPECT_EQ(feedsCreated(), 3);
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(ListingSubmission, AFeedNobodyPollsStillEndsAndMakesItsListingsTwoMinutesLater) {
    addRow(1, "SBX-UNPOLLED");
    saveStore();
    OVScanListController& w = openQuiet();
    w.listingButtonClick(OVScanListController::kListMerchantTag);
    ASSERT_TRUE(listingEnded());
    ASSERT_EQ(feeds().size(), 1);
    const QString feedId = feeds().first()->batchid();
    // The submission stopped polling once the feed was queued.
    EXPECT_EQ(feeds().first()->status(), "IN_QUEUE");

    auto search = [] {
        return Dispatch::runWaiting<int>([] {
            const auto page = ListingAPI::InitUsingDefaultAccount().searchListingsItemByIdentifier_nextToken_Idenditifer_isStock(
                QStringLiteral("SBX-UNPOLLED"), QString(), QStringLiteral("SKU"), true);
            return page ? int(page->items.size()) : -1;
        });
    };
    auto status = [&] {
        return Dispatch::runWaiting<QString>([&] {
            const auto reply = FeedAPI::InitUsingDefaultAccount().getFeed(feedId);
            return reply && reply->processingStatus ? *reply->processingStatus : QString();
        });
    };
    // Within two minutes the marketplace is still at work: no listing is made.
    clock->setNow(clock->now().addSecs(100));
    EXPECT_EQ(search(), 0);
    EXPECT_EQ(search(), 0);
    EXPECT_EQ(search(), 0);
    // Later it has ended and made the listing, which the first search after shows.
    clock->setNow(clock->now().addSecs(30));
    EXPECT_EQ(search(), 1);
    EXPECT_EQ(status(), "DONE");
}

// ---------------------------------------------------------------- a listing written down before its feed

TEST_F(ListingSubmission, TheListingIsWrittenDownBeforeItsFeedAndItsFeedIdBeforeAnyPoll) {
    addRow(1, "SBX-W1");
    addRow(2, "SBX-W2");
    saveStore();
    OVScanListController& w = openQuiet();
    // The create-feed request and the first poll are each held a while.
    fx.sandbox.injectFault({SandboxFault::Kind::Delay, 1, kFeeds, 200, 1500});
    fx.sandbox.injectFault({SandboxFault::Kind::Delay, 1, kFeeds + QLatin1Char('/'), 200, 1500});
    const QDateTime before = clock->now();
    w.listingButtonClick(OVScanListController::kListFBATag);
    auto arrived = [&](const char* method, const QString& prefix) {
        return waitFor([&] {
            for (const SandboxRequest& r : fx.sandbox.arrivals(prefix)) {
                if (r.method == QLatin1String(method)) return true;
            }
            return false;
        });
    };
    auto written = [&] { return context()->fetchObjects<ListingSend>(ListingSend::fetchRequest()); };
    // While the create-feed request is out: the rows, the feed type and the send moment.
    ASSERT_TRUE(arrived("POST", kFeeds));
    ASSERT_EQ(written().size(), 1);
    EXPECT_EQ(written().first()->skus(), "SBX-W1\nSBX-W2");
    EXPECT_EQ(written().first()->feedtype(), "JSON_LISTINGS_FEED");
    EXPECT_EQ(written().first()->mytype(), "FBA");
    EXPECT_GE(written().first()->sentat(), before);
    EXPECT_EQ(written().first()->feedid(), "");
    EXPECT_EQ(feeds().size(), 0);
    // While the first poll is out: the feed id the reply named.
    ASSERT_TRUE(arrived("GET", kFeeds + QLatin1Char('/')));
    ASSERT_EQ(written().size(), 1);
    const QString feedId = written().first()->feedid();
    EXPECT_FALSE(feedId.isEmpty());
    // Completed: the record left with the rows.
    ASSERT_TRUE(listingEnded());
    ASSERT_EQ(feeds().size(), 1);
    EXPECT_EQ(feeds().first()->batchid(), feedId);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(written().isEmpty());
    EXPECT_EQ(alerts.last().message, kComplete);
}

TEST_F(ListingSubmission, ACreateFeedWithoutAReplyIsLookedForAmongTheFeedsAndNeverSentAgain) {
    struct Case {
        const char* name;
        SandboxFault fault;
        bool made;  // the marketplace made the feed
    };
    const Case cases[] = {
        {"the reply is lost after the feed was made", {SandboxFault::Kind::DropConnection, 1, kFeeds}, true},
        {"a server error, nothing made", {SandboxFault::Kind::ServerError, 1, kFeeds, 503}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* entity : {"ScanListObject", "Feed", "FeedSKU", "ListingSend"}) {
            for (StoreObject* o : context()->fetch(FetchRequest(QString::fromLatin1(entity)))) context()->deleteObject(o);
        }
        addRow(1, "SBX-L1");
        addRow(2, "SBX-L2");
        saveStore();
        // Each case's listing leaves well after the feed of the one before.
        clock->setNow(clock->now().addSecs(120));
        OVScanListController& w = screen ? *screen : openQuiet();
        const int before = feedsCreated();
        const size_t alertsBefore = alerts.count();
        fx.sandbox.injectFault(c.fault);
        w.listingButtonClick(OVScanListController::kListFBATag);
        ASSERT_TRUE(listingEnded());
        settle();
        // One create-feed request, whatever its reply.
        EXPECT_EQ(feedsCreated(), before + 1);
        EXPECT_TRUE(context()->fetchObjects<ListingSend>(ListingSend::fetchRequest()).isEmpty());
        if (c.made) {
            // The feed found is the listing's: followed as any accepted feed.
            ASSERT_EQ(feeds().size(), 1);
            EXPECT_EQ(feedSkus().size(), 2);
            EXPECT_TRUE(rows().isEmpty());
            EXPECT_EQ(alerts.last().message, kComplete);
            // Its feed file went, as after any accepted feed.
            EXPECT_TRUE(QDir(Paths::dataFolder()).entryList({QStringLiteral("20*.txt")}, QDir::Files).isEmpty());
        } else {
            EXPECT_EQ(feeds().size(), 0);
            EXPECT_EQ(rows().size(), 2);
            ASSERT_GE(alerts.count(), alertsBefore + 2);
            EXPECT_EQ(alerts.last().message, "Data was not sent to Amazon");
        }
    }
}

TEST_F(ListingSubmission, AFeedAnotherProgramMayHaveMadeIsPutToTheSellerAndNeverTakenSilently) {
    struct Case {
        const char* name;
        long long answer;
        bool taken;
    };
    const Case cases[] = {{"taken by the seller", 1000, true}, {"not taken", 1001, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* entity : {"ScanListObject", "Feed", "FeedSKU", "ListingSend"}) {
            for (StoreObject* o : context()->fetch(FetchRequest(QString::fromLatin1(entity)))) context()->deleteObject(o);
        }
        addRow(1, "SBX-U1");
        addRow(2, "SBX-U2");
        saveStore();
        clock->setNow(clock->now().addSecs(600));
        // Another program of the seller's lists at the same moment.
        const QString other = sendListingsFeedDirectly();
        ASSERT_FALSE(other.isEmpty());
        OVScanListController& w = screen ? *screen : openQuiet();
        const int before = feedsCreated();
        const size_t alertsBefore = alerts.count();
        // The create-feed reply is lost after the feed was made: two feeds
        // of the type since the send, either may be the listing's.
        fx.sandbox.injectFault({SandboxFault::Kind::DropConnection, 1, kFeeds});
        alerts.answer(1000);  // the listing is confirmed
        alerts.answer(c.answer);
        w.listingButtonClick(OVScanListController::kListFBATag);
        ASSERT_TRUE(listingEnded());
        settle();
        EXPECT_EQ(feedsCreated(), before + 1);
        ASSERT_GT(alerts.count(), alertsBefore + 1);
        const AlertRequest asked = alerts.shown().at(alertsBefore + 1).request;
        EXPECT_TRUE(asked.message.startsWith(QStringLiteral("Amazon lists a listings feed ("))) << asked.message.toStdString();
        EXPECT_EQ(asked.windowTitle, QStringLiteral("Listing Feed Found"));
        EXPECT_TRUE(context()->fetchObjects<ListingSend>(ListingSend::fetchRequest()).isEmpty());
        if (c.taken) {
            ASSERT_EQ(feeds().size(), 1);
            EXPECT_NE(feeds().first()->batchid(), other);
            EXPECT_EQ(feedSkus().size(), 2);
            EXPECT_TRUE(rows().isEmpty());
            EXPECT_EQ(alerts.last().message, kComplete);
        } else {
            EXPECT_EQ(feeds().size(), 0);
            EXPECT_EQ(rows().size(), 2);
            EXPECT_NE(alerts.last().message, kComplete);
        }
    }
}

TEST_F(ListingSubmission, AFeedFoundAtStartUpIsFollowedAsAnySentFeedOfItsKind) {
    struct Case {
        const char* mytype;
        bool isFBA;
        bool fbaMode;  // the workflow listing hands its feed on to the feed-status window
        const char* displayName;
        int feedSkus;
    };
    const Case cases[] = {
        {"FBA", true, false, "List Fulfilled by Amazon", 2},
        {"STA", true, true, "List Fulfilled by Amazon", 2},
        {"MF", false, false, "List Fulfilled by Merchant", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mytype);
        for (const char* entity : {"ScanListObject", "Feed", "FeedSKU", "ListingSend"}) {
            for (StoreObject* o : context()->fetch(FetchRequest(QString::fromLatin1(entity)))) context()->deleteObject(o);
        }
        addRow(1, "SBX-F1");
        addRow(2, "SBX-F2");
        addRow(3, "SBX-LATER");  // scanned after the listing: not part of it
        saveStore();
        store({{"UseFBAMode", c.fbaMode ? "1" : "0"}});
        clock->setNow(clock->now().addSecs(600));
        // A listing of the first two rows was written down and its feed made;
        // the program stopped before any reply was read.
        ListingSendRecord send;
        send.listingId = ListingSends::newListingId();
        send.sentAt = clock->now();
        send.feedType = QStringLiteral("JSON_LISTINGS_FEED");
        send.displayName = QString::fromLatin1(c.displayName);
        send.mytype = QString::fromLatin1(c.mytype);
        send.isFBA = c.isFBA;
        send.isSTA = send.mytype == QLatin1String("STA");
        send.skus = QStringList{"SBX-F1", "SBX-F2"};
        send.skucount = 2;
        send.items = 2;
        QString error;
        ASSERT_TRUE(ListingSends::write(send, &error)) << error.toStdString();
        const QString feedId = sendListingsFeedDirectly();
        ASSERT_FALSE(feedId.isEmpty());
        const int created = feedsCreated();
        QString handedOff;
        MainScreenServices::shared().openFeedStatus = [&](OVScanListController&, const QString& id) -> QWidget* {
            handedOff = id;
            return nullptr;
        };
        const size_t alertsBefore = alerts.count();

        openQuiet();
        ASSERT_TRUE(listingEnded());
        settle();
        // Nothing sent again; the feed recorded for the listing manager, its
        // SKUs for the watcher, its rows (and only they) off the list.
        EXPECT_EQ(feedsCreated(), created);
        ASSERT_EQ(feeds().size(), 1);
        EXPECT_EQ(feeds().first()->batchid(), feedId);
        EXPECT_EQ(feeds().first()->feedtype(), c.displayName);
        EXPECT_EQ(feeds().first()->skucount(), 2);
        EXPECT_EQ(feedSkus().size(), c.feedSkus);
        ASSERT_EQ(rows().size(), 1);
        EXPECT_EQ(rows().first()->mSKU(), "SBX-LATER");
        EXPECT_EQ(context()->count(ListingSend::fetchRequest()), 0);
        EXPECT_EQ(sentFiles().size(), 1);
        if (c.fbaMode) {
            EXPECT_EQ(handedOff, feedId);
            EXPECT_EQ(alerts.count(), alertsBefore);
        } else {
            EXPECT_TRUE(handedOff.isEmpty());
            ASSERT_EQ(alerts.count(), alertsBefore + 1);
            EXPECT_EQ(alerts.last().message, kComplete);
        }
        MainScreenServices::shared().openFeedStatus = nullptr;
        QDir data(Paths::dataFolder());
        for (const QString& name : data.entryList({QStringLiteral("sent-*")}, QDir::Files)) data.remove(name);
    }
}

TEST_F(ListingSubmission, AListingLeftWrittenDownIsSettledBeforeAnythingIsSentAgain) {
    addRow(1, "SBX-S1");
    addRow(2, "SBX-S2");
    saveStore();
    // A listing written down by an earlier run that never saw its end.
    ListingSendRecord send;
    send.listingId = ListingSends::newListingId();
    send.sentAt = clock->now().addSecs(-60);
    send.feedType = QStringLiteral("JSON_LISTINGS_FEED");
    send.displayName = QStringLiteral("List Fulfilled by Amazon");
    send.mytype = QStringLiteral("FBA");
    send.isFBA = true;
    send.skus = QStringList{"SBX-S1", "SBX-S2"};
    send.skucount = 2;
    send.items = 2;
    QString error;
    ASSERT_TRUE(ListingSends::write(send, &error)) << error.toStdString();

    // The marketplace cannot be asked at the start: the seller is told, and
    // the listing stays written down with its rows.
    fx.sandbox.failNext(2, 503, kFeeds);
    OVScanListController& w = openQuiet();
    ASSERT_TRUE(listingEnded());
    settle();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(alerts.last().message.startsWith(
        QStringLiteral("Orvanta could not learn from Amazon whether the listing of 2 item(s) sent on ")))
        << alerts.last().message.toStdString();
    EXPECT_EQ(alerts.last().windowTitle, "Listing Not Settled");
    EXPECT_EQ(rows().size(), 2);
    EXPECT_EQ(context()->count(ListingSend::fetchRequest()), 1);

    // List asks the marketplace first, and sends nothing: no feed was made.
    w.listingButtonClick(OVScanListController::kListFBATag);
    ASSERT_TRUE(listingEnded());
    settle();
    EXPECT_EQ(feedsCreated(), 0);
    EXPECT_TRUE(alerts.last().message.endsWith(
        QStringLiteral(" did not reach Amazon: no feed was made. The items are still in your list; list them again "
                       "when you are ready.")))
        << alerts.last().message.toStdString();
    EXPECT_EQ(alerts.last().windowTitle, "Listing Not Sent");
    EXPECT_EQ(rows().size(), 2);
    EXPECT_EQ(context()->count(ListingSend::fetchRequest()), 0);

    // The seller's next List sends them, once.
    w.listingButtonClick(OVScanListController::kListFBATag);
    ASSERT_TRUE(listingEnded());
    EXPECT_EQ(feedsCreated(), 1);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(alerts.last().message, kComplete);
}

// A listing settled without a feed of its own (none was made, or the seller
// did not take the one found) whose record the store will not let go: the
// seller is told, the record stays as stored (nothing of the failed removal
// waits to spoil the next save), and the next List settles it again before
// anything is sent, once.
TEST_F(ListingSubmission, ASettledListingWhoseRecordCannotBeRemovedIsSaidKeptAndSettledAgainWithoutASecondSend) {
    struct Case {
        const char* name;
        ListingSendRecord::Stage stage;
        int otherFeeds;  // feeds of the type made after the send: the seller is asked, and says no
    };
    const Case cases[] = {
        {"its create-feed request never left", ListingSendRecord::Stage::Written, 0},
        {"the seller did not take the feed found", ListingSendRecord::Stage::CreateFeed, 2},
    };
    const QString kNotRemoved = QStringLiteral("Orvanta could not save that the listing of 2 item(s) sent on ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* entity : {"ScanListObject", "Feed", "FeedSKU", "ListingSend"}) {
            for (StoreObject* o : context()->fetch(FetchRequest(QString::fromLatin1(entity)))) context()->deleteObject(o);
        }
        addRow(1, "SBX-R1");
        addRow(2, "SBX-R2");
        saveStore();
        clock->setNow(clock->now().addSecs(600));
        const ListingSendRecord send = fbaListing({"SBX-R1", "SBX-R2"}, clock->now(), c.stage);
        QString error;
        ASSERT_TRUE(ListingSends::write(send, &error)) << error.toStdString();
        for (int i = 0; i < c.otherFeeds; ++i) ASSERT_FALSE(sendListingsFeedDirectly().isEmpty());
        const int created = feedsCreated();
        auto askedAboutAFeed = [&](size_t from) {
            int asked = 0;
            for (size_t i = from; i < alerts.count(); ++i) {
                asked += alerts.shown().at(i).request.windowTitle == QLatin1String("Listing Feed Found");
            }
            return asked;
        };

        size_t from = alerts.count();
        {
            const StoreWritesRefused refused(QStringLiteral("ListingSend"));
            if (c.otherFeeds) alerts.answer(1001);
            if (screen) screen->listingButtonClick(OVScanListController::kListFBATag);
            else openQuiet();
            ASSERT_TRUE(listingEnded());
            settle();
            // Said, once; the record is as it was stored.
            int said = 0;
            for (size_t i = from; i < alerts.count(); ++i) said += alerts.shown().at(i).request.message.startsWith(kNotRemoved);
            EXPECT_EQ(said, 1) << alertTexts().join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(askedAboutAFeed(from), c.otherFeeds ? 1 : 0);
            EXPECT_EQ(ListingSends::standing().size(), 1);
            // The rows' own saves go on while the record's table refuses writes.
            rows().first()->setQuantity(QStringLiteral("3"));
            StoreError rowSave;
            EXPECT_TRUE(context()->save(&rowSave)) << rowSave.toString().toStdString();
        }
        EXPECT_EQ(feedsCreated(), created);
        EXPECT_EQ(rows().size(), 2);

        // List settles it again first and sends nothing; the record goes then.
        from = alerts.count();
        if (c.otherFeeds) alerts.answer(1001);
        screen->listingButtonClick(OVScanListController::kListFBATag);
        ASSERT_TRUE(listingEnded());
        settle();
        EXPECT_EQ(feedsCreated(), created);
        EXPECT_EQ(askedAboutAFeed(from), c.otherFeeds ? 1 : 0);
        EXPECT_EQ(context()->count(ListingSend::fetchRequest()), 0);
        EXPECT_EQ(rows().size(), 2);

        // The seller's next List sends the rows, once.
        screen->listingButtonClick(OVScanListController::kListFBATag);
        ASSERT_TRUE(listingEnded());
        settle();
        EXPECT_EQ(feedsCreated(), created + 1);
        EXPECT_TRUE(rows().isEmpty());
        EXPECT_EQ(alerts.last().message, kComplete);
    }
}

// ---------------------------------------------------------------- typed prices, from the dialog to the feed

TEST_F(ListingSubmission, APriceTypedIntoTheCorrectionDialogGoesOutAsTheAmountItShowed) {
    struct Case {
        const char* name;
        const char* marketplace;  // "DE": a European marketplace
        const char* typed;
        std::optional<double> sent;  // none: refused, nothing sent
        const char* total;           // what the dialog showed
    };
    const Case cases[] = {
        {"a currency sign", "US", "$12.50", 12.5, "12.50"},
        {"thousands separators", "US", "1,299.00", 1299.0, "1299.00"},
        {"a comma on a European marketplace is a thousands separator", "DE", "12,50", 1250.0, "1250.00"},
        {"no amount", "US", "abc", std::nullopt, "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (QLatin1String(c.marketplace) == "DE") {
            auto account = std::make_shared<CredentialData>();
            account->sellerid = fx.sandbox.sellerId();
            account->marketplaceid = QStringLiteral("A1PA6795UKMFR9");
            account->refresh_token = fx.sandbox.issueRefreshToken();
            account->access_token = fx.sandbox.issueAccessToken(3600);
            account->totenExpireDateUTC = clock->now().addSecs(3600);
            ASSERT_TRUE(SPAPIUpgrade::Save(account));
            fx.selectMarketplace(QStringLiteral("AMAZON.DE"), fx.sandbox.sellerId());
        } else {
            connectAccount();
        }
        for (ScanListObject* row : rows()) context()->deleteObject(row);
        // A price below the row's minimum: the dialog opens when the list is sent.
        addRow(1, "SBX-PRICE", "New", "5.00", "10", "2000");
        saveStore();
        OVScanListController& w = screen ? *screen : openQuiet();
        const int feedsBefore = feedsCreated();
        QString shownTotal;
        bool refused = false;
        modal.then([&](QDialog& d) {
            auto* price = d.findChild<QLineEdit*>(QStringLiteral("txtPrice"));
            price->selectAll();
            QTest::keyClicks(price, QString::fromLatin1(c.typed));
            shownTotal = d.findChild<QLabel*>(QStringLiteral("txtTotal"))->text();
            d.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
            refused = d.isVisible();
            if (refused) d.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
        });
        w.listingButtonClick(OVScanListController::kListFBATag);
        ASSERT_TRUE(listingEnded());
        EXPECT_EQ(shownTotal, QString::fromLatin1(c.total));
        if (!c.sent) {
            EXPECT_TRUE(refused);
            EXPECT_EQ(feedsCreated(), feedsBefore);
            ASSERT_EQ(rows().size(), 1);
            EXPECT_EQ(rows().first()->priceTotal(), "5.00");  // the row as it was
            continue;
        }
        EXPECT_FALSE(refused);
        ASSERT_EQ(feedsCreated(), feedsBefore + 1);
        const QJsonObject offer = lastFeedMessages().first().toObject()["attributes"].toObject()["purchasable_offer"]
                                      .toArray().first().toObject();
        EXPECT_EQ(offer["our_price"].toArray().first().toObject()["schedule"].toArray().first().toObject()["value_with_tax"]
                      .toDouble(),
                  *c.sent);
        EXPECT_TRUE(rows().isEmpty());
    }
}

TEST_F(ListingSubmission, AStoredPriceThatCannotBeReadStopsTheListingWithItsSku) {
    addRow(1, "SBX-GOOD");
    addRow(2, "SBX-BAD", "New", "twelve");
    saveStore();
    OVScanListController& w = openQuiet();
    w.listingButtonClick(OVScanListController::kListFBATag);
    EXPECT_EQ(alertTexts(), QStringList{"Invalid price twelve for SKU SBX-BAD"});
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_TRUE(nothingStarted());
    EXPECT_EQ(rows().size(), 2);
}

// ---------------------------------------------------------------- quitting while a listing is sent

namespace {

class QuitDuringListing : public ListingSubmission {
protected:
    void SetUp() override {
        ListingSubmission::SetUp();
        QApplication::setQuitOnLastWindowClosed(false);
        crashLog = Paths::dataFolder() + QStringLiteral("/crash.log");
        QFile::remove(crashLog);
        CrashReporterConfig config;
        config.appVersion = QStringLiteral("13.May.2026");
        config.crashLogPath = crashLog;
        CrashReporter::start(config);
    }
    void TearDown() override {
        TerminationSignal::uninstall();
        ListingSubmission::TearDown();
        CrashReporter::stopForTests();
        QApplication::setQuitOnLastWindowClosed(true);
    }
    QString crashLogText() const {
        QFile file(crashLog);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Two rows, a listing started against a slow feed, and the quit asked
    // while the feed is being created. Answers once the quit decision ran.
    void quitMidListing(const std::function<void()>& quit) {
        addRow(1, "SBX-Q1");
        addRow(2, "SBX-Q2");
        saveStore();
        OVScanListController& w = openQuiet();
        fx.app->setWindow(&w);
        fx.sandbox.injectFault({SandboxFault::Kind::Delay, 1, kFeeds, 200, 1500});
        w.listingButtonClick(OVScanListController::kListFBATag);
        ASSERT_TRUE(waitFor([&] { return w.findChild<QLabel*>("lblCurrentProcessStatus")->text() == "Waiting for Amazon to upload file ..."; }));
        ASSERT_EQ(feeds().size(), 0);
        quit();
        ASSERT_TRUE(waitFor([&] { return !w.isVisible(); }));
    }
    // What the quit left: the listing's final step done, the exit clean.
    void expectListedAndQuitCleanly() {
        EXPECT_EQ(feedsCreated(), 1);
        ASSERT_EQ(feeds().size(), 1);
        EXPECT_EQ(feedSkus().size(), 2);
        EXPECT_EQ(sentFiles().size(), 1);
        EXPECT_TRUE(rows().isEmpty());
        EXPECT_EQ(alerts.last().message, kComplete);
        // The program goes on to exit: the jobs stop, then the exit flag.
        fx.app->applicationWillTerminate();
        EXPECT_TRUE(fx.app->shutdownBackgroundWork(5000));
        screen.reset();
        {
            PersistentStore reopened(Paths::dataFolder());
            EXPECT_EQ(reopened.mainContext()->count(ScanListObject::fetchRequest()), 0);
            EXPECT_EQ(reopened.mainContext()->count(FeedSKU::fetchRequest()), 2);
        }
        EXPECT_FALSE(crashLogText().contains(QStringLiteral("exiting"))) << crashLogText().toStdString();

        // The next start sends nothing again.
        AppState::shared().resetForTests();
        OVScanListController& next = openQuiet();
        EXPECT_EQ(next.scanListArrayController->rowCount(), 0);
        next.listingButtonClick(OVScanListController::kListFBATag);
        EXPECT_EQ(alerts.last().message, "Please enter product to list.");
        EXPECT_EQ(feedsCreated(), 1);
    }

    QString crashLog;
};

}  // namespace

TEST_F(QuitDuringListing, ClosingTheWindowWaitsForTheListingsFinalStep) {
    quitMidListing([&] { screen->close(); });
    expectListedAndQuitCleanly();
}

TEST_F(QuitDuringListing, FileQuitWaitsForTheListingsFinalStep) {
    quitMidListing([&] {
        QAction* quit = screen->findChild<QAction*>(QStringLiteral("quitAction"));
        ASSERT_TRUE(quit);
        quit->trigger();
    });
    expectListedAndQuitCleanly();
}

TEST_F(QuitDuringListing, SigtermGoesThroughTheSameQuitDecision) {
    fx.app->installQuitRequests();
    quitMidListing([] { ::kill(::getpid(), SIGTERM); });
    expectListedAndQuitCleanly();
}

TEST_F(QuitDuringListing, ASecondQuitRequestWhileWaitingChangesNothing) {
    fx.app->installQuitRequests();
    bool asked = false;
    quitMidListing([&] {
        // While the decision waits, the seller closes again and a SIGTERM comes.
        QTimer::singleShot(100, [&] {
            asked = true;
            screen->close();
            ::kill(::getpid(), SIGTERM);
        });
        screen->close();
    });
    EXPECT_TRUE(asked);
    expectListedAndQuitCleanly();
}

// ---------------------------------------------------------------- a real SIGTERM to the program

// The two halves a child program runs over one profile (ORV_TEST_HOME): a
// listing that a SIGTERM interrupts, and the next start. Each writes what it
// saw to "child-result.txt" in that profile.
namespace {

void writeChildResult(const QString& text) {
    QFile file(QDir::home().filePath(QStringLiteral("child-result.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

class QuitChildRestart : public ScanRoadTest {};

}  // namespace

TEST_F(QuitDuringListing, ChildProgramListsUntilSigterm) {
    if (qEnvironmentVariable("ORV_QUIT_CHILD_STEP") != QLatin1String("list")) GTEST_SKIP() << "a child of SigtermToTheProgram";
    fx.app->installQuitRequests();
    addRow(1, "SBX-T1");
    addRow(2, "SBX-T2");
    saveStore();
    OVScanListController& w = openQuiet();
    fx.app->setWindow(&w);
    fx.sandbox.injectFault({SandboxFault::Kind::Delay, 1, kFeeds, 200, 2000});
    w.listingButtonClick(OVScanListController::kListFBATag);
    ASSERT_TRUE(waitFor([&] { return w.findChild<QLabel*>("lblCurrentProcessStatus")->text() == "Waiting for Amazon to upload file ..."; }));
    std::printf("LISTING STARTED\n");
    std::fflush(stdout);
    // The parent's SIGTERM closes the window through the quit decision.
    ASSERT_TRUE(waitFor([&] { return !w.isVisible(); }, 60000));
    fx.app->applicationWillTerminate();
    fx.app->shutdownBackgroundWork(5000);
    writeChildResult(QStringLiteral("feeds=%1 last=%2").arg(feedsCreated()).arg(alerts.last().message));
}

TEST_F(QuitChildRestart, ChildProgramStartsAgain) {
    if (qEnvironmentVariable("ORV_QUIT_CHILD_STEP") != QLatin1String("restart")) GTEST_SKIP() << "a child of SigtermToTheProgram";
    OVScanListController& w = open();
    w.isStartedProcessMissingDimension.store(true);
    const int rowsAtStart = w.scanListArrayController->rowCount();
    w.listingButtonClick(OVScanListController::kListFBATag);
    int feeds = 0;
    for (const SandboxRequest& r : fx.sandbox.requests(kFeeds)) feeds += r.method == QLatin1String("POST");
    writeChildResult(QStringLiteral("feeds=%1 rows=%2 last=%3").arg(feeds).arg(rowsAtStart).arg(alerts.last().message));
}

TEST(QuitDuringListingInAChild, SigtermToTheProgramWaitsForTheListingsFinalStep) {
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/orvanta-child-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    auto runChild = [&](const char* step, const char* filter, bool signal) -> QString {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORV_TEST_HOME"), root.path());
        env.insert(QStringLiteral("ORV_QUIT_CHILD_STEP"), QString::fromLatin1(step));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)});
        EXPECT_TRUE(child.waitForStarted(10000));
        QByteArray output;
        if (signal) {
            QElapsedTimer timer;
            timer.start();
            while (!output.contains("LISTING STARTED") && timer.elapsed() < 120000 && child.state() == QProcess::Running) {
                child.waitForReadyRead(100);
                output += child.readAll();
            }
            EXPECT_TRUE(output.contains("LISTING STARTED")) << output.toStdString();
            ::kill(pid_t(child.processId()), SIGTERM);
        }
        EXPECT_TRUE(child.waitForFinished(180000));
        output += child.readAll();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        QFile result(root.filePath(QStringLiteral("child-result.txt")));
        return result.open(QIODevice::ReadOnly) ? QString::fromUtf8(result.readAll()) : QString();
    };

    const QString first = runChild("list", "QuitDuringListing.ChildProgramListsUntilSigterm", true);
    EXPECT_EQ(first, QStringLiteral("feeds=1 last=") + kComplete);
    // What the profile holds after the SIGTERM: the feed, its FeedSKU rows,
    // the sent-list file, and no rows left to send.
    const QString data = root.filePath(QStringLiteral(".local/share/com.Nimbrel.Orvanta"));
    {
        PersistentStore store(data);
        EXPECT_EQ(store.mainContext()->count(Feed::fetchRequest()), 1);
        EXPECT_EQ(store.mainContext()->count(FeedSKU::fetchRequest()), 2);
        EXPECT_EQ(store.mainContext()->count(ScanListObject::fetchRequest()), 0);
    }
    EXPECT_EQ(QDir(data).entryList({QStringLiteral("sent-*")}, QDir::Files).size(), 1);
    QFile crash(data + QStringLiteral("/crash.log"));
    if (crash.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(crash.readAll().contains("exiting"));
    }

    // The next start sends nothing.
    const QString second = runChild("restart", "QuitChildRestart.ChildProgramStartsAgain", false);
    EXPECT_EQ(second, QStringLiteral("feeds=0 rows=0 last=Please enter product to list."));
}
