// The wizard's delivery windows, confirmation, confirmed shipments and names
// over the sandbox and the real store.
#include "WizardTestSupport.h"

#include "app/store/PersistentStore.h"
#include "shipping/DeliveryWindowStep.h"
#include "shipping/OVShipmentView.h"
#include "platform/Browser.h"
#include "platform/Dispatch.h"
#include "support/LaterPageFaults.h"
#include "support/LocalZone.h"

#include <QDateEdit>
#include <QEventLoop>
#include <QLocale>
#include <QMap>
#include <QTest>

#include <algorithm>

using namespace shiptest;

namespace {

// Stands in for the wizard so that DeliveryWindowStep can be run without a window: status calls
// and pauses do nothing, and the choice texts are empty.
class QuietHost : public ShipmentWizardHost {
public:
    void setProcessStatus(const QString&) override {}
    void controlStatus(bool) override {}
    void runLoopSlice(int) override {}
    void pausePage(int) override {}
    // Reports success at once, without polling, so a step that waits on an operation goes straight
    // on.
    bool waitForOperation(const QString&, const QString&, bool) override { return true; }
    QString placementChoiceText() const override { return {}; }
    QString carrierChoiceText() const override { return {}; }
};

// The start stays the text it is given, which leaves the reading of its format to the code under
// test. Fields not set here keep their defaults.
DeliveryWindowOption windowOf(const QString& id, const QString& shipment, const QString& start) {
    DeliveryWindowOption option;
    option.deliveryWindowOptionId = id;
    option.shipmentId = shipment;
    option.startDate = start;
    return option;
}

}  // namespace

