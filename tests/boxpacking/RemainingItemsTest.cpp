// The remaining-items window over the packing fixture: the list, search and
// sort, the box menu, placing rows into boxes (every unit scanned and
// stored), FNSKU labels, the 30-up sheet read back from its PDF, and the
// text export's bytes.
#include "PackingTestSupport.h"

#include "app/Utilities.h"
#include "app/store/PersistentStore.h"
#include "boxpacking/MultiMatch.h"
#include "boxpacking/OVScanBoxShip_Remaining.h"
#include "boxpacking/RemainingItemsExport.h"
#include "boxpacking/RemainingItemsModel.h"
#include "platform/FileDialogs.h"
#include "support/SavePanelDriver.h"
#include "platform/Sound.h"
#include "printing/Print30UpUtils.h"
#include "printing/PrintingSettings.h"
#include "support/print/CupsSandbox.h"
#include "support/print/PrintedDocument.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>

#include <tuple>

using namespace packingtest;

namespace {

// One row of the list reduced to what the tests compare, so a whole expected list can be written
// as one vector. The fields are filled by position in rowsOf, head and line, so changing their
// order means changing all three.
struct Row {
    bool header;
    QString shipment;
    QString fnsku;  // header rows: the pack group's name
    quint64 ord;
    // Planned minus scanned units, 0 on header rows. The fixture's birds of P-North have 6 planned
    // and 2 + 1 stored in boxes 1 and 5, so 3 remain.
    qint64 remaining;
    bool operator==(const Row& o) const {
        return std::tie(header, shipment, fnsku, ord, remaining) ==
               std::tie(o.header, o.shipment, o.fnsku, o.ord, o.remaining);
    }
};

// Lets GoogleTest print a row in a failure message. Header rows stand in brackets, for example
// "[pg-north P-North #0 left 0]", and product rows without them.
std::ostream& operator<<(std::ostream& out, const Row& r) {
    return out << (r.header ? "[" : "") << r.shipment.toStdString() << " " << r.fnsku.toStdString() << " #" << r.ord
               << " left " << r.remaining << (r.header ? "]" : "");
}

// Keeps the order of the list, so a comparison checks order and numbering as well as content. A
// header takes the pack group's name in place of an FNSKU, with number and remaining units set to
// 0 whatever the item holds.
std::vector<Row> rowsOf(const QList<ShipmentItemPtr>& list) {
    std::vector<Row> out;
    for (const ShipmentItemPtr& r : list) {
        out.push_back(r->isgrouprow ? Row{true, r->ShipmentId, r->Name, 0, 0}
                                    : Row{false, r->ShipmentId, r->FNSKU, r->ord, r->Quantity - r->Scanned});
    }
    return out;
}

// Short forms for expected rows. The last two arguments of line are the row's number and its units
// left, so line(kNorth, kTv, 2, 5) is the second product with 5 units to go.
Row head(const QString& id, const QString& name) { return {true, id, name, 0, 0}; }
Row line(const QString& id, const QString& fnsku, quint64 ord, qint64 left) { return {false, id, fnsku, ord, left}; }

class Remaining : public PackingTest {
protected:
    // Opens the window for `shipment` and runs `body` on it while it is modal.
    void withWindow(const QString& shipment, const std::function<void(OVScanBoxShip_Remaining&)>& body) {
        // Shows whether the handler reached the body. Without it, a window that never opened would
        // skip every check inside the body and the test would pass.
        bool ran = false;
        // The handler has to be scripted before showRemaining, which does not return until the
        // modal window is closed. An ASSERT inside it leaves only the handler, not the test.
        modal.then([&](QDialog& dialog) {
            auto* remaining = qobject_cast<OVScanBoxShip_Remaining*>(&dialog);
            ASSERT_NE(remaining, nullptr);
            ran = true;
            body(*remaining);
            // Closes the window unless the body already did, as placing everything into the last
            // boxes does with an accepted result. A failed ASSERT in the body returns from the
            // body alone, so this close still runs and the modal call can end.
            if (remaining->isVisible() || remaining->result() == 0) remaining->cmdCloseClick();
        });
        window->showRemaining(shipment);
        ASSERT_TRUE(ran) << "the window did not open";
    }
    // Replaces the selection with the given rows. Numbers count the rows as the table shows them,
    // headers included: in the first sort 0 is P-North's header, 1 to 3 its products, 4 P-South's
    // header and 5 its birds.
    static void select(OVScanBoxShip_Remaining& r, const QList<int>& rows) {
        QItemSelectionModel* selection = r.tbProduct->selectionModel();
        selection->clearSelection();
        for (int row : rows) {
            // The Rows flag widens the one index in column 0 to the whole row, and Select adds to
            // what earlier turns of the loop chose.
            selection->select(r.tbProduct->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    static QStringList menuTexts(OVScanBoxShip_Remaining& r) {
        // The menu is built from the selection at this moment. Reading the actions without this
        // call would give the entries of an earlier selection.
        r.menuNeedsUpdate();
        QStringList texts;
        for (QAction* item : r.myMenu->actions()) texts << item->text();
        return texts;
    }
    // Sorts through the header's indicator, the route a click on a column title takes, rather than
    // by calling the model. The column is named by its id, so the tests do not depend on column
    // positions.
    static void sortBy(OVScanBoxShip_Remaining& r, const char* column, Qt::SortOrder order) {
        r.tbProduct->horizontalHeader()->setSortIndicator(RemainingItemsModel::columnOf(QLatin1String(column)), order);
    }
    // What each cell of a 30-up page scans to ("" when empty), in sheet order.
    static QStringList cellsOf(const PrintedDocument& sheet, int page) {
        constexpr qreal dpi = 200;
        const QImage image = sheet.render(page, dpi);
        // Frames are in points, 72 to the inch, and the image in pixels, so at 200 dpi a point is
        // about 2.78 pixels.
        const qreal px = dpi / 72.0;
        QStringList cells;
        for (int cell = 0; cell < Print30UpUtils::kLabelsPerPage; ++cell) {
            const QRectF frame = Print30UpUtils::cellFrame(cell);
            // The frame's y is measured from the bottom of a page 792 points high, while image
            // rows count from the top, so the y has to be turned over. A frame at y 684 and 72
            // high would start 792 - 684 - 72 = 36 points down, at pixel 100.
            const QRect crop(qRound(frame.x() * px), qRound((792 - frame.y() - frame.height()) * px),
                             qRound(frame.width() * px), qRound(frame.height() * px));
            // Several symbols in one cell are joined with a bar, so a label that spills into its
            // neighbour's cell fails the comparison instead of hiding behind the first code found.
            cells << decodeSymbols(image.copy(crop)).join(QLatin1Char('|'));
        }
        return cells;
    }
    // Every stored line as (pack group, box, FNSKU, units), sorted.
    std::vector<std::tuple<QString, qint64, QString, qint64>> storedSnapshot() {
        std::vector<std::tuple<QString, qint64, QString, qint64>> out;
        for (const QString& id : {kNorth, kSouth}) {
            for (BoxContent* l : storedLines(id)) out.emplace_back(l->shipmentid(), l->box(), l->fnsku(), l->qty());
        }
        // The fetch orders by box only, so lines sharing a box could come in either order. Sorting
        // the whole tuples makes two snapshots comparable however their rows were written.
        std::sort(out.begin(), out.end());
        return out;
    }
};

}  // namespace

TEST_F(Remaining, PendingItemsTakeEachPackGroupWithAHeaderAndOneCounter) {
    storeFixture();
    OVScanBoxShip& w = open();
    struct Case {
        const char* name;
        QString id;
        std::function<void()> before;
        std::vector<Row> expected;
    };
    // The cases run in order on one window and their changes stay. P-South's birds, set to 4 of 4
    // by the fourth case, are still complete in the fifth, which therefore asks for P-North alone.
    const std::vector<Case> cases = {
        {"all pack groups, numbered across them", QString(), [] {},
         {head(kNorth, "P-North"), line(kNorth, kBirds, 1, 3), line(kNorth, kTv, 2, 5), line(kNorth, kLantern, 3, 2),
          head(kSouth, "P-South"), line(kSouth, kBirds, 4, 3)}},
        {"one pack group", kSouth, [] {}, {head(kSouth, "P-South"), line(kSouth, kBirds, 1, 3)}},
        {"an id in other letter case", QStringLiteral("PG-North"), [] {},
         {head(kNorth, "P-North"), line(kNorth, kBirds, 1, 3), line(kNorth, kTv, 2, 5), line(kNorth, kLantern, 3, 2)}},
        {"a complete pack group keeps its header", QString(),
         [this] { productOf(kSouth, kBirds)->Scanned = 4; },
         {head(kNorth, "P-North"), line(kNorth, kBirds, 1, 3), line(kNorth, kTv, 2, 5), line(kNorth, kLantern, 3, 2),
          head(kSouth, "P-South")}},
        {"a line scanned below zero counts from zero", kNorth,
         [this] { productOf(kNorth, kTv)->Scanned = -2; },
         {head(kNorth, "P-North"), line(kNorth, kBirds, 1, 3), line(kNorth, kTv, 2, 6), line(kNorth, kLantern, 3, 2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs only when its case is reached, so the earlier cases still see the fixture's own
        // counts. In the last case the TV is at -2 of 6 and the row must show 6 left; a plain
        // subtraction would give 8.
        c.before();
        EXPECT_EQ(rowsOf(w.getPendingItems(c.id)), c.expected);
    }
    // The rows are copies: the window's own lines are untouched by them.
    const QList<ShipmentItemPtr> rows = w.getPendingItems(kNorth);
    // Index 0 is the header, so this is the birds row. If the list shared its items with the
    // window, the 99 would show up in the window's own product line.
    rows.at(1)->Scanned = 99;
    EXPECT_EQ(productOf(kNorth, kBirds)->Scanned, 3);
    EXPECT_EQ(rows.at(1)->groupname, QStringLiteral("P-North"));
}

TEST_F(Remaining, NothingLeftShowsTheMessageAndNoWindow) {
    storeFixture();
    OVScanBoxShip& w = open();
    for (const ShipmentRowDataPtr& g : w.shipments()) {
        // Completes each product in the window's memory only; nothing is stored. That is enough
        // here, because the check for remaining units reads these counts.
        for (const ShipmentItemPtr& item : g->Items) item->Scanned = item->Quantity;
    }
    w.cmdRemainingClick();
    EXPECT_TRUE(modal.opened().empty());
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, QStringLiteral("There is no remaining product."));
}

TEST_F(Remaining, SearchAndSortKeepGroupsAndRenumberPerGroup) {
    storeFixture();
    open();
    // The SKU sort ignores letter case. The lantern's msku is stored in lower case and still lands
    // between SBX-BIRDS-01 and SBX-TV-32-FBA; by character code it would come last.
    withWindow(QString(), [&](OVScanBoxShip_Remaining& r) {
        // First sort: by SKU, numbers restart in each pack group.
        EXPECT_EQ(rowsOf(r.shownProducts()),
                  (std::vector<Row>{head(kNorth, "P-North"), line(kNorth, kBirds, 1, 3), line(kNorth, kLantern, 2, 2),
                                    line(kNorth, kTv, 3, 5), head(kSouth, "P-South"), line(kSouth, kBirds, 1, 3)}));
        EXPECT_EQ(r.lblTotalRows->text(), QStringLiteral("Number of SKUs: 4"));

        // Units left now decide the order within a pack group, 5, 3, 2 in P-North. The headers
        // keep their places, so products never move into the other group.
        sortBy(r, "colremaining", Qt::DescendingOrder);
        EXPECT_EQ(rowsOf(r.shownProducts()),
                  (std::vector<Row>{head(kNorth, "P-North"), line(kNorth, kTv, 1, 5), line(kNorth, kBirds, 2, 3),
                                    line(kNorth, kLantern, 3, 2), head(kSouth, "P-South"), line(kSouth, kBirds, 1, 3)}));

        // A search starts from the list as built: unsorted, numbers of the last sort.
        r.txtSearch->setText(QStringLiteral("  BIRDS \n"));
        // The typed text is trimmed and matched without regard to case. P-North's birds keep
        // number 2 from the sort by units left, which shows that a search does not renumber.
        EXPECT_EQ(rowsOf(r.shownProducts()),
                  (std::vector<Row>{head(kNorth, "P-North"), line(kNorth, kBirds, 2, 3), head(kSouth, "P-South"),
                                    line(kSouth, kBirds, 1, 3)}));
        EXPECT_EQ(r.lblTotalRows->text(), QStringLiteral("Number of SKUs: 2"));
        r.txtSearch->setText(QStringLiteral("title"));  // names match too
        // Four products and two headers. Each fixture title ends in "title", so the whole list
        // matches although no SKU contains the word.
        EXPECT_EQ(r.shownProducts().size(), 6);
        r.txtSearch->setText(QStringLiteral("nothing like it"));
        // Headers stay even when no product of their group matches. The label counts products only
        // and so shows 0, not 2.
        EXPECT_EQ(rowsOf(r.shownProducts()), (std::vector<Row>{head(kNorth, "P-North"), head(kSouth, "P-South")}));
        EXPECT_EQ(r.lblTotalRows->text(), QStringLiteral("Number of SKUs: 0"));

        // Sorting with a search text shows every row again.
        sortBy(r, "colsku", Qt::DescendingOrder);
        EXPECT_EQ(rowsOf(r.shownProducts()),
                  (std::vector<Row>{head(kNorth, "P-North"), line(kNorth, kTv, 1, 5), line(kNorth, kLantern, 2, 2),
                                    line(kNorth, kBirds, 3, 3), head(kSouth, "P-South"), line(kSouth, kBirds, 1, 3)}));
        // Header rows span the table.
        EXPECT_EQ(r.tbProduct->columnSpan(0, 0), RemainingItemsModel::columnIds().size());
        EXPECT_EQ(r.tbProduct->model()->data(r.tbProduct->model()->index(0, 0)).toString(), QStringLiteral("P-North"));
    });
}

TEST_F(Remaining, HighlightedWeightInPoundsOrKilograms) {
    storeFixture();
    open();
    for (const auto& [market, expected] :
         {std::pair{QStringLiteral("AMAZON.COM"), QStringLiteral("Total Weight of Highlighted Items: 7.75 LB")},
          std::pair{QStringLiteral("AMAZON.DE"), QStringLiteral("Total Weight of Highlighted Items: 3.52 KG")}}) {
        SCOPED_TRACE(market.toStdString());
        // Set before the window opens, so each turn of the loop gets a new window with the unit of
        // that marketplace.
        Settings::shared().setValue(QStringLiteral("marketplaceIndex"), market);
        withWindow(QString(), [&](OVScanBoxShip_Remaining& r) {
            // With nothing selected the weight is 0.00, already in the right unit, which is the
            // last two letters of the expected text.
            EXPECT_TRUE(r.lblSelectedWeight->text().endsWith(QStringLiteral(" 0.00 ") + expected.right(2)));
            // Header, birds (3 x 0.5) and TV (5 x 1.25) of North.
            select(r, {0, 1, 3});
            // Units left count, not units planned: 3 x 0.5 + 5 x 1.25 = 7.75 lb. In kilograms that
            // is 7.75 x 0.45359 = 3.515, shown as 3.52. The selected header adds nothing.
            EXPECT_EQ(r.lblSelectedWeight->text(), expected);
        });
    }
}

TEST_F(Remaining, BoxMenuCountsTheSelectionAndOffersTheGroupsBoxes) {
    storeFixture();
    open();
    withWindow(QString(), [&](OVScanBoxShip_Remaining& r) {
        select(r, {});
        EXPECT_TRUE(menuTexts(r).isEmpty());
        // The number in the menu text is that of the selected rows, header included, so two
        // products and a header read as 3 skus. The boxes offered are those P-North has, 1, 2 and
        // 5.
        select(r, {0, 1, 2});  // a header and two rows of North
        EXPECT_EQ(menuTexts(r), (QStringList{QStringLiteral("Add 3 skus to Box #1"), QStringLiteral("Add 3 skus to Box #2"),
                                             QStringLiteral("Add 3 skus to Box #5")}));
        select(r, {5});  // South's one row
        EXPECT_EQ(menuTexts(r), QStringList{QStringLiteral("Add 1 sku to Box #2")});
    });
}

TEST_F(Remaining, APackGroupWithoutBoxesOffersTheLastBoxAndOpensBoxOne) {
    // No stored lines and no box rows, so neither pack group has a numbered box when the window
    // opens.
    storeFixture(false);
    open();
    withWindow(kSouth, [&](OVScanBoxShip_Remaining& r) {
        select(r, {1});
        // The text is compared letter for letter, with its run of spaces. With no numbered box to
        // offer, this entry is the only one.
        ASSERT_EQ(menuTexts(r), QStringList{QStringLiteral("Add 1 sku to the     last box")});
        r.handleMenuAction(r.myMenu->actions().first());
        // The row left the list; the header stays.
        EXPECT_EQ(rowsOf(r.allProducts()), (std::vector<Row>{head(kSouth, "P-South")}));
        EXPECT_EQ(r.lblTotalRows->text(), QStringLiteral("Number of SKUs: 0"));
    });
    // All 4 planned units are stored, since none was scanned before. The request opened box 1, and
    // the tile numbered 0 stays behind it at the end of the list.
    EXPECT_EQ(storedUnits(kSouth, kBirds, 1), 4);
    EXPECT_EQ(tilesOf(kSouth), (QList<qint64>{1, 0}));
    expectInvariants();
}

TEST_F(Remaining, RowsOfTwoPackGroupsGoToTheChosenBoxAndTheOtherGroupsSelectedBox) {
    storeFixture();
    OVScanBoxShip& w = open();
    // The menu names a box of P-North only. P-South's row goes to whatever box is selected in its
    // own group, so the test fixes that choice first.
    group(kSouth)->selectBox(2);
    withWindow(QString(), [&](OVScanBoxShip_Remaining& r) {
        select(r, {1, 5});  // North's birds and South's birds: the same SKU in two pack groups
        r.menuNeedsUpdate();
        QAction* boxTwo = r.myMenu->actions().at(1);
        // Makes sure position 1 in the menu is box 2 (P-North offers 1, 2, 5) before the action is
        // run, so a changed menu fails here and not as odd counts in the store.
        ASSERT_EQ(boxTwo->text(), QStringLiteral("Add 2 skus to Box #2"));
        // Afterwards allProducts still has its rows in the order they were built, TV before
        // lantern, while the numbers come from the SKU sort over the two that are left: lantern 1,
        // TV 2.
        r.handleMenuAction(boxTwo);
        // Each row left by itself; the lantern and TV rows of North stay.
        EXPECT_EQ(rowsOf(r.allProducts()),
                  (std::vector<Row>{head(kNorth, "P-North"), line(kNorth, kTv, 2, 5), line(kNorth, kLantern, 1, 2),
                                    head(kSouth, "P-South")}));
    });
    // No choice between pack groups was asked: each unit went to its row's group.
    EXPECT_EQ(storedUnits(kNorth, kBirds, 2), 3);
    // One unit was stored in this box before and 3 were left, so 4. In P-North box 2 held no
    // birds, so the 3 placed units are all there is.
    EXPECT_EQ(storedUnits(kSouth, kBirds, 2), 4);
    EXPECT_EQ(productOf(kNorth, kBirds)->Scanned, 6);
    EXPECT_EQ(alerts.count(), 0u);
    EXPECT_EQ(w.shipments().size(), 2);
    expectInvariants();
}

TEST_F(Remaining, PlacingEverythingLastStoresWhatScanningEachUnitStores) {
    // By hand: each pack group's highest box selected, every remaining unit scanned.
    storeFixture();
    OVScanBoxShip& w = open();
    // Scans go to the selected box of their pack group. The highest numbers are 5 in P-North and 2
    // in P-South, the same boxes the window's button must choose later.
    for (const ShipmentRowDataPtr& g : w.shipments()) g->selectBox(g->maxBox());
    // The rows are copies taken before the first scan, so row->Scanned stays put while units are
    // scanned and the loop makes exactly as many scans as were left at the start.
    for (const ShipmentItemPtr& row : w.getPendingItems(QString())) {
        if (row->isgrouprow) continue;
        for (qint64 unit = row->Scanned; unit < row->Quantity; ++unit) {
            // Birds are planned in both pack groups: the choice is asked while both have units left.
            if (row->FNSKU == kBirds && row->ShipmentId == kNorth) {
                // Scripted before each scan, because the choice opens modally inside it. By the
                // time P-South's birds are reached, P-North's are complete and no choice comes up,
                // so only P-North's 3 scans need an answer.
                modal.then([id = row->ShipmentId](QDialog& dialog) {
                    auto* choice = qobject_cast<MultiMatch*>(&dialog);
                    ASSERT_NE(choice, nullptr);
                    for (int i = 0; i < choice->Products.size(); ++i) {
                        // The position in Products is also the table row, so the match found here
                        // can be selected by its index.
                        if (choice->Products.at(i)->ShipmentId == id) {
                            choice->tbProducts->selectRow(i);
                            choice->cmdUseSelectedClick();
                            return;
                        }
                    }
                });
            }
            scan(row->FNSKU);
        }
    }
    const auto byHand = storedSnapshot();
    // Stored and scanned units share one row per box: P-North's box 5 goes from 1 bird to 1 + 3 =
    // 4, and P-South's box 2 likewise to 4. Boxes 1 and 2 of P-North are unchanged.
    EXPECT_EQ(byHand, (std::vector<std::tuple<QString, qint64, QString, qint64>>{
                          {kNorth, 1, kBirds, 2}, {kNorth, 2, kTv, 1}, {kNorth, 5, kBirds, 4}, {kNorth, 5, kLantern, 2},
                          {kNorth, 5, kTv, 5}, {kSouth, 2, kBirds, 4}}));

    // The same batch again, placed from the window.
    window->deleteLater();
    QCoreApplication::processEvents();
    // Takes the store back to the fixture's four lines, so both ways of placing start from the
    // same counts. The batch, its groups and its items are not added again.
    for (const QString& id : {kNorth, kSouth}) {
        for (BoxContent* l : storedLines(id)) ctx()->deleteObject(l);
    }
    addStoredLine(kNorth, 1, statest::kBook, kBirds, 2, QStringLiteral("0306406152"));
    addStoredLine(kNorth, 2, statest::kTv, kTv, 1, QStringLiteral("B0SBX00001"));
    addStoredLine(kNorth, 5, statest::kBook, kBirds, 1, QStringLiteral("0306406152"));
    addStoredLine(kSouth, 2, statest::kBook, kBirds, 1, QStringLiteral("0306406152"));
    save();
    open();
    const size_t alertsBefore = alerts.count();
    alerts.answer(kAlertFirstButton);
    bool closed = false;
    withWindow(QString(), [&](OVScanBoxShip_Remaining& r) {
        r.cmdPlaceLastBoxClick();
        // Read inside the body, while the window is still there. An accepted result shows that the
        // button closed the window itself and withWindow had no need to.
        closed = r.result() == QDialog::Accepted;
    });
    EXPECT_TRUE(closed);
    // Only the confirmation appears. The birds are planned in both pack groups, yet no choice is
    // asked, since each row already names its group.
    ASSERT_EQ(alerts.count(), alertsBefore + 1);
    EXPECT_EQ(alerts.last().message,
              QStringLiteral("Are you sure want to add all remaining products to the last box in each shipment?"));
    EXPECT_EQ(alerts.last().buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
    EXPECT_EQ(storedSnapshot(), byHand);
    EXPECT_EQ(group(kNorth)->getSelectedBox()->BoxNumber(), 5);
    EXPECT_EQ(group(kSouth)->getSelectedBox()->BoxNumber(), 2);
    expectInvariants();
}

TEST_F(Remaining, PlacingAnsweredNoChangesNothing) {
    storeFixture();
    open();
    const auto before = storedSnapshot();
    alerts.answer(kAlertSecondButton);
    withWindow(QString(), [&](OVScanBoxShip_Remaining& r) {
        r.cmdPlaceLastBoxClick();
        // Four products and two headers, as before the question.
        EXPECT_EQ(r.allProducts().size(), 6);
    });
    EXPECT_EQ(storedSnapshot(), before);
}

TEST_F(Remaining, ThirtyOneLabelsFillASecondPageAtTheTopOfTheLeftColumn) {
    storeFixture();
    open();
    // Only the count in memory changes. With the SKU sort the units fill the sheet as birds 0 to
    // 2, lantern 3 and 4, TV 5 to 27, then P-South's birds at 28, 29 and 30. The page holds 0 to
    // 29, so the last one starts page two.
    productOf(kNorth, kTv)->Quantity = 24;  // 3 + 23 + 2 + 3 = 31 units left
    browser.setResult(true);
    withWindow(QString(), [&](OVScanBoxShip_Remaining& r) {
        ASSERT_EQ(r.getPendingData().count(), 31);
        alerts.answer(kAlertFirstButton);
        r.cmdPrint30UpLabel();
        EXPECT_EQ(alerts.last().message, QStringLiteral("Are you sure want to print 31 labels using '30up Labels'?"));
        EXPECT_EQ(r.lblCurrentProcessStatus->text(), QStringLiteral("Print 30 up labels ...."));
        EXPECT_TRUE(r.cmdClose->isEnabled());  // busy only while printing
        ASSERT_FALSE(r.lastSheet().isEmpty());
        // The file name comes from the time, so it can be predicted only because the test clock
        // stands still between printing and this check.
        EXPECT_EQ(r.lastSheet(), Utilities::getOrvantaTemp() + QLatin1Char('/') + Print30UpUtils::fileNameFor(clock->now()));
    });
    ASSERT_EQ(browser.opened().size(), 1);
    const QString path = browser.opened().first().toLocalFile();
    const PrintedDocument sheet = PrintedDocument::fromFile(path);
    ASSERT_TRUE(sheet.isValid());
    ASSERT_EQ(sheet.pageCount(), 2);
    // US Letter in points. cellsOf turns the y axis over with the same 792, so another page height
    // would make it cut the wrong cells.
    EXPECT_EQ(sheet.pageSize(1), QSizeF(612, 792));
    // Page two: one label, in the top cell of the left column; the rest empty.
    const QStringList second = cellsOf(sheet, 1);
    for (int cell = 0; cell < Print30UpUtils::kLabelsPerPage; ++cell) {
        EXPECT_EQ(second.at(cell), cell == 0 ? kBirds : QString()) << "cell " << cell;  // the last unit: South's birds
    }
    // Page one, in list order down each column: North's birds, lantern, TV.
    const QStringList first = cellsOf(sheet, 0);
    EXPECT_EQ(first.mid(0, 6), (QStringList{kBirds, kBirds, kBirds, kLantern, kLantern, kTv}));
    EXPECT_EQ(first.at(10), kTv);  // the second column goes on from the first
}

TEST_F(Remaining, LabelsNeedAPrinterAndAskForTheCount) {
    storeFixture();
    open();
    PrintingSettings().setLablePrinter(QString());
    withWindow(kNorth, [&](OVScanBoxShip_Remaining& r) {
        r.cmdPrintRenaining();
        ASSERT_EQ(alerts.count(), 1u);
        // Only the remaining-items window itself was opened; the missing printer is reported by a
        // plain alert.
        EXPECT_TRUE(modal.opened().size() == 1);
        // Answered no: nothing printed, not busy.
        PrintingSettings().setLablePrinter(QStringLiteral("Some Printer"));
        PrintingSettings().setFNSKULabel(QStringLiteral("2 x 1"));
        alerts.answer(kAlertSecondButton);
        r.cmdPrintRenaining();
        // All units left in P-North are counted, 3 + 5 + 2 = 10, with no row selected.
        EXPECT_EQ(alerts.last().message, QStringLiteral("Are you sure want to print 10 labels?"));
        EXPECT_TRUE(alerts.last().warning);
        EXPECT_FALSE(r.boxInprogress->isVisible());
    });
}

TEST_F(Remaining, AProductCodeInAPlannedQuantityIsCountedAndAskedBeforeAnyLabelIsMade) {
    ORV_REQUIRE_CUPS();
    storeFixture();
    open();
    PrintingSettings().setLablePrinter(CupsSandbox::printer());
    PrintingSettings().setFNSKULabel(QStringLiteral("2 x 1"));
    // A UPC read into the plan's quantity of South's birds: 3 units were left.
    productOf(kSouth, kBirds)->Quantity += 12345678905;
    const QList<int> before = CupsSandbox::jobIds();
    withWindow(kSouth, [&](OVScanBoxShip_Remaining& r) {
        alerts.answer(kAlertSecondButton);
        r.cmdPrintRenaining();
        EXPECT_EQ(alerts.last().message, QStringLiteral("Are you sure want to print 12345678908 labels?"));
        alerts.answer(kAlertSecondButton);
        r.cmdPrint30UpLabel();
        EXPECT_EQ(alerts.last().message,
                  QStringLiteral("Are you sure want to print 12345678908 labels using '30up Labels'?"));
        // One question for each of the two requests. A declined one leaves no sheet, no busy panel
        // and no print job.
        EXPECT_EQ(alerts.count(), 2u);
        EXPECT_TRUE(r.lastSheet().isEmpty());
        EXPECT_FALSE(r.boxInprogress->isVisible());
    });
    EXPECT_EQ(CupsSandbox::jobIds(), before);
}

TEST_F(Remaining, LabelsPrintOnePagePerUnitWithoutPreview) {
    ORV_REQUIRE_CUPS();
    storeFixture();
    open();
    PrintingSettings().setLablePrinter(CupsSandbox::printer());
    PrintingSettings().setFNSKULabel(QStringLiteral("2 x 1"));
    const QList<int> before = CupsSandbox::jobIds();
    withWindow(kSouth, [&](OVScanBoxShip_Remaining& r) {
        r.chkPreview->setChecked(true);  // no operation reads it
        alerts.answer(kAlertFirstButton);
        r.cmdPrintRenaining();
        EXPECT_EQ(alerts.last().message, QStringLiteral("Are you sure want to print 3 labels?"));
        EXPECT_EQ(r.lblCurrentProcessStatus->text(), QStringLiteral("Print 3 FNSKU labels...."));
        EXPECT_TRUE(r.tbProduct->isEnabled());
    });
    QList<int> jobs = CupsSandbox::jobIds();
    // Jobs of earlier tests may still be listed, so only the ids that are new since the start are
    // looked at.
    for (int id : before) jobs.removeAll(id);
    ASSERT_EQ(jobs.size(), 1);
    const PrintedDocument printed = PrintedDocument::fromFile(CupsSandbox::waitForOutput(jobs.first()));
    ASSERT_TRUE(printed.isValid());
    ASSERT_EQ(printed.pageCount(), 3);
    // Exactly one symbol on each page, so a page with two labels or none would fail.
    for (int p = 0; p < 3; ++p) EXPECT_EQ(printed.symbols(p), QStringList{kBirds});
}

TEST_F(Remaining, AThousandAndOneLabelsAreAskedForOnce) {
    ORV_REQUIRE_CUPS();
    storeFixture();
    open();
    PrintingSettings().setLablePrinter(CupsSandbox::printer());
    PrintingSettings().setFNSKULabel(QStringLiteral("2 x 1"));
    // 4 + 998 planned less 1 scanned gives 1001.
    productOf(kSouth, kBirds)->Quantity += 998;  // 1,001 remaining
    const QList<int> before = CupsSandbox::jobIds();
    withWindow(kSouth, [&](OVScanBoxShip_Remaining& r) {
        // The count was put to the seller in the window's own question: the
        // label printer does not ask it again.
        alerts.answer(kAlertFirstButton);
        // A spare answer that should stay unused. If a second question did come up, it would be
        // declined, and both the alert count and the job count below would fail.
        alerts.answer(kAlertSecondButton);
        r.cmdPrintRenaining();
        ASSERT_EQ(alerts.count(), 1u);
        EXPECT_EQ(alerts.last().message, QStringLiteral("Are you sure want to print 1001 labels?"));
    });
    QList<int> jobs = CupsSandbox::jobIds();
    for (int id : before) jobs.removeAll(id);
    EXPECT_EQ(jobs.size(), 1);
}

TEST_F(Remaining, ExportWritesTheShownRowsInTheMarketplacesEncoding) {
    storeFixture();
    open();
    // Carries a letter whose bytes differ between the two encodings and a tab, which would split
    // the title into two columns. The export drops the tab, so the words run together in the
    // expected text.
    productOf(kNorth, kLantern)->Name = QStringLiteral("Lanterne \u00E9toile\tbleue");
    QTemporaryDir folder;
    ScriptedFileDialogs dialogs;
    // A newline goes before each row, not after it, so the file has no newline at its end. Product
    // rows close with a tab and the heading does not. Pack group headers are not written; their
    // name fills the first column.
    const QByteArray golden =
        "PackGroup\tSKU\tFNSKU\tASIN\tCondition\tTitle\tQty\tScanned\tRemaining"
        "\nP-North\tSBX-BIRDS-01\tX00SBXB001\t0306406152\tNewItem\tSBX-BIRDS-01 title\t6\t3\t3\t"
        "\nP-North\tsbx-lantern-01\tX00SBXL001\tB0SBXL0001\tNewItem\tLanterne \xC3\xA9toilebleue\t2\t0\t2\t"
        "\nP-North\tSBX-TV-32-FBA\tX00SBXT001\tB0SBX00001\tNewItem\tSBX-TV-32-FBA title\t6\t1\t5\t";
    struct Case {
        const char* market;
        QByteArray bytes;
    };
    QByteArray latin1 = golden;
    // The two files differ only in this letter: two bytes in UTF-8, one in ISO Latin-1.
    latin1.replace("\xC3\xA9", "\xE9");
    for (const Case& c : {Case{"AMAZON.COM", golden}, Case{"AMAZON.FR", latin1}}) {
        SCOPED_TRACE(c.market);
        Settings::shared().setValue(QStringLiteral("marketplaceIndex"), QLatin1String(c.market));
        const QString path = folder.filePath(QLatin1String(c.market));  // the type is added
        dialogs.answer(path);
        withWindow(kNorth, [&](OVScanBoxShip_Remaining& r) { r.cmdExportClick(); });
        QFile file(path + QStringLiteral(".txt"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.bytes);
    }
    EXPECT_EQ(alerts.count(), 0u);

    // Everything filtered out: the header line alone.
    const QString empty = folder.filePath(QStringLiteral("empty.txt"));
    dialogs.answer(empty);
    withWindow(kNorth, [&](OVScanBoxShip_Remaining& r) {
        r.txtSearch->setText(QStringLiteral("no such thing"));
        r.cmdExportClick();
    });
    QFile header(empty);
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    // No trailing newline here either, since a newline is written only together with a row.
    EXPECT_EQ(header.readAll(), QByteArray("PackGroup\tSKU\tFNSKU\tASIN\tCondition\tTitle\tQty\tScanned\tRemaining"));
}

TEST_F(Remaining, ATitleLatinOneCannotHoldIsAnErrorAndNothingIsWritten) {
    storeFixture();
    open();
    // This character has no code in ISO Latin-1, the encoding used for the marketplace set on the
    // next line.
    productOf(kNorth, kLantern)->Name = QStringLiteral("Laterne \u706F");
    Settings::shared().setValue(QStringLiteral("marketplaceIndex"), QStringLiteral("AMAZON.DE"));
    QTemporaryDir folder;
    ScriptedFileDialogs dialogs;
    const QString path = folder.filePath(QStringLiteral("left.txt"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Known content in the target file shows whether the text is encoded before the file is
    // touched. Opening it for writing first would empty it even though the export then fails.
    old.write("earlier");
    old.close();
    dialogs.answer(path);
    withWindow(QString(), [&](OVScanBoxShip_Remaining& r) { r.cmdExportClick(); });
    // The panel asked before the seller replaced the file; then the error.
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_TRUE(alerts.shown()[0].request.message.endsWith(QStringLiteral("Do you want to replace it?")));
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
    EXPECT_TRUE(alerts.last().message.contains(QStringLiteral("ISO Latin-1")));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("earlier"));
    // Cancelled save panel: nothing at all.
    withWindow(QString(), [&](OVScanBoxShip_Remaining& r) { r.cmdExportClick(); });
    EXPECT_EQ(alerts.count(), 2u);
}

// The panel itself, typed into: an earlier "x.txt" and the seller typing "x"
// is a question; declined, the earlier file keeps its bytes.
TEST_F(Remaining, TypingTheNameOfAnEarlierExportAsksBeforeReplacingIt) {
    storeFixture();
    open();
    QTemporaryDir folder;
    QFile old(folder.filePath(QStringLiteral("x.txt")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("earlier") == 7);
    old.close();
    // Works the real save panel in place of the scripted dialogs, typing the name without its
    // extension. The question must still be about x.txt, the name the export would end up with.
    SavePanelDriver panel(folder.path(), QStringLiteral("x"));
    alerts.answer(kAlertSecondButton);  // Cancel
    withWindow(kNorth, [&](OVScanBoxShip_Remaining& r) { r.cmdExport->click(); });
    EXPECT_EQ(panel.panelsOpened(), 1);
    // Declining leads back to the panel, so the seller can type another name, and does not end the
    // export.
    EXPECT_TRUE(panel.stayedOpenAfterSave());
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, QStringLiteral("\u201Cx.txt\u201D already exists. Do you want to replace it?"));
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Export Remaining Items"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("earlier"));
    // Closed so that the next export can replace the file and a later open reads it from the
    // start.
    old.close();

    alerts.answer(kAlertFirstButton);  // Replace
    withWindow(kNorth, [&](OVScanBoxShip_Remaining& r) { r.cmdExport->click(); });
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_TRUE(old.readAll().startsWith("PackGroup\tSKU\t"));
    // One question per export, two in all; the accepted replacement brings no further alert.
    EXPECT_EQ(alerts.count(), 2u);
}

TEST_F(Remaining, ARowsRemainingButtonOpensItsPackGroupOnly) {
    storeFixture();
    open();
    std::vector<Row> shown;
    // Scripted directly because the window is opened here by the row's own button, while
    // withWindow would call showRemaining itself.
    modal.then([&](QDialog& dialog) {
        auto* r = qobject_cast<OVScanBoxShip_Remaining*>(&dialog);
        ASSERT_NE(r, nullptr);
        // Copied out for the comparison after the click, when the dialog may no longer exist.
        shown = rowsOf(r->shownProducts());
        r->cmdCloseClick();
    });
    window->shipmentRows().at(1)->findChild<QPushButton*>(QStringLiteral("cmdRemaining"))->click();
    EXPECT_EQ(shown, (std::vector<Row>{head(kSouth, "P-South"), line(kSouth, kBirds, 1, 3)}));
}

namespace {

// Records, at each sound, the remaining-items window's busy panel: whether
// it shows and its text.
class PanelAtSound : public SoundPlayer {
public:
    // Holds a reference to the test's QPointer, not a copy, so the test can point it at a window
    // opened later. That pointer must be declared before this object in order to outlive it.
    explicit PanelAtSound(QPointer<OVScanBoxShip_Remaining>& window) : m_window(window) { Sound::install(this); }
    // Leaves no player installed; the one in place before is not put back.
    ~PanelAtSound() override { Sound::install(nullptr); }
    void play(const QString& name) override {
        played << name;
        // Adds one entry per sound, in step with played. An empty text means the sound came while
        // the panel was hidden or there was no window.
        panels << (m_window && m_window->boxInprogress->isVisible() ? m_window->lblCurrentProcessStatus->text() : QString());
    }
    QStringList played;
    QStringList panels;

private:
    QPointer<OVScanBoxShip_Remaining>& m_window;
};

}  // namespace

TEST_F(Remaining, PlacingUnitsHoldsOnceForTheRequestAndCountsOnTheBusyPanel) {
    storeFixture();
    open();
    QPointer<OVScanBoxShip_Remaining> shown;
    PanelAtSound panel(shown);
    const qint64 heldBefore = sleepsOf(1000);
    // North's TV row (5 units) into box 1 from the menu: the window stays open.
    withWindow(kNorth, [&](OVScanBoxShip_Remaining& r) {
        shown = &r;
        // The row is found by its FNSKU, since its place depends on the current sort.
        int tv = -1;
        for (int row = 0; row < r.shownProducts().size(); ++row) {
            if (r.shownProducts().at(row)->FNSKU == kTv) tv = row;
        }
        ASSERT_GE(tv, 0);
        select(r, {tv});
        r.menuNeedsUpdate();
        QAction* boxOne = r.myMenu->actions().first();
        ASSERT_EQ(boxOne->text(), QStringLiteral("Add 1 sku to Box #1"));
        r.handleMenuAction(boxOne);
        EXPECT_FALSE(r.boxInprogress->isVisible());
        EXPECT_TRUE(r.cmdClose->isEnabled());
    });
    EXPECT_EQ(storedUnits(kNorth, kTv, 1), 5);
    EXPECT_EQ(panel.played, QStringList{QStringLiteral("beep")});
    // The text at the single sound already shows the full count, so the sound comes once the last
    // unit is reached and not once for each of the 5.
    EXPECT_EQ(panel.panels, QStringList{QStringLiteral("Adding 5 of 5 units ....")});
    // An upper limit of one hold for all 5 units. The second request below may add one more, which
    // is why its limit is 2 from the same starting value.
    EXPECT_LE(sleepsOf(1000) - heldBefore, 1);
    expectInvariants();

    // Everything left (8 units of two pack groups) into the last boxes: one sound.
    panel.played.clear();
    panel.panels.clear();
    alerts.answer(kAlertFirstButton);
    withWindow(QString(), [&](OVScanBoxShip_Remaining& r) {
        shown = &r;
        r.cmdPlaceLastBoxClick();
    });
    // With the TVs already placed, 3 birds and 2 lanterns of P-North and 3 birds of P-South are
    // left, 8 units. This box held 1 bird and now holds 4.
    EXPECT_EQ(storedUnits(kNorth, kBirds, 5), 4);
    EXPECT_EQ(storedUnits(kNorth, kLantern, 5), 2);
    EXPECT_EQ(storedUnits(kSouth, kBirds, 2), 4);
    EXPECT_EQ(panel.played, QStringList{QStringLiteral("beep")});
    EXPECT_EQ(panel.panels, QStringList{QStringLiteral("Adding 8 of 8 units ....")});
    EXPECT_LE(sleepsOf(1000) - heldBefore, 2);
    expectInvariants();
}

TEST_F(Remaining, PlacingUnitsIsOneSaveAndAStoreThatFailsTakesNoneOfThemWithOneError) {
    storeFixture();
    open();
    int saves = 0;
    // With the window as context object, the connection ends when the window is destroyed.
    QObject::connect(ctx(), &StoreContext::didSave, window, [&saves] { ++saves; });
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::function<void()> mend;
    };
    PersistentStore* store = fx.app->persistentStoreCoordinator();
    // Two ways to fail: the write itself, and the read of the stored lines that placing depends
    // on. The count of 1000 lies far above the units to place, so saving unit by unit would fail
    // throughout as well.
    const std::vector<Case> cases = {
        {"the save fails", [store] { store->failNextSaves(1000, StoreError::kSaveFailed); },
         [store] { store->failNextSaves(0, StoreError::kSaveFailed); }},
        {"the stored lines cannot be read", [this] { breakTable(QStringLiteral("BoxContent")); },
         [this] { mendTable(QStringLiteral("BoxContent")); }},
    };
    const auto storedBefore = storedSnapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t alertsBefore = alerts.count();
        const QStringList soundsBefore = sounds.played();
        c.fail();
        // Everything left (8 units of two pack groups) into the last boxes.
        alerts.answer(kAlertFirstButton);
        withWindow(QString(), [&](OVScanBoxShip_Remaining& r) { r.cmdPlaceLastBoxClick(); });
        // Must come before the checks, because storedSnapshot and expectInvariants read the very
        // table the second case has renamed.
        c.mend();
        // The question, then one error for the request.
        ASSERT_EQ(alerts.count(), alertsBefore + 2);
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
        EXPECT_EQ(storedSnapshot(), storedBefore);
        // No unit was placed, so no beep was played for one.
        EXPECT_EQ(sounds.played(), soundsBefore);
        // The window counts what the store holds: no unit, no new box.
        EXPECT_EQ(productOf(kNorth, kTv)->Scanned, 1);
        EXPECT_EQ(productOf(kNorth, kBirds)->Scanned, 3);
        EXPECT_EQ(productOf(kSouth, kBirds)->Scanned, 1);
        // The same tiles as after opening. Both cases start from this state, so anything left over
        // from the first would show in the second.
        EXPECT_EQ(tilesOf(kNorth), (QList<qint64>{1, 2, 5, 0}));
        expectInvariants();
    }

    // With the store back, the same request is one save and stores every unit.
    saves = 0;
    alerts.answer(kAlertFirstButton);
    withWindow(QString(), [&](OVScanBoxShip_Remaining& r) { r.cmdPlaceLastBoxClick(); });
    // One save for all 13 units left, 3 + 5 + 2 in P-North and 3 in P-South, so the request is
    // stored as a whole or not at all.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(storedUnits(kNorth, kBirds, 5), 4);
    EXPECT_EQ(storedUnits(kNorth, kTv, 5), 5);
    EXPECT_EQ(storedUnits(kNorth, kLantern, 5), 2);
    EXPECT_EQ(storedUnits(kSouth, kBirds, 2), 4);
    expectInvariants();
}

TEST_F(Remaining, ARequestTheStoreRefusesLeavesTheSelectedBoxWhereItWasForTheNextScan) {
    storeFixture();
    OVScanBoxShip& w = open();
    // Opening the window selects P-North's highest box. The request below aims at box 1, so the
    // two can be told apart afterwards.
    ASSERT_EQ(group(kNorth)->getSelectedBox()->BoxNumber(), 5);
    PersistentStore* store = fx.app->persistentStoreCoordinator();
    store->failNextSaves(1000, StoreError::kSaveFailed);
    const size_t alertsBefore = alerts.count();
    withWindow(kNorth, [&](OVScanBoxShip_Remaining& r) {
        select(r, {1});
        QAction* boxOne = nullptr;
        // Builds the menu for the row just selected; the loop then picks its entry by the end of
        // the text, not by position.
        r.menuNeedsUpdate();
        for (QAction* item : r.myMenu->actions()) {
            if (item->text().endsWith(QLatin1String("Box #1"))) boxOne = item;
        }
        ASSERT_NE(boxOne, nullptr) << menuTexts(r).join(" | ").toStdString();
        r.handleMenuAction(boxOne);
    });
    store->failNextSaves(0, StoreError::kSaveFailed);
    // One error for the request; the rows and the selection stay as they were.
    ASSERT_EQ(alerts.count(), alertsBefore + 1);
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
    EXPECT_EQ(productOf(kNorth, kBirds)->Scanned, 3);
    EXPECT_EQ(group(kNorth)->getSelectedBox()->BoxNumber(), 5);
    // The mark on the tiles has to agree with the group's selected box: tile 5 alone carries it.
    for (const BoxItemDataPtr& tile : group(kNorth)->Boxes) EXPECT_EQ(tile->isSelected(), tile->BoxNumber() == 5);

    // The next scan lands in box 5, not in the request's box.
    scan(kTv);
    // The TV is planned in P-North only, so this scan asks for no pack group. Its unit in box 5
    // and none in box 1 show that the failed request left nothing behind to steer later scans.
    EXPECT_EQ(storedUnits(kNorth, kTv, 5), 1);
    EXPECT_EQ(storedUnits(kNorth, kTv, 1), 0);
    EXPECT_EQ(w.shipments().size(), 2);
    expectInvariants();
}
