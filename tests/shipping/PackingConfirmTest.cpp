// Confirming packing: the completeness check, the packing information built
// from the stored boxes and the scanned lines, and the hand-off to the wizard.
#include "boxpacking/PackingConfirmation.h"
#include "ChildRunSupport.h"
#include "boxpacking/PackingTestSupport.h"
#include "inbound/FulfillmentInbound2024.h"
#include "inbound/OperationStatus.h"
#include "shipping/OVScanBoxShipDone.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

// The tests build a fully packed batch, open the packing window on it and drive the confirmation.
// The batch comes either from storePackedBatch(), which writes local rows only, or from
// packedBatchAtTheMarketplace(), which first creates a real plan in the sandbox and copies its
// groups and items. A test then calls getSetPackingRequest() to look at the body alone, or
// confirmPacking() to run the whole path from the question to the wizard. What happened is read
// from three recorders: the alerts shown, the requests the sandbox received and the modal windows
// opened. Actions for a modal window are queued with modal.then() before the call that opens it.
class PackingConfirm : public packingtest::PackingTest {
protected:
    // Only inserts the row; the caller has to save(). The expiry is kept as the text given, so a
    // test can store a form that cannot be read. The ASIN is made up from the last four characters
    // of the SKU: SBX-TV-32-FBA gives A-FBA, not the ASIN that addItem() gets for the same
    // product.
    void storedLine(const QString& group, qint64 box, const QString& sku, const QString& fnsku, qint64 qty,
                    const QString& exp) {
        auto* line = ctx()->insertNewObject<BoxContent>();
        line->setShipmentid(group);
        line->setBox(box);
        line->setSku(sku);
        line->setFnsku(fnsku);
        line->setAsin(QStringLiteral("A") + sku.right(4));
        line->setQty(qty);
        line->setExp(exp);
        line->setName(sku + QStringLiteral(" title"));
    }
    // Weight and sizes are bare numbers with no unit. The unit appears only in the request, where
    // the marketplace decides it. The box is stored as completed, since one open box is enough to
    // stop the confirmation.
    void storedBox(const QString& group, qint64 box, double weight, double length, double width, double height) {
        auto* row = ctx()->insertNewObject<Boxes>();
        row->setPackinggroupid(group);
        row->setBox(box);
        row->setWeight(Decimal(weight));
        row->setLenght(Decimal(length));
        row->setWidth(Decimal(width));
        row->setHeight(Decimal(height));
        row->setCompleted(true);
    }
    // Two pack groups, every unit scanned, every box completed: north's
    // boxes 1 (two SKUs), 2 (nothing left in it) and 3; south's box 1.
    void storePackedBatch(const QString& slashedExpiry, const QString& placementId = QString()) {
        // slashedExpiry goes to a single line, the TVs in north's box 1. With an empty placementId
        // the confirmation has to ask the marketplace about placements; with one given it goes to
        // the wizard without a request.
        auto* feed = ctx()->insertNewObject<Feed>();
        feed->setBatchid(packingtest::kFeed);
        feed->setStaid(packingtest::kBatch);
        feed->setListfile(QStringLiteral("pack.txt"));
        auto* batch = ctx()->insertNewObject<Batch>();
        batch->setBatchid(packingtest::kBatch);
        batch->setName(QStringLiteral("Spring restock"));
        batch->setIsready(true);
        batch->setInboundplanid(QStringLiteral("wf-pack-1"));
        batch->setPlacementoptionid(placementId);
        BatchDetails* book = addLine(statest::kBook, packingtest::kBirds, QStringLiteral("0306406152"), 0.5);
        book->setPrepowner(QStringLiteral("SELLER"));
        book->setLabelowner(QStringLiteral("SELLER"));
        BatchDetails* tv = addLine(statest::kTv, packingtest::kTv, QStringLiteral("B0SBX00001"), 1.25);
        tv->setPrepowner(QStringLiteral("SELLER"));
        tv->setLabelowner(QStringLiteral("AMAZON"));
        // The lantern's only line is inactive: its owners still go along.
        BatchDetails* lantern = addLine(statest::kLantern, packingtest::kLantern, QStringLiteral("B0SBXL0001"), 2.0);
        lantern->setActive(false);
        lantern->setPrepowner(QStringLiteral("NONE"));
        lantern->setLabelowner(QStringLiteral("SELLER"));
        addGroup(packingtest::kNorth, QStringLiteral("P-North"), 1);
        addGroup(packingtest::kSouth, QStringLiteral("P-South"), 2);
        // The quantities must equal what the stored lines below add up to, or units would be
        // pending and the window not ready. North's books are 6 here, 3 in box 1 and 3 in box 3;
        // its TVs are 2, all in box 1; south's books are 4, all in its box 1.
        addItem(packingtest::kNorth, statest::kBook, packingtest::kBirds, QStringLiteral("0306406152"), 6, 0.5);
        addItem(packingtest::kNorth, statest::kTv, packingtest::kTv, QStringLiteral("B0SBX00001"), 2, 1.25);
        addItem(packingtest::kNorth, statest::kLantern, packingtest::kLantern, QStringLiteral("B0SBXL0001"), 1, 2.0);
        addItem(packingtest::kSouth, statest::kBook, packingtest::kBirds, QStringLiteral("0306406152"), 4, 0.5);
        // The dashed form is month first under both marketplaces: 07-31-2026 is expected as
        // 2026-07-31 for AMAZON.COM and AMAZON.UK alike. Only the slashed form changes its order
        // with the marketplace.
        storedLine(packingtest::kNorth, 1, statest::kBook, packingtest::kBirds, 3, QStringLiteral("07-31-2026"));
        storedLine(packingtest::kNorth, 1, statest::kTv, packingtest::kTv, 2, slashedExpiry);
        // A line whose units all went elsewhere: never sent as an item.
        storedLine(packingtest::kNorth, 2, statest::kTv, packingtest::kTv, 0, QString());
        storedLine(packingtest::kNorth, 3, statest::kBook, packingtest::kBirds, 3, QString());
        storedLine(packingtest::kNorth, 3, statest::kLantern, packingtest::kLantern, 1, QString());
        storedLine(packingtest::kSouth, 1, statest::kBook, packingtest::kBirds, 4, QString());
        storedBox(packingtest::kNorth, 1, 10.5, 12, 10, 8);
        // The box keeps its weight and sizes although its one line has quantity 0, so it still
        // goes out, with an empty item list.
        storedBox(packingtest::kNorth, 2, 1.25, 6, 6, 6);
        storedBox(packingtest::kNorth, 3, 4.25, 12, 10, 8);
        storedBox(packingtest::kSouth, 1, 4.25, 12, 10, 8);
        save();
    }
    // A plan at the marketplace with its packing option confirmed, and the
    // batch as the Create Workflow window stores it, every unit scanned into
    // box 1 of its pack group, every box measured. Answers the plan id.
    QString packedBatchAtTheMarketplace() {
        // A plan at the marketplace with its packing option confirmed.
        FulfillmentInbound2024 api = FulfillmentInbound2024::InitUsingDefaultAccount();
        // Waits for one marketplace operation and answers whether it succeeded. The pump moves the
        // test clock forward instead of sleeping, so polling costs no real time. A missing
        // operation id is passed on as an empty string.
        auto wait = [this](const std::optional<QString>& operationId) {
            OperationStatus status;
            status.pump = [this](int ms) { clock->advance(std::chrono::milliseconds(ms)); };
            return status.getOperationStatus_stepTitle(operationId.value_or(QString()), QStringLiteral("Setup"));
        };
        CreateInboundPlanRequest create;
        create.destinationMarketplaces = QStringList{QStringLiteral("ATVPDKIKX0DER")};
        create.name = QStringLiteral("Spring restock");
        for (const auto& [sku, qty] : std::vector<std::pair<QString, int>>{{statest::kBook, 3}, {statest::kTv, 2}}) {
            ItemInput item;
            item.msku = sku;
            item.quantity = qty;
            item.labelOwner = QStringLiteral("SELLER");
            item.prepOwner = QStringLiteral("SELLER");
            create.items.append(item);
        }
        AddressInput from;
        from.name = QStringLiteral("Pat Seller");
        from.addressLine1 = QStringLiteral("1 Main St");
        from.city = QStringLiteral("Springfield");
        from.stateOrProvinceCode = QStringLiteral("IL");
        from.postalCode = QStringLiteral("62701");
        from.countryCode = QStringLiteral("US");
        from.phoneNumber = QStringLiteral("5550100");
        create.sourceAddress = from;
        // Each step below works on the result of the one before: the plan must be finished before
        // packing options are generated, and these must be finished before they are listed and one
        // is confirmed. That is why every operation is waited for in turn.
        const CreateInboundPlanResponse created = api.createInboundPlan(create);
        EXPECT_TRUE(wait(created.operationId));
        const QString plan = created.inboundPlanId.value_or(QString());
        EXPECT_TRUE(wait(api.generatePackingOptions(plan).operationId));
        PackingOption option;
        // Takes an option with exactly two pack groups, because the tests count on two boxes in
        // two groups. If several fit, the last one listed is kept. Only the first page is read.
        for (const PackingOption& each : api.listPackingOptions_nextToken(plan, QString()).packingOptions) {
            if (each.packingGroups && each.packingGroups->size() == 2) option = each;
        }
        EXPECT_TRUE(option.packingOptionId);
        // An ASSERT cannot be used in a function that returns a value, so a missing option ends
        // the setup with an empty plan id, which a caller can test for.
        if (!option.packingOptionId || !option.packingGroups) return QString();
        EXPECT_TRUE(wait(api.confirmPackingOption_packingOptionId(plan, *option.packingOptionId).operationId));

        // The batch as the Create Workflow window stores it, every unit scanned
        // into box 1 of its pack group, every box measured.
        auto* feed = ctx()->insertNewObject<Feed>();
        feed->setBatchid(packingtest::kFeed);
        feed->setStaid(packingtest::kBatch);
        auto* batch = ctx()->insertNewObject<Batch>();
        batch->setBatchid(packingtest::kBatch);
        batch->setIsready(true);
        // Ties the local batch to the plan just made; the paths of the requests that the tests
        // count contain this id.
        batch->setInboundplanid(plan);
        for (BatchDetails* line : {addLine(statest::kBook, packingtest::kBirds, QStringLiteral("0306406152"), 0.5),
                                   addLine(statest::kTv, packingtest::kTv, QStringLiteral("B0SBX00001"), 1.25)}) {
            line->setPrepowner(QStringLiteral("SELLER"));
            line->setLabelowner(QStringLiteral("SELLER"));
        }
        qint64 ord = 0;
        // Groups are numbered in the order the option lists them, giving the names P-1 and P-2.
        for (const QString& group : *option.packingGroups) {
            ++ord;
            addGroup(group, QStringLiteral("P-%1").arg(ord), ord);
            // The items come from the marketplace rather than from the list above, so the local
            // groups match its own split. Each item is stored once as wanted and once as scanned
            // with the same quantity, which leaves nothing pending.
            for (const InventoryItem& item : api.listPackingGroupItems_packingGroupId_nextToken(plan, group, QString()).items) {
                const QString sku = item.msku.value_or(QString());
                const QString fnsku = item.fnsku.value_or(QString());
                addItem(group, sku, fnsku, item.asin.value_or(QString()), item.quantity, 1.0);
                storedLine(group, 1, sku, fnsku, item.quantity, QString());
            }
            // The weight of 7.5 matters to the test that weighs the boxes again: it must differ
            // from the new weight there, or a stale body could not be told from a fresh one.
            storedBox(group, 1, 7.5, 14, 10, 8);
        }
        save();
        return plan;
    }
};

