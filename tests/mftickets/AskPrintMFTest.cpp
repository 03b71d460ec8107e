// The ticket quantity prompt, run through the modal seam.
#include "mftickets/AskPrintMF.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedModal.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <utility>

#include <gtest/gtest.h>

namespace {

// The lookups go by object name and their results are used unchecked, so renaming txtQty, cmdPrint
// or cmdCancel in the dialog makes these tests dereference null.
QLineEdit* qtyField(QDialog& d) { return d.findChild<QLineEdit*>(QStringLiteral("txtQty")); }
QPushButton* button(QDialog& d, const char* name) { return d.findChild<QPushButton*>(QLatin1String(name)); }

TEST(AskPrintMFTest, PrintTakesACountTypedInTheField) {
    struct Case {
        QString typed;  // null: the preset left as shown
        qint32 qty;
    };
    // A null text leaves the preset, so 4 comes back; " 12 " shows that surrounding blanks are
    // dropped, and 2147483647 is the largest value a qint32 holds.
    const Case cases[] = {{QString(), 4}, {"3", 3}, {" 12 ", 12}, {"2147483647", 2147483647}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        ScriptedAlerts alerts;
        ScriptedModal modal;
        QString shown;
        modal.then([&](QDialog& d) {
            shown = qtyField(d)->text();
            // Null is tested here, not emptiness, because an empty text would be an entry of its
            // own.
            if (!c.typed.isNull()) {
                // Selecting first makes the keys replace the preset; without it, typing 3 would
                // add a digit to the 4 already shown.
                qtyField(d)->selectAll();
                QTest::keyClicks(qtyField(d), c.typed);
            }
            QTest::keyClick(qtyField(d), Qt::Key_Return);
        });
        AskPrintMF ask;
        ask.setQty(4);
        EXPECT_EQ(ask.runModal(), QDialog::Accepted);
        EXPECT_EQ(shown, "4");
        EXPECT_EQ(ask.qty(), c.qty);
        EXPECT_EQ(alerts.count(), 0u);
        EXPECT_EQ(modal.opened(), std::vector<QString>{"AskPrintMF"});
    }
}

// A text that is no count is refused with its reason, never read as its
// leading digits ("12abc" is not 12 labels), and the dialog stays open.
TEST(AskPrintMFTest, ATextThatIsNoCountIsRefusedWithItsReason) {
    // The last two texts overflow differently: the 19-digit one still fits 64 bits, while
    // 2147483648 is just one above the 32-bit limit. Both must give the range message, not the
    // whole-number one.
    const std::pair<QString, QString> cases[] = {
        {"12abc", "The quantity must be a whole number"},
        {"1.5", "The quantity must be a whole number"},
        {"-2", "The quantity cannot be below 0"},
        {"1234567890123456789", "The quantity cannot be more than 2147483647"},
        {"2147483648", "The quantity cannot be more than 2147483647"},
    };
    for (const auto& [typed, reason] : cases) {
        SCOPED_TRACE(typed.toStdString());
        ScriptedAlerts alerts;
        ScriptedModal modal;
        bool stayedOpen = false;
        QString keptText;
        modal.then([&](QDialog& d) {
            qtyField(d)->selectAll();
            QTest::keyClicks(qtyField(d), typed);
            QTest::keyClick(qtyField(d), Qt::Key_Return);
            // The state is read inside the script, while the dialog is still up; once runModal
            // returns, a refusal followed by Cancel would look the same as a plain close.
            stayedOpen = d.isVisible() && d.result() != QDialog::Accepted;
            keptText = qtyField(d)->text();
            button(d, "cmdCancel")->click();
        });
        AskPrintMF ask;
        ask.setQty(1);
        ask.runModal();
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(keptText, typed);
        ASSERT_EQ(alerts.count(), 1u);
        EXPECT_EQ(alerts.last().message, reason);
        EXPECT_EQ(alerts.last().windowTitle, "Invalid");
        // Neither the preset 1 nor the refused text survives: a dialog cancelled after a refusal
        // answers 0.
        EXPECT_EQ(ask.qty(), 0);
    }
}

TEST(AskPrintMFTest, NoNumberAboveZeroIsRefusedAndTheDialogStaysOpen) {
    // Empty and blank texts share the message of 0 and do not get the whole-number refusal.
    for (const QString& typed : {QStringLiteral("0"), QString(""), QStringLiteral("  ")}) {
        SCOPED_TRACE(typed.toStdString());
        ScriptedAlerts alerts;
        ScriptedModal modal;
        bool stayedOpen = false;
        QString keptText;
        modal.then([&](QDialog& d) {
            // The text is set directly because typing an empty string sends no keys and would
            // leave the preset 1 in place.
            qtyField(d)->setText(typed);
            button(d, "cmdPrint")->click();
            stayedOpen = d.isVisible() && d.result() != QDialog::Accepted;
            keptText = qtyField(d)->text();
            button(d, "cmdCancel")->click();
        });
        AskPrintMF ask;
        ask.setQty(1);
        ask.runModal();
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(keptText, typed);
        ASSERT_EQ(alerts.count(), 1u);
        EXPECT_EQ(alerts.last().message, "Please enter number of labels to print");
        EXPECT_EQ(alerts.last().windowTitle, "Invalid");
        EXPECT_TRUE(alerts.last().warning);
        EXPECT_EQ(ask.qty(), 0);
    }
}

TEST(AskPrintMFTest, CancelOrTheTitleBarAnswersZero) {
    ScriptedAlerts alerts;
    ScriptedModal modal;
    modal.then([](QDialog& d) {
        qtyField(d)->setText("7");
        button(d, "cmdCancel")->click();
    });
    // Scripts are used in the order they were queued, one for each dialog opened, so the loop
    // below must run as many times as there are scripts.
    modal.then([](QDialog& d) {
        qtyField(d)->setText("7");
        d.close();  // the title bar's close button
    });
    for (int i = 0; i < 2; ++i) {
        AskPrintMF ask;
        ask.setQty(5);
        EXPECT_EQ(ask.runModal(), QDialog::Rejected);
        // The answer 0 differs from both the preset 5 and the edited 7, so a leak of either would
        // show.
        EXPECT_EQ(ask.qty(), 0);
    }
    EXPECT_EQ(alerts.count(), 0u);
}

}  // namespace
