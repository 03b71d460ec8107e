// A confirmation of the wizard whose answer was lost (a dropped connection
// after the marketplace acted, a server error after it acted, a success that
// carries errors and no operation) is never sent again by the next Confirm:
// the marketplace's state is read first, and the wizard goes on from what it
// shows. One case per confirmation and way of losing the answer.
#include "ChildRunSupport.h"
#include "WizardTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <csignal>

#include <unistd.h>

using namespace shiptest;

namespace {

enum class Lost { DroppedAfterActing, ServerErrorAfterActing, ErrorsWithoutOperation };
enum class Step { Placement, DeliveryWindow, Transportation };

struct LostCase {
    const char* name;
    Step step;
    Lost lost;
};

const LostCase kCases[] = {
    {"PlacementDropped", Step::Placement, Lost::DroppedAfterActing},
    {"PlacementServerError", Step::Placement, Lost::ServerErrorAfterActing},
    {"PlacementErrorsInSuccess", Step::Placement, Lost::ErrorsWithoutOperation},
    {"WindowDropped", Step::DeliveryWindow, Lost::DroppedAfterActing},
    {"WindowServerError", Step::DeliveryWindow, Lost::ServerErrorAfterActing},
    {"WindowErrorsInSuccess", Step::DeliveryWindow, Lost::ErrorsWithoutOperation},
    {"TransportationDropped", Step::Transportation, Lost::DroppedAfterActing},
    {"TransportationServerError", Step::Transportation, Lost::ServerErrorAfterActing},
    {"TransportationErrorsInSuccess", Step::Transportation, Lost::ErrorsWithoutOperation},
};

class LostConfirmation : public WizardTest, public ::testing::WithParamInterface<LostCase> {};

// A success body with its operation taken out and errors put in: a reply
// that says neither that the marketplace acted nor that it did not.
QByteArray errorsWithoutOperation(const QByteArray&) {
    return QJsonDocument(QJsonObject{{"errors", QJsonArray{QJsonObject{{"code", "InternalFailure"},
                                                                       {"message", "We encountered an internal error."},
                                                                       {"details", ""}}}}})
        .toJson(QJsonDocument::Compact);
}

}  // namespace

TEST_P(LostConfirmation, TheNextConfirmReadsTheMarketplaceAndSendsNothingTwice) {
    const LostCase c = GetParam();
    // A carrier that needs delivery windows: every confirmation of the wizard is sent.
    const QString plan = packedOnCarriers("FedEx Ground");
    OVScanBoxShipDone& w = *wizard;
    ASSERT_TRUE(w.state()._showDeliveryWindow);
    pickFirstWindows();
    ASSERT_EQ(w.state()._dtShipments.size(), 2);
    const QString placementId = w.selectedPlacementOption()->placementOptionId.value_or(QString());
    const QString firstShipment = w.state()._dtShipments[0]->shipmentid;

    // The confirmation's path, and its place among the requests that act
    // (placement, a window per shipment, transportation).
    QString path;
    int nth = 0;
    switch (c.step) {
    case Step::Placement:
        path = kApiPlans + "/" + plan + "/placementOptions/" + placementId + "/confirmation";
        nth = 1;
        break;
    case Step::DeliveryWindow:
        path = kApiPlans + "/" + plan + "/shipments/" + firstShipment + "/deliveryWindowOptions/";
        nth = 2;
        break;
    case Step::Transportation:
        path = kApiPlans + "/" + plan + "/transportationOptions/confirmation";
        nth = 4;
        break;
    }
    const auto sent = [&] {
        int n = 0;
        for (const SandboxRequest& r : sb.requests(path)) n += r.method == "POST" && r.path.endsWith("/confirmation");
        return n;
    };
    switch (c.lost) {
    case Lost::DroppedAfterActing:
        sb.dropReplyOfActingRequest(nth);
        break;
    case Lost::ServerErrorAfterActing:
        sb.failAfterServingNext(1, 500, path);
        break;
    case Lost::ErrorsWithoutOperation:
        sb.reshapeNext(1, path, errorsWithoutOperation);
        break;
    }

    w.cmdConfirmClicked();
    EXPECT_EQ(sent(), 1);
    EXPECT_NE(w.selectedTab(), "final");
    EXPECT_EQ(w.cmdConfirm->text(), "Confirm");
    ASSERT_GE(alertTexts().size(), 2);  // the question, then the failure
    EXPECT_NE(alertTexts().last(), "2 shipments created successfully!");

    // The seller presses Confirm again: what the marketplace holds decides.
    w.cmdConfirmClicked();
    EXPECT_EQ(sent(), 1) << "the confirmation was sent again";
    EXPECT_EQ(requestsOf("POST", "/placementOptions/" + placementId + "/confirmation"), 1);
    EXPECT_EQ(requestsOf("POST", "/transportationOptions/confirmation"), 1);
    EXPECT_EQ(alertTexts().last(), "2 shipments created successfully!");
    EXPECT_EQ(w.selectedTab(), "final");
    EXPECT_EQ(storedPlacement(), placementId);
    // The carriers stored are the ones the marketplace holds.
    int carried = 0;
    for (const Shipments* row : storedShipments()) {
        if (row->transportationoptionid().isEmpty()) continue;
        ++carried;
        const GetShipmentResponse held = client().getShipment_shipmentId(plan, row->shipmentid());
        ASSERT_TRUE(held.shipment) << held.errorText().toStdString();
        EXPECT_EQ(held.shipment->selectedTransportationOptionId.value_or(QString()), row->transportationoptionid());
        ASSERT_TRUE(held.shipment->selectedDeliveryWindow);
    }
    EXPECT_EQ(carried, 2);
}