// Builds one expected box. The metric flag changes the unit names only; the numbers stay as
// stored, so 10.5 is sent as 10.5 LB or as 10.5 KG. An empty item list still gives an "items" key.
QJsonObject boxJson(double weight, double length, double width, double height, bool metric, const QJsonArray& items) {
    return QJsonObject{{"contentInformationSource", "BOX_CONTENT_PROVIDED"},
                       {"weight", QJsonObject{{"unit", metric ? "KG" : "LB"}, {"value", weight}}},
                       {"dimensions", QJsonObject{{"length", length}, {"width", width}, {"height", height},
                                                  {"unitOfMeasurement", metric ? "CM" : "IN"}}},
                       {"quantity", 1},
                       {"items", items}};
}

QJsonObject itemJson(const char* sku, int quantity, const char* expiration, const char* prep, const char* label) {
    QJsonObject item{{"msku", sku}, {"quantity", quantity}, {"prepOwner", prep}, {"labelOwner", label}};
    // An item without an expiry must lack the key altogether: in a JSON comparison a missing key
    // and an empty string are different.
    if (*expiration) item.insert("expiration", expiration);
    return item;
}

}  // namespace

// Checks the text alone, without a window. With 5 units pending and 3 boxes open only the units
// are named; the boxes get their turn once nothing is pending, and zero for both gives an empty
// text, which means ready.
TEST(PackingNotReady, PendingUnitsComeBeforeOpenBoxesWithSingularAndPlural) {
    struct Case {
        qint64 pending, open;
        const char* text;
    };
    const std::vector<Case> cases = {
        {5, 3, "There are some pending products (5) need to be scanned.\nPlease scan all products in all pack groups"},
        {0, 1,
         "Please complete all boxes in all pack groups.\nThere is 1 box that has not been completed.\n\nDouble-click on each "
         "box to enter the dimensions and weight."},
        {0, 3,
         "Please complete all boxes in all pack groups.\nThere are 3 boxes that have not been completed.\n\nDouble-click on "
         "each box to enter the dimensions and weight."},
        {0, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackingConfirmation::notReadyText(c.pending, c.open), QLatin1String(c.text)) << c.pending << " " << c.open;
    }
}

