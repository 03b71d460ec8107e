#pragma once
// The missing-dimension tests: the sandbox with a connected account for the
// selected marketplace, scripted alerts and modals, and MissingDimension rows
// in the real store of the test's own data folder.
#include "MainScreenTestSupport.h"
#include "app/AppState.h"
#include "app/Settings.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "platform/Clock.h"
#include "platform/Commands.h"
#include "platform/Dispatch.h"
#include "platform/Lifecycle.h"
#include "scanlist/MainScreenServices.h"
#include "scanlist/OVScanListController.h"
#include "spapi/SPAPIUpgrade.h"
#include "support/SandboxFixture.h"
#include "support/TestMarketplace.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedModal.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <memory>

namespace dimtest {

inline const QString kDE = QStringLiteral("A1PA6795UKMFR9");

// A catalog item of the sandbox's shape, with or without package sizes.
inline QJsonObject catalogItem(const QString& asin, const QString& name, bool withDimensions) {
    QJsonObject item{
        {"asin", asin},
        {"summaries", QJsonArray{QJsonObject{{"marketplaceId", kUS}, {"itemName", name}}}},
        {"identifiers", QJsonArray{QJsonObject{{"marketplaceId", kUS}, {"identifiers", QJsonArray{}}}}},
    };
    if (withDimensions) {
        auto size = [](double v, const char* unit) { return QJsonObject{{"value", v}, {"unit", unit}}; };
        item["dimensions"] = QJsonArray{QJsonObject{
            {"marketplaceId", kUS},
            {"package", QJsonObject{{"height", size(2, "inches")},
                                    {"length", size(10, "inches")},
                                    {"width", size(6, "inches")},
                                    {"weight", size(1.5, "pounds")}}}}};
    }
    return item;
}

class MissingDimensionTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetMainScreenProcessState();
        Lifecycle::resetForTests();
        clock = &fx.useTestClock();
        selectMarketplace(QStringLiteral("AMAZON.COM"), kUS);
    }
    void TearDown() override {
        screen.reset();
        MainScreenServices::shared() = MainScreenServices();
        // The screen's other background jobs end before the store goes.
        AppState::shared().setIsAppExiting(true);
        Dispatch::waitForBackground(5000);
    }

    // The marketplace and a connected account for it.
    void selectMarketplace(const QString& name, const QString& marketplaceId) {
        auto account = std::make_shared<CredentialData>();
        account->sellerid = fx.sandbox.sellerId();
        account->marketplaceid = marketplaceId;
        account->refresh_token = fx.sandbox.issueRefreshToken();
        account->access_token = fx.sandbox.issueAccessToken(24 * 3600);
        account->totenExpireDateUTC = Clock::instance().now().addSecs(24 * 3600);
        ASSERT_TRUE(SPAPIUpgrade::Save(account));
        fx.selectMarketplace(name, fx.sandbox.sellerId());
    }

    StoreContext* context() { return fx.mainContext(); }

    MissingDimension* addRow(const QString& asin, qint64 secondsSinceCheck, bool ready = false) {
        auto* row = context()->insertNewObject<MissingDimension>();
        row->setAsin(asin);
        row->setIsready(ready);
        row->setIsnotify(false);
        row->setLastcheck(clock->now().addSecs(-secondsSinceCheck));
        return row;
    }
    void saveStore() {
        StoreError error;
        ASSERT_TRUE(context()->save(&error)) << error.description.toStdString();
    }
    MissingDimension* rowOf(const QString& asin) {
        const auto rows = context()->fetchObjects<MissingDimension>(
            MissingDimension::fetchRequest().where(Predicate::equal(QStringLiteral("asin"), asin)));
        return rows.isEmpty() ? nullptr : rows.first();
    }
    int rowCount() { return int(context()->fetchObjects<MissingDimension>(MissingDimension::fetchRequest()).size()); }

    OVScanListController& open() {
        screen.reset();
        OVScanListController::resetStartupForTests();
        screen = std::make_unique<OVScanListController>();
        return *screen;
    }

    // Waits, pumping the main queue, until `done()` or 20 s have passed.
    static bool waitFor(const std::function<bool()>& done, int ms = 20000) {
        QElapsedTimer timer;
        timer.start();
        Dispatch::waitUntil([&] { return done() || timer.elapsed() > ms; });
        return done();
    }

    SandboxFixture fx;
    TestClock* clock = nullptr;
    ScriptedAlerts alerts;
    ScriptedModal modal;
    std::unique_ptr<OVScanListController> screen;
};

}  // namespace dimtest
