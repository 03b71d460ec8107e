// Corrections in the scanned-items grid, deleting lines and boxes, and the
// box dialog, over the real store.
#include "PackingTestSupport.h"

#include "app/Settings.h"
#include "app/store/PersistentStore.h"
#include "boxpacking/OVBox.h"
#include "boxpacking/ScanBoxShip_BoxItem.h"
#include "app/Utilities.h"
#include "boxpacking/ScannedItemsModel.h"
#include "support/StoreTableAway.h"
#include "support/StoreWritesRefused.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QLabel>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QTableView>
#include <QTest>

#include <functional>
#include <utility>

using namespace packingtest;

namespace {

class PackingGrid : public PackingTest {
protected:
    // Types a text into a cell of the line of the pack group, FNSKU and box.
    void type(const QString& shipment, const QString& fnsku, qint64 box, const char* column, const QString& text) {
        int row = -1;
        for (int i = 0; i < window->scannedProducts().size(); ++i) {
            const ShipmentItemPtr& line = window->scannedProducts().at(i);
            if (line->ShipmentId == shipment && line->FNSKU == fnsku && line->BoxNumber == box) row = i;
        }
        ASSERT_GE(row, 0) << fnsku.toStdString() << " box " << box;
        auto* grid = window->findChild<QTableView*>(QStringLiteral("tbProduct"));
        grid->model()->setData(grid->model()->index(row, ScannedItemsModel::columnOf(QLatin1String(column))), text,
                               Qt::EditRole);
    }
    void selectLines(const QList<int>& rows) {
        auto* grid = window->findChild<QTableView*>(QStringLiteral("tbProduct"));
        grid->selectionModel()->clearSelection();
        for (int row : rows) {
            grid->selectionModel()->select(grid->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
};

}  // namespace

TEST_F(PackingGrid, EditsKeepTheInvariants) {
    storeFixture();
    open();
    struct Step {
        const char* name;
        QString shipment;
        QString fnsku;
        qint64 box;
        const char* column;
        QString text;
        QString message;  // shown, and nothing changes
        QList<qint64> northTiles;
    };
    const std::vector<Step> steps = {
        {"count beyond the plan (1 elsewhere + 6 > 6)", kNorth, kBirds, 1, "colqty", QStringLiteral("6"),
         QStringLiteral("The quantity of this product in the shipment is 6"), {1, 2, 5, 0}},
        {"exactly the room left", kNorth, kBirds, 1, "colqty", QStringLiteral("5"), {}, {1, 2, 5, 0}},
        {"a count below 0", kNorth, kBirds, 1, "colqty", QStringLiteral("-1"),
         QStringLiteral("The quantity cannot be below 0"), {1, 2, 5, 0}},
        {"box 0 is no box", kNorth, kTv, 2, "colbox", QStringLiteral("0"),
         QStringLiteral("The box number must be 1 or more"), {1, 2, 5, 0}},
        {"the only line of box 2 into a new box 3", kNorth, kTv, 2, "colbox", QStringLiteral("3"), {}, {1, 3, 5, 0}},
        {"box 5's birds join box 1's birds", kNorth, kBirds, 5, "colbox", QStringLiteral("1"), {}, {1, 3, 0}},
        {"expiry stored as typed", kNorth, kTv, 3, "colexpdate", QStringLiteral("not a date"), {}, {1, 3, 0}},
        {"a count of 0 keeps the line", kNorth, kTv, 3, "colqty", QStringLiteral("0"), {}, {1, 3, 0}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const size_t before = alerts.count();
        type(s.shipment, s.fnsku, s.box, s.column, s.text);
        if (s.message.isEmpty()) {
            EXPECT_EQ(alerts.count(), before);
        } else {
            ASSERT_EQ(alerts.count(), before + 1);
            EXPECT_EQ(alerts.last().message, s.message);
        }
        EXPECT_EQ(tilesOf(kNorth), s.northTiles);
        expectInvariants();
    }
    // The merge left one stored row of 6 units in box 1, none in box 5.
    EXPECT_EQ(storedUnits(kNorth, kBirds, 1), 6);
    EXPECT_EQ(storedUnits(kNorth, kBirds, 5), 0);
    EXPECT_EQ(productOf(kNorth, kBirds)->Scanned, 6);
    // The box whose last line left is gone from the store too (box 2 was completed).
    for (const Boxes* row : storedBoxes(kNorth)) EXPECT_NE(row->box(), 2);
    EXPECT_EQ(storedLines(kNorth).size(), 2);
    for (const BoxContent* line : storedLines(kNorth)) {
        if (line->fnsku() == kTv) {
            EXPECT_EQ(line->exp(), QStringLiteral("not a date"));
        }
    }
    // P-South's box 2 is its own.
    EXPECT_EQ(tilesOf(kSouth), (QList<qint64>{2, 0}));
}

TEST_F(PackingGrid, DeletingBoxTwoOfOnePackGroupLeavesTheOther) {
    storeFixture();
    addBoxRow(kSouth, 2, true);
    save();
    OVScanBoxShip& w = open();
    w.doShipmentAction_boxnumber_shipmentid(QStringLiteral("delete_box"), 2, kNorth);
    EXPECT_EQ(tilesOf(kNorth), (QList<qint64>{1, 5, 0}));
    EXPECT_EQ(tilesOf(kSouth), (QList<qint64>{2, 0}));
    EXPECT_EQ(productOf(kNorth, kTv)->Scanned, 0);
    EXPECT_EQ(storedUnits(kNorth, kTv, 2), 0);
    EXPECT_EQ(storedUnits(kSouth, kBirds, 2), 1);
    EXPECT_TRUE(storedBoxes(kNorth).isEmpty());
    EXPECT_EQ(storedBoxes(kSouth).size(), 1);
    expectInvariants();
    // An unknown pack group is said so.
    w.doShipmentAction_boxnumber_shipmentid(QStringLiteral("boxid"), 1, QStringLiteral("nope"));
    EXPECT_EQ(alerts.last().message, QStringLiteral("Cannot Find the Shipment"));
    // No box-ID printer: the printer-not-ready warning.
    w.doShipmentAction_boxnumber_shipmentid(QStringLiteral("boxid_all"), 0, kNorth);
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Not ready"));
    // Reopened, everything is as left.
    delete window.data();
    open();
    EXPECT_EQ(tilesOf(kNorth), (QList<qint64>{1, 5, 0}));
    EXPECT_EQ(tilesOf(kSouth), (QList<qint64>{2, 0}));
    expectInvariants();
}

TEST_F(PackingGrid, DeletingSelectedLinesAsksWithItsPlural) {
    storeFixture();
    OVScanBoxShip& w = open();
    // Rows in load order: North box 1, 2, 5, then South box 2.
    selectLines({1});
    alerts.answer(1001);
    w.cmdDeleteSelectedRows();
    EXPECT_EQ(alerts.last().message, QStringLiteral("Are you sure you want to delete 1 row?"));
    EXPECT_EQ(w.scannedProducts().size(), 4);
    selectLines({0, 1, 3});
    alerts.answer(1000);
    w.cmdDeleteSelectedRows();
    EXPECT_EQ(alerts.last().message, QStringLiteral("Are you sure you want to delete 3 rows?"));
    EXPECT_EQ(w.scannedProducts().size(), 1);
    EXPECT_EQ(tilesOf(kNorth), (QList<qint64>{5, 0}));
    EXPECT_EQ(tilesOf(kSouth), (QList<qint64>{0}));
    EXPECT_TRUE(storedBoxes(kNorth).isEmpty());
    expectInvariants();
}

TEST_F(PackingGrid, SearchSelectsTheFirstMatchingLine) {
    storeFixture();
    OVScanBoxShip& w = open();
    w.findChild<QCheckBox*>(QStringLiteral("chkShowSearch"))->setChecked(true);
    auto* field = w.findChild<QLineEdit*>(QStringLiteral("txtSearchField"));
    EXPECT_TRUE(field->isVisibleTo(&w));
    field->setText(QStringLiteral("sbx-tv -32"));
    w.txtSearchEntered();
    const auto rows = w.findChild<QTableView*>(QStringLiteral("tbProduct"))->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().row(), 1);
    w.findChild<QCheckBox*>(QStringLiteral("chkShowSearch"))->setChecked(false);
    EXPECT_FALSE(field->isVisibleTo(&w));
}

// ---------------------------------------------------------------- the box dialog

namespace {

class BoxDialog : public PackingTest {
protected:
    void SetUp() override {
        PackingTest::SetUp();
        storeFixture(false);
        tile = std::make_shared<BoxItemData>();
        tile->initData_isSelected_productCount(3, true, 4);
        tile->setWeight(10.0f);
    }
    void TearDown() override {
        QLocale::setDefault(QLocale::c());
        PackingTest::TearDown();
    }
    std::unique_ptr<OVBox> dialogFor() {
        auto dialog = std::make_unique<OVBox>();
        dialog->packingGroupId = kNorth;
        dialog->box = tile;
        dialog->show();
        return dialog;
    }
    void fill(OVBox& d, const QString& l, const QString& w, const QString& h, const QString& weight) {
        d.txtLength->setText(l);
        d.txtWidth->setText(w);
        d.txtHeight->setText(h);
        d.txtWeight->setText(weight);
    }
    BoxItemDataPtr tile;
};

}  // namespace

TEST_F(BoxDialog, ChecksInOrder) {
    auto d = dialogFor();
    EXPECT_EQ(d->lblBoxId->text(), QStringLiteral("P1 / B3"));
    d->cmdCompleteBoxClicked();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, QStringLiteral("Length is required"));
    fill(*d, QStringLiteral("10"), QString(), QString(), QString());
    d->cmdCompleteBoxClicked();
    EXPECT_EQ(alerts.last().message, QStringLiteral("Width is required"));
    fill(*d, QStringLiteral("10"), QStringLiteral("8"), QStringLiteral("abc"), QString());
    d->cmdCompleteBoxClicked();
    EXPECT_EQ(alerts.last().message, QStringLiteral("Height is required"));
    EXPECT_EQ(d->action, 0);
    EXPECT_TRUE(storedBoxes(kNorth).isEmpty());
}

TEST_F(BoxDialog, MetricWeightWarningThenStored) {
    fx.selectMarketplace(QStringLiteral("AMAZON.DE"), sb.sellerId());
    auto d = dialogFor();
    EXPECT_EQ(d->lblWeight->text(), QStringLiteral("Weight (kg):"));
    fill(*d, QStringLiteral("40"), QStringLiteral("30"), QStringLiteral("20"), QStringLiteral("4"));
    alerts.answer(1001);
    d->cmdCompleteBoxClicked();
    EXPECT_EQ(alerts.last().message,
              QStringLiteral("Total weight of product is 4.54 KG\nYou enter box weight: 4.00 KG\n\nAre you sure it is correct?"));
    EXPECT_EQ(d->action, 0);
    EXPECT_TRUE(storedBoxes(kNorth).isEmpty());
    alerts.answer(1000);
    d->cmdCompleteBoxClicked();
    EXPECT_EQ(d->action, 1);
    EXPECT_TRUE(tile->iscompleted());
    ASSERT_EQ(storedBoxes(kNorth).size(), 1);
    EXPECT_EQ(storedBoxes(kNorth).first()->weight().toDouble(), 4.0);
}

// The two choices are kept as the seller clicks them, also when the box is
// then cancelled; the next box dialog opens with them.
TEST_F(BoxDialog, TheChoicesAreKeptAsTheyAreClickedAlsoWhenTheBoxIsCancelled) {
    Settings::shared().setValue(QStringLiteral("RememberDimension"), QStringLiteral("0"));
    auto d = dialogFor();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    ASSERT_FALSE(d->chkRemember->isChecked());
    const bool printing = d->chkPrintBox->isChecked();
    // On each box's indicator, at its left end.
    for (QCheckBox* box : {d->chkRemember, d->chkPrintBox}) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    EXPECT_EQ(Utilities::getValue(QStringLiteral("RememberDimension")), QStringLiteral("1"));
    EXPECT_EQ(Utilities::getValue(QStringLiteral("PrintBoxId")) == QStringLiteral("1"), !printing);
    QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    EXPECT_EQ(d->action, 0);
    EXPECT_TRUE(storedBoxes(kNorth).isEmpty());

    auto again = dialogFor();
    EXPECT_TRUE(again->chkRemember->isChecked());
    EXPECT_EQ(again->chkPrintBox->isChecked(), !printing);
}

TEST_F(BoxDialog, TwoDecimalsStoredAndRememberedInEveryLocale) {
    auto d = dialogFor();
    fill(*d, QStringLiteral("12.346"), QStringLiteral("8"), QStringLiteral("6"), QStringLiteral("11"));
    d->chkRemember->setChecked(true);
    d->chkPrintBox->setChecked(true);
    // Enter in another field completes nothing; in the weight field it does.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(d->txtLength, &enter);
    EXPECT_EQ(d->action, 0);
    QCoreApplication::sendEvent(d->txtWeight, &enter);
    EXPECT_EQ(d->action, 1);
    EXPECT_TRUE(d->isPrintBoxId);
    ASSERT_EQ(storedBoxes(kNorth).size(), 1);
    EXPECT_EQ(storedBoxes(kNorth).first()->lenght().toString(), QStringLiteral("12.35"));
    EXPECT_EQ(Utilities::getValue(QStringLiteral("RememberDimension_L")), QStringLiteral("12.35"));
    EXPECT_EQ(Utilities::getValue(QStringLiteral("RememberDimension")), QStringLiteral("1"));

    // A German seller reopens the box: the fields read in German, and the row stays one.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto again = dialogFor();
    EXPECT_EQ(again->txtLength->text(), QStringLiteral("12,35"));
    again->cmdCompleteBoxClicked();
    EXPECT_EQ(again->action, 1);
    ASSERT_EQ(storedBoxes(kNorth).size(), 1);
    EXPECT_EQ(storedBoxes(kNorth).first()->lenght().toString(), QStringLiteral("12.35"));
    EXPECT_EQ(storedBoxes(kNorth).first()->weight().toString(), QStringLiteral("11.00"));

    // A new box restores the remembered dimensions in German.
    tile = std::make_shared<BoxItemData>();
    tile->initData_isSelected_productCount(4, true, 0);
    auto fresh = dialogFor();
    EXPECT_EQ(fresh->txtLength->text(), QStringLiteral("12,35"));
    EXPECT_TRUE(fresh->txtWeight->text().isEmpty());
}

// A stored box whose row cannot be read when its dialog opens: the error is
// shown, and completing the box (readable again) updates that row instead of
// adding a second one for the same box.
TEST_F(BoxDialog, ABoxRowThatCannotBeReadAtTheOpeningIsUpdatedNotAddedAgain) {
    addBoxRow(kNorth, 3, true);
    save();
    ASSERT_EQ(storedBoxes(kNorth).size(), 1);
    std::unique_ptr<OVBox> d;
    {
        const StoreTableAway away(QStringLiteral("Boxes"));
        d = dialogFor();
    }
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
    EXPECT_TRUE(alerts.last().message.contains(QStringLiteral("Boxes"))) << alerts.last().message.toStdString();
    fill(*d, QStringLiteral("20"), QStringLiteral("16"), QStringLiteral("12"), QStringLiteral("11"));
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("cmdComplete")), Qt::LeftButton);
    EXPECT_EQ(d->action, 1);
    const QList<Boxes*> rows = storedBoxes(kNorth);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()->box(), 3);
    EXPECT_EQ(rows.first()->lenght().toString(), QStringLiteral("20.00"));
    EXPECT_EQ(rows.first()->weight().toString(), QStringLiteral("11.00"));
}

