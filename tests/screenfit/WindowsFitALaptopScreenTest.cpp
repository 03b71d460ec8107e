// Every window of the program on a small laptop screen (1366 x 768): each
// opens within the screen's available area, its frame included, and each of
// its own buttons is within it. The check runs in a second run of this
// program whose offscreen screen has that size.
#include "app/AppDelegate.h"
#include "app/OVMessage.h"
#include "catalog/InlineChangePrice.h"
#include "catalog/ShowListingRestriction.h"
#include "catalog/WarningNumericNumberEU.h"
#include "feeds/ReplishmentSKU.h"
#include "importexport/frmExport.h"
#include "importids/ImportIDController.h"
#include "listingmanager/ListingManager.h"
#include "listingmanager/frmLabelsOptions.h"
#include "listingmanager/frmListingError.h"
#include "listingmanager/frmRelistOptions.h"
#include "listingmanager/frmSummary.h"
#include "mftickets/AddEditShelf.h"
#include "mftickets/AskPrintMF.h"
#include "mftickets/TicketLabelHistory.h"
#include "mfwarehouse/MFImportTickets.h"
#include "mfwarehouse/MFInventoryMap.h"
#include "mfwarehouse/MFMoveTicket.h"
#include "mfwarehouse/MFPickList.h"
#include "mfwarehouse/MFScanSold.h"
#include "boxpacking/MultiMatch.h"
#include "boxpacking/ScanBoxShip_PrintBoxIDOption.h"
#include "platform/WindowFit.h"
#include "preferences/OVConditionsNotesController.h"
#include "preferences/OVEditNote.h"
#include "preferences/OVNoteBuilder.h"
#include "printing/OVPrinterSettings.h"
#include "printing/PrintLabel.h"
#include "scanlist/ImportSelection.h"
#include "scanlist/OVDetailedListing.h"
#include "scanlist/OVExportController.h"
#include "scanlist/OVMissingDimension.h"
#include "scanlist/OVMultiChoice.h"
#include "scanlist/OVScanListController.h"
#include "shipping/OVScanBoxShipDone.h"
#include "spapi/AuthenticateController.h"
#include "spapi/CredentialData.h"
#include "shipping/ScanBoxShipShipmentDetail.h"
#include "sta/OVExportSTA.h"
#include "sta/OVOpenSTA.h"
#include "sta/OVSTAStatus.h"
#include "sta/OVStartNewBatch.h"
#include "sta/OVStartNewBatch_DONE.h"
#include "sta/OVStartNewBatch_PrintLabel.h"
#include "sta/UpdateSTAContent.h"
#include "sta/frmChangeSTAName.h"
#include "sta/frmSTADetails.h"
#include "support/LaptopScreen.h"
#include "support/SandboxFixture.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedModal.h"
#include "support/ZenDeskTicketSuccess.h"
#include "support/ZendeskTicket.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// One window as the program opens it: `window` is shown; `owner` keeps it
// (and whatever it belongs to) alive.
struct Opened {
    std::shared_ptr<void> owner;
    QWidget* window = nullptr;
};

template <class T, class... Args>
Opened make(Args&&... args) {
    auto window = std::make_shared<T>(std::forward<Args>(args)...);
    return {window, window.get()};
}

struct Case {
    const char* name;
    std::function<Opened()> open;
};

class WindowsFit : public ::testing::Test {
protected:
    SandboxFixture fx;
    ScriptedAlerts alerts;
    ScriptedModal modal;
};

}  // namespace

