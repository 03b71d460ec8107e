// Windows hold steady through the GUI thread's waits: a close asked inside a
// wait is carried out once the operation that waited has returned, a job for
// a window waits until its dialogs have closed, and input typed during a
// sound hold is read after it, in order.
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/FileDialogs.h"
#include "platform/Lifecycle.h"
#include "platform/Modal.h"
#include "platform/SteadyWindows.h"

#include "support/InsideWaits.h"
#include "support/ScriptedModal.h"
#include "support/TypeThrough.h"

#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Kind = SteadyWindows::FrameKind;

namespace {

// A scanner's code: its keys, then Return.
void scan(QWidget* field, const QString& code, bool withReturn = true) {
    QTest::keyClicks(field, code);
    if (withReturn) QTest::keyClick(field, Qt::Key_Return);
}

void titleBarClose(QWidget* window) { InsideWaits::titleBarClose(window); }
void runDeferredDeletes() { InsideWaits::letDeletionsRun(); }

// A window deleted on close whose operation waits twice and uses the window
// after each wait.
class Worker : public QWidget {
public:
    Worker() {
        setAttribute(Qt::WA_DeleteOnClose);
        setObjectName(QStringLiteral("worker"));
    }
    int stepsDone = 0;
    void operation() {
        // The work ends only once the GUI thread has run a call of it, so the
        // wait is always entered (work already done when the GUI thread
        // looks would open no wait at all).
        Dispatch::runWaiting([] { Dispatch::syncMain([] {}); });
        ++stepsDone;
        setWindowTitle(QStringLiteral("step 1"));
        Dispatch::pumpFor(1);
        ++stepsDone;
        setWindowTitle(QStringLiteral("step 2"));
    }
};

class SteadyWindowsTest : public ::testing::Test {
protected:
    void SetUp() override { Lifecycle::resetForTests(); }
    void TearDown() override {
        Clock::install(nullptr);
        runDeferredDeletes();
    }
};

}  // namespace

TEST_F(SteadyWindowsTest, ACloseDuringAnOperationsWaitIsCarriedOutAfterTheOperationReturns) {
    struct Case {
        const char* name;
        int wait;  // the wait the close comes in
        bool titleBar;
    };
    for (const Case c : {Case{"title bar, first wait", 1, true}, Case{"title bar, second wait", 2, true},
                         Case{"a posted close(), first wait", 1, false}}) {
        SCOPED_TRACE(c.name);
        auto* window = new Worker;
        window->show();
        QPointer<Worker> guard(window);
        InsideWaits inside;
        inside.at(Kind::Wait, c.wait, [&] {
            if (c.titleBar) {
                titleBarClose(window);
            } else {
                QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
                InsideWaits::letEventsRun();
            }
            // Whatever the wait lets run now (deferred deletions among it)
            // leaves the window alone.
            runDeferredDeletes();
        });
        window->operation();
        ASSERT_TRUE(guard);
        EXPECT_EQ(window->stepsDone, 2);
        EXPECT_TRUE(window->isVisible());
        // The operation has returned: the close is made again, and done.
        InsideWaits::letEventsRun();
        runDeferredDeletes();
        EXPECT_FALSE(guard);
    }
}

TEST_F(SteadyWindowsTest, ACloseOutsideAnyWaitIsActedOnAtOnce) {
    auto* window = new Worker;
    window->show();
    QPointer<Worker> guard(window);
    titleBarClose(window);
    EXPECT_FALSE(window->isVisible());
    runDeferredDeletes();
    EXPECT_FALSE(guard);
    EXPECT_EQ(SteadyWindows::deferredCloses(), 0);
}

