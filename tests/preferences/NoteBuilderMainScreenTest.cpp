// The note builder from the main screen's Build Note: one floating builder
// per screen, each Finish puts the note on the selected row.
#include "NoteBuilderTestSupport.h"

#include "app/AppState.h"
#include "platform/Commands.h"
#include "preferences/NoteBuilderHooks.h"
#include "scanlist/DetailedListingNoteBuilder.h"
#include "scanlist/MainScreenServices.h"
#include "scanlist/OVScanListController.h"
#include "scanlist/ScanListTable.h"

#include <QLineEdit>
#include <QTest>

using namespace notetest;

// Drives the main screen's Build Note button and reads the resulting notes back from the store,
// not from the table on screen. The fixture first clears the process-wide state, then installs the
// builder's hooks, and only after that does the test fill the store and create the screen. One
// builder is followed through several Finish, Reset and Close clicks, so each step starts from the
// note the previous one left.
class NoteBuilderMainScreen : public NoteBuilderTest {
protected:
    NoteBuilderMainScreen() {
        AppState::shared().resetForTests();
        OVScanListController::resetStartupForTests();
        Commands::clearForTests();
        MainScreenServices::shared() = MainScreenServices();
        NoteBuilderHooks::install();
    }
    ~NoteBuilderMainScreen() override {
        // The screen is destroyed first, while the hooks and services it ran with are still in
        // place.
        screen.reset();
        NoteBuilderHooks::uninstall();
        MainScreenServices::shared() = MainScreenServices();
    }

    // The index is zero-based in rowno order, so index 1 is the row with rowno 2. An index past
    // the end gives a marker text, which fails a comparison readably instead of reading outside
    // the list.
    QString noteOfRow(int index) {
        const QList<ScanListObject*> rows =
            context()->fetchObjects<ScanListObject>(FetchRequest().sortedBy(QStringLiteral("rowno")));
        return index < rows.size() ? rows[index]->note() : QStringLiteral("<no row>");
    }

    std::unique_ptr<OVScanListController> screen;
};

TEST_F(NoteBuilderMainScreen, BuildNotePutsEachFinishedNoteOnTheSelectedRowAndStaysOpen) {
    for (quint32 n : {1u, 2u}) {
        auto* row = context()->insertNewObject<ScanListObject>();
        row->setRowno(n);
        row->setMSKU(QStringLiteral("SKU-%1").arg(n));
        row->setNote(QStringLiteral("old"));
    }
    // Saved before the screen exists, so the later check for unsaved changes concerns only what
    // Finish did.
    saveStore();
    screen = std::make_unique<OVScanListController>();
    OVScanListController& w = *screen;
    w.resize(1400, 900);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    // Build Note and Grade are available now that the builder is here.
    EXPECT_TRUE(Commands::isAvailable(QStringLiteral("cmdBuildNote")));
    EXPECT_TRUE(Commands::isAvailable(DetailedListingNoteBuilder::kGradeCommand));
    ASSERT_TRUE(w.findChild<QPushButton*>("cmdBuildNote")->isEnabled());
    w.findChild<QPushButton*>("cmdBuildNote")->click();
    auto* builder = w.findChild<OVNoteBuilder*>(QStringLiteral("OVNoteBuilder"));
    ASSERT_NE(builder, nullptr);
    EXPECT_TRUE(builder->isVisible());
    EXPECT_TRUE(builder->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Not being modal is what lets the user pick another table row while the builder stays open.
    EXPECT_FALSE(builder->isModal());

    w.findChild<ScanListTable*>("theTable")->selectRow(1);
    snippet(*builder, 1, QStringLiteral("Book in good condition."))->click();
    snippet(*builder, 5, QStringLiteral("Binding is tight."))->click();
    child<QPushButton>(*builder, "cmdFinush")->click();
    EXPECT_EQ(noteOfRow(1), QStringLiteral("Book in good condition. Binding is tight."));
    EXPECT_EQ(noteOfRow(0), QStringLiteral("old"));
    // Finish has saved the note as well as setting it: nothing is left pending in the context.
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_TRUE(builder->isVisible());

    // The next row, the same builder; with no row selected, Finish changes nothing.
    w.findChild<ScanListTable*>("theTable")->selectRow(0);
    // Finish did not clear the chosen snippets, so this third one is appended to the two already
    // given to the other row.
    snippet(*builder, 6, QStringLiteral("Ships within 24 hours."))->click();
    child<QPushButton>(*builder, "cmdFinush")->click();
    EXPECT_EQ(noteOfRow(0), QStringLiteral("Book in good condition. Binding is tight. Ships within 24 hours."));
    w.findChild<ScanListTable*>("theTable")->clearSelection();
    // Reset empties the note first, so a Finish that still wrote to the row would show up as a
    // lost text.
    child<QPushButton>(*builder, "cmdReset")->click();
    child<QPushButton>(*builder, "cmdFinush")->click();
    EXPECT_EQ(noteOfRow(0), QStringLiteral("Book in good condition. Binding is tight. Ships within 24 hours."));

    // Opening it again reuses the window and starts from an empty note.
    snippet(*builder, 5, QStringLiteral("Binding is good."))->click();
    child<QPushButton>(*builder, "cmdClose")->click();
    EXPECT_FALSE(builder->isVisible());
    w.findChild<QPushButton*>("cmdBuildNote")->click();
    EXPECT_EQ(w.findChildren<OVNoteBuilder*>().size(), 1);
    EXPECT_TRUE(builder->isVisible());
    EXPECT_EQ(child<QLineEdit>(*builder, "txtFinaltext")->text(), QString());
    EXPECT_TRUE(alerts.shown().empty());
}