// Asks the window for the request directly, so neither the question nor the marketplace takes
// part. The two slashed dates, 07/31/2026 for AMAZON.COM and 31/07/2026 for AMAZON.UK, must both
// come out as 2026-07-31.
TEST_F(PackingConfirm, ThePackingBodyFollowsTheStoredBoxesAndScannedLinesMetricAndNot) {
    struct Case {
        const char* marketplace;
        const char* marketplaceId;
        const char* slashed;
        bool metric;
    };
    for (const Case& c : {Case{"AMAZON.COM", "ATVPDKIKX0DER", "07/31/2026", false},
                          Case{"AMAZON.UK", "A1F83G8C2ARO7P", "31/07/2026", true}}) {
        SCOPED_TRACE(c.marketplace);
        selectMarketplace(QLatin1String(c.marketplace), QLatin1String(c.marketplaceId));
        // The second round finds the batch of the first and keeps it; storing it again would
        // double its rows. Only the slashed expiry has to change, which the loop below does.
        if (!batchOf(packingtest::kBatch)) storePackedBatch(QLatin1String(c.slashed));
        // This also reaches the TV line with quantity 0 in box 2. Its expiry never shows in the
        // body, because the line is not sent.
        for (BoxContent* line : storedLines(packingtest::kNorth)) {
            if (line->sku() == statest::kTv) line->setExp(QLatin1String(c.slashed));
        }
        // Saved before open(), so that this round's window starts from this round's expiry.
        save();
        OVScanBoxShip& w = open();
        const std::optional<SetPackingInformationRequest> request = w.getSetPackingRequest();
        ASSERT_TRUE(request);
        // Arrays compare in order, so this fixes the order of groups, boxes and items as well as
        // their content. Box 2 stands with no items, and the lantern carries the owners NONE and
        // SELLER although its batch line is inactive.
        const QJsonObject expected{
            {"packageGroupings",
             QJsonArray{
                 QJsonObject{{"packingGroupId", packingtest::kNorth},
                             {"boxes",
                              QJsonArray{boxJson(10.5, 12, 10, 8, c.metric,
                                                 {itemJson("SBX-BIRDS-01", 3, "2026-07-31", "SELLER", "SELLER"),
                                                  itemJson("SBX-TV-32-FBA", 2, "2026-07-31", "SELLER", "AMAZON")}),
                                         boxJson(1.25, 6, 6, 6, c.metric, {}),
                                         boxJson(4.25, 12, 10, 8, c.metric,
                                                 {itemJson("SBX-BIRDS-01", 3, "", "SELLER", "SELLER"),
                                                  itemJson("SBX-LANTERN-01", 1, "", "NONE", "SELLER")})}}},
                 QJsonObject{{"packingGroupId", packingtest::kSouth},
                             {"boxes", QJsonArray{boxJson(4.25, 12, 10, 8, c.metric,
                                                          {itemJson("SBX-BIRDS-01", 4, "", "SELLER", "SELLER")})}}}}}};
        EXPECT_EQ(request->toJson(), expected) << request->toJsonText().toStdString();
        // This round's window is given up before the next marketplace is selected. The reference w
        // must not be used after this point.
        window->deleteLater();
        window = nullptr;
        QCoreApplication::processEvents();
    }
}

