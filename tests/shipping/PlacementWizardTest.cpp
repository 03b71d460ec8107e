// The wizard's opening, placement options and carriers over the sandbox.
#include "WizardTestSupport.h"

#include "app/UtilitiesMarketplace.h"
#include "shipping/OVShipmentView.h"
#include "shipping/PlacementOptionsStep.h"
#include "shipping/TransportationStep.h"

#include <QCoreApplication>
#include <QTimer>

using namespace shiptest;
using inboundtest::itemInput;
using inboundtest::kBook;
using inboundtest::kSpeaker;
using inboundtest::kTv;

namespace {

// A host that records what the steps tell it and answers the choice texts it is given.
class RecordingHost : public ShipmentWizardHost {
public:
    // A test sets these before asking a step which line is selected. The step sees only the text,
    // as it would from a combo box, and must map it back to an option itself.
    QString placementText, carrierText;
    QStringList statuses;
    void setProcessStatus(const QString& text) override { statuses << text; }
    void controlStatus(bool) override {}
    void runLoopSlice(int) override {}
    void pausePage(int) override {}
    // Answers at once that the operation succeeded, so a step driven through this host never
    // waits.
    bool waitForOperation(const QString&, const QString&, bool) override { return true; }
    QString placementChoiceText() const override { return placementText; }
    QString carrierChoiceText() const override { return carrierText; }
};

// A fee or discount above zero becomes a list with one incentive, and zero leaves the list empty.
// The lines must then still show 0.00 for the absent side. The shipment count comes from the
// number of ids passed in.
PlacementOption placementOf(const QString& id, double fee, double discount, const QStringList& shipments) {
    PlacementOption option;
    option.placementOptionId = id;
    option.shipmentIds = shipments;
    auto incentive = [](double amount) {
        Incentive i;
        // The currency is assigned first so that there is an object for the arrow accesses below
        // to write into.
        i.value = Currency{};
        i.value->amount = float(amount);
        i.value->code = QStringLiteral("USD");
        return i;
    };
    if (fee > 0) option.fees = {incentive(fee)};
    if (discount > 0) option.discounts = {incentive(discount)};
    return option;
}

// The placement option is fixed as "pl-a" in lower case while the tests ask for "PL-A", so a
// comparison that minds case would find no transport options at all.
TransportationOption transportOf(const QString& id, const QString& shipment, const QString& mode, const QString& solution,
                                 const QString& code, const QString& name, double cost, const QStringList& preconditions = {}) {
    TransportationOption option;
    option.transportationOptionId = id;
    option.shipmentId = shipment;
    option.placementOptionId = QStringLiteral("pl-a");
    option.shippingMode = mode;
    option.shippingSolution = solution;
    option.carrier = Carrier{};
    option.carrier->alphaCode = code;
    option.carrier->name = name;
    // A negative cost means no quote at all, which is a different input from a quote of zero. The
    // carrier test passes -1 for "to-2" to cover it.
    if (cost >= 0) {
        option.quote = Quote{};
        option.quote->cost = Currency{};
        option.quote->cost->amount = float(cost);
    }
    // With no preconditions the field stays as it was constructed, so the notes of such a line are
    // expected to be empty.
    if (!preconditions.isEmpty()) option.preconditions = preconditions;
    return option;
}

}  // namespace

