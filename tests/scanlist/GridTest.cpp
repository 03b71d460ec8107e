// The scan-list grid: stored rows in order, the column layout across runs,
// the last-row selection, country-of-origin choices, shelf locations and
// the marketplace picture.
#include "MainScreenTestSupport.h"

#include "app/store/StoreTableModel.h"
#include "platform/Log.h"
#include "scanlist/ScanListTable.h"

#include <QComboBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>

#include <algorithm>

namespace {

// The width of a column, found by its identifier through the visual order.
int widthOf(OVScanListController& w, const QString& id) {
    // visibleColumnOrder() lists identifiers by visual position, while sectionSize() takes a
    // logical index, so the position goes through logicalIndex() first. Without that step a moved
    // column would report its neighbour's width.
    QHeaderView* header = w.findChild<ScanListTable*>("theTable")->horizontalHeader();
    const int visual = int(w.visibleColumnOrder().indexOf(id));
    // An identifier that is not in the visible order gives -1, which matches none of the expected
    // widths, so the caller's check fails with a plain value.
    return visual < 0 ? -1 : header->sectionSize(header->logicalIndex(visual));
}

}  // namespace

TEST_F(MainScreenTest, TheGridShowsTheStoredRowsInRowNumberOrder) {
    // Rows go in as 2, 1, 3, so neither insertion order nor its reverse can pass for row-number
    // order.
    addRow(2, {{"mSKU", "SKU-B"}, {"title", "Second"}});
    addRow(1, {{"mSKU", "SKU-A"}, {"title", "First"}});
    addRow(3, {{"mSKU", "SKU-C"}, {"title", "Third"}});
    saveStore();
    OVScanListController& w = openShown();
    ASSERT_EQ(w.findChild<ScanListTable*>("theTable")->model()->rowCount(), 3);
    const int skuColumn = 1;
    EXPECT_EQ(w.findChild<ScanListTable*>("theTable")->model()->headerData(skuColumn, Qt::Horizontal).toString(), "MSKU");
    QStringList skus;
    for (ScanListObject* row : w.productsToList()) skus << row->mSKU();
    EXPECT_EQ(skus, (QStringList{"SKU-A", "SKU-B", "SKU-C"}));
    EXPECT_EQ(w.findChild<ScanListTable*>("theTable")->model()->index(0, skuColumn).data().toString(), "SKU-A");
    EXPECT_EQ(w.findChild<ScanListTable*>("theTable")->property("identifier").toString(), "tbmain");
    // No row here is given a weight, so the total prints as 0.00, still with two decimals.
    EXPECT_EQ(w.findChild<QLabel*>("lblCount_Weight")->text(), "Count: 3   Weight: 0.00 LB");

    // A row added to the store appears, and the last row can be selected.
    addRow(4, {{"mSKU", "SKU-D"}});
    // The test calls neither saveStore() nor a reload after this insert, so the open grid has to
    // pick up the new row by itself. The count is asserted because the selection check below
    // depends on it.
    ASSERT_EQ(w.findChild<ScanListTable*>("theTable")->model()->rowCount(), 4);
    w.selectLastRow();
    const QModelIndexList selected = w.findChild<ScanListTable*>("theTable")->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    // Model rows count from zero: the last of four rows is row 3.
    EXPECT_EQ(selected.first().row(), 3);
}

TEST_F(MainScreenTest, SelectingTheLastRowOfAnEmptyGridDoesNothing) {
    OVScanListController& w = openShown();
    // With no rows, a last index worked out as count minus one would be -1. The call has to cope
    // with that and leave the selection empty.
    w.selectLastRow();
    EXPECT_TRUE(w.findChild<ScanListTable*>("theTable")->selectionModel()->selectedRows().isEmpty());
}

