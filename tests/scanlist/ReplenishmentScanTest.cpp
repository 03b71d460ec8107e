// Replenishment scanning over the sandbox: the seller's listings of a scanned
// product, the match rules, the stock refresh from the FBA inventory, the
// relist window driven by a script, and the rows that follow.
#include "app/AppDelegate.h"
#include "MainScreenTestSupport.h"
#include "app/AppState.h"
#include "app/Settings.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "catalog/OVProductDetails.h"
#include "feeds/ListingAPI.h"
#include "feeds/ListingsTestSupport.h"
#include "feeds/ReplenishmentUtils.h"
#include "feeds/ReplishmentSKU.h"
#include "platform/Commands.h"
#include "platform/Log.h"
#include "platform/Sound.h"
#include "scanlist/MainScreenServices.h"
#include "scanlist/OVScanListController.h"
#include "spapi/SPAPIUpgrade.h"
#include "support/LaterPageFaults.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedModal.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

using namespace listingstest;

namespace {

const QString kBirds = QStringLiteral("0306406152");  // ten listings, one per condition
const QString kTV = QStringLiteral("B0SBX00001");     // one FBA and one merchant listing, both New
const QString kStool = QStringLiteral("B0SBX00016");  // no listings of its own

class ReplenishmentScan : public ::testing::Test {
protected:
    void SetUp() override {
        resetMainScreenProcessState();
        clock = &fx.useTestClock();
        fx.selectMarketplace("AMAZON.COM", sb.sellerId());
        ASSERT_TRUE(SPAPIUpgrade::Save(connectedAccount(sb)));
        int index = 0;
        for (const char* code : {"New", "UsedLikeNew", "UsedVeryGood", "UsedGood", "UsedAcceptable"}) {
            auto* condition = context()->insertNewObject<Condition>();
            condition->setMessage(QString::fromLatin1(code));
            condition->setIndex(index++);
        }
        ASSERT_TRUE(context()->save());
        store({{"UseFBAMode", "1"}, {"Replenishment", "1"}, {"SKUPattern", "NEW-[SEQUENCE:3]"}, {"quantity", "1"},
               {"addexistingsku", "0"}});
        screen = std::make_unique<OVScanListController>();
        Log::startCapture();
    }
    void TearDown() override {
        screen.reset();
        MainScreenServices::shared() = MainScreenServices();
    }

    static void store(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [key, value] : values) Settings::shared().setValue(QString::fromLatin1(key), QString::fromUtf8(value));
    }
    StoreContext* context() { return fx.mainContext(); }

    std::shared_ptr<OVProductDetails> product(const QString& asin, const QString& code, int qty,
                                              const QString& note = {}) {
        auto p = std::make_shared<OVProductDetails>();
        p->ASIN = asin;
        p->searchID = asin;
        p->title = QStringLiteral("Scanned ") + asin;
        p->saleRank = QStringLiteral("100");
        p->productType = QStringLiteral("1");
        p->productTypeMessage = QStringLiteral("ASIN");
        p->qty = qty;
        p->price = 20;
        p->conditionNote = note;
        p->condition = screen->findConditionByText(code);
        return p;
    }

    // The decision, then the row additions it queued.
    void scan(const std::shared_ptr<OVProductDetails>& p) {
        screen->setAmazonDetails(p);
        screen->processReplenishmentSKU_listMode(p, "Bulk");
        drain();
    }
    static void drain() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    // The seller's listing of `sku`, as the FNSKU step of a scan finds it.
    std::shared_ptr<ListingItem> listingBySKU(const QString& sku) {
        ListingAPI api = ListingAPI::InitUsingDefaultAccount();
        const QList<ListingItem> found =
            ReplenishmentUtils::searchReplinishment_IdentifierType_isStock_api({sku}, "SKU", true, api, nullptr);
        EXPECT_EQ(found.size(), 1);
        sb.clearRequests();
        return found.isEmpty() ? nullptr : std::make_shared<ListingItem>(found.first());
    }

    // "sku=quantity" of every row, in the list's order.
    QStringList rows() const {
        QStringList out;
        for (ScanListObject* row : screen->productsToList()) out << row->mSKU() + "=" + row->quantity();
        return out;
    }

