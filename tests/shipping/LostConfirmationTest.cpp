// A confirmation of the wizard whose answer was lost (a dropped connection
// after the marketplace acted, a server error after it acted, a success that
// carries errors and no operation) is never sent again by the next Confirm:
// the marketplace's state is read first, and the wizard goes on from what it
// shows. One case per confirmation and way of losing the answer.
#include "WizardTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
    const QString plan = packedPlan();
    storeBatch(plan);
    OVScanBoxShipDone& w = openWizard(plan);
    next(0);
    // A carrier that needs delivery windows: every confirmation of the wizard is sent.
    chooseCarrier("FedEx Ground");
    ASSERT_TRUE(w.state()._showDeliveryWindow);
    for (const ScanBoxShipShipmentPtr& row : w.mutableState()._dtShipments) {
        for (const DeliveryWindowOption& o : w.state()._deliveryWindowOptions) {
            if (o.shipmentId == row->shipmentid) {
                row->WindowOptionDate = o.startDate1()->addSecs(12 * 3600);
                break;
            }
        }
    }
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
    const QString plan = packedPlan();
    storeBatch(plan);
    OVScanBoxShipDone& w = openWizard(plan);
    next(0);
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
// show none confirmed.
TEST_F(WizardTest, DISABLED_ALostPlacementConfirmationIsNotFollowedByAnotherPlacementsConfirmation) {
    const QString plan = packedPlan();
    storeBatch(plan);
    OVScanBoxShipDone& w = openWizard(plan);
    next(0);
    const QString firstId = w.selectedPlacementOption()->placementOptionId.value_or(QString());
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
}

// The same for the carrier: a transportation confirmation whose answer was
// lost, then another carrier chosen and confirmed. The marketplace may hold
// the first carrier already; the second is not sent before that is read.
TEST_F(WizardTest, DISABLED_ALostCarrierConfirmationIsNotFollowedByAnotherCarriersConfirmation) {
    const QString plan = packedPlan();
    storeBatch(plan);
    OVScanBoxShipDone& w = openWizard(plan);
    next(0);
    chooseCarrier("United States Postal Service");
    sb.failAfterServingNext(1, 500, kApiPlans + "/" + plan + "/transportationOptions/confirmation");
    w.cmdConfirmClicked();
    ASSERT_EQ(requestsOf("POST", "/transportationOptions/confirmation"), 1);
    ASSERT_NE(w.selectedTab(), "final");

    chooseCarrier("United Parcel Service Inc. (Amazon Partnered)");
    w.cmdConfirmClicked();
    EXPECT_EQ(requestsOf("POST", "/transportationOptions/confirmation"), 1)
        << "a second carrier was confirmed on a plan whose first confirmation may have landed";
}
