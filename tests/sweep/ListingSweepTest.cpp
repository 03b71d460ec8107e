// The listing roads of the main screen, tried at every durable step: two
// rows listed fulfilled by Amazon or by the merchant. However the road was
// stopped, the seller finishes it by pressing the same List entry again, and
// then the listing reached the marketplace exactly once, its rows left the
// list, and the listing manager holds its feed with its SKUs.
#include "SweepSupport.h"

#include "scanlist/ScanRoadTestSupport.h"

#include "app/SettingsRegistry.h"
#include "feeds/FeedUtils.h"

using namespace scanroad;

namespace {

const QString kCreateFeed = QStringLiteral("/feeds/2021-06-30/feeds");
const QStringList kSkus = {QStringLiteral("SBX-SWEEP-1"), QStringLiteral("SBX-SWEEP-2")};

int tagOf(const QString& road) {
    return road == QLatin1String("ListFBM") ? OVScanListController::kListMerchantTag
                                            : OVScanListController::kListFBATag;
}

class ListingSweepChild : public ScanRoadTest {
protected:
    void SetUp() override {
        if (sweep::childRoad().isEmpty()) GTEST_SKIP() << "a child of the sweep";
        ScanRoadTest::SetUp();
        useSandboxAt(sweep::parentSandbox(), sweep::parentRefreshToken(), sweep::parentAccessToken());
        // The test clock stands at the real time, the sandbox's clock, and follows it in the waits.
        clock->setNow(QDateTime::currentDateTimeUtc());
    }

    bool standsStill(OVScanListController& w) {
        return sweep::waitFor([&] { return !w.mIsProcessing.load() && Dispatch::activeBackgroundJobs() == 0; });
    }
};

}  // namespace

TEST_F(ListingSweepChild, Run) {
    const QString road = sweep::childRoad();
    const int tag = tagOf(road);
    if (sweep::runsRoad()) {
        store({{"ShowFulfilledByAmazon", "0"}, {"ShippingTemplate", ""}});
        addBookRows(kSkus);
        StoreError error;
        ASSERT_TRUE(context()->save(&error));
        OVScanListController& w = open();
        w.isStartedProcessMissingDimension.store(true);
        sweep::keepClockWithRealTime();
        sweep::armRoad();
        w.listingButtonClick(tag);
        ASSERT_TRUE(standsStill(w));
        settle();
        sweep::roadStandsStill();
    } else {
        // The program starts again over the profile; its start-up settles what it finds.
        sweep::armRestart();
        sweep::keepClockWithRealTime();
        OVScanListController& w = open();
        w.isStartedProcessMissingDimension.store(true);
        ASSERT_TRUE(standsStill(w));
        settle();
    }
    if (!sweep::runsFinish()) return;
    // The seller presses the same List entry again.
    OVScanListController& w = *screen;
    w.listingButtonClick(tag);
    ASSERT_TRUE(standsStill(w));
    settle();
    sweep::roadStandsStill();
    QStringList listed;
    for (Feed* feed : FeedUtils::getFeeds()) listed << feed->batchid() + QLatin1Char(':') + feed->feedtype();
    QStringList skus;
    for (FeedSKU* sku : context()->fetchObjects<FeedSKU>(FeedSKU::fetchRequest().sortedBy(QStringLiteral("sku")))) {
        skus << sku->feedid() + QLatin1Char(':') + sku->sku();
    }
    QStringList rows;
    for (ScanListObject* row : this->rows()) rows << row->mSKU();
    QStringList said;
    for (const auto& shown : alerts.shown()) said << shown.request.message;
    sweep::writeOutcome({{"listed", listed.join(QLatin1Char(','))},
                         {"skus", skus.join(QLatin1Char(','))},
                         {"rows", rows.join(QLatin1Char(','))},
                         {"said", said.join(QStringLiteral(" | "))}});
}

namespace {

// The listing reached the marketplace once; the rows left the list; the
// listing manager holds that one feed with both SKUs.
// (The listing watcher follows the SKUs of a listing fulfilled by Amazon only.)
std::function<void(const sweep::Outcome&, const Sandbox&)> listedOnce(const char* feedType, bool watched) {
    return [feedType, watched](const sweep::Outcome& outcome, const Sandbox& sandbox) {
        QStringList made;
        for (const SandboxRequest& r : sandbox.requests(kCreateFeed)) {
            if (r.method == QLatin1String("POST") && r.path == kCreateFeed && r.status == 202) {
                made << QJsonDocument::fromJson(r.body).object().value("inputFeedDocumentId").toString();
            }
        }
        ASSERT_EQ(made.size(), 1) << "feeds made for the listing: " << made.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(outcome.value("rows"), QString()) << "rows left in the list";
        const QStringList listed = outcome.value("listed").split(QLatin1Char(','), Qt::SkipEmptyParts);
        ASSERT_EQ(listed.size(), 1) << outcome.value("listed").toStdString();
        EXPECT_TRUE(listed[0].endsWith(QLatin1Char(':') + QLatin1String(feedType))) << listed[0].toStdString();
        const QString feedId = listed[0].section(QLatin1Char(':'), 0, 0);
        EXPECT_EQ(outcome.value("skus"), watched ? feedId + QLatin1Char(':') + kSkus[0] + QLatin1Char(',') + feedId +
                                                       QLatin1Char(':') + kSkus[1]
                                                 : QString());
    };
}

const std::vector<sweep::Road> kListingRoads = {
    // The start again after the feed was made (its id not yet stored, then stored) is killed at each of its steps.
    {"ListFBA", 17, 3, "ListingSweepChild.Run", listedOnce("List Fulfilled by Amazon", true), {}, {10, 11}, 8},
    {"ListFBM", 16, 3, "ListingSweepChild.Run", listedOnce("List Fulfilled by Merchant", false), {}, {10, 11}, 8},
};

}  // namespace

using sweep::SweepCase;
INSTANTIATE_TEST_SUITE_P(Listing, SweepCase, ::testing::ValuesIn(sweep::casesOf(kListingRoads)), sweep::caseName);