TEST_F(SteadyWindowsTest, ADialogClosedDuringItsOwnOperationEndsAsTheOperationLeftIt) {
    // The dialog's Confirm waits, and its title bar is pressed inside the wait.
    struct Case {
        const char* name;
        bool operationEndsTheDialog;
        int result;
    };
    for (const Case c : {Case{"the operation ends with done(1)", true, QDialog::Accepted},
                         Case{"the operation leaves it open: then the close cancels", false, QDialog::Rejected}}) {
        SCOPED_TRACE(c.name);
        QDialog dialog;
        dialog.setObjectName(QStringLiteral("confirmation"));
        auto* confirm = new QPushButton(QStringLiteral("Confirm"), &dialog);
        int stepsAfterTheWait = 0;
        QObject::connect(confirm, &QPushButton::clicked, &dialog, [&] {
            Dispatch::pumpFor(1);
            ++stepsAfterTheWait;
            if (c.operationEndsTheDialog) dialog.done(QDialog::Accepted);
        });
        InsideWaits inside;
        inside.at(Kind::Wait, 1, [&] { titleBarClose(&dialog); });
        ScriptedModal modal;
        modal.then([&](QDialog& d) {
            QTest::mouseClick(confirm, Qt::LeftButton);
            // The dialog's own event loop turns once the click has returned.
            InsideWaits::letEventsRun();
            EXPECT_FALSE(d.isVisible());
        });
        const int result = Modal::run(dialog);
        EXPECT_EQ(stepsAfterTheWait, 1);
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(SteadyWindowsTest, AWindowUnderAnOpenDialogClosesOnlyOnceTheDialogReturns) {
    auto* window = new Worker;
    window->show();
    QPointer<Worker> guard(window);
    QDialog dialog;
    ScriptedModal modal;
    bool aliveInTheDialog = false;
    modal.then([&](QDialog&) {
        QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
        InsideWaits::letEventsRun();
        runDeferredDeletes();
        aliveInTheDialog = guard && guard->isVisible();
    });
    Modal::run(dialog);
    EXPECT_TRUE(aliveInTheDialog);
    InsideWaits::letEventsRun();
    runDeferredDeletes();
    EXPECT_FALSE(guard);
}

TEST_F(SteadyWindowsTest, AJobForAWindowWaitsUntilItsDialogHasReturned) {
    QWidget window;
    window.show();
    QDialog dialog;
    QStringList order;
    ScriptedModal modal;
    modal.then([&](QDialog&) {
        SteadyWindows::whenSteady(&window, [&] { order << QStringLiteral("reload"); });
        InsideWaits::letEventsRun();
        order << QStringLiteral("dialog closes");
    });
    Modal::run(dialog);
    order << QStringLiteral("action goes on");
    InsideWaits::letEventsRun();
    EXPECT_EQ(order, (QStringList{QStringLiteral("dialog closes"), QStringLiteral("action goes on"),
                                  QStringLiteral("reload")}));

    // A window gone first drops its job.
    auto* gone = new QWidget;
    bool ran = false;
    SteadyWindows::whenSteady(gone, [&] { ran = true; });
    delete gone;
    InsideWaits::letEventsRun();
    EXPECT_FALSE(ran);
}

TEST_F(SteadyWindowsTest, KeysTypedDuringASoundHoldAreReadAfterItInOrder) {
    TestClock clock;
    Clock::install(&clock);
    QWidget window;
    auto* field = new QLineEdit(&window);
    new QVBoxLayout(&window);
    window.layout()->addWidget(field);
    window.show();
    field->setFocus();
    QStringList codes;
    bool heldWhenRead = false;
    QObject::connect(field, &QLineEdit::returnPressed, field, [&] {
        codes << field->text();
        heldWhenRead = SteadyWindows::depth() > 0;
        field->clear();
        // Each code read ends with the one-second hold of its sound.
        Dispatch::holdFor(1s);
    });
    InsideWaits inside;
    // A code typed during the first hold, and the next one straddling the
    // end of the second hold: its first keys during it, the rest after it.
    inside.at(Kind::Hold, 1, [&] { scan(field, QStringLiteral("9780306406157")); });
    inside.at(Kind::Hold, 2, [&] { scan(field, QStringLiteral("97803"), false); });
    scan(field, QStringLiteral("0306406152"));
    EXPECT_EQ(codes, QStringList{QStringLiteral("0306406152")});
    EXPECT_EQ(InputHold::pendingEvents() > 0, true);
    InsideWaits::letEventsRun();
    // The second hold's keys came before "06406157" typed after it.
    scan(field, QStringLiteral("06406157"));
    InsideWaits::letEventsRun();
    InsideWaits::letEventsRun();
    EXPECT_EQ(codes, (QStringList{QStringLiteral("0306406152"), QStringLiteral("9780306406157"),
                                  QStringLiteral("9780306406157")}));
    EXPECT_FALSE(heldWhenRead);
    EXPECT_EQ(InputHold::pendingEvents(), 0);
}

TEST_F(SteadyWindowsTest, KeysTypedDuringANetworkWaitAreStillSwallowed) {
    QWidget window;
    auto* field = new QLineEdit(&window);
    window.show();
    field->setFocus();
    InsideWaits inside;
    inside.at(Kind::Wait, 1, [&] { QTest::keyClicks(field, QStringLiteral("123")); });
    Dispatch::runWaiting([] {});
    InsideWaits::letEventsRun();
    EXPECT_EQ(field->text(), QString());
}

// ---------------------------------------------------------------- held input delivered as a blocked window would get it

namespace {

// A window with a scan field: each code read ends with the one-second hold
// of its sound, as on the program's scanning screens.
struct ScanWindow {
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    QStringList codes;
    std::function<void(const QString&)> onCode;
    explicit ScanWindow(const QString& name = QStringLiteral("scanning")) {
        window.setObjectName(name);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        QObject::connect(field, &QLineEdit::returnPressed, field, [this] {
            const QString code = field->text();
            field->clear();
            codes << code;
            if (onCode) onCode(code);
        });
        window.show();
        field->setFocus();
    }
    QWindow* handle() { return window.windowHandle(); }
};

}  // namespace

TEST_F(SteadyWindowsTest, ADialogThatHeldInputOpensTakesInputAtOnce) {
    TestClock clock;
    Clock::install(&clock);
    ScanWindow screen;
    // A chooser made once and kept, as the program's match chooser is.
    QDialog chooser(&screen.window);
    chooser.setObjectName(QStringLiteral("chooser"));
    auto* answer = new QLineEdit(&chooser);
    (new QVBoxLayout(&chooser))->addWidget(answer);
    QObject::connect(answer, &QLineEdit::returnPressed, &chooser, &QDialog::accept);
    QStringList answers;
    screen.onCode = [&](const QString& code) {
        if (code == QLatin1String("first")) {
            Dispatch::holdFor(1s);
            return;
        }
        answer->clear();
        if (Modal::run(chooser) == QDialog::Accepted) answers << answer->text();
    };
    ScriptedModal modal;
    bool chooserGotTheKeys = false;
    modal.then([&](QDialog& d) {
        // The seller answers in the chooser as soon as it shows.
        answer->setFocus();
        typeThrough(d.windowHandle(), QStringLiteral("two"), true);
        chooserGotTheKeys = answer->text() == QLatin1String("two");
    });
    InsideWaits inside;
    // In the hold after "first": the next code, whose Return opens the
    // chooser, and a third code typed before the chooser showed.
    inside.at(Kind::Hold, 1, [&] {
        typeThrough(screen.handle(), QStringLiteral("second"), true);
        typeThrough(screen.handle(), QStringLiteral("third"));
    });
    typeThrough(screen.handle(), QStringLiteral("first"), true);
    InsideWaits::letEventsRun();
    InsideWaits::letEventsRun();
    EXPECT_TRUE(chooserGotTheKeys);
    EXPECT_EQ(answers, QStringList{QStringLiteral("two")});
    EXPECT_EQ(screen.codes, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    // What was typed for the screen after the chooser's Return reached the
    // screen once the chooser had closed; nothing is held any more.
    EXPECT_EQ(screen.field->text(), QStringLiteral("third"));
    EXPECT_EQ(InputHold::pendingEvents(), 0);
    typeThrough(screen.handle(), QStringLiteral("4"));
    EXPECT_EQ(screen.field->text(), QStringLiteral("third4"));
}

TEST_F(SteadyWindowsTest, HeldInputOfAWindowDeletedMeanwhileIsDroppedAloneTheRestIsDelivered) {
    TestClock clock;
    Clock::install(&clock);
    auto* gone = new ScanWindow(QStringLiteral("gone"));
    ScanWindow stays(QStringLiteral("stays"));
    QDialog dialog;
    ScriptedModal modal;
    modal.then([&](QDialog&) {
        // A hold inside the dialog; both windows under it get keys meanwhile.
        InsideWaits inside;
        inside.at(Kind::Hold, 1, [&] {
            QTest::keyClicks(gone->field, QStringLiteral("lost"));
            QTest::keyClicks(stays.field, QStringLiteral("kept"));
        });
        Dispatch::holdFor(1s);
        InsideWaits::letEventsRun();
        // One of them goes while the dialog is still open.
        delete gone;
        gone = nullptr;
        InsideWaits::letEventsRun();
    });
    Modal::run(dialog);
    InsideWaits::letEventsRun();
    InsideWaits::letEventsRun();
    EXPECT_EQ(stays.field->text(), QStringLiteral("kept"));
    EXPECT_EQ(InputHold::pendingEvents(), 0);
    // Input goes its usual way again.
    QTest::keyClicks(stays.field, QStringLiteral("!"));
    EXPECT_EQ(stays.field->text(), QStringLiteral("kept!"));
}

TEST_F(SteadyWindowsTest, AShortcutTypedDuringAHoldActsAsAShortcutAfterIt) {
    TestClock clock;
    Clock::install(&clock);
    ScanWindow screen;
    int quits = 0;
    int saves = 0;
    auto* quit = new QAction(&screen.window);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QObject::connect(quit, &QAction::triggered, quit, [&] { ++quits; });
    auto* save = new QAction(&screen.window);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    QObject::connect(save, &QAction::triggered, save, [&] { ++saves; });
    screen.window.addActions({quit, save});
    screen.onCode = [](const QString&) { Dispatch::holdFor(1s); };
    InsideWaits inside;
    int actedInTheHold = -1;
    inside.at(Kind::Hold, 1, [&] {
        QTest::keyClick(screen.handle(), Qt::Key_S, Qt::ControlModifier);
        typeThrough(screen.handle(), QStringLiteral("ab"));
        QTest::keyClick(screen.handle(), Qt::Key_Q, Qt::ControlModifier);
        actedInTheHold = saves + quits;
    });
    typeThrough(screen.handle(), QStringLiteral("code"), true);
    EXPECT_EQ(actedInTheHold, 0);
    InsideWaits::letEventsRun();
    InsideWaits::letEventsRun();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(screen.field->text(), QStringLiteral("ab"));
    EXPECT_EQ(screen.codes, QStringList{QStringLiteral("code")});
}

TEST_F(SteadyWindowsTest, AFileDialogHoldsTheWindowItOpensOverUntilItReturns) {
    auto* window = new Worker;
    window->show();
    QPointer<Worker> guard(window);
    ScriptedFileDialogs files;
    files.answer(QStringLiteral("/tmp/list.txt"));
    QStringList order;
    InsideWaits inside;
    inside.at(Kind::Dialog, 1, [&] {
        // Inside the file dialog: the window's title bar, and a reload for it.
        titleBarClose(window);
        SteadyWindows::whenSteady(window, [&] { order << QStringLiteral("reload"); });
        InsideWaits::letEventsRun();
        runDeferredDeletes();
        order << (guard && guard->isVisible() ? QStringLiteral("open in the dialog") : QStringLiteral("closed in it"));
    });
    const QString path = FileDialogs::openFile(window, QStringLiteral("Open a list"));
    order << QStringLiteral("chosen");
    EXPECT_EQ(path, QStringLiteral("/tmp/list.txt"));
    ASSERT_TRUE(guard);
    InsideWaits::letEventsRun();
    runDeferredDeletes();
    EXPECT_EQ(order, (QStringList{QStringLiteral("open in the dialog"), QStringLiteral("chosen"), QStringLiteral("reload")}));
    EXPECT_FALSE(guard);
}

TEST_F(SteadyWindowsTest, DuringItsOperationOnlyADialogsOwnDoneClosesIt) {
    struct Case {
        const char* name;
        std::function<void(QDialog&)> end;  // posted inside the operation's wait
        bool closedInTheWait;
        int result;
    };
    for (const Case& c : {Case{"the program's close(): after the operation", [](QDialog& d) { d.close(); }, false,
                               QDialog::Rejected},
                          Case{"its own accept(): at once", [](QDialog& d) { d.accept(); }, true, QDialog::Accepted},
                          Case{"its own done(): at once", [](QDialog& d) { d.done(7); }, true, 7}}) {
        SCOPED_TRACE(c.name);
        QDialog dialog;
        auto* confirm = new QPushButton(QStringLiteral("Confirm"), &dialog);
        bool visibleAfterTheWait = true;
        QObject::connect(confirm, &QPushButton::clicked, &dialog, [&] {
            Dispatch::pumpFor(1);
            visibleAfterTheWait = dialog.isVisible();
        });
        InsideWaits inside;
        inside.at(Kind::Wait, 1, [&] {
            QMetaObject::invokeMethod(&dialog, [&] { c.end(dialog); }, Qt::QueuedConnection);
            InsideWaits::letEventsRun();
        });
        ScriptedModal modal;
        modal.then([&](QDialog&) {
            QTest::mouseClick(confirm, Qt::LeftButton);
            InsideWaits::letEventsRun();
        });
        const int result = Modal::run(dialog);
        EXPECT_EQ(!visibleAfterTheWait, c.closedInTheWait);
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(SteadyWindowsTest, AClickDuringAHoldClicksWhatIsUnderThePointerAfterIt) {
    TestClock clock;
    Clock::install(&clock);
    ScanWindow screen;
    auto* note = new QLineEdit(&screen.window);
    auto* button = new QPushButton(QStringLiteral("Print"), &screen.window);
    screen.window.layout()->addWidget(note);
    screen.window.layout()->addWidget(button);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, button, [&] { ++clicks; });
    screen.onCode = [](const QString&) { Dispatch::holdFor(1s); };
    const auto centreOf = [&](QWidget* w) { return w->mapTo(&screen.window, w->rect().center()); };
    int clicksInTheHold = -1;
    InsideWaits inside;
    inside.at(Kind::Hold, 1, [&] {
        QTest::mouseClick(screen.handle(), Qt::LeftButton, Qt::NoModifier, centreOf(button));
        QTest::mouseClick(screen.handle(), Qt::LeftButton, Qt::NoModifier, centreOf(note));
        typeThrough(screen.handle(), QStringLiteral("fragile"));
        clicksInTheHold = clicks;
    });
    typeThrough(screen.handle(), QStringLiteral("code"), true);
    InsideWaits::letEventsRun();
    InsideWaits::letEventsRun();
    EXPECT_EQ(clicksInTheHold, 0);
    EXPECT_EQ(clicks, 1);
    // The second click gave the note its focus, as a click does: the keys
    // typed after it went there.
    EXPECT_EQ(note->text(), QStringLiteral("fragile"));
    EXPECT_TRUE(screen.field->text().isEmpty());
}

TEST_F(SteadyWindowsTest, ADialogShownBeforeTheProgramsFirstWaitHasItsClosesHeldToo) {
    // A window of the dialog kind shown on its own, before anything of the
    // program has waited.
    QDialog status;
    status.show();
    bool visibleAfterTheWait = false;
    InsideWaits inside;
    inside.at(Kind::Wait, 1, [&] {
        titleBarClose(&status);
        InsideWaits::letEventsRun();
    });
    Dispatch::pumpFor(1);  // its operation waits, and goes on using it
    visibleAfterTheWait = status.isVisible();
    InsideWaits::letEventsRun();
    EXPECT_TRUE(visibleAfterTheWait);
    EXPECT_FALSE(status.isVisible());
}

TEST_F(SteadyWindowsTest, InputHeldForAnotherWindowThatIsBusyIsHandledAsThatWindowHandlesItOnceTheHoldEnds) {
    TestClock clock;
    Clock::install(&clock);
    // A screen busy on a worker (it waits on nothing): its scan field is
    // disabled and its window holds the focus for it; its Stop button works.
    ScanWindow busy(QStringLiteral("busy"));
    auto* stop = new QPushButton(QStringLiteral("Stop"), &busy.window);
    busy.window.layout()->addWidget(stop);
    int stops = 0;
    QObject::connect(stop, &QPushButton::clicked, stop, [&] { ++stops; });
    FocusKeeper::holdWhileBusy(busy.field, {busy.field});
    busy.field->setEnabled(false);
    // The seller scans in another window and, in its beep's second, types
    // on the busy screen; in the next beep's second, clicks its Stop.
    ScanWindow scanning;
    scanning.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scanning.window));
    scanning.onCode = [](const QString&) { Dispatch::holdFor(1s); };
    int stopsInTheHold = -1;
    InsideWaits inside;
    inside.at(Kind::Hold, 1, [&] { typeThrough(busy.handle(), QStringLiteral("ab")); });
    inside.at(Kind::Hold, 2, [&] {
        QTest::mouseClick(busy.handle(), Qt::LeftButton, Qt::NoModifier, stop->mapTo(&busy.window, stop->rect().center()));
        stopsInTheHold = stops;
    });
    typeThrough(scanning.handle(), QStringLiteral("one"), true);
    InsideWaits::letEventsRun();
    // The hold has ended: the busy screen took its keys as it takes keys
    // while busy (its disabled field none), with nothing left waiting.
    EXPECT_EQ(InputHold::pendingEvents(), 0);
    typeThrough(scanning.handle(), QStringLiteral("two"), true);
    InsideWaits::letEventsRun();
    EXPECT_EQ(stopsInTheHold, 0);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(InputHold::pendingEvents(), 0);
    // Later input for it goes its way at once, queued behind nothing.
    QTest::mouseClick(busy.handle(), Qt::LeftButton, Qt::NoModifier, stop->mapTo(&busy.window, stop->rect().center()));
    EXPECT_EQ(stops, 2);
    // Free again, its field gets none of the keys typed while it was busy.
    busy.field->setEnabled(true);
    FocusKeeper::giveBack(busy.field);
    InsideWaits::letEventsRun();
    EXPECT_TRUE(busy.field->text().isEmpty());
    EXPECT_EQ(stops, 2);
    EXPECT_EQ(scanning.codes, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
}

TEST_F(SteadyWindowsTest, KeysHeldBeforeAClickReachTheWidgetThatHadTheFocusBeforeIt) {
    TestClock clock;
    Clock::install(&clock);
    ScanWindow screen;
    auto* note = new QLineEdit(&screen.window);
    screen.window.layout()->addWidget(note);
    screen.onCode = [](const QString&) { Dispatch::holdFor(1s); };
    QWidget* focusInTheHold = nullptr;
    InsideWaits inside;
    inside.at(Kind::Hold, 1, [&] {
        typeThrough(screen.handle(), QStringLiteral("next"), true);
        QTest::mouseClick(screen.handle(), Qt::LeftButton, Qt::NoModifier, note->mapTo(&screen.window, note->rect().center()));
        typeThrough(screen.handle(), QStringLiteral("memo"));
        // A held press moves no focus before its turn.
        focusInTheHold = screen.window.focusWidget();
    });
    typeThrough(screen.handle(), QStringLiteral("code"), true);
    InsideWaits::letEventsRun();
    InsideWaits::letEventsRun();
    EXPECT_EQ(focusInTheHold, static_cast<QWidget*>(screen.field));
    EXPECT_EQ(screen.codes, (QStringList{QStringLiteral("code"), QStringLiteral("next")}));
    EXPECT_EQ(note->text(), QStringLiteral("memo"));
    EXPECT_EQ(screen.window.focusWidget(), static_cast<QWidget*>(note));
    EXPECT_EQ(InputHold::pendingEvents(), 0);
}

TEST_F(SteadyWindowsTest, AClickOutsideAListAComboBoxOpenedInTheSameHoldClosesItAndActs) {
    TestClock clock;
    Clock::install(&clock);
    ScanWindow screen;
    auto* choice = new QComboBox(&screen.window);
    choice->addItems({QStringLiteral("New"), QStringLiteral("Used")});
    screen.window.layout()->addWidget(choice);
    screen.onCode = [](const QString&) { Dispatch::holdFor(1s); };
    InsideWaits inside;
    // In the hold: the seller opens the box's list, clicks back into the
    // field and scans the next code.
    inside.at(Kind::Hold, 1, [&] {
        QTest::mouseClick(screen.handle(), Qt::LeftButton, Qt::NoModifier, choice->mapTo(&screen.window, choice->rect().center()));
        QTest::mouseClick(screen.handle(), Qt::LeftButton, Qt::NoModifier,
                          screen.field->mapTo(&screen.window, screen.field->rect().center()));
        typeThrough(screen.handle(), QStringLiteral("next"), true);
    });
    typeThrough(screen.handle(), QStringLiteral("code"), true);
    InsideWaits::letEventsRun();
    InsideWaits::letEventsRun();
    EXPECT_FALSE(choice->view()->isVisible());
    EXPECT_EQ(choice->currentText(), QStringLiteral("New"));
    EXPECT_EQ(screen.codes, (QStringList{QStringLiteral("code"), QStringLiteral("next")}));
    // The window's focus (its popup gone, the window system may not have
    // handed the window its activation back yet).
    EXPECT_EQ(screen.window.focusWidget(), static_cast<QWidget*>(screen.field));
    EXPECT_EQ(InputHold::pendingEvents(), 0);
}

namespace {

// A widget that notes the pointer's events it is given, where they fall.
class PointerLog : public QWidget {
public:
    QStringList events;
    PointerLog() { setMinimumSize(200, 80); }

protected:
    void mousePressEvent(QMouseEvent* e) override { note("press", e); }
    void mouseReleaseEvent(QMouseEvent* e) override { note("release", e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { note("double", e); }
    void mouseMoveEvent(QMouseEvent* e) override { note("move", e); }

private:
    void note(const char* what, const QMouseEvent* e) {
        events << QStringLiteral("%1 %2,%3").arg(QLatin1String(what)).arg(e->position().x()).arg(e->position().y());
    }
};

}  // namespace

TEST_F(SteadyWindowsTest, ADragOrADoubleClickMadeInAHoldReachesTheWidgetAsItWasMade) {
    struct Case {
        const char* name;
        std::function<void(QWindow*, const std::function<QPoint(QPoint)>&)> gesture;
    };
    const Case cases[] = {
        {"a drag",
         [](QWindow* w, const std::function<QPoint(QPoint)>& at) {
             QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at({20, 20}));
             QTest::mouseMove(w, at({60, 30}));
             QTest::mouseMove(w, at({120, 40}));
             QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at({120, 40}));
         }},
        {"a double click",
         [](QWindow* w, const std::function<QPoint(QPoint)>& at) {
             QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, at({30, 30}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestClock clock;
        Clock::install(&clock);
        ScanWindow screen;
        auto* log = new PointerLog;
        screen.window.layout()->addWidget(log);
        screen.window.layout()->activate();
        screen.window.adjustSize();
        InsideWaits::letEventsRun();
        screen.onCode = [](const QString&) { Dispatch::holdFor(1s); };
        const auto at = [&](QPoint p) { return log->mapTo(&screen.window, p); };
        // The gesture as the widget takes it with nothing held.
        c.gesture(screen.handle(), at);
        const QStringList unheld = log->events;
        log->events.clear();
        // Far from the first one in time: not read as its second click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QStringList inTheHold;
        InsideWaits inside;
        inside.at(Kind::Hold, 1, [&] {
            c.gesture(screen.handle(), at);
            inTheHold = log->events;
        });
        typeThrough(screen.handle(), QStringLiteral("code"), true);
        InsideWaits::letEventsRun();
        InsideWaits::letEventsRun();
        ASSERT_FALSE(unheld.isEmpty());
        EXPECT_TRUE(inTheHold.isEmpty());
        EXPECT_EQ(log->events, unheld);
        EXPECT_EQ(InputHold::pendingEvents(), 0);
        Clock::install(nullptr);
    }
}

TEST_F(SteadyWindowsTest, AHeldClickMadeBeforeTheScreenGaveItsFieldTheFocusBackActsWithoutTakingTheFocus) {
    TestClock clock;
    Clock::install(&clock);
    ScanWindow screen;
    auto* log = new PointerLog;
    log->setFocusPolicy(Qt::StrongFocus);
    screen.window.layout()->addWidget(log);
    screen.window.layout()->activate();
    screen.window.adjustSize();
    InsideWaits::letEventsRun();
    // After each code the screen holds for its sound, then gives its field
    // the focus back.
    screen.onCode = [&](const QString&) {
        Dispatch::holdFor(1s);
        FocusKeeper::returnTo(screen.field);
    };
    InsideWaits inside;
    inside.at(Kind::Hold, 1, [&] {
        typeThrough(screen.handle(), QStringLiteral("next"), true);
        QTest::mouseClick(screen.handle(), Qt::LeftButton, Qt::NoModifier, log->mapTo(&screen.window, QPoint(20, 20)));
    });
    typeThrough(screen.handle(), QStringLiteral("code"), true);
    InsideWaits::letEventsRun();
    InsideWaits::letEventsRun();
    // The keys before the click reached the field; the click acted.
    EXPECT_EQ(screen.codes, (QStringList{QStringLiteral("code"), QStringLiteral("next")}));
    EXPECT_EQ(log->events, (QStringList{QStringLiteral("press 20,20"), QStringLiteral("release 20,20")}));
    EXPECT_EQ(screen.window.focusWidget(), static_cast<QWidget*>(screen.field));
    typeThrough(screen.handle(), QStringLiteral("third"), true);
    InsideWaits::letEventsRun();
    EXPECT_EQ(screen.codes.last(), QStringLiteral("third"));
    EXPECT_EQ(InputHold::pendingEvents(), 0);
}