TEST_F(BoxDialog, DeleteAsksFirst) {
    auto d = dialogFor();
    alerts.answer(1001);
    d->cmdDeleteBoxComplete();
    EXPECT_EQ(alerts.last().message, QStringLiteral("Are you sure want to delete Box 3?"));
    EXPECT_EQ(d->action, 0);
    alerts.answer(1000);
    d->cmdDeleteBoxComplete();
    EXPECT_EQ(d->action, 2);
    EXPECT_TRUE(storedBoxes(kNorth).isEmpty());
}

TEST_F(PackingGrid, DoubleClickOnABoxOpensItsDialogAndItsDeletionReachesTheWindow) {
    storeFixture();
    OVScanBoxShip& w = open();
    // P-South shows (2, add): box 2 is the row's first tile.
    ScanBoxShip_ShipmentRow* south = w.shipmentRows().at(1);
    ASSERT_EQ(south->tiles().size(), 2);
    modal.then([this](QDialog& dialog) {
        auto* box = qobject_cast<OVBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->lblBoxId->text(), QStringLiteral("P2 / B2"));
        alerts.answer(1000);
        box->cmdDeleteBoxComplete();
    });
    south->tiles().at(0)->buttonDoubleClicked();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tilesOf(kSouth), (QList<qint64>{0}));
    EXPECT_EQ(storedUnits(kSouth, kBirds, 2), 0);
    EXPECT_EQ(productOf(kSouth, kBirds)->Scanned, 0);
    expectInvariants();
    // A completed box: the tile turns to its completed picture.
    ScanBoxShip_ShipmentRow* north = w.shipmentRows().at(0);
    modal.then([this](QDialog& dialog) {
        auto* box = qobject_cast<OVBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        box->txtLength->setText(QStringLiteral("10"));
        box->txtWidth->setText(QStringLiteral("10"));
        box->txtHeight->setText(QStringLiteral("10"));
        box->txtWeight->setText(QStringLiteral("5"));
        box->cmdCompleteBoxClicked();
    });
    north->tiles().at(0)->buttonDoubleClicked();
    EXPECT_TRUE(group(kNorth)->getBox(1)->iscompleted());
    EXPECT_EQ(north->tiles().at(0)->pictureName(), QStringLiteral("boxactive_complete.png"));
    EXPECT_TRUE(group(kNorth)->getBox(1)->isSelected());
}

