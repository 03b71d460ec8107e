// The advanced ticket page inside the preferences window: placed in the
// ticket tab's "advanced" page, loaded when the window opens and saved on
// Close, its mode switching the simple controls, its width checked on
// Close, and the simple page's Search opening the ticket label history.
#include "PreferencesTestSupport.h"

#include "mftickets/MFSettingScreen.h"
#include "mftickets/MFTicketCommands.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace preftest;

namespace {

class AdvancedTicketPage : public PreferencesTest {
protected:
    AdvancedTicketPage() {
        MFTicketCommands::registerServed();
        connectAccount(kUS);
        fx.selectMarketplace("AMAZON.COM", sb.sellerId());
        sb.seedTicketShelves();
        store("MF_UseMFTicket", "0");
        store("TKIsPrintTicketLabel", "0");
    }
    MFSettingScreen* page() { return window().MFSetting; }
    QCheckBox* advancedBox() { return page()->findChild<QCheckBox*>(QStringLiteral("chkUseMFTicket")); }
};

TEST_F(AdvancedTicketPage, ThePageSitsInTheAdvancedTabAndItsModeSwitchesTheSimpleBox) {
    OVConditionsNotesController& w = window();
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page()->parentWidget(), w.settingsWindow->findChild<QWidget*>(QStringLiteral("advanced")));
    open([&](QDialog& d) {
        EXPECT_FALSE(advancedBox()->isChecked());
        EXPECT_TRUE(w.chkMFPrintTicket->isEnabled());
        // Ticking the mode loads the shelves at once and disables the simple box.
        advancedBox()->click();
        EXPECT_FALSE(w.chkMFPrintTicket->isEnabled());
        EXPECT_FALSE(w.txtMFPrefix->isEnabled());
        EXPECT_EQ(page()->shelves().size(), 2u);
        advancedBox()->click();
        EXPECT_TRUE(w.chkMFPrintTicket->isEnabled());
        d.reject();
    });
    // Leaving without Close saves nothing.
    EXPECT_EQ(setting("MF_UseMFTicket"), "0");
}

TEST_F(AdvancedTicketPage, CloseChecksTheWidthThenSavesThePage) {
    open([&](QDialog& d) {
        advancedBox()->click();
        auto* width = page()->findChild<QLineEdit*>(QStringLiteral("txtSequence"));
        width->setText(QStringLiteral("0"));
        window().cmdClose->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(alertShown("Please enter MF Ticket Sequence Lenght", "MF Ticket", true));
        EXPECT_EQ(OVConditionsNotesController::selectedTab(window().tabMain), "ticket");
        width->setText(QStringLiteral("5"));
        page()->findChild<QCheckBox*>(QStringLiteral("chkAutoPrint"))->setChecked(true);
        window().cmdClose->click();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(setting("MF_UseMFTicket"), "1");
    EXPECT_EQ(setting("MF_SequenceLenght"), "5");
    EXPECT_EQ(setting("MF_AutoPrint"), "1");
    EXPECT_EQ(setting("MF_PrintPreview"), "0");
}

TEST_F(AdvancedTicketPage, TheSimplePagesSearchOpensTheLabelHistory) {
    store("TKIsPrintTicketLabel", "1");
    open([&](QDialog& d) {
        window().cmdMFSearch->click();
        d.reject();
    });
    EXPECT_EQ(modal.opened().back(), "TicketLabelHistory");
}

}  // namespace
