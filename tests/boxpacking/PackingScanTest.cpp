// Scanning units into boxes over the sandbox and the real store: the match
// cascade, the choice between pack groups, the messages, the stored lines,
// the 50-line rule and the automatic label.
#include "PackingTestSupport.h"

#include "printing/LabelList.h"

#include "boxpacking/MultiMatch.h"
#include "printing/PrintingSettings.h"
#include "support/print/CupsSandbox.h"
#include "support/print/PrintedDocument.h"
#include "support/StoreWritesRefused.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace packingtest;

namespace {

class PackingScan : public PackingTest {
protected:
    // The choice dialog answered with the row of the pack group, or cancelled.
    void chooseShipment(const QString& shipmentId) {
        modal.then([this, shipmentId](QDialog& dialog) {
            auto* choice = qobject_cast<MultiMatch*>(&dialog);
            ASSERT_NE(choice, nullptr);
            choices << int(choice->Products.size());
            for (int row = 0; row < choice->Products.size(); ++row) {
                if (choice->Products.at(row)->ShipmentId != shipmentId) continue;
                choice->tbProducts->selectRow(row);
                choice->cmdUseSelectedClick();
                return;
            }
            choice->cmdCancelClick();
        });
    }
    QList<int> choices;
};

}  // namespace

TEST_F(PackingScan, CodesGoToTheirLineAndBox) {
    storeFixture();
    OVScanBoxShip& w = open();
    struct Case {
        const char* name;
        QString code;
        QString choose;  // pack group picked in the choice dialog ("-" cancels)
        QString shipment;
        QString fnsku;
        qint64 box;
        qint64 units;  // stored units of that line afterwards
        QString message;
    };
    const std::vector<Case> cases = {
        {"lower-case FNSKU", QStringLiteral("x00sbxt001"), {}, kNorth, kTv, 5, 1, {}},
        {"978 code as ISBN-10, two pack groups: the seller picks South", QStringLiteral("9780306406157"), kSouth, kSouth,
         kBirds, 2, 2, {}},
        {"UPC by the stored pair", QStringLiteral("012345678905"), {}, kNorth, kTv, 5, 2, {}},
        {"UPC by Keepa", QStringLiteral("885909950805"), {}, kNorth, kTv, 5, 3, {}},
        {"leading zero removed on the second try", QStringLiteral("0885909950805"), {}, kNorth, kTv, 5, 4, {}},
        {"SKU of a case-differing item", QStringLiteral("SBX-LANTERN-01"), {}, kNorth, kLantern, 5, 1, {}},
        {"blanks removed", QStringLiteral("SBX-LANTERN -01"), {}, kNorth, kLantern, 5, 2, {}},
        {"complete item", QStringLiteral("SBX-LANTERN-01"), {}, kNorth, kLantern, 5, 2,
         QStringLiteral("The quantity of product SBX-LANTERN-01 in the shipment is 2. You have scanned 2.")},
        {"choice cancelled", QStringLiteral("X00SBXB001"), QStringLiteral("-"), kNorth, kBirds, 5, 1, {}},
        {"not found, shown as scanned", QStringLiteral("nope 99"), {}, kNorth, kBirds, 5, 1,
         QStringLiteral("The nope99 is not found in any shipment")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t alertsBefore = alerts.count();
        if (!c.choose.isEmpty()) chooseShipment(c.choose);
        scan(c.code);
        EXPECT_EQ(storedUnits(c.shipment, c.fnsku, c.box), c.units);
        if (c.message.isEmpty()) {
            EXPECT_EQ(alerts.count(), alertsBefore);
        } else {
            ASSERT_EQ(alerts.count(), alertsBefore + 1);
            EXPECT_EQ(alerts.last().message, c.message);
            EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Invalid"));
        }
        expectInvariants();
    }
    EXPECT_EQ(choices, (QList<int>{2, 2}));
    // The newest line is on top, selected; the code field is empty again.
    EXPECT_EQ(w.scannedProducts().first()->FNSKU, kLantern);
    EXPECT_EQ(w.findChild<QTableView*>(QStringLiteral("tbProduct"))->selectionModel()->selectedRows().size(), 1);
    // Each accepted unit beeps and holds a second (on the test clock).
    EXPECT_EQ(sounds.played().count(QStringLiteral("beep")), 7);
    EXPECT_GE(sleepsOf(1000), 7);
    // Box 5 of P-North: 4 TV units (1.25 lb) and 2 lanterns (2 lb) besides its birds.
    EXPECT_FLOAT_EQ(group(kNorth)->getBox(5)->weight(), 4 * 1.25f + 2 * 2.0f + 0.5f);
    // The Keepa request carried the key, the domain and the code.
    const auto keepa = sb.requests(QStringLiteral("/keepa/product"));
    ASSERT_FALSE(keepa.empty());
    EXPECT_EQ(keepa.front().queryValue(QStringLiteral("domain")).value_or(QString()), QStringLiteral("1"));
    EXPECT_EQ(keepa.front().queryValue(QStringLiteral("key")).value_or(QString()), sb.keepaAccessKey());
}

// A Keepa lookup that fails, or whose reply lacks a part its model
// requires, is said as a failed lookup: never "not found", and the code is
// not asked again with its leading zero changed.
TEST_F(PackingScan, AKeepaLookupThatFailsIsShownAsSuchNotAsACodeNotFound) {
    storeFixture();
    open();
    const QString path = QStringLiteral("/keepa/product");
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString reason;
    };
    const Case cases[] = {
        {"a reply without its products", [&] { sb.answerNext(1, 200, "{}", path); },
         QStringLiteral("Keepa sent a reply that could not be read")},
        {"a product without its ASIN", [&] { sb.answerNext(1, 200, R"({"products":[{"title":"TV"}]})", path); },
         QStringLiteral("Keepa sent a reply that could not be read")},
        {"a refusal", [&] { sb.answerNext(1, 429, R"({"error":{"type":"tokens","message":"Out of tokens"}})", path); },
         QStringLiteral("Keepa answered with status 429: Out of tokens")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const size_t alertsBefore = alerts.count();
        const qsizetype asked = sb.requests(path).size();
        scan(QStringLiteral("885909950805"));
        EXPECT_EQ(sb.requests(path).size(), asked + 1);
        ASSERT_EQ(alerts.count(), alertsBefore + 1);
        EXPECT_EQ(alerts.last().message,
                  QStringLiteral("The 885909950805 could not be looked up on Keepa: ") + c.reason);
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Invalid"));
        EXPECT_EQ(storedUnits(kNorth, kTv, 5), 0);
        expectInvariants();
    }
    // The same code read whole goes to its line.
    scan(QStringLiteral("885909950805"));
    EXPECT_EQ(storedUnits(kNorth, kTv, 5), 1);
}

// A scanned code is text from outside: a "%2" in it stays as scanned and
// never takes the place of the message's own numbers.
TEST_F(PackingScan, ACodeHoldingPlaceholdersIsShownAsScanned) {
    storeFixture(false);
    // A seller's SKU with a percent sign, its one planned unit packed already.
    addLine(QStringLiteral("LOT%2A%1"), QStringLiteral("X00PCT0001"), QStringLiteral("B0PCT00001"), 1.0);
    addItem(kNorth, QStringLiteral("LOT%2A%1"), QStringLiteral("X00PCT0001"), QStringLiteral("B0PCT00001"), 1, 1.0);
    addStoredLine(kNorth, 1, QStringLiteral("LOT%2A%1"), QStringLiteral("X00PCT0001"), 1, QStringLiteral("B0PCT00001"));
    save();
    open();
    const size_t before = alerts.count();
    scan(QStringLiteral("lot%2a%1"));
    ASSERT_EQ(alerts.count(), before + 1);
    EXPECT_EQ(alerts.last().message,
              QStringLiteral("The quantity of product LOT%2A%1 in the shipment is 1. You have scanned 1."));
}

TEST_F(PackingScan, ChoiceWithoutASelectedRowDoesNothingAndOnePackGroupLeftNeedsNoChoice) {
    storeFixture();
    open();
    modal.then([](QDialog& dialog) {
        auto* choice = qobject_cast<MultiMatch*>(&dialog);
        ASSERT_NE(choice, nullptr);
        choice->cmdUseSelectedClick();  // no row chosen: nothing happens
        EXPECT_EQ(choice->selected, nullptr);
        EXPECT_EQ(choice->result(), 0);
        choice->cmdCancelClick();
    });
    scan(kBirds);
    EXPECT_EQ(productOf(kNorth, kBirds)->Scanned, 3);
    EXPECT_EQ(productOf(kSouth, kBirds)->Scanned, 1);
    // South complete: the same code goes to North without a dialog.
    productOf(kSouth, kBirds)->Scanned = 4;
    const size_t dialogs = modal.opened().size();
    scan(kBirds);
    EXPECT_EQ(modal.opened().size(), dialogs);
    EXPECT_EQ(productOf(kNorth, kBirds)->Scanned, 4);
}

TEST_F(PackingScan, StoredRowsAfterASequenceAndAFreshBoxWithoutSelection) {
    storeFixture(false);
    OVScanBoxShip& w = open();
    // No box yet: the first unit makes box 1 and selects it.
    scan(kTv);
    EXPECT_EQ(tilesOf(kNorth), (QList<qint64>{1, 0}));
    EXPECT_TRUE(group(kNorth)->getBox(1)->isSelected());
    scan(kTv);
    // Another box: a click on box 1 of the row selects it; the add tile makes box 2.
    ScanBoxShip_ShipmentRow* north = w.shipmentRows().at(0);
    north->ButtonClick_clickcount(0, 1);
    EXPECT_EQ(group(kNorth)->getSelectedBox()->BoxNumber(), 2);
    north->ButtonClick_clickcount(0, 1);  // box 2 is empty: refused
    EXPECT_EQ(alerts.last().message, QStringLiteral("Cannot create new box when the last box is empty!"));
    scan(kTv);
    scan(statest::kLantern);
    const QList<BoxContent*> rows = storedLines(kNorth);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(storedUnits(kNorth, kTv, 1), 2);
    EXPECT_EQ(storedUnits(kNorth, kTv, 2), 1);
    EXPECT_EQ(storedUnits(kNorth, kLantern, 2), 1);
    for (const BoxContent* row : rows) {
        EXPECT_EQ(row->sku().isEmpty(), false);
        EXPECT_TRUE(row->scandate().isValid());
    }
    // The new line takes the expiry of its batch line.
    scan(kBirds);  // two pack groups: cancelled (no script)
    EXPECT_EQ(storedUnits(kNorth, kBirds, 2), 0);
    productOf(kSouth, kBirds)->Scanned = 4;
    scan(kBirds);
    EXPECT_EQ(w.scannedProducts().first()->expdate, QStringLiteral("12/31/27"));
    productOf(kSouth, kBirds)->Scanned = 0;
    expectInvariants();
}

TEST_F(PackingScan, TheFiftyFirstLineOfABoxWarnsOnce) {
    auto* feed = ctx()->insertNewObject<Feed>();
    feed->setBatchid(kFeed);
    feed->setStaid(kBatch);
    auto* batch = ctx()->insertNewObject<Batch>();
    batch->setBatchid(kBatch);
    batch->setIsready(true);
    addGroup(QStringLiteral("pg-big"), QStringLiteral("P-Big"), 1);
    addGroup(QStringLiteral("pg-other"), QStringLiteral("P-Other"), 2);
    for (int i = 1; i <= 52; ++i) {
        const QString sku = QStringLiteral("BIG-%1").arg(i, 3, 10, QLatin1Char('0'));
        const QString fnsku = QStringLiteral("X00BIG%1").arg(i, 4, 10, QLatin1Char('0'));
        addLine(sku, fnsku, QStringLiteral("B0BIG%1").arg(i, 5, 10, QLatin1Char('0')), 0.1);
        addItem(QStringLiteral("pg-big"), sku, fnsku, QStringLiteral("B0BIG%1").arg(i, 5, 10, QLatin1Char('0')), 1, 0.1);
    }
    addItem(QStringLiteral("pg-other"), QStringLiteral("BIG-OTHER"), QStringLiteral("X00BIGOTHR"),
            QStringLiteral("B0BIGOTHER"), 1, 0.1);
    save();
    open();
    const QString warning = QStringLiteral(
        "You have reached the maximum amount of FNSKU numbers for printing 2D barcode for this box.\nHowever, If you are "
        "planning on uploading a text file then you can proceed to add more to the box.");
    for (int i = 1; i <= 52; ++i) {
        scan(QStringLiteral("X00BIG%1").arg(i, 4, 10, QLatin1Char('0')));
        const auto shown = alerts.shown();
        const auto warnings =
            std::count_if(shown.begin(), shown.end(), [&](const auto& s) { return s.request.message == warning; });
        EXPECT_EQ(warnings, i <= 50 ? 0 : 1) << "after line " << i;
    }
    // The unit stays in the box; box 1 of the other pack group counts by itself.
    EXPECT_EQ(group(QStringLiteral("pg-big"))->getBox(1)->productCount(), 52);
    scan(QStringLiteral("X00BIGOTHR"));
    EXPECT_EQ(window->getTotaSKUInBox(1, QStringLiteral("pg-other")), 1);
}

TEST_F(PackingScan, AutomaticLabelNamesThePackGroupAndBox) {
    ORV_REQUIRE_CUPS();
    storeFixture();
    PrintingSettings().setLablePrinter(CupsSandbox::printer());
    PrintingSettings().setFNSKULabel(QStringLiteral("2 x 1"));
    OVScanBoxShip& w = open();
    // Box 5 goes: the next unit makes box 3 (1 and 2 remain).
    w.doShipmentAction_boxnumber_shipmentid(QStringLiteral("delete_box"), 5, kNorth);
    w.findChild<QCheckBox*>(QStringLiteral("chkAutoPrintFNSKU"))->setChecked(true);
    const QList<int> before = CupsSandbox::jobIds();
    scan(kTv);
    EXPECT_EQ(storedUnits(kNorth, kTv, 3), 1);
    QList<int> jobs = CupsSandbox::jobIds();
    for (int id : before) jobs.removeAll(id);
    ASSERT_EQ(jobs.size(), 1);
    const PrintedDocument printed = PrintedDocument::fromFile(CupsSandbox::waitForOutput(jobs.first()));
    ASSERT_TRUE(printed.isValid());
    ASSERT_EQ(printed.pageCount(), 1);
    EXPECT_TRUE(printed.symbols(0).contains(kTv));
    // The label's record: the pack group and box as its warehouse line (the
    // printing system re-encodes the label's font, so the page's text cannot
    // be read back).
    const LabelList labels = OVScanBoxShip::fnskuLabels({w.scannedProducts().first()}, true);
    ASSERT_EQ(labels.count(), 1);
    EXPECT_EQ(labels.at(0).warehouse, QStringLiteral("P-North Box 3"));
    EXPECT_EQ(labels.at(0).barcode, kTv);
    // The print button: one label per scanned unit of each selected line.
    w.findChild<QCheckBox*>(QStringLiteral("chkPreview"))->setChecked(false);
    scan(kTv);
    EXPECT_EQ(OVScanBoxShip::fnskuLabels({w.scannedProducts().first()}, false).count(), 2);
}

// The print button's labels are counted before any is made: a line holding
// a count no seller meant (a code read into a quantity) is asked about at
// once, and a No makes nothing.
TEST_F(PackingScan, ThePrintButtonCountsItsLabelsAndAsksBeforeMakingAny) {
    ORV_REQUIRE_CUPS();
    storeFixture();
    PrintingSettings().setLablePrinter(CupsSandbox::printer());
    PrintingSettings().setFNSKULabel(QStringLiteral("2 x 1"));
    OVScanBoxShip& w = open();
    w.findChild<QCheckBox*>(QStringLiteral("chkPreview"))->setChecked(false);
    const ShipmentItemPtr line = w.scannedProducts().first();
    line->Scanned = 12345678905;
    auto* grid = w.findChild<QTableView*>(QStringLiteral("tbProduct"));
    grid->selectionModel()->select(grid->model()->index(0, 0), QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows);
    const LabelList labels = OVScanBoxShip::fnskuLabels({line}, false);
    EXPECT_EQ(labels.count(), 12345678905);
    EXPECT_EQ(labels.at(12345678904).barcode, line->FNSKU);

    const QList<int> before = CupsSandbox::jobIds();
    const size_t alertsBefore = alerts.count();
    alerts.answer(kAlertSecondButton);
    w.cmdPrintFNSKULabel_Click();
    ASSERT_EQ(alerts.count(), alertsBefore + 1);
    EXPECT_EQ(alerts.last().message, QStringLiteral("Print 12345678905 labels?"));
    EXPECT_EQ(CupsSandbox::jobIds(), before);
}

// A unit whose stored line the store refuses is shown and taken back: no
// beep, no count, no box made for it, no label, and nothing of it waits for
// a later save, so the rescan once the store takes writes counts it once.
TEST_F(PackingScan, AUnitTheStoreRefusesIsShownAndTakenBackWithoutBeepCountOrLabel) {
    ORV_REQUIRE_CUPS();
    storeFixture();
    PrintingSettings().setLablePrinter(CupsSandbox::printer());
    PrintingSettings().setFNSKULabel(QStringLiteral("2 x 1"));
    OVScanBoxShip& w = open();
    w.findChild<QCheckBox*>(QStringLiteral("chkAutoPrintFNSKU"))->setChecked(true);
    auto* field = w.findChild<QLineEdit*>(QStringLiteral("txtID"));
    const auto scanByKeys = [&](const QString& code) {
        field->setFocus();
        field->clear();
        QTest::keyClicks(field, code);
        QTest::keyClick(field, Qt::Key_Return);
    };
    const auto beeps = [&] { return sounds.played().count(QStringLiteral("beep")); };
    const auto pendingLines = [&] {
        int n = 0;
        for (const QList<StoreObject*>& pending : {ctx()->insertedObjects(), ctx()->updatedObjects()}) {
            for (StoreObject* o : pending) n += o->as<BoxContent>() ? 1 : 0;
        }
        return n;
    };
    struct Step {
        const char* what;
        bool deleteSelectedBox;  // first: no box selected, so the unit makes the next one
        qint64 box;
        qint64 unitsAfter;  // the TV line's units in the box after the rescan
    };
    // Box 5 is selected when the window opens; once it is deleted, box 3 is the next.
    for (const Step& step : {Step{"a new line in the selected box", false, 5, 1},
                             Step{"one more unit on the line", false, 5, 2},
                             Step{"a new line in a box made for it", true, 3, 1}}) {
        SCOPED_TRACE(step.what);
        if (step.deleteSelectedBox) w.doShipmentAction_boxnumber_shipmentid(QStringLiteral("delete_box"), 5, kNorth);
        const int beepsBefore = beeps();
        const size_t alertsBefore = alerts.count();
        const QList<int> jobsBefore = CupsSandbox::jobIds();
        const QList<qint64> tilesBefore = tilesOf(kNorth);
        const qint64 scannedBefore = productOf(kNorth, kTv)->Scanned;
        const qsizetype linesBefore = w.scannedProducts().size();
        {
            const StoreWritesRefused refused(QStringLiteral("BoxContent"));
            scanByKeys(kTv);
        }
        ASSERT_EQ(alerts.count(), alertsBefore + 1);
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
        EXPECT_EQ(beeps(), beepsBefore);
        EXPECT_EQ(CupsSandbox::jobIds(), jobsBefore);
        EXPECT_EQ(tilesOf(kNorth), tilesBefore);
        EXPECT_EQ(productOf(kNorth, kTv)->Scanned, scannedBefore);
        EXPECT_EQ(w.scannedProducts().size(), linesBefore);
        EXPECT_EQ(pendingLines(), 0);
        expectInvariants();

        // The rescan, with the store taking writes again, counts the unit once.
        scanByKeys(kTv);
        EXPECT_EQ(alerts.count(), alertsBefore + 1);
        EXPECT_EQ(beeps(), beepsBefore + 1);
        EXPECT_EQ(storedUnits(kNorth, kTv, step.box), step.unitsAfter);
        EXPECT_EQ(w.scannedProducts().first()->BoxNumber, step.box);
        EXPECT_EQ(productOf(kNorth, kTv)->Scanned, scannedBefore + 1);
        QList<int> jobs = CupsSandbox::jobIds();
        for (int id : jobsBefore) jobs.removeAll(id);
        EXPECT_EQ(jobs.size(), 1);
        expectInvariants();
    }
}
