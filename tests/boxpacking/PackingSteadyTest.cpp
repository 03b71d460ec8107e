// The packing window holds steady through its waits: closed from its title
// bar (and the close confirmed) while a scan waits — the second after the
// beep, a product lookup — the scan ends in full, and the window asks and
// closes only afterwards.
#include "PackingTestSupport.h"

#include "support/InsideWaits.h"
#include "support/TypeThrough.h"

#include "app/Utilities.h"
#include "sta/STAUtilities.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

using namespace packingtest;

namespace {

class PackingSteady : public PackingTest {
protected:
    QLineEdit* codeField() const { return window->findChild<QLineEdit*>(QStringLiteral("txtID")); }
    QLineEdit* searchField() const { return window->findChild<QLineEdit*>(QStringLiteral("txtSearchField")); }
    // A click of the seller on `control`, through the window.
    void clickThrough(QWidget* control) {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          control->mapTo(window.data(), control->rect().center()));
    }

    // Scans `code` with the window closed from its title bar (and the close
    // confirmed) inside the scan's first wait of `kind`; the line of
    // `fnsku` in box 5 of P-North then holds `unitsAfter`.
    void closeDuringScan(const QString& code, InsideWaits::Kind kind, const QString& fnsku, qint64 unitsAfter) {
        storeFixture();
        open();
        QPointer<OVScanBoxShip> guard(window);
        const size_t alertsBefore = alerts.count();
        alerts.answer(1000);  // YES to "Are you sure want to close this sceen?"
        bool closedInside = false;
        InsideWaits inside;
        inside.at(kind, 1, [&] {
            InsideWaits::titleBarClose(window);
            // Whatever the wait lets run now leaves the window standing.
            InsideWaits::letEventsRun();
            InsideWaits::letDeletionsRun();
            closedInside = !guard || !guard->isVisible();
        });
        scan(code);
        EXPECT_GE(inside.seen(kind), 1);
        EXPECT_FALSE(closedInside);
        ASSERT_TRUE(guard);
        EXPECT_EQ(storedUnits(kNorth, fnsku, 5), unitsAfter);
        EXPECT_EQ(alerts.count(), alertsBefore);  // nothing asked during the scan

        // The scan has returned: the window asks, and closes.
        InsideWaits::letEventsRun();
        InsideWaits::letDeletionsRun();
        ASSERT_EQ(alerts.count(), alertsBefore + 1);
        EXPECT_EQ(alerts.last().message, QStringLiteral("Are you sure want to close this sceen?"));
        EXPECT_FALSE(guard);
    }
};

}  // namespace

TEST_F(PackingSteady, ClosedInTheSecondAfterTheBeepTheWindowClosesOnceTheScanHasEnded) {
    closeDuringScan(kTv, InsideWaits::Kind::Hold, kTv, 1);
}

TEST_F(PackingSteady, ClosedDuringAProductLookupTheWindowClosesOnceTheScanHasEnded) {
    closeDuringScan(QStringLiteral("885909950805"), InsideWaits::Kind::Wait, kTv, 1);
}

TEST_F(PackingSteady, ACodeScannedInTheSecondAfterTheBeepIsReadWholeAfterIt) {
    storeFixture();
    open();
    auto* field = window->findChild<QLineEdit*>(QStringLiteral("txtID"));
    InsideWaits inside;
    // The next unit is scanned while the window holds after the first one's
    // beep; a third straddles the end of the second hold.
    inside.at(InsideWaits::Kind::Hold, 1, [&] {
        QTest::keyClicks(field, kTv);
        QTest::keyClick(field, Qt::Key_Return);
    });
    inside.at(InsideWaits::Kind::Hold, 2, [&] { QTest::keyClicks(field, kTv.left(4)); });
    scan(kTv);
    EXPECT_EQ(storedUnits(kNorth, kTv, 5), 1);
    InsideWaits::letEventsRun();
    EXPECT_EQ(storedUnits(kNorth, kTv, 5), 2);
    QTest::keyClicks(field, kTv.mid(4));
    QTest::keyClick(field, Qt::Key_Return);
    InsideWaits::letEventsRun();
    EXPECT_EQ(storedUnits(kNorth, kTv, 5), 3);
    EXPECT_FALSE(alerts.anyMessageContains(QStringLiteral("is not found in any shipment")));
}

