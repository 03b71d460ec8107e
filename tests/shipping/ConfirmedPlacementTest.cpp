// The placement wizard once a placement is confirmed, over the sandbox and
// the real store, driven with clicks on its buttons: the confirmed option is
// the only one shown however the wizard is reached (reopened, Previous,
// Next), carriers are made for it alone, and a wizard reopened in each
// stored state of the batch opens where the batch stands.
#include "WizardTestSupport.h"

#include "platform/Browser.h"
#include "platform/Dispatch.h"

#include <QAbstractButton>
#include <QTest>

using namespace shiptest;

namespace {

const QJsonArray kCarrierBusy{
    QJsonObject{{"code", "FBA_INB_0999"}, {"message", "Carrier busy"}, {"details", ""}, {"severity", "ERROR"}}};

class ConfirmedPlacement : public WizardTest {
protected:
    static void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // The generate requests of transportation options, in order.
    QList<SandboxRequest> generates() const {
        QList<SandboxRequest> out;
        for (const SandboxRequest& r : sb.requests(kApiPlans)) {
            if (r.method == "POST" && r.path.endsWith("/transportationOptions")) out << r;
        }
        return out;
    }
    static QString placementOf(const SandboxRequest& generate) {
        return QJsonDocument::fromJson(generate.body).object()["placementOptionId"].toString();
    }
    // Shipment id -> transportation option id of the last transportation confirmation sent.
    QMap<QString, QString> lastSelections(const QString& plan) const {
        QMap<QString, QString> selections;
        const std::optional<SandboxRequest> sent =
            sb.lastRequest(kApiPlans + "/" + plan + "/transportationOptions/confirmation");
        if (!sent) return selections;
        for (const QJsonValue& v : QJsonDocument::fromJson(sent->body).object()["transportationSelections"].toArray()) {
            selections.insert(v["shipmentId"].toString(), v["transportationOptionId"].toString());
        }
        return selections;
    }
    // The next transportation confirmation fails at the marketplace; its window is answered.
    void refuseNextCarrier() {
        sb.scriptInboundOperation("confirmTransportationOptions",
                                  Sandbox::InboundOperationScript::after(0, "FAILED", kCarrierBusy));
        answer(false);
    }
    size_t messageWindows() const {
        size_t n = 0;
        for (const QString& name : modal.opened()) n += name == QLatin1String("OVMessage");
        return n;
    }
    QStringList lines() const {
        QStringList texts;
        for (int i = 0; i < wizard->cboPlaceementOptions->count(); ++i) texts << wizard->cboPlaceementOptions->itemText(i);
        return texts;
    }
    static QStringList shipmentsOf(const PlacementOption& option) { return option.shipmentIds.value_or(QStringList()); }
};

}  // namespace

TEST_F(ConfirmedPlacement, AReopenedWizardShowsTheConfirmedOptionAloneAndBuysTheCarrierOfItsShipments) {
    const QString plan = packedPlan();
    storeBatch(plan);
    OVScanBoxShipDone& first = showWizard(plan);
    const QString line = first.cboPlaceementOptions->currentText();  // the cheapest: two shipments
    click(first.cmdNext);
    ASSERT_EQ(first.selectedTab(), "tab1");
    const PlacementOption placed = *first.selectedPlacementOption();
    const QString placedId = placed.placementOptionId.value_or(QString());
    refuseNextCarrier();
    click(first.cmdConfirm);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_TRUE(shown[0].contains("Carrier busy"));
    ASSERT_EQ(storedPlacement(), placedId);
    ASSERT_EQ(first.selectedTab(), "tab1");

    // The marketplace refuses a carrier for a shipment of another option.
    QString otherShipment;
    for (const PlacementOption& option : first.state()._placementOptions) {
        if (option.placementOptionId != placedId) otherShipment = shipmentsOf(option).value(0);
    }
    const TransportationOption* otherCarrier = optionOf(first.state()._transportationOptions, otherShipment, "UPSN");
    ASSERT_TRUE(otherCarrier);
    ConfirmTransportationOptionsRequest foreign;
    TransportationSelection selection;
    selection.shipmentId = otherShipment;
    selection.transportationOptionId = otherCarrier->transportationOptionId.value_or(QString());
    foreign.transportationSelections = {selection};
    answer(false);
    EXPECT_FALSE(waitFor(client().confirmTransportationOptions_content(plan, foreign), "Carrier"));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[1].contains("FBA_INB_0331")) << shown[1].toStdString();
    click(first.cmdCancel);
    EXPECT_EQ(first._action, 0);

    // Reopened: the confirmed option alone, fixed.
    const qsizetype generatedBefore = generates().size();
    const size_t windowsBefore = messageWindows();
    OVScanBoxShipDone& w = showWizard(plan);
    EXPECT_EQ(w.selectedTab(), "tab0");
    EXPECT_EQ(lines(), QStringList{line});
    EXPECT_EQ(w.cboPlaceementOptions->currentText(), line);
    EXPECT_FALSE(w.cboPlaceementOptions->isEnabled());
    EXPECT_TRUE(w.cmdNext->isEnabled());
    // The seller reaches for the next line: nothing moves.
    QTest::keyClick(w.cboPlaceementOptions, Qt::Key_Down);
    EXPECT_EQ(w.cboPlaceementOptions->currentText(), line);

    // Next makes carriers for the confirmed option only and shows its shipments.
    click(w.cmdNext);
    ASSERT_EQ(w.selectedTab(), "tab1");
    ASSERT_EQ(generates().size(), generatedBefore + 1);
    EXPECT_EQ(placementOf(generates().last()), placedId);
    EXPECT_EQ(w.lblPlacementOption->text(), line);
    EXPECT_EQ(w.state()._dtShipments.size(), 2);
    EXPECT_EQ(w.lblShipmentCount->text(), "2");

    // Confirm buys the carrier of the confirmed option's shipments; the placement is not sent again.
    click(w.cmdConfirm);
    EXPECT_EQ(messageWindows(), windowsBefore);
    EXPECT_EQ(requestsOf("POST", "/placementOptions/"), 1);
    EXPECT_EQ(lastSelections(plan).keys(), [&] {
        QStringList ids = shipmentsOf(placed);
        ids.sort();
        return ids;
    }());
    EXPECT_EQ(w.selectedTab(), "final");
    EXPECT_EQ(alertTexts().last(), "2 shipments created successfully!");
    for (const QString& shipment : shipmentsOf(placed)) {
        EXPECT_EQ(client().getShipment_shipmentId(plan, shipment).shipment->selectedTransportationOptionId,
                  lastSelections(plan).value(shipment));
    }
}

