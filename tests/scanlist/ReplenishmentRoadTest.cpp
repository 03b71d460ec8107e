// The replenishment road without the main window: a host that records what
// the road asks of it, over the sandbox's listings and inventory.
#include "app/Settings.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "catalog/OVProductDetails.h"
#include "feeds/ListingAPI.h"
#include "feeds/ListingsTestSupport.h"
#include "feeds/ReplenishmentUtils.h"
#include "feeds/ReplishmentSKU.h"
#include "scanlist/ReplenishmentRoad.h"
#include "scanlist/ScanRoad.h"
#include "spapi/SPAPIUpgrade.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedModal.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace listingstest;

namespace {

const QString kRoadTelevision = QStringLiteral("B0SBX00001");  // one FBA and one merchant listing, both New

class RecordingReplenishmentHost : public ReplenishmentHost {
public:
    QWidget* hostWindow() override { return &window; }
    void showProgressMessage(const QString& text) override { steps << QStringLiteral("status: ") + text; }
    void controlStatus(bool busy) override { steps << (busy ? QStringLiteral("busy") : QStringLiteral("free")); }
    void IAmFree() override { steps << QStringLiteral("free later"); }
    void setAmazonDetails(std::shared_ptr<OVProductDetails> product) override {
        steps << (product ? QStringLiteral("product") : QStringLiteral("product dropped"));
    }
    void addNewRow_replishProduct_listMode(const std::shared_ptr<OVProductDetails>&,
                                           const ReplishmentProduct* replishProduct,
                                           const QString& listMode) override {
        steps << QStringLiteral("row %1 %2").arg(replishProduct ? replishProduct->sku : QStringLiteral("new"), listMode);
    }

    QWidget window;
    QStringList steps;
};

class ReplenishmentRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScanRoadWaits::set(0, 0);
        fx.useTestClock();
        fx.selectMarketplace("AMAZON.COM", sb.sellerId());
        ASSERT_TRUE(SPAPIUpgrade::Save(connectedAccount(sb)));
        condition = fx.mainContext()->insertNewObject<Condition>();
        condition->setMessage(QStringLiteral("New"));
        ASSERT_TRUE(fx.mainContext()->save());
        Settings::shared().setValue(QStringLiteral("Replenishment"), true);
    }
    void TearDown() override { ScanRoadWaits::reset(); }

    std::shared_ptr<OVProductDetails> product(int qty) {
        auto p = std::make_shared<OVProductDetails>();
        p->ASIN = kRoadTelevision;
        p->qty = qty;
        p->condition = condition;
        return p;
    }
    static void drain() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    SandboxFixture fx;
    Sandbox& sb = fx.sandbox;
    ScriptedAlerts alerts;
    ScriptedModal modal;
    Condition* condition = nullptr;
    RecordingReplenishmentHost host;
};

}  // namespace

TEST_F(ReplenishmentRoadTest, OneChannelWithAutomaticReplenishmentQueuesItsListingAfterTheDecisionReturns) {
    Settings::shared().setValue(QStringLiteral("ReplenishmentAuto"), true);
    Settings::shared().setValue(QStringLiteral("Replenishment_fulfilledby"), QStringLiteral("Amazon"));
    ReplenishmentRoad road(host);
    road.processReplenishmentSKU_listMode(product(2), QStringLiteral("Bulk"), nullptr);
    // The row is not made inside the decision.
    EXPECT_FALSE(host.steps.join(u'|').contains(QStringLiteral("row")));
    drain();
    // The busy state and the status texts of the listings search and of the stock refresh, then the row.
    for (const char* step : {"busy", "free", "status: Check if ASIN B0SBX00001 were listed ... ",
                             "status: Get current inventory ..."}) {
        EXPECT_TRUE(host.steps.contains(QLatin1String(step))) << step;
    }
    EXPECT_EQ(host.steps.last(), QStringLiteral("row SBX-TV-32-FBA Bulk"));
    EXPECT_EQ(host.steps.count(QStringLiteral("row SBX-TV-32-FBA Bulk")), 1);
    EXPECT_TRUE(modal.opened().empty());
    EXPECT_EQ(sb.requestCount("/fba/inventory"), 1);
}

// The seller's listings of the product in two pages, the second failing:
// the product is neither relisted from the first page nor listed anew, and
// the failure is shown.
TEST_F(ReplenishmentRoadTest, AListingsSearchWhoseLaterPageFailsQueuesNoRowAndIsShown) {
    Settings::shared().setValue(QStringLiteral("ReplenishmentAuto"), true);
    Settings::shared().setValue(QStringLiteral("Replenishment_fulfilledby"), QStringLiteral("Amazon"));
    addListings(sb, 25, kRoadTelevision, "SBX-TV-MORE");
    sb.delayNext(1, 0, "/listings");
    sb.failNext(2, 503, "/listings");
    ReplenishmentRoad road(host);
    road.processReplenishmentSKU_listMode(product(2), QStringLiteral("Bulk"), nullptr);
    drain();
    EXPECT_EQ(sb.pendingFaults(), 0);
    EXPECT_EQ(sb.requestCount("/listings"), 3);
    EXPECT_FALSE(host.steps.join(u'|').contains(QStringLiteral("row"))) << host.steps.join(u'|').toStdString();
    EXPECT_EQ(host.steps.last(), QStringLiteral("free"));
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
    EXPECT_FALSE(alerts.last().message.isEmpty());
    EXPECT_TRUE(modal.opened().empty());
    EXPECT_EQ(sb.requestCount("/fba/inventory"), 0);
}

TEST_F(ReplenishmentRoadTest, TheSellersChoiceRunsOverTheHostsWindowAndARejectDropsTheProduct) {
    Settings::shared().setValue(QStringLiteral("ReplenishmentAuto"), false);
    QWidget* parent = nullptr;
    modal.then([&parent](QDialog& d) {
        parent = d.parentWidget();
        d.findChild<QPushButton*>(QStringLiteral("cmdReject"))->click();
    });
    ReplenishmentRoad road(host);
    road.processReplenishmentSKU_listMode(product(1), QStringLiteral("Bulk"), nullptr);
    drain();
    ASSERT_EQ(modal.opened().size(), 1u);
    EXPECT_EQ(parent, &host.window);
    EXPECT_TRUE(host.steps.contains(QStringLiteral("free later")));
    EXPECT_EQ(host.steps.last(), QStringLiteral("product dropped"));
    EXPECT_FALSE(host.steps.join(u'|').contains(QStringLiteral("row")));
}

TEST_F(ReplenishmentRoadTest, RowsQueuedByARoadThatWentAreNeverMade) {
    Settings::shared().setValue(QStringLiteral("ReplenishmentAuto"), true);
    ListingAPI api = ListingAPI::InitUsingDefaultAccount();
    const QList<ListingItem> found =
        ReplenishmentUtils::searchReplinishment_IdentifierType_isStock_api({"SBX-TV-32-FBA"}, "SKU", true, api, nullptr);
    ASSERT_EQ(found.size(), 1);
    {
        ReplenishmentRoad road(host);
        road.processReplenishmentSKU_listMode(product(1), QStringLiteral("Bulk"), &found.first());
    }
    drain();
    EXPECT_TRUE(host.steps.isEmpty());
}
