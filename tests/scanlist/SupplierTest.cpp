// The supplier list of the main screen: loading the supplier file, the
// supplier table and its buttons, the combo of the next scans' supplier.
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QHeaderView>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <functional>

#include "ListFileTestSupport.h"
#include "MainScreenTestSupport.h"
#include "app/Utilities.h"
#include "scanlist/ScanListTable.h"

namespace {

// The path is asked for anew on each call, and the tests write, replace or remove what lies there
// before open(), because a screen reads its suppliers when it starts.
QString supplierFile() { return Utilities::getSupplierFile(); }

QStringList comboItems(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

// "index|name|code" of every supplier in list order.
QStringList listed(const OVScanListController& w) {
    QStringList out;
    // A list that was never loaded and a loaded but empty one both come out as an empty
    // QStringList; a test that must tell them apart checks has_value() itself.
    if (!w.suppliers) return out;
    // A missing code leaves a closing bar, so index 3 with the name Thrift and no code reads
    // "3|Thrift|".
    for (const SupplierObject& s : *w.suppliers) out << s.index + "|" + s.suppliername + "|" + s.suppliercode;
    return out;
}

// A negative row stands for "nothing selected". The supplier buttons act on the table's selection,
// so tests set it here before calling them.
void selectSupplier(OVScanListController& w, int row) {
    if (row < 0)
        w.tbSupplierTable->clearSelection();
    else
        w.tbSupplierTable->selectRow(row);
}

}  // namespace

TEST_F(MainScreenTest, TheSupplierFileLoadsSortedByNameWhateverItsForm) {
    // Expected suppliers are given in list order, which is the order after sorting, not that of
    // the file. A line needs at least a tab to count: "junk" is dropped, while "3\tThrift" stays
    // with an empty code. Capitals sort before small letters, so beta comes after Zed. The literal
    // for École is split after \x89 because a hex escape swallows all hex digits that follow, and
    // the "c" of "cole" is one.
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList suppliers;
    } cases[] = {
        {"a single line without line feed", "1\tAcme\tAC", {"1|Acme|AC"}},
        {"accented names in UTF-8",
         "1\tZo\xC3\xAB\tZO\n2\t\xC3\x89"
         "cole\tEC",
         {QString::fromUtf8("1|Zoë|ZO"), QString::fromUtf8("2|École|EC")}},
        {"Latin-1 bytes", "7\tCaf\xE9 Cr\xE8me\tCF", {QString::fromUtf8("7|Café Crème|CF")}},
        {"short, empty and code-less lines",
         "3\tThrift\n\njunk\n1\tAcme Books\tAB\n",
         {"1|Acme Books|AB", "3|Thrift|"}},
        {"case-sensitive order", "1\tbeta\tB\n2\tAlpha\tA\n3\tZed\tZ", {"2|Alpha|A", "3|Zed|Z", "1|beta|B"}},
        {"an empty file", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeBytes(supplierFile(), c.bytes));
        // Each case needs its own open(): LoadSupplierList leaves a list already in memory alone,
        // so the screen of the case before would not show the new file.
        OVScanListController& w = open();
        EXPECT_EQ(listed(w), c.suppliers);
        QStringList names;
        // Takes the middle field, the name: "3|Thrift|" gives "Thrift". The combo must hold the
        // names in the same order as the list.
        for (const QString& s : c.suppliers) names << s.section('|', 1, 1);
        EXPECT_EQ(comboItems(w.findChild<QComboBox*>("cboSupplier")), names);
        EXPECT_EQ(w.tbSupplierTable->model()->rowCount(), c.suppliers.size());
        // Loading never writes.
        EXPECT_EQ(readBytes(supplierFile()), c.bytes);
    }
    // Counted once after all the cases: malformed lines and an empty file are normal input and
    // raise no alert.
    EXPECT_EQ(alerts.count(), 0u);