    // An inventory reply of one summary of the television, `total` in stock,
    // announcing the page of `next` when given.
    static QByteArray inventoryPage(const char* sku, qint64 total, const char* next) {
        QJsonObject reply{{"payload", QJsonObject{{"granularity", QJsonObject{{"granularityType", "Marketplace"},
                                                                           {"granularityId", "ATVPDKIKX0DER"}}},
                                                  {"inventorySummaries",
                                                   QJsonArray{QJsonObject{{"asin", "B0SBX00001"},
                                                                          {"fnSku", "X00SBXT001"},
                                                                          {"sellerSku", sku},
                                                                          {"condition", "NewItem"},
                                                                          {"productName", "TV"},
                                                                          {"totalQuantity", total}}}}}}};
        if (next) reply["pagination"] = QJsonObject{{"nextToken", next}};
        return QJsonDocument(reply).toJson(QJsonDocument::Compact);
    }

    // One step of the relist window: records what it shows, then does `act`.
    struct Shown {
        QStringList skus;
        QList<qint64> stock;
    };
    void windowWill(std::function<void(ReplishmentSKU&)> act) {
        modal.then([this, act](QDialog& d) {
            auto& w = static_cast<ReplishmentSKU&>(d);
            Shown s;
            for (const ReplishmentProduct& p : w.products) {
                s.skus << p.sku;
                s.stock << p.qty;
            }
            shown.push_back(s);
            act(w);
        });
    }
    static void press(ReplishmentSKU& w, const char* button) { w.findChild<QPushButton*>(button)->click(); }
    static void tick(ReplishmentSKU& w, int row) {
        qobject_cast<QCheckBox*>(w.tbProducts()->cellWidget(row, ReplishmentSKU::columnOf("isreplish")))->click();
    }

    SandboxFixture fx;
    Sandbox& sb = fx.sandbox;
    TestClock* clock = nullptr;
    ScriptedAlerts alerts;
    ScriptedModal modal;
    RecordingSoundPlayer sound;
    std::unique_ptr<OVScanListController> screen;
    std::vector<Shown> shown;
};

}  // namespace

// ---------------------------------------------------------------- a listing found by its FNSKU

TEST_F(ReplenishmentScan, AListingFoundByFNSKUWithAutomaticReplenishmentIsAddedAtOnce) {
    store({{"ReplenishmentAuto", "1"}});
    screen->current_replinish_Product = listingBySKU("SBX-BIRDS-UVG");
    scan(product(kBirds, "New", 2));
    EXPECT_EQ(rows(), QStringList{"SBX-BIRDS-UVG=2"});
    ScanListObject* row = screen->productsToList().first();
    EXPECT_TRUE(row->isreplist());
    EXPECT_EQ(row->fnsku(), "X00SBXB002");
    EXPECT_EQ(row->conditionMessage(), "UsedVeryGood");
    EXPECT_EQ(row->fulFillBy(), "AMAZON_NA");
    // No listings search, no inventory request, no window.
    EXPECT_EQ(sb.requestCount(), 0);
    EXPECT_TRUE(modal.opened().empty());
    EXPECT_TRUE(Log::capturedContains("finally"));
}

TEST_F(ReplenishmentScan, AListingFoundByFNSKUWithoutAutomaticReplenishmentIsOfferedAloneWithFreshStock) {
    store({{"ReplenishmentAuto", "0"}});
    // A scanned used item and a New listing: no match rule applies to a listing found by FNSKU.
    screen->current_replinish_Product = listingBySKU("SBX-BIRDS-01");
    windowWill([](ReplishmentSKU& w) {
        EXPECT_EQ(w.lblASIN()->text(), kBirds);
        tick(w, 0);
        press(w, "cmdRelistExistingSKU");
    });
    scan(product(kBirds, "UsedGood", 4, "a note"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].skus, QStringList{"SBX-BIRDS-01"});
    // 12 on hand and 6 on their way: the inventory's total replaces the listing's 12.
    EXPECT_EQ(shown[0].stock, QList<qint64>{18});
    EXPECT_EQ(sb.requestCount("/listings"), 0);
    ASSERT_EQ(sb.requestCount("/fba/inventory"), 1);
    EXPECT_EQ(sb.lastRequest("/fba/inventory")->queryValue("sellerSkus"), "SBX-BIRDS-01");
    // Ticked in the window: the relist quantity is the setting "quantity".
    EXPECT_EQ(rows(), QStringList{"SBX-BIRDS-01=1"});
    EXPECT_EQ(screen->findChild<QLabel*>("lblCurrentProcessStatus")->text(), "Get current inventory ...");
}

