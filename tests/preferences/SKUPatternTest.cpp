// The SKU pattern editor: rows from the stored pattern, the pattern text
// rebuilt on every change, the sample SKU and its length warning.
#include "PreferencesTestSupport.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "preferences/MyPatternCell.h"
#include "preferences/PatternTable.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

using namespace preftest;

// These tests drive the SKU pattern editor through its row list, its cells and its stored
// settings, and check that the pattern text, the sample and the length warning follow. Data runs
// two ways: LoadExistingPattern turns the stored pattern into rows and table cells, and
// refreshSKUPattern turns the rows into the stored pattern, the shown text and the sample. setRows
// fills the list and asks for the second step alone, so a test that goes on to use cells calls
// LoadExistingPattern in between. The clock is fixed in the constructor, before a window opens, so
// the date tokens give known samples.
class SKUPattern : public PreferencesTest {
protected:
    SKUPattern() {
        // 5 March 2026, midday local time.
        TestClock& clock = fx.useTestClock();
        // The time is built as local and then converted, so the local date is 5 March in whatever
        // zone the test runs. Month 3 and day 5 differ, so a swap of the two would show in a
        // sample.
        clock.setNow(QDateTime(QDate(2026, 3, 5), QTime(12, 0)).toUTC());
    }

    OVConditionsController& editor() { return *window().conditionController; }

    QStringList rows() {
        QStringList out;
        for (const SKuPatternRef& row : *editor().PatternList) {
            // A row without a value is written as the bare token, so a TEXT row with nothing typed
            // reads "TEXT", while a SEQUENCE row with value 4 reads "SEQUENCE:4".
            out << (row->patternValue.isEmpty() ? row->pattern : row->pattern + QLatin1Char(':') + row->patternValue);
        }
        return out;
    }
    QString sample() { return editor().lblSKUPreview->text(); }
    // isHidden() tells whether the label itself was hidden, so the answer does not depend on the
    // window being on screen, as isVisible() would.
    bool warned() { return !editor().lblSKuWarning->isHidden(); }
    // The result is null when the row has no cell of this type; the tests use it unchecked, so the
    // row must exist.
    MyPatternCell* cell(int row) { return qobject_cast<MyPatternCell*>(editor().tbPattern->cellWidget(row, 0)); }

    // Replaces the rows with `tokens` (each "TOKEN" or "TOKEN:value") and rebuilds.
    void setRows(const QStringList& tokens) {
        editor().PatternList->clear();
        for (const QString& t : tokens) {
            // Only the first colon splits, so a value may hold more of them: "SEQUENCE:abc" has
            // its colon at 8 and gives "SEQUENCE" and "abc". Without a colon the value stays
            // empty.
            const qsizetype colon = t.indexOf(QLatin1Char(':'));
            editor().PatternList->append(std::make_shared<SKuPatternData>(
                SKuPatternData{colon < 0 ? t : t.left(colon), colon < 0 ? QString() : t.mid(colon + 1)}));
        }
        editor().refreshSKUPattern();
    }
};