namespace {

// The row of the grid showing the line of the pack group, FNSKU and box; -1 when none.
int rowOf(const OVScanBoxShip& w, const QString& shipment, const QString& fnsku, qint64 box) {
    for (int i = 0; i < w.scannedProducts().size(); ++i) {
        const ShipmentItemPtr& line = w.scannedProducts().at(i);
        if (line->ShipmentId == shipment && line->FNSKU == fnsku && line->BoxNumber == box) return i;
    }
    return -1;
}

}  // namespace

TEST_F(PackingGrid, ABoxNumberAboveWhatAPackGroupCanHaveIsRefusedBeforeAnythingIsStored) {
    storeFixture();
    OVScanBoxShip& w = open();
    struct Case {
        const char* name;
        QString typed;
        QString message;  // empty: accepted
        QList<qint64> northTiles;
    };
    const std::vector<Case> cases = {
        {"one above the limit", QStringLiteral("5001"),
         QStringLiteral("Box number 5001 is not valid: a pack group has at most 5000 boxes."), {1, 2, 5, 0}},
        {"a UPC scanned into the cell", QStringLiteral("885909950805"),
         QStringLiteral("Box number 885909950805 is not valid: a pack group has at most 5000 boxes."), {1, 2, 5, 0}},
        {"a code longer than any number", QStringLiteral("12345678901234567890123"),
         QStringLiteral("Box number 12345678901234567890123 is not valid: a pack group has at most 5000 boxes."),
         {1, 2, 5, 0}},
        {"a number with letters", QStringLiteral("3abc"), QStringLiteral("The box number must be a whole number"),
         {1, 2, 5, 0}},
        {"a number below 0", QStringLiteral("-3"), QStringLiteral("The box number must be 1 or more"), {1, 2, 5, 0}},
        {"the last box a pack group can have", QStringLiteral("5000"), {}, {1, 5, 5000, 0}},
    };
    qint64 box = 2;  // the TV line's box
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = alerts.count();
        type(kNorth, kTv, box, "colbox", c.typed);
        if (c.message.isEmpty()) {
            ASSERT_EQ(alerts.count(), before);
            box = c.typed.toLongLong();
        } else {
            ASSERT_EQ(alerts.count(), before + 1);
            EXPECT_EQ(alerts.last().message, c.message);
        }
        EXPECT_EQ(tilesOf(kNorth), c.northTiles);
        EXPECT_EQ(storedUnits(kNorth, kTv, box), 1);
        EXPECT_GE(rowOf(w, kNorth, kTv, box), 0);
        expectInvariants();
    }
    // The pack-group row's box field refuses it the same way; the selected box stays.
    ScanBoxShip_ShipmentRow* north = w.shipmentRows().at(0);
    const qint64 selected = group(kNorth)->getSelectedBox()->BoxNumber();
    const std::pair<QString, QString> typedInTheRow[] = {
        {QStringLiteral("885909950805"),
         QStringLiteral("Box number 885909950805 is not valid: a pack group has at most 5000 boxes.")},
        {QStringLiteral("12345678901234567890123"),
         QStringLiteral("Box number 12345678901234567890123 is not valid: a pack group has at most 5000 boxes.")},
        {QStringLiteral("1abc"), QStringLiteral("The box number must be a whole number")},
        {QStringLiteral("0"), QStringLiteral("The box number must be 1 or more")},
    };
    for (const auto& [typed, message] : typedInTheRow) {
        SCOPED_TRACE(typed.toStdString());
        const size_t before = alerts.count();
        north->txtBoxNoTmp->clear();
        QTest::keyClicks(north->txtBoxNoTmp, typed);
        QTest::keyClick(north->txtBoxNoTmp, Qt::Key_Return);
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().message, message);
        ASSERT_NE(group(kNorth)->getSelectedBox(), nullptr);
        EXPECT_EQ(group(kNorth)->getSelectedBox()->BoxNumber(), selected);
    }
}