// Drives the step alone, without a window or sandbox. The options go straight into the shared
// state, and the lines are read back from it.
TEST(PlacementLines, SortedByTotalNumberedFromOneAndPreselectedIgnoringCase) {
    ShipmentWizardState state;
    RecordingHost host;
    PlacementOptionsStep step(host, state);
    // The totals are 300, 125.5 - 5.5 = 120 and 120.5. Sorting by fees alone would put "pl-1205"
    // (120.50) ahead of "pl-120" (125.50), so these numbers tell a sort by total from a sort by
    // fee.
    state._placementOptions = {placementOf("pl-300", 300, 0, {"s1", "s2"}), placementOf("pl-120", 125.5, 5.5, {"s3"}),
                               placementOf("pl-1205", 120.5, 0, {})};
    // With nothing stored and no choice passed, the line with the lowest total is preselected. The
    // plural starts at two, so both 1 and 0 read "shipment".
    EXPECT_EQ(step.showPlacementOptions(), QStringLiteral("Option 1 (1 shipment, 5.50 discount, 125.50 fees)"));
    QStringList names;
    for (const ScanBoxShipPlacementPtr& line : state._dtPlacement) names << line->name;
    EXPECT_EQ(names, (QStringList{"Option 1 (1 shipment, 5.50 discount, 125.50 fees)",
                                  "Option 2 (0 shipment, 0.00 discount, 120.50 fees)",
                                  "Option 3 (2 shipments, 0.00 discount, 300.00 fees)"}));
    // Fees less discounts: 125.5 - 5.5 = 120. The amounts in this test are exact in binary, so no
    // rounding blurs the order.
    EXPECT_FLOAT_EQ(state._dtPlacement[0]->total, 120.0f);
    EXPECT_FLOAT_EQ(state._dtPlacement[2]->shipment, 2.0f);
    // The listed order stays the marketplace's.
    EXPECT_EQ(state._placementOptions[0].placementOptionId, QStringLiteral("pl-300"));

    // A confirmed (stored) placement is the only line, under its own number;
    // one no longer listed leaves no line to choose.
    struct Case {
        const char* stored;
        std::optional<QString> preselected;
        qsizetype lines;
    };
    // The stored "PL-300" differs in case from the listed id and still matches. Its line keeps the
    // number 3 although it stands alone, so numbers are given before the other lines are removed.
    // The empty id has to come last, because it leaves the state unconfirmed for the checks after
    // the loop.
    for (const Case& c : {Case{"PL-300", QStringLiteral("Option 3 (2 shipments, 0.00 discount, 300.00 fees)"), 1},
                          Case{"pl-unknown", std::nullopt, 0},
                          Case{"", QStringLiteral("Option 1 (1 shipment, 5.50 discount, 125.50 fees)"), 3}}) {
        SCOPED_TRACE(c.stored);
        state.PlacementOptionId = QLatin1String(c.stored);
        EXPECT_EQ(step.showPlacementOptions(), c.preselected);
        EXPECT_EQ(state._dtPlacement.size(), c.lines);
    }
    // The seller's choice is kept while nothing is confirmed.
    EXPECT_EQ(step.showPlacementOptions("pl-300"), QStringLiteral("Option 3 (2 shipments, 0.00 discount, 300.00 fees)"));
    // The choice maps back by its text, ignoring case; an unknown text is no choice.
    host.placementText = QStringLiteral("option 3 (2 SHIPMENTS, 0.00 discount, 300.00 fees)");
    // Asserted before the next line dereferences the result, as an empty one must end the test
    // there.
    ASSERT_TRUE(step.selectedPlacementOption());
    EXPECT_EQ(step.selectedPlacementOption()->placementOptionId, QStringLiteral("pl-300"));
    host.placementText = QStringLiteral("Option 4");
    EXPECT_FALSE(step.selectedPlacementOption());
}