TEST_F(MainScreenTest, TheColumnLayoutRoundTripsThroughARestart) {
    OVScanListController& first = openShown();
    const QStringList initial = first.visibleColumnOrder();
    ASSERT_EQ(initial.first(), "colRowNo");
    QHeaderView* header = first.findChild<ScanListTable*>("theTable")->horizontalHeader();
    // The seller drags the price column to second place and widens the title.
    header->moveSection(header->visualIndex(int(initial.indexOf("colPrice"))), 1);
    header->resizeSection(int(initial.indexOf("colTitle")), 333);
    header->moveSection(header->visualIndex(int(initial.indexOf("colExpDate"))), 0);
    // Traced from the start order colRowNo, colsku, colTitle: moving the price to 1 gives
    // colRowNo, colPrice, colsku, colTitle, and moving the expiry date to 0 then pushes all of
    // these one place right.
    const QStringList arranged = first.visibleColumnOrder();
    ASSERT_EQ(arranged.mid(0, 3), (QStringList{"colExpDate", "colRowNo", "colPrice"}));
    // Closing the window is what writes the layout, so the setting can be read only after this
    // line.
    EXPECT_TRUE(first.close());

    const QString saved = setting("");
    // Each entry is identifier, colon and width with two decimals, in visual order. The title
    // carries the 333 set above; the columns that were only moved, or not touched, keep their
    // starting widths.
    EXPECT_TRUE(saved.startsWith("colExpDate:90.00;colRowNo:40.00;colPrice:70.00;colsku:150.00;colTitle:333.00;"))
        << saved.toStdString();
    // Semicolons separate entries and do not end them. A trailing one would make split() return an
    // extra empty entry, and the count below would be one too high.
    EXPECT_FALSE(saved.endsWith(";"));
    EXPECT_EQ(saved.split(';').size(), initial.size());

    OVScanListController& second = openShown();
    EXPECT_EQ(second.visibleColumnOrder(), arranged);
    EXPECT_EQ(widthOf(second, "colTitle"), 333);
    EXPECT_EQ(widthOf(second, "colPrice"), 70);
    // The restored window produces the same text again, so saving, restoring and saving once more
    // does not drift.
    EXPECT_EQ(second.columnLayoutText(), saved);
}