TEST_F(WindowsFit, EveryWindowFitsALaptopScreen) {
    if (!laptopscreen::checksHere()) return;
    WindowFit::install();
    OVScanListController::resetStartupForTests();
    auto mainScreen = std::make_shared<OVScanListController>();
    const std::vector<std::unique_ptr<ShelfLocation>> noShelves;
    const std::vector<Case> cases{
        {"main screen", [&] { return Opened{mainScreen, mainScreen.get()}; }},
        {"preferences",
         [] {
             auto prefs = std::make_shared<OVConditionsNotesController>();
             prefs->awakeFromNib();
             return Opened{prefs, prefs->settingsWindow};
         }},
        {"note builder", [] { return make<OVNoteBuilder>(); }},
        {"note editor", [] { return make<OVEditNote>(); }},
        {"detailed listing", [&] { return make<OVDetailedListing>(mainScreen.get(), nullptr); }},
        {"missing dimensions", [] { return make<OVMissingDimension>(); }},
        {"multiple choice", [] { return make<OVMultiChoice>(); }},
        {"import selection", [] { return make<ImportSelection>(); }},
        {"export (scan list)", [] { return make<OVExportController>(); }},
        {"listing restriction", [] { return make<ShowListingRestriction>(); }},
        {"numeric warning", [] { return make<WarningNumericNumberEU>(); }},
        {"inline price", [] { return make<InlineChangePrice>(); }},
        {"replenishment", [] { return make<ReplishmentSKU>(); }},
        {"message", [] { return make<OVMessage>(); }},
        {"listing manager", [] { return make<ListingManager>(); }},
        {"relist options", [] { return make<frmRelistOptions>(); }},
        {"labels options", [] { return make<frmLabelsOptions>(); }},
        {"listing summary", [] { return make<frmSummary>(); }},
        {"listing error", [] { return make<frmListingError>(); }},
        {"Create Workflow", [] { return make<OVStartNewBatch>(); }},
        {"workflow created", [] { return make<OVStartNewBatch_DONE>(); }},
        {"workflow print label", [] { return make<OVStartNewBatch_PrintLabel>(); }},
        {"update content", [] { return make<UpdateSTAContent>(); }},
        {"feed status", [] { return make<OVSTAStatus>(); }},
        {"open workflow", [] { return make<OVOpenSTA>(); }},
        {"export workflow", [] { return make<OVExportSTA>(); }},
        {"rename workflow", [] { return make<frmChangeSTAName>(); }},
        {"plan details", [] { return make<frmSTADetails>(); }},
        {"multiple match", [] { return make<MultiMatch>(); }},
        {"box id option", [] { return make<ScanBoxShip_PrintBoxIDOption>(); }},
        {"placement wizard", [] { return make<OVScanBoxShipDone>(); }},
        {"shipment detail", [] { return make<ScanBoxShipShipmentDetail>(); }},
        {"print labels", [] { return make<PrintLabel>(); }},
        {"printer settings", [] { return make<OVPrinterSettings>(); }},
        {"pick list", [] { return make<MFPickList>(); }},
        {"inventory map", [] { return make<MFInventoryMap>(); }},
        {"scan sold", [] { return make<MFScanSold>(); }},
        {"move tickets", [&] { return make<MFMoveTicket>(QList<ServerMFTicket>{}, noShelves); }},
        {"import tickets", [] { return make<MFImportTickets>(); }},
        {"shelf", [] { return make<AddEditShelf>(); }},
        {"ticket print question", [] { return make<AskPrintMF>(); }},
        {"ticket label history", [] { return make<TicketLabelHistory>(); }},
        {"Import IDs", [] { return make<ImportIDController>(); }},
        {"export", [] { return make<frmExport>(); }},
        {"support ticket", [] { return make<ZendeskTicket>(); }},
        {"support ticket sent", [] { return make<ZenDeskTicketSuccess>(); }},
        {"Amazon sign-in", [] { return make<AuthenticateController>(std::make_shared<CredentialData>()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened opened = c.open();
        ASSERT_NE(opened.window, nullptr);
        opened.window->show();
        laptopscreen::expectFits(*opened.window);
        opened.window->hide();
    }
}

// The supplier pane opened from the main screen: the pane fits the screen,
// and the main screen keeps every button of its command row wholly in view
// (Help and Exit at its right end among them), none clipped by the scrolled
// area that holds the screen's controls.
TEST_F(WindowsFit, TheSupplierPaneLeavesTheMainScreenWhole) {
    if (!laptopscreen::checksHere()) return;
    WindowFit::install();
    OVScanListController::resetStartupForTests();
    OVScanListController mainScreen;
    // As the program opens it: filling the screen.
    mainScreen.setGeometry(AppDelegate::mainWindowFrame(QSizeF(QGuiApplication::primaryScreen()->size())));
    mainScreen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainScreen));
    // Wholly inside each widget that holds it, up to its window.
    const auto wholeInView = [](QWidget* window, const char* name) {
        QPushButton* button = window->findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        QCoreApplication::processEvents();
        EXPECT_TRUE(button->isVisible()) << name;
        for (QWidget* up = button->parentWidget(); up; up = up->parentWidget()) {
            const QRect at(button->mapTo(up, QPoint(0, 0)), button->size());
            EXPECT_TRUE(up->rect().contains(at))
                << name << " is cut off by " << up->metaObject()->className() << " "
                << up->objectName().toStdString() << " (" << at.x() << "," << at.y() << " in " << up->width() << " x "
                << up->height() << ")";
            if (up->isWindow()) break;
        }
    };
    wholeInView(&mainScreen, "cmdHelp");
    wholeInView(&mainScreen, "cmdExit");

    QTest::mouseClick(mainScreen.findChild<QPushButton*>(QStringLiteral("cmdEditSuppliers")), Qt::LeftButton);
    QCoreApplication::processEvents();
    QWidget* pane = mainScreen.findChild<QWidget*>(QStringLiteral("supplierPane"));
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->isVisible());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(mainScreen.frameGeometry()));
    wholeInView(&mainScreen, "cmdHelp");
    wholeInView(&mainScreen, "cmdExit");
    for (const char* name : {"cmdAddSupplier", "cmdDeleteSupplier", "cmdUpSupplier", "cmdDownSupplier"}) {
        wholeInView(pane, name);
    }
    EXPECT_TRUE(available.contains(pane->window()->frameGeometry()));
}