// In 13/31/2026 neither 13 nor 31 can be a month, so the date fails whether it is read month first
// or day first. The second half clears the expiry and gets as far as the marketplace, which does
// not know the plan wf-pack-1.
TEST_F(PackingConfirm, AnUnreadableExpiryOrARefusedRequestSendsNothingFurtherAndOpensNoWizard) {
    storePackedBatch(QStringLiteral("13/31/2026"));
    OVScanBoxShip& w = open();
    // An unreadable expiry does not disable the button; it is found only when the request is built
    // after the question.
    EXPECT_TRUE(w.findChild<QPushButton*>(QStringLiteral("cmdConfirmPackingInformation"))->isEnabled());
    w.confirmPacking();
    // The question comes first and the expiry error last. No answer was queued, and the
    // confirmation goes on, so an unscripted question counts as a yes.
    EXPECT_TRUE(alerts.shown().front().request.message.startsWith("Are you sure want to send packing information to Amazon?"));
    EXPECT_EQ(alerts.last().message,
              "The expiry date 13/31/2026 of SKU SBX-TV-32-FBA cannot be read. Please correct it in the scanned items.");
    EXPECT_EQ(sb.requestCount(statest::kPlansPath), 0);
    EXPECT_TRUE(modal.opened().empty());

    // The plan is unknown to the marketplace: reading its placement options
    // fails, the error is shown, nothing is sent and no wizard opens.
    for (BoxContent* line : storedLines(packingtest::kNorth)) line->setExp(QString());
    save();
    // The window holds its own scanned lines besides the stored rows. Both are cleared, so the
    // second confirmation meets no unreadable expiry in either place.
    for (const ShipmentItemPtr& line : w.scannedProducts()) line->expdate.clear();
    w.confirmPacking();
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    // A lower bound is enough: it matters that the options were asked for, not how often the read
    // was tried.
    EXPECT_GE(sb.requestCount(statest::kPlansPath + "/wf-pack-1/placementOptions"), 1);
    EXPECT_EQ(sb.requestCount(statest::kPlansPath + "/wf-pack-1/packingInformation"), 0);
    // Reads are allowed here, but a single POST would mean that something was changed at the
    // marketplace after the failure.
    for (const SandboxRequest& r : sb.requests(statest::kPlansPath)) EXPECT_EQ(r.method, "GET") << r.path.toStdString();
    EXPECT_TRUE(modal.opened().empty());
    // The failure path has to release the busy state too, or the window would stay blocked after
    // the error.
    EXPECT_FALSE(w.isBusy());
}

// Three confirmations on one window, each getting one step further: stopped by an open box,
// stopped by the answer No, and let through to the wizard. The batch already has a placement, so
// even the last one needs no request.
TEST_F(PackingConfirm, NotReadyAndNoSendNothingAndAStoredPlacementOpensTheWizardAtOnce) {
    storePackedBatch(QString(), QStringLiteral("pl-stored"));
    OVScanBoxShip& w = open();
    // A box still open stops before the question.
    BoxItemDataPtr tile;
    // The first shipment is north, whose box 3 is picked by number rather than by position in the
    // list.
    for (const BoxItemDataPtr& each : w.shipments().at(0)->Boxes) {
        if (each->BoxNumber() == 3) tile = each;
    }
    ASSERT_TRUE(tile);
    tile->setIscompleted(false);
    w.confirmPacking();
    // One alert in all: the readiness check ends the confirmation before the question is asked.
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, "Not Ready");
    EXPECT_TRUE(alerts.last().message.contains("There is 1 box"));
    tile->setIscompleted(true);
    // NO to the question: nothing.
    alerts.answer(1001);
    // The queued 1001 is used up by this question. The confirmation after it has no answer queued
    // and goes ahead.
    w.confirmPacking();
    EXPECT_TRUE(modal.opened().empty());
    // YES with a stored placement: no request, the wizard at once; cancelled, the window stays.
    w.confirmPacking();
    // The count covers the whole test, so it also shows that the two stopped confirmations sent
    // nothing.
    EXPECT_EQ(sb.requestCount(statest::kPlansPath), 0);
    ASSERT_EQ(modal.opened().size(), 1u);
    EXPECT_EQ(modal.opened()[0], "OVScanBoxShipDone");
    EXPECT_TRUE(w.isVisible());
}