TEST_F(PackingGrid, NoNewBoxIsMadeAboveWhatAPackGroupCanHave) {
    storeFixture();
    // A TV unit of P-North lies in box 5000, the last box a pack group can have.
    addStoredLine(kNorth, 5000, statest::kTv, kTv, 1, QStringLiteral("B0SBX00001"));
    save();
    OVScanBoxShip& w = open();
    QCoreApplication::processEvents();  // the rows shown and laid out
    ASSERT_EQ(tilesOf(kNorth), (QList<qint64>{1, 2, 5, 5000, 0}));
    const QString refused = QStringLiteral("Box number 5001 is not valid: a pack group has at most 5000 boxes.");
    auto expectNothingMade = [&] {
        EXPECT_EQ(tilesOf(kNorth).last(), 0);
        EXPECT_EQ(productOf(kNorth, kTv)->Scanned, 2);
        EXPECT_EQ(storedUnits(kNorth, kTv, 5001), 0);
        EXPECT_EQ(storedBoxes(kNorth).size(), 1);
        expectInvariants();
    };

    // The add tile, clicked on the screen.
    ScanBoxShip_BoxItem* add = w.shipmentRows().at(0)->tiles().last();
    ASSERT_EQ(add->Data->BoxNumber(), 0);
    size_t before = alerts.count();
    QTest::mouseClick(add->img, Qt::LeftButton);
    ASSERT_EQ(alerts.count(), before + 1);
    EXPECT_EQ(alerts.last().message, refused);
    EXPECT_EQ(tilesOf(kNorth), (QList<qint64>{1, 2, 5, 5000, 0}));
    expectNothingMade();

    // The selected box 5 deleted from its dialog, no box is selected: a scan
    // would open the next box, and is refused the same way.
    modal.then([this](QDialog& dialog) {
        auto* box = qobject_cast<OVBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        alerts.answer(1000);
        box->cmdDeleteBoxComplete();
    });
    w.shipmentRows().at(0)->tiles().at(2)->buttonDoubleClicked();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(tilesOf(kNorth), (QList<qint64>{1, 2, 5000, 0}));
    ASSERT_EQ(group(kNorth)->getSelectedBox(), nullptr);
    before = alerts.count();
    scan(kTv);
    ASSERT_EQ(alerts.count(), before + 1);
    EXPECT_EQ(alerts.last().message, refused);
    EXPECT_EQ(tilesOf(kNorth), (QList<qint64>{1, 2, 5000, 0}));
    expectNothingMade();
}