// getShipDate_now compares the UTC days of the picked moment and of now. On the same day it
// returns now plus fifteen minutes, on another day the picked moment unchanged.
TEST(ShipDate, TodayIsNowPlusFifteenMinutesOnTheUtcDayOtherwiseThePickedMoment) {
    struct Case {
        const char* zone;
        QDateTime now;     // UTC
        QDateTime picked;  // as the picker holds it
        QDateTime expected;
    };
    // Late enough that fifteen minutes cross midnight: 23:50:30.400 on March 5 becomes 00:05:30 on
    // March 6. The day is therefore compared before the minutes are added, and the 400
    // milliseconds are dropped from the result.
    const QDateTime lateUtc(QDate(2026, 3, 5), QTime(23, 50, 30, 400), QTimeZone::utc());
    const std::vector<Case> cases = {
        {"UTC", lateUtc, lateUtc.toLocalTime(), QDateTime(QDate(2026, 3, 6), QTime(0, 5, 30), QTimeZone::utc())},
        // Los Angeles: the picker shows March 5 afternoon; still the same UTC day.
        {"America/Los_Angeles", lateUtc, QDateTime(QDate(2026, 3, 5), QTime(15, 0)),
         QDateTime(QDate(2026, 3, 6), QTime(0, 5, 30), QTimeZone::utc())},
        // Tokyo: the picker's March 6 08:00 is March 5 23:00 UTC, the same UTC day.
        {"Asia/Tokyo", lateUtc, QDateTime(QDate(2026, 3, 6), QTime(8, 0)),
         QDateTime(QDate(2026, 3, 6), QTime(0, 5, 30), QTimeZone::utc())},
        // Tomorrow 09:00 in Tokyo is another UTC day: sent as picked.
        {"Asia/Tokyo", lateUtc, QDateTime(QDate(2026, 3, 7), QTime(9, 0)),
         QDateTime(QDate(2026, 3, 7), QTime(0, 0), QTimeZone::utc())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        LocalZone zone(c.zone);
        // The table was built before the case's zone was set, so the clock reading is taken apart
        // and joined again to be read in that zone. In Tokyo, March 7 09:00 then means March 7
        // 00:00 UTC. The zone has to be set first.
        const QDateTime picked = QDateTime(c.picked.date(), c.picked.time());  // local
        EXPECT_EQ(OVScanBoxShipDone::getShipDate_now(picked, c.now).toUTC(), c.expected);
    }
}

// The local day of the picked moment is matched with the UTC day on which a window starts. 04:00
// UTC on March 11 is still March 10 in Los Angeles, so the window of March 10 is taken there.
TEST(DeliveryWindowChoice, TheShownDayMatchesTheWindowStartingOnThatUtcDay) {
    struct Case {
        const char* zone;
        QDateTime picked;  // UTC moment the tile holds
        const char* taken;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"UTC", QDateTime(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc()), "dw-10", ""},
        // 20:00 on March 10 in Los Angeles is March 11 in UTC; the seller saw the 10th.
        {"America/Los_Angeles", QDateTime(QDate(2026, 3, 11), QTime(4, 0), QTimeZone::utc()), "dw-10", ""},
        // 07:00 on March 12 in Tokyo is March 11 in UTC; the seller saw the 12th.
        {"Asia/Tokyo", QDateTime(QDate(2026, 3, 11), QTime(22, 0), QTimeZone::utc()), "dw-12", ""},
        {"UTC", QDateTime(QDate(2026, 3, 9), QTime(12, 0), QTimeZone::utc()), "",
         "No delivery window of shipment Shipment #1 starts on 03/09/2026.\n\nPlease choose a day a window starts on: "
         "03/08/2026, 03/10/2026, 03/12/2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        LocalZone zone(c.zone);
        // Alerts, state and step are new for each case, so an id or a message left by one case
        // cannot satisfy the next.
        ScriptedAlerts alerts;
        ShipmentWizardState state;
        QuietHost host;
        DeliveryWindowStep step(host, state);
        // The starts come in four forms: with seconds, without them, with milliseconds and as a
        // bare date. Two windows start on March 10; the first in the list is taken, and the
        // refusal names that day once. The window of "s2" must be neither taken nor named.
        state._deliveryWindowOptions = {windowOf("dw-08", "s1", "2026-03-08T00:00:00Z"),
                                        windowOf("dw-10", "s1", "2026-03-10T00:00Z"),
                                        windowOf("dw-10b", "s1", "2026-03-10T00:00:00.000Z"),
                                        windowOf("dw-12", "s1", "2026-03-12"),
                                        windowOf("dw-other", "s2", "2026-03-01T00:00:00Z")};
        auto row = std::make_shared<ScanBoxShipShipment>();
        row->shipmentid = "s1";
        row->name = "Shipment #1";
        row->WindowOptionDate = c.picked;
        state._dtShipments = {row};
        // The step returns true exactly in the cases where no message is expected.
        EXPECT_EQ(step.chooseDeliveryWindows(), QString(c.message).isEmpty());
        // "unset" tells an absent id from an empty one: after a refusal the id has to be present
        // and empty.
        EXPECT_EQ(row->deliveryWindowOptionId.value_or("unset"), QLatin1String(c.taken));
        if (QString(c.message).isEmpty()) {
            EXPECT_EQ(alerts.count(), 0u);
        } else {
            // Stops the test here if there is no alert, as the next checks read the last one.
            ASSERT_EQ(alerts.count(), 1u);
            EXPECT_EQ(alerts.last().message, QLatin1String(c.message));
            EXPECT_EQ(alerts.last().windowTitle, "Invalid");
        }
    }
    // A shipment without options says so.
    ScriptedAlerts alerts;
    ShipmentWizardState state;
    QuietHost host;
    DeliveryWindowStep step(host, state);
    auto row = std::make_shared<ScanBoxShipShipment>();
    row->shipmentid = "s9";
    row->name = "Shipment #1";
    // The picked day does not matter here: the state has no options at all, and the message for
    // that differs from the one for a day without a window.
    row->WindowOptionDate = QDateTime::currentDateTimeUtc();
    state._dtShipments = {row};
    EXPECT_FALSE(step.chooseDeliveryWindows());
    EXPECT_EQ(alerts.last().message, "There is no delivery window for shipment Shipment #1");
}

// Follows one confirm from the question to the final tab with the partnered carrier, then opens
// the same plan again to see that the confirmed state is found there too.
TEST_F(WizardTest, ConfirmingPlacesShipsStoresAndEndsOnTheFinalTab) {
    const QString plan = packedOnCarriers();
    OVScanBoxShipDone& w = *wizard;
    // Read before the confirm, so that the request and the stored value are compared with what was
    // selected beforehand.
    const QString placementId = w.selectedPlacementOption()->placementOptionId.value_or(QString());
    w.cmdConfirmClicked();
    ASSERT_FALSE(alertTexts().isEmpty());
    EXPECT_EQ(alerts.shown()[0].request.message,
              "Are you sure to confirm the selected placement and carrier?\n\nIf options are confirmed, you cannot change it.");
    EXPECT_EQ(alertTexts().last(), "2 shipments created successfully!");
    EXPECT_EQ(alerts.last().windowTitle, "Shipment Created");
    EXPECT_EQ(requestsOf("POST", "/placementOptions/" + placementId + "/confirmation"), 1);
    EXPECT_EQ(requestsOf("POST", "/transportationOptions/confirmation"), 1);
    // The partnered carrier needs no delivery window, so none is generated on the way.
    EXPECT_EQ(requestsOf("POST", "/deliveryWindowOptions"), 0);
    // The placement is stored; every shipment of every option has a row, the
    // chosen option's with the partnered carrier's option.
    EXPECT_EQ(storedPlacement(), placementId);
    const QList<Shipments*> rows = storedShipments();
    // Seven is the number of shipments over all placement options. Only the two of the chosen
    // option carry a transportation option id, which the loop below counts.
    ASSERT_EQ(rows.size(), 7);
    int chosen = 0;
    for (const Shipments* row : rows) chosen += !row->transportationoptionid().isEmpty();
    EXPECT_EQ(chosen, 2);
    // The final tab with the first confirmed shipment.
    EXPECT_EQ(w.selectedTab(), "final");
    // The same button now closes the wizard, and the choices already bought can no longer be
    // changed.
    EXPECT_EQ(w.cmdConfirm->text(), "Done");
    EXPECT_FALSE(w.cmdCancel->isEnabled());
    EXPECT_FALSE(w.cmdPrevious->isEnabled());
    EXPECT_FALSE(w.cmdNext->isEnabled());
    EXPECT_FALSE(w.cboShippingCarrier->isEnabled());
    EXPECT_FALSE(w.cboPlaceementOptions->isEnabled());
    // The confirmation id is optional and is dereferenced in the next line, so the test has to
    // stop here if it is absent.
    ASSERT_TRUE(w.state()._dtShipments[0]->shipmentConfirmationId);
    EXPECT_EQ(w.lblShipmentId->text(), *w.state()._dtShipments[0]->shipmentConfirmationId);
    EXPECT_TRUE(w.cmdUpdateShipmentName->isEnabled());
    EXPECT_EQ(w.cboBoxes->itemText(0), "[ALL]");
    // One more entry than the shipment has boxes, because "[ALL]" comes first.
    EXPECT_EQ(w.cboBoxes->count(), 1 + w.state()._dtShipments[0]->boxes);
    EXPECT_EQ(w.vwConfirmedShipment->tiles().size(), 2);
    // Done closes with 1.
    w.cmdConfirmClicked();
    EXPECT_EQ(w._action, 1);

    // Opened again, the wizard goes straight to its final tab titled "OK".
    OVScanBoxShipDone& again = openWizard(plan);
    EXPECT_EQ(again.selectedTab(), "final");
    EXPECT_EQ(again.cmdConfirm->text(), "OK");
    EXPECT_TRUE(again.cmdConfirm->isEnabled());
    // Next and Previous are checked as hidden here, while in the run that confirmed the plan they
    // were checked as disabled.
    EXPECT_TRUE(again.cmdNext->isHidden());
    EXPECT_TRUE(again.cmdPrevious->isHidden());
    EXPECT_FALSE(again.cmdCancel->isEnabled());
    EXPECT_EQ(again.state()._dtShipments.size(), 2);
    // Its title-bar close is the OK button.
    again.reject();
    // Rejecting a dialog usually stands for cancelling. On a confirmed plan it has to give the
    // same result, 1, as the button does.
    EXPECT_EQ(again._action, 1);
}

// The confirm goes placement, shipment rows, carrier. A failure at the carrier leaves the first
// two in place, and the next press has to go on from there instead of confirming the placement
// twice.
TEST_F(WizardTest, AFailedTransportationKeepsPlacementAndRowsAndTheNextConfirmSkipsThePlacement) {
    const QString plan = packedOnCarriers();
    OVScanBoxShipDone& w = *wizard;
    // The request itself is accepted and the operation behind it fails. The script serves one
    // operation, so the second confirm below succeeds without any clearing.
    sb.scriptInboundOperation("confirmTransportationOptions",
                              Sandbox::InboundOperationScript::after(
                                  0, "FAILED", QJsonArray{QJsonObject{{"code", "FBA_INB_0999"}, {"message", "Carrier busy"},
                                                                      {"details", ""}, {"severity", "ERROR"}}}));
    // Has to be set before the confirm, because the failure is shown and answered while
    // cmdConfirmClicked is still running.
    answer(false);
    w.cmdConfirmClicked();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains("Carrier busy"));
    EXPECT_EQ(w.selectedTab(), "tab1");
    EXPECT_EQ(w.cmdConfirm->text(), "Confirm");
    EXPECT_TRUE(w.cmdCancel->isEnabled());
    // The placement stays stored although the carrier failed.
    EXPECT_FALSE(storedPlacement().isEmpty());
    // Every shipment has its row; none names a carrier, as none was bought.
    const std::optional<QByteArray> refused = [&]() -> std::optional<QByteArray> {
        // The body is copied now, since the second confirm will replace it as the last request to
        // this path.
        const std::optional<SandboxRequest> r = sb.lastRequest(kApiPlans + "/" + plan + "/transportationOptions/confirmation");
        return r ? std::optional<QByteArray>(r->body) : std::nullopt;
    }();
    ASSERT_TRUE(refused);
    const QList<Shipments*> afterFailure = storedShipments();
    EXPECT_EQ(afterFailure.size(), 7);
    for (const Shipments* row : afterFailure) EXPECT_TRUE(row->transportationoptionid().isEmpty()) << row->shipmentid().toStdString();

    w.cmdConfirmClicked();
    // Counts run over the whole test: one placement confirmation after two presses means that the
    // second press skipped it, while the carrier was sent twice.
    EXPECT_EQ(requestsOf("POST", "/placementOptions/"), 1);
    EXPECT_EQ(requestsOf("POST", "/transportationOptions/confirmation"), 2);
    // The same carrier sent again, and stored once bought.
    const std::optional<SandboxRequest> sent = sb.lastRequest(kApiPlans + "/" + plan + "/transportationOptions/confirmation");
    ASSERT_TRUE(sent);
    // The body has to be the same byte for byte, so the retry neither drops a shipment nor picks
    // another option.
    EXPECT_EQ(sent->body, *refused);
    QMap<QString, QString> stored;
    for (const Shipments* row : storedShipments()) {
        // Rows without an id belong to shipments of the options not chosen; leaving them out lets
        // the map be compared directly with the selections sent.
        if (!row->transportationoptionid().isEmpty()) stored.insert(row->shipmentid(), row->transportationoptionid());
    }
    QMap<QString, QString> selections;
    for (const QJsonValue& v : QJsonDocument::fromJson(sent->body).object()["transportationSelections"].toArray()) {
        selections.insert(v["shipmentId"].toString(), v["transportationOptionId"].toString());
    }
    // Ties the store to the request: each shipment's row names the very option that was sent for
    // it.
    EXPECT_EQ(stored, selections);
    EXPECT_EQ(stored.size(), 2);
    EXPECT_EQ(w.selectedTab(), "final");
    EXPECT_EQ(alertTexts().last(), "2 shipments created successfully!");
}

