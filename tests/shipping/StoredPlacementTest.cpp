// The placement the batch holds decides what the wizard confirms and buys,
// over the sandbox and the real store, driven with clicks: a Batch row that
// cannot be read when the wizard opens offers no option, a placement stored
// behind the wizard's back is the one its carriers are bought for, and a
// placement id that cannot be stored buys no carrier.
#include "WizardTestSupport.h"

#include "support/StoreTableAway.h"
#include "support/StoreWritesRefused.h"

#include <QAbstractButton>
#include <QTest>

using namespace shiptest;

namespace {

class StoredPlacement : public WizardTest {
protected:
    static void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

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
    static QStringList sortedShipments(const PlacementOption& option) {
        QStringList ids = option.shipmentIds.value_or(QStringList());
        ids.sort();
        return ids;
    }
    void storePlacement(const QString& placementId) {
        const QList<Batch*> rows =
            ctx()->fetchObjects<Batch>(Batch::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), kBatch)));
        ASSERT_EQ(rows.size(), 1);
        rows.first()->setPlacementoptionid(placementId);
        save();
    }
};

}  // namespace

TEST_F(StoredPlacement, ABatchRowThatCannotBeReadWhenTheWizardOpensIsShownAndOffersNothing) {
    const QString plan = packedPlan();
    storeBatch(plan);
    {
        const StoreTableAway away(QStringLiteral("Batch"));
        showWizard(plan);
    }
    OVScanBoxShipDone& w = *wizard;
    // The store's error is shown; no option is offered, so nothing can go on.
    ASSERT_GE(alerts.count(), 1u);
    EXPECT_TRUE(alerts.anyMessageContains("Batch")) << alertTexts().join(" | ").toStdString();
    EXPECT_EQ(requestsOf("GET", "/placementOptions"), 0);
    EXPECT_FALSE(w.cmdNext->isEnabled());
    EXPECT_FALSE(w.cmdConfirm->isEnabled());
    EXPECT_TRUE(w.cmdCancel->isEnabled());
    click(w.cmdNext);
    EXPECT_EQ(w.selectedTab(), "tab0");
    EXPECT_EQ(requestsOf("POST", "/transportationOptions"), 0);
    click(w.cmdCancel);
    EXPECT_EQ(w._action, 0);

    // Opened again on a readable store: the options as usual.
    OVScanBoxShipDone& again = showWizard(plan);
    EXPECT_EQ(again.cboPlaceementOptions->count(), 3);
    EXPECT_TRUE(again.cmdNext->isEnabled());
}

TEST_F(StoredPlacement, APlacementStoredBehindTheWizardIsTheOneItsCarriersAreBoughtFor) {
    const QString plan = packedPlan();
    storeBatch(plan);
    OVScanBoxShipDone& w = showWizard(plan);
    // The seller takes the second line (not the cheapest) and goes on to the carriers.
    QTest::keyClick(w.cboPlaceementOptions, Qt::Key_Down);
    const PlacementOption onScreen = *w.selectedPlacementOption();
    click(w.cmdNext);
    ASSERT_EQ(w.selectedTab(), "tab1");

    // Meanwhile the cheapest option is confirmed and stored for the batch
    // (another window of the same workflow).
    PlacementOption placed;
    for (const PlacementOption& option : w.state()._placementOptions) {
        if (option.placementOptionId != onScreen.placementOptionId && option.shipments() == 2) placed = option;
    }
    const QString placedId = placed.placementOptionId.value_or(QString());
    ASSERT_FALSE(placedId.isEmpty());
    ASSERT_TRUE(waitFor(client().confirmPlacementOption_placementOptionId(plan, placedId), QStringLiteral("Placement")));
    storePlacement(placedId);
    const int placementsSent = requestsOf("POST", "/placementOptions/");

    // Confirm buys nothing for the option on the screen: the wizard turns to
    // the stored option and says so.
    click(w.cmdConfirm);
    EXPECT_EQ(requestsOf("POST", "/transportationOptions/confirmation"), 0);
    EXPECT_EQ(requestsOf("POST", "/placementOptions/"), placementsSent);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(" | ").toStdString();
    EXPECT_TRUE(alerts.anyMessageContains("A placement option is already confirmed for this workflow"))
        << alertTexts().join(" | ").toStdString();
    ASSERT_EQ(w.cboPlaceementOptions->count(), 1);
    EXPECT_EQ(w.selectedPlacementOption()->placementOptionId, placedId);
    EXPECT_EQ(w.state()._dtShipments.size(), 2);
    EXPECT_EQ(w.selectedTab(), "tab1");

    // Confirmed again: the stored option's shipments get their carrier.
    click(w.cmdConfirm);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(" | ").toStdString();
    EXPECT_EQ(lastSelections(plan).keys(), sortedShipments(placed));
    EXPECT_EQ(requestsOf("POST", "/placementOptions/"), placementsSent);
    EXPECT_EQ(w.selectedTab(), "final");
    EXPECT_EQ(alertTexts().last(), "2 shipments created successfully!");
}

