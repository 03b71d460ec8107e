// The Create Workflow road, tried at every durable step: a one-line batch
// confirmed from the window's review to its stored pack group. However the
// road was stopped, the seller finishes it by opening the window again and
// confirming until the batch is ready; then the workflow holds one open plan
// on the marketplace, the batch holds that plan, and the packing option the
// marketplace confirmed is the one stored.
#include "SweepSupport.h"

#include "sta/WindowTestSupport.h"

#include "app/SettingsRegistry.h"
#include "sta/OVStartNewBatch_DONE.h"
#include "sta/STAHooks.h"
#include "sta/STAUtilities.h"

using namespace statest;

namespace {

const QString kBatch = QStringLiteral("SWEEP");
const QString kName = QStringLiteral("Sweep workflow");

class WorkflowSweepChild : public WindowTest {
protected:
    void SetUp() override {
        if (sweep::childRoad().isEmpty()) GTEST_SKIP() << "a child of the sweep";
        WindowTest::SetUp();
        sweep::useParentSandbox(fx, *clock);
        // Every message window is closed with OK; the completion dialog continues in the program.
        for (int i = 0; i < 40; ++i) {
            modal.then([this](QDialog& dialog) {
                if (auto* message = qobject_cast<OVMessage*>(&dialog)) {
                    messages << message->msg();
                    message->cmdOKClicked();
                } else if (auto* done = qobject_cast<OVStartNewBatch_DONE*>(&dialog)) {
                    done->cmdContinue();
                }
            });
        }
    }
    void TearDown() override {
        WindowTest::TearDown();
        STAHooks::uninstall();
    }
    bool ready() { return STAUtilities::isBatchReady(kBatch); }
    // The background watch for lost plans looks three times, each look waited for.
    void letTheProgramSettle() {
        for (int i = 0; i < 3; ++i) {
            clock->advance(LostPlanWatch::kInterval);
            ASSERT_TRUE(waitFor([] { return Dispatch::activeBackgroundJobs() == 0; }, 60000));
        }
    }
};

}  // namespace

TEST_F(WorkflowSweepChild, Run) {
    if (sweep::runsRoad()) {
        addBatch(kBatch, {Line{kBook, 2}}, kName);
        STAHooks::install();
        open(kBatch);
        ASSERT_EQ(currentTab(), "tab0");
        sweep::armRoad();
        clickOK();
        ASSERT_TRUE(waitFor([] { return Dispatch::activeBackgroundJobs() == 0; }, 60000));
        sweep::roadStandsStill();
    } else {
        // The program starts again over the profile: the watch looks for what the last run left.
        sweep::armRestart();
        STAHooks::install();
        letTheProgramSettle();
    }
    if (!sweep::runsFinish()) return;
    // The seller opens the window again (or stays in it) and confirms until the batch is ready.
    if (!window) open(kBatch);
    for (int press = 0; press < 4 && !ready(); ++press) {
        if (!window->isVisible() && press > 0) open(kBatch);
        clickOK();
        ASSERT_TRUE(waitFor([] { return Dispatch::activeBackgroundJobs() == 0; }, 60000));
    }
    sweep::roadStandsStill();
    Batch* batch = batchOf(kBatch);
    ASSERT_TRUE(batch);
    sweep::writeOutcome({{"ready", ready() ? "yes" : "no"},
                         {"plan", batch->inboundplanid()},
                         {"active", activePlansNamed(kName).join(QLatin1Char(','))},
                         {"option", batch->packingoptionid()},
                         {"groups", QString::number(groupsOf(kBatch).size())},
                         {"said", (alertTexts() + messages).join(QStringLiteral(" | "))}});
}

namespace {

// One open plan of the workflow, held by the batch, which is ready with one
// pack group; the packing option confirmed for the plan, once, is the one stored.
void oneReadyPlan(const sweep::Outcome& outcome, const Sandbox& sandbox) {
    EXPECT_EQ(outcome.value("ready"), "yes");
    const QString plan = outcome.value("plan");
    ASSERT_FALSE(plan.isEmpty());
    EXPECT_EQ(outcome.value("active"), plan) << "the workflow's open plans";
    EXPECT_EQ(outcome.value("groups"), "1");
    QStringList confirmed;
    const QString prefix = kPlansPath + QLatin1Char('/') + plan + QStringLiteral("/packingOptions/");
    for (const SandboxRequest& r : sandbox.requests(prefix)) {
        if (r.method == QLatin1String("POST") && r.path.endsWith(QLatin1String("/confirmation")) && r.status / 100 == 2) {
            confirmed << r.path.mid(prefix.size()).section(QLatin1Char('/'), 0, 0);
        }
    }
    ASSERT_FALSE(confirmed.isEmpty());
    // A confirmation the marketplace took is never sent again, whatever step the program was stopped at.
    EXPECT_EQ(confirmed.size(), 1) << "packing confirmed " << confirmed.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(confirmed.last(), outcome.value("option")) << confirmed.join(QLatin1Char(',')).toStdString();
}

const std::vector<sweep::Road> kWorkflowRoads = {
    // The start again after the plan was made (the create's reply read, the plan not yet stored) is killed at each
    // step of its search for the plan.
    {"CreateWorkflow", 38, 4, "WorkflowSweepChild.Run", oneReadyPlan, {}, {9}, 4},
};

}  // namespace

using sweep::SweepCase;
INSTANTIATE_TEST_SUITE_P(Workflow, SweepCase, ::testing::ValuesIn(sweep::casesOf(kWorkflowRoads)), sweep::caseName);