INSTANTIATE_TEST_SUITE_P(Wizard, LostConfirmation, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LostCase>& info) { return std::string(info.param.name); });

// A confirmation whose answer was lost, and whose state then cannot be read,
// is not sent: the seller is told, and the next Confirm reads again.
TEST_F(WizardTest, ALostPlacementConfirmationWhoseStateCannotBeReadIsNotSentAgain) {
    const QString plan = packedOnCarriers();
    OVScanBoxShipDone& w = *wizard;
    const QString placementId = w.selectedPlacementOption()->placementOptionId.value_or(QString());
    const QString confirmPath = kApiPlans + "/" + plan + "/placementOptions/" + placementId + "/confirmation";
    sb.failAfterServingNext(1, 500, confirmPath);
    w.cmdConfirmClicked();
    ASSERT_EQ(requestsOf("POST", "/placementOptions/" + placementId + "/confirmation"), 1);

    // Every read of the placement options fails, its repeats included.
    sb.failNext(100, 503, kApiPlans + "/" + plan + "/placementOptions");
    w.cmdConfirmClicked();
    EXPECT_EQ(requestsOf("POST", "/placementOptions/" + placementId + "/confirmation"), 1);
    EXPECT_TRUE(alertTexts().last().startsWith(
        "The answer to the last confirmation was lost, and whether Amazon confirmed it could not be read"))
        << alertTexts().last().toStdString();
    EXPECT_NE(w.selectedTab(), "final");

    sb.clearFaults();
    w.cmdConfirmClicked();
    EXPECT_EQ(requestsOf("POST", "/placementOptions/" + placementId + "/confirmation"), 1);
    EXPECT_EQ(w.selectedTab(), "final");
    EXPECT_EQ(storedPlacement(), placementId);
}