// After a refused carrier the placement is fixed but the carrier is still open. The new choice has
// to reach the request, the store and the marketplace alike, with nothing left of the first one.
TEST_F(WizardTest, ACarrierRefusedAtConfirmationCanBeReplacedAndTheCarrierShownIsTheCarrierBought) {
    const QString plan = packedOnCarriers();
    OVScanBoxShipDone& w = *wizard;
    // The test depends on starting from the partnered carrier, since the later choice must be a
    // different one.
    ASSERT_EQ(w.cboShippingCarrier->currentText(), "United Parcel Service Inc. (Amazon Partnered)");
    sb.scriptInboundOperation("confirmTransportationOptions",
                              Sandbox::InboundOperationScript::after(
                                  0, "FAILED", QJsonArray{QJsonObject{{"code", "FBA_INB_0999"}, {"message", "Carrier busy"},
                                                                      {"details", ""}, {"severity", "ERROR"}}}));
    answer(false);
    // click() does nothing on a disabled button, unlike a direct call of the handler, so this also
    // requires the button to be enabled.
    w.cmdConfirm->click();
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(w.selectedTab(), "tab1");
    ASSERT_TRUE(w.cboShippingCarrier->isEnabled());

    // Another carrier, confirmed: its own options are sent, bought and stored.
    chooseCarrier("United States Postal Service");
    // The fee follows the new choice before anything is confirmed.
    EXPECT_EQ(w.lblShippingFee->text(), "$ 0.00");
    w.cmdConfirm->click();
    // Still one: changing the carrier does not send the placement again.
    EXPECT_EQ(requestsOf("POST", "/placementOptions/"), 1);
    ASSERT_EQ(requestsOf("POST", "/transportationOptions/confirmation"), 2);
    const std::optional<SandboxRequest> sent = sb.lastRequest(kApiPlans + "/" + plan + "/transportationOptions/confirmation");
    ASSERT_TRUE(sent);
    const PlacementOption placement = *w.selectedPlacementOption();
    QMap<QString, QString> expected;
    for (const QString& shipment : placement.shipmentIds.value_or(QStringList())) {
        // Looks up the option of this shipment and this carrier, as option ids differ from
        // shipment to shipment. The check after it guards the pointer.
        const TransportationOption* usps = optionOf(w.state()._transportationOptions, shipment, "USPS");
        ASSERT_TRUE(usps);
        expected.insert(shipment, usps->transportationOptionId.value_or(QString()));
    }
    QMap<QString, QString> selections;
    for (const QJsonValue& v : QJsonDocument::fromJson(sent->body).object()["transportationSelections"].toArray()) {
        selections.insert(v["shipmentId"].toString(), v["transportationOptionId"].toString());
    }
    EXPECT_EQ(selections, expected);
    EXPECT_EQ(w.selectedTab(), "final");
    EXPECT_EQ(alertTexts().last(), "2 shipments created successfully!");
    QMap<QString, QString> stored;
    for (const Shipments* row : storedShipments()) {
        if (!row->transportationoptionid().isEmpty()) stored.insert(row->shipmentid(), row->transportationoptionid());
    }
    // Equal maps also mean that no shipment outside the chosen placement has a transportation
    // option id.
    EXPECT_EQ(stored, expected);
    for (const QString& shipment : expected.keys()) {
        // Asks the marketplace's side as well, so that request, row and the option actually
        // selected there agree.
        EXPECT_EQ(client().getShipment_shipmentId(plan, shipment).shipment->selectedTransportationOptionId,
                  expected.value(shipment));
    }
}