    // No file: an empty list, and no file is made.
    QFile::remove(supplierFile());
    OVScanListController& w = open();
    // Checked apart from isEmpty() because a missing file must still give a loaded list, not an
    // optional without a value.
    ASSERT_TRUE(w.suppliers.has_value());
    EXPECT_TRUE(w.suppliers->isEmpty());
    EXPECT_EQ(w.findChild<QComboBox*>("cboSupplier")->count(), 0);
    EXPECT_FALSE(QFileInfo::exists(supplierFile()));
    // A second load keeps the list in memory.
    w.suppliers->append(SupplierObject{"1", "Kept", "K"});
    // "Kept" is in no file, since the file was removed above. It survives only if this call
    // returns without reading again; a fresh read would give an empty list.
    w.LoadSupplierList();
    EXPECT_EQ(listed(w), QStringList{"1|Kept|K"});
}

TEST_F(MainScreenTest, AddingAndTypingASupplierWritesTheFile) {
    ASSERT_TRUE(writeBytes(supplierFile(), "1\tThrift\tTH\n2\tAcme Books\tAB"));
    // The screen has to be shown here: isVisible() is false for a child of a hidden window,
    // whatever the state of the pane itself.
    OVScanListController& w = openShown();
    EXPECT_FALSE(w.findChild<QDockWidget*>("supplierPane")->isVisible());
    w.findChild<QPushButton*>("cmdEditSuppliers")->click();
    ASSERT_TRUE(w.findChild<QDockWidget*>("supplierPane")->isVisible());

    // An added supplier is selected but not written until it is typed.
    w.findChild<QPushButton*>("cmdAddSupplier")->click();
    // Sorting happens at load, in memory only, so the file still has Thrift first. The new
    // supplier goes to the end unsorted, and its index is the number of suppliers after adding it:
    // 2 + 1 = 3.
    EXPECT_EQ(listed(w), (QStringList{"2|Acme Books|AB", "1|Thrift|TH", "3||"}));
    EXPECT_EQ(w.selectedSupplierRow(), 2);
    EXPECT_EQ(readBytes(supplierFile()), "1\tThrift\tTH\n2\tAcme Books\tAB");

    // The seller types the name into the cell; a tab cannot enter the file.
    QAbstractItemModel* model = w.tbSupplierTable->model();
    w.tbSupplierTable->edit(model->index(2, 0));
    // The cell's editor carries the column's identifier as its object name, which is how it is
    // found among the table's children.
    auto* editor = w.tbSupplierTable->findChild<QLineEdit*>("suppliername");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->property("identifier").toString(), "suppliername");
    editor->setText(QString::fromUtf8("Müller\tGmbH"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The view disposes of a closed editor through the event loop, so it can still be found right
    // after Return; the wait lets that finish before the results are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.tbSupplierTable->findChild<QLineEdit*>("suppliername") == nullptr; }));
    EXPECT_EQ(listed(w), (QStringList{"2|Acme Books|AB", "1|Thrift|TH", QString::fromUtf8("3|MüllerGmbH|")}));
    // A save rewrites the whole file in list order, so Acme Books now comes first. There is no
    // line feed after the last line, and an empty code still gets its tab. Tab is the field
    // separator: had the typed one been kept, GmbH would be read back as the code.
    EXPECT_EQ(readBytes(supplierFile()),
              QString::fromUtf8("2\tAcme Books\tAB\n1\tThrift\tTH\n3\tMüllerGmbH\t").toUtf8());
    EXPECT_EQ(comboItems(w.findChild<QComboBox*>("cboSupplier")), (QStringList{"Acme Books", "Thrift", QString::fromUtf8("MüllerGmbH")}));
    EXPECT_EQ(model->data(model->index(2, 0)).toString(), QString::fromUtf8("MüllerGmbH"));

    // The end of an edit of the code cell.
    w.supplierCellDidEndEditing(2, "suppliercode", "MG");
    EXPECT_TRUE(readBytes(supplierFile()).endsWith(QString::fromUtf8("3\tMüllerGmbH\tMG").toUtf8()));
    // The SKU builder finds the code through the same file.
    const auto found = Utilities::getSupplierByName(QString::fromUtf8("MüllerGmbH"));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->suppliercode, "MG");

    // A value given through the data source is kept without saving.
    const QByteArray before = readBytes(supplierFile());
    // From here the list in memory (AcmeX) and the file (Acme Books) differ on purpose; the next
    // save of any kind would write AcmeX.
    w.tableView_setObjectValue_forTableColumn_row(w.tbSupplierTable, QString("AcmeX"), "suppliername", 0);
    EXPECT_EQ(listed(w).first(), "2|AcmeX|AB");
    EXPECT_EQ(readBytes(supplierFile()), before);

    // Ends of edits that are not supplier cells change nothing.
    w.supplierCellDidEndEditing(3, "suppliername", "outside");
    w.supplierCellDidEndEditing(-1, "suppliername", "outside");
    w.supplierCellDidEndEditing(0, "colsku", "other column");
    // Because AcmeX is still unsaved, this also shows that none of the three calls saved: a save
    // would have put AcmeX into the file. Row 3 is one past the last row, -1 is no row, and colsku
    // is a column of another table.
    EXPECT_EQ(readBytes(supplierFile()), before);

    // The data source answers only for the supplier table.
    EXPECT_EQ(w.numberOfRowsInTableView(w.tbSupplierTable), 3);
    EXPECT_EQ(w.numberOfRowsInTableView(w.findChild<ScanListTable*>("theTable")), 0);
    EXPECT_EQ(w.numberOfRowsInTableView(nullptr), 0);
    EXPECT_FALSE(w.tableView_viewForTableColumn_row(w.findChild<ScanListTable*>("theTable"), "suppliername", 0).isValid());
    // An identifier the supplier table does not know gives an invalid QVariant rather than an
    // empty text.
    EXPECT_FALSE(w.tableView_viewForTableColumn_row(w.tbSupplierTable, "other", 0).isValid());
    EXPECT_EQ(w.tableView_viewForTableColumn_row(w.tbSupplierTable, "suppliercode", 1).toString(), "TH");
}