// A placement confirmation whose answer was lost, after which the seller goes
// back and takes another placement: the earlier one may have been confirmed,
// so the new one is not sent until the marketplace's placements are read and
// show none confirmed. Here the first landed: it is stored as the batch's,
// the wizard turns to its shipments and says so, and the next Confirm buys
// the carrier for it.
TEST_F(WizardTest, ALostPlacementConfirmationIsNotFollowedByAnotherPlacementsConfirmation) {
    const QString plan = packedOnCarriers();
    OVScanBoxShipDone& w = *wizard;
    const QString firstId = w.selectedPlacementOption()->placementOptionId.value_or(QString());
    const QString firstLine = w.cboPlaceementOptions->currentText();
    sb.failAfterServingNext(1, 500, kApiPlans + "/" + plan + "/placementOptions/" + firstId + "/confirmation");
    w.cmdConfirmClicked();
    ASSERT_EQ(requestsOf("POST", "/placementOptions/" + firstId + "/confirmation"), 1);
    ASSERT_NE(w.selectedTab(), "final");

    // The seller goes back and takes the next placement.
    w.cmdPreviousClicked();
    ASSERT_EQ(w.selectedTab(), "tab0");
    next(1);
    const QString secondId = w.selectedPlacementOption()->placementOptionId.value_or(QString());
    ASSERT_NE(secondId, firstId);
    w.cmdConfirmClicked();
    EXPECT_EQ(requestsOf("POST", "/placementOptions/" + secondId + "/confirmation"), 0)
        << "a second placement was confirmed on a plan whose first confirmation may have landed";
    EXPECT_EQ(requestsOf("POST", "/placementOptions/"), 1);
    EXPECT_EQ(requestsOf("POST", "/transportationOptions/confirmation"), 0);
    // The marketplace's placement is the batch's, shown with its shipments.
    EXPECT_EQ(storedPlacement(), firstId);
    EXPECT_EQ(w.selectedPlacementOption()->placementOptionId.value_or(QString()), firstId);
    EXPECT_EQ(alertTexts().last(), "A placement option is already confirmed for this workflow: " + firstLine +
                                       ".\n\nIts shipments are shown now. Please check the carrier and confirm again.");
    EXPECT_NE(w.selectedTab(), "final");

    w.cmdConfirmClicked();
    EXPECT_EQ(requestsOf("POST", "/placementOptions/"), 1);
    EXPECT_EQ(requestsOf("POST", "/transportationOptions/confirmation"), 1);
    EXPECT_EQ(w.selectedTab(), "final");
    EXPECT_EQ(storedPlacement(), firstId);
}

// The same for the carrier: a transportation confirmation whose answer was
// lost, then another carrier chosen and confirmed. The marketplace holds the
// first carrier: the second is not sent, the first is kept and stored, and
// the seller is told which.
TEST_F(WizardTest, ALostCarrierConfirmationIsNotFollowedByAnotherCarriersConfirmation) {
    const QString plan = packedOnCarriers("United States Postal Service");
    OVScanBoxShipDone& w = *wizard;
    const QMap<QString, QString> first = w.getShipmentTransportation();
    sb.failAfterServingNext(1, 500, kApiPlans + "/" + plan + "/transportationOptions/confirmation");
    w.cmdConfirmClicked();
    ASSERT_EQ(requestsOf("POST", "/transportationOptions/confirmation"), 1);
    ASSERT_NE(w.selectedTab(), "final");

    chooseCarrier("United Parcel Service Inc. (Amazon Partnered)");
    ASSERT_NE(w.getShipmentTransportation(), first);
    w.cmdConfirmClicked();
    EXPECT_EQ(requestsOf("POST", "/transportationOptions/confirmation"), 1)
        << "a second carrier was confirmed on a plan whose first confirmation may have landed";
    EXPECT_TRUE(alerts.anyMessageContains("Amazon already holds a carrier for this workflow: United States Postal "
                                          "Service.\n\nIt is kept; the carrier chosen now was not sent."))
        << alertTexts().join(" | ").toStdString();
    EXPECT_EQ(w.cboShippingCarrier->currentText(), "United States Postal Service");
    EXPECT_EQ(w.selectedTab(), "final");
    QMap<QString, QString> stored;
    for (const Shipments* row : storedShipments()) {
        if (!row->transportationoptionid().isEmpty()) stored.insert(row->shipmentid(), row->transportationoptionid());
    }
    EXPECT_EQ(stored, first);
}