// The tall windows on a 1366 x 768 laptop whose desktop has a panel (40
// pixels along the bottom) and whose window manager puts a title bar over
// each window: each one, opened as the program opens it, fits the area the
// panel leaves with its title bar, and each of its own buttons stays within
// it. The offscreen platform has neither a desktop nor a window manager: both
// are put there for the test, the title bar being the one the program counts
// for a window whose frame is not known yet.
TEST_F(WindowsFit, TheTallWindowsFitALaptopWithAPanelAndTitleBars) {
    if (!laptopscreen::checksHere()) return;
    WindowFit::install();
    WindowFit::setDesktopForTests(QMargins(0, 0, 0, 40), WindowFit::assumedFrame());
    const QRect available(0, 0, laptopscreen::kSize.width(), laptopscreen::kSize.height() - 40);
    ASSERT_EQ(WindowFit::availableArea(nullptr), available);
    const std::vector<Case> cases{
        {"preferences",
         [] {
             auto prefs = std::make_shared<OVConditionsNotesController>();
             prefs->awakeFromNib();
             return Opened{prefs, prefs->settingsWindow};
         }},
        {"listing manager", [] { return make<ListingManager>(); }},
        {"placement wizard", [] { return make<OVScanBoxShipDone>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened opened = c.open();
        QWidget& window = *opened.window;
        window.show();
        QCoreApplication::processEvents();
        // The window's position is its frame's top left corner.
        const QRect framed(window.pos(), window.size().grownBy(WindowFit::assumedFrame()));
        EXPECT_TRUE(available.contains(framed)) << framed.width() << " x " << framed.height() << " at " << framed.x()
                                                << "," << framed.y() << "; minimum " << window.minimumHeight();
        laptopscreen::expectButtonsWithin(window);
        window.hide();
    }
    WindowFit::setDesktopForTests({}, {});
}
