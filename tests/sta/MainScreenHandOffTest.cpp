// The main screen after a workflow listing: in FBA mode it opens the
// feed-status window for the feed, whose Continue asks the screen for box
// packing and whose closing the screen lets go of.
#include "scanlist/MainScreenServices.h"
#include "scanlist/MainScreenTestSupport.h"

#include "sta/OVSTAStatus.h"
#include "sta/STAHooks.h"

#include <QLabel>
#include <QPushButton>

namespace {

const QString kComplete = QStringLiteral(
    "Listing Complete! Please wait at least 5 minutes for the listings to appear in your Amazon seller central account.");

class HandOff : public MainScreenTest {
protected:
    void SetUp() override {
        MainScreenTest::SetUp();
        auto* feed = context()->insertNewObject<Feed>();
        feed->setBatchid(QStringLiteral("50012000088"));
        feed->setStatus(QStringLiteral("DONE"));
        feed->setSkucount(2);
        feed->setReadycount(2);
        saveStore();
    }
    void TearDown() override {
        STAHooks::uninstall();
        MainScreenTest::TearDown();
    }
};

}  // namespace

TEST_F(HandOff, AWorkflowListingInFbaModeOpensTheFeedStatusWindowAndContinueAsksForBoxPacking) {
    store({{"UseFBAMode", "1"}});
    OVScanListController& w = open();
    STAHooks::install();
    w.finishSentFeed_feedId_isSTA(true, QStringLiteral("50012000088"), true);
    EXPECT_EQ(alerts.count(), 0u);
    auto* status = qobject_cast<OVSTAStatus*>(w.mSTAStatus.data());
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->_feedId(), "50012000088");
    EXPECT_TRUE(status->findChild<QLabel*>("lblMsg")->text().contains("FBA Listings Complete!"));

    // Continue goes to the packing hand-off: with a complete ship-from
    // address, box packing opens for the feed.
    MainScreenServices::shared().isShipFromAddressValid = [] { return true; };
    QStringList packed;
    MainScreenServices::shared().openBoxPacking = [&](OVScanListController&, const QString& feedId) {
        packed.append(feedId);
    };
    status->findChild<QPushButton*>("cmdContinue")->click();
    EXPECT_EQ(alerts.count(), 0u);
    EXPECT_EQ(packed, QStringList{"50012000088"});
    MainScreenServices::shared().openBoxPacking = nullptr;
    // The window closed and the screen let go of it.
    EXPECT_TRUE(w.mSTAStatus.isNull() || !w.mSTAStatus->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.mSTAStatus.isNull());
    MainScreenServices::shared().isShipFromAddressValid = nullptr;
}

TEST_F(HandOff, OtherListingsEndWithTheCompletionMessage) {
    struct Case {
        const char* what;
        const char* fbaMode;
        bool isFBA, isSTA, hooks;
    };
    const std::vector<Case> cases = {
        {"not in FBA mode", "0", true, true, true},
        {"an FBA listing without a workflow", "1", true, false, true},
        {"a merchant listing", "1", false, false, true},
        {"the workflow not installed", "1", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store({{"UseFBAMode", c.fbaMode}});
        OVScanListController& w = open();
        if (c.hooks) STAHooks::install();
        else STAHooks::uninstall();
        const size_t before = alerts.count();
        w.finishSentFeed_feedId_isSTA(c.isFBA, QStringLiteral("50012000088"), c.isSTA);
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().message, kComplete);
        EXPECT_TRUE(w.mSTAStatus.isNull());
    }
}