// A delivery window confirmation whose answer was lost, then another day
// picked for that shipment: the marketplace holds the first window, so no
// window of that shipment is sent again; the first is kept and the seller is
// told. The other shipment's window and the carrier go on.
TEST_F(WizardTest, ALostWindowConfirmationIsNotFollowedByAnotherWindowsConfirmation) {
    const QString plan = packedOnCarriers("FedEx Ground");
    OVScanBoxShipDone& w = *wizard;
    ASSERT_TRUE(w.state()._showDeliveryWindow);
    ASSERT_EQ(w.state()._dtShipments.size(), 2);
    const ScanBoxShipShipmentPtr row = w.state()._dtShipments[0];
    const QString shipment = row->shipmentid;
    QList<DeliveryWindowOption> windows;
    for (const DeliveryWindowOption& o : w.state()._deliveryWindowOptions) {
        if (o.shipmentId == shipment) windows << o;
    }
    ASSERT_GE(windows.size(), 2);
    const auto pick = [](const DeliveryWindowOption& o) { return o.startDate1()->addSecs(12 * 3600); };
    row->WindowOptionDate = pick(windows[0]);
    const QString windowsPath = kApiPlans + "/" + plan + "/shipments/" + shipment + "/deliveryWindowOptions/";
    const auto windowsSent = [&] {
        int n = 0;
        for (const SandboxRequest& r : sb.requests(windowsPath)) n += r.method == "POST";
        return n;
    };
    sb.failAfterServingNext(1, 500, windowsPath);
    w.cmdConfirmClicked();
    ASSERT_EQ(windowsSent(), 1);
    ASSERT_NE(w.selectedTab(), "final");

    // Another window's day for the same shipment.
    row->WindowOptionDate = pick(windows[1]);
    ASSERT_NE(windows[0].startDate1()->date(), windows[1].startDate1()->date());
    w.cmdConfirmClicked();
    EXPECT_EQ(windowsSent(), 1) << "a second window was confirmed for a shipment whose first may have landed";
    EXPECT_TRUE(alerts.anyMessageContains("Amazon already holds a delivery window for shipment " + row->name))
        << alertTexts().join(" | ").toStdString();
    EXPECT_EQ(row->deliveryWindowOptionId.value_or(QString()), windows[0].deliveryWindowOptionId.value_or(QString()));
    EXPECT_EQ(requestsOf("POST", "/transportationOptions/confirmation"), 1);
    EXPECT_EQ(w.selectedTab(), "final");
    const GetShipmentResponse held = client().getShipment_shipmentId(plan, shipment);
    ASSERT_TRUE(held.shipment && held.shipment->selectedDeliveryWindow);
    EXPECT_EQ(held.shipment->selectedDeliveryWindow->deliveryWindowOptionId, windows[0].deliveryWindowOptionId);
}

// ---------------------------------------------------------------- a lost confirmation, then a kill

// The two halves a child program runs over one profile (ORV_TEST_HOME) and
// one sandbox state file: the wizard confirming a delivery window whose
// answer is lost after the marketplace took it, then killed (SIGKILL); and
// the next start, whose wizard confirms another window for that shipment.
namespace {

QString windowRunStateFile() { return QDir::home().filePath(QStringLiteral("sandbox-state.json")); }
QString windowRunResultFile() { return QDir::home().filePath(QStringLiteral("child-result.txt")); }

// The windows of `shipment` the wizard lists, one per day a window starts on.
QList<DeliveryWindowOption> windowDaysOf(const OVScanBoxShipDone& w, const QString& shipment) {
    QList<DeliveryWindowOption> windows;
    QList<QDate> days;
    for (const DeliveryWindowOption& o : w.state()._deliveryWindowOptions) {
        if (o.shipmentId != shipment || !o.startDate1() || days.contains(o.startDate1()->date())) continue;
        days << o.startDate1()->date();
        windows << o;
    }
    return windows;
}

QDateTime middayOfWindow(const DeliveryWindowOption& o) { return o.startDate1()->addSecs(12 * 3600); }

int windowConfirmations(const Sandbox& sb, const QString& plan, const QString& shipment) {
    int n = 0;
    for (const SandboxRequest& r : sb.requests(kApiPlans + "/" + plan + "/shipments/" + shipment + "/deliveryWindowOptions/")) {
        n += r.method == "POST" && r.path.endsWith("/confirmation");
    }
    return n;
}

}  // namespace

