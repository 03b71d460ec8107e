// The condition-note builder: the geometry of its columns, the categories
// and snippets it shows, choosing snippets, the condition buttons, Reset,
// and Finish in both modes.
#include "NoteBuilderTestSupport.h"

#include "preferences/DetailedNoteBuilder.h"
#include "preferences/NoteColumnGeometry.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <utility>

using namespace notetest;

namespace {

// Tests the note builder at three levels: the column arithmetic without a window, the window's
// behaviour as its buttons are clicked, and the modal run through DetailedNoteBuilder. The window
// tests follow one path: fill and save the store, show the builder, find its widgets by object
// name, click, then compare the note text with SelectedNotes. Store contents have to be saved
// before showWindow, and mode or preselection set before it too. These two texts belong to the
// default snippets of columns 5 and 6.
const QString kTight = QStringLiteral("Binding is tight.");
const QString kShips = QStringLiteral("Ships within 24 hours.");

}  // namespace

// Each snippet takes 40 units, a 35-high button and a gap of 5, with no gap after the last. The
// document is never lower than the view's height plus 35 in these cases: two snippets need only
// 75, but a view of 200 gives 235.
TEST(NoteColumnGeometry, TheDocumentOfAColumnFollowsItsSnippetsAndItsView) {
    struct Case {
        const char* what;
        QStringList names;
        double width, height;
        int documentHeight;
        // Only the leading buttons need listing; the comparison stops at the length of this list.
        QList<int> buttonTops;  // y downwards, top to bottom
    };
    // Twenty snippets need 20 * 40 - 5 = 795, well past the 235 that the view alone would give.
    QStringList twenty;
    for (int i = 0; i < 20; ++i) twenty << QStringLiteral("snippet %1").arg(i);
    const Case cases[] = {
        {"twenty snippets run past the view", twenty, 300, 200, 795, {0, 40, 80}},
        {"two snippets sit at the top of the view's height", {"a", "b"}, 300, 200, 235, {0, 40}},
        {"a fractional height is cut", {"a"}, 300.9, 200.7, 235, {0}},
        {"empty names count but get no button", {"a", "", "", "", "", "", "b"}, 300, 200, 275, {0, 40}},
        {"a column without snippets", {}, 300, 200, 235, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NoteColumnGeometry::Document doc = NoteColumnGeometry::document(c.names, c.width, c.height);
        EXPECT_EQ(doc.height, c.documentHeight);
        // The fraction is cut after the subtraction: a width of 300.9 gives 280.9 and so 280.
        EXPECT_EQ(doc.buttonWidth, int(c.width - 20));
        QList<int> tops;
        // A button's y has to be converted with the document's height to get its distance from the
        // top.
        for (const auto& b : doc.buttons) tops << NoteColumnGeometry::topOf(b.y, doc.height);
        EXPECT_EQ(tops.mid(0, c.buttonTops.size()), c.buttonTops);
        // Counts the buttons separately from their positions. In the case with empty names all
        // seven names add to the height, 7 * 40 - 5 = 275, but only two buttons result and they
        // close up to 0 and 40.
        EXPECT_EQ(doc.buttons.size(), qsizetype(std::count_if(c.names.begin(), c.names.end(),
                                                              [](const QString& n) { return !n.isEmpty(); })));
    }
    // Twenty snippets: the last one is at the very bottom, so every one can be scrolled to.
    const auto doc = NoteColumnGeometry::document(twenty, 300, 200);
    // The twentieth button starts at 19 * 40 = 760, and its height of 35 brings it to exactly 795.
    EXPECT_EQ(NoteColumnGeometry::topOf(doc.buttons.last().y, doc.height) + 35, doc.height);

    // The main-screen layout: two columns in a window 1000 wide.
    const NoteColumnGeometry::Columns columns = NoteColumnGeometry::mainScreenColumns(1000);
    // Half of 1000 less 20 is 480. With a margin of 10 the left column ends at 490, and a gap of
    // 10 puts the right one at 500.
    EXPECT_EQ(columns.width, 480);
    EXPECT_EQ(columns.leftX, 10);
    EXPECT_EQ(columns.rightX, 500);
    EXPECT_EQ(NoteColumnGeometry::mainScreenColumns(1001).width, 480);  // 480.5 cut
    // The edit button starts 15 before the column's right edge: 500 + 480 - 15 = 965.
    EXPECT_EQ(NoteColumnGeometry::editButtonX(500, 480), 965);
}

TEST_F(NoteBuilderTest, AFreshStoreShowsTheCategoriesByNameWithBooksAndItsSnippets) {
    OVNoteBuilder builder;
    builder.Reset();  // before the first showing: nothing to clear yet
    builder.showWindow();
    auto* category = child<QComboBox>(builder, "cboCategory");
    ASSERT_EQ(category->count(), 41);
    QStringList names;
    for (int i = 0; i < category->count(); ++i) names << category->itemText(i);
    // Sorting a copy checks the order without spelling out all the names. Books is selected
    // although it is not the first entry, so the preselection does not simply take index 0.
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
    EXPECT_EQ(names.first(), QStringLiteral("Amazon Pantry"));
    EXPECT_EQ(category->currentText(), QStringLiteral("Books"));
    EXPECT_EQ(category->maxVisibleItems(), 24);
    for (int column = 1; column <= 6; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(snippetTitles(builder, column), NoteCategorySeed::defaultNotes(column));
    }
    EXPECT_EQ(child<QLineEdit>(builder, "txtQuantity")->text(), QStringLiteral("1"));
    EXPECT_TRUE(builder.SelectedNotes.isEmpty());
}

// The same arithmetic as in the geometry test is checked here on real widgets, using the width the
// shown window actually has. The two builders differ only in FromDetailedScreen, which is set
// before showing.
TEST_F(NoteBuilderTest, MainScreenModeSpreadsTheColumnsAndDetailedModeKeepsTheLayout) {
    OVNoteBuilder floating;
    floating.showWindow();
    // Visibility is asked relative to the builder, so the answer tells whether the list itself was
    // hidden.
    EXPECT_FALSE(child<QWidget>(floating, "lstList")->isVisibleTo(&floating));
    EXPECT_TRUE(floating.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const int w = floating.width();
    const int columnWidth = int(w / 2.0 - 20);
    for (int column = 1; column <= 6; ++column) {
        SCOPED_TRACE(column);
        auto* view = child<QScrollArea>(floating, QStringLiteral("view%1").arg(column).toLatin1().constData());
        auto* edit = child<QPushButton>(floating, QStringLiteral("cmdBtt%1").arg(column).toLatin1().constData());
        // Odd columns stand on the left and even ones on the right, so the six views form three
        // rows of two.
        const int x = column % 2 == 1 ? 10 : columnWidth + 20;
        EXPECT_EQ(view->x(), x);
        EXPECT_EQ(view->width(), columnWidth);
        EXPECT_EQ(edit->x(), x + columnWidth - 15);
        // Each button 20 narrower than the view's content, the first at the top.
        const QList<QPushButton*> buttons = snippetButtons(floating, column);
        ASSERT_FALSE(buttons.isEmpty());
        EXPECT_EQ(buttons.first()->y(), 0);
        EXPECT_EQ(buttons.first()->x(), 5);
        // maximumViewportSize leaves scroll bars out of account, so the expected width is the same
        // whether or not the column needs one.
        EXPECT_EQ(buttons.first()->width(), view->maximumViewportSize().width() - 20);
        EXPECT_EQ(buttons.first()->height(), 35);
        if (buttons.size() > 1) {
            EXPECT_EQ(buttons[1]->y(), 40);
        }
    }
    auto* note = child<QLineEdit>(floating, "txtFinaltext");
    EXPECT_EQ(note->x(), 10);
    // The field starts at 10, so this width makes it end 10 before the Finish button.
    EXPECT_EQ(note->width(), child<QPushButton>(floating, "cmdFinush")->x() - 20);
    EXPECT_EQ(child<QWidget>(floating, "lblCategoryLabel")->x(), 10);
    EXPECT_EQ(child<QWidget>(floating, "cboCategory")->x(), 10 + child<QWidget>(floating, "lblCategoryLabel")->width() + 5);
    EXPECT_EQ(floating.minimumSize(), floating.maximumSize());  // not resizable

    OVNoteBuilder detailed;
    detailed.FromDetailedScreen = true;
    // Read before showing, because showWindow is the step that would move the columns in the other
    // mode.
    const int fileX = child<QWidget>(detailed, "view2")->x();
    detailed.showWindow();
    EXPECT_TRUE(child<QWidget>(detailed, "lstList")->isVisibleTo(&detailed));
    EXPECT_EQ(child<QWidget>(detailed, "view2")->x(), fileX);
    EXPECT_FALSE(detailed.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// SelectedNotes is a list that may hold the same text twice, and the note is its entries joined
// with single spaces. A release removes by text, not by button: tight, ships, tight becomes ships,
// tight when the column 5 button is released, even though the entry left over came from column 2.
TEST_F(NoteBuilderTest, SnippetsJoinInClickOrderAndASecondClickDropsTheFirstEqualOne) {
    // The same text in two columns.
    addSnippet(2, OVNoteBuilder::kDefaultCategoryId, kTight, 5);
    saveStore();
    OVNoteBuilder builder;
    builder.showWindow();
    auto* note = child<QLineEdit>(builder, "txtFinaltext");

    QPushButton* tight = snippet(builder, 5, kTight);
    QPushButton* ships = snippet(builder, 6, kShips);
    QPushButton* tightAgain = snippet(builder, 2, kTight);
    // Stops the test here if a snippet has no button, before the pointers are used.
    ASSERT_TRUE(tight && ships && tightAgain);
    tight->click();
    ships->click();
    EXPECT_EQ(note->text(), kTight + " " + kShips);
    EXPECT_TRUE(tight->isChecked());
    // The tag mirrors the checked state as 1 or 0, and both have to change together.
    EXPECT_EQ(tight->property("tag").toInt(), 1);

    tightAgain->click();
    EXPECT_EQ(builder.SelectedNotes, (QStringList{kTight, kShips, kTight}));
    // Releasing the first button removes the first occurrence.
    tight->click();
    EXPECT_FALSE(tight->isChecked());
    EXPECT_EQ(tight->property("tag").toInt(), 0);
    EXPECT_EQ(note->text(), kShips + " " + kTight);

    // Typed text goes out as it is until the next click rebuilds the note.
    note->setText(QStringLiteral("typed by hand"));
    // This button was already pressed, so the click releases it. The list shrinks from ships,
    // tight to tight, and the note rebuilt from it drops the typed text.
    ships->click();
    EXPECT_EQ(note->text(), kTight);
}

TEST_F(NoteBuilderTest, AnotherCategoryRebuildsTheColumnsAndKeepsTheNote) {
    // The snippets are stored under the category's id, while the combo box is searched by name;
    // the last check of this test ties the two together.
    constexpr qint32 toys = 54;  // "Toys & Games"
    addSnippet(1, toys, QStringLiteral("Complete set, all pieces present."), 1);
    addSnippet(1, toys, QStringLiteral("Box shows shelf wear."), 2);
    saveStore();
    OVNoteBuilder builder;
    builder.showWindow();
    snippet(builder, 5, kTight)->click();

    auto* category = child<QComboBox>(builder, "cboCategory");
    // Changing the index is enough to reload all six columns. Toys & Games has snippets in column
    // 1 only, so column 5 ends up empty.
    category->setCurrentIndex(category->findText(QStringLiteral("Toys & Games")));
    EXPECT_EQ(snippetTitles(builder, 1),
              (QStringList{"Complete set, all pieces present.", "Box shows shelf wear."}));
    EXPECT_TRUE(snippetTitles(builder, 5).isEmpty());
    EXPECT_EQ(child<QLineEdit>(builder, "txtFinaltext")->text(), kTight);

    category->setCurrentIndex(category->findText(QStringLiteral("Books")));
    // The button is looked up again, since the columns were rebuilt twice since the first click.
    QPushButton* tight = snippet(builder, 5, kTight);
    ASSERT_NE(tight, nullptr);
    // A rebuilt button starts unpressed even when its text is already in the note, so the next
    // click adds the text a second time instead of removing it.
    EXPECT_FALSE(tight->isChecked());
    tight->click();
    EXPECT_EQ(builder.SelectedNotes, (QStringList{kTight, kTight}));

    // A category the store does not know (typed in) gives id 0: nothing is reloaded.
    EXPECT_EQ(builder.getCatIdByName(QStringLiteral("No such category")), 0);
    EXPECT_EQ(builder.getCatIdByName(QStringLiteral("Toys & Games")), toys);
}

TEST_F(NoteBuilderTest, ConditionButtonsFollowTheConditionListAndActAsAGroup) {
    // Whatever is not listed here should come up disabled, apart from the one button the list does
    // not govern.
    for (const char* message : {"New", "usedlikenew", "UsedVeryGood", "UsedAcceptable", "CollectibleGood"})
        addCondition(message);
    saveStore();
    OVNoteBuilder builder;
    builder.SelectedCondition = QStringLiteral("usedgood");  // not in the list, preselected all the same
    builder.showWindow();

    struct Expect {
        const char* outlet;
        bool enabled;
    };
    const Expect table[] = {
        {"cmdNew", true},
        {"cmdUsedLinkNew", true},  // the list's letter case does not matter
        {"cmdUsedVeryGood", true},
        {"cmdUsedGood", false},
        {"cmdUsedAcceptable", true},
        {"cmdReburbished", true},  // never governed by the list
        {"cmdCollectiveLikeNew", false},
        {"cmdCollectiveVeryGood", false},
        {"cmdCollectiveGood", true},
        {"cmdCollectiveAcceptable", false},
    };
    for (const Expect& e : table) {
        SCOPED_TRACE(e.outlet);
        auto* button = child<QPushButton>(builder, e.outlet);
        EXPECT_EQ(button->isEnabled(), e.enabled);
        const QColor title = button->palette().color(QPalette::Active, QPalette::ButtonText);
        // Both sides are truth values: the caption has to be gray exactly when the button is
        // disabled.
        EXPECT_EQ(title == QColor(Qt::gray), !e.enabled);
        // The preselected button is checked although it is disabled, and it is found despite the
        // lower-case name.
        EXPECT_EQ(button->isChecked(), QLatin1String(e.outlet) == QLatin1String("cmdUsedGood"));
    }
    // Showing the window keeps the caller's spelling; only a click replaces it with the button's
    // own name.
    EXPECT_EQ(builder.SelectedCondition, QStringLiteral("usedgood"));

    auto* used = child<QPushButton>(builder, "cmdUsedVeryGood");
    auto* newButton = child<QPushButton>(builder, "cmdNew");
    newButton->click();
    EXPECT_EQ(builder.SelectedCondition, QStringLiteral("New"));
    // Selecting one condition has to release the previous one, even when that one is disabled and
    // could not be clicked off.
    EXPECT_FALSE(child<QPushButton>(builder, "cmdUsedGood")->isChecked());
    used->click();
    EXPECT_EQ(builder.SelectedCondition, QStringLiteral("UsedVeryGood"));
    EXPECT_FALSE(newButton->isChecked());
    used->click();  // switching the only one off leaves none
    EXPECT_EQ(builder.SelectedCondition, QString());
    // Condition buttons are recognised by their captions, which leaves out snippet and command
    // buttons.
    for (QPushButton* b : builder.findChildren<QPushButton*>()) {
        if (OVNoteBuilder::conditionNames().contains(b->text())) {
            EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
        }
    }
    // Preselecting an unknown name changes nothing.
    builder.selectCondition(QStringLiteral("Refurbished"));
    builder.selectCondition(QStringLiteral("Mint"));
    EXPECT_TRUE(child<QPushButton>(builder, "cmdReburbished")->isChecked());
}

TEST_F(NoteBuilderTest, ResetClearsTheNoteOnlyAndAnOpeningKeepsTheRest) {
    addCondition("UsedGood");
    saveStore();
    OVNoteBuilder builder;
    builder.showWindow();
    auto* category = child<QComboBox>(builder, "cboCategory");
    category->setCurrentIndex(category->findText(QStringLiteral("Toys & Games")));
    category->setCurrentIndex(category->findText(QStringLiteral("Books")));
    child<QLineEdit>(builder, "txtQuantity")->setText(QStringLiteral("4"));
    child<QPushButton>(builder, "cmdUsedGood")->click();
    // Fetched after the category changes, because each change rebuilds the snippet buttons.
    QPushButton* tight = snippet(builder, 5, kTight);
    tight->click();

    // Reset has to release the snippet buttons along with emptying the list. A button left pressed
    // would take the next click as a release and add nothing.
    child<QPushButton>(builder, "cmdReset")->click();
    EXPECT_TRUE(builder.SelectedNotes.isEmpty());
    EXPECT_EQ(child<QLineEdit>(builder, "txtFinaltext")->text(), QString());
    EXPECT_FALSE(tight->isChecked());
    EXPECT_EQ(tight->property("tag").toInt(), 0);
    // Another opening keeps the category, the quantity and the condition.
    builder.Reset();
    builder.showWindow();
    EXPECT_EQ(category->currentText(), QStringLiteral("Books"));
    EXPECT_EQ(child<QLineEdit>(builder, "txtQuantity")->text(), QStringLiteral("4"));
    EXPECT_TRUE(child<QPushButton>(builder, "cmdUsedGood")->isChecked());
    EXPECT_EQ(builder.SelectedCondition, QStringLiteral("UsedGood"));
}

TEST_F(NoteBuilderTest, FinishInMainScreenModeHandsTheNoteOverAndStaysOpen) {
    OVNoteBuilder builder;
    QStringList received;
    // The callback gets the complete note on every Finish. The chosen snippets are kept between
    // the two clicks, so the second text contains the first.
    builder.mMainScreen = [&](const QString& note) { received << note; };
    builder.showWindow();
    snippet(builder, 5, kTight)->click();
    child<QPushButton>(builder, "cmdFinush")->click();
    snippet(builder, 6, kShips)->click();
    child<QPushButton>(builder, "cmdFinush")->click();
    EXPECT_EQ(received, (QStringList{kTight, kTight + " " + kShips}));
    EXPECT_TRUE(builder.isVisible());
    // FormClosedOK stays false here because Finish does not close the window in this mode.
    EXPECT_FALSE(builder.FormClosedOK);
    child<QPushButton>(builder, "cmdClose")->click();
    EXPECT_FALSE(builder.isVisible());
}

// One DetailedNoteBuilder serves all cases, so its window carries state from one round to the
// next, and each round sets the mode, the condition and an empty note again before showing. The
// results are read only after showWindow has returned.
TEST_F(NoteBuilderTest, DetailedModeHandsBackNoteConditionAndQuantityOnlyOnFinish) {
    addCondition("UsedLikeNew");
    addCondition("UsedGood");
    saveStore();
    DetailedNoteBuilder grade;
    OVNoteBuilder& window = grade.window();

    struct Case {
        const char* what;
        // Plays the user's part while the dialog is open, and must end with the dialog closed.
        std::function<void(QDialog&)> inside;
        bool finished;
        // This and the next two fields are compared only when the case finishes; the cases that
        // are closed leave them empty.
        QString note;
        int quantity;
        QString condition;
    };
    const Case cases[] = {
        {"Finish with a snippet, another condition and a quantity",
         [&](QDialog& d) {
             snippet(window, 5, kTight)->click();
             child<QPushButton>(d, "cmdUsedLinkNew")->click();
             child<QLineEdit>(d, "txtQuantity")->setText(QStringLiteral("3"));
             child<QPushButton>(d, "cmdFinush")->click();
         },
         true, kTight, 3, QStringLiteral("UsedLikeNew")},
        {"Close", [&](QDialog& d) { child<QPushButton>(d, "cmdClose")->click(); }, false, {}, 0, {}},
        {"the title bar", [&](QDialog& d) { d.close(); }, false, {}, 0, {}},
        {"Finish with a quantity that is no count, refused until one is typed",
         [&](QDialog& d) {
             // The text has to be a number as a whole, so the leading 12 of "12abc" does not
             // count. The third entry is all digits but exceeds the largest 32-bit int, and
             // therefore gets the message about the limit.
             const std::pair<const char*, const char*> refused[] = {
                 {"two", "The quantity must be a whole number"},
                 {"12abc", "The quantity must be a whole number"},
                 {"9780306406157", "The quantity cannot be more than 2147483647"},
                 {"-1", "The quantity cannot be below 0"},
             };
             auto* quantity = child<QLineEdit>(d, "txtQuantity");
             for (const auto& [typed, reason] : refused) {
                 // Selecting everything makes the typed text replace the last refused one instead
                 // of adding to it.
                 quantity->selectAll();
                 QTest::keyClicks(quantity, QLatin1String(typed));
                 QTest::mouseClick(child<QPushButton>(d, "cmdFinush"), Qt::LeftButton);
                 // A refusal leaves the dialog open, so the loop can go on with the next entry in
                 // the same showing.
                 EXPECT_TRUE(d.isVisible()) << typed;
                 EXPECT_EQ(alerts.last().message, QLatin1String(reason)) << typed;
                 EXPECT_EQ(alerts.last().windowTitle, "Invalid");
             }
             quantity->selectAll();
             QTest::keyClicks(quantity, QStringLiteral("12"));
             QTest::mouseClick(child<QPushButton>(d, "cmdFinush"), Qt::LeftButton);
         },
         true, QString(), 12, QStringLiteral("UsedGood")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grade.setFromDetailedScreen(true);
        grade.setSelectedCondition(QStringLiteral("UsedGood"));
        grade.setMMainScreen(nullptr);
        grade.Reset();
        bool shown = false;
        // Registered before showWindow, since the action has to run while that call is showing the
        // modal dialog.
        modal.then([&](QDialog& d) {
            shown = d.isVisible();
            // Shown as the modal window: input reaches it, not the window below.
            EXPECT_EQ(QApplication::activeModalWidget(), &d);
            EXPECT_TRUE(child<QPushButton>(d, "cmdUsedGood")->isChecked());
            c.inside(d);
            EXPECT_FALSE(d.isVisible());
        });
        grade.showWindow(nullptr);
        // Stays false if the action never ran, so a dialog that did not open cannot pass
        // unnoticed.
        EXPECT_TRUE(shown);
        EXPECT_EQ(grade.FormClosedOK(), c.finished);
        if (!c.finished) continue;
        EXPECT_EQ(grade.SelectedNote(), c.note);
        EXPECT_EQ(grade.SelectedQuantity(), c.quantity);
        EXPECT_EQ(grade.SelectedCondition(), c.condition);
    }
    // One opening per case: the refused quantities did not cause the builder to be shown again.
    EXPECT_EQ(modal.opened().size(), 4u);
}