// Covers how transport options collapse into carrier lines, which line is the default, and how a
// chosen line is resolved back to one option per shipment.
TEST(CarrierLines, OneLinePerCarrierAndSolutionFeesSummedLastPartneredPreselected) {
    ShipmentWizardState state;
    RecordingHost host;
    TransportationStep step(host, state);
    const QString ground = QStringLiteral("GROUND_SMALL_PARCEL");
    // "to-1" and "to-4" share carrier and solution and give one line of 7.85 + 15.70 = 23.55.
    // "to-2" has no quote and counts as nothing, so with "to-7" its line is 2.50. "to-3" is
    // freight and "to-6" has an empty carrier code, and neither gets a line. "to-5" stands alone
    // with 9.10.
    state._transportationOptions = {
        transportOf("to-1", "s1", ground, "AMAZON_PARTNERED_CARRIER", "UPSN", "UPS", 7.85),
        transportOf("to-2", "s1", ground, "USE_YOUR_OWN_CARRIER", "UPSN", "UPS", -1),
        transportOf("to-3", "s1", "FREIGHT_LTL", "USE_YOUR_OWN_CARRIER", "ABFS", "ABF Freight", 90),
        transportOf("to-4", "s2", ground, "AMAZON_PARTNERED_CARRIER", "UPSN", "UPS", 15.70),
        transportOf("to-5", "s1", ground, "amazon_partnered_carrier", "FDEG", "FedEx Ground", 9.10,
                    {"CONFIRMED_DELIVERY_WINDOW", "OTHER"}),
        transportOf("to-6", "s2", ground, "USE_YOUR_OWN_CARRIER", "", "No code", 1),
        transportOf("to-7", "s2", ground, "USE_YOUR_OWN_CARRIER", "UPSN", "UPS", 2.5),
    };
    step.rebuildCarrierRows(placementOf("PL-A", 10, 0, {"s1", "s2"}));
    struct Row {
        const char* id;
        const char* name;
        float fees;
        const char* notes;
    };
    // A merged line carries the id of the first option that went into it, and the lines keep the
    // order in which those first options were listed. Preconditions are joined with a semicolon.
    const std::vector<Row> expected = {{"to-1", "UPS (Amazon Partnered)", 23.55f, ""},
                                       {"to-2", "UPS", 2.5f, ""},
                                       {"to-5", "FedEx Ground (Amazon Partnered)", 9.10f, "CONFIRMED_DELIVERY_WINDOW;OTHER"}};
    ASSERT_EQ(state._dtCarrier.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(state._dtCarrier[i]->transportationOptionId, QLatin1String(expected[i].id));
        EXPECT_EQ(state._dtCarrier[i]->name, QLatin1String(expected[i].name));
        // The fees are sums of floats such as 7.85 + 15.70, so they are compared with a tolerance
        // and not for equality.
        EXPECT_NEAR(state._dtCarrier[i]->fees, expected[i].fees, 0.001);
        EXPECT_EQ(state._dtCarrier[i]->notes, QLatin1String(expected[i].notes));
    }
    // Only an exact "AMAZON_PARTNERED_CARRIER" is a default; the last of them wins.
    ASSERT_TRUE(step.defaultCarrierRow());
    // "to-5" carries the same solution in lower case and comes later. If case were ignored it
    // would be the last partnered line and become the default in place of "to-1".
    EXPECT_EQ(step.defaultCarrierRow()->transportationOptionId, "to-1");

    // The chosen carrier per shipment, and the map that refuses a shipment without one.
    host.carrierText = QStringLiteral("ups (amazon partnered)");
    ASSERT_TRUE(step.selectedShippingCarrierByShipmentId("S2"));
    EXPECT_EQ(step.selectedShippingCarrierByShipmentId("S2")->transportationOptionId, "to-4");
    host.carrierText = QStringLiteral("FedEx Ground (Amazon Partnered)");
    // FedEx is offered for "s1" only, through "to-5". One shipment without the carrier is enough
    // to refuse the whole map, so no partial result can reach a confirmation.
    EXPECT_THROW(step.getShipmentTransportation(placementOf("PL-A", 0, 0, {"s1", "s2"})), CarrierNotFound);
    // EXPECT_THROW does not hand over the exception, so the call is repeated to read its message.
    // If nothing were thrown here the catch would be skipped, which the check above already
    // covers.
    try {
        step.getShipmentTransportation(placementOf("PL-A", 0, 0, {"s1", "s2"}));
    } catch (const CarrierNotFound& e) {
        EXPECT_STREQ(e.what(), "Something is wrong: Cannot find shipping carrier");
    }
}

TEST_F(WizardTest, OpensOnThePlacementTabWithTheOptionsOfThreePagesAndOnePause) {
    const QString plan = packedPlan();
    storeBatch(plan);
    // Must be set before the wizard opens, as opening is what lists the options. With one option
    // to a page, three options take three requests.
    sb.setInboundPageSize(1);
    // Counted after the plan and batch are set up, so that only the pauses of the opening itself
    // enter the difference.
    const qint64 pausesBefore = sleepsOf(1000);
    OVScanBoxShipDone& w = openWizard(plan);
    EXPECT_EQ(requestsOf("GET", "/placementOptions"), 3);
    // No pause before the second page; one before the third.
    EXPECT_EQ(sleepsOf(1000) - pausesBefore, 1);
    // Asserted, because the combo box checks that follow read the first line.
    ASSERT_EQ(w.state()._dtPlacement.size(), 3);
    EXPECT_EQ(w.cboPlaceementOptions->count(), 3);
    // This option has a discount and no fees, so its total is -5.00 and it sorts ahead of the
    // others.
    EXPECT_TRUE(w.cboPlaceementOptions->itemText(0).startsWith("Option 1 (2 shipments, 5.00 discount, 0.00 fees)"));
    EXPECT_EQ(w.cboPlaceementOptions->currentText(), w.cboPlaceementOptions->itemText(0));
    // Every shipment of every option was read: 1 + 2 + 4.
    EXPECT_EQ(w.state()._shipments.size(), 7);
    EXPECT_EQ(w.selectedTab(), "tab0");
    // On the first tab there is nothing to go back to and nothing to confirm yet; confirming
    // becomes possible on the carriers tab.
    EXPECT_FALSE(w.cmdConfirm->isEnabled());
    EXPECT_FALSE(w.cmdPrevious->isEnabled());
    EXPECT_TRUE(w.cmdNext->isEnabled());
    EXPECT_TRUE(w.cmdCancel->isEnabled());
    EXPECT_EQ(alerts.count(), 0u);
    // Summary figures: active lines with an FNSKU, every stored box.
    EXPECT_EQ(w.state()._sumamary.skucount, 3);
    EXPECT_EQ(w.state()._sumamary.units, 6);
    EXPECT_EQ(w.state()._sumamary.boxcount, 2);
    EXPECT_FLOAT_EQ(w.state()._sumamary.weight, 9.75f);
    // Showing the window again does not list again.
    w.windowDidBecomeMain();
    EXPECT_EQ(requestsOf("GET", "/placementOptions"), 3);
}