TEST_F(SKUPattern, WithoutAStoredPatternTheEditorShowsTheDefault) {
    // Checked before the window opens, so that the rows below can come only from the default.
    ASSERT_TRUE(setting("SKUPattern").isEmpty());
    window();
    EXPECT_EQ(rows(), (QStringList{"PREFIX", "SEQUENCE:4", "MONTH", "DAY", "YEAR"}));
    EXPECT_EQ(editor().cboSeparator->currentText(), QStringLiteral("-"));
    EXPECT_EQ(setting("SKUSeparator"), QStringLiteral("-"));
    EXPECT_EQ(editor().txtSKUPattern->text(), QStringLiteral("[PREFIX]-[SEQUENCE:4]-[MONTH]-[DAY]-[YEAR]"));
    // The prefix, the number 1 padded to four digits, then month and day without padding, and the
    // year.
    EXPECT_EQ(sample(), QStringLiteral("Orvanta-0001-3-5-2026"));
    EXPECT_FALSE(warned());
    EXPECT_EQ(editor().tbPattern->rowCount(), 5);
    EXPECT_EQ(editor().tbPattern->rowHeight(0), 28);
    // The value field shows only for TEXT and SEQUENCE.
    EXPECT_FALSE(cell(0)->txtPatternValue->isVisibleTo(cell(0)));
    // isVisibleTo() asks whether the field would show if its cell did, which works in a window
    // that is not shown.
    EXPECT_TRUE(cell(1)->txtPatternValue->isVisibleTo(cell(1)));
    EXPECT_EQ(cell(1)->txtPatternValue->text(), QStringLiteral("4"));

    // No separator.
    editor().cboSeparator->setCurrentText(QStringLiteral("None"));
    EXPECT_EQ(setting("SKUSeparator"), QStringLiteral("None"));
    EXPECT_EQ(setting("SKUPattern"), QStringLiteral("[PREFIX][SEQUENCE:4][MONTH][DAY][YEAR]"));
    // With nothing between the parts, 3, 5 and 2026 run together as 352026.
    EXPECT_EQ(sample(), QStringLiteral("Orvanta0001352026"));
}

// A stored pattern and what the editor makes of it.
struct StoredPattern {
    const char* stored;
    QStringList rows;
    // The separator setting expected after loading; it is worked out from the pattern text.
    const char* separator;
    const char* sample;
};

TEST_F(SKUPattern, StoredPatternsLoadIntoRowsAndSamples) {
    // The cases cover a colon inside a text value, which is dropped from the row, a "-" inside a
    // text value, which is not taken for a separator, and mixed gaps, which end up as "-". An
    // unknown token stays as a row and adds nothing to the sample but its separator. A sequence
    // length of 12 gives a sample of ten digits.
    const std::vector<StoredPattern> table{
        {"[TEXT:A:B]", {"TEXT:AB"}, "None", "AB"},
        {"[PREFIX][SEQUENCE:3]", {"PREFIX", "SEQUENCE:3"}, "None", "Orvanta001"},
        {"[TEXT:BOX-1]-[SEQUENCE:2]", {"TEXT:BOX-1", "SEQUENCE:2"}, "-", "BOX-1-01"},
        {"[PREFIX] [CONDITION] / [SUPPLIER_CODE]-[PRICE]",
         {"PREFIX", "CONDITION", "SUPPLIER_CODE", "PRICE"},
         "-",
         "Orvanta-CA-SUP-99.99"},
        {"[SALESRANK]-[CPU]-[SUPPLIER]-[PURCHASE_DAY]-[PURCHASE_MONTH]-[PURCHASE_YEAR]-[TICKETNUMBER]-[ID]",
         {"SALESRANK", "CPU", "SUPPLIER", "PURCHASE_DAY", "PURCHASE_MONTH", "PURCHASE_YEAR", "TICKETNUMBER", "ID"},
         "-",
         "9999-CPU-MySupplier-5-3-2026-A999-1234567890"},
        {"[PREFIX]-[WHATEVER]", {"PREFIX", "WHATEVER"}, "-", "Orvanta-"},
        {"[SEQUENCE:12]", {"SEQUENCE:12"}, "None", "0000000001"},
    };
    for (const StoredPattern& row : table) {
        SCOPED_TRACE(row.stored);
        store("SKUPattern", QLatin1String(row.stored));
        // Storing "-" before each load means that an expected "None" must have been written by the
        // load itself.
        store("SKUSeparator", "-");
        editor().LoadExistingPattern();
        EXPECT_EQ(rows(), row.rows);
        EXPECT_EQ(setting("SKUSeparator"), QLatin1String(row.separator));
        // Loading leaves the stored text as it is: "[TEXT:A:B]" still shows both colons although
        // its row holds "AB".
        EXPECT_EQ(editor().txtSKUPattern->text(), QLatin1String(row.stored));
        EXPECT_EQ(sample(), QLatin1String(row.sample));
        EXPECT_EQ(editor().tbPattern->rowCount(), row.rows.size());
    }
}