TEST_F(StoredPlacement, APlacementIdThatCannotBeStoredBuysNoCarrierAndTheNextConfirmStoresItWithoutSendingItAgain) {
    const QString plan = packedPlan();
    storeBatch(plan);
    OVScanBoxShipDone& w = showWizard(plan);
    click(w.cmdNext);
    ASSERT_EQ(w.selectedTab(), "tab1");
    const PlacementOption chosen = *w.selectedPlacementOption();
    const QString chosenId = chosen.placementOptionId.value_or(QString());
    {
        const StoreWritesRefused refused(QStringLiteral("Batch"));
        click(w.cmdConfirm);
    }
    // Confirmed at the marketplace, not stored: shown, and no carrier bought.
    EXPECT_EQ(requestsOf("POST", "/placementOptions/" + chosenId + "/confirmation"), 1);
    EXPECT_TRUE(alerts.anyMessageContains("database or disk is full")) << alertTexts().join(" | ").toStdString();
    EXPECT_EQ(requestsOf("POST", "/transportationOptions/confirmation"), 0);
    EXPECT_TRUE(storedPlacement().isEmpty());
    EXPECT_TRUE(storedShipments().isEmpty());
    EXPECT_EQ(w.selectedTab(), "tab1");
    EXPECT_FALSE(w.cboPlaceementOptions->isEnabled());

    // The next Confirm stores the placement, sends it no second time and buys the carrier.
    click(w.cmdConfirm);
    EXPECT_EQ(requestsOf("POST", "/placementOptions/"), 1);
    EXPECT_EQ(storedPlacement(), chosenId);
    EXPECT_EQ(lastSelections(plan).keys(), sortedShipments(chosen));
    EXPECT_EQ(w.selectedTab(), "final");
}

TEST_F(StoredPlacement, ShipmentRowsThatMissABoughtCarrierAreRewrittenFromTheMarketplaceWhenTheWizardOpens) {
    using inboundtest::itemInput;
    auto [plan, placement] = placedPlan({itemInput(inboundtest::kBook, 3), itemInput(inboundtest::kTv, 2),
                                         itemInput(inboundtest::kSpeaker, 1), itemInput(QStringLiteral("SBX-BIRDS-CVG"), 1)},
                                        2);
    const QString placedId = placement.placementOptionId.value_or(QString());
    ASSERT_TRUE(generateTransportation(plan, placement));
    // The carrier is bought at the marketplace; the program stopped before
    // the batch's shipment rows named it.
    const QList<TransportationOption> listed = transportationOptions(plan, placedId);
    ConfirmTransportationOptionsRequest body;
    QMap<QString, QString> bought;
    for (const QString& shipment : placement.shipmentIds.value_or(QStringList())) {
        const TransportationOption* option = optionOf(listed, shipment, "UPSN");
        ASSERT_TRUE(option);
        TransportationSelection selection;
        selection.shipmentId = shipment;
        selection.transportationOptionId = option->transportationOptionId.value_or(QString());
        body.transportationSelections.append(selection);
        bought.insert(shipment, *selection.transportationOptionId);
    }
    ASSERT_TRUE(waitFor(client().confirmTransportationOptions_content(plan, body), QStringLiteral("Carrier")));
    storeBatch(plan, placedId);
    ASSERT_TRUE(storedShipments().isEmpty());

    OVScanBoxShipDone& w = showWizard(plan);
    EXPECT_EQ(w.selectedTab(), "final");
    EXPECT_EQ(w.cmdConfirm->text(), "OK");
    // The rows now say what the marketplace says: the bought carrier per shipment.
    QMap<QString, QString> stored;
    for (const Shipments* row : storedShipments()) {
        if (!row->transportationoptionid().isEmpty()) stored.insert(row->shipmentid(), row->transportationoptionid());
    }
    EXPECT_EQ(stored, bought);
    // Nothing is sent on the way.
    EXPECT_EQ(requestsOf("POST", "/transportationOptions/confirmation"), 1);
}
