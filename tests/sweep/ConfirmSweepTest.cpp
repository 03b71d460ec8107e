// The shipping wizard's road, tried at every durable step: a plan packed in
// one box (its packing confirmed, its one placement option of one shipment
// generated) whose placement, carrier and delivery window the seller
// confirms in the wizard, then gets the shipment's labels. However the road
// was stopped, the seller finishes it by opening the wizard again and
// pressing Next and Confirm until the final tab, then gets the labels.
// Then the marketplace holds the packing stored, sent once; one placement,
// the one stored; one carrier for the shipment, the one stored; one
// delivery window; and the labels were got for the shipment it holds.
#include "SweepSupport.h"

#include "shipping/WizardTestSupport.h"

#include "platform/Browser.h"
#include "platform/Dispatch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Named, not anonymous: the sweep's files share one unity source, and the
// wizard's fixture names must not meet the other roads' names.
namespace confirmsweep {

using namespace shiptest;

const QString kCarrier = QStringLiteral("FedEx Ground");  // asks for a delivery window
const QString kLabelsPath = QStringLiteral("/fba/inbound/v0/shipments/");

class ConfirmSweepChild : public WizardTest {
protected:
    void SetUp() override {
        if (sweep::childRoad().isEmpty()) GTEST_SKIP() << "a child of the sweep";
        WizardTest::SetUp();
        // The test clock stands at the real time: the sandbox's clock.
        clock->setNow(QDateTime::currentDateTimeUtc());
        sweep::useParentSandbox(clock->now());
    }

    QString storedPlan() {
        const QList<Batch*> rows =
            ctx()->fetchObjects<Batch>(Batch::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), kBatch)));
        return rows.isEmpty() ? QString() : rows.first()->inboundplanid();
    }
    bool onFinalTab() const { return wizard && wizard->selectedTab() == QLatin1String("final"); }
    bool standsStill() {
        return sweep::waitFor([] { return Dispatch::activeBackgroundJobs() == 0; }) &&
               (QCoreApplication::processEvents(QEventLoop::AllEvents, 20), true);
    }

    // The tab the wizard shows decides the seller's next press: Next on the
    // placement, the carrier and its delivery window then Confirm on the carrier.
    void pressOn() {
        if (wizard->selectedTab() == QLatin1String("tab0")) {
            if (!wizard->cmdNext->isEnabled()) return;
            next(0);
        }
        if (wizard->selectedTab() != QLatin1String("tab1")) return;
        if (wizard->cboShippingCarrier->isEnabled() && wizard->carrierChoiceText() != kCarrier) chooseCarrier(kCarrier);
        if (wizard->state()._showDeliveryWindow) pickFirstWindows();
        if (wizard->cmdConfirm->isEnabled()) wizard->cmdConfirmClicked();
    }
    // The labels of the shipment shown on the final tab, in the first page type offered.
    void getLabels() {
        wizard->cboPageType->setCurrentIndex(0);
        wizard->cmdDownloadLabel->click();
        ASSERT_TRUE(standsStill());
    }

    RecordingBrowser browser;

public:
    void run();
};

void ConfirmSweepChild::run() {
    if (sweep::runsRoad()) {
        // A plan of one line packed in one box: one placement option of one shipment.
        const QString plan = packedPlan({inboundtest::itemInput(inboundtest::kBook, 3)}, 1);
        storeBatchOf(plan, QString(), {{inboundtest::kBook, "X00SBXB001", 3, true}}, {6.5});
        sweep::keepClockWithRealTime();
        sweep::armRoad();
        openWizard(plan);
        next(0);
        chooseCarrier(kCarrier);
        pickFirstWindows();
        wizard->cmdConfirmClicked();
        if (onFinalTab()) getLabels();
        ASSERT_TRUE(standsStill());
        sweep::roadStandsStill();
    } else {
        // The program starts again over the profile; nothing of the wizard runs before it is opened.
        sweep::armRestart();
        sweep::keepClockWithRealTime();
    }
    if (!sweep::runsFinish()) return;
    // The seller opens the wizard again (or stays in it) and presses on until the final tab.
    const QString plan = storedPlan();
    ASSERT_FALSE(plan.isEmpty());
    if (!wizard) openWizard(plan);
    for (int press = 0; press < 4 && !onFinalTab(); ++press) {
        if (press > 0 && !wizard->cmdNext->isEnabled() && !wizard->cmdConfirm->isEnabled()) openWizard(plan);
        pressOn();
        ASSERT_TRUE(standsStill());
    }
    if (onFinalTab() && browser.opened().isEmpty()) getLabels();
    sweep::roadStandsStill();

    // What the store holds, and what the marketplace holds for the shipments carried.
    QStringList boxes;
    for (Boxes* box : ctx()->fetchObjects<Boxes>(Boxes::fetchRequest().sortedBy(QStringLiteral("box")))) {
        boxes << box->weight().toString();
    }
    QStringList carried, held;
    for (const Shipments* row : storedShipments()) {
        if (row->transportationoptionid().isEmpty()) continue;
        carried << row->shipmentid() + QLatin1Char(':') + row->transportationoptionid();
        const GetShipmentResponse shipment = client().getShipment_shipmentId(plan, row->shipmentid());
        ASSERT_TRUE(shipment.shipment) << shipment.errorText().toStdString();
        const Shipment& s = *shipment.shipment;
        held << row->shipmentid() + QLatin1Char(':') + s.selectedTransportationOptionId.value_or(QString()) +
                    QLatin1Char(':') +
                    (s.selectedDeliveryWindow ? s.selectedDeliveryWindow->deliveryWindowOptionId.value_or(QString())
                                              : QString()) +
                    QLatin1Char(':') + s.shipmentConfirmationId.value_or(QString());
    }
    sweep::writeOutcome({{"final", onFinalTab() ? "yes" : "no"},
                         {"plan", plan},
                         {"placement", storedPlacement()},
                         {"boxes", boxes.join(QLatin1Char(','))},
                         {"carried", carried.join(QLatin1Char(','))},
                         {"held", held.join(QLatin1Char(','))},
                         {"labels", QString::number(browser.opened().size())},
                         {"said", alertTexts().join(QStringLiteral(" | "))}});
}