// Three outcomes follow each other on one wizard: a refused request, two failed operations and a
// success. The counts of generate requests add up through the test as 1, 2, 3 and 5.
TEST_F(WizardTest, ARefusedDeliveryWindowGenerateIsSentAndShownOncePerCarrierChoice) {
    const QString plan = packedOnCarriers();
    OVScanBoxShipDone& w = *wizard;
    const QString first = w.selectedPlacementOption()->shipmentIds.value_or(QStringList()).value(0);
    const QString generatePath = kApiPlans + "/" + plan + "/shipments/" + first + "/deliveryWindowOptions";
    // Counts the generate requests sent since the test began, so each step below compares with the
    // total before it.
    auto generates = [this] { return requestsOf("POST", "/deliveryWindowOptions"); };
    // Windows are tried again only on a new choice of a carrier that needs them, so the helper
    // goes to the partnered carrier, which needs none, and back.
    auto again = [&] {
        chooseCarrier("United Parcel Service Inc. (Amazon Partnered)");
        chooseCarrier("FedEx Ground");
    };

    // Refused at once (400): final, one request, one message; the later
    // shipment is not asked.
    sb.answerNext(4, 400, R"({"errors":[{"code":"InvalidInput","message":"Shipment cannot take delivery windows"}]})",
                  generatePath);
    chooseCarrier("FedEx Ground");
    // Four refusals are armed and one is used: a retry or a request for the second shipment would
    // raise this count.
    EXPECT_EQ(generates(), 1);
    EXPECT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "Shipment cannot take delivery windows");
    EXPECT_TRUE(w.state()._deliveryWindowOptions.isEmpty());
    // Removes the refusals that were not used, which would otherwise meet the requests of the next
    // part.
    sb.clearFaults();

    // Its operation fails: one request, one window of the poller.
    const QJsonArray problems{QJsonObject{
        {"code", "FBA_INB_0341"}, {"message", "No windows for this shipment"}, {"details", ""}, {"severity", "ERROR"}}};
    // Two failures are scripted, one for each of the next two choices; the third choice finds none
    // left.
    sb.scriptInboundOperation("generateDeliveryWindowOptions", Sandbox::InboundOperationScript::after(0, "FAILED", problems));
    sb.scriptInboundOperation("generateDeliveryWindowOptions", Sandbox::InboundOperationScript::after(0, "FAILED", problems));
    answer(false);
    // The number of windows opened so far; the checks below look at the difference, as earlier
    // steps may have opened some.
    const size_t windowsBefore = modal.opened().size();
    again();
    // The failed operation of the first shipment ends the try, so the total rises by one and not
    // by two.
    EXPECT_EQ(generates(), 2);
    EXPECT_EQ(modal.opened().size() - windowsBefore, 1u);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains("No windows for this shipment"));

    // Each new choice tries once more; once the marketplace makes them,
    // both shipments' windows are listed.
    answer(false);
    again();
    EXPECT_EQ(generates(), 3);
    EXPECT_EQ(modal.opened().size() - windowsBefore, 2u);
    again();
    // 3 + 2 = 5: the first shipment's generate succeeds this time, so the second shipment is asked
    // too.
    EXPECT_EQ(generates(), 5);
    EXPECT_EQ(modal.opened().size() - windowsBefore, 2u);
    // Still the one alert of the refused request. Failed operations are reported through the
    // poller's window and not as a further alert.
    EXPECT_EQ(alerts.count(), 1u);
    // Three windows for each of the two shipments.
    EXPECT_EQ(w.state()._deliveryWindowOptions.size(), 6);
}

// A failure at the first step has to leave no trace: no placement, no rows and no request for a
// carrier. Since nothing was stored, the next confirm starts from the beginning.
TEST_F(WizardTest, AFailedPlacementConfirmationStoresNothingAndIsSentAgain) {
    packedOnCarriers();
    OVScanBoxShipDone& w = *wizard;
    sb.scriptInboundOperation("confirmPlacementOption",
                              Sandbox::InboundOperationScript::after(
                                  1, "FAILED", QJsonArray{QJsonObject{{"code", "FBA_INB_0997"}, {"message", "Option expired"},
                                                                      {"details", ""}, {"severity", "ERROR"}}}));
    answer(false);
    w.cmdConfirmClicked();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains("Option expired"));
    EXPECT_TRUE(storedPlacement().isEmpty());
    EXPECT_TRUE(storedShipments().isEmpty());
    EXPECT_EQ(requestsOf("POST", "/transportationOptions/confirmation"), 0);
    // The placement was not confirmed, so the seller may still choose another one.
    EXPECT_TRUE(w.cboPlaceementOptions->isEnabled());
    EXPECT_EQ(w.selectedTab(), "tab1");

    w.cmdConfirmClicked();
    // Two in all, as the placement is sent again. Compare the failed carrier, where the stored
    // placement keeps this count at one.
    EXPECT_EQ(requestsOf("POST", "/placementOptions/"), 2);
    EXPECT_EQ(requestsOf("POST", "/transportationOptions/confirmation"), 1);
    EXPECT_EQ(w.selectedTab(), "final");
}