TEST_F(PackingConfirm, AWizardClosedThroughConfirmClosesThePackingWindow) {
    storePackedBatch(QString(), QStringLiteral("pl-stored"));
    OVScanBoxShip& w = open();
    // Closing may also delete the window, which would leave w dangling. The pointer turns null in
    // that case, so the check at the end accepts both a deleted and a hidden window.
    QPointer<OVScanBoxShip> packing(&w);
    modal.then([](QDialog& dialog) {
        auto& wizard = static_cast<OVScanBoxShipDone&>(dialog);
        // The handler is called directly with the button reading OK, so the wizard is closed
        // through confirm without first walking through its tabs.
        wizard.cmdConfirm->setText(QStringLiteral("OK"));
        wizard.cmdConfirmClicked();
    });
    w.confirmPacking();
    ASSERT_EQ(modal.opened().size(), 1u);
    EXPECT_TRUE(packing.isNull() || !packing->isVisible());
}

// Deleting a line is different from a line left at quantity 0. South's box loses its only line and
// disappears, while north's box 2 keeps its empty line and is still sent.
TEST_F(PackingConfirm, ABoxWhoseLastLineWasDeletedIsNotSent) {
    storePackedBatch(QString());
    OVScanBoxShip& w = open();
    int row = -1;
    for (int i = 0; i < w.scannedProducts().size(); ++i) {
        if (w.scannedProducts()[i]->ShipmentId == packingtest::kSouth) row = i;
    }
    ASSERT_GE(row, 0);
    auto* grid = w.findChild<QTableView*>(QStringLiteral("tbProduct"));
    grid->selectionModel()->clearSelection();
    // The index found in scannedProducts() is used as the row of the grid, which holds only while
    // both list the lines in the same order. The old selection is cleared first so that no other
    // line is deleted with it.
    grid->selectionModel()->select(grid->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    alerts.answer(1000);
    w.cmdDeleteSelectedRows();
    // The box row must be gone from the store as well, since the request is built from the stored
    // boxes.
    ASSERT_EQ(storedBoxes(packingtest::kSouth).size(), 0);
    const std::optional<SetPackingInformationRequest> request = w.getSetPackingRequest();
    ASSERT_TRUE(request);
    // South's group stays in the request with an empty box list. North keeps its 3 boxes, the
    // empty box 2 among them.
    ASSERT_EQ(request->packageGroupings.size(), 2);
    EXPECT_TRUE(request->packageGroupings[1].boxes.isEmpty());
    EXPECT_EQ(request->packageGroupings[0].boxes.size(), 3);
}

TEST_F(PackingConfirm, APackedBatchIsAcceptedPlacedAndHandedToTheWizard) {
    const QString plan = packedBatchAtTheMarketplace();
    OVScanBoxShip& w = open();
    int placementLines = -1;
    modal.then([&](QDialog& dialog) {
        auto& wizard = static_cast<OVScanBoxShipDone&>(dialog);
        wizard.setRunLoopSliceOverride(0);
        // Called by hand so that the wizard fills its list of placements; the count on the next
        // line depends on it.
        wizard.windowDidBecomeMain();
        placementLines = wizard.cboPlaceementOptions->count();
        wizard.cmdCancelClicked();
    });
    w.confirmPacking();
    // The only alert is the question itself. A second one would be an error, and its text is
    // printed with the failure.
    EXPECT_EQ(alerts.count(), 1u) << alertTexts().join(" | ").toStdString();
    EXPECT_EQ(sb.requestCount(statest::kPlansPath + "/" + plan + "/packingInformation"), 1);
    EXPECT_EQ(requestsOf("POST", "/placementOptions"), 1);
    ASSERT_EQ(modal.opened().size(), 1u);
    EXPECT_EQ(modal.opened()[0], "OVScanBoxShipDone");
    // Two boxes over two pack groups: the sandbox offers one and two shipments.
    EXPECT_EQ(placementLines, 2);
    // Cancelled: the packing window stays.
    EXPECT_TRUE(w.isVisible());
}

// Runs the confirmation twice on one window. The first placement is refused by the marketplace, so
// the second run must not treat the packing sent before as settled.
TEST_F(PackingConfirm, APlacementConfirmationNotAcceptedSendsThePackingAgainWithTheBoxesAsTheyStandNow) {
    const QString plan = packedBatchAtTheMarketplace();
    ASSERT_FALSE(plan.isEmpty());
    OVScanBoxShip& w = open();
    // The seller takes the second line; the marketplace refuses its confirmation.
    QString chosen;
    modal.then([&](QDialog& dialog) {
        auto& wizard = static_cast<OVScanBoxShipDone&>(dialog);
        wizard.windowDidBecomeMain();
        // An ASSERT inside this lambda leaves only the lambda, not the test. The chosen id then
        // stays empty, which is caught after confirmPacking() returns.
        ASSERT_EQ(wizard.cboPlaceementOptions->count(), 2);
        QTest::keyClick(wizard.cboPlaceementOptions, Qt::Key_Down);
        chosen = wizard.selectedPlacementOption()->placementOptionId.value_or(QString());
        QTest::mouseClick(wizard.cmdNext, Qt::LeftButton);
        // Scripted after Next and before Confirm, so the steps up to here run normally and only
        // the placement confirmation ends as FAILED.
        sb.scriptInboundOperation("confirmPlacementOption",
                                  Sandbox::InboundOperationScript::after(
                                      0, "FAILED",
                                      QJsonArray{QJsonObject{{"code", "FBA_INB_0997"}, {"message", "Try again later"},
                                                             {"details", ""}, {"severity", "ERROR"}}}));
        QTest::mouseClick(wizard.cmdConfirm, Qt::LeftButton);
        // After the refusal the wizard is still on the same tab and has to be cancelled to give
        // control back to the packing window.
        EXPECT_EQ(wizard.selectedTab(), "tab1");
        QTest::mouseClick(wizard.cmdCancel, Qt::LeftButton);
    });
    w.confirmPacking();
    ASSERT_FALSE(chosen.isEmpty());
    ASSERT_EQ(sb.requestCount(statest::kPlansPath + "/" + plan + "/packingInformation"), 1);

    // The seller weighs the boxes again after the refusal.
    for (Boxes* box : ctx()->fetchObjects<Boxes>(Boxes::fetchRequest())) box->setWeight(Decimal(9.75));
    save();

    // Confirmed again: nothing was accepted, so the packing goes out again as
    // it stands now and the placement options are made again; the wizard
    // offers the options made from it.
    int lines = 0;
    modal.then([&](QDialog& dialog) {
        auto* wizard = qobject_cast<OVScanBoxShipDone*>(&dialog);
        ASSERT_TRUE(wizard);
        wizard->windowDidBecomeMain();
        lines = wizard->cboPlaceementOptions->count();
        QTest::mouseClick(wizard->cmdCancel, Qt::LeftButton);
    });
    w.confirmPacking();
    const QList<SandboxRequest> packing = sb.requests(statest::kPlansPath + "/" + plan + "/packingInformation");
    // The sandbox counts over the whole test: one request from the first confirmation and one from
    // this run.
    ASSERT_EQ(packing.size(), 2);
    const QJsonArray groupings = QJsonDocument::fromJson(packing.last().body).object()["packageGroupings"].toArray();
    ASSERT_FALSE(groupings.isEmpty());
    for (const QJsonValue& grouping : groupings) {
        for (const QJsonValue& box : grouping.toObject()["boxes"].toArray()) {
            EXPECT_EQ(box.toObject()["weight"].toObject()["value"].toDouble(), 9.75);
        }
    }
    // Only paths ending in "/placementOptions" count as making options; the confirmation of a
    // placement lies deeper and ends differently. One per run gives 2.
    int generates = 0;
    for (const SandboxRequest& r : sb.requests(statest::kPlansPath)) generates += r.method == "POST" && r.path.endsWith("/placementOptions");
    EXPECT_EQ(generates, 2);
    // The single confirmation is the refused one from the first wizard; the second wizard was
    // cancelled before confirming.
    EXPECT_EQ(requestsOf("POST", "/placementOptions/" + chosen + "/confirmation"), 1);
    EXPECT_EQ(lines, 2);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(PackingConfirm, AFailedLaterPageOfPlacementOptionsIsAnErrorNotTheEndOfTheList) {
    const QString plan = packedBatchAtTheMarketplace();
    ASSERT_FALSE(plan.isEmpty());
    OVScanBoxShip& w = open();
    // The first page names a next one, which cannot be read: the option on
    // it may be the accepted one, so nothing is sent and no wizard opens.
    const QString options = statest::kPlansPath + "/" + plan + "/placementOptions";
    const QJsonObject first{{"placementOptions", QJsonArray{QJsonObject{{"placementOptionId", "pl-page-one"},
                                                                        {"status", "OFFERED"},
                                                                        {"shipmentIds", QJsonArray{"sh-page-one"}},
                                                                        {"fees", QJsonArray{}},
                                                                        {"discounts", QJsonArray{}}}}},
                            {"pagination", QJsonObject{{"nextToken", "page-two"}}}};
    SandboxFault scripted{SandboxFault::Kind::ScriptedReply, 1, options, 200};
    scripted.body = QJsonDocument(first).toJson(QJsonDocument::Compact);
    sb.injectFault(scripted);
    // Injected after the scripted page, so the first read gets that page and the reads following
    // it fail with 503. The other way round the first page itself would fail and the case of a
    // later page would not be tested.
    sb.injectFault({SandboxFault::Kind::ServerError, 12, options, 503});
    w.confirmPacking();
    EXPECT_EQ(alerts.last().windowTitle, "Error") << alertTexts().join(" | ").toStdString();
    EXPECT_EQ(sb.requestCount(statest::kPlansPath + "/" + plan + "/packingInformation"), 0);
    EXPECT_TRUE(modal.opened().empty());
    EXPECT_FALSE(w.isBusy());
    // Failures that were not used up are dropped so that they cannot meet later requests.
    sb.clearFaults();
}

// ---------------------------------------------------------------- the program killed after its placement confirmation

// The two halves a child program runs over one profile (ORV_TEST_HOME) and
// one sandbox state file: the wizard confirming a placement, killed (SIGKILL)
// once the confirmation has gone out; and the next start, whose packing
// window confirms again. Each writes what it saw to "child-result.txt".
namespace {

// The path polled while waiting for an operation; the child to be killed delays it.
const QString kOperations = QStringLiteral("/inbound/fba/2024-03-20/operations");

// Lies in the home directory, so children started one after another over the same home find the
// same marketplace state.
QString sandboxStateFile() { return QDir::home().filePath(QStringLiteral("sandbox-state.json")); }

void writeChildResult(const QString& text) {
    QFile file(QDir::home().filePath(QStringLiteral("child-result.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// Adds counters over the requests this process has sent to the sandbox. They tell a placement
// generate, a placement confirmation and a packing request apart by path.
class PlacementKill : public PackingConfirm {
protected:
    // Matches the end of the path: posts("/placementOptions") counts generates but not
    // confirmations, whose path goes on after that part.
    int posts(const QString& pathEnd) const {
        int n = 0;
        for (const SandboxRequest& r : sb.requests(statest::kPlansPath)) n += r.method == "POST" && r.path.endsWith(pathEnd);
        return n;
    }
    // Asks for "/placementOptions/" in the path as well, because confirming a packing option also
    // ends in "/confirmation" and the setup does that once.
    int placementConfirmations() const {
        int n = 0;
        for (const SandboxRequest& r : sb.requests(statest::kPlansPath)) {
            n += r.method == "POST" && r.path.contains("/placementOptions/") && r.path.endsWith("/confirmation");
        }
        return n;
    }
};

}  // namespace

TEST_F(PlacementKill, ChildConfirmsAPlacementUntilKilled) {
    // In a normal run the variable is not set and the test is skipped; only the parent test starts
    // it with its step. The other two child tests work the same way.
    if (qEnvironmentVariable("ORV_KILL_CHILD_STEP") != QLatin1String("confirm")) GTEST_SKIP() << "a child of KilledAfterThePlacementConfirmation";
    // Set before the plan is made, so that the plan and the later confirmation are in the state
    // the next child reads.
    sb.setStateFile(sandboxStateFile());
    ASSERT_FALSE(packedBatchAtTheMarketplace().isEmpty());
    OVScanBoxShip& w = open();
    modal.then([&](QDialog& dialog) {
        auto& wizard = static_cast<OVScanBoxShipDone&>(dialog);
        wizard.windowDidBecomeMain();
        QTest::mouseClick(wizard.cmdNext, Qt::LeftButton);
        ASSERT_EQ(wizard.selectedTab(), "tab1");
        const QString chosen = wizard.selectedPlacementOption()->placementOptionId.value_or(QString());
        // The wait for the confirmation's operation does not end before the kill.
        sb.injectFault({SandboxFault::Kind::Delay, 1, kOperations, 200, 600000});
        // The click on Confirm blocks until the operation ends, so the request can only be watched
        // from a timer that fires while the wizard waits.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // The marker must not appear before the confirmation has reached the sandbox, or the
            // parent would kill the child with nothing accepted.
            if (placementConfirmations() == 0) return;
            watch.stop();
            std::printf("PLACEMENT SENT %s\n", qPrintable(chosen));
            // Output to a pipe is buffered; without the flush the parent would not see the marker
            // and could not kill at this moment.
            std::fflush(stdout);
        });
        watch.start(20);
        QTest::mouseClick(wizard.cmdConfirm, Qt::LeftButton);
        // Reached only if the click returns, which means the wait ended while the process was
        // still alive.
        ADD_FAILURE() << "the confirmation ended before the kill";
    });
    w.confirmPacking();
}

// Builds no batch: it opens the window on the rows and marketplace state the killed child left
// behind. What it sees is kept in variables outside the lambda, because the wizard is gone by the
// time the result is written.
TEST_F(PlacementKill, ChildStartsAgain) {
    if (qEnvironmentVariable("ORV_KILL_CHILD_STEP") != QLatin1String("restart")) GTEST_SKIP() << "a child of KilledAfterThePlacementConfirmation";
    sb.setStateFile(sandboxStateFile());
    OVScanBoxShip& w = open();
    QStringList lines;
    QString shown;
    bool fixed = false;
    QString carriersFor;
    modal.then([&](QDialog& dialog) {
        // Anything but the wizard (a refusal's message window) is closed.
        auto* opened = qobject_cast<OVScanBoxShipDone*>(&dialog);
        if (!opened) {
            dialog.reject();
            return;
        }
        OVScanBoxShipDone& wizard = *opened;
        wizard.windowDidBecomeMain();
        for (int i = 0; i < wizard.cboPlaceementOptions->count(); ++i) lines << wizard.cboPlaceementOptions->itemText(i);
        if (const std::optional<PlacementOption> option = wizard.selectedPlacementOption()) {
            shown = option->placementOptionId.value_or(QString());
        }
        // A disabled list means the placement can no longer be changed.
        fixed = !wizard.cboPlaceementOptions->isEnabled();
        // Next makes carriers for that placement alone.
        QTest::mouseClick(wizard.cmdNext, Qt::LeftButton);
        for (const SandboxRequest& r : sb.requests(statest::kPlansPath)) {
            if (r.method == "POST" && r.path.endsWith("/transportationOptions")) {
                // Each request adds its placement id and a semicolon, so carriers made for a
                // second placement would show up as a second entry.
                carriersFor += QJsonDocument::fromJson(r.body).object()["placementOptionId"].toString() + ";";
            }
        }
        QTest::mouseClick(wizard.cmdCancel, Qt::LeftButton);
    });
    w.confirmPacking();
    const std::vector<QString> windows = modal.opened();
    // Read after the confirmation, so it shows the placement that the batch row holds by then.
    const QList<Batch*> rows =
        ctx()->fetchObjects<Batch>(Batch::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), packingtest::kBatch)));
    // The request counts cover this process alone: the confirmation sent by the killed child is
    // not among them, so 0 confirmations means that none was sent again.
    writeChildResult(QStringLiteral("wizards=%1 packing=%2 generate=%3 confirmations=%4 lines=%5 shown=%6 fixed=%7 "
                                    "stored=%8 carriers=%9")
                         .arg(std::count(windows.begin(), windows.end(), QStringLiteral("OVScanBoxShipDone")))
                         .arg(posts("/packingInformation"))
                         .arg(posts("/placementOptions"))
                         .arg(placementConfirmations())
                         .arg(lines.size())
                         .arg(shown)
                         .arg(fixed ? 1 : 0)
                         .arg(rows.isEmpty() ? QString() : rows.first()->placementoptionid())
                         .arg(carriersFor));
}

TEST_F(PlacementKill, ChildResets) {
    if (qEnvironmentVariable("ORV_KILL_CHILD_STEP") != QLatin1String("reset")) GTEST_SKIP() << "a child of KilledAfterThePlacementConfirmation";
    sb.setStateFile(sandboxStateFile());
    OVScanBoxShip& w = open();
    // Whatever is asked is answered Yes.
    alerts.answer(1000);
    w.cmdResetClick();
    const QList<Batch*> rows =
        ctx()->fetchObjects<Batch>(Batch::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), packingtest::kBatch)));
    // All alert texts are joined into "said", so a question asked before the refusal would make
    // the comparison in the parent fail.
    writeChildResult(QStringLiteral("said=%1 boxes=%2 lines=%3 stored=%4")
                         .arg(alertTexts().join(QStringLiteral(" | ")))
                         .arg(ctx()->count(Boxes::fetchRequest()))
                         .arg(ctx()->count(BoxContent::fetchRequest()))
                         .arg(rows.isEmpty() ? QString() : rows.first()->placementoptionid()));
}

