// The simple ticket page of the preferences window: available with ticket
// numbers, its controls by the ticket mode, the print-tickets box, the
// advanced page's report and the checks on Close.
#include "PreferencesTestSupport.h"

#include "mftickets/MFTicketCommands.h"
#include "mftickets/PrintTicketUtils.h"
#include "mftickets/TicketNumbersHeld.h"
#include "support/NoCountTexts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <limits>

using namespace preftest;

namespace {

class SimpleTicketPage : public PreferencesTest {
protected:
    SimpleTicketPage() {
        MFTicketCommands::registerServed();
        connectAccount(kUS);
        fx.selectMarketplace("AMAZON.COM", sb.sellerId());
        for (const char* key : {"MF_UseMFTicket", "TKIsPrintTicketLabel"}) Settings::shared().remove(QLatin1String(key));
        store("TKPrefix", "AAA");
        store("TKSequenceLength", "3");
        store("TKStartAt", "1");
    }
    // The simple controls' enabled states, in the order of controlMFSimpleModeState.
    QList<bool> simpleControls() {
        QList<bool> states;
        OVConditionsNotesController& w = window();
        for (QWidget* c : std::initializer_list<QWidget*>{w.txtMFPrefix, w.txtMFSequenceLenght, w.cmdMFSearch,
                                                          w.chkMFAutoPrint, w.chkMFPrintPreview, w.txtMFStartAt}) {
            states << c->isEnabled();
        }
        return states;
    }
    static QList<bool> all(bool value) { return QList<bool>(6, value); }
};

TEST_F(SimpleTicketPage, TheControlsFollowTheTicketModeWhenTheWindowOpens) {
    struct Case {
        const char* name;
        const char* advanced;
        const char* simple;
        bool box;
        bool controls;
    };
    const Case cases[] = {
        {"neither", "0", "0", true, false},
        {"simple", "0", "1", true, true},
        {"advanced", "1", "1", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store("MF_UseMFTicket", c.advanced);
        store("TKIsPrintTicketLabel", c.simple);
        open([&](QDialog& d) {
            OVConditionsNotesController& w = window();
            EXPECT_TRUE(w.settingsWindow->findChild<QWidget*>("simple")->isEnabled());
            EXPECT_EQ(w.chkMFPrintTicket->isEnabled(), c.box);
            EXPECT_EQ(simpleControls(), all(c.controls));
            d.reject();
        });
    }
}

TEST_F(SimpleTicketPage, TheBoxAndTheAdvancedPageSwitchTheSimpleControls) {
    open([&](QDialog& d) {
        OVConditionsNotesController& w = window();
        ASSERT_FALSE(w.chkMFPrintTicket->isChecked());
        w.chkMFPrintTicket->click();
        EXPECT_EQ(setting("TKIsPrintTicketLabel"), "1");
        EXPECT_EQ(simpleControls(), all(true));
        w.chkMFPrintTicket->click();
        EXPECT_EQ(simpleControls(), all(false));
        w.chkMFPrintTicket->click();
        // The advanced page turns advanced mode on, then off again.
        w.MFAvancedModeStateChanged(true);
        EXPECT_FALSE(w.chkMFPrintTicket->isEnabled());
        EXPECT_EQ(simpleControls(), all(false));
        w.MFAvancedModeStateChanged(false);
        EXPECT_TRUE(w.chkMFPrintTicket->isEnabled());
        EXPECT_EQ(simpleControls(), all(true));
        d.reject();
    });
}

TEST_F(SimpleTicketPage, CloseChecksThePrefixTheLengthAndTheStart) {
    store("TKIsPrintTicketLabel", "1");
    struct Case {
        const char* field;
        const char* text;
        QString message;
    };
    const Case cases[] = {
        {"txtMFPrefix", "  ", "Please enter MF Ticket Prefix"},
        {"txtMFSequenceLenght", "0", "Please enter MF Ticket Sequence Lenght"},
        {"txtMFStartAt", " ", "Please enter MF Ticket Start at"},
        // The counts are read whole and within their bounds, with the count
        // reader's refusal.
        {"txtMFSequenceLenght", "3abc", "The quantity must be a whole number"},
        {"txtMFSequenceLenght", "65", "The quantity cannot be more than 64"},
        {"txtMFStartAt", "x", "The quantity must be a whole number"},
        {"txtMFStartAt", "12abc", "The quantity must be a whole number"},
        {"txtMFStartAt", "-12", "The quantity cannot be below 0"},
        {"txtMFStartAt", "9223372036854775808", "The quantity cannot be more than 9223372036854775807"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        store("TKPrefix", "AAA");
        store("TKSequenceLength", "3");
        store("TKStartAt", "1");
        const bool closed = openAndClose([&] {
            auto* field = control<QLineEdit>(c.field);
            field->setText(QLatin1String(c.text));
            emit field->textEdited(field->text());
        });
        EXPECT_FALSE(closed);
        EXPECT_TRUE(alertShown(c.message, "MF Ticket", true));
        EXPECT_EQ(OVConditionsNotesController::selectedTab(window().tabMain), "ticket");
        EXPECT_EQ(OVConditionsNotesController::selectedTab(window().tabTicket), "simple");
    }
    // All three set: the window closes (the largest counter included).
    store("TKPrefix", "AAA");
    store("TKSequenceLength", "64");
    store("TKStartAt", "9223372036854775807");
    EXPECT_TRUE(openAndClose());
}

// The counter is stored as it is typed, key by key; a number drawn while the
// field holds no count (between two keystrokes, or left so) is refused with
// the count reader's reason and moves nothing, never drawn from the text's
// leading digits, a wrapped or a held count.
TEST_F(SimpleTicketPage, ANumberDrawnWhileTheTypedCounterIsNoCountIsRefused) {
    store("TKIsPrintTicketLabel", "1");
    // The counter typed, and the number drawn when it is a count.
    const auto cases = nocount::cases(std::numeric_limits<qint64>::max(), "",
                                      {
                                          {"12a", "The quantity must be a whole number", ""},
                                          {" 7 ", "", "AAA008"},
                                          {"4294967303", "", "AAA4294967304"},
                                      });
    store("MF_SequenceLenght", "3");
    open([&](QDialog& d) {
        auto* field = control<QLineEdit>("txtMFStartAt");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text.toStdString());
            field->setFocus();
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, c.text);
            EXPECT_EQ(setting("TKStartAt"), c.text);
            TicketNumbersHeld::forgetServerNumbers();
            const size_t before = alerts.count();
            const std::optional<QString> number =
                PrintTicketUtils::generateNewTicketNumber_locationId(nullptr, QStringLiteral("AAA"));
            if (!c.refusal.isEmpty()) {
                EXPECT_EQ(number, std::nullopt);
                ASSERT_EQ(alerts.count(), before + 1);
                EXPECT_TRUE(alerts.last().message.startsWith(c.refusal)) << alerts.last().message.toStdString();
                EXPECT_EQ(alerts.last().windowTitle, "MF Ticket");
                EXPECT_EQ(setting("TKStartAt"), c.text);
            } else {
                EXPECT_EQ(number, QString::fromLatin1(c.result));
                EXPECT_EQ(alerts.count(), before);
            }
        }
        d.reject();
    });
}

// The counter field says plainly that it holds the last number issued.
TEST_F(SimpleTicketPage, TheCounterFieldSaysItShowsTheLastNumberIssued) {
    store("TKIsPrintTicketLabel", "1");
    open([&](QDialog& d) {
        OVConditionsNotesController& w = window();
        auto* form = qobject_cast<QFormLayout*>(w.txtMFStartAt->parentWidget()->layout());
        ASSERT_NE(form, nullptr);
        auto* label = qobject_cast<QLabel*>(form->labelForField(w.txtMFStartAt));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), "Last number issued:");
        EXPECT_TRUE(w.txtMFStartAt->toolTip().contains("next ticket is numbered one higher"));
        d.reject();
    });
}

}  // namespace