TEST_F(WizardTest, AMissingCarrierOrAFailedShipmentsSaveSendsNoTransportation) {
    packedOnCarriers();
    OVScanBoxShipDone& w = *wizard;
    // The partnered carrier no longer quoted for the second shipment.
    const QString second = w.state()._dtShipments[1]->shipmentid;
    QList<TransportationOption>& options = w.mutableState()._transportationOptions;
    // Removes the partnered option of the second shipment alone. The first shipment keeps its own,
    // so the carrier is still selected but no longer covers the whole placement.
    options.erase(std::remove_if(options.begin(), options.end(),
                                 [&](const TransportationOption& o) {
                                     // An unset optional never equals a value, so options without
                                     // a shipment id or a solution stay in the list.
                                     return o.shipmentId == second &&
                                            o.shippingSolution == QStringLiteral("AMAZON_PARTNERED_CARRIER");
                                 }),
                  options.end());
    w.cmdConfirmClicked();
    EXPECT_TRUE(alerts.anyMessageContains("Something is wrong: Cannot find shipping carrier"));
    // The missing option is found before the first request, so not even the placement is
    // confirmed.
    EXPECT_EQ(requestsOf("POST", "/placementOptions/"), 0);
    EXPECT_EQ(requestsOf("POST", "/transportationOptions/confirmation"), 0);
    EXPECT_TRUE(storedShipments().isEmpty());
    EXPECT_TRUE(storedPlacement().isEmpty());

    // With the carrier back, a store that cannot write stops before any carrier is bought.
    w.cmdPreviousClicked();
    // Going back and on again lists the options anew, which brings back the one removed above.
    next(0);
    PersistentStore* store = AppDelegate::shared()->persistentStoreCoordinator();
    // A count well above one, so that saves repeated within the confirm fail as well.
    store->failNextSaves(100, StoreError::kStoreTimeout);
    w.cmdConfirmClicked();
    // Zero lets the store save again before the checks and the end of the test.
    store->failNextSaves(0, StoreError::kStoreTimeout);
    // The rows have to be saved before the carrier is bought; otherwise a carrier could be paid
    // for without any record of it in the store.
    EXPECT_EQ(requestsOf("POST", "/transportationOptions/confirmation"), 0);
    EXPECT_TRUE(storedShipments().isEmpty());
    EXPECT_EQ(w.selectedTab(), "tab1");
}

// A later page of a shipment's delivery windows that fails is no end of its
// windows: none of them is kept (no earliest or latest date comes from part
// of them), the failure is shown once, and the next carrier choice lists
// them again, whole.
class WizardLaterPage : public WizardTest, public ::testing::WithParamInterface<LaterPageFault> {
protected:
    // The wizard of a packed plan, on the carriers of its first placement option.
    OVScanBoxShipDone& openOnFirstOption() {
        plan = packedOnCarriers();
        return *wizard;
    }
    // Empty until openOnFirstOption has run, so a test must call that before it builds a request
    // path from it.
    QString plan;
};
using DeliveryWindowLaterPage = WizardLaterPage;

// The fault is placed on the second page of one shipment's windows. The windows already read from
// the first page have to be dropped with it.
TEST_P(DeliveryWindowLaterPage, KeepsNoWindowOfTheShipmentAndListsThemAgain) {
    OVScanBoxShipDone& w = openOnFirstOption();
    const QString first = w.selectedPlacementOption()->shipmentIds.value_or(QStringList()).value(0);
    const auto windowsOfFirst = [&] {
        int n = 0;
        // Counts the windows of the first shipment alone, as the list holds those of both.
        for (const DeliveryWindowOption& o : w.state()._deliveryWindowOptions) n += o.shipmentId == first;
        return n;
    };
    // One window to a page makes the shipment's three windows take several pages, without which
    // there would be no later page to fail.
    sb.setInboundPageSize(1);
    const QString windows = kApiPlans + "/" + plan + "/shipments/" + first + "/deliveryWindowOptions";
    // A delay of zero changes nothing for these two requests but uses up their turn, so the fault
    // armed next meets the third one, which asks for the second page. The order of these two calls
    // matters.
    sb.delayNext(2, 0, windows);  // the generate and the first page pass
    GetParam().arm(sb, windows, R"({"pagination":{}})");
    // Alerts shown so far, so that the check below counts just those the fault brings.
    const size_t shown = alerts.count();
    chooseCarrier("FedEx Ground");
    // The fault has to be gone before the next choice, which must be able to list the windows to
    // their end.
    sb.clearFaults();
    EXPECT_EQ(windowsOfFirst(), 0);
    EXPECT_EQ(alerts.count(), shown + 1) << alertTexts().join(" | ").toStdString();

    // Choosing another carrier and coming back makes a new choice, which starts the listing again
    // because nothing was kept.
    chooseCarrier("United Parcel Service Inc. (Amazon Partnered)");
    chooseCarrier("FedEx Ground");
    // The page size is still one, so getting all three shows that the listing went through its
    // later pages.
    EXPECT_EQ(windowsOfFirst(), 3);
}

INSTANTIATE_TEST_SUITE_P(Faults, DeliveryWindowLaterPage, ::testing::ValuesIn(laterPageFaults()), laterPageFaultName);

// A later page of the transportation options that fails is no end of them:
// the wizard stays on the placement, offers no carrier from part of the
// options and shows the failure once; the seller's next Next lists them
// whole, and the plan is confirmed to its end.
class TransportationLaterPage : public WizardTest, public ::testing::WithParamInterface<LaterPageFault> {};