TEST_F(PackingSteady, TwentyUnitsScannedThroughTheWindowAtAScannersPaceMakeTwentyUnits) {
    constexpr int kScans = 20;
    storeFixture();
    // P-North plans enough televisions for the run.
    for (PackingGroupDetails* item : ctx()->fetchObjects<PackingGroupDetails>(PackingGroupDetails::fetchRequest())) {
        if (item->packinggroupid() == kNorth && item->fnsku() == kTv) item->setQuantity(kScans + 5);
    }
    save();
    open();
    window->setRunLoopSliceOverride(-1);  // the window's own pauses
    auto* field = window->findChild<QLineEdit*>(QStringLiteral("txtID"));
    QTest::mouseClick(field, Qt::LeftButton);
    InsideWaits inside;
    // Each unit ends with its beep's hold: the next unit is scanned then.
    inside.every(InsideWaits::Kind::Hold, [&](int nth) {
        if (nth < kScans) typeThrough(window->windowHandle(), kTv, true);
    });
    typeThrough(window->windowHandle(), kTv, true);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return storedUnits(kNorth, kTv, 5) >= kScans && InputHold::pendingEvents() == 0; }, 120000));
    InsideWaits::letEventsRun();
    EXPECT_EQ(storedUnits(kNorth, kTv, 5), kScans);
    EXPECT_EQ(productOf(kNorth, kTv)->Scanned, kScans + 1);  // with the unit stored in box 2
    EXPECT_EQ(inside.seen(InsideWaits::Kind::Hold), kScans);
    EXPECT_FALSE(alerts.anyMessageContains(QStringLiteral("is not found in any shipment")));
    EXPECT_TRUE(field->text().isEmpty());
}

TEST_F(PackingSteady, WhileTheWindowLoadsItKeepsTheFocusForTheCodeFieldAndGivesItBack) {
    storeFixture();
    open();
    window->setRunLoopSliceOverride(-1);
    auto* field = window->findChild<QLineEdit*>(QStringLiteral("txtID"));
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(field));
    // The batch loaded again: the code field is disabled meanwhile, and its
    // focus goes to no other entry control.
    QWidget* focusInTheWait = field;
    InsideWaits inside;
    inside.at(InsideWaits::Kind::Wait, 1, [&] { focusInTheWait = QApplication::focusWidget(); });
    window->startNewBatch(true);
    ASSERT_GE(inside.seen(InsideWaits::Kind::Wait), 1);
    EXPECT_EQ(focusInTheWait, static_cast<QWidget*>(window.data()));
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(field));
    // A scanner's code goes to the field.
    typeThrough(window->windowHandle(), kTv, true);
    InsideWaits::letEventsRun();
    EXPECT_EQ(storedUnits(kNorth, kTv, 5), 1);
}

TEST_F(PackingSteady, KeysTypedInTheHoldBeforeAClickGoToTheCodeFieldAndTheClickActsAfterThem) {
    storeFixture();
    open();
    window->setRunLoopSliceOverride(-1);  // the window's own pauses
    QTest::mouseClick(codeField(), Qt::LeftButton);
    InsideWaits inside;
    // The next unit is scanned in the second after the first one's beep,
    // and the seller clicks the search field in the same second.
    inside.at(InsideWaits::Kind::Hold, 1, [&] {
        typeThrough(window->windowHandle(), kTv, true);
        clickThrough(searchField());
    });
    typeThrough(window->windowHandle(), kTv, true);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return storedUnits(kNorth, kTv, 5) >= 2 && InputHold::pendingEvents() == 0; }, 20000));
    InsideWaits::letEventsRun();
    EXPECT_EQ(storedUnits(kNorth, kTv, 5), 2);
    EXPECT_FALSE(alerts.anyMessageContains(QStringLiteral("is not found in any shipment")));
    // No key reached the search field; made before the window gave its code
    // field the focus back, the click leaves the focus there, for the
    // seller's next code.
    EXPECT_TRUE(searchField()->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(codeField()));
}

TEST_F(PackingSteady, ACodeBegunDuringAWaitOfAScanIsDroppedWholeNeverSearchedAsAFragment) {
    storeFixture();
    open();
    window->setRunLoopSliceOverride(-1);
    QTest::mouseClick(codeField(), Qt::LeftButton);
    QWindow* handle = window->windowHandle();
    // A code the window looks up in the catalog; the scanner's next code
    // begins during that lookup and ends after it.
    quint64 next = 0;
    InsideWaits inside;
    inside.at(InsideWaits::Kind::Wait, 1, [&] { next = typeStamped(handle, kTv.left(4), 100000); });
    typeStamped(handle, QStringLiteral("885909950805\r"), 99000);
    ASSERT_GT(next, 0u);
    InsideWaits::letEventsRun();
    typeStamped(handle, kTv.mid(4) + QStringLiteral("\r"), next);
    InsideWaits::letEventsRun();

    EXPECT_FALSE(alerts.anyMessageContains(QStringLiteral("is not found in any shipment")));
    EXPECT_EQ(storedUnits(kNorth, kTv, 5), 1);
    EXPECT_EQ(sounds.played().count(QStringLiteral("notfound")), 1);
    EXPECT_TRUE(codeField()->text().isEmpty());
    // The code scanned again goes through.
    typeStamped(handle, kTv + QStringLiteral("\r"), 200000);
    InsideWaits::letEventsRun();
    EXPECT_EQ(storedUnits(kNorth, kTv, 5), 2);
}

