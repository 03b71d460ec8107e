// The Create Workflow window over the sandbox from the review to stored pack
// groups: a new workflow and an update, the request it sends, the packing
// options and pack groups, and the batch that never holds two open plans.
#include "WindowTestSupport.h"

#include "app/AppState.h"
#include "app/Settings.h"
#include "inbound/FulfillmentInbound2024.h"
#include "platform/BuildInfo.h"
#include "sta/OVStartNewBatch_DONE.h"
#include "sta/PackingOptionStep.h"
#include "sta/PlanCancellation.h"
#include "sta/PlanCreationStep.h"
#include "sta/STAUtilities.h"
#include "sta/UnknownCreates.h"
#include "support/InsideWaits.h"
#include "support/LaterPageFaults.h"
#include "support/StoreTableAway.h"
#include "support/StoreWritesRefused.h"

#include <QFile>
#include <QTimer>

#include <optional>

#include <sys/resource.h>

#include <csignal>

using namespace statest;

namespace {

// The ship-from address of a plan another run made: the marketplace lists every plan with its whole address.
const QJsonObject kListedSourceAddress{{"name", "Earlier Run"}, {"addressLine1", "1 Main St"},
                                       {"city", "Springfield"},   {"countryCode", "US"},
                                       {"postalCode", "62701"},   {"stateOrProvinceCode", "IL"}};

class Flow : public WindowTest {
protected:
    // Three FBA SKUs and a fourth that the seller leaves out (a new window
    // includes every line at first).
    QString newBatch(const QString& batchid = QStringLiteral("FLOW")) {
        addBatch(batchid, {Line{kBook, 4}, Line{kTv, 2, true, "Television", "", "", "12/31/2026"}, Line{kCollectible, 1},
                           Line{kLantern, 3, false}});
        auto* feed = ctx()->insertNewObject<Feed>();
        feed->setBatchid(QStringLiteral("50012000001"));
        feed->setStaid(batchid);
        feed->setSkucount(4);
        feed->setReadycount(0);
        save();
        return batchid;
    }
    // Every dialog the flow opens from here on: message windows are closed
    // with OK (their texts kept), the completion dialog with `action`.
    void handleDialogs(int completionAction, int count = 8) {
        for (int i = 0; i < count; ++i) {
            modal.then([this, completionAction](QDialog& dialog) {
                if (auto* message = qobject_cast<OVMessage*>(&dialog)) {
                    messages << message->msg();
                    message->cmdOKClicked();
                } else if (auto* done = qobject_cast<OVStartNewBatch_DONE*>(&dialog)) {
                    completionHeader = done->findChild<QLabel*>("lblHeader")->text();
                    if (completionAction == 1) done->cmdExit();
                    if (completionAction == 2) done->cmdContinue();
                }
            });
        }
    }
    int opened(const char* name) const {
        int n = 0;
        for (const QString& o : modal.opened()) n += o == QLatin1String(name);
        return n;
    }
    QStringList usageNames() {
        QStringList names;
        for (const auto& r : spapitest::usageRows(ctx())) names << r.apiname;
        return names;
    }
    QString planStatus(const QString& planId) {
        FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
        for (const char* status : {"ACTIVE", "VOIDED"}) {
            for (const InboundPlan2026& p : client.listInboundPlans_paginationToken(QLatin1String(status), "").inboundPlans) {
                if (p.inboundPlanId == planId) return QLatin1String(status);
            }
        }
        return QStringLiteral("(not listed)");
    }
    QList<QJsonObject> createBodies() const {
        QList<QJsonObject> bodies;
        for (const SandboxRequest& r : sb.requests(kPlansPath)) {
            if (r.method == QLatin1String("POST") && r.path == kPlansPath) bodies << QJsonDocument::fromJson(r.body).object();
        }
        return bodies;
    }
    // The reads of the active plans' list so far.
    int planListReads() const {
        int n = 0;
        for (const SandboxRequest& r : sb.requests(kPlansPath)) n += r.method == QLatin1String("GET") && r.path == kPlansPath;
        return n;
    }
    // A new workflow of one line whose create the marketplace carries out
    // while its answer goes wrong as `spoil` says; it lists the plan
    // `seconds` later. Answers the plan made.
    QString confirmWithSpoiledReply(const QString& batchid, const QString& name,
                                    const std::function<void(int seconds)>& spoil, int seconds) {
        addBatch(batchid, {Line{kBook, 1}}, name);
        open(batchid);
        handleDialogs(0);
        const QStringList before = sb.inboundPlanIds();
        const qsizetype sent = createBodies().size();
        spoil(seconds);
        clickOK();
        EXPECT_EQ(createBodies().size(), sent + 1);  // not sent again
        return madeSince(before);
    }
    void confirmWithLostReply(const QString& batchid, int seconds) {
        confirmWithSpoiledReply(batchid, QStringLiteral("Lost reply"), [this](int s) { sb.loseNextInboundPlanReply(s); },
                                seconds);
    }
    // Confirms the window's first tab as the seller does.
    void confirmReview() {
        clickOK();
        ASSERT_EQ(currentTab(), "tab1") << alertTexts().join(" | ").toStdString() << " / "
                                        << messages.join(" | ").toStdString();
    }
    void choose(int index) { child<QComboBox>("cboPackOptions")->setCurrentIndex(index); }
    // A plan another run made, listed as active: its id.
    QString listedPlan(const QString& name, const QDateTime& made) {
        const QString at = made.toString(Qt::ISODate);
        return sb.addInboundPlan(QJsonObject{{"name", name},
                                             {"status", "ACTIVE"},
                                             {"marketplaceIds", QJsonArray{kUS}},
                                             {"sourceAddress", kListedSourceAddress},
                                             {"createdAt", at},
                                             {"lastUpdatedAt", at}});
    }
    // The window's run-loop slices as `open` set them, after a test ran something inside them.
    void plainSlices() {
        window->setRunLoopSlice([this](int ms) {
            clock->advance(std::chrono::milliseconds(ms));
            QCoreApplication::processEvents();
        });
    }

    QString completionHeader;
};

}  // namespace

