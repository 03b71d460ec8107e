// Scans at a scanner's pace: a code typed while the screen holds after the
// previous one (the sound's second) is read after the hold, whole, and
// makes its row; nothing typed is lost and no fragment is searched. Typed
// through the window, the keys go where the window's focus is when they
// are read: the scan field, which the screen takes back first.
#include "ScanRoadTestSupport.h"

#include "scanlist/OVDetailedListing.h"
#include "scanlist/OVMissingDimension.h"
#include "support/InsideWaits.h"
#include "support/TypeThrough.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace scanroad;

namespace {

class ScanPace : public ScanRoadTest {
protected:
    void SetUp() override {
        ScanRoadTest::SetUp();
        // The screen's own waits: the drawing slice and the refocus delay.
        ScanRoadWaits::reset();
    }

    QWindow* window() const { return screen->windowHandle(); }
    QComboBox* listingMode() const { return screen->findChild<QComboBox*>(QStringLiteral("cboListingMode")); }
    QComboBox* condition() const { return screen->findChild<QComboBox*>(QStringLiteral("cboCondition")); }

    // A click of the seller on `control`, through the window.
    void clickThrough(QWidget* control) {
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, control->mapTo(screen.get(), control->rect().center()));
    }

    // The detailed listing window's List, clicked as soon as it shows, for
    // each of `count` codes; `listed` counts the windows it closed.
    void listEachCodeInDetail(int count, int& listed) {
        for (int i = 0; i < count; ++i) {
            modal.then([&listed](QDialog& d) {
                QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdList")), Qt::LeftButton);
                if (!d.isVisible()) ++listed;
            });
        }
    }

    // The seller clicks into the scan field, and scans `first`; inside the
    // hold after each of the `count` rows that follow (the sound of the row
    // before), the next code of `codeOf` comes. Answers once `rowsExpected`
    // rows are there, the screen is free and no held key is left (or the
    // time is up: a code lost on the way never makes its row).
    // `inTheHold`, when given, runs in each of those holds after the code
    // was typed (the seller's clicks).
    void scanAtAScannersPace(const std::function<QString(int)>& codeOf, int count, int rowsExpected,
                             int timeoutMs = 60000, const std::function<void(int)>& inTheHold = {}) {
        QTest::mouseClick(field(), Qt::LeftButton);
        InsideWaits inside;
        inside.every(InsideWaits::Kind::Hold, [&](int nth) {
            if (nth >= count) return;
            typeThrough(window(), codeOf(nth), true);
            if (inTheHold) inTheHold(nth);
        });
        typeThrough(window(), codeOf(0), true);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return rows().size() >= rowsExpected && !busy() && InputHold::pendingEvents() == 0; },
            timeoutMs));
        settle();
    }

    // The main search of each code (keywords), and every other catalog call.
    QStringList keywordCalls() const { return catalogCalls().filter(QStringLiteral("keywords=")); }
};

QString code(int i) { return QStringLiteral("B0PACE%1").arg(i, 4, 10, QLatin1Char('0')); }

QStringList keywordsOf(const QStringList& codes) {
    QStringList calls;
    for (const QString& c : codes) calls << QStringLiteral("keywords=") + c;
    return calls;
}

}  // namespace

TEST_F(ScanPace, TwentyCodesEachTypedAsSoonAsTheRowBeforeShowedMakeTwentyRows) {
    constexpr int kScans = 20;
    for (int i = 0; i < kScans; ++i) {
        fx.sandbox.addProduct(product(code(i), QStringLiteral("Pace widget %1").arg(i), 1000 + i, 10.0 + i));
    }
    open();
    InsideWaits inside;
    // Each added row ends with its sound's hold: the next code comes then.
    inside.every(InsideWaits::Kind::Hold, [&](int nth) {
        if (nth >= kScans) return;
        QTest::keyClicks(field(), code(nth));
        QTest::keyClick(field(), Qt::Key_Return);
    });
    type(code(0));
    QTest::keyClick(field(), Qt::Key_Return);
    for (int i = 0; i < 100 && rows().size() < kScans; ++i) settle();

    const QList<ScanListObject*> made = rows();
    ASSERT_EQ(made.size(), kScans);
    for (int i = 0; i < kScans; ++i) EXPECT_EQ(made.at(i)->productID(), code(i));
    // Each code searched once, whole.
    QStringList expected;
    for (int i = 0; i < kScans; ++i) expected << QStringLiteral("keywords=") + code(i);
    EXPECT_EQ(catalogCalls().filter(QStringLiteral("keywords=")), expected);
    EXPECT_EQ(sounds.played().count(QStringLiteral("notfound")), 0);
    EXPECT_TRUE(field()->text().isEmpty());
    EXPECT_FALSE(busy());
}