TEST_F(PackingGrid, ABoxKeepsItsTileAndStoredRowWhileALineOfNoUnitsIsInIt) {
    storeFixture();
    // Box 1 of P-North holds the birds and a TV line whose count was typed down to 0.
    addStoredLine(kNorth, 1, statest::kTv, kTv, 0, QStringLiteral("B0SBX00001"));
    addBoxRow(kNorth, 1, true);
    save();
    OVScanBoxShip& w = open();
    ASSERT_EQ(tilesOf(kNorth), (QList<qint64>{1, 2, 5, 0}));
    const int birds = rowOf(w, kNorth, kBirds, 1);
    ASSERT_GE(birds, 0);
    selectLines({birds});
    alerts.answer(kAlertFirstButton);
    w.cmdDeleteSelectedRows();
    // The box still holds the TV line: its tile and its stored row stay.
    EXPECT_EQ(tilesOf(kNorth), (QList<qint64>{1, 2, 5, 0}));
    EXPECT_EQ(group(kNorth)->getBox(1)->productCount(), 0);
    QList<qint64> stored;
    for (const Boxes* row : storedBoxes(kNorth)) stored << row->box();
    EXPECT_EQ(stored, (QList<qint64>{1, 2}));
    // Units typed into that line are in box 1, and box 1 is sent with them.
    type(kNorth, kTv, 1, "colqty", QStringLiteral("3"));
    EXPECT_EQ(group(kNorth)->getBox(1)->productCount(), 3);
    expectInvariants();
    expectEveryLineInATile();
    const std::optional<SetPackingInformationRequest> request = w.getSetPackingRequest();
    ASSERT_TRUE(request);
    qint64 sentInBoxOne = -1;
    for (const PackageGroupingInput& grouping : request->packageGroupings) {
        if (grouping.packingGroupId != kNorth) continue;
        ASSERT_EQ(grouping.boxes.size(), 2);  // boxes 1 and 2, in box order
        sentInBoxOne = 0;
        for (const ItemInput& item : grouping.boxes.first().items) sentInBoxOne += item.quantity;
    }
    EXPECT_EQ(sentInBoxOne, 3);
    // Deleting the box's last line takes the box with it.
    selectLines({rowOf(w, kNorth, kTv, 1)});
    alerts.answer(kAlertFirstButton);
    w.cmdDeleteSelectedRows();
    EXPECT_EQ(tilesOf(kNorth), (QList<qint64>{2, 5, 0}));
    stored.clear();
    for (const Boxes* row : storedBoxes(kNorth)) stored << row->box();
    EXPECT_EQ(stored, (QList<qint64>{2}));
    expectInvariants();
}