TEST_F(WizardTest, ChildLosesAWindowConfirmationAndIsKilled) {
    if (qEnvironmentVariable("ORV_KILL_CHILD_STEP") != QLatin1String("lose")) GTEST_SKIP() << "a child of LostConfirmationKilledInAChild";
    sb.setStateFile(windowRunStateFile());
    const QString plan = packedOnCarriers("FedEx Ground");
    OVScanBoxShipDone& w = *wizard;
    ASSERT_EQ(w.state()._dtShipments.size(), 2);
    for (const ScanBoxShipShipmentPtr& row : w.state()._dtShipments) {
        const QList<DeliveryWindowOption> windows = windowDaysOf(w, row->shipmentid);
        ASSERT_FALSE(windows.isEmpty());
        row->WindowOptionDate = middayOfWindow(windows.first());
    }
    const QString shipment = w.state()._dtShipments[0]->shipmentid;
    sb.failAfterServingNext(1, 500, kApiPlans + "/" + plan + "/shipments/" + shipment + "/deliveryWindowOptions/");
    w.cmdConfirmClicked();
    ASSERT_EQ(windowConfirmations(sb, plan, shipment), 1);
    ASSERT_NE(w.selectedTab(), "final");
    QFile result(windowRunResultFile());
    ASSERT_TRUE(result.open(QIODevice::WriteOnly | QIODevice::Truncate));
    result.write((plan + " " + shipment + " " + w.state()._dtShipments[0]->deliveryWindowOptionId.value_or(QString())).toUtf8());
    result.close();
    // Killed while the answer is unknown: nothing of this run is closed down.
    ::kill(::getpid(), SIGKILL);
}

TEST_F(WizardTest, ChildStartsAgainAndConfirmsAnotherWindow) {
    if (qEnvironmentVariable("ORV_KILL_CHILD_STEP") != QLatin1String("again")) GTEST_SKIP() << "a child of LostConfirmationKilledInAChild";
    sb.setStateFile(windowRunStateFile());
    QFile lost(windowRunResultFile());
    ASSERT_TRUE(lost.open(QIODevice::ReadOnly));
    const QStringList was = QString::fromUtf8(lost.readAll()).split(QLatin1Char(' '));
    ASSERT_EQ(was.size(), 3);
    const QString plan = was[0];
    const QString shipment = was[1];
    OVScanBoxShipDone& w = openOnCarriers(plan, "FedEx Ground");
    ASSERT_EQ(w.state()._dtShipments.size(), 2);
    // Another day for the shipment whose window was lost; the first for the other.
    QString row0;
    for (const ScanBoxShipShipmentPtr& row : w.state()._dtShipments) {
        const QList<DeliveryWindowOption> windows = windowDaysOf(w, row->shipmentid);
        ASSERT_GE(windows.size(), 2);
        row->WindowOptionDate = middayOfWindow(row->shipmentid == shipment ? windows[1] : windows[0]);
        if (row->shipmentid == shipment) row0 = row->name;
    }
    w.cmdConfirmClicked();
    const GetShipmentResponse held = client().getShipment_shipmentId(plan, shipment);
    const QString heldWindow = held.shipment && held.shipment->selectedDeliveryWindow
                                   ? held.shipment->selectedDeliveryWindow->deliveryWindowOptionId.value_or(QString())
                                   : QStringLiteral("(none)");
    QString kept;
    for (const ScanBoxShipShipmentPtr& row : w.state()._dtShipments) {
        if (row->shipmentid == shipment) kept = row->deliveryWindowOptionId.value_or(QString());
    }
    QFile result(windowRunResultFile());
    ASSERT_TRUE(result.open(QIODevice::WriteOnly | QIODevice::Truncate));
    result.write(QStringLiteral("sent=%1 held=%2 kept=%3 told=%4 carriers=%5 tab=%6")
                     .arg(windowConfirmations(sb, plan, shipment))
                     .arg(heldWindow == was[2] ? QStringLiteral("first") : heldWindow)
                     .arg(kept == was[2] ? QStringLiteral("first") : kept)
                     .arg(alerts.anyMessageContains("Amazon already holds a delivery window for shipment " + row0) ? 1 : 0)
                     .arg(requestsOf("POST", "/transportationOptions/confirmation"))
                     .arg(w.selectedTab())
                     .toUtf8());
}