TEST_F(ScanPace, ACodeTypedInTheHoldAfterAScanGoesWholeToTheScanField) {
    // The hold after a row's beep, and the hold after a sales-rank reject
    // (the screen still busy then).
    struct Case {
        const char* name;
        int firstRank;
        int rowsAfter;
    };
    for (const Case c : {Case{"after a row", 1000, 2}, Case{"after a sales-rank reject", 90000, 1}}) {
        SCOPED_TRACE(c.name);
        fx.sandbox.clearRequests();
        store({{"DetailSalesRank", "50000"}});
        const QString first = QStringLiteral("B0HOLD%1A").arg(c.firstRank);
        const QString second = QStringLiteral("B0HOLD%1B").arg(c.firstRank);
        fx.sandbox.addProduct(product(first, QStringLiteral("First widget"), c.firstRank, 10.0));
        fx.sandbox.addProduct(product(second, QStringLiteral("Second widget"), 1200, 11.0));
        open();
        const int rowsBefore = int(rows().size());
        scanAtAScannersPace([&](int nth) { return nth == 0 ? first : second; }, 2, rowsBefore + c.rowsAfter);

        const QList<ScanListObject*> made = rows();
        ASSERT_EQ(made.size(), rowsBefore + c.rowsAfter);
        EXPECT_EQ(made.last()->productID(), second);
        // Each code searched once, whole; no fragment searched.
        EXPECT_EQ(catalogCalls(), keywordsOf({first, second}));
        EXPECT_EQ(sounds.played().count(QStringLiteral("notfound")), 0);
        EXPECT_EQ(listingMode()->currentText(), QStringLiteral("Bulk Listing"));
        EXPECT_TRUE(field()->text().isEmpty());
    }
}

TEST_F(ScanPace, WhileAScanWaitsTheWindowKeepsTheFocusForTheScanField) {
    fx.sandbox.addProduct(product(code(1), QStringLiteral("Pace widget"), 1000, 10.0));
    open();
    QTest::mouseClick(field(), Qt::LeftButton);
    // The field is disabled while the screen is busy: the focus does not
    // go on to the next entry control (the listing mode would take a
    // scanner's keys as a search).
    QWidget* focusInTheWait = field();
    InsideWaits inside;
    inside.at(InsideWaits::Kind::Wait, 1, [&] { focusInTheWait = QApplication::focusWidget(); });
    typeThrough(window(), code(1), true);
    EXPECT_EQ(focusInTheWait, static_cast<QWidget*>(screen.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().size() == 1 && !busy(); }, 60000));
    // Free again, the field has it back.
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(field()));
}

TEST_F(ScanPace, ACodeStraddlingTheEndOfTheHoldAfterASalesRankRejectIsReadWhole) {
    store({{"DetailSalesRank", "50000"}});
    const QString rejected = QStringLiteral("B0RANK9000");
    fx.sandbox.addProduct(product(rejected, QStringLiteral("Slow seller"), 90000, 10.0));
    fx.sandbox.addProduct(product(code(3), QStringLiteral("Pace widget"), 1000, 10.0));
    open();
    QTest::mouseClick(field(), Qt::LeftButton);
    // The next code's first keys come during the reject's hold, the rest after it.
    InsideWaits inside;
    inside.at(InsideWaits::Kind::Hold, 1, [&] { typeThrough(window(), code(3).left(5)); });
    typeThrough(window(), rejected, true);
    typeThrough(window(), code(3).mid(5), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().size() == 1 && !busy(); }, 60000));
    EXPECT_EQ(catalogCalls(), keywordsOf({rejected, code(3)}));
    EXPECT_EQ(rows().first()->productID(), code(3));
}

