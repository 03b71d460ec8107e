// The condition and note combos, the extended data columns and the two
// date pairs of the main screen.
#include "MainScreenTestSupport.h"

#include "scanlist/ScanListTable.h"
#include "support/StoreWritesRefused.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Only inserts into the context; the caller must run saveStore() afterwards. The index, not the
// order of the calls, decides the position in the combo.
void addCondition(StoreContext* context, int index, const char* message) {
    auto* c = context->insertNewObject<Condition>();
    c->setIndex(index);
    c->setMessage(message);
}

// A note is tied to its condition by the condition's text, not by an object reference, so the text
// must match exactly, including upper and lower case.
void addNote(StoreContext* context, const char* condition, const char* note) {
    auto* n = context->insertNewObject<ConditionNotes>();
    n->setAssociatedConditionMessage(condition);
    n->setMessage(note);
}

// Returns the texts in combo order, so one comparison covers content, order and count.
QStringList items(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

}  // namespace

// The stored condition index is a position in the sorted combo, and the condition found there
// selects the notes. The data is built to catch loose matching: "Sealed" exists under two
// conditions, and "usedgood" differs from "UsedGood" only in case.
TEST_F(MainScreenTest, TheNoteListFollowsTheChosenCondition) {
    addCondition(context(), 1, "New");
    addCondition(context(), 0, "UsedGood");
    addCondition(context(), 2, "UsedAcceptable");
    addNote(context(), "UsedGood", "Light wear");
    addNote(context(), "New", "Sealed");
    addNote(context(), "UsedGood", "Name on first page");
    addNote(context(), "UsedGood", "Sealed");
    addNote(context(), "usedgood", "Other case");
    saveStore();
    store({{"conditionIndex", "0"}, {"SelectedConditionNote", "an older choice"}});
    OVScanListController& w = open();
    // The conditions in index order; the note list is filled a moment after start-up.
    EXPECT_EQ(items(w.findChild<QComboBox*>("cboCondition")), (QStringList{"UsedGood", "New", "UsedAcceptable"}));
    // Runs the event loop until the delayed fill has happened. Reading the combo straight after
    // open() could find it still empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.findChild<QComboBox*>("cboConditionNote")->count() == 3; }));
    EXPECT_EQ(items(w.findChild<QComboBox*>("cboConditionNote")), (QStringList{"Light wear", "Name on first page", "Sealed"}));
    EXPECT_EQ(w.findChild<QComboBox*>("cboConditionNote")->currentText(), "Light wear");
    // The older stored choice is not among the notes of this condition, so the first note replaces
    // it in the settings as well as on the screen.
    EXPECT_EQ(setting("SelectedConditionNote"), "Light wear");
    EXPECT_EQ(w.findChild<QComboBox*>("cboConditionNote")->maxVisibleItems(), 3);

    // The seller picks "New": only its own note, though another has the same text.
    w.findChild<QComboBox*>("cboCondition")->setCurrentIndex(1);
    // Qt sends activated only when a user picks an entry, not for setCurrentIndex, so the test
    // sends it by hand after moving the selection.
    emit w.findChild<QComboBox*>("cboCondition")->activated(1);
    EXPECT_EQ(setting("conditionIndex"), "1");
    EXPECT_EQ(items(w.findChild<QComboBox*>("cboConditionNote")), (QStringList{"Sealed"}));
    EXPECT_EQ(setting("SelectedConditionNote"), "Sealed");

    // A condition without notes.
    w.findChild<QComboBox*>("cboCondition")->setCurrentIndex(2);
    emit w.findChild<QComboBox*>("cboCondition")->activated(2);
    EXPECT_EQ(w.findChild<QComboBox*>("cboConditionNote")->count(), 0);
    EXPECT_EQ(w.findChild<QComboBox*>("cboConditionNote")->currentText(), "");
    EXPECT_EQ(setting("SelectedConditionNote"), "");

    // A stored position outside the list leaves the note list as it is.
    w.findChild<QComboBox*>("cboCondition")->setCurrentIndex(0);
    emit w.findChild<QComboBox*>("cboCondition")->activated(0);
    // There are three conditions, so valid positions are 0 to 2. Both 7 and -1 must leave the
    // three notes of "UsedGood" in place instead of emptying the list or reading past its end.
    store({{"conditionIndex", "7"}});
    w.reloadConditonNoteBySelectedCondition();
    EXPECT_EQ(w.findChild<QComboBox*>("cboConditionNote")->count(), 3);
    store({{"conditionIndex", "-1"}});
    w.reloadConditonNoteBySelectedCondition();
    EXPECT_EQ(w.findChild<QComboBox*>("cboConditionNote")->count(), 3);

    // Picking another note stores it.
    w.findChild<QComboBox*>("cboConditionNote")->setCurrentIndex(2);
    // No activated signal is sent this time, so the setting has to follow the change of the
    // current entry itself.
    EXPECT_EQ(setting("SelectedConditionNote"), "Sealed");
}