// Rows as the seller sets them, with the pattern text and sample they give.
struct BuiltPattern {
    const char* name;
    QStringList rows;
    // Here the separator is an input, stored before the rows are built.
    const char* separator;
    const char* pattern;
    const char* sample;
};

TEST_F(SKUPattern, RowsBuildThePatternTextAndTheSample) {
    // The sequence value is read as a leading whole number: "abc" becomes 0 and " 5x" becomes 5. A
    // length of 0 or below leaves the sample number 1 unpadded, while 5 gives "00001".
    const std::vector<BuiltPattern> table{
        {"sequence 0", {"SEQUENCE:0"}, "-", "[SEQUENCE:0]", "1"},
        {"sequence not a number", {"SEQUENCE:abc"}, "-", "[SEQUENCE:0]", "1"},
        {"sequence negative", {"SEQUENCE:-3"}, "-", "[SEQUENCE:-3]", "1"},
        {"sequence with blanks", {"SEQUENCE: 5x"}, "-", "[SEQUENCE:5]", "00001"},
        {"text keeps its value", {"TEXT:Shelf 2", "SEQUENCE:2"}, "-", "[TEXT:Shelf 2]-[SEQUENCE:2]", "Shelf 2-01"},
        {"empty text still gets its separator", {"PREFIX", "TEXT"}, "-", "[PREFIX]-[TEXT:]", "Orvanta-"},
        {"no separator", {"PREFIX", "DAY", "MONTH"}, "None", "[PREFIX][DAY][MONTH]", "Orvanta53"},
    };
    window();
    for (const BuiltPattern& row : table) {
        SCOPED_TRACE(row.name);
        store("SKUSeparator", QLatin1String(row.separator));
        setRows(row.rows);
        EXPECT_EQ(setting("SKUPattern"), QLatin1String(row.pattern));
        EXPECT_EQ(editor().txtSKUPattern->text(), QLatin1String(row.pattern));
        EXPECT_EQ(sample(), QLatin1String(row.sample));
    }
}

TEST_F(SKUPattern, TheWarningShowsAboveFortyCharacters) {
    // Opening a window without a stored pattern stores "-" as separator, so "None" has to be
    // stored afterwards.
    window();
    store("SKUSeparator", "None");
    setRows({QStringLiteral("TEXT:") + QString(40, QLatin1Char('x'))});
    EXPECT_EQ(sample().size(), 40);
    EXPECT_FALSE(warned());
    setRows({QStringLiteral("TEXT:") + QString(41, QLatin1Char('x'))});
    EXPECT_TRUE(warned());
    // Going back to 39 characters shows that the warning is also taken away again.
    setRows({QStringLiteral("TEXT:") + QString(39, QLatin1Char('x'))});
    EXPECT_FALSE(warned());
}