// ---------------------------------------------------------------- automatic replenishment and channels

TEST_F(ReplenishmentScan, AutomaticReplenishmentTakesTheFirstListingOfOneChannelAndAsksForTwo) {
    store({{"ReplenishmentAuto", "1"}});
    addListings(sb, 2, kStool, "SBX-STOOL", true);
    scan(product(kStool, "New", 3));
    EXPECT_EQ(rows(), QStringList{"SBX-STOOL-01=3"});
    EXPECT_TRUE(modal.opened().empty());
    EXPECT_EQ(sb.requestCount("/listings"), 1);
    EXPECT_EQ(sb.lastRequest("/listings")->queryValue("identifiers"), kStool);
    EXPECT_EQ(sb.lastRequest("/listings")->queryValue("identifiersType"), "ASIN");

    // The television is listed both by Amazon and by the seller: the seller is asked.
    windowWill([](ReplishmentSKU& w) { press(w, "cmdRelistUsingNewSKU"); });
    scan(product(kTV, "New", 1));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].skus, (QStringList{"SBX-TV-32-FBA", "SBX-TV-32-MF"}));
    // Relisting with a new SKU adds a row under a SKU of the pattern.
    EXPECT_EQ(rows(), (QStringList{"SBX-STOOL-01=3", "NEW-001=1"}));
    EXPECT_FALSE(screen->productsToList().last()->isreplist());
}

TEST_F(ReplenishmentScan, TheChannelFilterOfAutomaticReplenishmentLeavesOutTheOtherChannel) {
    store({{"ReplenishmentAuto", "1"}, {"Replenishment_fulfilledby", "Merchant"}});
    scan(product(kTV, "New", 2));
    EXPECT_EQ(rows(), QStringList{"SBX-TV-32-MF=2"});
    EXPECT_TRUE(modal.opened().empty());
    // The merchant listing has no FNSKU: no inventory request.
    EXPECT_EQ(sb.requestCount("/fba/inventory"), 0);

    store({{"Replenishment_fulfilledby", "amazon"}});
    scan(product(kTV, "New", 1));
    EXPECT_EQ(rows(), (QStringList{"SBX-TV-32-MF=2", "SBX-TV-32-FBA=1"}));
}

// ---------------------------------------------------------------- condition and note

TEST_F(ReplenishmentScan, OnlyListingsOfTheScannedConditionAreOfferedUnlessShowAllIsOn) {
    store({{"ReplenishmentAuto", "0"}});
    windowWill([](ReplishmentSKU& w) { press(w, "cmdReject"); });
    scan(product(kBirds, "UsedVeryGood", 1));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].skus, QStringList{"SBX-BIRDS-UVG"});

    store({{"ReplenishmentShowAll", "1"}});
    windowWill([](ReplishmentSKU& w) { press(w, "cmdReject"); });
    scan(product(kBirds, "UsedVeryGood", 1));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].skus.size(), 10);
    EXPECT_TRUE(shown[1].skus.contains("SBX-BIRDS-UG"));
    // Three FBA listings among them: one inventory request for their SKUs.
    EXPECT_EQ(sb.lastRequest("/fba/inventory")->queryValue("sellerSkus"), "SBX-BIRDS-01,SBX-BIRDS-UVG,SBX-BIRDS-CVG");
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(ReplenishmentScan, AutomaticReplenishmentMatchesTheNoteOfUsedListingsOnly) {
    store({{"ReplenishmentAuto", "1"}});
    // Another note: no candidate, so a new listing.
    scan(product(kBirds, "UsedGood", 1, "Good: a different note."));
    EXPECT_EQ(rows(), QStringList{"NEW-001=1"});
    // The same note, compared without regard to case: that listing.
    scan(product(kBirds, "UsedGood", 1, "good: A NAME WRITTEN INSIDE THE FRONT COVER."));
    EXPECT_EQ(rows(), (QStringList{"NEW-001=1", "SBX-BIRDS-UG=1"}));
    // A New listing whatever the note.
    scan(product(kBirds, "New", 2, "Still sealed."));
    EXPECT_EQ(rows(), (QStringList{"NEW-001=1", "SBX-BIRDS-UG=1", "SBX-BIRDS-01=2"}));
    EXPECT_TRUE(modal.opened().empty());

    // Without automatic replenishment the note does not matter.
    store({{"ReplenishmentAuto", "0"}});
    windowWill([](ReplishmentSKU& w) { press(w, "cmdReject"); });
    scan(product(kBirds, "UsedGood", 1, "Good: a different note."));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].skus, QStringList{"SBX-BIRDS-UG"});
}

