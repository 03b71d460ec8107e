// The window's panes exist with their controls by name; with
// ORV_PREFERENCES_GRAB set to a folder each pane is also drawn to a PNG there.
#include "PreferencesTestSupport.h"

#include <QDir>
#include <QLabel>
#include <QPixmap>

using namespace preftest;

TEST_F(PreferencesTest, EveryPaneIsLaidOutWithItsNamedControls) {
    OVConditionsNotesController& w = window();
    const QStringList pages{"AmazonAccount", "general", "pricing", "conditions", "sku", "printers", "ticket", "backup"};
    ASSERT_EQ(w.tabMain->count(), pages.size());
    for (int i = 0; i < pages.size(); ++i) EXPECT_EQ(w.tabMain->widget(i)->objectName(), pages[i]);
    for (const char* name : {"cboAmazon", "txtSellerID", "cmdConnect", "cmdReconnect", "lblConnectionStatus",
                             "picMarketplace", "boxShippingAddres", "txtState", "chkShowKeepaGraph",
                             "cboKeepGraphHeight", "optFirst", "optBestSeller", "optChoice", "cboShippingTemplate",
                             "txtHandlingDay", "optUserScanLabelMode", "optAutoPrintFNSKU", "chkReplist",
                             "cboReplist_Fulfilledby", "chkAdjustQty", "cboTax", "cboCountrOfOrigin",
                             "optFBACalculator", "txtFirstPound", "lblFirstPound", "chkUsePercentage",
                             "cboExtended1", "cboBackupPrice", "spBackupPrice", "imgBoxBackupPrice", "boxMinMax",
                             "minMaxSetting", "tbPattern", "cboSeparator", "txtSKUPattern", "lblSKUPreview",
                             "lblSKuWarning", "lblSTAWatchVideo", "cboFNSKUPrinter", "imgBoxHint", "tabTicket",
                             "txtMFPrefix", "cboBackupDestination", "lblRestoreFileName", "cmdClose"}) {
        EXPECT_NE(w.settingsWindow->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    }
    // The tutorial label links to the maker's page.
    EXPECT_TRUE(w.lblSTAWatchVideo->text().contains(QStringLiteral("/newworkflow")));
    EXPECT_TRUE(w.lblSTAWatchVideo->text().contains(QStringLiteral("Watch Tutorial Videos")));

    // The backup-price hint shows while the pointer is over its picture.
    w.mouseEntered(QStringLiteral("backupprice"));
    ASSERT_NE(w.currentPopover.load(), nullptr);
    EXPECT_EQ(w.currentPopover.load()->objectName(), QStringLiteral("HintBackupPrice"));
    w.mouseExited();
    EXPECT_EQ(w.currentPopover.load(), nullptr);

    const QString folder = qEnvironmentVariable("ORV_PREFERENCES_GRAB");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    fx.selectMarketplace(QStringLiteral("AMAZON.COM"), sb.sellerId());
    connectAccount(kUS);
    open([&](QDialog& dialog) {
        for (int i = 0; i < w.tabMain->count(); ++i) {
            w.tabMain->setCurrentIndex(i);
            dialog.grab().save(folder + QStringLiteral("/%1-%2.png").arg(i).arg(pages[i]));
        }
        dialog.reject();
    });
}