// The requests of the plan the server acted on (answered 2xx), whose path
// under the plan ends so.
QList<SandboxRequest> acted(const Sandbox& sandbox, const QString& plan, const QString& under, const QString& end) {
    QList<SandboxRequest> found;
    for (const SandboxRequest& r : sandbox.requests(kApiPlans + QLatin1Char('/') + plan + under)) {
        if (r.method == QLatin1String("POST") && r.path.endsWith(end) && r.status / 100 == 2) found << r;
    }
    return found;
}

// The packing the marketplace holds is the one stored, sent once; one
// placement confirmed, the one stored; one carrier per shipment, the one
// stored and held; one delivery window per shipment, the one held; the labels got for the shipment
// the marketplace holds; the road ended on the final tab.
void confirmedOnce(const sweep::Outcome& outcome, const Sandbox& sandbox) {
    EXPECT_EQ(outcome.value("final"), "yes");
    const QString plan = outcome.value("plan");
    ASSERT_FALSE(plan.isEmpty());

    const QList<SandboxRequest> packing = acted(sandbox, plan, "/packingInformation", "/packingInformation");
    ASSERT_EQ(packing.size(), 1) << "packing information sent";
    QStringList sentBoxes;
    for (const QJsonValue& group : QJsonDocument::fromJson(packing[0].body)["packageGroupings"].toArray()) {
        for (const QJsonValue& box : group["boxes"].toArray()) sentBoxes << QString::number(box["weight"]["value"].toDouble());
    }
    EXPECT_EQ(sentBoxes.join(QLatin1Char(',')), outcome.value("boxes")) << "the boxes sent and stored";

    QStringList placements;
    for (const SandboxRequest& r : acted(sandbox, plan, "/placementOptions/", "/confirmation")) {
        placements << r.path.section(QLatin1Char('/'), -2, -2);
    }
    ASSERT_EQ(placements.size(), 1) << "placements confirmed: " << placements.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(placements[0], outcome.value("placement"));

    const QList<SandboxRequest> carriers = acted(sandbox, plan, "/transportationOptions/confirmation", "/confirmation");
    ASSERT_EQ(carriers.size(), 1) << "carriers bought";
    QMap<QString, QString> bought;
    for (const QJsonValue& selection : QJsonDocument::fromJson(carriers[0].body)["transportationSelections"].toArray()) {
        bought.insert(selection["shipmentId"].toString(), selection["transportationOptionId"].toString());
    }
    QMap<QString, QStringList> windows;
    for (const SandboxRequest& r : acted(sandbox, plan, "/shipments/", "/confirmation")) {
        windows[r.path.section(QLatin1Char('/'), -4, -4)] << r.path.section(QLatin1Char('/'), -2, -2);
    }
    const QStringList carried = outcome.value("carried").split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QStringList held = outcome.value("held").split(QLatin1Char(','), Qt::SkipEmptyParts);
    ASSERT_EQ(carried.size(), 1) << "shipments stored with a carrier";
    ASSERT_EQ(held.size(), 1);
    const QString shipment = carried[0].section(QLatin1Char(':'), 0, 0);
    const QString carrier = carried[0].section(QLatin1Char(':'), 1, 1);
    EXPECT_EQ(bought.keys(), QStringList{shipment});
    EXPECT_EQ(bought.value(shipment), carrier) << "the carrier bought and stored";
    EXPECT_EQ(held[0].section(QLatin1Char(':'), 1, 1), carrier) << "the carrier held and stored";
    // The store keeps no delivery window: the one confirmed is the one the marketplace holds.
    EXPECT_EQ(windows.keys(), QStringList{shipment});
    EXPECT_EQ(windows.value(shipment), QStringList{held[0].section(QLatin1Char(':'), 2, 2)})
        << "the delivery windows confirmed and held";

    const QString confirmation = held[0].section(QLatin1Char(':'), 3, 3);
    ASSERT_FALSE(confirmation.isEmpty());
    EXPECT_NE(outcome.value("labels"), "0") << "no label file opened";
    int labels = 0;
    for (const SandboxRequest& r : sandbox.requests(kLabelsPath)) {
        if (!r.path.endsWith(QLatin1String("/labels"))) continue;
        ++labels;
        EXPECT_EQ(r.path, kLabelsPath + confirmation + QStringLiteral("/labels"));
    }
    EXPECT_GE(labels, 1);
}

const std::vector<sweep::Road> kConfirmRoads = {
    // The steps move by one when the program's own API usage save falls before them.
    {"ConfirmLabels", 64, 5, "ConfirmSweepChild.Run", confirmedOnce},
};

}  // namespace confirmsweep

using confirmsweep::ConfirmSweepChild;
TEST_F(ConfirmSweepChild, Run) { run(); }

using sweep::SweepCase;
INSTANTIATE_TEST_SUITE_P(Confirm, SweepCase, ::testing::ValuesIn(sweep::casesOf(confirmsweep::kConfirmRoads)), sweep::caseName);