// ---------------------------------------------------------------- no listing

TEST_F(ReplenishmentScan, NoListingOrAFailedSearchGivesANewListing) {
    scan(product(kStool, "New", 1));
    EXPECT_EQ(rows(), QStringList{"NEW-001=1"});
    sb.failNext(20, 503, "/listings");
    scan(product(kTV, "New", 1));
    EXPECT_EQ(rows(), (QStringList{"NEW-001=1", "NEW-002=1"}));
    sb.clearFaults();
    EXPECT_TRUE(modal.opened().empty());
    EXPECT_EQ(sb.requestCount("/fba/inventory"), 0);
    // The busy look is left.
    drain();
    EXPECT_FALSE(screen->findChild<QFrame*>("boxInprogress")->isVisible());
}

// ---------------------------------------------------------------- the stock refresh

TEST_F(ReplenishmentScan, AtMostFiftySKUsGoToTheInventory) {
    store({{"ReplenishmentAuto", "0"}});
    for (int i = 1; i <= 60; ++i) {
        sb.addListing(QJsonObject{{"sku", QStringLiteral("SBX-STOOL-%1").arg(i, 2, 10, QLatin1Char('0'))},
                                  {"asin", kStool},
                                  {"conditionType", "new_new"},
                                  {"fulfilledBy", "Amazon"},
                                  {"fnSku", QStringLiteral("X00STOOL%1").arg(i, 2, 10, QLatin1Char('0'))},
                                  {"quantity", i},
                                  {"inboundQuantity", 100},
                                  {"createdDate", "2026-01-01T00:00:00Z"}});
    }
    windowWill([](ReplishmentSKU& w) { press(w, "cmdReject"); });
    scan(product(kStool, "New", 1));
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0].stock.size(), 60);
    const QStringList sent = sb.lastRequest("/fba/inventory")->queryValue("sellerSkus")->split(',');
    EXPECT_EQ(sent.size(), 50);
    EXPECT_EQ(sent.last(), "SBX-STOOL-50");
    EXPECT_EQ(shown[0].stock[0], 101);
    EXPECT_EQ(shown[0].stock[49], 150);
    EXPECT_EQ(shown[0].stock[50], 51);
    EXPECT_EQ(shown[0].stock[59], 60);
    EXPECT_EQ(sb.requestCount("/fba/inventory"), 1);
}

TEST_F(ReplenishmentScan, InventoryPagesUpdateOnlyTheirOwnSKUsAndPauseFromTheThirdPage) {
    store({{"ReplenishmentAuto", "0"}});
    sb.answerNext(1, 200, inventoryPage("SBX-TV-32-FBA", 40, "t1"), "/fba/inventory");
    sb.answerNext(1, 200, inventoryPage("SOMEONE-ELSES", 99, "t2"), "/fba/inventory");
    sb.answerNext(1, 200, inventoryPage("SBX-TV-32-MF", 77, nullptr), "/fba/inventory");
    windowWill([](ReplishmentSKU& w) { press(w, "cmdReject"); });
    const auto sleepsBefore = clock->sleeps().size();
    scan(product(kTV, "New", 1));
    ASSERT_EQ(shown.size(), 1u);
    // The FBA listing takes its page's total, the merchant listing the third page's,
    // and the summary of a SKU that is no candidate changes nothing.
    EXPECT_EQ(shown[0].skus, (QStringList{"SBX-TV-32-FBA", "SBX-TV-32-MF"}));
    EXPECT_EQ(shown[0].stock, (QList<qint64>{40, 77}));
    const QList<SandboxRequest> sent = sb.requests("/fba/inventory");
    ASSERT_EQ(sent.size(), 3);
    EXPECT_FALSE(sent[0].queryValue("nextToken"));
    EXPECT_EQ(sent[1].queryValue("nextToken"), "t1");
    EXPECT_EQ(sent[2].queryValue("nextToken"), "t2");
    const std::vector<std::chrono::milliseconds> all = clock->sleeps();
    const std::vector<std::chrono::milliseconds> sleeps(all.begin() + long(sleepsBefore), all.end());
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), std::chrono::milliseconds(10000)), 1);
}