TEST_F(ScanPace, ACodeBegunRightAfterARefusedScanIsReadWholeWhenTheRefocusDelayRunsOut) {
    fx.sandbox.addProduct(product(code(2), QStringLiteral("Pace widget"), 1000, 10.0));
    open();
    QTest::mouseClick(field(), Qt::LeftButton);
    typeThrough(window(), QStringLiteral("042100005264"), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.count() == 1 && !busy(); }, 60000));
    EXPECT_EQ(alerts.last().message, QStringLiteral("Product information is not found on Amazon Store"));
    // The next code is begun at once (it replaces the kept one); the
    // screen's refocus delay runs out while it is typed.
    fx.sandbox.clearRequests();
    typeThrough(window(), code(2).left(5));
    QTest::qWait(ScanRoadWaits::refocusDelayMs() + 200);
    typeThrough(window(), code(2).mid(5), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().size() == 1 && !busy(); }, 60000));
    EXPECT_EQ(catalogCalls(), keywordsOf({code(2)}));
    EXPECT_EQ(rows().first()->productID(), code(2));
}

TEST_F(ScanPace, TwentyCodesTypedThroughTheWindowInBulkModeMakeTwentyRows) {
    constexpr int kScans = 20;
    QStringList codes;
    for (int i = 0; i < kScans; ++i) {
        codes << code(i);
        fx.sandbox.addProduct(product(code(i), QStringLiteral("Pace widget %1").arg(i), 1000 + i, 10.0 + i));
    }
    open();
    scanAtAScannersPace(code, kScans, kScans, 200000);

    const QList<ScanListObject*> made = rows();
    ASSERT_EQ(made.size(), kScans);
    for (int i = 0; i < kScans; ++i) EXPECT_EQ(made.at(i)->productID(), code(i));
    EXPECT_EQ(catalogCalls(), keywordsOf(codes));
    EXPECT_EQ(sounds.played().count(QStringLiteral("notfound")), 0);
    EXPECT_EQ(listingMode()->currentText(), QStringLiteral("Bulk Listing"));
    EXPECT_EQ(Settings::shared().stringValue(QStringLiteral("ListingMethod")), QStringLiteral("Bulk Listing"));
}

TEST_F(ScanPace, TwentyCodesTypedThroughTheWindowInDetailedModeMakeTwentyRows) {
    constexpr int kScans = 20;
    store({{"ListingMethod", "Detailed Listing"}, {"ShowKeepaGraph", "0"}, {"CalculatorType", "fba"}});
    QStringList codes;
    for (int i = 0; i < kScans; ++i) {
        codes << code(i);
        fx.sandbox.addProduct(product(code(i), QStringLiteral("Pace widget %1").arg(i), 1000 + i, 10.0 + i));
    }
    // The detailed listing window, made once and opened again for every
    // code, each time by the Return read after the hold: List is clicked
    // as soon as it shows.
    int listed = 0;
    for (int i = 0; i < kScans; ++i) {
        modal.then([&](QDialog& d) {
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdList")), Qt::LeftButton);
            if (!d.isVisible()) ++listed;
        });
    }
    open();
    scanAtAScannersPace(code, kScans, kScans, 200000);

    EXPECT_EQ(listed, kScans);
    const QList<ScanListObject*> made = rows();
    ASSERT_EQ(made.size(), kScans);
    for (int i = 0; i < kScans; ++i) {
        EXPECT_EQ(made.at(i)->productID(), code(i));
        EXPECT_EQ(made.at(i)->listmode(), QStringLiteral("Detailed"));
    }
    EXPECT_EQ(keywordCalls(), keywordsOf(codes));
    EXPECT_EQ(sounds.played().count(QStringLiteral("notfound")), 0);
    EXPECT_EQ(listingMode()->currentText(), QStringLiteral("Detailed Listing"));
    EXPECT_EQ(Settings::shared().stringValue(QStringLiteral("ListingMethod")), QStringLiteral("Detailed Listing"));
}