// A box tile shows the units' weight until the seller types the box weight in
// the box dialog; from then on, and when the window opens again, the box weight.
TEST_F(PackingGrid, ABoxTileShowsTheBoxWeightOnceTyped) {
    storeFixture();
    OVScanBoxShip& w = open();
    QCoreApplication::processEvents();
    ScanBoxShip_BoxItem* first = w.shipmentRows().at(0)->tiles().at(0);
    ASSERT_EQ(first->Data->BoxNumber(), 1);
    const QString unitsWeight = QString::asprintf("%.2f LB", double(first->Data->weight()));
    EXPECT_EQ(first->lblWeight->text(), unitsWeight);
    modal.then([](QDialog& dialog) {
        auto* box = qobject_cast<OVBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        for (auto [field, text] : {std::pair{box->txtLength, "12"}, std::pair{box->txtWidth, "10"},
                                   std::pair{box->txtHeight, "8"}, std::pair{box->txtWeight, "23.5"}}) {
            field->selectAll();
            QTest::keyClicks(field, QLatin1String(text));
        }
        QTest::mouseClick(box->cmdComplete, Qt::LeftButton);
    });
    first->buttonDoubleClicked();
    ASSERT_EQ(modal.opened().back(), QStringLiteral("OVBox"));
    ASSERT_TRUE(group(kNorth)->getBox(1)->iscompleted());
    first = w.shipmentRows().at(0)->tiles().at(0);
    EXPECT_EQ(first->lblWeight->text(), QStringLiteral("23.50 LB"));

    // Reopened.
    delete window.data();
    OVScanBoxShip& again = open();
    QCoreApplication::processEvents();
    EXPECT_EQ(again.shipmentRows().at(0)->tiles().at(0)->lblWeight->text(), QStringLiteral("23.50 LB"));
    // A box not completed keeps showing the weight of its units.
    EXPECT_EQ(again.shipmentRows().at(0)->tiles().at(2)->lblWeight->text(),
              QString::asprintf("%.2f LB", double(again.shipmentRows().at(0)->tiles().at(2)->Data->weight())));
}