TEST_F(MainScreenTest, MovesAndDeletesRewriteTheFileAndARestartSortsAgain) {
    const QByteArray file = "1\tAlpha\tA\n2\tBeta\tB\n3\tGamma\tG";
    ASSERT_TRUE(writeBytes(supplierFile(), file));
    OVScanListController& w = open();

    // No selection, or the edge rows: nothing happens.
    selectSupplier(w, -1);
    w.downSupplierButtonClicked();
    w.upSypplierButtonClicked();
    selectSupplier(w, 0);
    // Row 0 has nothing above it and row 2, the last of three, nothing below, so both moves must
    // leave the list as it is.
    w.upSypplierButtonClicked();
    selectSupplier(w, 2);
    w.downSupplierButtonClicked();
    EXPECT_EQ(listed(w), (QStringList{"1|Alpha|A", "2|Beta|B", "3|Gamma|G"}));
    EXPECT_EQ(readBytes(supplierFile()), file);

    // Names and codes move; each index stays with its position.
    selectSupplier(w, 0);
    w.findChild<QPushButton*>("cmdDownSupplier")->click();
    // Moving row 0 down swaps name and code with row 1, while the indexes 1 and 2 stay where they
    // are: "1|Alpha|A", "2|Beta|B" becomes "1|Beta|B", "2|Alpha|A".
    EXPECT_EQ(listed(w), (QStringList{"1|Beta|B", "2|Alpha|A", "3|Gamma|G"}));
    // The selection follows the moved supplier, so a second click would carry the same one
    // further.
    EXPECT_EQ(w.selectedSupplierRow(), 1);
    EXPECT_EQ(readBytes(supplierFile()), "1\tBeta\tB\n2\tAlpha\tA\n3\tGamma\tG");
    EXPECT_EQ(comboItems(w.findChild<QComboBox*>("cboSupplier")), (QStringList{"Beta", "Alpha", "Gamma"}));
    selectSupplier(w, 2);
    w.findChild<QPushButton*>("cmdUpSupplier")->click();
    EXPECT_EQ(listed(w), (QStringList{"1|Beta|B", "2|Gamma|G", "3|Alpha|A"}));
    EXPECT_EQ(w.selectedSupplierRow(), 1);

    // Deleting without a selection removes nothing but writes the file.
    ASSERT_TRUE(writeBytes(supplierFile(), "changed elsewhere"));
    selectSupplier(w, -1);
    w.findChild<QPushButton*>("cmdDeleteSupplier")->click();
    // The foreign text put into the file makes the write visible, as the list itself does not
    // change. It is replaced whole: a save goes by the list in memory and does not merge what the
    // file holds.
    EXPECT_EQ(readBytes(supplierFile()), "1\tBeta\tB\n2\tGamma\tG\n3\tAlpha\tA");

    // A later add may repeat an index still in use.
    selectSupplier(w, 0);
    w.findChild<QPushButton*>("cmdDeleteSupplier")->click();
    // Beta takes index 1 with it and the others are not renumbered, unlike in a move.
    EXPECT_EQ(listed(w), (QStringList{"2|Gamma|G", "3|Alpha|A"}));
    EXPECT_EQ(comboItems(w.findChild<QComboBox*>("cboSupplier")), (QStringList{"Gamma", "Alpha"}));
    w.findChild<QPushButton*>("cmdAddSupplier")->click();
    w.supplierCellDidEndEditing(2, "suppliername", "Delta");
    // Two suppliers remain, so the new index is 2 + 1 = 3, which Alpha already has. An index
    // therefore cannot serve as a unique key.
    EXPECT_EQ(readBytes(supplierFile()), "2\tGamma\tG\n3\tAlpha\tA\n3\tDelta\t");

    // After a restart the suppliers are sorted by name again.
    OVScanListController& again = open();
    // The order made by moves lasts only as long as the screen; each supplier keeps the index
    // stored in its line, so the indexes are no longer ascending.
    EXPECT_EQ(listed(again), (QStringList{"3|Alpha|A", "3|Delta|", "2|Gamma|G"}));

    // The last supplier deleted leaves an empty file.
    for (int i = 0; i < 3; ++i) {
        // The row must be selected again in each round, since a delete without a selection removes
        // nothing. Row 0 exists in all three rounds because the rest move up.
        selectSupplier(again, 0);
        again.didClickDeleteSupplierButton();
    }
    EXPECT_TRUE(again.suppliers->isEmpty());
    // An emptied list still writes its file, with zero bytes, whereas a start without a file makes
    // none.
    EXPECT_TRUE(QFileInfo::exists(supplierFile()));
    EXPECT_EQ(readBytes(supplierFile()), "");
}