TEST_F(ScanPace, KeysTypedInTheHoldBeforeAClickGoToTheScanFieldAndTheClickActsAfterThem) {
    // The seller scans the next code in the second after a row, then clicks
    // the listing mode in the same second: the code is read whole first, in
    // the scan field, and only then does the click open the listing mode.
    struct Case {
        const char* mode;
        const char* rowMode;
    };
    for (const Case c : {Case{"Bulk Listing", "Bulk"}, Case{"Detailed Listing", "Detailed"}}) {
        SCOPED_TRACE(c.mode);
        fx.sandbox.clearRequests();
        store({{"ListingMethod", c.mode}, {"ShowKeepaGraph", "0"}, {"CalculatorType", "fba"}});
        const QString first = QStringLiteral("B0CLK%1A").arg(QLatin1String(c.rowMode));
        const QString second = QStringLiteral("B0CLK%1B").arg(QLatin1String(c.rowMode));
        fx.sandbox.addProduct(product(first, QStringLiteral("First widget"), 1000, 10.0));
        fx.sandbox.addProduct(product(second, QStringLiteral("Second widget"), 1100, 11.0));
        int listed = 0;
        if (QLatin1String(c.rowMode) == QLatin1String("Detailed")) listEachCodeInDetail(2, listed);
        open();
        const int rowsBefore = int(rows().size());
        scanAtAScannersPace([&](int nth) { return nth == 0 ? first : second; }, 2, rowsBefore + 2, 20000,
                            [&](int) { clickThrough(listingMode()); });
        // The click acted after the code: the listing mode's list is open.
        const bool listOpened = listingMode()->view()->isVisible();
        listingMode()->hidePopup();

        const QList<ScanListObject*> made = rows();
        ASSERT_EQ(made.size(), rowsBefore + 2);
        EXPECT_EQ(made.last()->productID(), second);
        EXPECT_EQ(made.last()->listmode(), QLatin1String(c.rowMode));
        EXPECT_EQ(keywordCalls(), keywordsOf({first, second}));
        EXPECT_EQ(sounds.played().count(QStringLiteral("notfound")), 0);
        EXPECT_EQ(listingMode()->currentText(), QLatin1String(c.mode));
        EXPECT_EQ(Settings::shared().stringValue(QStringLiteral("ListingMethod")), QLatin1String(c.mode));
        EXPECT_TRUE(listOpened);
        screen.reset();
    }
}

TEST_F(ScanPace, TwentyCodesInDetailedModeWithTheConditionClickedInEveryFifthHoldMakeTwentyRows) {
    constexpr int kScans = 20;
    store({{"ListingMethod", "Detailed Listing"}, {"ShowKeepaGraph", "0"}, {"CalculatorType", "fba"}});
    QStringList codes;
    for (int i = 0; i < kScans; ++i) {
        codes << code(i);
        fx.sandbox.addProduct(product(code(i), QStringLiteral("Pace widget %1").arg(i), 1000 + i, 10.0 + i));
    }
    int listed = 0;
    listEachCodeInDetail(kScans, listed);
    open();
    const QString conditionBefore = condition()->currentText();
    // In the hold of every fifth code the seller clicks the condition box
    // after typing the code, then back into the scan field.
    scanAtAScannersPace(code, kScans, kScans, 200000, [&](int nth) {
        if ((nth + 1) % 5 != 0) return;
        clickThrough(condition());
        clickThrough(field());
    });

    EXPECT_EQ(listed, kScans);
    const QList<ScanListObject*> made = rows();
    ASSERT_EQ(made.size(), kScans);
    for (int i = 0; i < kScans; ++i) {
        EXPECT_EQ(made.at(i)->productID(), code(i));
        EXPECT_EQ(made.at(i)->listmode(), QStringLiteral("Detailed"));
    }
    EXPECT_EQ(keywordCalls(), keywordsOf(codes));
    EXPECT_EQ(sounds.played().count(QStringLiteral("notfound")), 0);
    EXPECT_EQ(listingMode()->currentText(), QStringLiteral("Detailed Listing"));
    EXPECT_EQ(Settings::shared().stringValue(QStringLiteral("ListingMethod")), QStringLiteral("Detailed Listing"));
    EXPECT_EQ(condition()->currentText(), conditionBefore);
    EXPECT_FALSE(condition()->view()->isVisible());
    EXPECT_EQ(screen->focusWidget(), static_cast<QWidget*>(field()))
        << (screen->focusWidget() ? screen->focusWidget()->metaObject()->className() : "none");
}

