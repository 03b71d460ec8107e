// The ship-from refresh for a seller without shipped plans, whose plan list
// the marketplace answers without the list itself: no plans, no error.
#include "PreferencesTestSupport.h"

#include "app/store/StoreEntities.h"
#include "preferences/ShippingFromAddressUtils.h"

#include <QPushButton>

using namespace preftest;

TEST_F(PreferencesTest, ARefreshAnsweredWithoutThePlanListReadsNoPlansAndKeepsTheDefaultAddress) {
    fx.useTestClock();
    fx.selectMarketplace(QStringLiteral("AMAZON.COM"), sb.sellerId());
    connectAccount(kUS);
    store("ShipAddressName", "Home");
    store("ShipAddress1", "1 Home St");
    store("ShipCity", "Reno");
    store("ShipCountry", "US");
    ShipFromAddressInput earlier;
    earlier.name = QStringLiteral("North");
    earlier.addressLine1 = QStringLiteral("1 Pole Rd");
    ShippingFromAddressUtils::saveAddress_isDefault(ShipFromPlanSummary{earlier}, false);
    ASSERT_TRUE(fx.mainContext()->save());
    sb.answerNext(1, 200, "{}", QStringLiteral("/inbound/fba/2024-03-20/inboundPlans"));

    open([&](QDialog& dialog) {
        control<QPushButton>("cmdRefreshAddress")->click();
        dialog.reject();
    });
    QStringList shown;
    for (const auto& alert : alerts.shown()) shown << alert.request.message;
    ASSERT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();  // the question alone
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("Populate addresses from your data?")));
    EXPECT_EQ(sb.requestCount(QStringLiteral("/inbound/fba/2024-03-20/inboundPlans")), 1);
    // The book was read again from no plans: the settings address alone, as the default.
    const auto entries = ShippingFromAddressUtils::getList();
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1);
    EXPECT_TRUE(entries->first()->isdefault());
    EXPECT_EQ(entries->first()->name(), QStringLiteral("Home"));
}