// Here the listing happens on pressing Next, so the wizard is opened on the placement and the
// fault is armed before that press.
TEST_P(TransportationLaterPage, OffersNoCarrierFromPartOfTheOptionsAndTheNextPressGoesOn) {
    const QString plan = packedPlan();
    storeBatch(plan);
    OVScanBoxShipDone& w = openWizard(plan);
    sb.setInboundPageSize(1);
    const QString options = kApiPlans + "/" + plan + "/transportationOptions";
    // A generate per open placement option, then the first page, pass.
    sb.delayNext(int(w.state().openPlacementOptions().size()) + 1, 0, options);
    GetParam().arm(sb, options, R"({"pagination":{}})");
    const size_t shown = alerts.count();
    next(0);
    sb.clearFaults();
    int laterPages = 0;
    // A request with a paginationToken asks for a page after the first, so counting these shows
    // that the fault was met where it was meant to be.
    for (const SandboxRequest& r : sb.requests(options)) laterPages += r.method == "GET" && r.rawQuery.contains("paginationToken");
    ASSERT_GE(laterPages, 1) << "the fault met the first page";
    EXPECT_EQ(w.selectedTab(), "tab0");
    // The options of the first page were read, yet no carrier may be built from them: it could
    // lack some shipments or show too low a fee.
    EXPECT_TRUE(w.state()._dtCarrier.isEmpty());
    EXPECT_EQ(alerts.count(), shown + 1) << alertTexts().join(" | ").toStdString();
    // Next has to stay usable, since pressing it again is the seller's way on.
    EXPECT_TRUE(w.cmdNext->isEnabled());

    // The same press without the fault, still with one option to a page, now reaches the carriers.
    next(0);
    ASSERT_EQ(w.selectedTab(), "tab1");
    chooseCarrier("United States Postal Service");
    w.cmdConfirmClicked();
    EXPECT_EQ(w.selectedTab(), "final");
    EXPECT_EQ(requestsOf("POST", "/transportationOptions/confirmation"), 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, TransportationLaterPage, ::testing::ValuesIn(laterPageFaults()), laterPageFaultName);

// FedEx Ground needs delivery windows and the partnered carrier does not. Switching between them
// must show and hide the pickers but use the windows fetched the first time.
TEST_F(WizardTest, DeliveryWindowsAreFetchedOnceAcrossCarrierSwitchesAndConfirmedBeforeTheCarrier) {
    packedOnCarriers();
    OVScanBoxShipDone& w = *wizard;
    EXPECT_FALSE(w.state()._showDeliveryWindow);
    chooseCarrier("FedEx Ground");
    EXPECT_TRUE(w.state()._showDeliveryWindow);
    // One generate and one listing for each of the two shipments.
    EXPECT_EQ(requestsOf("POST", "/deliveryWindowOptions"), 2);
    EXPECT_EQ(requestsOf("GET", "/deliveryWindowOptions"), 2);
    ASSERT_EQ(w.vwShipment->tiles().size(), 2);
    EXPECT_FALSE(w.vwShipment->tiles()[0]->dtDeliveryWindow->isHidden());
    chooseCarrier("United Parcel Service Inc. (Amazon Partnered)");
    EXPECT_FALSE(w.state()._showDeliveryWindow);
    EXPECT_TRUE(w.vwShipment->tiles()[0]->dtDeliveryWindow->isHidden());
    chooseCarrier("FedEx Ground");
    // Still two after leaving the carrier and returning, so the windows were reused.
    EXPECT_EQ(requestsOf("POST", "/deliveryWindowOptions"), 2);
    EXPECT_EQ(w.lblShippingFee->text(), "$ 0.00");

    // Each shipment's second window (starting five days after the generate).
    for (const ScanBoxShipShipmentPtr& row : w.mutableState()._dtShipments) {
        QList<QDateTime> starts;
        for (const DeliveryWindowOption& o : w.state()._deliveryWindowOptions) {
            if (o.shipmentId == row->shipmentid) starts << *o.startDate1();
        }
        ASSERT_EQ(starts.size(), 3);
        // The window is found by its day and not by its exact start, so a moment twelve hours
        // later is enough to choose it.
        row->WindowOptionDate = starts[1].addSecs(12 * 3600);
    }
    w.cmdConfirmClicked();
    int windowConfirmations = 0;
    // Holds the position of each confirmation among the requests, positive for a window and
    // negative for the carrier. Positions start at 1, so the sign can always be told.
    QList<int> order;
    int index = 0;
    for (const SandboxRequest& r : sb.requests(kApiPlans)) {
        // Raised before the method is looked at, so positions run over all requests and not just
        // the POST ones.
        ++index;
        if (r.method != "POST") continue;
        if (r.path.contains("/deliveryWindowOptions/") && r.path.endsWith("/confirmation")) {
            ++windowConfirmations;
            order << index;
        }
        if (r.path.endsWith("/transportationOptions/confirmation")) order << -index;
    }
    EXPECT_EQ(windowConfirmations, 2);
    // Three entries are needed before they are read by index: two windows and one carrier, for
    // example 41, 43 and -45.
    ASSERT_EQ(order.size(), 3);
    EXPECT_GT(order[0], 0);
    EXPECT_GT(order[1], 0);
    // A negative entry in last place means that the carrier was confirmed after both windows.
    EXPECT_LT(order[2], 0);
    EXPECT_EQ(w.selectedTab(), "final");
}

// The tiles' date pickers start on the day of each shipment's first window,
// which confirms as it stands; a day no window starts on is refused with the
// days that can be chosen.
TEST_F(WizardTest, TheDeliveryWindowDateStartsOnTheFirstWindowAndARefusalNamesTheDays) {
    packedOnCarriers("FedEx Ground");
    OVScanBoxShipDone& w = *wizard;
    ASSERT_EQ(w.vwShipment->tiles().size(), 2);
    QMap<QString, QList<QDate>> days;
    for (const DeliveryWindowOption& o : w.state()._deliveryWindowOptions) {
        // The day is taken in UTC, because that is the day by which a window is shown and chosen.
        days[*o.shipmentId] << o.startDate1()->toUTC().date();
    }
    for (OVShipmentView* tile : w.vwShipment->tiles()) {
        const QList<QDate> starts = days.value(tile->shipment->shipmentid);
        ASSERT_EQ(starts.size(), 3);
        // The earliest start is searched for, so the check does not depend on the order in which
        // the windows were listed.
        EXPECT_EQ(tile->dtDeliveryWindow->date(), *std::min_element(starts.begin(), starts.end()));
        // Catches a picker that was simply left on the current day.
        EXPECT_NE(tile->dtDeliveryWindow->date(), QDate::currentDate());
    }

    // The seller picks the day after the first window of the first tile, with the keyboard.
    OVShipmentView* first = w.vwShipment->tiles()[0];
    const QDate firstDay = first->dtDeliveryWindow->date();
    first->dtDeliveryWindow->setFocus();
    // The arrow key changes the section that is current, so the day has to be selected for it to
    // move the date by one day.
    first->dtDeliveryWindow->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(first->dtDeliveryWindow, Qt::Key_Up);
    ASSERT_EQ(first->dtDeliveryWindow->date(), firstDay.addDays(1));
    QStringList choosable;
    QList<QDate> starts = days.value(first->shipment->shipmentid);
    // The refusal lists the days in ascending order, whatever the order of the options.
    std::sort(starts.begin(), starts.end());
    // The C locale keeps the month, day and year in this form on any system.
    for (const QDate& d : starts) choosable << QLocale::c().toString(d, QStringLiteral("MM/dd/yyyy"));
    const size_t before = alerts.count();
    w.cmdConfirmClicked();
    ASSERT_EQ(alerts.count(), before + 1);
    EXPECT_EQ(alerts.last().message,
              QStringLiteral("No delivery window of shipment %1 starts on %2.\n\nPlease choose a day a window starts on: %3")
                  .arg(first->shipment->name, QLocale::c().toString(firstDay.addDays(1), QStringLiteral("MM/dd/yyyy")),
                       choosable.join(QStringLiteral(", "))));
    // The day is checked before anything is sent, so a refused date leaves the plan as it was.
    EXPECT_EQ(requestsOf("POST", "/placementOptions/"), 0);

    // Back on the first window's day, the confirmation goes through.
    QTest::keyClick(first->dtDeliveryWindow, Qt::Key_Down);
    w.cmdConfirmClicked();
    // The refusal left nothing behind that stops the second confirm.
    EXPECT_EQ(requestsOf("POST", "/transportationOptions/confirmation"), 1);
    EXPECT_EQ(w.selectedTab(), "final");
}

// The windows are confirmed after the placement and the rows, and before the carrier. A failure
// there keeps what came earlier and buys nothing, and the next press starts again with the first
// window.
TEST_F(WizardTest, AFailedWindowConfirmationBuysNoCarrierAndTheNextConfirmConfirmsEveryWindowAgain) {
    packedOnCarriers("FedEx Ground");
    OVScanBoxShipDone& w = *wizard;
    for (const ScanBoxShipShipmentPtr& row : w.mutableState()._dtShipments) {
        std::optional<QDateTime> first;
        for (const DeliveryWindowOption& o : w.state()._deliveryWindowOptions) {
            // Takes the first window listed for the shipment and ignores the later ones.
            if (o.shipmentId == row->shipmentid && !first) first = o.startDate1();
        }
        ASSERT_TRUE(first);
        row->WindowOptionDate = first->addSecs(6 * 3600);
    }
    // Counts confirmations of single windows; the generate request ends in /deliveryWindowOptions
    // and so is not counted.
    auto windowConfirmations = [this] {
        int n = 0;
        for (const SandboxRequest& r : sb.requests(kApiPlans)) {
            n += r.method == "POST" && r.path.contains("/deliveryWindowOptions/") && r.path.endsWith("/confirmation");
        }
        return n;
    };
    sb.scriptInboundOperation("confirmDeliveryWindowOptions",
                              Sandbox::InboundOperationScript::after(
                                  0, "FAILED", QJsonArray{QJsonObject{{"code", "FBA_INB_0998"}, {"message", "Window gone"},
                                                                      {"details", ""}, {"severity", "ERROR"}}}));
    answer(false);
    w.cmdConfirmClicked();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains("Window gone"));
    // One and not two: the failure of the first window ends the confirm before the second
    // shipment's window is sent.
    EXPECT_EQ(windowConfirmations(), 1);
    EXPECT_EQ(requestsOf("POST", "/transportationOptions/confirmation"), 0);
    // Placed and stored; the rows name no carrier, as none was bought.
    EXPECT_FALSE(storedPlacement().isEmpty());
    // All seven rows are there already, as they are saved before the windows are confirmed.
    EXPECT_EQ(storedShipments().size(), 7);
    for (const Shipments* row : storedShipments()) EXPECT_TRUE(row->transportationoptionid().isEmpty());
    EXPECT_EQ(w.selectedTab(), "tab1");

    w.cmdConfirmClicked();
    EXPECT_EQ(requestsOf("POST", "/placementOptions/"), 1);
    // 1 + 2 = 3: the failed one, then both shipments' windows in the second confirm.
    EXPECT_EQ(windowConfirmations(), 3);
    EXPECT_EQ(requestsOf("POST", "/transportationOptions/confirmation"), 1);
    EXPECT_EQ(w.selectedTab(), "final");
}