TEST_F(Flow, ANewWorkflowGoesFromTheReviewToStoredPackGroupsAndTheCompletionDialog) {
    sb.setSplitPackingGroups(3);
    const QString batchid = newBatch();
    handleDialogs(2);
    OVStartNewBatch& w = open(batchid);

    // The first showing: details looked up, the ready count fixed, owners read.
    BatchDetails* tv = lineOf(batchid, kTv);
    EXPECT_EQ(tv->fnsku(), "X00SBXT001");
    EXPECT_FALSE(tv->asin().isEmpty());
    EXPECT_EQ(tv->labelowner(), "SELLER");
    EXPECT_EQ(tv->prepowner(), "SELLER");
    EXPECT_EQ(lineOf(batchid, kBook)->labelowner(), "NONE");
    EXPECT_EQ(lineOf(batchid, kCollectible)->labelowner(), "AMAZON");
    EXPECT_EQ(lineOf(batchid, kCollectible)->prepowner(), "SELLER");
    EXPECT_EQ(ctx()->fetchObjects<Feed>(Feed::fetchRequest()).first()->readycount(), 4);
    EXPECT_EQ(currentTab(), "tab0");
    EXPECT_EQ(child<QPushButton>("cmdOK")->text(), "Create Workflow");
    EXPECT_EQ(prepQueries().size(), 1);
    EXPECT_FALSE(w.isBusy());

    // The seller leaves the lantern out (not fulfilled by Amazon).
    ASSERT_EQ(shownSkus(), (QStringList{kBook, kCollectible, kLantern, kTv}));
    edit(2, BatchLineTable::Select, Qt::Unchecked);
    EXPECT_EQ(summary(), "SKU #: 4, Selected #: 3, Total Qty: 7");

    // OK: the name is stored trimmed, the SKUs declared, the questions asked,
    // the plan made and its options listed (the expired one left out).
    child<QLineEdit>("txtWorkflowName")->setText(QStringLiteral("  Spring restock  "));
    confirmReview();
    EXPECT_EQ(batchOf(batchid)->name(), "Spring restock");
    EXPECT_EQ(prepQueries().size(), 1);  // nothing left to ask
    ASSERT_EQ(prepDeclarations().size(), 1);
    EXPECT_EQ(prepDeclarations()[0]["mskuPrepDetails"].toArray().size(), 3);
    EXPECT_EQ(alertTexts(), (QStringList{"Are you sure the selected Ship From Address is correct?",
                                          "Are you sure want to create a new workflow for 3 SKUs?"}));
    EXPECT_EQ(child<QPushButton>("cmdOK")->text(), "Confirm pack groups");
    const QString plan = batchOf(batchid)->inboundplanid();
    ASSERT_FALSE(plan.isEmpty());
    EXPECT_EQ(w.inboundPlanId(), plan);
    QComboBox* options = child<QComboBox>("cboPackOptions");
    ASSERT_EQ(options->count(), 2);
    EXPECT_EQ(options->itemText(0), "Option 1 (1 groups, 2.10 fees, 0.00 discounts)");
    EXPECT_EQ(options->itemText(1), "Option 2 (3 groups, 0.00 fees, 1.50 discounts)");
    EXPECT_FALSE(STAUtilities::isBatchReady(batchid));

    // The request as the marketplace's model wants it.
    const QList<QJsonObject> bodies = createBodies();
    ASSERT_EQ(bodies.size(), 1);
    QFile golden(QStringLiteral(ORV_SOURCE_DIR "/tests/sta/golden/create-inbound-plan.json"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument(bodies[0]), QJsonDocument::fromJson(golden.readAll()))
        << QJsonDocument(bodies[0]).toJson().toStdString();

    // The split option: three pack groups in the option's order.
    choose(1);
    clickOK();
    const QList<PackingGroups*> groups = groupsOf(batchid);
    ASSERT_EQ(groups.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(groups[i]->ord(), i + 1);
        EXPECT_EQ(groups[i]->groupname(), QStringLiteral("Pack group %1").arg(i + 1));
        EXPECT_EQ(itemsOf(groups[i]->packinggroupid()).size(), 1);
    }
    const PackingGroupDetails* tvItem = itemsOf(groups[1]->packinggroupid()).first();
    EXPECT_EQ(tvItem->msku(), kTv);
    EXPECT_EQ(tvItem->quantity(), 2);
    EXPECT_EQ(tvItem->fnsku(), "X00SBXT001");
    EXPECT_EQ(tvItem->expiration(), "2026-12-31");
    Batch* batch = batchOf(batchid);
    EXPECT_TRUE(STAUtilities::isBatchReady(batchid));
    EXPECT_EQ(batch->packingoptionid(), w.PackingOptions()[1].packingOptionId.value_or(""));
    EXPECT_EQ(batch->fee().toString(), "0");
    EXPECT_EQ(batch->discount().toString(), "1.5");
    // Everything stored is saved (usage rows are written a moment later by design).
    for (StoreObject* o : ctx()->insertedObjects() + ctx()->updatedObjects() + ctx()->deletedObjects()) {
        if (o->entityName() != QLatin1String("APIUsage")) ADD_FAILURE() << "pending: " << o->entityName().toStdString();
    }

    // The completion dialog: continue in the program.
    EXPECT_EQ(completionHeader, "A new workflow '  Spring restock  ' has been created.");
    EXPECT_TRUE(w.AllowContinue());
    EXPECT_FALSE(w.openSTAInweb());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(child<QPushButton>("cmdOK")->isHidden());
    EXPECT_TRUE(usageNames().contains("continueInOVClicked"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
}

TEST_F(Flow, OneOptionIsConfirmedWithoutAClickAndTheSellerSiteEndsTheWindow) {
    addBatch("ONE", {Line{kBook, 2}});
    OVStartNewBatch& w = open("ONE");
    handleDialogs(1);
    confirmReview();
    // Confirmed at once: the pack group stored, the window ended.
    ASSERT_EQ(groupsOf("ONE").size(), 1);
    EXPECT_EQ(groupsOf("ONE")[0]->groupname(), "Pack group 1");
    EXPECT_TRUE(STAUtilities::isBatchReady("ONE"));
    EXPECT_EQ(opened("OVStartNewBatch_DONE"), 1);
    EXPECT_TRUE(w.openSTAInweb());
    EXPECT_FALSE(w.AllowContinue());
    EXPECT_TRUE(usageNames().contains("continueInSCClicked"));
    EXPECT_FALSE(usageNames().contains("continueInOVClicked"));
}

TEST_F(Flow, TheWindowKeepsItsSizeBehindTheCompletionDialog) {
    addBatch("SIZE", {Line{kBook, 2}});
    OVStartNewBatch& w = open("SIZE");
    w.show();
    QCoreApplication::processEvents();
    const QSize size = w.size();
    QSize behindDialog;
    modal.then([&](QDialog& dialog) {
        ASSERT_TRUE(qobject_cast<OVStartNewBatch_DONE*>(&dialog));
        behindDialog = w.size();
        static_cast<OVStartNewBatch_DONE&>(dialog).cmdContinue();
    });
    confirmReview();
    EXPECT_EQ(opened("OVStartNewBatch_DONE"), 1);
    EXPECT_EQ(behindDialog, size);
    EXPECT_TRUE(w.AllowContinue());
}

TEST_F(Flow, APageOfPackGroupItemsIsWrittenInOneSave) {
    addBatch("SAVES", {Line{kBook, 1}, Line{kTv, 1}, Line{kCollectible, 1}});
    open("SAVES");
    confirmReview();
    // The option of one group holding the three items.
    choose(0);
    QList<qint64> itemsAtEachSave;
    QObject::connect(ctx(), &StoreContext::didSave, [this, &itemsAtEachSave] {
        itemsAtEachSave << ctx()->count(PackingGroupDetails::fetchRequest());
    });
    handleDialogs(2);
    clickOK();
    ASSERT_EQ(groupsOf("SAVES").size(), 1);
    EXPECT_EQ(itemsOf(groupsOf("SAVES")[0]->packinggroupid()).size(), 3);
    // No save wrote part of the page.
    for (qint64 n : itemsAtEachSave) EXPECT_TRUE(n == 0 || n == 3) << n;
    EXPECT_TRUE(itemsAtEachSave.contains(3));
}

TEST_F(Flow, OptionsOnThreePagesCostThreeRequestsOneSecondApart) {
    sb.setInboundPageSize(1);
    addBatch("PAGES", {Line{kBook, 1}, Line{kTv, 1}});
    open("PAGES");
    const size_t before = clock->sleeps().size();
    confirmReview();
    EXPECT_EQ(requestsOf("GET", "/packingOptions"), 3);
    std::vector<qint64> pauses;
    for (size_t i = before; i < clock->sleeps().size(); ++i) {
        if (clock->sleeps()[i].count() == 1000) pauses.push_back(1000);
    }
    EXPECT_EQ(pauses.size(), 2u);
    EXPECT_EQ(window->PackingOptions().size(), 2);  // the expired one takes no number
}

TEST_F(Flow, AFailingGroupPageLeavesTheBatchNotReadyAndConfirmingAgainStoresItWithoutConfirmingTwice) {
    addBatch("PART", {Line{kBook, 1}, Line{kTv, 1}});
    OVStartNewBatch& w = open("PART");
    confirmReview();
    const QString plan = w.inboundPlanId();
    choose(1);
    // The second group's items cannot be read (the client repeats once).
    sb.clearRequests();
    handleDialogs(2);
    const QString groupsPath = QStringLiteral("/inbound/fba/2024-03-20/inboundPlans/%1/packingGroups/").arg(plan);
    // The first group passes, the second fails twice.
    sb.injectFault(SandboxFault{SandboxFault::Kind::Delay, 1, groupsPath, 500, 0});
    sb.failNext(2, 503, groupsPath);
    clickOK();
    EXPECT_TRUE(alerts.anyMessageContains(PackingOptionStep::incompleteText()));
    EXPECT_EQ(alerts.last().message, PackingOptionStep::incompleteText());
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_FALSE(STAUtilities::isBatchReady("PART"));
    EXPECT_EQ(currentTab(), "tab1");
    EXPECT_TRUE(w.isVisible() || w.result() == 0);
    EXPECT_FALSE(w.AllowContinue());
    EXPECT_EQ(requestsOf("POST", "/confirmation"), 1);

    // Again: the option is not confirmed twice; the groups are replaced whole.
    clickOK();
    EXPECT_EQ(requestsOf("POST", "/confirmation"), 1);
    EXPECT_TRUE(STAUtilities::isBatchReady("PART"));
    EXPECT_EQ(groupsOf("PART").size(), 2);
    EXPECT_EQ(ctx()->count(PackingGroupDetails::fetchRequest()), 2);
    EXPECT_TRUE(w.AllowContinue());
}

TEST_F(Flow, PackGroupItemsThatCannotBeReadWhenTheGroupsAreReplacedAreShownAndNoneAreLeftBehind) {
    addBatch("ORPHAN", {Line{kBook, 1}, Line{kTv, 1}});
    OVStartNewBatch& w = open("ORPHAN");
    confirmReview();
    const QString plan = w.inboundPlanId();
    choose(1);
    // The second group's page fails: no group is stored.
    handleDialogs(4);
    const QString groupsPath = QStringLiteral("/inbound/fba/2024-03-20/inboundPlans/%1/packingGroups/").arg(plan);
    sb.injectFault(SandboxFault{SandboxFault::Kind::Delay, 1, groupsPath, 500, 0});
    sb.failNext(2, 503, groupsPath);
    clickOK();
    ASSERT_FALSE(STAUtilities::isBatchReady("ORPHAN"));
    ASSERT_EQ(ctx()->count(PackingGroupDetails::fetchRequest()), 0);
    // A group with its item, as a confirmation whose groups were stored but
    // whose ready mark was not leaves them.
    auto* leftover = ctx()->insertNewObject<PackingGroups>();
    leftover->setPackinggroupid(QStringLiteral("pg-earlier"));
    leftover->setBatchid(QStringLiteral("ORPHAN"));
    leftover->setGroupname(QStringLiteral("Pack group 1"));
    leftover->setOrd(1);
    auto* leftoverItem = ctx()->insertNewObject<PackingGroupDetails>();
    leftoverItem->setId(QStringLiteral("pg-earlier-1"));
    leftoverItem->setPackinggroupid(QStringLiteral("pg-earlier"));
    leftoverItem->setMsku(kBook);
    leftoverItem->setQuantity(1);
    save();

    // Confirmed again while the stored items cannot be read: the store's error is shown and
    // nothing is replaced.
    const size_t shownBefore = alerts.count();
    const int pagesBefore = requestsOf("GET", "/packingGroups/");
    {
        const StoreTableAway away(QStringLiteral("PackingGroupDetails"));
        clickOK();
    }
    ASSERT_GT(alerts.count(), shownBefore);
    bool storeErrorShown = false;
    const auto shown = alerts.shown();
    for (size_t i = shownBefore; i < shown.size(); ++i) {
        storeErrorShown |= shown[i].request.windowTitle == QLatin1String("Error") &&
                           shown[i].request.message.contains(QStringLiteral("PackingGroupDetails"));
    }
    EXPECT_TRUE(storeErrorShown) << alertTexts().join(" | ").toStdString();
    EXPECT_EQ(requestsOf("GET", "/packingGroups/"), pagesBefore);
    EXPECT_FALSE(STAUtilities::isBatchReady("ORPHAN"));

    // Readable again: the groups are replaced whole, each item once.
    clickOK();
    EXPECT_TRUE(STAUtilities::isBatchReady("ORPHAN")) << alertTexts().join(" | ").toStdString();
    EXPECT_EQ(groupsOf("ORPHAN").size(), 2);
    EXPECT_EQ(ctx()->count(PackingGroupDetails::fetchRequest()), 2);
    EXPECT_EQ(requestsOf("POST", "/confirmation"), 1);
}

// A later page of a pack group's items that fails stores none of the
// option's groups: the batch holds no group and no item and is not ready; the
// page's failure is shown once, then the step's own message. Confirming
// again stores them whole, without a second confirmation.
class FlowLaterPage : public Flow, public ::testing::WithParamInterface<LaterPageFault> {};

TEST_P(FlowLaterPage, AFailedPageOfPackGroupItemsStoresNoGroup) {
    sb.setInboundPageSize(1);
    addBatch("LATER", {Line{kBook, 1}, Line{kTv, 1}});
    OVStartNewBatch& w = open("LATER");
    confirmReview();
    choose(0);  // one group of both items: a page for each
    handleDialogs(2);
    const QString groupsPath =
        QStringLiteral("/inbound/fba/2024-03-20/inboundPlans/%1/packingGroups/").arg(w.inboundPlanId());
    sb.delayNext(1, 0, groupsPath);  // the first page passes
    GetParam().arm(sb, groupsPath, R"({"pagination":{}})");
    const size_t shownBefore = alerts.count();
    clickOK();
    sb.clearFaults();
    EXPECT_GE(requestsOf("GET", "/packingGroups/"), 2);
    EXPECT_TRUE(groupsOf("LATER").isEmpty());
    EXPECT_EQ(ctx()->count(PackingGroupDetails::fetchRequest()), 0);
    EXPECT_FALSE(STAUtilities::isBatchReady("LATER"));
    EXPECT_EQ(alerts.count(), shownBefore + 2) << alertTexts().join(" | ").toStdString();
    EXPECT_EQ(alerts.last().message, PackingOptionStep::incompleteText());
    EXPECT_EQ(currentTab(), "tab1");

    clickOK();
    EXPECT_TRUE(STAUtilities::isBatchReady("LATER")) << alertTexts().join(" | ").toStdString();
    ASSERT_EQ(groupsOf("LATER").size(), 1);
    EXPECT_EQ(itemsOf(groupsOf("LATER")[0]->packinggroupid()).size(), 2);
    EXPECT_EQ(requestsOf("POST", "/confirmation"), 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, FlowLaterPage, ::testing::ValuesIn(laterPageFaults()), laterPageFaultName);

TEST_F(Flow, ABatchRowThatCannotBeReadWhenThePackingOptionIsConfirmedAgainSendsNothing) {
    addBatch("REREAD", {Line{kBook, 1}, Line{kTv, 1}});
    OVStartNewBatch& w = open("REREAD");
    confirmReview();
    const QString plan = w.inboundPlanId();
    choose(1);
    // The option is confirmed and stored; a group page fails, so the batch is not ready.
    handleDialogs(2);
    sb.failNext(2, 503, QStringLiteral("/inbound/fba/2024-03-20/inboundPlans/%1/packingGroups/").arg(plan));
    clickOK();
    ASSERT_EQ(requestsOf("POST", "/confirmation"), 1);
    ASSERT_FALSE(STAUtilities::isBatchReady("REREAD"));

    // Confirming again while the batch row cannot be read: shown, and the
    // option is not confirmed a second time.
    const size_t shownBefore = alerts.count();
    {
        const StoreTableAway away(QStringLiteral("Batch"));
        clickOK();
    }
    EXPECT_GT(alerts.count(), shownBefore);
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_TRUE(alerts.last().message.contains(QStringLiteral("Batch"))) << alerts.last().message.toStdString();
    EXPECT_EQ(requestsOf("POST", "/confirmation"), 1);
    EXPECT_EQ(currentTab(), "tab1");

    // Readable again: the stored option's groups are stored without a second confirmation.
    clickOK();
    EXPECT_EQ(requestsOf("POST", "/confirmation"), 1);
    EXPECT_TRUE(STAUtilities::isBatchReady("REREAD"));
}

TEST_F(Flow, ConfirmingAgainCancelsTheBatchsOpenPlanBeforeANewOne) {
    addBatch("AGAIN", {Line{kBook, 1}});
    open("AGAIN");
    // The plan is made, then its packing options cannot be generated.
    handleDialogs(0);
    sb.failNext(1, 500, QStringLiteral("/inbound/fba/2024-03-20/inboundPlans/"));
    clickOK();
    EXPECT_EQ(currentTab(), "tab0");
    const QString first = batchOf("AGAIN")->inboundplanid();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(planStatus(first), "ACTIVE");

    clickOK();
    const QString second = batchOf("AGAIN")->inboundplanid();
    ASSERT_NE(second, first);
    EXPECT_EQ(planStatus(first), "VOIDED");
    EXPECT_EQ(planStatus(second), "ACTIVE");
    EXPECT_EQ(createBodies().size(), 2);
    EXPECT_TRUE(STAUtilities::isBatchReady("AGAIN"));
}

TEST_F(Flow, ASpoiledCreateReplyWhosePlanIsFoundGoesOnToThePackingOptionsWithOneCreate) {
    struct Case {
        const char* what;
        std::function<void(int creationSeconds)> spoil;
    };
    const Case cases[] = {
        {"a body cut short, its length matching", [this](int s) { sb.cutNextInboundPlanReply(s); }},
        {"the answer never arrives", [this](int s) { sb.loseNextInboundPlanReply(s); }},
        {"a success without the plan id", [this](int s) { sb.answerNextInboundPlanWithoutId(s); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString batchid = QStringLiteral("FOUND%1").arg(++n);
        const QString name = QStringLiteral("Found plan %1").arg(n);
        addBatch(batchid, {Line{kBook, 1}}, name);
        OVStartNewBatch& w = open(batchid);
        handleDialogs(2);
        const QStringList before = sb.inboundPlanIds();
        const qsizetype sent = createBodies().size();
        const int reads = planListReads();
        // The marketplace makes the plan and lists it 5 s after the send.
        c.spoil(5);
        clickOK();
        const QString made = madeSince(before);
        // Sent once; the plan found is the create's own: the step went on to
        // its packing options (one, confirmed without a click) and the
        // completion dialog, with no error.
        EXPECT_EQ(createBodies().size(), sent + 1);
        EXPECT_GT(planListReads(), reads);
        EXPECT_EQ(w.inboundPlanId(), made);
        EXPECT_EQ(opened("OVStartNewBatch_DONE"), n);
        EXPECT_TRUE(w.AllowContinue());
        EXPECT_TRUE(STAUtilities::isBatchReady(batchid));
        EXPECT_EQ(batchOf(batchid)->inboundplanid(), made);
        EXPECT_EQ(planStatus(made), "ACTIVE");
        EXPECT_EQ(activePlansNamed(name), QStringList{made});
        EXPECT_FALSE(alerts.anyMessageContains(QStringLiteral("error")));
        EXPECT_NE(alerts.last().windowTitle, "Error") << alerts.last().message.toStdString();
        EXPECT_FALSE(markedOnDisk(batchid));
        window.reset();
    }
}

TEST_F(Flow, ACreateReplyNamingThePlanButNoOperationIsUnreadableAndThePlanFoundGoesOnWithOneCreate) {
    addBatch("NOOP", {Line{kBook, 1}}, QStringLiteral("No operation"));
    open("NOOP");
    handleDialogs(0);
    const QStringList before = sb.inboundPlanIds();
    sb.answerNextInboundPlanWithoutOperation();
    clickOK();
    const QString made = madeSince(before);
    // A reply without its operation does not read as a create's reply: the
    // create's outcome is settled by the search, which finds the plan made
    // as the create's own, and the step goes on to its packing options.
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("$.operationId is required")));
    EXPECT_EQ(createBodies().size(), 1);
    EXPECT_EQ(currentTab(), "tab1");
    EXPECT_EQ(batchOf("NOOP")->inboundplanid(), made);
    EXPECT_TRUE(STAUtilities::isBatchReady("NOOP"));
    EXPECT_FALSE(markedOnDisk("NOOP"));
    EXPECT_GT(requestsOf("POST", "/packingOptions"), 0);
    EXPECT_NE(alerts.last().windowTitle, "Error") << alerts.last().message.toStdString();
    EXPECT_FALSE(alerts.anyMessageContains(PlanCreationStep::noOperationText(made)));

    // Confirming again keeps the one plan: nothing is cancelled or made.
    clickOK();
    EXPECT_EQ(createBodies().size(), 1);
    EXPECT_EQ(planStatus(made), "ACTIVE");
    EXPECT_EQ(activePlansNamed(QStringLiteral("No operation")), QStringList{made});
}

TEST_F(Flow, AFailedCreateNeverTakesThePlanOfAnotherWorkflowOfTheSameName) {
    struct Case {
        const char* what;
        std::function<void()> fail;
    };
    const Case cases[] = {
        {"a refusal the marketplace never acted on",
         [&] {
             sb.answerNext(1, 400, R"({"errors":[{"code":"InvalidInput","message":"The request is not valid"}]})",
                           kPlansPath);
         }},
        {"a server error", [&] { sb.failNext(1, 503, kPlansPath); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString first = QStringLiteral("FIRST%1").arg(n);
        const QString second = QStringLiteral("SECOND%1").arg(++n);
        // The first workflow's plan is made; its pack groups are not confirmed yet.
        addBatch(first, {Line{kBook, 1}}, QStringLiteral("Same name"));
        open(first);
        handleDialogs(0);
        clickOK();
        ASSERT_EQ(currentTab(), "tab1");
        const QString live = batchOf(first)->inboundplanid();
        ASSERT_FALSE(live.isEmpty());

        // A second workflow of that name, a minute later, whose create fails.
        clock->advance(std::chrono::seconds(60));
        addBatch(second, {Line{kBook, 2}}, QStringLiteral("Same name"));
        open(second);
        handleDialogs(0);
        c.fail();
        clickOK();
        EXPECT_EQ(currentTab(), "tab0");
        EXPECT_TRUE(batchOf(second)->inboundplanid().isEmpty());

        // Confirming again makes the second workflow's own plan and leaves the first one's alone.
        clickOK();
        EXPECT_EQ(currentTab(), "tab1");
        const QString own = batchOf(second)->inboundplanid();
        EXPECT_NE(own, live);
        EXPECT_EQ(planStatus(own), "ACTIVE");
        EXPECT_EQ(batchOf(first)->inboundplanid(), live);
        EXPECT_EQ(planStatus(live), "ACTIVE");
    }
}

TEST_F(Flow, ALostReplyIsSearchedForUntilThePlanIsListedAndOnlyOnePlanStaysOpen) {
    confirmWithLostReply("SLOW", 7);
    ASSERT_EQ(sb.inboundPlanIds().size(), 1);
    const QString lost = sb.inboundPlanIds().first();
    EXPECT_EQ(batchOf("SLOW")->inboundplanid(), lost);
    // Searched every 2 s until it was listed: at 0, 2, 4 and 6 s not yet, at 8 s found.
    EXPECT_EQ(planListReads(), 5);
    EXPECT_TRUE(STAUtilities::isBatchReady("SLOW"));
    EXPECT_EQ(createBodies().size(), 1);
    EXPECT_EQ(planStatus(lost), "ACTIVE");
}

TEST_F(Flow, APlanListedOnlyAfterTheSearchGaveUpIsFoundBeforeTheNextCreate) {
    confirmWithLostReply("LATE", 60);
    EXPECT_TRUE(batchOf("LATE")->inboundplanid().isEmpty());
    // Sixteen searches, 2 s apart, over 30 s.
    EXPECT_EQ(planListReads(), 16);
    // The lost create is written down in the settings file: a restart of the
    // program does not forget to look for its plan.
    EXPECT_TRUE(markedOnDisk("LATE"));

    // The seller comes back a minute later: the plan is found and cancelled before the new one is made.
    clock->advance(std::chrono::seconds(60));
    clickOK();
    ASSERT_EQ(sb.inboundPlanIds().size(), 2);
    EXPECT_EQ(createBodies().size(), 2);
    const QString own = batchOf("LATE")->inboundplanid();
    ASSERT_TRUE(sb.inboundPlanIds().contains(own));
    EXPECT_EQ(planStatus(own), "ACTIVE");
    const QString lost = sb.inboundPlanIds().at(sb.inboundPlanIds().indexOf(own) == 0 ? 1 : 0);
    EXPECT_EQ(planStatus(lost), "VOIDED");
    EXPECT_FALSE(markedOnDisk("LATE"));
}

TEST_F(Flow, AReplyCutShortOrWithoutItsPlanIdWhosePlanIsNotFoundShowsWhatWentWrong) {
    struct Case {
        const char* what;
        std::function<void(int creationSeconds)> spoil;
        QString shown;
    };
    const Case cases[] = {
        {"a body cut short, its length matching", [this](int s) { sb.cutNextInboundPlanReply(s); },
         SPAPIClient::unreadableReplyText()},
        // A success without its plan id does not read as the reply it should be.
        {"a success without the plan id", [this](int s) { sb.answerNextInboundPlanWithoutId(s); },
         SPAPIClient::unreadableReplyText()},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString batchid = QStringLiteral("SPOILED%1").arg(++n);
        const QString name = QStringLiteral("Spoiled reply %1").arg(n);
        // Listed only after the search gave up.
        confirmWithSpoiledReply(batchid, name, c.spoil, 60);
        EXPECT_EQ(currentTab(), "tab0");
        EXPECT_EQ(alerts.last().message, c.shown);
        EXPECT_TRUE(batchOf(batchid)->inboundplanid().isEmpty());
        EXPECT_TRUE(markedOnDisk(batchid));
    }
}

TEST_F(Flow, ACreateIsWrittenDownBeforeItsRequestLeavesAndTakenOffByAReplyThatSaysWhatBecameOfIt) {
    addBatch("MARK", {Line{kBook, 1}}, QStringLiteral("Marked create"));
    open("MARK");
    handleDialogs(0);
    // The create's answer takes a second; meanwhile the settings file is
    // read as a crash would leave it.
    sb.delayNext(1, 1000, kPlansPath);
    bool underWay = false;
    bool markedUnderWay = false;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (underWay || sb.pendingFaults() > 0) return;  // the fault is taken when the request arrives
        underWay = true;
        markedUnderWay = markedOnDisk("MARK");
    });
    probe.start();
    clickOK();
    probe.stop();
    ASSERT_TRUE(underWay);
    EXPECT_TRUE(markedUnderWay);
    // The reply named the plan.
    EXPECT_EQ(currentTab(), "tab1");
    EXPECT_FALSE(batchOf("MARK")->inboundplanid().isEmpty());
    EXPECT_FALSE(markedOnDisk("MARK"));
    EXPECT_EQ(planListReads(), 0);

    // A refusal says nothing was made: no mark, no search.
    addBatch("REFUSED", {Line{kBook, 1}}, QStringLiteral("Refused create"));
    open("REFUSED");
    handleDialogs(0);
    sb.answerNext(1, 400, R"({"errors":[{"code":"InvalidInput","message":"The request is not valid"}]})", kPlansPath);
    clickOK();
    EXPECT_EQ(alerts.last().message, "The request is not valid");
    EXPECT_FALSE(markedOnDisk("REFUSED"));
    EXPECT_EQ(planListReads(), 0);
}

TEST_F(Flow, ALatePlanFoundWhenTheBatchHoldsANewerOneIsCancelledAndTheSellerTold) {
    confirmWithLostReply("TWICE", 90);  // listed 90 s after the send
    const QString lost = sb.inboundPlanIds().first();
    // 45 s after the failure the seller confirms again: the lost plan is not
    // listed yet, so a new one is made, whose packing options then fail.
    clock->advance(std::chrono::seconds(45));
    sb.failNext(1, 500, QStringLiteral("/inbound/fba/2024-03-20/inboundPlans/"));
    clickOK();
    EXPECT_EQ(currentTab(), "tab0");
    const QString second = batchOf("TWICE")->inboundplanid();
    ASSERT_FALSE(second.isEmpty());
    ASSERT_NE(second, lost);
    EXPECT_TRUE(markedOnDisk("TWICE"));  // the lost create still stands

    // A minute later the lost plan is listed. Confirming once more finds it,
    // a second plan of the workflow; its cancellation fails: shown, nothing
    // new is made, and the create still stands.
    clock->advance(std::chrono::seconds(60));
    const qsizetype sent = createBodies().size();
    sb.failNext(1, 503, QStringLiteral("/inbound/fba/2024-03-20/inboundPlans/%1/cancellation").arg(lost));
    clickOK();
    EXPECT_TRUE(alerts.anyMessageContains(QStringLiteral("The plan %1 that an earlier creation of this workflow made "
                                                         "could not be cancelled")
                                              .arg(lost)));
    EXPECT_EQ(createBodies().size(), sent);
    EXPECT_EQ(planStatus(lost), "ACTIVE");
    EXPECT_TRUE(markedOnDisk("TWICE"));

    // Again: it is cancelled and the seller told; then the batch's plan is
    // cancelled as before the workflow's one plan is made.
    clickOK();
    EXPECT_EQ(planStatus(lost), "VOIDED");
    EXPECT_EQ(planStatus(second), "VOIDED");
    EXPECT_TRUE(alerts.anyMessageContains(LostPlanWatch::cancelledText(lost, QStringLiteral("Lost reply"))));
    EXPECT_EQ(activePlansNamed(QStringLiteral("Lost reply")), QStringList{batchOf("TWICE")->inboundplanid()});
    EXPECT_FALSE(markedOnDisk("TWICE"));
}

TEST_F(Flow, ASpoiledReplyWhosePlanIsListedMinutesLateEndsWithOnePlanHeldByTheBatchWhateverTheClock) {
    struct Reply {
        const char* what;
        std::function<void(int creationSeconds)> spoil;
    };
    const Reply replies[] = {
        {"lost", [this](int s) { sb.loseNextInboundPlanReply(s); }},
        {"cut short", [this](int s) { sb.cutNextInboundPlanReply(s); }},
        {"without the plan id", [this](int s) { sb.answerNextInboundPlanWithoutId(s); }},
    };
    int n = 0;
    for (const Reply& r : replies) {
        for (const int marketplaceAhead : {-60, 60}) {  // the machine's clock a minute ahead, a minute behind
            SCOPED_TRACE(std::string(r.what) + ", marketplace ahead by " + std::to_string(marketplaceAhead) + " s");
            sb.setMarketplaceClockOffset(marketplaceAhead);
            const QString batchid = QStringLiteral("ROAD%1").arg(++n);
            const QString name = QStringLiteral("Late plan %1").arg(n);
            // Listed three minutes after the send.
            const QString late = confirmWithSpoiledReply(batchid, name, r.spoil, 180);
            EXPECT_TRUE(batchOf(batchid)->inboundplanid().isEmpty());

            // 45 s after the failure the seller confirms again: the late plan
            // is not listed yet, so a new one is made and the workflow
            // completes; the seller goes on to box packing.
            clock->advance(std::chrono::seconds(45));
            handleDialogs(2);
            clickOK();
            ASSERT_TRUE(STAUtilities::isBatchReady(batchid));
            EXPECT_TRUE(window->AllowContinue());
            const QString own = batchOf(batchid)->inboundplanid();
            ASSERT_NE(own, late);
            window.reset();

            // Once listed, the late plan is cancelled in the background and the seller told.
            letTheWatchLook([&] { return planStatus(late) == QLatin1String("VOIDED"); });
            EXPECT_EQ(planStatus(late), "VOIDED");
            EXPECT_EQ(activePlansNamed(name), QStringList{own});
            EXPECT_EQ(batchOf(batchid)->inboundplanid(), own);
            EXPECT_TRUE(waitFor([&] { return alerts.anyMessageContains(LostPlanWatch::cancelledText(late, name)); }));
            EXPECT_FALSE(markedOnDisk(batchid));
        }
    }
}

TEST_F(Flow, ThePlanOfALostReplyIsJudgedOnTheMarketplacesClock) {
    struct Case {
        const char* what;
        int marketplaceAhead;  // seconds
    };
    const Case cases[] = {{"the machine a minute ahead", -60}, {"the machine a minute behind", 60}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sb.setMarketplaceClockOffset(c.marketplaceAhead);
        const QString batchid = QStringLiteral("SKEW%1").arg(++n);
        const QString name = QStringLiteral("Skewed clock %1").arg(n);
        // A plan of the same name that another program made half a minute
        // before (on the marketplace's clock); no batch here holds it.
        const QString earlier = clock->now().addSecs(c.marketplaceAhead - 30).toString(Qt::ISODate);
        const QString foreign = sb.addInboundPlan(QJsonObject{
            {"name", name},
            {"status", "ACTIVE"},
            {"marketplaceIds", QJsonArray{kUS}},
            {"sourceAddress", QJsonObject{{"name", "Other Seller"}, {"addressLine1", "2 Side St"}, {"city", "Springfield"},
                                          {"countryCode", "US"}, {"postalCode", "62701"}, {"stateOrProvinceCode", "IL"}}},
            {"createdAt", earlier},
            {"lastUpdatedAt", earlier}});
        addBatch(batchid, {Line{kBook, 1}}, name);
        open(batchid);
        handleDialogs(0);
        const QStringList before = sb.inboundPlanIds();
        sb.loseNextInboundPlanReply(7);
        clickOK();
        const QString lost = madeSince(before);
        EXPECT_EQ(batchOf(batchid)->inboundplanid(), lost);
        EXPECT_TRUE(STAUtilities::isBatchReady(batchid));
        EXPECT_EQ(planStatus(foreign), "ACTIVE");
        QStringList active = activePlansNamed(name);
        active.sort();
        QStringList expected{lost, foreign};
        expected.sort();
        EXPECT_EQ(active, expected);
    }
}

TEST_F(Flow, TheSearchForALostPlanEndsWhenTheProgramQuits) {
    addBatch("QUIT", {Line{kBook, 1}}, QStringLiteral("Lost reply"));
    open("QUIT");
    handleDialogs(0);
    sb.loseNextInboundPlanReply(600);  // not listed while the program runs
    // The program quits while the plan is looked for.
    qint64 pausesAtQuit = -1;
    QTimer quit;
    quit.setInterval(1);
    QObject::connect(&quit, &QTimer::timeout, [&] {
        if (planListReads() < 2) return;
        quit.stop();
        pausesAtQuit = sleepsOf(2000);
        AppState::shared().setIsAppExiting(true);
    });
    quit.start();
    clickOK();
    const qint64 pauses = sleepsOf(2000);
    AppState::shared().resetForTests();
    ASSERT_GE(pausesAtQuit, 0);
    // At most the pause under way when it quit.
    EXPECT_LE(pauses, pausesAtQuit + 1);
}

TEST_F(Flow, APlanIdThatCannotBeStoredIsShownStopsTheStepAndIsFoundByTheNextCreate) {
    addBatch("UNSTORED", {Line{kBook, 1}}, QStringLiteral("Unstored plan"));
    open("UNSTORED");
    handleDialogs(0);
    const QStringList before = sb.inboundPlanIds();
    {
        // The batch can be read but not written when the reply names the plan.
        const StoreWritesRefused refused(QStringLiteral("Batch"));
        clickOK();
    }
    const QString made = madeSince(before);
    EXPECT_EQ(currentTab(), "tab0");
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_TRUE(alerts.last().message.contains(QStringLiteral("database or disk is full")))
        << alerts.last().message.toStdString();
    EXPECT_EQ(requestsOf("POST", "/packingOptions"), 0);  // the step stopped
    EXPECT_TRUE(batchOf("UNSTORED")->inboundplanid().isEmpty());
    EXPECT_TRUE(markedOnDisk("UNSTORED"));

    // Confirming again finds the plan no batch holds and cancels it before the workflow's one plan is made.
    clickOK();
    EXPECT_TRUE(STAUtilities::isBatchReady("UNSTORED"));
    EXPECT_EQ(planStatus(made), "VOIDED");
    EXPECT_EQ(activePlansNamed(QStringLiteral("Unstored plan")), QStringList{batchOf("UNSTORED")->inboundplanid()});
    EXPECT_FALSE(markedOnDisk("UNSTORED"));
}

TEST_F(Flow, ASellerWithoutPlansIsAnsweredWithoutTheListAndTheSearchReadsItAsNone) {
    addBatch("NONE", {Line{kBook, 1}}, QStringLiteral("First plan"));
    open("NONE");
    handleDialogs(0);
    // The create meets a server error; every search is answered without a list.
    sb.failNext(1, 503, kPlansPath);
    sb.answerNext(17, 200, "{}", kPlansPath);
    clickOK();
    EXPECT_EQ(currentTab(), "tab0");
    EXPECT_TRUE(batchOf("NONE")->inboundplanid().isEmpty());
    EXPECT_FALSE(Log::capturedContains(QStringLiteral("could not be read")));

    // The search before the next create reads the same empty answer and lets it go on.
    clickOK();
    EXPECT_EQ(currentTab(), "tab1");
    EXPECT_EQ(createBodies().size(), 2);
    EXPECT_FALSE(alerts.anyMessageContains(QStringLiteral("could not be looked for")));
    EXPECT_EQ(planStatus(batchOf("NONE")->inboundplanid()), "ACTIVE");
}

TEST_F(Flow, AFailedCancellationOfTheOpenPlanCreatesNothing) {
    addBatch("KEEP", {Line{kBook, 1}});
    open("KEEP");
    handleDialogs(0);
    sb.failNext(1, 500, QStringLiteral("/inbound/fba/2024-03-20/inboundPlans/"));
    clickOK();
    const QString first = batchOf("KEEP")->inboundplanid();
    ASSERT_FALSE(first.isEmpty());

    sb.failNext(1, 503, QStringLiteral("/inbound/fba/2024-03-20/inboundPlans/%1/cancellation").arg(first));
    clickOK();
    EXPECT_EQ(createBodies().size(), 1);
    EXPECT_EQ(batchOf("KEEP")->inboundplanid(), first);
    EXPECT_EQ(planStatus(first), "ACTIVE");
    EXPECT_TRUE(alerts.anyMessageContains(QStringLiteral("could not be cancelled, so no new plan was created")));
    EXPECT_EQ(currentTab(), "tab0");
}

TEST_F(Flow, ABatchThatCannotBeReadBeforeTheCreateIsShownAndNeitherCreatesNorCancelsAPlan) {
    struct Case {
        const char* batchid;
        bool ready;
    };
    for (const Case& c : {Case{"OPENPLAN", false}, Case{"READYPLAN", true}}) {
        SCOPED_TRACE(c.batchid);
        const QString batchid = QLatin1String(c.batchid);
        addBatch(batchid, {Line{kBook, 1}});
        open(batchid);
        // The plan is made, then its packing options cannot be generated.
        handleDialogs(0);
        sb.failNext(1, 500, QStringLiteral("/inbound/fba/2024-03-20/inboundPlans/"));
        clickOK();
        ASSERT_EQ(currentTab(), "tab0");
        const QString first = batchOf(batchid)->inboundplanid();
        ASSERT_FALSE(first.isEmpty());
        if (c.ready) {
            batchOf(batchid)->setIsready(1);
            save();
        }
        const qsizetype creates = createBodies().size();
        const int cancels = requestsOf("PUT", "/cancellation");
        const size_t shownBefore = alerts.count();

        // The batches cannot be read from the moment the seller says yes to the new workflow.
        std::optional<StoreTableAway> away;
        window->setRunLoopSlice([&](int ms) {
            const bool answered = alerts.count() > shownBefore &&
                                  alerts.last().windowTitle == QLatin1String("Create Workflow");
            if (!away && answered) {
                away.emplace(QStringLiteral("Batch"));
            }
            clock->advance(std::chrono::milliseconds(ms));
            QCoreApplication::processEvents();
        });
        clickOK();
        plainSlices();
        ASSERT_TRUE(away.has_value());
        away.reset();

        EXPECT_EQ(alerts.last().windowTitle, "Error");
        EXPECT_TRUE(alerts.last().message.contains(QStringLiteral("Batch"))) << alerts.last().message.toStdString();
        EXPECT_EQ(createBodies().size(), creates);
        EXPECT_EQ(requestsOf("PUT", "/cancellation"), cancels);
        EXPECT_EQ(batchOf(batchid)->inboundplanid(), first);
        EXPECT_EQ(planStatus(first), "ACTIVE");
        EXPECT_FALSE(markedOnDisk(batchid));
        EXPECT_EQ(currentTab(), "tab0");
        if (c.ready) continue;

        // Readable again: the open plan is cancelled before the one that goes on is made.
        clickOK();
        EXPECT_EQ(createBodies().size(), creates + 1);
        EXPECT_EQ(planStatus(first), "VOIDED");
        EXPECT_EQ(planStatus(batchOf(batchid)->inboundplanid()), "ACTIVE");
        EXPECT_TRUE(STAUtilities::isBatchReady(batchid));
    }
}

TEST_F(Flow, ANewNameWhoseBatchCannotBeReadStopsTheConfirmationBeforeAnythingIsSent) {
    addBatch("RENAME", {Line{kBook, 1}}, QStringLiteral("Old name"));
    open("RENAME");
    handleDialogs(0);
    child<QLineEdit>("txtWorkflowName")->setText(QStringLiteral("New name"));
    const auto sent = sb.requestCount();
    const size_t shownBefore = alerts.count();
    {
        // The batches cannot be read when the name is written; they are back by the next slice.
        std::optional<StoreTableAway> away;
        away.emplace(QStringLiteral("Batch"));
        window->setRunLoopSlice([&](int ms) {
            away.reset();
            clock->advance(std::chrono::milliseconds(ms));
            QCoreApplication::processEvents();
        });
        clickOK();
        plainSlices();
    }
    ASSERT_GT(alerts.count(), shownBefore);
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_TRUE(alerts.last().message.contains(QStringLiteral("Batch"))) << alerts.last().message.toStdString();
    EXPECT_EQ(sb.requestCount(), sent);
    EXPECT_TRUE(createBodies().isEmpty());
    EXPECT_EQ(batchOf("RENAME")->name(), "Old name");
    EXPECT_EQ(currentTab(), "tab0");

    // Confirmed again, the name is stored and the plan carries it.
    clickOK();
    EXPECT_EQ(batchOf("RENAME")->name(), "New name");
    ASSERT_EQ(createBodies().size(), 1);
    EXPECT_EQ(createBodies().first().value("name").toString(), "New name");
}

TEST_F(Flow, AnUpdateCreatesThePlanAtOnceAndCancelsTheOldOneWithoutTheCompletionDialog) {
    // The plan the update replaces.
    FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
    CreateInboundPlanRequest old;
    old.destinationMarketplaces = QStringList{kUS};
    old.name = QStringLiteral("Old plan");
    AddressInput from;
    from.name = QStringLiteral("Pat Seller");
    from.addressLine1 = QStringLiteral("1 Main St");
    from.city = QStringLiteral("Springfield");
    from.stateOrProvinceCode = QStringLiteral("IL");
    from.postalCode = QStringLiteral("62701");
    from.countryCode = QStringLiteral("US");
    from.phoneNumber = QStringLiteral("5550100");
    old.sourceAddress = from;
    ItemInput item;
    item.msku = kBook;
    item.quantity = 3;
    item.labelOwner = QStringLiteral("NONE");
    item.prepOwner = QStringLiteral("NONE");
    old.items = {item};
    const CreateInboundPlanResponse made = client.createInboundPlan(old);
    ASSERT_EQ(made.errorText(), "");
    const QString oldPlan = made.inboundPlanId.value_or("");
    ASSERT_EQ(planStatus(oldPlan), "ACTIVE");

    // The copy with its new quantity, owners already known.
    addBatch("COPY", {Line{kBook, 5, true, "Birds", "NONE", "NONE"}}, QStringLiteral("Old plan"));
    handleDialogs(2);
    OVStartNewBatch& w = open("COPY", true, true, oldPlan);

    EXPECT_TRUE(alertTexts().isEmpty()) << alertTexts().join(" | ").toStdString();
    EXPECT_TRUE(child<QLineEdit>("txtWorkflowName")->isReadOnly());
    EXPECT_EQ(w.windowTitle(), "Update STA: Old plan");
    EXPECT_EQ(prepQueries().size(), 0);
    EXPECT_TRUE(STAUtilities::isBatchReady("COPY"));
    EXPECT_EQ(planStatus(oldPlan), "VOIDED");
    EXPECT_EQ(planStatus(batchOf("COPY")->inboundplanid()), "ACTIVE");
    EXPECT_TRUE(w.AllowContinue());
    EXPECT_FALSE(w.openSTAInweb());
    EXPECT_EQ(opened("OVStartNewBatch_DONE"), 0);
    EXPECT_FALSE(usageNames().contains("continueInOVClicked"));
    EXPECT_EQ(createBodies().last()["items"].toArray().first().toObject()["quantity"].toInt(), 5);
}

TEST_F(Flow, AnUpdateWhoseOldPlanCannotBeCancelledSaysSoAndStillEnds) {
    addBatch("COPY2", {Line{kBook, 1, true, "Birds", "NONE", "NONE"}}, QStringLiteral("Old plan"));
    handleDialogs(2);
    OVStartNewBatch& w = open("COPY2", true, true, QStringLiteral("wf-not-there"));
    EXPECT_TRUE(STAUtilities::isBatchReady("COPY2"));
    EXPECT_TRUE(alerts.anyMessageContains(
        QStringLiteral("System cannot cancel the old STA. Please cancel it manually on your Amazon Account")));
    EXPECT_EQ(alerts.last().windowTitle, "Update STA");
    EXPECT_TRUE(w.AllowContinue());
}

TEST_F(Flow, ClosedWhileTheWorkflowIsMadeTheWindowStaysUntilThePlanIsStoredThenCloses) {
    const QString batchid = newBatch();
    handleDialogs(2);
    OVStartNewBatch& w = open(batchid);
    // The window's own pauses, as waits of the program (drawn, input swallowed).
    w.setRunLoopSlice([this](int ms) {
        clock->advance(std::chrono::milliseconds(ms));
        Dispatch::pumpFor(0);
    });
    w.show();
    child<QLineEdit>("txtWorkflowName")->setText(QStringLiteral("Spring restock"));
    // The title bar's close is pressed in every wait of the creation.
    InsideWaits inside;
    int closes = 0;
    bool closedDuring = false;
    inside.every(InsideWaits::Kind::Wait, [&](int) {
        ++closes;
        InsideWaits::titleBarClose(&w);
        InsideWaits::letEventsRun();
        closedDuring = closedDuring || !w.isVisible();
    });
    clickOK();
    EXPECT_GT(closes, 2);
    EXPECT_FALSE(closedDuring);
    EXPECT_EQ(createBodies().size(), 1);
    const QString plan = batchOf(batchid)->inboundplanid();
    EXPECT_FALSE(plan.isEmpty());
    // The creation has returned: the close is made now, as Cancel.
    InsideWaits::letEventsRun();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(Flow, ACreateWhoseNoteCannotBeWrittenIsNotSentAndANoteThatCannotBeReadIsShown) {
    addBatch("NOTE", {Line{kBook, 1}}, QStringLiteral("Noted create"));
    OVStartNewBatch& w = open("NOTE");
    handleDialogs(0);
    // No file can grow once the create is about to be noted (the disk is
    // full, as it were): the settings file cannot be written.
    Settings::shared().sync();
    struct rlimit original {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    bool full = false;
    w.setRunLoopSlice([&](int ms) {
        clock->advance(std::chrono::milliseconds(ms));
        QCoreApplication::processEvents();
        const QString status = child<QLabel>("lblCurrentProcessStatus")->text();
        if (full || !status.startsWith(QLatin1String("Create workflow:"))) return;
        struct rlimit none = original;
        none.rlim_cur = 0;
        full = ::setrlimit(RLIMIT_FSIZE, &none) == 0;
    });
    clickOK();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &original), 0);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_TRUE(full);
    // Nothing was sent; the seller is told.
    EXPECT_EQ(createBodies().size(), 0);
    EXPECT_EQ(currentTab(), "tab0");
    EXPECT_TRUE(alerts.last().message.startsWith(QStringLiteral("The workflow could not note the creation it is about "
                                                                "to send")))
        << alerts.last().message.toStdString();
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    Settings::shared().sync();
    EXPECT_FALSE(markedOnDisk("NOTE"));

    // With room again, confirming again sends the create.
    w.setRunLoopSlice([this](int ms) {
        clock->advance(std::chrono::milliseconds(ms));
        QCoreApplication::processEvents();
    });
    clickOK();
    EXPECT_EQ(createBodies().size(), 1);
    EXPECT_TRUE(STAUtilities::isBatchReady("NOTE")) << alertTexts().join(" | ").toStdString();

    // A note of an earlier create that cannot be read is shown, not passed
    // over: nothing is sent until the seller confirms again.
    addBatch("SPOILT", {Line{kBook, 1}}, QStringLiteral("Spoilt note"));
    Settings::shared().setValue(QStringLiteral("UnknownPlanCreate.SPOILT"),
                                QStringLiteral("[{\"name\":\"Spoilt note\""));
    Settings::shared().sync();
    ASSERT_TRUE(markedOnDisk("SPOILT"));
    open("SPOILT");
    handleDialogs(0);
    bool spoiltWhenShown = false;
    {
        const AlertsWatched watched(alerts, [&](const AlertRequest& request) {
            if (request.message.startsWith(QStringLiteral("The note of an earlier creation"))) {
                spoiltWhenShown = markedOnDisk("SPOILT");
            }
        });
        clickOK();
    }
    EXPECT_TRUE(spoiltWhenShown);
    EXPECT_EQ(createBodies().size(), 1);
    EXPECT_EQ(currentTab(), "tab0");
    EXPECT_TRUE(alerts.last().message.startsWith(
        QStringLiteral("The note of an earlier creation of this workflow could not be read")))
        << alerts.last().message.toStdString();
    EXPECT_TRUE(alerts.last().message.contains(QStringLiteral("[{\"name\":\"Spoilt note\"")));
    EXPECT_FALSE(markedOnDisk("SPOILT"));
    clickOK();
    EXPECT_EQ(createBodies().size(), 2);
    EXPECT_TRUE(STAUtilities::isBatchReady("SPOILT"));
}

TEST_F(Flow, TheSearchForALostPlanReadsPageAfterPageBackToTheSend) {
    // An account with many plans: forty made an hour before, and thirty-five
    // more changed after the send, so the lost plan is on the second page.
    const auto plan = [&](const QString& name, qint64 secondsFromNow) {
        const QString at = clock->now().addSecs(secondsFromNow).toString(Qt::ISODate);
        return sb.addInboundPlan(QJsonObject{{"name", name},
                                             {"status", "ACTIVE"},
                                             {"marketplaceIds", QJsonArray{kUS}},
                                             {"sourceAddress", kListedSourceAddress},
                                             {"createdAt", at},
                                             {"lastUpdatedAt", at}});
    };
    for (int i = 0; i < 40; ++i) plan(QStringLiteral("Older plan %1").arg(i), -3600);
    for (int i = 0; i < 35; ++i) plan(QStringLiteral("Busy plan %1").arg(i), 120);
    addBatch("MANY", {Line{kBook, 1}}, QStringLiteral("Lost among many"));
    open("MANY");
    handleDialogs(0);
    const QStringList before = sb.inboundPlanIds();
    sb.loseNextInboundPlanReply(5);
    clickOK();
    const QString lost = madeSince(before);
    EXPECT_TRUE(STAUtilities::isBatchReady("MANY")) << alertTexts().join(" | ").toStdString();
    EXPECT_EQ(batchOf("MANY")->inboundplanid(), lost);
    EXPECT_EQ(createBodies().size(), 1);
    // Each search read the second page and no further: its last plans were older than the send.
    int first = 0;
    int next = 0;
    for (const SandboxRequest& r : sb.requests(kPlansPath)) {
        if (r.method != QLatin1String("GET") || r.path != kPlansPath) continue;
        (r.queryValue(QStringLiteral("paginationToken")) ? next : first) += 1;
    }
    EXPECT_GT(first, 0);
    EXPECT_EQ(next, first);
}

TEST_F(Flow, TwoWorkflowsOfOneNameWhoseCreatesAreLostEachKeepTheirOwnPlan) {
    addBatch("TWINX", {Line{kBook, 1}}, QStringLiteral("Twin"));
    addBatch("TWINY", {Line{kBook, 2}}, QStringLiteral("Twin"));
    // X's create is lost; its plan is listed two minutes after the send.
    open("TWINX");
    handleDialogs(0);
    QStringList before = sb.inboundPlanIds();
    sb.loseNextInboundPlanReply(120);
    clickOK();
    const QString xLost = madeSince(before);
    ASSERT_EQ(currentTab(), "tab0");
    std::unique_ptr<OVStartNewBatch> x = std::move(window);

    // Five seconds later Y, of the same name, loses its create too; its plan
    // is listed 40 s after its send: before X's.
    clock->advance(std::chrono::seconds(5));
    open("TWINY");
    handleDialogs(0);
    before = sb.inboundPlanIds();
    sb.loseNextInboundPlanReply(40);
    clickOK();
    const QString yLost = madeSince(before);
    ASSERT_EQ(currentTab(), "tab0");
    EXPECT_TRUE(markedOnDisk("TWINX"));
    EXPECT_TRUE(markedOnDisk("TWINY"));
    // Y's create went under a name of its own, which its window shows.
    EXPECT_EQ(createBodies().last()["name"].toString(), "Twin (2)");
    EXPECT_EQ(child<QLineEdit>("txtWorkflowName")->text(), "Twin (2)");

    // Y's plan is listed, X's not yet; X confirms again: it leaves Y's plan
    // alone and makes its own.
    clock->advance(std::chrono::seconds(15));
    handleDialogs(0);
    x->findChild<QPushButton*>("cmdOK")->click();
    const QString xOwn = batchOf("TWINX")->inboundplanid();
    EXPECT_TRUE(STAUtilities::isBatchReady("TWINX")) << alertTexts().join(" | ").toStdString();
    // Both creates still stand under "Twin" and "Twin (2)": X's new one is
    // told apart too, and the completion says under which name.
    EXPECT_EQ(createBodies().last()["name"].toString(), "Twin (3)");
    EXPECT_EQ(completionHeader, "A new workflow 'Twin (3)' has been created.");
    EXPECT_NE(xOwn, yLost);
    EXPECT_NE(xOwn, xLost);
    EXPECT_EQ(planStatus(yLost), "ACTIVE");
    EXPECT_TRUE(batchOf("TWINY")->inboundplanid().isEmpty());
    EXPECT_TRUE(markedOnDisk("TWINY"));
    EXPECT_TRUE(markedOnDisk("TWINX"));

    // Both windows close; the watch finds each lost plan for its own create:
    // Y's is kept on Y, which holds none; X's is a second plan of X, cancelled.
    x.reset();
    window.reset();
    letTheWatchLook([&] { return planStatus(xLost) == QLatin1String("VOIDED"); });
    EXPECT_EQ(planStatus(xLost), "VOIDED");
    EXPECT_EQ(batchOf("TWINX")->inboundplanid(), xOwn);
    EXPECT_EQ(batchOf("TWINY")->inboundplanid(), yLost);
    EXPECT_EQ(planStatus(yLost), "ACTIVE");
    QStringList active = activePlansNamed(QStringLiteral("Twin"));
    active.sort();
    QStringList expected{xOwn, yLost};
    expected.sort();
    EXPECT_EQ(active, expected);
    EXPECT_FALSE(markedOnDisk("TWINX"));
    EXPECT_FALSE(markedOnDisk("TWINY"));
}

TEST_F(Flow, ALatePlanTheWatchFindsForABatchWithoutAPlanIsKeptOnItAndTheSellerTold) {
    const QString late = confirmWithSpoiledReply(QStringLiteral("KEPT"), QStringLiteral("Kept plan"),
                                                 [this](int s) { sb.loseNextInboundPlanReply(s); }, 60);
    EXPECT_EQ(currentTab(), "tab0");
    EXPECT_TRUE(batchOf("KEPT")->inboundplanid().isEmpty());
    // The seller closes the window; the plan is listed a little later.
    window.reset();
    letTheWatchLook([&] { return markedOnDisk("KEPT") == false; });
    EXPECT_EQ(batchOf("KEPT")->inboundplanid(), late);
    EXPECT_EQ(planStatus(late), "ACTIVE");
    EXPECT_TRUE(waitFor(
        [&] { return alerts.anyMessageContains(LostPlanWatch::storedText(late, QStringLiteral("Kept plan"))); }));
    EXPECT_FALSE(alerts.anyMessageContains(QStringLiteral("keeps one open plan")));

    // The seller goes on with the workflow: it ends with one open plan.
    open("KEPT");
    handleDialogs(2);
    clickOK();
    EXPECT_TRUE(STAUtilities::isBatchReady("KEPT"));
    EXPECT_EQ(activePlansNamed(QStringLiteral("Kept plan")), QStringList{batchOf("KEPT")->inboundplanid()});
}

TEST_F(Flow, TheSearchMatchesEveryStandingCreateSoThatNoWorkflowTakesAnothersPlanOfTheSameName) {
    // Two creates of one name stand, as an earlier run left them: X's, then
    // Y's five seconds later. Only Y's plan is listed so far.
    addBatch("SAMEX", {Line{kBook, 1}}, QStringLiteral("Same twin"));
    addBatch("SAMEY", {Line{kBook, 2}}, QStringLiteral("Same twin"));
    const QDateTime sent = clock->now().addSecs(-60);
    const QString name = QStringLiteral("Same twin");
    ASSERT_TRUE(UnknownCreates::add({QStringLiteral("SAMEX"), name, sent, QString()}));
    ASSERT_TRUE(UnknownCreates::add({QStringLiteral("SAMEY"), name, sent.addSecs(5), QString()}));
    const QString made = sent.addSecs(6).toString(Qt::ISODate);
    const QString yPlan = sb.addInboundPlan(QJsonObject{{"name", "Same twin"},
                                                        {"status", "ACTIVE"},
                                                        {"marketplaceIds", QJsonArray{kUS}},
                                                        {"sourceAddress", kListedSourceAddress},
                                                        {"createdAt", made},
                                                        {"lastUpdatedAt", made}});

    // X is confirmed: its search leaves Y's plan to Y's create, and X makes its own.
    open("SAMEX");
    handleDialogs(0);
    clickOK();
    EXPECT_TRUE(STAUtilities::isBatchReady("SAMEX")) << alertTexts().join(" | ").toStdString();
    const QString xOwn = batchOf("SAMEX")->inboundplanid();
    EXPECT_NE(xOwn, yPlan);
    EXPECT_EQ(planStatus(yPlan), "ACTIVE");
    EXPECT_TRUE(batchOf("SAMEY")->inboundplanid().isEmpty());
    EXPECT_TRUE(markedOnDisk("SAMEY"));
    // Its own create still stands, so the new one went under a name of its own.
    EXPECT_EQ(createBodies().last()["name"].toString(), "Same twin (2)");

    // Y is confirmed: it finds its plan.
    open("SAMEY");
    handleDialogs(0);
    clickOK();
    EXPECT_TRUE(STAUtilities::isBatchReady("SAMEY")) << alertTexts().join(" | ").toStdString();
    EXPECT_FALSE(markedOnDisk("SAMEY"));
    EXPECT_EQ(planStatus(xOwn), "ACTIVE");
    EXPECT_EQ(batchOf("SAMEX")->inboundplanid(), xOwn);
}

TEST_F(Flow, ANoteTheWatchCannotReadIsShownOnceAndDropped) {
    Settings::shared().setValue(QStringLiteral("UnknownPlanCreate.GHOST"), QStringLiteral("not a list of creates"));
    Settings::shared().sync();
    // Dropped only once the seller has been told: still written down while the alert shows.
    bool markedWhenShown = false;
    std::optional<AlertsWatched> watched;
    watched.emplace(alerts, [&](const AlertRequest& request) {
        if (request.message.contains(QStringLiteral("not a list of creates"))) markedWhenShown = markedOnDisk("GHOST");
    });
    // The program starts with it written down.
    LostPlanWatch::startAtLaunch();
    letTheWatchLook([&] { return !markedOnDisk("GHOST"); }, 2);
    EXPECT_TRUE(waitFor([&] { return alerts.anyMessageContains(QStringLiteral("not a list of creates")); }));
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_TRUE(alerts.last().message.startsWith(QStringLiteral("The note of an earlier creation")));
    EXPECT_FALSE(markedOnDisk("GHOST"));
    EXPECT_TRUE(markedWhenShown);
    watched.reset();
    const size_t shown = alerts.count();
    letTheWatchLook([] { return false; }, 2);
    EXPECT_EQ(alerts.count(), shown);
}

// A plan of a lost create found by name and time beside another plan of the
// same name is the seller's call: a "No" leaves it alone and is not asked
// again, and the plan the seller takes is kept with the workflow.
TEST_F(Flow, APlanFoundByNameBesideAnotherOfTheSameNameIsKeptOnlyWhenTheSellerSaysSo) {
    addBatch("DOUBT", {Line{kBook, 1}}, QStringLiteral("Doubtful"));
    const QDateTime sent = clock->now().addSecs(-60);
    ASSERT_TRUE(UnknownCreates::add({QStringLiteral("DOUBT"), QStringLiteral("Doubtful"), sent, QString()}));
    const QString nearer = listedPlan(QStringLiteral("Doubtful"), sent.addSecs(6));
    const QString later = listedPlan(QStringLiteral("Doubtful"), sent.addSecs(20));
    alerts.answer(1001);  // the first plan offered is not the workflow's
    alerts.answer(1000);  // the second is
    LostPlanWatch::startAtLaunch();
    letTheWatchLook([&] { return !markedOnDisk("DOUBT"); });

    QStringList questions;
    for (const auto& shown : alerts.shown()) {
        if (shown.request.windowTitle == QLatin1String("Is this plan your workflow's?")) questions << shown.request.message;
    }
    ASSERT_EQ(questions.size(), 2) << alertTexts().join(" | ").toStdString();
    EXPECT_TRUE(questions[0].startsWith(QStringLiteral("Amazon lists the plan %1 named \"Doubtful\"").arg(nearer)))
        << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains(QStringLiteral("Other plans of that name were made since as well: %1.").arg(later)));
    EXPECT_TRUE(questions[0].endsWith("Is this plan the one this workflow created? Yes keeps it with the workflow."));
    EXPECT_TRUE(questions[1].startsWith(QStringLiteral("Amazon lists the plan %1 named \"Doubtful\"").arg(later)));
    EXPECT_EQ(batchOf("DOUBT")->inboundplanid(), later);
    EXPECT_EQ(planStatus(nearer), "ACTIVE");
    EXPECT_EQ(planStatus(later), "ACTIVE");
    EXPECT_FALSE(markedOnDisk("DOUBT"));
    EXPECT_TRUE(alerts.anyMessageContains(LostPlanWatch::storedText(later, QStringLiteral("Doubtful"))));
}

// A late plan whose cancellation fails keeps its create's mark, past its ten
// minutes too, until the cancellation has landed or the plan is no longer
// active; the seller is told of the failure once.
struct FailedCancelCase {
    const char* name;
    bool cancelledElsewhere;  // the seller cancels the plan on the Amazon Account meanwhile
};

class FailedCancel : public Flow, public ::testing::WithParamInterface<FailedCancelCase> {};

TEST_P(FailedCancel, TheMarkStaysUntilTheLatePlanIsKnownCancelled) {
    addBatch("HOLDER", {Line{kBook, 1}}, QStringLiteral("Holder"));
    batchOf("HOLDER")->setInboundplanid(QStringLiteral("the-workflows-own-plan"));
    save();
    const QDateTime sent = clock->now().addSecs(-60);
    ASSERT_TRUE(UnknownCreates::add({QStringLiteral("HOLDER"), QStringLiteral("Holder"), sent, QString()}));
    const QString late = listedPlan(QStringLiteral("Holder"), sent.addSecs(6));
    const QString cancellation = QStringLiteral("/inbound/fba/2024-03-20/inboundPlans/%1/cancellation").arg(late);
    sb.failNext(1, 503, cancellation);
    const auto toldFailed = [&] {
        int n = 0;
        for (const auto& shown : alerts.shown()) {
            n += shown.request.message.startsWith(QStringLiteral("Amazon made the plan %1").arg(late)) &&
                 shown.request.message.contains("could not be cancelled");
        }
        return n;
    };
    LostPlanWatch::startAtLaunch();
    letTheWatchLook([&] { return toldFailed() > 0; }, 3);
    ASSERT_EQ(toldFailed(), 1) << alertTexts().join(" | ").toStdString();
    EXPECT_EQ(planStatus(late), "ACTIVE");
    EXPECT_TRUE(markedOnDisk("HOLDER"));

    if (GetParam().cancelledElsewhere) ASSERT_TRUE(sb.setInboundPlanStatus(late, QStringLiteral("VOIDED")));
    // The create's ten minutes run out: the mark still stands for its plan.
    clock->advance(std::chrono::minutes(11));
    letTheWatchLook([&] { return !markedOnDisk("HOLDER"); });
    EXPECT_FALSE(markedOnDisk("HOLDER"));
    EXPECT_EQ(planStatus(late), "VOIDED");
    EXPECT_EQ(batchOf("HOLDER")->inboundplanid(), "the-workflows-own-plan");
    EXPECT_EQ(toldFailed(), 1);
    int cancels = 0;
    for (const SandboxRequest& r : sb.requests(cancellation)) cancels += r.method == QLatin1String("PUT");
    EXPECT_EQ(cancels, GetParam().cancelledElsewhere ? 1 : 2);
    EXPECT_EQ(alerts.anyMessageContains(LostPlanWatch::cancelledText(late, QStringLiteral("Holder"))),
              !GetParam().cancelledElsewhere);
}

INSTANTIATE_TEST_SUITE_P(Watch, FailedCancel,
                         ::testing::Values(FailedCancelCase{"CancelledAtTheNextLook", false},
                                           FailedCancelCase{"CancelledOnTheAmazonAccount", true}),
                         [](const ::testing::TestParamInfo<FailedCancelCase>& info) {
                             return std::string(info.param.name);
                         });

// A packing confirmation whose answer was lost (after the marketplace acted)
// is not sent again by the next OK: the plan's packing options are read, the
// option found accepted goes on to its pack groups.
struct LostPackingCase {
    const char* name;
    int lost;  // 0: dropped connection, 1: a 500 after serving, 2: a 2xx with errors and no operation
};

class LostPackingConfirmation : public Flow, public ::testing::WithParamInterface<LostPackingCase> {};

TEST_P(LostPackingConfirmation, TheNextOkReadsThePackingOptionsAndConfirmsOnce) {
    addBatch("LOSTPACK", {Line{kBook, 1}, Line{kTv, 1}});
    OVStartNewBatch& w = open("LOSTPACK");
    confirmReview();
    const QString plan = w.inboundPlanId();
    choose(1);
    sb.clearRequests();
    const QString confirmations = QStringLiteral("/inbound/fba/2024-03-20/inboundPlans/%1/packingOptions/").arg(plan);
    switch (GetParam().lost) {
    case 0:
        sb.dropReplyOfActingRequest(1);
        break;
    case 1:
        sb.failAfterServingNext(1, 500, confirmations);
        break;
    default:
        sb.reshapeNext(1, confirmations, [](const QByteArray&) {
            return QByteArray(R"({"errors":[{"code":"InternalFailure","message":"We encountered an internal error."}]})");
        });
        break;
    }
    handleDialogs(2);
    clickOK();
    EXPECT_EQ(requestsOf("POST", "/confirmation"), 1);
    EXPECT_FALSE(STAUtilities::isBatchReady("LOSTPACK"));
    EXPECT_EQ(currentTab(), "tab1");

    // The seller presses OK again: the option the marketplace accepted is taken as confirmed.
    clickOK();
    EXPECT_EQ(requestsOf("POST", "/confirmation"), 1) << alertTexts().join(" | ").toStdString();
    EXPECT_TRUE(STAUtilities::isBatchReady("LOSTPACK")) << alertTexts().join(" | ").toStdString();
    EXPECT_EQ(groupsOf("LOSTPACK").size(), 2);
    FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
    QString accepted;
    for (const PackingOption& o : client.listPackingOptions_nextToken(plan, "").packingOptions) {
        if (o.status == QStringLiteral("ACCEPTED")) accepted = o.packingOptionId.value_or(QString());
    }
    EXPECT_EQ(batchOf("LOSTPACK")->packingoptionid(), accepted);
}

INSTANTIATE_TEST_SUITE_P(Packing, LostPackingConfirmation,
                         ::testing::Values(LostPackingCase{"Dropped", 0}, LostPackingCase{"ServerErrorAfterServing", 1},
                                           LostPackingCase{"ErrorsWithoutOperation", 2}),
                         [](const ::testing::TestParamInfo<LostPackingCase>& info) {
                             return std::string(info.param.name);
                         });

// A packing confirmation whose answer was lost, then another packing option
// chosen: the marketplace accepted the first, so the second is not sent; the
// first is kept with its pack groups, and the seller is told which.
TEST_F(Flow, ALostPackingConfirmationIsNotFollowedByAnotherOptionsConfirmation) {
    addBatch("LOSTPACK", {Line{kBook, 1}, Line{kTv, 1}});
    open("LOSTPACK");
    confirmReview();
    QComboBox* options = child<QComboBox>("cboPackOptions");
    ASSERT_EQ(options->count(), 2);
    const QString firstLabel = options->itemText(1);
    choose(1);
    sb.clearRequests();
    sb.dropReplyOfActingRequest(1);
    handleDialogs(2);
    clickOK();
    ASSERT_EQ(requestsOf("POST", "/confirmation"), 1);
    ASSERT_FALSE(STAUtilities::isBatchReady("LOSTPACK"));
    ASSERT_EQ(currentTab(), "tab1");

    choose(0);
    clickOK();
    EXPECT_EQ(requestsOf("POST", "/confirmation"), 1)
        << "a second packing option was confirmed on a plan whose first confirmation may have landed";
    const QString told = QStringLiteral("Amazon already holds a confirmed packing option for this workflow: %1.\n\n"
                                        "It is kept; the option chosen now was not sent.")
                             .arg(firstLabel);
    EXPECT_TRUE(alertTexts().contains(told) || messages.contains(told))
        << alertTexts().join(" | ").toStdString() << " / " << messages.join(" | ").toStdString();
    EXPECT_TRUE(STAUtilities::isBatchReady("LOSTPACK"));
    EXPECT_EQ(groupsOf("LOSTPACK").size(), 2);
    FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
    QString accepted;
    for (const PackingOption& o : client.listPackingOptions_nextToken(batchOf("LOSTPACK")->inboundplanid(), "").packingOptions) {
        if (o.status == QStringLiteral("ACCEPTED")) accepted = o.packingOptionId.value_or(QString());
    }
    EXPECT_FALSE(accepted.isEmpty());
    EXPECT_EQ(batchOf("LOSTPACK")->packingoptionid(), accepted);
}

// The plans are read to decide that one is gone (so it need not be
// cancelled) or that none was made (so another may be): a list whose page
// token comes back stops short of its end, and says neither.
TEST_F(Flow, AListOfPlansThatStopsShortSaysNoPlanIsGone) {
    FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
    CreateInboundPlanRequest request;
    request.destinationMarketplaces = QStringList{kUS};
    AddressInput from;
    from.name = QStringLiteral("Pat Seller");
    from.addressLine1 = QStringLiteral("1 Main St");
    from.city = QStringLiteral("Springfield");
    from.stateOrProvinceCode = QStringLiteral("IL");
    from.postalCode = QStringLiteral("62701");
    from.countryCode = QStringLiteral("US");
    from.phoneNumber = QStringLiteral("5550100");
    request.sourceAddress = from;
    ItemInput item;
    item.msku = kBook;
    item.quantity = 1;
    item.labelOwner = QStringLiteral("NONE");
    item.prepOwner = QStringLiteral("NONE");
    request.items = {item};
    // Three pages of plans: the second names a third.
    for (int i = 0; i < 61; ++i) {
        request.name = QStringLiteral("Plan %1").arg(i);
        ASSERT_EQ(client.createInboundPlan(request).errorText(), "");
    }
    const QString gone = QStringLiteral("wf-not-there");
    const QString stoppedShort = QStringLiteral("The list of inbound plans could not be read completely");

    // Read whole, a plan it does not hold is gone.
    QString error;
    EXPECT_EQ(PlanCancellation::isListedActive(gone, &error), std::optional<bool>(false)) << error.toStdString();
    QList<InboundPlan2026> plans;
    ASSERT_TRUE(UnknownCreates::readActivePlans(client, clock->now().addDays(-1), {}, &plans, nullptr, &error));
    EXPECT_EQ(plans.size(), 61);

    // The second page names itself as the next: neither reading concludes.
    sb.repeatPageTokenNext(1, kPlansPath);
    error.clear();
    EXPECT_EQ(PlanCancellation::isListedActive(gone, &error), std::nullopt);
    EXPECT_EQ(error, stoppedShort);
    sb.repeatPageTokenNext(1, kPlansPath);
    error.clear();
    plans.clear();
    EXPECT_FALSE(UnknownCreates::readActivePlans(client, clock->now().addDays(-1), {}, &plans, nullptr, &error));
    EXPECT_EQ(error, stoppedShort);
}
