#pragma once
// The road of one scan in a test: the main screen over the in-process
// sandbox, an account connected for the US marketplace, the conditions
// "New" and "UsedGood" in the store, alerts, modal windows and sounds
// scripted or recorded, a test clock (the sound holds take no time) and the
// scan's own waits set to zero. A scan is typed into the real barcode field
// and entered with the Return key.
#include "MainScreenTestSupport.h"
#include "app/AppState.h"
#include "app/Settings.h"
#include "app/SettingsRegistry.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "catalog/OVProductDetails.h"
#include "feeds/FeedAPI.h"
#include "feeds/ListingItem.h"
#include "feeds/ListingSends.h"
#include "feeds/ReplishmentSKU.h"
#include "mftickets/TicketUploader.h"
#include "platform/Clock.h"
#include "platform/Commands.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Sound.h"
#include "scanlist/MainScreenServices.h"
#include "scanlist/OVScanListController.h"
#include "scanlist/ScanRoad.h"
#include "spapi/CredentialData.h"
#include "spapi/SPAPIUpgrade.h"
#include "spapi/SPAPIUtils.h"
#include "support/SandboxFixture.h"
#include "support/TestMarketplace.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedModal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace scanroad {

// A listing fulfilled by Amazon of `skus` (one item each), written down at
// `sentAt` as the submission writes it before anything is sent, its
// requests got as far as `stage`.
inline ListingSendRecord fbaListing(const QStringList& skus, const QDateTime& sentAt,
                                    ListingSendRecord::Stage stage = ListingSendRecord::Stage::CreateFeed) {
    ListingSendRecord send;
    send.listingId = ListingSends::newListingId();
    send.sentAt = sentAt;
    send.feedType = QStringLiteral("JSON_LISTINGS_FEED");
    send.displayName = QStringLiteral("List Fulfilled by Amazon");
    send.mytype = QStringLiteral("FBA");
    send.isFBA = true;
    send.skus = skus;
    send.skucount = std::int32_t(skus.size());
    send.items = std::int32_t(skus.size());
    send.stage = stage;
    return send;
}

// A listings feed sent straight to the marketplace with the active account
// (a listing whose reply never came, or another program's); its id, empty
// when it was not made. The GUI thread is kept drawn while it waits.
inline QString sendListingsFeedDirectly() {
    return Dispatch::runWaiting<QString>([] {
        FeedAPI api = FeedAPI::InitUsingDefaultAccount();
        const auto document = api.createFeedDocument(QStringLiteral("application/json"));
        if (!document || !document->feedDocumentId) return QString();
        const auto feed = api.createFeed_inputFeedDocumentId_mytype(QStringLiteral("JSON_LISTINGS_FEED"),
                                                                    *document->feedDocumentId, QString());
        return feed && feed->feedId ? *feed->feedId : QString();
    });
}


// A catalog product for the sandbox (see sandbox/data/README.md): found by
// keyword through its name, with a display-group rank when `rank` > 0, one
// new FBA offer at `price` when above 0, and package dimensions unless
// `withDimensions` is false.
inline QJsonObject product(const QString& asin, const QString& name, int rank, double price = 0,
                           bool withDimensions = true) {
    QJsonObject item{{"asin", asin},
                     {"summaries", QJsonArray{QJsonObject{{"marketplaceId", kUS}, {"itemName", name}}}},
                     {"identifiers", QJsonArray{QJsonObject{{"marketplaceId", kUS}, {"identifiers", QJsonArray{}}}}}};
    if (rank > 0) {
        item["salesRanks"] = QJsonArray{QJsonObject{
            {"marketplaceId", kUS},
            {"displayGroupRanks",
             QJsonArray{QJsonObject{{"websiteDisplayGroup", "toy_display_on_website"}, {"title", "Toys"}, {"rank", rank}}}}}};
    }
    if (withDimensions) {
        auto size = [](double v, const char* unit) { return QJsonObject{{"unit", unit}, {"value", v}}; };
        item["dimensions"] = QJsonArray{QJsonObject{
            {"marketplaceId", kUS},
            {"package", QJsonObject{{"height", size(2, "inches")}, {"length", size(6, "inches")},
                                    {"width", size(4, "inches")}, {"weight", size(1, "pounds")}}}}};
    }
    QJsonArray offers;
    if (price > 0) {
        offers.append(QJsonObject{{"condition", "New"},
                                  {"subCondition", "new"},
                                  {"listingPrice", price},
                                  {"shipping", 0.0},
                                  {"fulfilledByAmazon", true},
                                  {"sellerId", "A3SBXOTHER0001"},
                                  {"buyBoxWinner", true}});
    }
    return QJsonObject{{"item", item}, {"offers", offers}, {"fees", QJsonObject{{"fbaFulfillmentFee", 3.0}}}};
}

class ScanRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetMainScreenProcessState();
        ScanRoadWaits::set(0, 0);
        ReplishmentSKU::setRelistPauseMs(0);
        clock = &fx.useTestClock();
        SPAPIUtils::installApplicationHooks();
        connectAccount();
        // A bulk scan without FBA mode, restriction check or ticket numbers,
        // priced at the lowest new FBA offer with no adjustment.
        store({{"ListingMethod", "Bulk Listing"},
               {"UseFBAMode", "0"},
               {"ShowRestriction", "0"},
               {"MiltiListingOption", "1"},
               {"MatchPriceBulk", "NEW - Lowest FBA"},
               {"$", "plus $"},
               {"totalPrice", "0"},
               {"quantity", "1"},
               {"pricePerUnit", "2.00"},
               {"conditionIndex", "0"},
               {"addexistingsku", "0"},
               {"hasTicketNumber", "0"},
               {"TKIsPrintTicketLabel", "0"},
               {"MF_UseMFTicket", "0"},
               {"NumericEUWarning", "1"}});
        addConditions({"New", "UsedGood"});
        Log::clearCapture();
    }
    void TearDown() override {
        screen.reset();
        Dispatch::waitForBackground(5000);
        MainScreenServices::shared() = MainScreenServices();
        ScanRoadWaits::reset();
        ReplishmentSKU::setRelistPauseMs(ReplishmentSKU::kRelistPauseMs);
        Utilities::setMWSReadyTest(nullptr);
    }

    static void store(std::initializer_list<std::pair<const char*, const char*>> values) {
        store(std::vector<std::pair<const char*, const char*>>(values));
    }
    static void store(const std::vector<std::pair<const char*, const char*>>& values) {
        for (const auto& [key, value] : values) {
            Settings::shared().setValue(QString::fromLatin1(key), QString::fromUtf8(value));
        }
    }

    // The children of the restart tests: the program pointed at the sandbox
    // their parent runs (`base`), the account connected with its tokens.
    void useSandboxAt(const QString& base, const QString& refreshToken, const QString& accessToken) {
        Settings& s = Settings::shared();
        for (const char* key : {SettingKeys::SPAPIEndpointNA, SettingKeys::SPAPIEndpointEU, SettingKeys::SPAPIEndpointFE}) {
            s.setValue(QLatin1String(key), base + QLatin1Char('/'));
        }
        s.setValue(QLatin1String(SettingKeys::MakerServerBaseURL), base + QStringLiteral("/OrvantaClientAPI"));
        auto account = std::make_shared<CredentialData>();
        account->sellerid = QString::fromLatin1(Sandbox::kDefaultSellerId);
        account->marketplaceid = kUS;
        account->refresh_token = refreshToken;
        account->access_token = accessToken;
        account->totenExpireDateUTC = clock->now().addSecs(3000);
        ASSERT_TRUE(SPAPIUpgrade::Save(account));
    }
    // Stored rows of one unit each of the same book, one for each SKU, after
    // the rows the list holds.
    void addBookRows(const QStringList& skus) {
        for (const QString& sku : skus) {
            auto* row = context()->insertNewObject<ScanListObject>();
            row->setRowno(quint32(context()->count(ScanListObject::fetchRequest()) + 1));
            row->setMSKU(sku);
            row->setProductID(QStringLiteral("0306406152"));
            row->setYourid(QStringLiteral("0306406152"));
            row->setProductType(QStringLiteral("1"));
            row->setTitle(QStringLiteral("Warehouse Birds"));
            row->setConditionMessage(QStringLiteral("New"));
            row->setPriceTotal(QStringLiteral("12.50"));
            row->setQuantity(QStringLiteral("1"));
        }
    }

    void connectAccount() {
        fx.selectMarketplace(QStringLiteral("AMAZON.COM"), fx.sandbox.sellerId());
        auto account = std::make_shared<CredentialData>();
        account->sellerid = fx.sandbox.sellerId();
        account->marketplaceid = kUS;
        account->refresh_token = fx.sandbox.issueRefreshToken();
        account->access_token = fx.sandbox.issueAccessToken(3600);
        account->totenExpireDateUTC = clock->now().addSecs(3600);
        ASSERT_TRUE(SPAPIUpgrade::Save(account));
    }

    void addConditions(std::initializer_list<const char*> codes) {
        int index = 0;
        for (const char* code : codes) {
            auto* condition = context()->insertNewObject<Condition>();
            condition->setMessage(QString::fromLatin1(code));
            condition->setIndex(index++);
            condition->setCreationDate(clock->now());
        }
        StoreError error;
        ASSERT_TRUE(context()->save(&error)) << error.description.toStdString();
    }

    StoreContext* context() { return fx.mainContext(); }

    // A new main screen, shown, as at a start of the program.
    OVScanListController& open() {
        screen.reset();
        OVScanListController::resetStartupForTests();
        screen = std::make_unique<OVScanListController>();
        screen->resize(1400, 900);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        settle();
        return *screen;
    }

    QLineEdit* field() const { return screen->findChild<QLineEdit*>("barCodeTextField"); }

    // Types `text` into the emptied barcode field, as a scanner does.
    void type(const QString& text) {
        field()->setFocus();
        field()->clear();
        QTest::keyClicks(field(), text);
    }
    // Types `text` and presses Return; answers once the queued work of the
    // scan (the row, the busy state) has run.
    void scan(const QString& text) {
        type(text);
        QTest::keyClick(field(), Qt::Key_Return);
        settle();
    }
    static void settle() {
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    }

    // One cycle of the ticket loop, on a worker as the loop runs it, while
    // this thread delivers its events; false when it did not end in `ms`.
    bool runTicketUploadCycle(int ms = 60000) {
        TicketUploader uploader(context());
        std::atomic<bool> done{false};
        std::thread worker([&] {
            uploader.sendTickets_internal();
            done = true;
        });
        QElapsedTimer timer;
        timer.start();
        while (!done.load() && timer.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
        const bool ended = done.load();
        worker.join();
        settle();
        return ended;
    }

    // The catalog requests made, as "keywords=..." or "TYPE=..." or "item=ASIN".
    QStringList catalogCalls() const {
        QStringList calls;
        for (const SandboxRequest& r : fx.sandbox.requests(QStringLiteral("/catalog/"))) {
            if (const auto keywords = r.queryValue(QStringLiteral("keywords"))) {
                calls << QStringLiteral("keywords=") + *keywords;
            } else if (const auto type = r.queryValue(QStringLiteral("identifiersType"))) {
                calls << *type + QLatin1Char('=') + r.queryValue(QStringLiteral("identifiers")).value_or(QString());
            } else {
                calls << QStringLiteral("item=") + r.path.section(QLatin1Char('/'), -1);
            }
        }
        return calls;
    }

    QList<ScanListObject*> rows() {
        return context()->fetchObjects<ScanListObject>(
            FetchRequest(QStringLiteral("ScanListObject")).sortedBy(QStringLiteral("rowno")));
    }

    bool busy() const { return !field()->isEnabled(); }

    SandboxFixture fx;
    TestClock* clock = nullptr;
    ScriptedAlerts alerts;
    ScriptedModal modal;
    RecordingSoundPlayer sounds;
    std::unique_ptr<OVScanListController> screen;
};

}  // namespace scanroad
