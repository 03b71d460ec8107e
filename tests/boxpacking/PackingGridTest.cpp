// Corrections in the scanned-items grid, deleting lines and boxes, and the
// box dialog, over the real store.
#include "PackingTestSupport.h"

#include "boxpacking/OVBox.h"
#include "boxpacking/ScanBoxShip_BoxItem.h"
#include "app/Utilities.h"
#include "boxpacking/ScannedItemsModel.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QLocale>
#include <QTableView>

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
    EXPECT_EQ(tilesOf(kSouth), (QList<qint64>{0, 2}));
}

TEST_F(PackingGrid, DeletingBoxTwoOfOnePackGroupLeavesTheOther) {
    storeFixture();
    addBoxRow(kSouth, 2, true);
    save();
    OVScanBoxShip& w = open();
    w.doShipmentAction_boxnumber_shipmentid(QStringLiteral("delete_box"), 2, kNorth);
    EXPECT_EQ(tilesOf(kNorth), (QList<qint64>{1, 5, 0}));
    EXPECT_EQ(tilesOf(kSouth), (QList<qint64>{0, 2}));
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
    EXPECT_EQ(tilesOf(kSouth), (QList<qint64>{0, 2}));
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
    // P-South shows (add, 2): box 2 is the row's last tile.
    ScanBoxShip_ShipmentRow* south = w.shipmentRows().at(1);
    ASSERT_EQ(south->tiles().size(), 2);
    modal.then([this](QDialog& dialog) {
        auto* box = qobject_cast<OVBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->lblBoxId->text(), QStringLiteral("P2 / B2"));
        alerts.answer(1000);
        box->cmdDeleteBoxComplete();
    });
    south->tiles().at(1)->buttonDoubleClicked();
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