TEST_F(MainScreenTest, RestoringSkipsUnknownColumnsAndStopsAtAMalformedEntry) {
    struct Case {
        const char* name;
        const char* setting;
        // Positions are visual indexes after the restore, not places in the model.
        std::vector<std::pair<int, const char*>> positions;  // visual index, identifier
        std::vector<std::pair<const char*, int>> widths;
        bool logged;
    };
    // In the first case the unknown colGone still uses up its place: colsku is third in the text
    // and lands at visual index 2, not 1. Its width of 77.50 becomes 78, since sections have
    // whole-pixel widths. In the second case colsku has no colon, so the restore ends there:
    // colTitle has already moved and been resized to 210, while colPrice, after the bad entry,
    // keeps its starting 70 instead of 55.
    const std::vector<Case> cases = {
        {"an unknown column is skipped, the others still go to their places",
         "colTitle:200.00;colGone:99.00;colsku:77.50",
         {{0, "colTitle"}, {2, "colsku"}},
         {{"colTitle", 200}, {"colsku", 78}},
         false},
        {"a malformed entry stops the restore there",
         "colTitle:210.00;colsku;colPrice:55.00",
         {{0, "colTitle"}},
         {{"colTitle", 210}, {"colPrice", 70}},
         true},
        {"an empty setting leaves the window's layout", "", {{0, "colRowNo"}, {1, "colsku"}}, {{"colsku", 150}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log capture is shared by the cases. Without clearing it, the message from the
        // malformed case would still be found in the case after it.
        Log::clearCapture();
        // The setting has to be in place before the window opens, because the layout is restored
        // while it opens.
        store({{"", c.setting}});
        OVScanListController& w = openShown();
        const QStringList order = w.visibleColumnOrder();
        // value() returns an empty string for a position past the end, so a missing column fails
        // the comparison instead of stopping the run.
        for (const auto& [visual, id] : c.positions) EXPECT_EQ(order.value(visual), id);
        for (const auto& [id, width] : c.widths) EXPECT_EQ(widthOf(w, id), width) << id;
        EXPECT_EQ(Log::capturedContains("column entry without ':'"), c.logged);
        EXPECT_EQ(alerts.count(), 0u);  // logged without an alert
    }
}

TEST_F(MainScreenTest, ClosingAnotherWindowWritesNoLayout) {
    // The main screen stays open throughout, so the closes below are those of other windows while
    // it is present.
    OVScanListController& w = openShown();
    (void)w;
    QWidget other;
    // The identifier property decides whether a closing window saves the layout; the widget's
    // class plays no part, as the plain QWidget below shows.
    other.setProperty("identifier", "otherwindow");
    other.show();
    other.close();
    // This check must come before the second window closes, since that close writes the layout.
    EXPECT_FALSE(settings().contains(""));
    QWidget impostor;  // a window that calls itself the main screen is the main screen
    impostor.setProperty("identifier", "mainscreen");
    impostor.show();
    impostor.close();
    EXPECT_TRUE(settings().contains(""));
}

TEST_F(MainScreenTest, DroppingDraggedRowsLeavesTheListUnchanged) {
    addRow(1, {{"mSKU", "A"}});
    addRow(2, {{"mSKU", "B"}});
    // Saving here clears the pending inserts, so hasChanges() at the end can speak for the drop
    // alone.
    saveStore();
    OVScanListController& w = openShown();
    QMimeData data;
    data.setText("B");
    // A drop reaches the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(10, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.findChild<ScanListTable*>("theTable")->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(QPoint(10, 30), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.findChild<ScanListTable*>("theTable")->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(10, 30), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.findChild<ScanListTable*>("theTable")->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    QStringList skus;
    // Joining the SKU and the row number checks both at once: "A1", "B2" fails if the drop
    // reorders the list or renumbers its rows.
    for (ScanListObject* row : w.productsToList()) skus << row->mSKU() + QString::number(row->rowno());
    EXPECT_EQ(skus, (QStringList{"A1", "B2"}));
    EXPECT_FALSE(context()->hasChanges());
}

TEST_F(MainScreenTest, CountryOfOriginChoicesAreTheMarketplacesNamesSortedWithoutCase) {
    // The marketplace is stored before open(), because the choices must already be filled when
    // open() returns.
    store({{"marketplaceIndex", "AMAZON.DE"}});
    OVScanListController& w = open();
    const QStringList items = w.findChild<CountryOfOriginCell*>("cboCellCountryOfOrigin")->items();
    ASSERT_GT(items.size(), 100);
    EXPECT_EQ(w.findChild<CountryOfOriginCell*>("cboCellCountryOfOrigin")->numberOfVisibleItems(), 12);
    // is_sorted() needs a strict comparison, so this uses less-than and not less-or-equal. Two
    // names that differ only in case count as equal and may stand in either order.
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    }));
    EXPECT_TRUE(items.contains("Germany"));
    EXPECT_EQ(w.findChild<CountryOfOriginCell*>("cboCellCountryOfOrigin")->objectName(), "cboCellCountryOfOrigin");
    // A reload starts from an empty list.
    w.loadCountryOfOrigin();
    EXPECT_EQ(w.findChild<CountryOfOriginCell*>("cboCellCountryOfOrigin")->items(), items);
}

TEST_F(MainScreenTest, TheMarketplacePictureIsFoundByTheMarketplaceName) {
    for (const char* name : {"AMAZON.DE", "AMAZON.CO.UK", "AMAZON.COM"}) {
        SCOPED_TRACE(name);
        store({{"marketplaceIndex", name}});
        OVScanListController& w = open();
        EXPECT_FALSE(w.findChild<QLabel*>("picMarketplace")->pixmap().isNull());
        EXPECT_EQ(w.findChild<QLabel*>("lblMarketPlaceName")->text(), name);
    }
    store({{"marketplaceIndex", "AMAZON.SE"}});  // a marketplace without a picture
    OVScanListController& w = open();
    EXPECT_TRUE(w.findChild<QLabel*>("picMarketplace")->pixmap().isNull());
}

