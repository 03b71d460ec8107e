// The packing roads, tried at every durable step, in the box-packing window
// of a ready one-group batch (SBX-BIRDS-01 planned in pack group pg-north):
//   PackScan        two units scanned into box 1;
//   PlaceRemaining  the remaining units (two of three, one stored in box 1)
//                   put into the last box from the remaining-items window;
//   ResetPacking    the packing (box 1 and box 2, a unit each) reset, then
//                   both units scanned into box 1;
//   CancelWorkflow  the workflow cancelled at the marketplace and the batch
//                   reset to its items.
// However the road was stopped, the seller finishes it from the window
// opened again: scans until the window shows every unit, places what it
// still shows remaining, resets again while the window shows the old box,
// presses Cancel Workflow again while the window still shows the batch.
// Then every box line is stored once and whole and the window shows what is
// stored; nothing of the packing reaches the marketplace on these roads and
// the packing the window would send is the stored one; a cancelled workflow
// is cancelled at the marketplace exactly once and the batch is reset.
#include "SweepSupport.h"

#include "boxpacking/PackingTestSupport.h"

#include "boxpacking/OVScanBoxShip_Remaining.h"
#include "inbound/FulfillmentInbound2024.h"
#include "sta/STAUtilities.h"

#include <QPushButton>
#include <QTest>

// Named, not anonymous: the sweep's files are built as one unit.
namespace packingsweep {

using namespace packingtest;

const QString kSku = statest::kBook;
const QString kPlan = QStringLiteral("wf00000000-0000-0000-0000-00000000cafe");

struct RoadFixture {
    qint64 planned;                                   // SBX-BIRDS-01's units in the pack group
    std::vector<std::pair<qint64, qint64>> stored;    // (box, units) stored before the road
};

RoadFixture fixtureOf(const QString& road) {
    if (road == QLatin1String("PlaceRemaining")) return {3, {{1, 1}}};
    if (road == QLatin1String("ResetPacking")) return {2, {{1, 1}, {2, 1}}};
    if (road == QLatin1String("CancelWorkflow")) return {2, {{1, 1}}};
    return {2, {}};
}

class PackingSweepChild : public PackingTest {
protected:
    void SetUp() override {
        if (sweep::childRoad().isEmpty()) GTEST_SKIP() << "a child of the sweep";
        PackingTest::SetUp();
        sweep::useParentSandbox(fx, *clock);
    }

    // The ready batch of the feed, its one pack group and the lines stored before the road.
    void storeRoad(const RoadFixture& road) {
        addReadyBatch(QStringLiteral("Sweep packing"), kPlan);
        addLine(kSku, kBirds, QStringLiteral("0306406152"), 0.5);
        addGroup(kNorth, QStringLiteral("P-North"), 1);
        addItem(kNorth, kSku, kBirds, QStringLiteral("0306406152"), road.planned, 0.5);
        for (const auto& [box, units] : road.stored) {
            addStoredLine(kNorth, box, kSku, kBirds, units, QStringLiteral("0306406152"));
            addBoxRow(kNorth, box, false);
        }
        save();
    }

