#include "app/AppDelegate.h"
#include "app/ExceptionDelegate.h"
#include "app/OVApplication.h"
#include "importexport/BackupRestore.h"
#include "platform/BuildInfo.h"
#include "platform/CredentialVault.h"
#include "platform/Dispatch.h"
#include "platform/KeyringCredentialVault.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/TerminationSignal.h"
#include "platform/WindowFit.h"
#include "preferences/Preferences.h"
#include "scanlist/OVScanListController.h"
#include "spapi/AuthenticateController.h"
#include "spapi/SPAPIUtils.h"
#include "boxpacking/BoxPackingHooks.h"
#include "shipping/ShippingHooks.h"
#include "listingmanager/ListingManagerHooks.h"
#include "sta/STAHooks.h"
#include "startup/CatalogueLabelPrinter.h"
#include "startup/ImportIDsWindow.h"
#include "startup/WarehouseWindows.h"
#include "support/SupportTickets.h"
#ifdef ORV_WEBENGINE
#include "spapi/webconsent/WebConsent.h"
#endif

#include <memory>

int main(int argc, char** argv) {
    Log::install();
    ExceptionDelegate::install();
#ifdef ORV_WEBENGINE
    WebConsent::prepareProcess();
#endif

    OVApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setOrganizationName(QStringLiteral("Nimbrel"));
    QApplication::setApplicationVersion(QStringLiteral(ORV_SHORT_VERSION));
    QApplication::setQuitOnLastWindowClosed(true);
    Paths::setRoots(Paths::rootsFromEnvironment());
    // A restore cut short (the program killed during it) is finished or
    // undone before anything reads the store or the settings.
    BackupRestore::settleUnfinishedRestore();
    Dispatch::limitPaintHelpers();
    // Every window opens within the screen it opens on.
    WindowFit::install();
    SPAPIUtils::installApplicationHooks();

    // The seller's tokens live in the system keyring, under this profile's data folder.
    KeyringCredentialVault vault(Paths::dataFolder());
    CredentialVault::install(&vault);
    installAccountConnection();
#ifdef ORV_WEBENGINE
    WebConsent::install();
#endif

    int status = 0;
    {
        AppDelegate delegate;
        // The preferences window exists before the main screen reads its settings.
        Preferences::install();
        // The MF menu's warehouse windows.
        WarehouseWindows::install();
        // The batch import's Import IDs window.
        ImportIDsWindow::install();
        // Backup and restore serve its backup pane; support tickets the main screen's Help.
        BackupRestore::install();
        SupportTickets::install();
        // The main screen opens the feed-status window of a workflow listing.
        STAHooks::install();
        // The listing manager and its hand-off to the main screen.
        ListingManagerHooks::install();
        // Box packing, opened by the main screen's hand-off for a feed.
        BoxPackingHooks::install();
        // The placement wizard, opened directly for a batch whose transportation is confirmed.
        ShippingHooks::install();
        auto window = std::make_unique<OVScanListController>();
        window->setLabelPrinter(std::make_shared<CatalogueLabelPrinter>());
        delegate.setWindow(window.get());
        // SIGTERM and the session's end go through the window's quit decision.
        delegate.installQuitRequests();
        delegate.applicationDidFinishLaunching();
        window->show();
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&] { delegate.applicationWillTerminate(); });
        status = app.exec();
        // Background work ends before the application object goes.
        delegate.shutdownBackgroundWork(5000);
        window.reset();
        BoxPackingHooks::uninstall();
        ListingManagerHooks::uninstall();
        SupportTickets::uninstall();
        BackupRestore::uninstall();
        STAHooks::uninstall();
        Preferences::uninstall();
        WarehouseWindows::uninstall();
        ImportIDsWindow::uninstall();
        TerminationSignal::uninstall();
    }
    CredentialVault::install(nullptr);
    return status;
}