TEST_F(WizardTest, TwoPagesGoWithoutPauseAndAFailingLaterPageIsAnErrorNotTheEndOfTheList) {
    const QString plan = packedPlan();
    storeBatch(plan);
    // Three options at two to a page make two requests, which is the most that goes without a
    // pause.
    sb.setInboundPageSize(2);
    const qint64 before = sleepsOf(1000);
    OVScanBoxShipDone& w = openWizard(plan);
    EXPECT_EQ(requestsOf("GET", "/placementOptions"), 2);
    EXPECT_EQ(sleepsOf(1000), before);
    EXPECT_EQ(w.state()._placementOptions.size(), 3);

    sb.setInboundPageSize(1);
    const QString path = kApiPlans + QStringLiteral("/") + plan + QStringLiteral("/placementOptions");
    // The first fault is only a delay, so the first page is still answered normally and the 400
    // answers meet a later page. Without it the first request would fail, and a partly read list
    // would not be tested.
    SandboxFault pass;
    pass.kind = SandboxFault::Kind::Delay;
    pass.pathPrefix = path;
    sb.injectFault(pass);
    // The path prefix keeps these answers to this plan's placement listing, so that no other
    // request uses them up.
    sb.answerNext(2, 400, R"({"errors":[{"code":"InvalidInput","message":"Bad page token"}]})", path);
    // The opening above left three options in the state. Finding the list empty afterwards
    // therefore shows that the failed listing cleared it, and did not keep old or partial entries.
    w.listPlacementOptions();
    // The option on the unread page may be the accepted one: no list is taken.
    EXPECT_TRUE(w.state()._placementOptions.isEmpty());
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(alerts.last().message.contains(QStringLiteral("Bad page token"))) << alerts.last().message.toStdString();
    EXPECT_EQ(alerts.last().windowTitle, "Error");
}

// An empty list is a dead end: the seller gets one message, and the wizard can only be left.
TEST_F(WizardTest, NoPlacementOptionLeavesOnlyCancel) {
    auto [plan, option] = planWithConfirmedOption({itemInput(kBook, 1), itemInput(kTv, 1)}, 2);
    storeBatch(plan);
    OVScanBoxShipDone& w = openWizard(plan);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "Somethine is wrong. There is no shipment created in this STA");
    EXPECT_EQ(alerts.last().windowTitle, "Invalid");
    EXPECT_FALSE(w.cmdNext->isEnabled());
    EXPECT_FALSE(w.cmdConfirm->isEnabled());
    EXPECT_FALSE(w.cmdPrevious->isEnabled());
    EXPECT_TRUE(w.cmdCancel->isEnabled());
    // The title-bar close is Cancel.
    w.reject();
    // Both are checked because the action field and the dialog result are separate values, and
    // each has to say that nothing was done.
    EXPECT_EQ(w._action, 0);
    EXPECT_EQ(w.result(), 0);
}