// With no conditions at all, position 0 points at nothing, yet the result differs from an index
// outside a filled list: the old note choice is cleared, not kept, so that no note without a
// condition is carried on.
TEST_F(MainScreenTest, WithoutConditionsTheNoteChoiceIsCleared) {
    store({{"conditionIndex", "0"}, {"SelectedConditionNote", "left over"}});
    OVScanListController& w = open();
    w.conditionDidChanged();
    EXPECT_EQ(w.findChild<QComboBox*>("cboCondition")->count(), 0);
    EXPECT_EQ(w.findChild<QComboBox*>("cboConditionNote")->count(), 0);
    EXPECT_EQ(setting("SelectedConditionNote"), "");
}

TEST_F(MainScreenTest, TheNoteComboTakesTypedTextOnlyWhenEditingIsOn) {
    addCondition(context(), 0, "UsedGood");
    addNote(context(), "UsedGood", "Light wear");
    saveStore();
    store({{"conditionIndex", "0"}, {"EnableEditConditionNote", "1"}});
    OVScanListController& w = open();
    EXPECT_TRUE(w.findChild<QComboBox*>("cboConditionNote")->isEditable());
    // Fills the note list now, not at the delayed start-up step, so that the text typed next
    // replaces an already loaded choice.
    w.conditionDidChanged();
    w.findChild<QComboBox*>("cboConditionNote")->setEditText("Cover creased");
    EXPECT_EQ(setting("SelectedConditionNote"), "Cover creased");

    store({{"EnableEditConditionNote", "0"}});
    w.refreshContidionNoteStatus();
    EXPECT_FALSE(w.findChild<QComboBox*>("cboConditionNote")->isEditable());
    // A missing key must act like "0"; only the stored "1" turns editing on.
    settings().remove("EnableEditConditionNote");
    w.refreshContidionNoteStatus();
    EXPECT_FALSE(w.findChild<QComboBox*>("cboConditionNote")->isEditable());
}