// A window confirmation whose answer was lost, then a kill: the next start
// still knows the confirmation may have landed. Another window confirmed for
// that shipment is not sent; the window the marketplace holds is kept, the
// seller is told, and the carrier is bought.
TEST(LostConfirmationKilledInAChild, AnotherWindowAfterTheRestartIsNotSent) {
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/orvanta-child-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const ChildRun lost = runChild(root, "lose", "WizardTest.ChildLosesAWindowConfirmationAndIsKilled");
    ASSERT_TRUE(lost.crashed()) << lost.output.toStdString();
    const ChildRun again = runChild(root, "again", "WizardTest.ChildStartsAgainAndConfirmsAnotherWindow");
    ASSERT_EQ(again.exitCode, 0) << again.output.toStdString();
    ASSERT_TRUE(again.output.contains("[  PASSED  ] 1 test")) << again.output.toStdString();
    QFile result(root.filePath(QStringLiteral("child-result.txt")));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(result.readAll()), "sent=0 held=first kept=first told=1 carriers=1 tab=final");
}

// ---------------------------------------------------------------- a confirmation whose operation still runs

// A placement confirmation that started its operation, whose wait then broke
// off (the status could not be read) while the operation still ran: the next
// Confirm follows that operation before anything else. While it runs nothing
// is sent and the seller is told; once it has ended, a success is adopted
// without a second confirmation, and a failure lets the confirmation go again.
namespace {

struct RunningCase {
    const char* name;
    const char* end;  // the operation's last status
    int placementConfirmations;
};

class StillRunningConfirmation : public WizardTest, public ::testing::WithParamInterface<RunningCase> {};

}  // namespace

TEST_P(StillRunningConfirmation, TheNextConfirmFollowsItsOperationFirst) {
    const RunningCase c = GetParam();
    packedOnCarriers();
    OVScanBoxShipDone& w = *wizard;
    const QString placementId = w.selectedPlacementOption()->placementOptionId.value_or(QString());
    // Running at its first reading, ended at the second.
    sb.scriptInboundOperation("confirmPlacementOption", Sandbox::InboundOperationScript::after(1, c.end));
    const QString operations = QStringLiteral("/inbound/fba/2024-03-20/operations");
    sb.malformedNext(1, operations);
    w.cmdConfirmClicked();
    ASSERT_EQ(requestsOf("POST", "/placementOptions/"), 1);
    ASSERT_NE(w.selectedTab(), "final");

    w.cmdConfirmClicked();
    EXPECT_EQ(requestsOf("POST", "/placementOptions/"), 1) << "confirmed again while the first still ran";
    EXPECT_EQ(alertTexts().last(), "Amazon is still working on the last confirmation of this kind. Nothing was sent "
                                   "again. Please try again in a few minutes.");
    EXPECT_NE(w.selectedTab(), "final");
    EXPECT_TRUE(storedPlacement().isEmpty());

    w.cmdConfirmClicked();
    EXPECT_EQ(requestsOf("POST", "/placementOptions/"), c.placementConfirmations);
    EXPECT_EQ(storedPlacement(), placementId);
    EXPECT_EQ(requestsOf("POST", "/transportationOptions/confirmation"), 1);
    EXPECT_EQ(w.selectedTab(), "final");
}