TEST_F(MainScreenTest, TicketControlsFollowTheTicketModesAndKeepTheChosenShelf) {
    // The shelves are inserted out of order, so finding A1 first in the box later shows that it is
    // sorted by code.
    for (const char* code : {"B2", "A1", "C3"}) {
        auto* shelf = context()->insertNewObject<ShelfLocation>();
        shelf->setCode(code);
    }
    saveStore();

    // Ticket printing off (the defaults).
    OVScanListController& w = open();
    // isHidden() reports the widget's own hidden state, so it works even if the window itself is
    // not on screen. A check on isVisible() would also be false for a control that is merely
    // waiting for its parent to be shown. The casts give the list one common element type.
    for (QWidget* c : {static_cast<QWidget*>(w.findChild<QLabel*>("lblShelfLocation")), static_cast<QWidget*>(w.findChild<QComboBox*>("cboShelfLocation")),
                       static_cast<QWidget*>(w.findChild<QPushButton*>("cmdPrintTicket")), static_cast<QWidget*>(w.findChild<QPushButton*>("cmdMFInventory"))}) {
        EXPECT_TRUE(c->isHidden()) << c->objectName().toStdString();
    }
    EXPECT_EQ(w.getSelectedLocation(), nullptr);

    // Simple mode: the prefix beside the label, or "?" without one.
    store({{"TKIsPrintTicketLabel", "1"}, {"TKPrefix", ""}});
    // The test calls this after each change of settings, to bring the controls in line with the
    // stored ticket mode.
    w.controlPrintTicketStatus();
    EXPECT_EQ(w.findChild<QLabel*>("lblShelfLocation")->text(), "Shelf Location: ?");
    EXPECT_FALSE(w.findChild<QLabel*>("lblShelfLocation")->isHidden());
    EXPECT_FALSE(w.findChild<QPushButton*>("cmdPrintTicket")->isHidden());
    EXPECT_TRUE(w.findChild<QComboBox*>("cboShelfLocation")->isHidden());
    EXPECT_TRUE(w.findChild<QPushButton*>("cmdMFInventory")->isHidden());
    store({{"TKPrefix", "BX"}});
    w.controlPrintTicketStatus();
    EXPECT_EQ(w.findChild<QLabel*>("lblShelfLocation")->text(), "Shelf Location: BX");

    // Advanced mode: the shelves by code; the choice survives a refresh.
    store({{"MF_UseMFTicket", "1"}});
    w.controlPrintTicketStatus();
    // The prefix BX set for simple mode is no longer in the label, as the shelf is now picked in
    // the box beside it.
    EXPECT_EQ(w.findChild<QLabel*>("lblShelfLocation")->text(), "Shelf Location:");
    ASSERT_EQ(w.findChild<QComboBox*>("cboShelfLocation")->count(), 3);
    EXPECT_EQ(w.findChild<QComboBox*>("cboShelfLocation")->itemText(0), "A1");
    // The first shelf is selected as soon as the box is filled, so advanced mode has a location
    // before the user picks one.
    ASSERT_NE(w.getSelectedLocation(), nullptr);
    EXPECT_EQ(w.getSelectedLocation()->code(), "A1");
    // Index 2 of A1, B2, C3 is C3. It differs from the preselected A1, so a refresh that fell back
    // to the first entry would show up below.
    w.findChild<QComboBox*>("cboShelfLocation")->setCurrentIndex(2);
    w.controlPrintTicketStatus();
    ASSERT_NE(w.getSelectedLocation(), nullptr);
    EXPECT_EQ(w.getSelectedLocation()->code(), "C3");
    EXPECT_FALSE(w.findChild<QPushButton*>("cmdMFInventory")->isHidden());
    // Print Ticket is served here; the MF menu's warehouse windows have not landed.
    EXPECT_TRUE(w.findChild<QPushButton*>("cmdPrintTicket")->isEnabled());
    EXPECT_FALSE(w.findChild<QPushButton*>("cmdMFInventory")->isEnabled());
}

TEST_F(MainScreenTest, TheSupplierColumnsDropDownIsWidened) {
    OVScanListController& w = openShown();
    // colNote is the control case: the same box with another identifier must keep its list width.
    for (const char* id : {"colSupplier", "colNote"}) {
        SCOPED_TRACE(id);
        QComboBox combo(&w);
        combo.setProperty("identifier", id);
        combo.addItems({"Supplier one", "Two"});
        combo.setGeometry(10, 10, 80, 24);
        combo.show();
        combo.showPopup();
        // The list lives in a popup window of its own, and view()->window() reaches it. Its width
        // is taken after showPopup() and before the call under test, so `before` is the untouched
        // width.
        QWidget* list = combo.view()->window();
        const int before = list->width();
        w.comboBoxWillPopUp(&combo);
        // Pending events run before the width is read, so a resize left to the event loop has
        // taken effect by then.
        QCoreApplication::processEvents();
        EXPECT_EQ(list->width(), QString(id) == "colSupplier" ? 300 : before);
        combo.hidePopup();
    }
}