TEST_F(MainScreenTest, TheComboNamesTheSupplierOfTheNextScans) {
    ASSERT_TRUE(writeBytes(supplierFile(), "1\tAcme\tAC\n2\tBooks Inc\tBI"));
    // The setting has to be stored before open(), which picks the combo's text from it. Books Inc
    // is the second supplier, so a combo left on its first item would fail the next check.
    store({{"supplier", "Books Inc"}});
    OVScanListController& w = open();
    EXPECT_EQ(w.findChild<QComboBox*>("cboSupplier")->currentText(), "Books Inc");
    EXPECT_EQ(setting("supplier"), "Books Inc");  // start-up does not write it

    // The current item is at index 1, so this is a real change; setting the index a combo already
    // has emits no signal and would store nothing.
    w.findChild<QComboBox*>("cboSupplier")->setCurrentIndex(0);
    EXPECT_EQ(setting("supplier"), "Acme");

    // Refilling keeps the chosen supplier.
    w.loadSupplierCombox();
    EXPECT_EQ(w.findChild<QComboBox*>("cboSupplier")->currentText(), "Acme");
    EXPECT_EQ(setting("supplier"), "Acme");

    // A typed name is the supplier, but it does not join the list.
    w.findChild<QComboBox*>("cboSupplier")->lineEdit()->selectAll();
    QTest::keyClicks(w.findChild<QComboBox*>("cboSupplier")->lineEdit(), "Walk-in");
    QTest::keyClick(w.findChild<QComboBox*>("cboSupplier")->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(setting("supplier"), "Walk-in");
    // An editable QComboBox by default inserts the typed text as a new item on Return, so the list
    // staying at two names is a rule of its own.
    EXPECT_EQ(comboItems(w.findChild<QComboBox*>("cboSupplier")), (QStringList{"Acme", "Books Inc"}));

    // A name no longer listed stays shown after a restart.
    OVScanListController& again = open();
    EXPECT_EQ(again.findChild<QComboBox*>("cboSupplier")->currentText(), "Walk-in");
    EXPECT_EQ(setting("supplier"), "Walk-in");
}

TEST_F(MainScreenTest, TheGridsSupplierColumnEditsThroughAComboOfTheSuppliers) {
    ASSERT_TRUE(writeBytes(supplierFile(), "1\tAcme\tAC\n2\tBooks Inc\tBI"));
    // The row holds the second supplier, which tells an editor showing the row's value from one
    // that merely shows its first item.
    addRow(1, {{"mSKU", "A"}, {"supplier", "Books Inc"}});
    saveStore();
    OVScanListController& w = openShown();
    const int column = w.visibleColumnOrder().indexOf(QStringLiteral("colSupplier"));
    ASSERT_GE(column, 0);
    // visibleColumnOrder() gives positions as seen on screen, while the model counts columns in
    // logical order; logicalIndex() converts one into the other, which matters once columns are
    // moved.
    const QModelIndex index = w.findChild<ScanListTable*>("theTable")->model()->index(0, w.findChild<ScanListTable*>("theTable")->horizontalHeader()->logicalIndex(column));
    w.findChild<ScanListTable*>("theTable")->setCurrentIndex(index);
    w.findChild<ScanListTable*>("theTable")->edit(index);

    auto* combo = w.findChild<ScanListTable*>("theTable")->findChild<QComboBox*>(QStringLiteral("colSupplier"));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->property("identifier").toString(), "colSupplier");
    EXPECT_EQ(comboItems(combo), (QStringList{"Acme", "Books Inc"}));
    EXPECT_EQ(combo->currentText(), "Books Inc");

    // Its list opens 300 points wide.
    combo->showPopup();
    QWidget* list = combo->view()->window();
    // The popup must be a window of its own; otherwise the width measured below would be that of
    // the window holding the grid.
    ASSERT_NE(list, combo->window());
    // The width is waited for, up to two seconds, because it may be set only after the popup has
    // been shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->width() == 300; }, 2000)) << list->width();
    combo->hidePopup();

    // The chosen supplier goes into the row.
    combo->setCurrentIndex(0);
    QTest::keyClick(combo, Qt::Key_Return);
    // Return commits and closes the editor; the row is read only once the grid has left editing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.findChild<ScanListTable*>("theTable")->isEditingCell(); }, 2000));
    EXPECT_EQ(w.productsToList().at(0)->supplier(), "Acme");

    // A list that changes reaches the next edit.
    w.AddNewSupplierClicked();
    w.findChild<ScanListTable*>("theTable")->edit(index);
    // The combo of the first edit went with its editor, so the pointer must be fetched again.
    combo = w.findChild<ScanListTable*>("theTable")->findChild<QComboBox*>(QStringLiteral("colSupplier"));
    ASSERT_TRUE(combo);
    // The unnamed supplier just added counts too: 2 + 1 = 3 items.
    EXPECT_EQ(combo->count(), int(w.suppliers->size()));
}