TEST_F(ConfirmedPlacement, AfterARefusedCarrierPreviousAndNextMakeCarriersForTheConfirmedOptionOnly) {
    const QString plan = packedPlan();
    storeBatch(plan);
    OVScanBoxShipDone& w = showWizard(plan);
    const QString line = w.cboPlaceementOptions->currentText();
    click(w.cmdNext);
    ASSERT_EQ(w.selectedTab(), "tab1");
    // Nothing confirmed yet: carriers for every option.
    ASSERT_EQ(generates().size(), 3);
    const QString placedId = w.selectedPlacementOption()->placementOptionId.value_or(QString());
    refuseNextCarrier();
    click(w.cmdConfirm);
    ASSERT_EQ(storedPlacement(), placedId);
    ASSERT_EQ(w.selectedTab(), "tab1");

    // Back on the placement tab the confirmed option is the only line.
    click(w.cmdPrevious);
    ASSERT_EQ(w.selectedTab(), "tab0");
    EXPECT_EQ(lines(), QStringList{line});
    EXPECT_FALSE(w.cboPlaceementOptions->isEnabled());

    // The marketplace refuses the new generate: the carriers made before are still reached.
    sb.scriptInboundOperation("generateTransportationOptions",
                              Sandbox::InboundOperationScript::after(
                                  0, "FAILED", QJsonArray{QJsonObject{{"code", "FBA_INB_0998"},
                                                                      {"message", "Try again later"},
                                                                      {"details", ""},
                                                                      {"severity", "ERROR"}}}));
    answer(false);
    click(w.cmdNext);
    ASSERT_EQ(generates().size(), 4);
    EXPECT_EQ(placementOf(generates().last()), placedId);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[1].contains("Try again later"));
    ASSERT_EQ(w.selectedTab(), "tab1");
    EXPECT_EQ(w.cboShippingCarrier->count(), 3);
    EXPECT_TRUE(w.cmdConfirm->isEnabled());
    EXPECT_EQ(w.lblPlacementOption->text(), line);

    // Previous and Next again: one more generate, for that option.
    click(w.cmdPrevious);
    click(w.cmdNext);
    ASSERT_EQ(generates().size(), 5);
    EXPECT_EQ(placementOf(generates().last()), placedId);
    ASSERT_EQ(w.selectedTab(), "tab1");
    click(w.cmdConfirm);
    EXPECT_EQ(w.selectedTab(), "final");
    EXPECT_EQ(requestsOf("POST", "/placementOptions/"), 1);
    EXPECT_EQ(alertTexts().last(), "2 shipments created successfully!");
}