TEST_F(WizardTest, RenamingTrimsAsksAndKeepsTheOldNameOnAnError) {
    const QString plan = packedOnCarriers();
    OVScanBoxShipDone& w = *wizard;
    w.cmdConfirmClicked();
    ASSERT_EQ(w.selectedTab(), "final");
    // A shared pointer to the wizard's own record, so the later checks of its name see what the
    // wizard changed.
    const ScanBoxShipShipmentPtr shipment = w.getSelectedConfirmShipment();
    ASSERT_TRUE(shipment);
    const QString oldName = shipment->name;
    const QString namePath = "/shipments/" + shipment->shipmentid + "/name";

    // Blanks alone count as no name once trimmed, so this is refused before any question is asked.
    w.txtShipmentName->setText("   ");
    w.cmdUpdateShipmentNameClicked();
    EXPECT_EQ(alerts.last().message, "Please enter shipment name");
    // The answer for the coming question, under which the rename is not sent.
    alerts.answer(1001);
    w.txtShipmentName->setText("  Spring boxes A  ");
    w.cmdUpdateShipmentNameClicked();
    EXPECT_EQ(requestsOf("PUT", namePath), 0);

    // Refused on the try and on the retry the marketplace's clients allow.
    sb.answerNext(2, 400, R"({"errors":[{"code":"InvalidInput","message":"Name is taken"}]})",
                  kApiPlans + "/" + plan + namePath);
    w.cmdUpdateShipmentNameClicked();
    EXPECT_EQ(alerts.last().message, "Name is taken");
    // The record takes the new name only after the marketplace has accepted it, so a refusal needs
    // no undoing.
    EXPECT_EQ(shipment->name, oldName);

    w.cmdUpdateShipmentNameClicked();
    const std::optional<SandboxRequest> sent = sb.lastRequest(kApiPlans + "/" + plan + namePath);
    ASSERT_TRUE(sent);
    // The blanks at both ends are removed in what is sent, while the field further below keeps the
    // text as it was typed.
    EXPECT_EQ(QJsonDocument::fromJson(sent->body).object()["name"].toString(), "Spring boxes A");
    EXPECT_EQ(shipment->name, "Spring boxes A");
    EXPECT_EQ(w.txtShipmentName->text(), "  Spring boxes A  ");
    // The tile shows the new name at once, without the wizard being opened again.
    EXPECT_EQ(w.vwConfirmedShipment->tiles()[0]->cmdShipmentName->text(), "Spring boxes A");
    EXPECT_EQ(client().getShipment_shipmentId(plan, shipment->shipmentid).shipment->name, "Spring boxes A");

    // A tile's name button on the final tab shows that shipment in the panel.
    w.vwConfirmedShipment->tiles()[1]->cmdShipmentClicked();
    EXPECT_EQ(w.lblShipmentId->text(), *w.state()._dtShipments[1]->shipmentConfirmationId);
}

