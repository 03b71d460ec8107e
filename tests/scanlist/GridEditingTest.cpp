// Editing the scan list in place: cells opened through the grid, typed and
// committed over the real store; the refusals on replenishment rows, the
// recalculation by column, the editing flag and the periodic saves, the SKU
// sequence field, the two delete commands with their questions, renumbering,
// tickets and the add-barcode button.
#include "MainScreenTestSupport.h"
#include "GridCellSupport.h"

#include "app/Utilities.h"
#include "app/store/ChildContextSave.h"
#include "app/store/PersistentStore.h"
#include "app/store/StoreTableModel.h"
#include "catalog/MinMaxConfig.h"
#include "platform/CommandHandlers.h"
#include "platform/Log.h"
#include "mftickets/PrintTicketUtils.h"
#include "scanlist/ScanListColumns.h"
#include "scanlist/ScanListTable.h"
#include "scanlist/ScanRoad.h"
#include "support/StoreWritesRefused.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <functional>

namespace {

constexpr long long kYes = 1000;
constexpr long long kNo = 1001;

QStringList valuesOf(OVScanListController& w, const char* key) {
    QStringList out;
    for (ScanListObject* row : w.productsToList()) out << row->value(QString::fromLatin1(key)).toString();
    return out;
}

}  // namespace

class GridEditingTest : public MainScreenTest {
protected:
    void SetUp() override {
        MainScreenTest::SetUp();
        ScanRoadWaits::set(0, 0);
        // Each case starts from an empty list, also when cases share a process.
        for (ScanListObject* row : context()->fetchObjects<ScanListObject>(FetchRequest())) context()->deleteObject(row);
        saveStore();
        Log::startCapture();
        Log::clearCapture();
    }
    void TearDown() override {
        MainScreenTest::TearDown();
        ScanRoadWaits::reset();
    }