namespace {

// Runs one half in a child over the profile at `root`: killed once its
// placement confirmation has gone out (answers the option sent), or to its
// end (answers its result file).
QString runPlacementChild(const QTemporaryDir& root, const char* step, const char* filter, bool kill) {
    // The marker is passed only when the child is to be killed; an empty one lets it run to its
    // end.
    const shiptest::ChildRun run = shiptest::runChild(root, step, filter, kill ? QByteArray("PLACEMENT SENT") : QByteArray());
    if (kill) {
        EXPECT_TRUE(run.crashed()) << run.output.toStdString();
        const qsizetype at = run.output.indexOf("PLACEMENT SENT ");
        // "PLACEMENT SENT " is 15 characters long, so the id starts at +15 and ends at the line
        // break: "PLACEMENT SENT pl-1" gives pl-1. Without the marker the answer is empty, which
        // the callers check.
        return at < 0 ? QString() : QString::fromUtf8(run.output.mid(at + 15).split('\n').value(0)).trimmed();
    }
    EXPECT_FALSE(run.crashed()) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    // The exit code is not enough: a skipped test also ends with 0, but then no test is reported
    // as passed.
    EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
    QFile result(root.filePath(QStringLiteral("child-result.txt")));
    // A child that wrote no result gives an empty text, which then fails the comparison in the
    // caller.
    return result.open(QIODevice::ReadOnly) ? QString::fromUtf8(result.readAll()) : QString();
}

}  // namespace