TEST_F(PackingGrid, ADoubleClickOnTheAddTileMakesOneBoxAndOpensNoDialog) {
    storeFixture();
    OVScanBoxShip& w = open();
    QCoreApplication::processEvents();  // the rows shown and laid out
    ScanBoxShip_ShipmentRow* north = w.shipmentRows().at(0);
    ASSERT_EQ(tilesOf(kNorth), (QList<qint64>{1, 2, 5, 0}));
    ScanBoxShip_BoxItem* add = north->tiles().last();
    ASSERT_EQ(add->Data->BoxNumber(), 0);
    const QPoint where = add->geometry().center();
    // The first click makes box 6 where the add tile stood ...
    add->img->click();
    ASSERT_EQ(tilesOf(kNorth), (QList<qint64>{1, 2, 5, 6, 0}));
    // ... and the second click of the double click lands on the tile there.
    ScanBoxShip_BoxItem* under = nullptr;
    for (ScanBoxShip_BoxItem* tile : north->tiles()) {
        if (tile->isVisible() && tile->geometry().contains(where)) under = tile;
    }
    ASSERT_NE(under, nullptr);
    const QPoint inside = under->img->rect().center();
    QMouseEvent second(QEvent::MouseButtonDblClick, inside, under->img->mapToGlobal(inside), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(under->img, &second);
    for (const QString& opened : modal.opened()) EXPECT_NE(opened, QStringLiteral("OVBox"));
    ASSERT_GE(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, QStringLiteral("Cannot create new box when the last box is empty!"));
    EXPECT_EQ(tilesOf(kNorth), (QList<qint64>{1, 2, 5, 6, 0}));
    EXPECT_FALSE(group(kNorth)->getBox(6)->iscompleted());
    for (const Boxes* row : storedBoxes(kNorth)) EXPECT_NE(row->box(), 6);
    // A double click on a numbered box still opens its dialog.
    modal.then([](QDialog& dialog) { EXPECT_NE(qobject_cast<OVBox*>(&dialog), nullptr); });
    north->tiles().at(0)->buttonDoubleClicked();
    ASSERT_FALSE(modal.opened().empty());
    EXPECT_EQ(modal.opened().back(), QStringLiteral("OVBox"));
}

TEST_F(PackingGrid, StoreFailuresAreShownAndLeaveTheLineTheBoxAndTheStoreAsTheyWere) {
    storeFixture();
    OVScanBoxShip& w = open();
    // A box move whose stored row cannot be read is shown and not made.
    breakTable(QStringLiteral("BoxContent"));
    size_t before = alerts.count();
    type(kNorth, kTv, 2, "colbox", QStringLiteral("3"));
    mendTable(QStringLiteral("BoxContent"));
    ASSERT_EQ(alerts.count(), before + 1);
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
    EXPECT_TRUE(alerts.last().message.contains(QStringLiteral("BoxContent"))) << alerts.last().message.toStdString();
    EXPECT_EQ(tilesOf(kNorth), (QList<qint64>{1, 2, 5, 0}));
    EXPECT_GE(rowOf(w, kNorth, kTv, 2), 0);
    EXPECT_EQ(storedUnits(kNorth, kTv, 2), 1);
    ASSERT_EQ(storedBoxes(kNorth).size(), 1);
    expectInvariants();

    // A completed box whose new measures cannot be saved keeps its stored
    // ones: the next save (a scan) does not write what the seller gave up.
    ScanBoxShip_ShipmentRow* north = w.shipmentRows().at(0);
    modal.then([this](QDialog& dialog) {
        auto* box = qobject_cast<OVBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isExist);
        box->txtLength->setText(QStringLiteral("10"));
        box->txtWidth->setText(QStringLiteral("10"));
        box->txtHeight->setText(QStringLiteral("10"));
        box->txtWeight->setText(QStringLiteral("50"));
        fx.app->persistentStoreCoordinator()->failNextSaves(1, StoreError::kSaveFailed);
        const size_t shown = alerts.count();
        box->cmdCompleteBoxClicked();
        EXPECT_EQ(box->action, 0);
        EXPECT_EQ(alerts.count(), shown + 1);
        box->cmdCancelClicked();
    });
    north->tiles().at(1)->buttonDoubleClicked();  // box 2
    ASSERT_EQ(modal.opened().back(), QStringLiteral("OVBox"));
    scan(kTv);  // into box 2, selected by the double click
    EXPECT_EQ(storedUnits(kNorth, kTv, 2), 2);
    ASSERT_EQ(storedBoxes(kNorth).size(), 1);
    EXPECT_EQ(storedBoxes(kNorth).first()->lenght().toDouble(), 0.0);
    EXPECT_EQ(storedBoxes(kNorth).first()->weight().toDouble(), 0.0);

    // Packing information is not built from boxes that cannot be read: a
    // pack group would be sent without its boxes.
    breakTable(QStringLiteral("Boxes"));
    before = alerts.count();
    const int sentBefore = requestsOf(QStringLiteral("POST"), QStringLiteral("/packingInformation"));
    EXPECT_FALSE(w.getSetPackingRequest());
    EXPECT_FALSE(w.setPackingInformation(QStringLiteral("wf-pack-1")));
    mendTable(QStringLiteral("Boxes"));
    ASSERT_EQ(alerts.count(), before + 2);
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
    EXPECT_TRUE(alerts.last().message.contains(QStringLiteral("Boxes"))) << alerts.last().message.toStdString();
    EXPECT_EQ(requestsOf(QStringLiteral("POST"), QStringLiteral("/packingInformation")), sentBefore);
    // So is one whose batch lines (the owners of its items) cannot be read.
    breakTable(QStringLiteral("BatchDetails"));
    EXPECT_FALSE(w.getSetPackingRequest());
    mendTable(QStringLiteral("BatchDetails"));
    EXPECT_TRUE(w.getSetPackingRequest());
}