INSTANTIATE_TEST_SUITE_P(Wizard, StillRunningConfirmation,
                         ::testing::Values(RunningCase{"EndsInSuccess", "SUCCESS", 1},
                                           RunningCase{"EndsInFailure", "FAILED", 2}),
                         [](const ::testing::TestParamInfo<RunningCase>& info) { return std::string(info.param.name); });

// A placement confirmed while the wait for its operation breaks off (its
// status cannot be read): the plan, its placement, and a wizard whose next
// Confirm follows that operation.
namespace {

class BrokenOffWait : public WizardTest {
protected:
    const QString kOperations = QStringLiteral("/inbound/fba/2024-03-20/operations");

    // Opens the plan on its first placement and confirms it; the placement's id.
    QString confirmWithWaitBrokenOff(const QString& plan) {
        storeBatch(plan);
        OVScanBoxShipDone& w = openWizard(plan);
        next(0);
        const QString placementId = w.selectedPlacementOption()->placementOptionId.value_or(QString());
        sb.malformedNext(1, kOperations);
        w.cmdConfirmClicked();
        EXPECT_EQ(requestsOf("POST", "/placementOptions/"), 1);
        EXPECT_NE(w.selectedTab(), "final");
        return placementId;
    }
};

}  // namespace

// The operation is no longer known to the marketplace (its status answers
// 404): it says nothing, so the marketplace's state decides. Here the
// placement landed: it is adopted and nothing is confirmed again.
TEST_F(BrokenOffWait, AConfirmationWhoseOperationTheMarketplaceForgotIsSettledFromItsState) {
    const QString plan = packedPlan();
    const QString placementId = confirmWithWaitBrokenOff(plan);
    OVScanBoxShipDone& w = *wizard;

    // The placement's operation alone is forgotten.
    const QList<SandboxRequest> read = sb.requests(kOperations);
    ASSERT_FALSE(read.isEmpty());
    sb.failNext(100, 404, read.last().path);
    w.cmdConfirmClicked();
    sb.clearFaults();
    EXPECT_EQ(requestsOf("POST", "/placementOptions/"), 1) << "confirmed again after its operation was forgotten";
    EXPECT_EQ(storedPlacement(), placementId);
    w.cmdConfirmClicked();
    EXPECT_EQ(requestsOf("POST", "/placementOptions/"), 1);
    EXPECT_EQ(requestsOf("POST", "/transportationOptions/confirmation"), 1);
    EXPECT_EQ(w.selectedTab(), "final");
}

// The operation read running, then ended FAILED, while the state can then
// not be read: nothing is sent on the failure alone; once the state reads
// (none accepted) the placement is confirmed again and the plan goes on.
TEST_F(BrokenOffWait, AFailedOperationWhoseStateCannotBeReadSendsNothingUntilItIs) {
    const QString plan = packedPlan();
    sb.scriptInboundOperation("confirmPlacementOption", Sandbox::InboundOperationScript::after(1, "FAILED"));
    const QString placementId = confirmWithWaitBrokenOff(plan);
    OVScanBoxShipDone& w = *wizard;

    w.cmdConfirmClicked();  // still running
    EXPECT_EQ(requestsOf("POST", "/placementOptions/"), 1);
    EXPECT_EQ(alertTexts().last(), FulfillmentInbound2024::stillRunningText());

    sb.failNext(100, 503, kApiPlans + "/" + plan + "/placementOptions");
    w.cmdConfirmClicked();  // ended FAILED; the placements cannot be read
    sb.clearFaults();
    EXPECT_EQ(requestsOf("POST", "/placementOptions/"), 1) << "sent again on a failure alone";
    EXPECT_TRUE(alertTexts().last().startsWith(
        "The answer to the last confirmation was lost, and whether Amazon confirmed it could not be read"))
        << alertTexts().last().toStdString();
    EXPECT_TRUE(storedPlacement().isEmpty());

    w.cmdConfirmClicked();
    EXPECT_EQ(requestsOf("POST", "/placementOptions/"), 2);
    EXPECT_EQ(storedPlacement(), placementId);
    EXPECT_EQ(w.selectedTab(), "final");
}