TEST_F(ReplenishmentScan, AnInventoryErrorIsShownAndTheListingsKeepTheirStock) {
    store({{"ReplenishmentAuto", "0"}});
    // Answered every time, so the client's retries end with the same error.
    sb.answerNext(20, 400,
                  R"({"errors":[{"code":"InvalidInput","message":"Invalid sellerSkus","details":""}]})",
                  "/fba/inventory");
    windowWill([](ReplishmentSKU& w) { press(w, "cmdReject"); });
    scan(product(kTV, "New", 1));
    sb.clearFaults();
    ASSERT_GE(alerts.count(), 1u);
    EXPECT_EQ(alerts.shown().front().request.windowTitle, "Error");
    EXPECT_TRUE(alerts.anyMessageContains("Invalid sellerSkus"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].stock, (QList<qint64>{4, 2}));
}

// An inventory whose later page fails refreshes no stock: every listing keeps
// the quantity of the listings search, and the failure is shown once.
class ReplenishmentInventoryLaterPage : public ReplenishmentScan,
                                        public ::testing::WithParamInterface<LaterPageFault> {};

TEST_P(ReplenishmentInventoryLaterPage, LeavesEveryListingItsSearchedStock) {
    store({{"ReplenishmentAuto", "0"}});
    sb.answerNext(1, 200, inventoryPage("SBX-TV-32-FBA", 40, "t1"), "/fba/inventory");
    GetParam().arm(sb, "/fba/inventory", R"({"pagination":{}})");
    windowWill([](ReplishmentSKU& w) { press(w, "cmdReject"); });
    scan(product(kTV, "New", 1));
    sb.clearFaults();
    EXPECT_EQ(alerts.count(), 1u);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].skus, (QStringList{"SBX-TV-32-FBA", "SBX-TV-32-MF"}));
    EXPECT_EQ(shown[0].stock, (QList<qint64>{4, 2}));
    EXPECT_GE(sb.requestCount("/fba/inventory"), 2);
}

INSTANTIATE_TEST_SUITE_P(Faults, ReplenishmentInventoryLaterPage, ::testing::ValuesIn(laterPageFaults()),
                         laterPageFaultName);

// ---------------------------------------------------------------- the window's answers

TEST_F(ReplenishmentScan, RejectClearsTheProductAndRelistingTwoTickedListingsAddsTwoRowsInOrder) {
    store({{"ReplenishmentAuto", "0"}});
    auto p = product(kTV, "New", 1);
    windowWill([](ReplishmentSKU& w) { press(w, "cmdReject"); });
    scan(p);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(screen->amazonDetails(), nullptr);

    // Closing the window is a rejection too.
    windowWill([](ReplishmentSKU& w) { w.close(); });
    scan(p);
    EXPECT_TRUE(rows().isEmpty());

    store({{"quantity", "3"}});
    windowWill([](ReplishmentSKU& w) {
        tick(w, 1);
        tick(w, 0);
        press(w, "cmdRelistExistingSKU");
    });
    scan(p);
    // In candidate order; the merchant listing's stock (2) is added to its relist quantity.
    EXPECT_EQ(rows(), (QStringList{"SBX-TV-32-FBA=3", "SBX-TV-32-MF=5"}));
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_EQ(modal.opened().size(), 3u);
}