TEST_F(MainScreenTest, ASupplierFileThatCannotBeReadIsNeverOverwritten) {
    // Something at the path that is no readable file: a folder, a dangling link.
    const QString elsewhere = QFileInfo(supplierFile()).absolutePath() + "/elsewhere.txt";
    // QFileInfo::exists() follows links, so a dangling link looks like a missing file, which would
    // be a normal empty start. It has to be told apart, because a save through the link would
    // create the file it points to.
    const struct {
        const char* name;
        std::function<bool()> make;
        std::function<void()> expectUntouched;
    } cases[] = {
        {"a folder", [] { return QDir().mkpath(supplierFile()); },
         [] { EXPECT_TRUE(QFileInfo(supplierFile()).isDir()); }},
        {"a link to a missing file", [&] { return QFile::link(elsewhere, supplierFile()); },
         [&] {
             EXPECT_TRUE(QFileInfo(supplierFile()).isSymLink());
             EXPECT_FALSE(QFileInfo::exists(elsewhere));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left: this call takes a folder, the next one a file or the
        // link itself. Each does nothing useful for the other's kind, so both are needed.
        QDir(supplierFile()).removeRecursively();
        QFile::remove(supplierFile());
        ASSERT_TRUE(c.make());
        const size_t before = alerts.count();
        OVScanListController& w = open();
        EXPECT_TRUE(w.suppliers->isEmpty());
        // One alert exactly, raised at start-up; without the count from before, the alert of the
        // first case would pass for that of the second.
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().windowTitle, "Error");
        EXPECT_TRUE(alerts.last().message.contains("cannot be read"));

        w.AddNewSupplierClicked();
        // The end of a name edit normally saves, and so does the delete below, even without a
        // selection. Both ways to the file are tried, and neither may touch what lies at the path.
        w.supplierCellDidEndEditing(0, "suppliername", "Acme");
        selectSupplier(w, -1);
        w.didClickDeleteSupplierButton();
        EXPECT_EQ(listed(w), QStringList{"1|Acme|"});  // the list in memory stays as edited
        c.expectUntouched();
    }
}

// Deleting a supplier asks first, naming it; NO keeps it and its file.
TEST_F(MainScreenTest, DeletingASupplierAsksFirst) {
    const QByteArray file = "1\tAcme\tAC\n2\tThrift\tTH";
    ASSERT_TRUE(writeBytes(supplierFile(), file));
    OVScanListController& w = openShown();
    QTest::mouseClick(w.findChild<QPushButton*>("cmdEditSuppliers"), Qt::LeftButton);
    QDockWidget* pane = w.findChild<QDockWidget*>("supplierPane");
    ASSERT_TRUE(pane->isVisible());
    // The mouse clicks below are aimed at places in the table, which are reliable only once the
    // window is laid out and on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane->window()));
    QTableView* table = w.tbSupplierTable;
    // The pane shows the suppliers read at start-up.
    ASSERT_EQ(table->verticalHeader()->count(), 2);
    const QRect thrift = table->visualRect(table->model()->index(1, 0));
    // visualRect() gives viewport coordinates, so the click goes to the viewport, not to the
    // table, whose headers would shift the point.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, thrift.center());
    ASSERT_EQ(w.selectedSupplierRow(), 1);

    struct Case {
        const char* name;
        long long answer;
        QStringList listedAfter;
        QByteArray fileAfter;
    };
    // NO must come first: it leaves Thrift in the list and selected, so the YES case can delete
    // the same supplier without selecting it again.
    const Case cases[] = {{"NO", kAlertSecondButton, {"1|Acme|AC", "2|Thrift|TH"}, file},
                          {"YES", kAlertFirstButton, {"1|Acme|AC"}, "1\tAcme\tAC"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = alerts.count();
        // The answer is set before the click because the question is asked and answered while the
        // click is being handled.
        alerts.answer(c.answer);
        QTest::mouseClick(w.findChild<QPushButton*>("cmdDeleteSupplier"), Qt::LeftButton);
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().message, QString::fromUtf8("Delete the supplier \u201CThrift\u201D?"));
        EXPECT_EQ(alerts.last().buttons, (QStringList{"YES", "NO"}));
        EXPECT_TRUE(alerts.last().warning);
        EXPECT_EQ(listed(w), c.listedAfter);
        EXPECT_EQ(readBytes(supplierFile()), c.fileAfter);
    }
}