// A later page of a shipment's boxes that fails is no end of its boxes: the
// final tab of a confirmed plan, opened again, keeps none of that shipment's
// boxes (no label or list is made from part of them), and the failure is
// shown once.
using FinalTabLaterBoxPage = WizardLaterPage;

// The boxes are listed when a confirmed plan is opened, so the plan is first confirmed in one
// wizard and the fault is then armed for a second one.
TEST_P(FinalTabLaterBoxPage, KeepsNoBoxOfTheShipmentWhosePageFailed) {
    OVScanBoxShipDone& w = openOnFirstOption();
    w.cmdConfirmClicked();
    ASSERT_EQ(w.selectedTab(), "final");
    // The confirmed shipment with the most boxes.
    QMap<QString, int> boxesOf;
    // Starting with the confirmed shipments at zero sets which ones count; the contains check
    // below then passes over boxes of shipments that are not part of the chosen placement.
    for (const ScanBoxShipShipmentPtr& row : w.state()._dtShipments) boxesOf.insert(row->shipmentid, 0);
    for (const Box& box : w.state()._Boxes) {
        if (boxesOf.contains(box.shipmentId.value_or(QString()))) ++boxesOf[box.shipmentId.value_or(QString())];
    }
    ASSERT_FALSE(boxesOf.isEmpty());
    // Goes through the keys but compares the counts behind them, so the result is the id of the
    // shipment with the most boxes.
    const QString shipmentId = *std::max_element(boxesOf.keyBegin(), boxesOf.keyEnd(), [&](const QString& a, const QString& b) {
        return boxesOf[a] < boxesOf[b];
    });
    // With one box to a page, a shipment needs at least two boxes to have a later page.
    ASSERT_GE(boxesOf[shipmentId], 2);
    // On the final tab this is Done, which closes the first wizard.
    w.cmdConfirmClicked();

    sb.setInboundPageSize(1);
    const QString boxes = kApiPlans + QStringLiteral("/%1/shipments/%2/boxes").arg(plan, shipmentId);
    // Uses up the turn of the first page. There is no generate request for boxes, so one is enough
    // here, against two for the delivery windows.
    sb.delayNext(1, 0, boxes);  // the first page passes
    GetParam().arm(sb, boxes, R"({"pagination":{}})");
    const size_t shown = alerts.count();
    OVScanBoxShipDone& again = openWizard(plan);
    sb.clearFaults();
    ASSERT_EQ(again.selectedTab(), "final");
    // Only the shipment whose page failed is checked for having no boxes.
    for (const Box& box : again.state()._Boxes) EXPECT_NE(box.shipmentId.value_or(QString()), shipmentId);
    EXPECT_EQ(alerts.count(), shown + 1) << alertTexts().join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Faults, FinalTabLaterBoxPage, ::testing::ValuesIn(laterPageFaults()), laterPageFaultName);

TEST_F(WizardTest, TheFinalTabServesPackageLabelsBoxListsAndDetails) {
    // Keeps what the wizard opens in a browser, so the label file can be checked at the end.
    RecordingBrowser browser;
    const QString plan = packedPlan();
    storeBatch(plan);
    OVScanBoxShipDone& w = openWizard(plan);
    // Nothing to label before the confirmation.
    EXPECT_FALSE(w.cmdDownloadLabel->isEnabled());
    EXPECT_FALSE(w.cmdPtintBox2D->isEnabled());
    EXPECT_EQ(w.cboPageType->count(), 2);
    next(0);
    w.cmdConfirmClicked();
    ASSERT_EQ(w.selectedTab(), "final");
    // The controls for labels and names, which have to be usable now that there is a confirmed
    // shipment.
    for (QWidget* control : {static_cast<QWidget*>(w.cmdUpdateShipmentName), static_cast<QWidget*>(w.cboPageType),
                             static_cast<QWidget*>(w.cmdDownloadLabel), static_cast<QWidget*>(w.cboBoxes),
                             static_cast<QWidget*>(w.cboBoxLabels), static_cast<QWidget*>(w.cboBoxPrinter),
                             static_cast<QWidget*>(w.cmdPtintBox2D)}) {
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    }
    // The selected shipment's boxes after "[ALL]", as the marketplace listed them.
    const ScanBoxShipShipmentPtr selected = w.getSelectedConfirmShipment();
    ASSERT_TRUE(selected);
    QStringList expected{"[ALL]"};
    for (const Box& box : w.state()._Boxes) {
        // Keeps the order of the wizard's box list, so the comparison below also checks the order
        // of the entries.
        if (box.shipmentId == selected->shipmentid) expected << box.templateName.value_or(QString());
    }
    QStringList shown;
    for (int i = 0; i < w.cboBoxes->count(); ++i) shown << w.cboBoxes->itemText(i);
    EXPECT_EQ(shown, expected);

    // The page type typed in lower case asks for the thermal labels of the selected shipment.
    w.cboPageType->setEditText("thermal printer");
    w.cmdDownloadLabel->click();
    // The labels are fetched in the background, so the test has to wait before it can look at the
    // request.
    EXPECT_TRUE(Dispatch::waitForBackground(15000));
    // Lets the main thread handle what the background work handed back to it; without this the
    // file might not have been opened yet.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The label request names the shipment by its confirmation id, not by the id used for the
    // plan's own requests.
    const QList<SandboxRequest> asked = sb.requests("/fba/inbound/v0/shipments/" + *selected->shipmentConfirmationId);
    ASSERT_EQ(asked.size(), 1);
    // The typed text is matched without regard to case and turned into the marketplace's name for
    // the page type.
    EXPECT_TRUE(asked[0].rawQuery.contains("PageType=PackageLabel_Thermal"));
    ASSERT_EQ(browser.opened().size(), 1);
    // toLocalFile is empty for anything but a local file, so this shows that a saved PDF was
    // opened and not a remote address.
    EXPECT_TRUE(browser.opened()[0].toLocalFile().endsWith(".pdf"));

    // A tile's details button opens the shipment's detail window.
    w.vwConfirmedShipment->tiles()[0]->cmdViewDetails->click();
    ASSERT_FALSE(modal.opened().empty());
    // The last window opened is the one to check, as earlier steps may have opened others.
    EXPECT_EQ(modal.opened().back(), "ScanBoxShipShipmentDetail");
}