// Follows AssignNote through its three outcomes: nothing selected changes nothing, a selected row
// is written and saved at once, and a refused save raises an alert but keeps the new text in
// memory.
TEST_F(MainScreenTest, AFinishedNoteGoesToTheSelectedRowAndIsSaved) {
    addRow(1, {{"mSKU", "A"}, {"note", "old"}});
    addRow(2, {{"mSKU", "B"}, {"note", "old"}});
    saveStore();
    OVScanListController& w = openShown();
    w.AssignNote("No row selected");
    for (ScanListObject* row : w.productsToList()) EXPECT_EQ(row->note(), "old");

    // Row numbers start at 0, so this is the second row, the one with SKU B. The first row is
    // checked afterwards to show that it was not touched.
    w.findChild<ScanListTable*>("theTable")->selectRow(1);
    w.AssignNote("Like new, no marks");
    EXPECT_EQ(w.productsToList().at(1)->note(), "Like new, no marks");
    EXPECT_EQ(w.productsToList().at(0)->note(), "old");
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_TRUE(alerts.shown().empty());

    // A note SQLite refuses to store is shown, and stays on the row for the next save.
    {
        // The refusal lasts as long as this object, so the inner block must end before the save
        // further down, which is expected to succeed.
        const StoreWritesRefused refused(QStringLiteral("ScanListObject"));
        w.AssignNote("Refused note");
    }
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_EQ(w.productsToList().at(1)->note(), "Refused note");
    // The failed save does not roll the context back. The change is still pending, and the next
    // save writes it.
    EXPECT_TRUE(context()->hasChanges());
    StoreError error;
    ASSERT_TRUE(context()->save(&error)) << error.description.toStdString();

    // Without the note builder its button stays disabled; with it, the
    // screen's command opens it for the screen.
    EXPECT_FALSE(w.findChild<QPushButton*>("cmdBuildNote")->isEnabled());
    int opened = 0;
    // The hook sits in a shared object but refers to this test's local counter and window, so it
    // may only be called while the test body is running.
    MainScreenServices::shared().showNoteBuilder = [&](OVScanListController& s) {
        EXPECT_EQ(&s, &w);
        ++opened;
    };
    w.cmdShowNote();
    EXPECT_EQ(opened, 1);
}

