// The packing records alone: tile placement, lookups and sums.
#include "boxpacking/ScanBoxShip_PrintBoxIDOption.h"
#include "boxpacking/records/ShipmentRowData.h"

#include <QRadioButton>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Fills Boxes directly instead of through addBox(), so a starting list holds exactly the given
// numbers in the given order and does not depend on the placement rules under test. Number 0
// stands for the add tile.
ShipmentRowData tilesFrom(const QList<qint64>& numbers) {
    ShipmentRowData row;
    for (qint64 n : numbers) {
        auto tile = std::make_shared<BoxItemData>();
        tile->initData_isSelected_productCount(n, false, 0);
        row.Boxes.append(tile);
    }
    return row;
}

// Keeps the list order, so comparing the result checks each tile's position as well as its
// presence.
QList<qint64> numbersOf(const ShipmentRowData& row) {
    QList<qint64> out;
    for (const BoxItemDataPtr& tile : row.Boxes) out << tile->BoxNumber();
    return out;
}

}  // namespace

TEST(PackingRecords, TilePlacementAndLookupsAsOneTable) {
    struct Case {
        const char* name;
        QList<qint64> before;
        std::function<void(ShipmentRowData&)> act;
        QList<qint64> after;
    };
    // A new box goes before the first higher number, and the add tile, though numbered 0, stays
    // last: 4 put into 2, 7, 0 gives 2, 4, 7, 0. addBox() without a number takes the highest
    // number plus one.
    const std::vector<Case> cases = {
        {"box 5 after 2", {1, 2, 0}, [](ShipmentRowData& r) { r.addBox(5); }, {1, 2, 5, 0}},
        {"box 1 before a higher box", {3, 0}, [](ShipmentRowData& r) { r.addBox(1); }, {1, 3, 0}},
        {"box 3 before the add tile", {0}, [](ShipmentRowData& r) { r.addBox(3); }, {3, 0}},
        {"box 4 between 2 and 7", {2, 7, 0}, [](ShipmentRowData& r) { r.addBox(4); }, {2, 4, 7, 0}},
        {"next box without an add tile", {2}, [](ShipmentRowData& r) { r.addBox(); }, {2, 3}},
        {"box 0 at the end", {1, 2}, [](ShipmentRowData& r) { r.addBox(0); }, {1, 2, 0}},
        {"box 1 into an empty list", {}, [](ShipmentRowData& r) { r.addBox(1); }, {1}},
        {"box 4 into an empty list", {}, [](ShipmentRowData& r) { r.addBox(4); }, {4}},
        {"next box after only the add tile", {0}, [](ShipmentRowData& r) { r.addBox(); }, {1, 0}},
        {"delete 2 of 1, 2, 3; the next is 4", {1, 2, 3, 0},
         [](ShipmentRowData& r) {
             // The next number follows the highest box left, not the count: 1 and 3 remain, so the
             // new box is 4. Counting two boxes and adding one would give a second box 3.
             r.deleteBox(2);
             r.addBox();
         },
         {1, 3, 4, 0}},
        {"delete a box that is not there", {1, 0}, [](ShipmentRowData& r) { r.deleteBox(7); }, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own row and tiles, because act changes them in place.
        ShipmentRowData row = tilesFrom(c.before);
        c.act(row);
        EXPECT_EQ(numbersOf(row), c.after);
    }

    ShipmentRowData empty;
    EXPECT_EQ(empty.getBoxIndex(3), 0);  // absent or empty list: 0, not -1
    EXPECT_EQ(empty.totalBox(), 0);
    EXPECT_EQ(empty.maxBox(), 0);
    ShipmentRowData some = tilesFrom({1, 0});
    // Once the list has tiles, a missing number gives -1. An index of 0 is therefore ambiguous: it
    // is either the first tile or an empty list.
    EXPECT_EQ(some.getBoxIndex(3), -1);
    EXPECT_EQ(some.getBoxIndex(0), 1);
    ShipmentRowData onlyAdd = tilesFrom({0});
    // The add tile is neither counted as a box nor raises the maximum.
    EXPECT_EQ(onlyAdd.totalBox(), 0);
    EXPECT_EQ(onlyAdd.maxBox(), 0);
    // Selecting 0 does mark the tile itself, so a caller can get null from getSelectedBox() right
    // after a selection.
    onlyAdd.selectBox(0);
    EXPECT_TRUE(onlyAdd.Boxes.first()->isSelected());
    EXPECT_EQ(onlyAdd.getSelectedBox(), nullptr);  // the add tile is never the selected box
}

TEST(PackingRecords, SumsUsePlannedUnits) {
    ShipmentRowData row;
    EXPECT_EQ(row.Units(), 0);
    EXPECT_EQ(row.Scanned(), 0);
    EXPECT_EQ(row.totalSKU(), 0);
    EXPECT_FLOAT_EQ(row.totalWeight(), 0.0f);
    auto a = std::make_shared<ShipmentItem>();
    a->weight = 0.5f;
    a->Quantity = 3;
    a->Scanned = 1;
    auto b = std::make_shared<ShipmentItem>();
    b->weight = 1.25f;
    b->Quantity = 2;
    row.Items = {a, b};
    // Weight goes by Quantity, not Scanned: 3 x 0.5 + 2 x 1.25 = 4.0. By scanned units it would be
    // 0.5.
    EXPECT_FLOAT_EQ(row.totalWeight(), 4.0f);
    EXPECT_EQ(row.Units(), 5);
    // Nothing sets Scanned on b, so this sum also relies on that field starting at 0.
    EXPECT_EQ(row.Scanned(), 1);
    // Shared, never copied: a second list holds the same records.
    QList<ShipmentItemPtr> copy = row.Items;
    // The non-const first() detaches the copied list, but its pointer still leads to the same
    // record, so the row's sum becomes 3 + 0.
    copy.first()->Scanned = 3;
    EXPECT_EQ(row.Scanned(), 3);
}

TEST(PackingRecords, TitleBlock) {
    ShipmentItem line;
    line.ASIN = QStringLiteral("B0SBX00001");
    line.FNSKU = QStringLiteral("X00SBXT001");
    // Without a Name the text begins at the ASIN, with no empty bold part or line break before it.
    EXPECT_TRUE(line.buildFullNameBold().startsWith(QStringLiteral("ASIN: B0SBX00001")));
    // The title is built as HTML, so the angle brackets and the quote in a name have to come out
    // escaped or they would be read as markup.
    line.Name = QStringLiteral("TV <32\">");
    line.Condition = QStringLiteral("NewItem");
    EXPECT_EQ(line.buildFullNameBold(),
              QStringLiteral("<b>TV &lt;32&quot;&gt;</b><br>ASIN: B0SBX00001<br>FNSKU: X00SBXT001 - Condition: NewItem"));
}

TEST(PackingRecords, BoxIdChoiceDialog) {
    struct Case {
        const char* name;
        std::function<void(ScanBoxShip_PrintBoxIDOption&)> act;
        // Expected selectedOption: 0 for the selected box, 1 for all boxes, -1 when the dialog is
        // cancelled or closed.
        qint64 result;
    };
    const std::vector<Case> cases = {
        {"OK untouched", [](ScanBoxShip_PrintBoxIDOption& d) { d.cmdOKClick(); }, 0},
        {"all, then selected, then OK",
         [](ScanBoxShip_PrintBoxIDOption& d) {
             d.optAllBox->click();
             // The later click has to undo the earlier one, so OK gives 0 and not 1.
             d.optSelectedBox->click();
             d.cmdOKClick();
         },
         0},
        {"all boxes", [](ScanBoxShip_PrintBoxIDOption& d) {
             d.optAllBox->click();
             d.cmdOKClick();
         }, 1},
        {"cancel", [](ScanBoxShip_PrintBoxIDOption& d) {
             // Choosing all boxes first shows that cancelling discards the choice: the result is
             // -1, not 1.
             d.optAllBox->click();
             d.cmdCancelClick();
         }, -1},
        {"title-bar close", [](ScanBoxShip_PrintBoxIDOption& d) { d.close(); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanBoxShip_PrintBoxIDOption dialog;
        dialog.SelectedBoxNo = 3;
        dialog.TotalBox = 5;
        dialog.ShipmentNo = QStringLiteral("P-North");
        // Unlike exec(), show() returns at once, so the test can read the captions and click the
        // buttons itself.
        dialog.show();
        EXPECT_EQ(dialog.lblHeader->text(), QStringLiteral("Print Box ID for 'P-North'"));
        EXPECT_EQ(dialog.optSelectedBox->text(), QStringLiteral("Print Box ID for box#3"));
        EXPECT_EQ(dialog.optAllBox->text(), QStringLiteral("Print Box ID all boxes (#5 boxes)"));
        c.act(dialog);
        // The dialog is a local object, so its result can still be read after it has closed.
        EXPECT_EQ(dialog.selectedOption, c.result);
    }
}