TEST_F(SKUPattern, EditsInACellRewriteTheStoredPatternAtOnce) {
    window();
    // Typing into a TEXT value updates the pattern on every keystroke.
    QPushButton* add = cell(0)->cmdAddPattern;
    // The new row goes directly below the clicked one, as a TEXT token with an empty value.
    add->click();
    ASSERT_EQ(rows(), (QStringList{"PREFIX", "TEXT", "SEQUENCE:4", "MONTH", "DAY", "YEAR"}));
    EXPECT_EQ(setting("SKUPattern"), QStringLiteral("[PREFIX]-[TEXT:]-[SEQUENCE:4]-[MONTH]-[DAY]-[YEAR]"));
    QTest::keyClick(cell(1)->txtPatternValue, Qt::Key_B);
    EXPECT_EQ(setting("SKUPattern"), QStringLiteral("[PREFIX]-[TEXT:b]-[SEQUENCE:4]-[MONTH]-[DAY]-[YEAR]"));
    QTest::keyClick(cell(1)->txtPatternValue, Qt::Key_K);
    EXPECT_EQ(setting("SKUPattern"), QStringLiteral("[PREFIX]-[TEXT:bk]-[SEQUENCE:4]-[MONTH]-[DAY]-[YEAR]"));
    EXPECT_EQ(sample(), QStringLiteral("Orvanta-bk-0001-3-5-2026"));

    // Choosing a token in a row: the value field follows the token.
    cell(1)->cboPattern->setCurrentText(QStringLiteral("CONDITION"));
    EXPECT_FALSE(cell(1)->txtPatternValue->isVisibleTo(cell(1)));
    // The typed "bk" does not survive the change of token: the pattern holds plain [CONDITION].
    EXPECT_EQ(setting("SKUPattern"), QStringLiteral("[PREFIX]-[CONDITION]-[SEQUENCE:4]-[MONTH]-[DAY]-[YEAR]"));

    // Removing: a SEQUENCE row is refused, any other row goes.
    cell(2)->cmdRemovePattern->click();
    EXPECT_TRUE(alertShown(QStringLiteral("SEQUENCE is required in a SKU pattern"), QStringLiteral("Invalid"), true));
    EXPECT_EQ(rows().size(), 6);
    cell(1)->cmdRemovePattern->click();
    EXPECT_EQ(setting("SKUPattern"), QStringLiteral("[PREFIX]-[SEQUENCE:4]-[MONTH]-[DAY]-[YEAR]"));
    EXPECT_EQ(editor().tbPattern->rowCount(), 5);

    // The last row cannot be removed.
    setRows({QStringLiteral("SEQUENCE:4")});
    editor().LoadExistingPattern();
    ASSERT_EQ(editor().tbPattern->rowCount(), 1);
    cell(0)->cmdRemovePattern->click();
    // The only row here is a SEQUENCE, yet the message is the one about the last row, so that rule
    // comes before the SEQUENCE rule.
    EXPECT_TRUE(alertShown(QStringLiteral("SKU Format must have at least 1 pattern"), QStringLiteral("Invalid"), true));
    EXPECT_EQ(rows(), QStringList{"SEQUENCE:4"});
}

TEST_F(SKUPattern, DraggingTheFirstOfThreeRowsBelowTheLastOrBetweenTheOthersPutsItLast) {
    window();
    // Index 3 is below the last row and 2 lies between SEQUENCE and YEAR. Once PREFIX is taken out
    // two rows remain, so 2 is then already the end.
    for (int drop : {3, 2}) {
        SCOPED_TRACE(drop);
        store("SKUSeparator", "-");
        setRows({QStringLiteral("PREFIX"), QStringLiteral("SEQUENCE:4"), QStringLiteral("YEAR")});
        // Each pass starts from fresh rows and cells, because the drop before it changed the
        // order.
        editor().LoadExistingPattern();
        QMimeData pasteboard;
        ASSERT_TRUE(editor().tableView_writeRowsWithIndexes_toPasteboard({0}, &pasteboard));
        EXPECT_TRUE(editor().tableView_acceptDrop_row_dropOperation(&pasteboard, drop, true));
        EXPECT_EQ(rows(), (QStringList{"SEQUENCE:4", "YEAR", "PREFIX"}));
        EXPECT_EQ(setting("SKUPattern"), QStringLiteral("[SEQUENCE:4]-[YEAR]-[PREFIX]"));
        // The cell in the last place must also be tied to the moved row, not only the list and the
        // text.
        EXPECT_EQ(cell(2)->objectValue()->pattern, QStringLiteral("PREFIX"));
    }
    // A drop from elsewhere, or of something that is not a row list, moves nothing.
    QMimeData pasteboard;
    ASSERT_TRUE(editor().tableView_writeRowsWithIndexes_toPasteboard({0}, &pasteboard));
    // The data is a valid row list here, so the false argument alone must stop the move; the next
    // drop passes true but carries plain text.
    editor().tableView_acceptDrop_row_dropOperation(&pasteboard, 3, false);
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    editor().tableView_acceptDrop_row_dropOperation(&text, 3, true);
    EXPECT_EQ(rows(), (QStringList{"SEQUENCE:4", "YEAR", "PREFIX"}));
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("Unarchiving failed")));
}