    bool standsStill() {
        return sweep::waitFor([this] { return (!window || !window->isBusy()) && Dispatch::activeBackgroundJobs() == 0; });
    }
    bool shown() const { return window && window->isVisible(); }
    qint64 scannedInWindow() const {
        const ShipmentRowDataPtr row = shown() ? group(kNorth) : nullptr;
        const ShipmentItemPtr product = row ? productOf(kNorth, kBirds) : nullptr;
        return product ? product->Scanned : -1;
    }
    void press(const char* button) {
        QTest::mouseClick(window->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
        ASSERT_TRUE(standsStill());
    }
    // Every remaining unit into the last box, from the remaining-items window (its question answered yes).
    void placeRemaining() {
        modal.then([](QDialog& dialog) {
            auto* remaining = qobject_cast<OVScanBoxShip_Remaining*>(&dialog);
            ASSERT_NE(remaining, nullptr);
            remaining->cmdPlaceLast->click();
        });
        press("cmdRemaining");
    }
    void scanUntilEveryUnit(qint64 planned) {
        for (int scans = 0; scans < 4 && shown() && scannedInWindow() < planned; ++scans) {
            scan(kBirds);
            ASSERT_TRUE(standsStill());
        }
    }

    // The road's own action, in the window opened over the batch.
    void act(const QString& road, qint64 planned) {
        if (road == QLatin1String("PackScan")) {
            scanUntilEveryUnit(planned);
        } else if (road == QLatin1String("PlaceRemaining")) {
            placeRemaining();
        } else if (road == QLatin1String("ResetPacking")) {
            press("cmdReset");
            scanUntilEveryUnit(planned);
        } else if (road == QLatin1String("CancelWorkflow")) {
            press("btnCancelWorkflow");
        }
    }
    // The seller's finish, in the window opened again, from what it shows.
    void finish(const QString& road, qint64 planned) {
        if (!shown()) return;
        if (road == QLatin1String("PlaceRemaining")) {
            if (scannedInWindow() < planned) placeRemaining();
        } else if (road == QLatin1String("ResetPacking")) {
            if (tilesOf(kNorth).contains(2)) press("cmdReset");
            scanUntilEveryUnit(planned);
        } else if (road == QLatin1String("CancelWorkflow")) {
            press("btnCancelWorkflow");
        } else {
            scanUntilEveryUnit(planned);
        }
    }

    // "group/fnsku/box=units" of every stored line, a line without its SKU or units marked so.
    QString storedLinesText() {
        QStringList out;
        for (BoxContent* line : ctx()->fetchObjects<BoxContent>(BoxContent::fetchRequest())) {
            QString text = QStringLiteral("%1/%2/%3=%4").arg(line->shipmentid(), line->fnsku()).arg(line->box()).arg(line->qty());
            if (line->sku().isEmpty()) text += QStringLiteral("(no SKU)");
            out << text;
        }
        out.sort();
        return out.join(QLatin1Char(','));
    }
    QString shownLinesText() const {
        QStringList out;
        if (!shown()) return QStringLiteral("(closed)");
        for (const ShipmentItemPtr& line : window->scannedProducts()) {
            if (line->Scanned > 0) out << QStringLiteral("%1/%2/%3=%4").arg(line->ShipmentId, line->FNSKU).arg(line->BoxNumber).arg(line->Scanned);
        }
        out.sort();
        return out.join(QLatin1Char(','));
    }
    QString storedBoxesText() {
        QStringList out;
        for (Boxes* row : ctx()->fetchObjects<Boxes>(Boxes::fetchRequest())) {
            out << QStringLiteral("%1/%2").arg(row->packinggroupid()).arg(row->box());
        }
        out.sort();
        return out.join(QLatin1Char(','));
    }
    // The packing the window would send: "group:[msku=units ...]" per box.
    QString packingToSend() const {
        if (!shown()) return QStringLiteral("(closed)");
        const std::optional<SetPackingInformationRequest> request = window->getSetPackingRequest();
        if (!request) return QStringLiteral("(none)");
        QStringList groups;
        for (const PackageGroupingInput& grouping : request->packageGroupings) {
            QStringList boxes;
            for (const BoxInput& box : grouping.boxes) {
                QStringList items;
                for (const ItemInput& item : box.items) items << QStringLiteral("%1=%2").arg(item.msku.value_or(QString())).arg(item.quantity);
                boxes << QLatin1Char('[') + items.join(QLatin1Char(' ')) + QLatin1Char(']');
            }
            groups << grouping.packingGroupId.value_or(QString()) + QLatin1Char(':') + boxes.join(QString());
        }
        return groups.join(QLatin1Char(','));
    }
public:
    // The child's part of the road (ORV_SWEEP_PART), then what it shows.
    void run() {
        const QString road = sweep::childRoad();
        const RoadFixture fixture = fixtureOf(road);
        if (sweep::runsRoad()) {
            storeRoad(fixture);
            open();
            ASSERT_TRUE(shown());
            ASSERT_TRUE(standsStill());
            sweep::armRoad();
            act(road, fixture.planned);
            ASSERT_TRUE(standsStill());
            sweep::roadStandsStill();
        } else {
            sweep::armRestart();
        }
        if (!sweep::runsFinish()) return;
        // The seller opens the window again over the feed.
        if (shown()) window->cmdCloseClick();
        if (window) window->deleteLater();
        QCoreApplication::processEvents();
        open();
        ASSERT_TRUE(standsStill());
        finish(road, fixture.planned);
        sweep::roadStandsStill();
        Batch* batch = STAUtilities::getBatch(kBatch);
        ASSERT_TRUE(batch);
        const std::vector<QString> opened = modal.opened();
        sweep::writeOutcome({{"lines", storedLinesText()},
                             {"shown", shownLinesText()},
                             {"boxes", storedBoxesText()},
                             {"send", packingToSend()},
                             {"plan", batch->inboundplanid()},
                             {"ready", batch->isready() ? "yes" : "no"},
                             {"groups", QString::number(STAUtilities::getPackgroups(kBatch).size())},
                             {"status", planStatus()},
                             {"offered", opened.empty() ? QString() : opened.back()},
                             {"said", (alertTexts() + messages).join(QStringLiteral(" | "))}});
    }

protected:
    // The plan's status as the marketplace lists it.
    static QString planStatus() {
        FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
        for (const char* status : {"ACTIVE", "VOIDED", "SHIPPED"}) {
            for (const InboundPlan2026& p : client.listInboundPlans_paginationToken(QLatin1String(status), "").inboundPlans) {
                if (p.inboundPlanId == kPlan) return QLatin1String(status);
            }
        }
        return QStringLiteral("(not listed)");
    }
};

int requestsTo(const Sandbox& sandbox, const QString& method, const QString& pathEnd, bool succeeded) {
    int n = 0;
    for (const SandboxRequest& r : sandbox.requests(statest::kPlansPath)) {
        n += r.method == method && r.path.endsWith(pathEnd) && (!succeeded || r.status / 100 == 2);
    }
    return n;
}

// The workflow's one plan stays the only one, and no packing was sent.
void noPlanMadeNoPackingSent(const Sandbox& sandbox) {
    int creates = 0;
    for (const SandboxRequest& r : sandbox.requests(statest::kPlansPath)) {
        creates += r.method == QLatin1String("POST") && r.path == statest::kPlansPath;
    }
    EXPECT_EQ(creates, 0) << "a plan made on a packing road";
    EXPECT_EQ(requestsTo(sandbox, QStringLiteral("POST"), QStringLiteral("/packingInformation"), false), 0);
    EXPECT_EQ(requestsTo(sandbox, QStringLiteral("POST"), QStringLiteral("/placementOptions"), false), 0);
}

// Every unit stored once, whole, in box 1; the window shows it; the packing it
// would send is that box; the workflow keeps its open plan.
std::function<void(const sweep::Outcome&, const Sandbox&)> packedInBoxOne(qint64 units) {
    return [units](const sweep::Outcome& outcome, const Sandbox& sandbox) {
        const QString line = QStringLiteral("%1/%2/1=%3").arg(kNorth, kBirds).arg(units);
        EXPECT_EQ(outcome.value("lines"), line) << "the stored box lines";
        EXPECT_EQ(outcome.value("shown"), line) << "the window's lines";
        EXPECT_FALSE(outcome.value("boxes").contains(QStringLiteral("/2"))) << outcome.value("boxes").toStdString();
        const QString send = outcome.value("send");
        EXPECT_TRUE(send == QStringLiteral("%1:").arg(kNorth) || send == QStringLiteral("%1:[%2=%3]").arg(kNorth, kSku).arg(units))
            << "the packing the window would send: " << send.toStdString();
        EXPECT_EQ(outcome.value("plan"), kPlan);
        EXPECT_EQ(outcome.value("ready"), "yes");
        EXPECT_EQ(outcome.value("status"), "ACTIVE");
        noPlanMadeNoPackingSent(sandbox);
    };
}

// The plan cancelled at the marketplace by one cancellation, the only one
// sent (one lost to a kill or a dropped answer is not sent again); the batch reset
// (no plan, not ready, no pack group, no box line) and the window offering the
// workflow's start again.
void cancelledOnce(const sweep::Outcome& outcome, const Sandbox& sandbox) {
    EXPECT_EQ(outcome.value("status"), "VOIDED");
    EXPECT_EQ(requestsTo(sandbox, QStringLiteral("PUT"), QStringLiteral("/cancellation"), true), 1)
        << "cancellations the marketplace carried out";
    EXPECT_EQ(requestsTo(sandbox, QStringLiteral("PUT"), QStringLiteral("/cancellation"), false), 1)
        << "cancellations sent";
    EXPECT_EQ(outcome.value("plan"), QString());
    EXPECT_EQ(outcome.value("ready"), "no");
    EXPECT_EQ(outcome.value("groups"), "0");
    EXPECT_EQ(outcome.value("lines"), QString());
    EXPECT_EQ(outcome.value("boxes"), QString());
    EXPECT_EQ(outcome.value("shown"), "(closed)");
    EXPECT_EQ(outcome.value("offered"), "OVStartNewBatch");
    noPlanMadeNoPackingSent(sandbox);
}

// The workflow's plan, open at the marketplace.
void openPlan(Sandbox& sandbox) { addOpenPlan(sandbox, QStringLiteral("Sweep packing"), kPlan); }

const std::vector<sweep::Road> kPackingRoads = {
    {"PackScan", 4, 0, "PackingSweepChild.Run", packedInBoxOne(2), {}, {}, 0, openPlan},
    {"PlaceRemaining", 2, 0, "PackingSweepChild.Run", packedInBoxOne(3), {}, {}, 0, openPlan},
    {"ResetPacking", 5, 0, "PackingSweepChild.Run", packedInBoxOne(2), {}, {}, 0, openPlan},
    // The start again after the cancellation's answer was lost to a kill is
    // killed at each step of its own Cancel Workflow.
    {"CancelWorkflow", 10, 1, "PackingSweepChild.Run", cancelledOnce, {}, {2}, 7, openPlan},
};

}  // namespace packingsweep

using packingsweep::PackingSweepChild;
TEST_F(PackingSweepChild, Run) { run(); }

using sweep::SweepCase;
INSTANTIATE_TEST_SUITE_P(Packing, SweepCase, ::testing::ValuesIn(sweep::casesOf(packingsweep::kPackingRoads)), sweep::caseName);