TEST_F(ScanPace, ACodeWhoseRestIsLostToADialogOrAWaitIsDroppedWholeAndTheNextCodeIsSearchedWhole) {
    // In the second after a row, the scanner types a code and, 0.4 s later,
    // the first keys of the next one (a book); both are held and read after
    // the hold. The held code's scan then takes the rest of the book's code:
    // its dimensions dialog (a toy without package dimensions, FBA mode), or
    // its catalog wait (a product that makes a row). The book's first keys,
    // read after that scan, are no code: they are dropped with it, and the
    // seller's next scan is searched whole.
    struct Case {
        const char* name;
        bool inTheDialog;
        int firstCode;  // the row before, and the held code when it makes a row
    };
    const QString toy = QStringLiteral("4006381333931");
    const QString book = QStringLiteral("9780060173364");
    const QString next = QStringLiteral("012345678905");
    for (const Case c :
         {Case{"rest typed in the catalog wait", false, 10}, Case{"rest typed in the dimensions dialog", true, 20}}) {
        SCOPED_TRACE(c.name);
        fx.sandbox.clearRequests();
        store({{"UseFBAMode", "1"}});
        const QString first = code(c.firstCode);
        const QString second = code(c.firstCode + 1);
        fx.sandbox.addProduct(product(first, QStringLiteral("Pace widget"), 1000, 10.0));
        fx.sandbox.addProduct(product(second, QStringLiteral("Second pace widget"), 1100, 11.0));
        const QString held = c.inTheDialog ? toy : second;
        open();
        QWindow* main = window();
        QTest::mouseClick(field(), Qt::LeftButton);
        const int rowsBefore = int(rows().size());
        const int notFoundBefore = int(sounds.played().count(QStringLiteral("notfound")));

        quint64 stamp = 0;
        bool heldScanRuns = false;
        bool restTyped = false;
        const auto typeTheRest = [&](QWindow* where) {
            restTyped = true;
            stamp = typeStamped(where, book.mid(6) + QStringLiteral("\r"), stamp, 15, true);
        };
        InsideWaits inside;
        inside.at(InsideWaits::Kind::Hold, 1, [&] {
            const quint64 after = typeStamped(main, held + QStringLiteral("\r"), 100000, 15, true);
            stamp = typeStamped(main, book.left(6), after + 400, 15, true);
            heldScanRuns = true;
        });
        if (!c.inTheDialog) {
            inside.every(InsideWaits::Kind::Wait, [&](int) {
                if (heldScanRuns && !restTyped && InputHold::pendingEvents() > 0 && busy()) typeTheRest(main);
            });
        }
        if (c.inTheDialog) {
            // The rest goes to the dialog; the seller then types the sizes and clicks OK.
            modal.then([&](QDialog& d) {
                auto& w = static_cast<OVMissingDimension&>(d);
                const auto fields = [&w] {
                    return QStringList{w.txtWeight->text(), w.txtLength->text(), w.txtWidth->text(),
                                       w.txtHeight->text()};
                };
                const QStringList shown = fields();
                typeTheRest(d.windowHandle());
                // The rest of the book's code filled no field and pressed no OK.
                EXPECT_EQ(fields(), shown);
                EXPECT_TRUE(d.isVisible());
                for (QLineEdit* f : {w.txtWeight, w.txtLength, w.txtWidth, w.txtHeight}) {
                    f->setFocus();
                    f->selectAll();
                    QTest::keyClick(f, Qt::Key_Delete);
                    QTest::keyClicks(f, QStringLiteral("2"));
                }
                w.cmdOK->click();
            });
        }
        typeStamped(main, first + QStringLiteral("\r"), 50000, 15, true);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return heldScanRuns && restTyped && !busy() && InputHold::pendingEvents() == 0; }, 60000))
            << catalogCalls().join(QLatin1Char(' ')).toStdString();
        settle();
        QTest::qWait(ScanRoadWaits::refocusDelayMs() + 100);
        // Nothing of the book's code is left to be joined to the next one:
        // the field holds what it held before it (emptied by the scan).
        EXPECT_TRUE(field()->text().isEmpty()) << field()->text().toStdString();
        EXPECT_EQ(int(sounds.played().count(QStringLiteral("notfound"))), notFoundBefore + 1);

        const size_t alertsBefore = alerts.count();
        typeStamped(main, next + QStringLiteral("\r"), stamp + 5000, 15, true);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return catalogCalls().filter(next).size() > 0 && !busy() && InputHold::pendingEvents() == 0; },
            60000));
        settle();
        const QStringList calls = catalogCalls();
        EXPECT_TRUE(calls.contains(QStringLiteral("keywords=") + next)) << calls.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(calls.filter(QStringLiteral("978006")).isEmpty()) << calls.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(calls.filter(QStringLiteral("006017336")).isEmpty()) << calls.join(QLatin1Char(' ')).toStdString();
        const std::vector<ScriptedAlerts::Shown> shown = alerts.shown();
        for (size_t i = alertsBefore; i < shown.size(); ++i) {
            EXPECT_NE(shown[i].request.message, QStringLiteral("Product information is not found on Amazon Store"));
        }
        // The held code itself was read whole: its dialog, or its row.
        if (c.inTheDialog) {
            ASSERT_FALSE(modal.opened().empty());
            EXPECT_EQ(modal.opened().front(), "OVMissingDimension");
        } else {
            QStringList made;
            for (const ScanListObject* row : rows().mid(rowsBefore)) made << row->productID();
            EXPECT_TRUE(made.contains(second)) << made.join(QLatin1Char(' ')).toStdString();
        }
        screen.reset();
    }
}