TEST_F(PackingSteady, ACodeWhoseFirstKeysTheHoldDeliversAfterItsRestWasLostInAWaitIsDroppedWhole) {
    storeFixture();
    open();
    window->setRunLoopSliceOverride(-1);
    QTest::mouseClick(codeField(), Qt::LeftButton);
    QWindow* handle = window->windowHandle();
    // In the second after a unit's beep the scanner types a code the window
    // looks up in the catalog and, 0.4 s later, the first keys of the next
    // code; both are held. The rest of that next code comes during the
    // lookup of the held one, and is lost there; its first keys, delivered
    // after the lookup, are no code either.
    quint64 next = 0;
    bool lookupRuns = false;
    bool restTyped = false;
    InsideWaits inside;
    inside.at(InsideWaits::Kind::Hold, 1, [&] {
        const quint64 after = typeStamped(handle, QStringLiteral("885909950805\r"), 100000, 15, true);
        next = typeStamped(handle, kTv.left(4), after + 400, 15, true);
        lookupRuns = true;
    });
    inside.every(InsideWaits::Kind::Wait, [&](int) {
        if (!lookupRuns || restTyped || InputHold::pendingEvents() == 0) return;
        restTyped = true;
        next = typeStamped(handle, kTv.mid(4) + QStringLiteral("\r"), next, 15, true);
    });
    typeStamped(handle, kTv + QStringLiteral("\r"), 50000, 15, true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return restTyped && storedUnits(kNorth, kTv, 5) >= 2 && InputHold::pendingEvents() == 0; }, 20000));
    InsideWaits::letEventsRun();
    EXPECT_EQ(storedUnits(kNorth, kTv, 5), 2);
    EXPECT_FALSE(codeField()->text().contains(kTv.left(4))) << codeField()->text().toStdString();
    EXPECT_EQ(sounds.played().count(QStringLiteral("notfound")), 1);

    // The next code is read whole.
    typeStamped(handle, kTv + QStringLiteral("\r"), next + 5000, 15, true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedUnits(kNorth, kTv, 5) >= 3; }, 20000));
    InsideWaits::letEventsRun();
    EXPECT_EQ(storedUnits(kNorth, kTv, 5), 3);
    EXPECT_FALSE(alerts.anyMessageContains(QStringLiteral("is not found in any shipment")));
}

TEST_F(PackingSteady, AfterAResetWhoseNewBatchIsDeclinedTheWindowTakesItsHeldInputAtOnce) {
    storeFixture();
    open();
    window->setRunLoopSliceOverride(-1);
    // The batch asks for its workflow again once reset; the seller declines.
    STAUtilities::getBatch(kBatch)->setIsready(false);
    save();
    alerts.answer(kAlertFirstButton);  // YES to clearing every box
    clickThrough(window->findChild<QPushButton*>(QStringLiteral("cmdReset")));
    ASSERT_EQ(modal.opened().back(), QStringLiteral("OVStartNewBatch"));
    ASSERT_TRUE(window->isVisible());
    ASSERT_FALSE(codeField()->isEnabled());
    // A beep's second (of this window or another): the seller types on the
    // window meanwhile; its code field is disabled, and the keys go nowhere.
    InsideWaits inside;
    inside.at(InsideWaits::Kind::Hold, 1, [&] { typeThrough(window->windowHandle(), QStringLiteral("tv")); });
    Utilities::playSoundOK();
    EXPECT_TRUE(QTest::qWaitFor([&] { return InputHold::pendingEvents() == 0; }, 5000));
    // What the seller does next goes its way at once, queued behind nothing.
    clickThrough(searchField());
    typeThrough(window->windowHandle(), QStringLiteral("tv"));
    InsideWaits::letEventsRun();
    EXPECT_EQ(searchField()->text(), QStringLiteral("tv"));
    EXPECT_EQ(InputHold::pendingEvents(), 0);
}