TEST_F(MainScreenTest, ExtendedDataRowsAreBuiltFromTheThreeSettings) {
    // The middle setting is empty on purpose. It must not reserve a row, so "Sales Rank" moves up
    // to second place.
    store({{"ExtendedData1", "USED - Buy Box"}, {"ExtendedData2", ""}, {"ExtendedData3", "Sales Rank"}});
    OVScanListController& w = openShown();
    EXPECT_FALSE(w.findChild<QScrollArea*>("lstExtendedPrice")->isHidden());
    EXPECT_TRUE(w.mshouldShowExtendedData);
    EXPECT_EQ(w.mPRICE1, "USED - Buy Box");
    EXPECT_EQ(w.mPRICE2, "");
    EXPECT_EQ(w.mPRICE3, "Sales Rank");
    QLabel* used = w.extendedDataValueField("USED - Buy Box");
    QLabel* rank = w.extendedDataValueField("Sales Rank");
    ASSERT_NE(used, nullptr);
    ASSERT_NE(rank, nullptr);
    // The tag holds the numeric code of the value shown: 4 for "USED - Buy Box", 8 for "Sales
    // Rank". Captions carry -1, so the tag tells the two kinds of label apart.
    EXPECT_EQ(used->property("tag").toInt(), 4);
    EXPECT_EQ(rank->property("tag").toInt(), 8);
    EXPECT_EQ(used->geometry().top(), 0);  // the first row at the top
    // A row is 35 high with a gap of 2, so the second starts at 37. It would start at 74 if the
    // empty middle setting had kept its place.
    EXPECT_EQ(rank->geometry().top(), 37);
    EXPECT_EQ(used->height(), 35);
    EXPECT_EQ(used->width(), 135);
    EXPECT_EQ(used->palette().color(QPalette::Window), QColor(190, 88, 93));
    EXPECT_EQ(rank->palette().color(QPalette::Window), QColor(37, 104, 215));
    EXPECT_EQ(used->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(used->text(), "");
    EXPECT_EQ(used->font().family(), "Arial");
    EXPECT_EQ(w.extendedDataValueField("NEW - Buy Box"), nullptr);
    QWidget* document = w.findChild<QScrollArea*>("lstExtendedPrice")->widget();
    ASSERT_NE(document, nullptr);
    const int visibleWidth = document->width();
    const QList<QLabel*> labels = document->findChildren<QLabel*>();
    // Two rows with a caption and a value each. The caption is expected first because findChildren
    // lists siblings in the order they were added.
    ASSERT_EQ(labels.size(), 4);
    QLabel* caption = labels.first();
    EXPECT_EQ(caption->text(), "USED - Buy Box");
    EXPECT_EQ(caption->property("tag").toInt(), -1);
    // The caption starts at 5 and is 140 narrower than the document, so it ends 135 before the
    // right edge, exactly the width of a value label.
    EXPECT_EQ(caption->geometry(), QRect(5, 0, visibleWidth - 140, 35));
    EXPECT_EQ(w.findChild<QScrollArea*>("lstExtendedPrice")->verticalScrollBar()->value(), 0);

    // Stored codes become their names.
    store({{"ExtendedData1", "EXTENDED_DATA_FEE"}, {"ExtendedData3", "None"}});
    // Settings are read only when the rows are built, so each change to them needs this call. The
    // label count below also shows that the earlier rows are gone and not merely covered.
    w.loadExtendedPricesControls();
    ASSERT_NE(w.extendedDataValueField("MF Fee Preview"), nullptr);
    EXPECT_EQ(w.extendedDataValueField("MF Fee Preview")->property("tag").toInt(), 3);
    EXPECT_EQ(w.findChild<QScrollArea*>("lstExtendedPrice")->widget()->findChildren<QLabel*>().size(), 2);  // "None" makes no row

    // A short panel gets a document of 140 points shown from its top.
    w.findChild<QScrollArea*>("lstExtendedPrice")->resize(w.findChild<QScrollArea*>("lstExtendedPrice")->width(), 90);
    w.loadExtendedPricesControls();
    EXPECT_EQ(w.findChild<QScrollArea*>("lstExtendedPrice")->widget()->height(), 140);
    EXPECT_EQ(w.findChild<QScrollArea*>("lstExtendedPrice")->verticalScrollBar()->value(), 0);

    // Nothing chosen: the panel is hidden.
    store({{"ExtendedData1", ""}, {"ExtendedData3", ""}});
    w.loadExtendedPricesControls();
    EXPECT_TRUE(w.findChild<QScrollArea*>("lstExtendedPrice")->isHidden());
    EXPECT_FALSE(w.mshouldShowExtendedData);
}

TEST(ExtendedData, CodesNamesAndColours) {
    const QStringList names = {"None", "USED - Lowest MF", "NEW - Lowest MF", "MF Fee Preview", "USED - Buy Box",
                               "NEW - Buy Box", "USED - Lowest FBA", "NEW - Lowest FBA", "Sales Rank"};
    // The position in the list is the code, and both directions are checked for each entry, so
    // inserting a name in the middle would shift all later codes.
    for (int code = 0; code < names.size(); ++code) {
        EXPECT_EQ(OVScanListController::encodeExtendedDataText(names[code]), code);
        EXPECT_EQ(OVScanListController::encodeExtendedDataNumber2(code), names[code]);
        // Code 0 is white, names starting with USED are red and all others blue, which includes
        // "MF Fee Preview" and "Sales Rank" although they name no condition.
        const QColor expected = code == 0 ? QColor(Qt::white) : names[code].startsWith("USED") ? QColor(190, 88, 93)
                                                                                             : QColor(37, 104, 215);
        EXPECT_EQ(OVScanListController::encodeExtendedDataColor(names[code]), expected) << code;
    }
    // A code outside 0 to 8 gives a null string, which differs from "None", the name of code 0.
    EXPECT_TRUE(OVScanListController::encodeExtendedDataNumber2(9).isNull());
    EXPECT_TRUE(OVScanListController::encodeExtendedDataNumber2(-1).isNull());
    // Names are matched exactly: another case or a trailing space is enough to miss. An unknown
    // name gets 0 and white, the same as "None".
    for (const char* unknown : {"", "sales rank", "Sales Rank ", "Your Price"}) {
        EXPECT_EQ(OVScanListController::encodeExtendedDataText(unknown), 0) << unknown;
        EXPECT_EQ(OVScanListController::encodeExtendedDataColor(unknown), QColor(Qt::white)) << unknown;
    }
}

TEST_F(MainScreenTest, DatesAreStoredMonthFirstWhateverThePickersShow) {
    struct Case {
        const char* marketplace;
        const char* pickerFormat;
        const char* pickerText;
    };
    // 5 March reads 05/03 in one picker and 03/05 in the other, so a stored text that followed the
    // picker's format would show up at once.
    for (const Case& c : {Case{"AMAZON.DE", "dd/MM/yyyy", "05/03/2025"}, Case{"AMAZON.COM", "MM/dd/yyyy", "03/05/2025"}}) {
        SCOPED_TRACE(c.marketplace);
        // Clears what the previous pass stored; otherwise the second marketplace would start with
        // its purchase date already switched on.
        store({{"marketplaceIndex", c.marketplace}, {"datepurchased", ""}, {"expirydate", ""}});
        OVScanListController& w = open();
        // Empty settings: boxes off, pickers disabled on today.
        const QDate today = QDate::currentDate();
        for (auto [box, picker] : {std::pair{w.findChild<QCheckBox*>("chkDatePurchase"), w.findChild<QDateEdit*>("dtDatePurchased")}, std::pair{w.findChild<QCheckBox*>("chkExpiry"), w.findChild<QDateEdit*>("dtExpiryDate")}}) {
            EXPECT_FALSE(box->isChecked());
            EXPECT_FALSE(picker->isEnabled());
            EXPECT_EQ(picker->date(), today);
            EXPECT_EQ(picker->displayFormat(), c.pickerFormat);
        }

        // Switching the box on stores the picker's date at once.
        w.findChild<QCheckBox*>("chkDatePurchase")->click();
        EXPECT_TRUE(w.findChild<QDateEdit*>("dtDatePurchased")->isEnabled());
        // No date has been edited yet, so the value can only come from the switch itself. Without
        // this, a seller who accepts today's date would have nothing stored.
        EXPECT_EQ(setting("datepurchased"), today.toString("MM/dd/yyyy"));
        w.findChild<QDateEdit*>("dtDatePurchased")->setDate(QDate(2025, 3, 5));
        EXPECT_EQ(setting("datepurchased"), "03/05/2025");
        EXPECT_EQ(w.findChild<QDateEdit*>("dtDatePurchased")->text(), c.pickerText);

        w.findChild<QCheckBox*>("chkExpiry")->click();
        w.findChild<QDateEdit*>("dtExpiryDate")->setDate(QDate(2026, 12, 31));
        EXPECT_EQ(setting("expirydate"), "12/31/2026");
        w.findChild<QCheckBox*>("chkExpiry")->click();
        // Switching off empties the setting, and the empty text is what keeps the box off at the
        // next start; the date in the picker is not kept.
        EXPECT_EQ(setting("expirydate"), "");
        EXPECT_FALSE(w.findChild<QDateEdit*>("dtExpiryDate")->isEnabled());

        // The next start restores the stored date.
        OVScanListController& again = open();
        EXPECT_TRUE(again.findChild<QCheckBox*>("chkDatePurchase")->isChecked());
        EXPECT_TRUE(again.findChild<QDateEdit*>("dtDatePurchased")->isEnabled());
        EXPECT_EQ(again.findChild<QDateEdit*>("dtDatePurchased")->date(), QDate(2025, 3, 5));
        EXPECT_FALSE(again.findChild<QCheckBox*>("chkExpiry")->isChecked());
    }

    // A stored text that is no date is left alone, and so are the controls.
    store({{"datepurchased", "2025-13-40"}});
    OVScanListController& w = open();
    EXPECT_EQ(setting("datepurchased"), "2025-13-40");
    EXPECT_FALSE(w.findChild<QCheckBox*>("chkDatePurchase")->isChecked());
}