// A units or expiry edit whose save the store refuses is shown, and the line
// keeps what the store has: nothing of the edit waits for a later save.
TEST_F(PackingGrid, UnitsAndExpiryEditsTheStoreRefusesAreShownAndTakenBack) {
    storeFixture();
    open();
    const auto lineOf = [&](const QString& fnsku, qint64 box) -> ShipmentItemPtr {
        for (const ShipmentItemPtr& line : window->scannedProducts()) {
            if (line->ShipmentId == kNorth && line->FNSKU == fnsku && line->BoxNumber == box) return line;
        }
        return nullptr;
    };
    const auto storedExp = [&](const QString& fnsku, qint64 box) {
        for (BoxContent* row : storedLines(kNorth)) {
            if (row->fnsku() == fnsku && row->box() == box) return row->exp();
        }
        return QStringLiteral("(none)");
    };
    struct Case {
        const char* what;
        QString fnsku;
        qint64 box;
        const char* column;
        QString text;
    };
    const Case cases[] = {
        {"units", kBirds, 1, "colqty", QStringLiteral("4")},
        {"expiry", kTv, 2, "colexpdate", QStringLiteral("01/01/30")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ShipmentItemPtr line = lineOf(c.fnsku, c.box);
        ASSERT_NE(line, nullptr);
        const qint64 unitsBefore = line->Scanned;
        const qint64 productBefore = productOf(kNorth, c.fnsku)->Scanned;
        const QString expBefore = line->expdate;
        const QString storedExpBefore = storedExp(c.fnsku, c.box);
        const size_t alertsBefore = alerts.count();
        {
            const StoreWritesRefused refused(QStringLiteral("BoxContent"));
            type(kNorth, c.fnsku, c.box, c.column, c.text);
        }
        ASSERT_EQ(alerts.count(), alertsBefore + 1);
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
        EXPECT_EQ(line->Scanned, unitsBefore);
        EXPECT_EQ(productOf(kNorth, c.fnsku)->Scanned, productBefore);
        EXPECT_EQ(line->expdate, expBefore);
        for (const QList<StoreObject*>& pending : {ctx()->insertedObjects(), ctx()->updatedObjects()}) {
            for (StoreObject* o : pending) EXPECT_EQ(o->as<BoxContent>(), nullptr);
        }
        EXPECT_EQ(storedExp(c.fnsku, c.box), storedExpBefore);
        expectInvariants();
    }
    // The next save (a scan) writes none of the refused edits.
    scan(kTv);
    EXPECT_EQ(storedUnits(kNorth, kBirds, 1), 2);
    EXPECT_EQ(storedExp(kTv, 2), lineOf(kTv, 2)->expdate);
    expectInvariants();
}

// The grid's other stored changes, refused by the store: a box move,
// deleting selected lines and deleting a box are shown and leave the lines,
// the tiles and the store as they were, with nothing pending for a later save.
TEST_F(PackingGrid, MovesAndDeletionsTheStoreRefusesAreShownAndChangeNothing) {
    storeFixture();
    OVScanBoxShip& w = open();
    struct Case {
        const char* what;
        const char* table;
        std::function<void()> act;
    };
    const std::vector<Case> cases = {
        {"a box move", "BoxContent", [&] { type(kNorth, kTv, 2, "colbox", QStringLiteral("3")); }},
        {"deleting a selected line", "BoxContent",
         [&] {
             selectLines({rowOf(w, kNorth, kTv, 2)});
             alerts.answer(kAlertFirstButton);
             w.cmdDeleteSelectedRows();
         }},
        {"deleting a box whose Boxes row is refused", "Boxes",
         [&] { w.doShipmentAction_boxnumber_shipmentid(QStringLiteral("delete_box"), 2, kNorth); }},
        {"deleting a box whose lines are refused", "BoxContent",
         [&] { w.doShipmentAction_boxnumber_shipmentid(QStringLiteral("delete_box"), 2, kNorth); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t alertsBefore = alerts.count();
        const qsizetype linesBefore = w.scannedProducts().size();
        {
            const StoreWritesRefused refused(QLatin1String(c.table));
            c.act();
        }
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
        EXPECT_GT(alerts.count(), alertsBefore);
        EXPECT_EQ(tilesOf(kNorth), (QList<qint64>{1, 2, 5, 0}));
        EXPECT_EQ(w.scannedProducts().size(), linesBefore);
        EXPECT_GE(rowOf(w, kNorth, kTv, 2), 0);
        EXPECT_EQ(productOf(kNorth, kTv)->Scanned, 1);
        EXPECT_EQ(storedUnits(kNorth, kTv, 2), 1);
        EXPECT_EQ(storedBoxes(kNorth).size(), 1);
        EXPECT_FALSE(ctx()->hasChanges());
        expectInvariants();
    }
}

// A count typed into a line's units cell through the window, as a seller (or
// a scanner aimed at the wrong field) types it: read within what the plan
// leaves for the line, whatever its length; refused with a message otherwise.
TEST_F(PackingGrid, ACountTypedIntoTheUnitsCellIsReadWithinThePlan) {
    storeFixture();
    OVScanBoxShip& w = open();
    auto* grid = w.findChild<QTableView*>(QStringLiteral("tbProduct"));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The birds of P-North: 6 planned, 2 in box 1 and 1 in box 5.
    const auto typeIntoUnits = [&](const QString& text) {
        const int row = rowOf(w, kNorth, kBirds, 1);
        ASSERT_GE(row, 0);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, ScannedItemsModel::columnOf(QLatin1String("colqty"))));
        QTest::keyClick(w.windowHandle(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "no editor opened";
        editor->selectAll();
        for (const QChar c : text) QTest::keyClick(w.windowHandle(), c.toLatin1());
        QTest::keyClick(w.windowHandle(), Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    const QString plan = QStringLiteral("The quantity of this product in the shipment is 6");
    struct Case {
        const char* name;
        QString typed;
        QString message;  // shown, and nothing changes; empty: taken
        qint64 inBoxOne;
    };
    const std::vector<Case> cases = {
        {"a carton code of 20 digits", QStringLiteral("12345678901234567890"), plan, 2},
        {"the largest 64-bit number", QStringLiteral("9223372036854775807"), plan, 2},
        {"one past it", QStringLiteral("9223372036854775808"), plan, 2},
        {"a long negative number", QStringLiteral("-99999999999999999999"),
         QStringLiteral("The quantity cannot be below 0"), 2},
        {"a code with letters", QStringLiteral("X00SBXB001"), QStringLiteral("The quantity must be a whole number"), 2},
        {"digits then letters", QStringLiteral("4abc"), QStringLiteral("The quantity must be a whole number"), 2},
        {"one past the room left", QStringLiteral("6"), plan, 2},
        {"the room left", QStringLiteral("5"), {}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = alerts.count();
        typeIntoUnits(c.typed);
        if (c.message.isEmpty()) {
            EXPECT_EQ(alerts.count(), before);
        } else {
            ASSERT_EQ(alerts.count(), before + 1);
            EXPECT_EQ(alerts.last().message, c.message);
        }
        const int row = rowOf(w, kNorth, kBirds, 1);
        ASSERT_GE(row, 0);
        EXPECT_EQ(w.scannedProducts().at(row)->Scanned, c.inBoxOne);
        EXPECT_EQ(storedUnits(kNorth, kBirds, 1), c.inBoxOne);
        EXPECT_EQ(productOf(kNorth, kBirds)->Scanned, c.inBoxOne + 1);
        expectInvariants();
    }
}