TEST_F(WizardTest, NextListsCarriersAndShipmentsOfTheChosenOptionWithTheSummedFee) {
    const QString plan = packedPlan();
    storeBatch(plan);
    OVScanBoxShipDone& w = openWizard(plan);
    // Read before Next is pressed, because the ready-to-ship time expected below is worked out
    // from it.
    const QDateTime at = clock->now();
    next(0);  // the two-shipment option
    EXPECT_EQ(w.selectedTab(), "tab1");
    EXPECT_TRUE(w.cmdPrevious->isEnabled());
    EXPECT_FALSE(w.cmdNext->isEnabled());
    EXPECT_TRUE(w.cmdConfirm->isEnabled());
    // One generate per placement option, ready to ship 15 minutes from now.
    const QList<SandboxRequest> generated = [&] {
        QList<SandboxRequest> out;
        for (const SandboxRequest& r : sb.requests(kApiPlans)) {
            if (r.method == "POST" && r.path.endsWith("/transportationOptions")) out << r;
        }
        return out;
    }();
    // Generating happens for all three placement options, not just for the chosen one. The
    // assertion also guards the index used next.
    ASSERT_EQ(generated.size(), 3);
    const QJsonObject body = QJsonDocument::fromJson(generated[0].body).object();
    // 900 seconds are the 15 minutes. The time is cut to whole seconds first, which is why the
    // milliseconds in the expected text are a literal 000.
    EXPECT_EQ(body["shipmentTransportationConfigurations"].toArray()[0].toObject()["readyToShipWindow"].toObject()["start"]
                  .toString(),
              QDateTime::fromSecsSinceEpoch(at.toSecsSinceEpoch() + 900, QTimeZone::utc())
                  .toString("yyyy-MM-dd'T'HH:mm:ss.000'Z'"))
        << generated[0].body.toStdString();
    // Freight is dropped; the partnered line is preselected.
    QStringList carriers;
    for (int i = 0; i < w.cboShippingCarrier->count(); ++i) carriers << w.cboShippingCarrier->itemText(i);
    EXPECT_EQ(carriers, (QStringList{"United Parcel Service Inc. (Amazon Partnered)", "United States Postal Service",
                                     "FedEx Ground"}));
    EXPECT_EQ(w.cboShippingCarrier->currentText(), "United Parcel Service Inc. (Amazon Partnered)");
    // Two shipments of the option, each with its listed boxes; the fee is
    // the partnered quotes of both shipments summed.
    ASSERT_EQ(w.state()._dtShipments.size(), 2);
    EXPECT_EQ(w.vwShipment->tiles().size(), 2);
    // Shown in its full size, each tile keeps its own height at the top of the row.
    w.resize(1100, 720);
    w.show();
    QCoreApplication::processEvents();
    for (const OVShipmentView* tile : w.vwShipment->tiles()) {
        EXPECT_EQ(tile->height(), tile->sizeHint().height());
        // The row is taller than the tile, so a layout that stretched its tiles would fail the
        // check above it.
        EXPECT_GT(w.vwShipment->viewport()->height(), tile->height());
    }
    w.hide();
    int boxes = 0;
    for (const ScanBoxShipShipmentPtr& row : w.state()._dtShipments) {
        boxes += row->boxes;
        EXPECT_EQ(row->weightUnit, "LB");
        EXPECT_TRUE(row->shipto.startsWith(row->warehouse + " - "));
    }
    // The boxes listed for the two shipments add up to 4, while the box count label below reads 2.
    // The label therefore is not the sum of the tiles.
    EXPECT_EQ(boxes, 4);
    EXPECT_TRUE(w.state()._dtShipments[0]->isSelected);
    EXPECT_EQ(w.lblShipmentCount->text(), "2");
    EXPECT_EQ(w.lblBoxCount->text(), "2");
    EXPECT_EQ(w.lblTotalSKU->text(), "3");
    EXPECT_EQ(w.lblTotalUnit->text(), "6");
    EXPECT_EQ(w.lblTotalWeight->text(), "9.75 LB");
    EXPECT_EQ(w.lblPrep->text(), "$ 0.00");
    EXPECT_EQ(w.lblPlacementFee->text(), "$ -5.00");
    EXPECT_EQ(w.lblShippingFee->text(), "$ 31.40");
    // Prep, placement and shipping added up: 0.00 - 5.00 + 31.40 = 26.40. The discount enters as a
    // negative fee.
    EXPECT_EQ(w.lblTotal->text(), "$ 26.40");

    // Previous and Next again: generated and listed again.
    w.cmdPreviousClicked();
    EXPECT_EQ(w.selectedTab(), "tab0");
    EXPECT_FALSE(w.cmdConfirm->isEnabled());
    EXPECT_TRUE(w.cmdNext->isEnabled());
    next(0);
    // The confirmation path contains the shorter one and is counted with it, so it is subtracted.
    // What remains is 3 posts for each of the two times Next was pressed.
    EXPECT_EQ(requestsOf("POST", "/transportationOptions") - requestsOf("POST", "/transportationOptions/confirmation"), 6);
}