    // Six rows "A".."F" numbered 1 to 6.
    void addSixRows() {
        const char* skus[] = {"A", "B", "C", "D", "E", "F"};
        for (quint32 i = 0; i < 6; ++i) addRow(i + 1, {{"mSKU", skus[i]}, {"quantity", "1"}});
        saveStore();
    }
    void select(OVScanListController& w, std::initializer_list<int> rows) {
        w.findChild<ScanListTable*>("theTable")->clearSelection();
        for (int row : rows) {
            w.findChild<ScanListTable*>("theTable")->selectionModel()->select(w.findChild<ScanListTable*>("theTable")->model()->index(row, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    bool editing() const { return AppState::shared().isGridEditing(); }
};

// ---------------------------------------------------------------- the start of an edit

TEST_F(GridEditingTest, IdentityCellsOfReplenishmentRowsRefuseEditingAndNewRowsAreEditable) {
    ScanListObject* replenishment = addRow(1, {{"mSKU", "REP-1"}, {"productID", "B0REP00001"}, {"yourid", "ID-R"},
                                               {"fnsku", "X0REP00001"}, {"priceTotal", "10.00"}});
    replenishment->setIsreplist(true);
    addRow(2, {{"mSKU", "NEW-1"}, {"productID", "B0NEW00001"}, {"yourid", "ID-N"}, {"fnsku", "X0NEW00001"}});
    saveStore();
    OVScanListController& w = openShown();
    ASSERT_EQ(w.findChild<ScanListTable*>("theTable")->model()->rowCount(), 2);

    struct Case {
        const char* column;
        const char* key;
        const char* replenishmentValue;
    };
    const Case cases[] = {{"colsku", "mSKU", "REP-1"},
                          {"colProductId", "productID", "B0REP00001"},
                          {"colId", "yourid", "ID-R"},
                          {"colfnsku", "fnsku", "X0REP00001"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // The replenishment row: the editor closes at once, the flag stays clear.
        const QModelIndex refused = cell(w, 0, c.column);
        w.findChild<ScanListTable*>("theTable")->setCurrentIndex(refused);
        QTest::keyClick(w.findChild<ScanListTable*>("theTable"), Qt::Key_F2);
        EXPECT_FALSE(w.findChild<ScanListTable*>("theTable")->isEditingCell());
        EXPECT_FALSE(editing());
        EXPECT_TRUE(OVScanListController::isOkToSubmitChanges());
        EXPECT_EQ(gridEditor(w), nullptr);
        ASSERT_TRUE(waitForCell([&] { return w.findChild<ScanListTable*>("theTable")->viewport()->findChildren<QLineEdit*>().isEmpty(); }));
        EXPECT_EQ(refused.data().toString(), c.replenishmentValue);

        // The new-listing row: editable, saved when the edit ends.
        const QString typed = QStringLiteral("typed-") + c.key;
        ASSERT_TRUE(typeIntoCell(w, 1, c.column, typed));
        EXPECT_EQ(w.productsToList().at(1)->value(QString::fromLatin1(c.key)).toString(), typed);
        EXPECT_FALSE(context()->hasChanges());
        EXPECT_FALSE(editing());
    }

    // Other cells of a replenishment row are editable.
    ASSERT_TRUE(typeIntoCell(w, 0, "colPrice", "12.50"));
    EXPECT_EQ(w.productsToList().at(0)->priceTotal(), "12.50");
    // The row number is the list's own.
    w.findChild<ScanListTable*>("theTable")->setCurrentIndex(cell(w, 0, "colRowNo"));
    QTest::keyClick(w.findChild<ScanListTable*>("theTable"), Qt::Key_F2);
    EXPECT_FALSE(w.findChild<ScanListTable*>("theTable")->isEditingCell());
    EXPECT_TRUE(alerts.shown().empty());
}

TEST_F(GridEditingTest, DoubleClickAndReturnOpenACellAndTheFlagHoldsWhileItIsOpen) {
    addRow(1, {{"mSKU", "A"}, {"title", "First"}});
    saveStore();
    OVScanListController& w = openShown();
    const QModelIndex title = cell(w, 0, "colTitle");

    const QPoint at = w.findChild<ScanListTable*>("theTable")->visualRect(title).center();
    QTest::mousePress(w.findChild<ScanListTable*>("theTable")->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(w.findChild<ScanListTable*>("theTable")->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w.findChild<ScanListTable*>("theTable")->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(w.findChild<ScanListTable*>("theTable")->isEditingCell());
    EXPECT_EQ(w.findChild<ScanListTable*>("theTable")->editedRow(), 0);
    EXPECT_EQ(w.findChild<ScanListTable*>("theTable")->editedColumn(), columnOf("colTitle"));
    EXPECT_TRUE(editing());
    EXPECT_FALSE(OVScanListController::isOkToSubmitChanges());
    // Escape leaves the cell as it was and ends the edit.
    QLineEdit* editor = gridEditor(w);
    ASSERT_NE(editor, nullptr);
    editor->setText("discarded");
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_TRUE(waitForCell([&] { return !w.findChild<ScanListTable*>("theTable")->isEditingCell(); }));
    EXPECT_FALSE(editing());
    EXPECT_EQ(title.data().toString(), "First");
    EXPECT_EQ(w.findChild<ScanListTable*>("theTable")->editedRow(), -1);
    EXPECT_EQ(w.findChild<ScanListTable*>("theTable")->editedColumn(), -1);

    // Return on the current cell opens it too.
    w.findChild<ScanListTable*>("theTable")->setCurrentIndex(title);
    QTest::keyClick(w.findChild<ScanListTable*>("theTable"), Qt::Key_Return);
    ASSERT_TRUE(w.findChild<ScanListTable*>("theTable")->isEditingCell());
    EXPECT_TRUE(editing());
    gridEditor(w)->setText("Renamed");
    QTest::keyClick(gridEditor(w), Qt::Key_Return);
    ASSERT_TRUE(waitForCell([&] { return !w.findChild<ScanListTable*>("theTable")->isEditingCell(); }));
    EXPECT_FALSE(editing());
    EXPECT_EQ(w.productsToList().at(0)->title(), "Renamed");
    EXPECT_FALSE(context()->hasChanges());

    // Tab ends the edit (stored and saved) before the next cell opens.
    w.findChild<ScanListTable*>("theTable")->setCurrentIndex(title);
    QTest::keyClick(w.findChild<ScanListTable*>("theTable"), Qt::Key_F2);
    ASSERT_NE(gridEditor(w), nullptr);
    gridEditor(w)->setText("Tabbed");
    QTest::keyClick(gridEditor(w), Qt::Key_Tab);
    ASSERT_TRUE(w.findChild<ScanListTable*>("theTable")->isEditingCell());
    EXPECT_EQ(w.findChild<ScanListTable*>("theTable")->editedColumn(), columnOf("colCPU"));
    EXPECT_TRUE(editing());
    EXPECT_EQ(title.data().toString(), "Tabbed");
    EXPECT_FALSE(context()->hasChanges());
    QTest::keyClick(gridEditor(w), Qt::Key_Escape);
    ASSERT_TRUE(waitForCell([&] { return !w.findChild<ScanListTable*>("theTable")->isEditingCell(); }));
    EXPECT_FALSE(editing());
}

// ---------------------------------------------------------------- the end of an edit

TEST_F(GridEditingTest, TheEndOfAnEditRecalculatesByColumn) {
    addRow(1, {{"mSKU", "A"},
               {"priceTotal", "20.00"},
               {"pricePerUnit", "5.00"},
               {"fee", "3.00"},
               {"fbafee", "3.00"},
               {"markup", "0.00"},
               {"quantity", "2"},
               {"profit", "1.00"},
               {"min", "1.00"},
               {"max", "2.00"}},
           1.5f);
    saveStore();
    OVScanListController& w = openShown();
    // Minimum: cost plus the FBA fee plus 2; maximum: the list price plus 20 %.
    w.mMinPriceMode = MinMaxConfig{QStringLiteral("Buy Cost + FBA Fees"), 0, 2.0f, 0.5f};
    w.mMaxPriceMode = MinMaxConfig{QStringLiteral("Your Price"), 1, 20.0f, 99.0f};

    struct Case {
        const char* column;
        const char* typed;
        const char* profit;
        const char* min;
        const char* max;
        const char* countAndWeight;  // nullptr: not refreshed
    };
    const Case cases[] = {
        // The profit cell keeps what was typed.
        {"colprofit", "7.77", "7.77", "1.00", "2.00", "Count: 1   Weight: 3.00 LB"},
        // The quantity recalculates the profit (to the same figure) and the weight.
        {"colQty", "3", "12.00", "1.00", "2.00", "Count: 1   Weight: 4.50 LB"},
        {"colfee", "4", "11.00", "1.00", "2.00", "Count: 1   Weight: 3.00 LB"},
        {"colmarkup", "1.5", "13.50", "1.00", "2.00", "Count: 1   Weight: 3.00 LB"},
        // The list price and the cost recompute the bounds before the profit.
        {"colPrice", "30", "22.00", "10.00", "36.00", "Count: 1   Weight: 3.00 LB"},
        {"colCPU", "6", "11.00", "11.00", "24.00", "Count: 1   Weight: 3.00 LB"},
        // Any other column is only saved.
        {"colNote", "a note", "1.00", "1.00", "2.00", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        ScanListObject* row = w.productsToList().at(0);
        row->setPriceTotal("20.00");
        row->setPricePerUnit("5.00");
        row->setFee("3.00");
        row->setMarkup("0.00");
        row->setQuantity("2");
        row->setProfit("1.00");
        row->setMin("1.00");
        row->setMax("2.00");
        saveStore();
        w.findChild<QLabel*>("lblCount_Weight")->clear();
        w.findChild<QLabel*>("txtSumTotalProfit")->clear();

        ASSERT_TRUE(typeIntoCell(w, 0, c.column, QString::fromLatin1(c.typed)));
        EXPECT_EQ(row->profit(), c.profit);
        EXPECT_EQ(row->min(), c.min);
        EXPECT_EQ(row->max(), c.max);
        if (c.countAndWeight) {
            EXPECT_EQ(w.findChild<QLabel*>("lblCount_Weight")->text(), c.countAndWeight);
            EXPECT_FALSE(w.findChild<QLabel*>("txtSumTotalProfit")->text().isEmpty());
        } else {
            EXPECT_TRUE(w.findChild<QLabel*>("lblCount_Weight")->text().isEmpty());
        }
        EXPECT_FALSE(context()->hasChanges());
        EXPECT_FALSE(editing());
    }
    EXPECT_EQ(w.productsToList().at(0)->note(), "a note");
    EXPECT_TRUE(alerts.shown().empty());
}

// A quantity typed into the grid is a count: a whole number within what a
// row takes, or refused with a message and the row keeps its quantity (a
// code scanned into the cell included).
TEST_F(GridEditingTest, AQuantityTypedIntoTheGridIsReadWithinItsBound) {
    addRow(1, {{"mSKU", "A"}, {"priceTotal", "20.00"}, {"quantity", "2"}});
    saveStore();
    OVScanListController& w = openShown();
    struct Case {
        const char* typed;
        const char* message;  // "" when taken
        const char* quantity;
    };
    const Case cases[] = {
        {"12345678901234567890", "The quantity cannot be more than 2147483647", "2"},
        {"2147483648", "The quantity cannot be more than 2147483647", "2"},
        {"3 boxes", "The quantity must be a whole number", "2"},
        {"-1", "The quantity cannot be below 0", "2"},
        {"2147483647", "", "2147483647"},
        {"4", "", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const size_t before = alerts.shown().size();
        ASSERT_TRUE(typeIntoCell(w, 0, "colQty", QString::fromLatin1(c.typed)));
        if (*c.message) {
            ASSERT_EQ(alerts.shown().size(), before + 1);
            EXPECT_EQ(alerts.shown().back().request.message, QLatin1String(c.message));
        } else {
            EXPECT_EQ(alerts.shown().size(), before);
        }
        EXPECT_EQ(w.productsToList().at(0)->quantity(), QLatin1String(c.quantity));
        EXPECT_FALSE(editing());
    }
}

// SQLite refuses the edit's saves: the failure is shown once (not only
// logged), and the value stays in the grid for the next save.
TEST_F(GridEditingTest, AFailedSaveAfterAnEditIsShownAndTheValueStays) {
    addRow(1, {{"mSKU", "A"}, {"priceTotal", "20.00"}});
    saveStore();
    OVScanListController& w = openShown();
    {
        // The recalculation's own save and the closing save both fail.
        const StoreWritesRefused refused(QStringLiteral("ScanListObject"));
        ASSERT_TRUE(typeIntoCell(w, 0, "colPrice", "25.00"));
    }
    EXPECT_EQ(w.productsToList().at(0)->priceTotal(), "25.00");
    EXPECT_TRUE(context()->hasChanges());
    EXPECT_FALSE(editing());
    EXPECT_EQ(Log::captured().filter("Save error after editing: ").size(), 1);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, "Error");

    // The next edit's save takes the earlier change with it.
    ASSERT_TRUE(typeIntoCell(w, 0, "colNote", "n"));
    EXPECT_FALSE(context()->hasChanges());
}

TEST_F(GridEditingTest, TheEditingFlagHoldsBackThePeriodicSavesUntilTheEditEnds) {
    addRow(1, {{"mSKU", "A"}});
    addRow(2, {{"mSKU", "B"}});
    saveStore();
    OVScanListController& w = openShown();

    w.findChild<ScanListTable*>("theTable")->setCurrentIndex(cell(w, 0, "colNote"));
    QTest::keyClick(w.findChild<ScanListTable*>("theTable"), Qt::Key_F2);
    ASSERT_TRUE(w.findChild<ScanListTable*>("theTable")->isEditingCell());
    ASSERT_FALSE(OVScanListController::isOkToSubmitChanges());

    // A periodic job changes the other row in its own context meanwhile.
    std::unique_ptr<StoreContext> child = context()->newChildContext();
    QList<ScanListObject*> rows = child->fetchObjects<ScanListObject>(FetchRequest(QStringLiteral("ScanListObject")));
    ASSERT_EQ(rows.size(), 2);
    for (ScanListObject* row : rows) {
        if (row->mSKU() == "B") row->setNote("from the job");
    }
    const ChildContextSave::Result held = ChildContextSave::run(*child, ChildContextSave::MainSave::UnlessGridEditing);
    EXPECT_TRUE(held.childSaved);
    EXPECT_FALSE(held.mainSaved);
    EXPECT_TRUE(context()->hasChanges());

    // Ending the edit saves both.
    gridEditor(w)->setText("typed");
    QTest::keyClick(gridEditor(w), Qt::Key_Return);
    ASSERT_TRUE(waitForCell([&] { return !w.findChild<ScanListTable*>("theTable")->isEditingCell(); }));
    EXPECT_TRUE(OVScanListController::isOkToSubmitChanges());
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_EQ(valuesOf(w, "note"), (QStringList{"typed", "from the job"}));
}

TEST_F(GridEditingTest, AnEditWhoseRowGoesAwayStillEndsAndASaveCommitsAnOpenEdit) {
    addRow(1, {{"mSKU", "A"}});
    addRow(2, {{"mSKU", "B"}});
    saveStore();
    OVScanListController& w = openShown();

    // The row under the editor is deleted: the edit ends, the flag clears.
    w.findChild<ScanListTable*>("theTable")->setCurrentIndex(cell(w, 1, "colNote"));
    QTest::keyClick(w.findChild<ScanListTable*>("theTable"), Qt::Key_F2);
    ASSERT_TRUE(editing());
    context()->deleteObject(w.productsToList().at(1));
    ASSERT_TRUE(waitForCell([&] { return !w.findChild<ScanListTable*>("theTable")->isEditingCell(); }));
    EXPECT_FALSE(editing());
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_EQ(valuesOf(w, "mSKU"), QStringList{"A"});

    // Saving from the menu stores what the open editor holds.
    w.findChild<ScanListTable*>("theTable")->setCurrentIndex(cell(w, 0, "colNote"));
    QTest::keyClick(w.findChild<ScanListTable*>("theTable"), Qt::Key_F2);
    ASSERT_TRUE(editing());
    gridEditor(w)->setText("kept by the save");
    app.saveAction();
    EXPECT_FALSE(w.findChild<ScanListTable*>("theTable")->isEditingCell());
    EXPECT_FALSE(editing());
    EXPECT_EQ(w.productsToList().at(0)->note(), "kept by the save");
    EXPECT_FALSE(context()->hasChanges());
}

// ---------------------------------------------------------------- other senders

TEST_F(GridEditingTest, TheSkuSequenceFieldStoresItsLeadingWholeNumber) {
    OVScanListController& w = open();
    QWidget other;  // a window of its own, as the preferences are
    auto* field = new QLineEdit(&other);
    field->setProperty("identifier", "SKUSequence");

    struct Case {
        const char* typed;
        int stored;
    };
    const Case cases[] = {{"1,250.", 1250}, {"abc", 0}, {"  42 apples", 42}, {"1.234.567", 1234567},
                          {"+17", 17},      {"-3", -3}, {"", 0},             {"99999999999", 2147483647}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        settings().setValue("skuNumber", 777);
        field->setText(QString::fromLatin1(c.typed));
        ASSERT_TRUE(CommandHandlers::trigger(QString::fromLatin1(ScanListTable::kDidEndEditing), field));
        EXPECT_EQ(field->text(), QString::number(c.stored));
        EXPECT_EQ(settings().integerValue("skuNumber"), c.stored);
        // Flushed to the file at once.
        QFile file(settings().fileName());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("skuNumber=" + QByteArray::number(c.stored)));
    }
    EXPECT_EQ(OVScanListController::skuSequenceNumber("7,5"), 75);
    EXPECT_FALSE(editing());
    (void)w;
}

TEST_F(GridEditingTest, FieldsAndTablesOfOtherWindowsHaveNoEffect) {
    addRow(1, {{"mSKU", "A"}, {"priceTotal", "20.00"}, {"profit", "1.00"}});
    saveStore();
    OVScanListController& w = openShown();
    settings().setValue("skuNumber", 5);

    QWidget other;
    auto* plain = new QLineEdit(&other);
    plain->setText("123");
    auto* named = new QLineEdit(&other);
    named->setProperty("identifier", "colPrice");
    named->setText("456");
    // A table of another window that calls itself "tbmain" is not the grid.
    auto* table = new QTableView(&other);
    table->setProperty("identifier", "tbmain");

    for (QWidget* sender : std::initializer_list<QWidget*>{plain, named, table, nullptr}) {
        w.textDidBeginEditing(sender);
        EXPECT_FALSE(editing());
        AppState::shared().setIsGridEditing(true);
        w.editingDidEnd(sender);
        EXPECT_TRUE(editing());  // only the grid's end clears it
        AppState::shared().setIsGridEditing(false);
    }
    EXPECT_EQ(settings().integerValue("skuNumber"), 5);
    EXPECT_EQ(plain->text(), "123");
    EXPECT_EQ(w.productsToList().at(0)->profit(), "1.00");
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_TRUE(alerts.shown().empty());
}

TEST_F(GridEditingTest, TheEndOfAnEditInASupplierCellGoesToTheSupplierList) {
    OVScanListController& w = openShown();
    w.AddNewSupplierClicked();
    w.AddNewSupplierClicked();
    ASSERT_TRUE(w.suppliers && w.suppliers->size() == 2);
    w.findChild<QPushButton*>("cmdEditSuppliers")->click();
    ASSERT_TRUE(w.findChild<QDockWidget*>("supplierPane")->isVisible());

    QAbstractItemModel* model = w.tbSupplierTable->model();
    w.tbSupplierTable->edit(model->index(1, 1));
    auto* editor = w.tbSupplierTable->findChild<QLineEdit*>("suppliercode");
    ASSERT_NE(editor, nullptr);
    editor->setText("ZZ");
    w.editingDidEnd(editor);
    EXPECT_EQ(w.suppliers->at(1).suppliercode, "ZZ");
    EXPECT_TRUE(w.suppliers->at(0).suppliercode.isEmpty());
    QFile file(Utilities::getSupplierFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().endsWith("\tZZ"));
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_TRUE(waitForCell([&] { return w.tbSupplierTable->findChild<QLineEdit*>("suppliercode") == nullptr; }));
    EXPECT_FALSE(editing());
}

// ---------------------------------------------------------------- deleting rows

TEST_F(GridEditingTest, DeletingRowsTwoAndFourOfSixRenumbersTheRest) {
    addSixRows();
    OVScanListController& w = openShown();
    ASSERT_TRUE(w.findChild<QPushButton*>("cmdDeleteRow")->isEnabled());

    // Nothing selected: no question, nothing deleted.
    w.findChild<ScanListTable*>("theTable")->clearSelection();
    w.findChild<QPushButton*>("cmdDeleteRow")->click();
    EXPECT_TRUE(alerts.shown().empty());

    // "NO" changes nothing.
    select(w, {1, 3});
    alerts.answer(kNo);
    w.findChild<QPushButton*>("cmdDeleteRow")->click();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "Are you sure you wants to delete 2 rows?");
    EXPECT_TRUE(alerts.last().warning);
    EXPECT_EQ(alerts.last().buttons, (QStringList{"YES", "NO"}));
    EXPECT_EQ(valuesOf(w, "mSKU"), (QStringList{"A", "B", "C", "D", "E", "F"}));

    alerts.answer(kYes);
    w.findChild<QPushButton*>("cmdDeleteRow")->click();
    EXPECT_EQ(valuesOf(w, "mSKU"), (QStringList{"A", "C", "E", "F"}));
    EXPECT_EQ(valuesOf(w, "rowno"), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(w.findChild<QLabel*>("lblCount_Weight")->text(), "Count: 4   Weight: 0.00 LB");
    // Not saved until the next save of the main context.
    EXPECT_TRUE(context()->hasChanges());
    saveStore();
    EXPECT_EQ(context()->count(FetchRequest(QStringLiteral("ScanListObject"))), 4);
}

TEST_F(GridEditingTest, RenumberingFollowsTheDisplayOrder) {
    addRow(3, {{"mSKU", "A"}});
    addRow(7, {{"mSKU", "B"}});
    addRow(9, {{"mSKU", "C"}});
    saveStore();
    OVScanListController& w = open();
    w.reCrateaRowNumber();
    EXPECT_EQ(valuesOf(w, "mSKU"), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(valuesOf(w, "rowno"), (QStringList{"1", "2", "3"}));
}

TEST_F(GridEditingTest, ClearingTheListAsksAndDeletesEveryRow) {
    addSixRows();
    OVScanListController& w = openShown();
    ASSERT_TRUE(w.findChild<QPushButton*>("cmdClearAll")->isEnabled());
    alerts.answer(kNo);
    w.findChild<QPushButton*>("cmdClearAll")->click();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message,
              "WARNING: This will delete ALL the items on the screen.\n\nAre you sure you want to proceed?");
    EXPECT_TRUE(alerts.last().warning);
    EXPECT_EQ(w.findChild<ScanListTable*>("theTable")->model()->rowCount(), 6);

    alerts.answer(kYes);
    w.findChild<QPushButton*>("cmdClearAll")->click();
    EXPECT_EQ(w.findChild<ScanListTable*>("theTable")->model()->rowCount(), 0);
    EXPECT_EQ(w.findChild<QLabel*>("lblCount_Weight")->text(), "Count: 0   Weight: 0.00 LB");
    saveStore();
    EXPECT_EQ(context()->count(FetchRequest(QStringLiteral("ScanListObject"))), 0);
}

TEST_F(GridEditingTest, DeletedRowsGiveTheirWaitingTicketsBack) {
    // Shelf A1 holds three tickets: T100 and T200 still wait in the outbox,
    // T101 has left it for the ticket server.
    auto* shelf = context()->insertNewObject<ShelfLocation>();
    shelf->setId("SHELF-A1");
    shelf->setCode("A1");
    shelf->setBalance(3);
    shelf->setCountingchanged(false);
    for (const auto& [number, sku] : {std::pair{"T100", "B"}, std::pair{"T200", "C"}}) {
        auto* waiting = context()->insertNewObject<Tickets>();
        waiting->setId(QStringLiteral("ID-") + number);
        waiting->setTicket_number(number);
        waiting->setSku(sku);
        waiting->setLocationid("A1");
        waiting->setGenerated_date(QDateTime::currentDateTimeUtc());
    }
    addRow(1, {{"mSKU", "A"}});
    addRow(2, {{"mSKU", "B"}, {"ticket_number", "T100, T101"}});
    addRow(3, {{"mSKU", "C"}, {"ticket_number", "T200"}});
    saveStore();
    OVScanListController& w = openShown();
    auto outbox = [&] {
        QStringList numbers;
        for (Tickets* t : context()->fetchObjects<Tickets>(Tickets::fetchRequest().sortedBy("ticket_number")))
            numbers << t->ticket_number();
        return numbers;
    };

    // Deleting A and B: T100 leaves the outbox and the shelf; T101 stays on the
    // server (the warehouse windows take it off). The ticket server is not
    // configured here: the refusal is logged and the balance drops all the same.
    alerts.answer(kYes);
    select(w, {0, 1});
    w.findChild<QPushButton*>("cmdDeleteRow")->click();
    EXPECT_EQ(valuesOf(w, "mSKU"), QStringList{"C"});
    EXPECT_EQ(outbox(), QStringList{"T200"});
    EXPECT_EQ(shelf->balance(), 2);
    EXPECT_TRUE(shelf->countingchanged());
    EXPECT_TRUE(Log::capturedContains("Delete Ticket The maker's server address is not configured"));
    EXPECT_EQ(alerts.count(), 1u);  // the question only

    alerts.answer(kYes);
    w.findChild<QPushButton*>("cmdClearAll")->click();
    EXPECT_EQ(w.findChild<ScanListTable*>("theTable")->model()->rowCount(), 0);
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_EQ(shelf->balance(), 1);
    saveStore();
    EXPECT_EQ(context()->count(Tickets::fetchRequest()), 0);
}

// ---------------------------------------------------------------- the add-barcode button

TEST_F(GridEditingTest, TheAddButtonFocusesAnEmptyFieldAndLooksUpATypedCode) {
    OVScanListController& w = openShown();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_TRUE(w.findChild<QPushButton*>("cmdAddBarcode")->isEnabled());

    // Blanks and signs only: cleaned to nothing, the field gets the focus.
    w.findChild<QLineEdit*>("barCodeTextField")->setText(" -- ");
    w.findChild<ScanListTable*>("theTable")->setFocus();
    ASSERT_TRUE(waitForCell([&] { return w.findChild<ScanListTable*>("theTable")->hasFocus(); }));
    w.findChild<QPushButton*>("cmdAddBarcode")->click();
    ASSERT_TRUE(waitForCell([&] { return w.findChild<QLineEdit*>("barCodeTextField")->hasFocus(); }));
    EXPECT_TRUE(alerts.shown().empty());

    // A typed code is looked up as a scan: without a connected account the
    // lookup stops at its first check.
    w.findChild<QLineEdit*>("barCodeTextField")->setText(" B00TEST123 ");
    w.findChild<QPushButton*>("cmdAddBarcode")->click();
    EXPECT_EQ(w.findChild<QLineEdit*>("barCodeTextField")->text(), "B00TEST123");
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(alerts.anyMessageContains("Please connect Orvanta with your Amazon account"));
}