TEST(PlacementKillInAChild, KilledAfterThePlacementConfirmationTheNextStartOpensTheWizardOnTheAcceptedPlacement) {
    // A fresh directory for this test, removed at its end. Both children must use the same one,
    // since it carries the stored batch and the marketplace state from the first to the second.
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/orvanta-child-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    auto runChild = [&](const char* step, const char* filter, bool kill) {
        return runPlacementChild(root, step, filter, kill);
    };
    const QString chosen = runChild("confirm", "PlacementKill.ChildConfirmsAPlacementUntilKilled", true);
    ASSERT_FALSE(chosen.isEmpty());
    // Started again over the same profile and marketplace: the packing
    // window sends no packing information and no placement generate, and the
    // wizard opens on the placement the marketplace accepted, stored and
    // fixed; its carriers are made for it alone.
    const QString second = runChild("restart", "PlacementKill.ChildStartsAgain", false);
    // The same id must appear three times: shown in the wizard, stored in the batch and used for
    // the carriers. lines=1 means the list holds the accepted placement alone, although the
    // marketplace offered two.
    EXPECT_EQ(second, QStringLiteral("wizards=1 packing=0 generate=0 confirmations=0 lines=1 shown=%1 fixed=1 stored=%1 "
                                     "carriers=%1;")
                          .arg(chosen));
}

// The killed child never saw its confirmation end, yet the reset must find out that the placement
// was accepted before it deletes anything.
TEST(PlacementKillInAChild, KilledAfterThePlacementConfirmationResetIsRefusedAsForAStoredPlacement) {
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/orvanta-child-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const QString chosen =
        runPlacementChild(root, "confirm", "PlacementKill.ChildConfirmsAPlacementUntilKilled", true);
    ASSERT_FALSE(chosen.isEmpty());
    // Started again, the seller presses Reset: the marketplace accepted the
    // placement, so it is stored and the boxes stay.
    const QString reset = runPlacementChild(root, "reset", "PlacementKill.ChildResets", false);
    // The setup stores one box with one line in each of two pack groups, so 2 and 2 mean that
    // nothing was removed. The stored id shows that the refused reset also recorded the accepted
    // placement.
    EXPECT_EQ(reset, QStringLiteral("said=You cannot reset this data because Shipments has been confirmed on Amazon. "
                                    "boxes=2 lines=2 stored=%1")
                         .arg(chosen));
}