TEST_F(ConfirmedPlacement, PreviousAnotherOptionAndNextCarryTheNewChoiceThroughTheConfirmation) {
    const QString plan = packedPlan();
    storeBatch(plan);
    OVScanBoxShipDone& w = showWizard(plan);
    const PlacementOption firstChoice = *w.selectedPlacementOption();
    click(w.cmdNext);
    ASSERT_EQ(w.selectedTab(), "tab1");
    click(w.cmdPrevious);
    ASSERT_EQ(w.selectedTab(), "tab0");

    // The seller takes the next line and goes on.
    QTest::keyClick(w.cboPlaceementOptions, Qt::Key_Down);
    const QString line = w.cboPlaceementOptions->currentText();
    ASSERT_EQ(line, w.cboPlaceementOptions->itemText(1));
    const PlacementOption chosen = *w.selectedPlacementOption();
    const QString chosenId = chosen.placementOptionId.value_or(QString());
    ASSERT_NE(chosenId, firstChoice.placementOptionId.value_or(QString()));
    click(w.cmdNext);
    ASSERT_EQ(w.selectedTab(), "tab1");
    EXPECT_EQ(w.cboPlaceementOptions->currentText(), line);
    EXPECT_EQ(w.lblPlacementOption->text(), line);
    EXPECT_EQ(w.state()._dtShipments.size(), chosen.shipments());
    EXPECT_EQ(w.lblShipmentCount->text(), QString::number(chosen.shipments()));

    click(w.cmdConfirm);
    EXPECT_EQ(requestsOf("POST", "/placementOptions/" + chosenId + "/confirmation"), 1);
    EXPECT_EQ(requestsOf("POST", "/placementOptions/"), 1);
    EXPECT_EQ(storedPlacement(), chosenId);
    QStringList expected = shipmentsOf(chosen);
    expected.sort();
    EXPECT_EQ(lastSelections(plan).keys(), expected);
    EXPECT_EQ(w.selectedTab(), "final");
}

TEST_F(ConfirmedPlacement, AWizardReopenedInEachStoredStateOpensWhereTheBatchStands) {
    RecordingBrowser browser;
    // Placement only: confirmed at the marketplace and stored, no carrier.
    using inboundtest::itemInput;
    auto [plan, placement] = placedPlan({itemInput(inboundtest::kBook, 3), itemInput(inboundtest::kTv, 2),
                                         itemInput(inboundtest::kSpeaker, 1), itemInput(QStringLiteral("SBX-BIRDS-CVG"), 1)},
                                        2);
    const QString placedId = placement.placementOptionId.value_or(QString());
    storeBatch(plan, placedId);
    {
        OVScanBoxShipDone& w = showWizard(plan);
        EXPECT_EQ(w.selectedTab(), "tab0");
        ASSERT_EQ(w.cboPlaceementOptions->count(), 1);
        ASSERT_TRUE(w.selectedPlacementOption());
        EXPECT_EQ(w.selectedPlacementOption()->placementOptionId, placedId);
        EXPECT_FALSE(w.cboPlaceementOptions->isEnabled());
        EXPECT_FALSE(w.cmdConfirm->isEnabled());
        EXPECT_TRUE(w.cmdCancel->isEnabled());
        click(w.cmdNext);
        ASSERT_EQ(w.selectedTab(), "tab1");
        ASSERT_EQ(generates().size(), 1);
        EXPECT_EQ(placementOf(generates().last()), placedId);
        click(w.cmdConfirm);
        ASSERT_EQ(w.selectedTab(), "final");
        EXPECT_EQ(requestsOf("POST", "/placementOptions/"), 1);  // the road's own, before the wizard
        click(w.cmdConfirm);
        EXPECT_EQ(w._action, 1);
    }
    const int sentBefore = int(sb.requests(kApiPlans).size());
    auto sentOnOpening = [&] {
        int posts = 0;
        for (const SandboxRequest& r : sb.requests(kApiPlans).mid(sentBefore)) posts += r.method != "GET";
        return posts;
    };

    // Placement and carrier: straight to the confirmed shipments, nothing sent.
    auto expectFinal = [&](OVScanBoxShipDone& w) {
        EXPECT_EQ(w.selectedTab(), "final");
        EXPECT_EQ(w.cmdConfirm->text(), "OK");
        EXPECT_TRUE(w.cmdNext->isHidden());
        EXPECT_TRUE(w.cmdPrevious->isHidden());
        EXPECT_FALSE(w.cmdCancel->isEnabled());
        ASSERT_EQ(w.state()._dtShipments.size(), 2);
        EXPECT_EQ(w.vwConfirmedShipment->tiles().size(), 2);
        ASSERT_TRUE(w.state()._dtShipments[0]->shipmentConfirmationId);
        EXPECT_EQ(w.lblShipmentId->text(), *w.state()._dtShipments[0]->shipmentConfirmationId);
        EXPECT_TRUE(w.cmdDownloadLabel->isEnabled());
        EXPECT_EQ(sentOnOpening(), 0);
    };
    // The package labels of the selected shipment.
    auto downloadLabels = [&](OVScanBoxShipDone& w) {
        w.cboPageType->setEditText("thermal printer");
        click(w.cmdDownloadLabel);
        EXPECT_TRUE(Dispatch::waitForBackground(15000));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    {
        OVScanBoxShipDone& w = showWizard(plan);
        expectFinal(w);
        downloadLabels(w);
        ASSERT_EQ(browser.opened().size(), 1);
        click(w.cmdConfirm);
        EXPECT_EQ(w._action, 1);
    }

    // After the labels: the same, and the labels are served again.
    OVScanBoxShipDone& w = showWizard(plan);
    expectFinal(w);
    const QString confirmation = w.lblShipmentId->text();
    downloadLabels(w);
    EXPECT_EQ(browser.opened().size(), 2);
    EXPECT_EQ(sb.requests("/fba/inbound/v0/shipments/" + confirmation).size(), 2);
    w.reject();
    EXPECT_EQ(w._action, 1);
}