TEST_F(ScanPace, AClickInTheHoldAfterARowNeverKeepsTheFocusFromTheScanField) {
    // The seller scans the next code in the second after a row and clicks
    // the grid, or a bare spot of the screen, in the same second: the code
    // is read, the screen gives its field the focus back, and the code
    // after is read in the field too.
    struct Case {
        const char* name;
        const char* target;
        QPoint spot;  // in the target; (-1,-1): its centre
    };
    for (const Case c : {Case{"the grid", "theTable", {-1, -1}}, Case{"bare space", "contentView", {4, 4}}}) {
        SCOPED_TRACE(c.name);
        fx.sandbox.clearRequests();
        const QString tag = QString::fromLatin1(c.target).left(4).toUpper();
        const QStringList codes{QStringLiteral("B0FOC%1A").arg(tag), QStringLiteral("B0FOC%1B").arg(tag),
                                QStringLiteral("B0FOC%1C").arg(tag)};
        for (const QString& each : codes) fx.sandbox.addProduct(product(each, QStringLiteral("Focus widget"), 1000, 10.0));
        open();
        const int rowsBefore = int(rows().size());
        auto* target = screen->findChild<QWidget*>(QLatin1String(c.target));
        ASSERT_NE(target, nullptr);
        const QPoint spot = c.spot.x() < 0 ? target->rect().center() : c.spot;
        scanAtAScannersPace([&](int nth) { return codes.at(nth); }, 2, rowsBefore + 2, 20000, [&](int) {
            QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, target->mapTo(screen.get(), spot));
        });
        typeThrough(window(), codes.at(2), true);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return rows().size() >= rowsBefore + 3 && !busy() && InputHold::pendingEvents() == 0; }, 20000));
        settle();
        const QList<ScanListObject*> made = rows();
        ASSERT_EQ(made.size(), rowsBefore + 3);
        EXPECT_EQ(made.last()->productID(), codes.at(2));
        EXPECT_EQ(keywordCalls(), keywordsOf(codes));
        EXPECT_EQ(screen->focusWidget(), static_cast<QWidget*>(field()));
        if (QLatin1String(c.target) == QLatin1String("contentView")) {
            // Bare space never takes the focus, held or not.
            QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, target->mapTo(screen.get(), spot));
            settle();
            EXPECT_EQ(screen->focusWidget(), static_cast<QWidget*>(field()));
        }
        screen.reset();
    }
}