TEST_F(WizardTest, RunAsARealModalWindowItOpensItselfOnceShown) {
    const QString plan = packedPlan();
    storeBatch(plan);
    // Built directly and run with exec, unlike the other tests, so that the opening is started by
    // the window being shown. The ids must be set before that, as the opening needs them.
    OVScanBoxShipDone w;
    w.set_staid(kBatch);
    w.setInboundPlanId(plan);
    w.setRunLoopSliceOverride(0);
    // exec does not return until the window closes, so the checks have to run from a timer inside
    // its event loop.
    QTimer watch;
    // Stays -1 if the opening never completes, which cannot be mistaken for an empty list.
    int lines = -1;
    QObject::connect(&watch, &QTimer::timeout, &w, [&] {
        // Waits for the wizard to be idle with all 1 + 2 + 4 shipments read. Closing earlier would
        // interrupt the opening that is under test.
        if (w.isBusy() || w.state()._shipments.size() != 7) return;
        lines = w.cboPlaceementOptions->count();
        // Stopped before closing, so that the callback cannot run a second time while the window
        // shuts down.
        watch.stop();
        // The title-bar close: Cancel.
        w.close();
    });
    watch.start(10);
    const int result = w.exec();
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(w._action, 0);
    // One request holds all three options at the page size used here, so a count of 1 also shows
    // that the window opened its content only once.
    EXPECT_EQ(requestsOf("GET", "/placementOptions"), 1);
}

TEST_F(WizardTest, ThePlacementOptionChosenOnThePlacementTabIsTheOneConfirmedAndStored) {
    const QString plan = packedPlan();
    storeBatch(plan);
    OVScanBoxShipDone& w = openWizard(plan);
    ASSERT_EQ(w.cboPlaceementOptions->count(), 3);
    // The seller picks the second line (not the cheapest) and goes on.
    w.cboPlaceementOptions->setCurrentIndex(1);
    // Setting the index from code does not emit activated, which Qt sends only when the user picks
    // a line. It is emitted by hand so that the wizard reacts as it does to the seller.
    emit w.cboPlaceementOptions->activated(1);
    const QString line = w.cboPlaceementOptions->itemText(1);
    ASSERT_TRUE(w.selectedPlacementOption());
    // Copied, so that the comparisons after the confirmation do not depend on what the wizard then
    // selects or lists.
    const PlacementOption chosen = *w.selectedPlacementOption();
    const QString chosenId = chosen.placementOptionId.value_or(QString());
    // A click on a disabled button does nothing, so going through the button also proves that it
    // was enabled.
    w.cmdNext->click();
    ASSERT_EQ(w.selectedTab(), "tab1");
    EXPECT_EQ(w.cboPlaceementOptions->currentText(), line);
    // The carriers tab shows that option's line, its shipments and its fee.
    auto* shownLine = w.findChild<QLabel*>(QStringLiteral("lblPlacementOption"));
    ASSERT_TRUE(shownLine);
    EXPECT_EQ(shownLine->text(), line);
    EXPECT_EQ(w.state()._dtShipments.size(), chosen.shipments());
    EXPECT_EQ(w.lblShipmentCount->text(), QString::number(chosen.shipments()));

    w.cmdConfirm->click();
    EXPECT_EQ(requestsOf("POST", "/placementOptions/" + chosenId + "/confirmation"), 1);
    // The line above counts confirmations of the chosen option, this one all posts below the
    // placement options. Both being 1 rules out that another option was confirmed as well.
    EXPECT_EQ(requestsOf("POST", "/placementOptions/"), 1);
    EXPECT_EQ(storedPlacement(), chosenId);
    QString accepted;
    // The options are listed afresh, so the accepted one is taken from the marketplace side and
    // not from the wizard's own state.
    for (const PlacementOption& option : placementOptions(plan)) {
        if (option.status == QStringLiteral("ACCEPTED")) accepted = option.placementOptionId.value_or(QString());
    }
    EXPECT_EQ(accepted, chosenId);
    EXPECT_EQ(w.selectedTab(), "final");
    // One shipment gives "1 shipment created", two give "2 shipments created".
    EXPECT_EQ(alertTexts().last(), QStringLiteral("%1 shipment%2 created successfully!")
                                       .arg(chosen.shipments())
                                       .arg(chosen.shipments() < 2 ? QString() : QStringLiteral("s")));
}
