// The settings the preferences window reads and writes, through the window
// itself: a load and a save with no change keep every value, the documented
// rewrites, the order of the close-time checks, and the title bar's close.
#include "PreferencesTestSupport.h"
#include "support/QtPrinters.h"

#include "app/UtilitiesSKU.h"
#include "catalog/PricingRules.h"
#include "catalog/ProcessOffers.h"
#include "mftickets/MFTicketCommands.h"
#include "platform/Paths.h"
#include "scanlist/StartupDefaults.h"

#include <QGroupBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>

using namespace preftest;

namespace {

// Every key of the settings file with its stored text.
QMap<QString, QString> settingsFile() {
    Settings::shared().sync();
    QSettings file(Paths::settingsFile(), QSettings::IniFormat);
    QMap<QString, QString> out;
    for (const QString& key : file.allKeys()) out.insert(key, file.value(key).toString());
    return out;
}

}  // namespace

class SettingsTable : public PreferencesTest {
protected:
    // A connected United States account and the marketplace selected.
    void connectUS() {
        fx.selectMarketplace(QStringLiteral("AMAZON.COM"), sb.sellerId());
        connectAccount(kUS);
    }
};

TEST_F(SettingsTable, LoadThenSaveWithNoChangeKeepsEveryValue) {
    connectUS();
    templates = {{QStringLiteral("tmpl-1"), QStringLiteral("Standard Shipping")},
                 {QStringLiteral("tmpl-2"), QStringLiteral("Express")}};
    const QMap<QString, QString> values{
        {"FirstPound", "3.10"},
        {"AdditionalPound", "0.75"},
        {"CalculatorType", "merchant"},
        {"ShowKeepaGraph", "1"},
        {"KeepaHeight", "175px"},
        {"ShowPrimeOfferOnly", "0"},
        {"MiltiListingOption", "2"},
        {"ShippingTemplate", "Standard Shipping"},
        {"HandlingDay", "3"},
        {"UseFBAMode", "1"},
        {"Replenishment", "1"},
        {"ReplenishmentAuto", "1"},
        {"Replenishment_fulfilledby", "Merchant"},
        {"ReplenishmentShowAll", "1"},
        {"ReplenishmentNotSendPrice", "0"},
        {"ReplenishmentSearchFNSKU", "1"},
        {"ReplenishmentPrintFNSKU", "0"},
        {"EnableEditConditionNote", "1"},
        {"UseMarkupPercent", "1"},
        {"MarkupPercent", "15"},
        {"AbbreviateSalesRank", "1"},
        {"DetailRejectNoSalesRank", "1"},
        {"DetailSalesRank", "500000"},
        {"ShowRestriction", "0"},
        {"ShowFulfilledByAmazon", "1"},
        {"ShowBatchAnalytic", "0"},
        {"ShowConertLabelOption", "1"},
        {"PrintProductId", "0"},
        {"ExtendedData1", ProcessOffers::encodePriceMode(QStringLiteral("Sales Rank"))},
        {"ExtendedData2", ProcessOffers::encodePriceMode(QStringLiteral("NEW - Buy Box"))},
        {"ExtendedData3", ProcessOffers::encodePriceMode(QStringLiteral("MF Fee Preview"))},
        {"BACKUP_PRICE_MODE", ProcessOffers::encodePriceMode(QStringLiteral("USED - Lowest FBA"))},
        {"BACKUP_PRICE_BY", "minus %"},
        {"BACKUP_PRICE_VALUE", "5.000000"},
        {"MinMaxMode", "1"},
        {"ListPrice", "12.5"},
        {"minPrice", "1"},
        {"maxPrice", "499"},
        {"AutoMinMode", ProcessOffers::encodePriceMode(QStringLiteral("Your Price"))},
        {"AutoMinBy", "minus %"},
        {"AutoMinValue", "10.000000"},
        {"AutoMaxMode", ProcessOffers::encodePriceMode(QStringLiteral("NEW - Buy Box"))},
        {"AutoMaxBy", "plus $"},
        {"AutoMaxValue", "20.000000"},
        {"FallMinPrice", "5"},
        {"FallMaxPrice", "300"},
        {"hasTicketNumber", "0"},
        {"taxCode", "A_BOOKS_GEN"},
        {"CountryOfOrigin", "Germany"},
        {"TKPrefix", "BBB"},
        // The advanced ticket page writes its four settings as it shows them.
        {"MF_UseMFTicket", "0"},
        {"MF_SequenceLenght", "4"},
        {"MF_AutoPrint", "0"},
        {"MF_PrintPreview", "0"},
        {"ShipAddressName", "Depot"},
        {"ShipAddress1", "1600 Amphitheatre Pkwy"},
        {"ShipAddress2", "Dock 4"},
        {"ShipCity", "Mountain View"},
        {"ShipState", "CA"},
        {"ShipPostalCode", "94043"},
        {"ShipCountry", "US"},
        {"ShipCompanyName", "Depot Books"},
        {"ShipPhone", "650-555-0100"},
        {"ShipEmail", "depot@example.com"},
        // The printer pane: no printers are installed here, so only empty printer names come back as stored.
        {"LablePrinter", ""},
        {"FNSKULabel", "2 x 1"},
        {"BoxPrinter", ""},
        {"BoxContentBoxLabel", "4 x 6\""},
        {"TKPrinter", ""},
        {"TKLabelSize", "2 1/4\" x 1 1/4\""},
        {"BoxIDPrinter", ""},
        {"BoxIDLabel", "1 x 2 \u215B"},
        {"ProductIDPrinter", ""},
        {"ProductIDLabel", "2 \u215D x 1"},
        {"addexistingsku", "0"},
    };
    store("firstLaunch", true);  // not a first launch: its seed would set prices of its own
    for (auto it = values.cbegin(); it != values.cend(); ++it) Settings::shared().setValue(it.key(), it.value());
    window();  // the start-up reads the backup price once
    const QMap<QString, QString> before = settingsFile();

    ASSERT_TRUE(openAndClose());
    const QMap<QString, QString> after = settingsFile();
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    }
    EXPECT_EQ(after.keys(), before.keys());
    EXPECT_EQ(after.value(QStringLiteral("ExtendedData1")), QStringLiteral("EXTENDED_DATA_SALE_RANK"));
    EXPECT_EQ(after.value(QStringLiteral("ExtendedData3")), QStringLiteral("EXTENDED_DATA_FEE"));
    // Closed on the account tab: the ship-from address was checked, and confirmed.
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(alertShown(QStringLiteral("Address is validated successfully!"), QStringLiteral("Address Validation"),
                           false));

    // The main screen re-reads its condition notes, then its settings.
    EXPECT_EQ(hooks, (std::vector<QString>{QLatin1String(PreferencesCommands::kReloadConditionNotes),
                                           QLatin1String(PreferencesCommands::kReloadSettings)}));
}

TEST_F(SettingsTable, ControlsLoadAsTheStoredValuesSay) {
    connectUS();
    store("CalculatorType", "fba");
    store("MiltiListingOption", "9");
    store("ShowKeepaGraph", "true");  // a check box is on only for exactly "1"
    store("UseMarkupPercent", "0");
    store("MarkupPercent", "12");
    store("Replenishment", false);
    store("ReplenishmentAuto", true);
    store("ReplenishmentShowAll", true);
    store("KeepaHeight", "");

    open([&](QDialog&) {
        OVConditionsNotesController& w = window();
        EXPECT_TRUE(w.optFBACalculator->isChecked());
        EXPECT_FALSE(w.optMerchantCalculator->isChecked());
        EXPECT_TRUE(w.optChoice->isChecked());
        EXPECT_FALSE(w.optFirst->isChecked());
        EXPECT_FALSE(w.optBestSeller->isChecked());
        EXPECT_FALSE(w.chkShowKeepaGraph->isChecked());
        EXPECT_FALSE(w.cboKeepGraphHeight->isEnabled());
        EXPECT_EQ(w.cboKeepGraphHeight->currentText(), QStringLiteral("200px"));
        EXPECT_FALSE(w.chkUsePercentage->isChecked());
        EXPECT_FALSE(w.txtMarkupPercentage->isEnabled());
        EXPECT_EQ(w.txtMarkupPercentage->text(), QString());
        // Replenishment off: the whole group is off and disabled.
        EXPECT_FALSE(w.chkReplist->isChecked());
        EXPECT_FALSE(w.chkReplist_auto->isChecked());
        EXPECT_FALSE(w.chkReplist_auto->isEnabled());
        EXPECT_FALSE(w.cboReplist_Fulfilledby->isEnabled());
        EXPECT_FALSE(w.chkReplist_showAll->isChecked());
        EXPECT_FALSE(w.chkReplist_showAll->isEnabled());
        // The auto-print choice follows FBA mode.
        w.optUserScanLabelMode->click();
        EXPECT_EQ(w.optAutoPrintFNSKU->isEnabled(), w.optUserScanLabelMode->isChecked());
        // Turning replenishment on enables the group and picks the first channel.
        w.chkReplist->click();
        EXPECT_TRUE(w.chkReplist_auto->isEnabled());
        EXPECT_TRUE(w.chkReplist_showAll->isEnabled());
        EXPECT_FALSE(w.cboReplist_Fulfilledby->isEnabled());
        w.chkReplist_auto->click();
        EXPECT_TRUE(w.cboReplist_Fulfilledby->isEnabled());
        EXPECT_EQ(w.cboReplist_Fulfilledby->currentText(), QStringLiteral("All"));
        w.chkReplist->click();
        EXPECT_FALSE(w.chkReplist_auto->isChecked());
        EXPECT_FALSE(w.cboReplist_Fulfilledby->isEnabled());
        // The graph height follows its check box.
        w.chkShowKeepaGraph->click();
        EXPECT_TRUE(w.cboKeepGraphHeight->isEnabled());
        w.settingsWindow->reject();
    });
}

// One row: what is stored, what the seller does in the open window, and
// what Save writes.
struct Rewrite {
    const char* name;
    QMap<QString, QVariant> stored;
    std::function<void(OVConditionsNotesController&)> edit;
    QMap<QString, QString> saved;
};

TEST_F(SettingsTable, SaveWritesTheDocumentedForms) {
    const std::vector<Rewrite> rows{
        {"handling days 0", {{"HandlingDay", "0"}}, {}, {{"HandlingDay", ""}}},
        {"handling days negative", {{"HandlingDay", "-2"}}, {}, {{"HandlingDay", ""}}},
        {"handling days not a number", {{"HandlingDay", "abc"}}, {}, {{"HandlingDay", ""}}},
        {"handling days with letters after", {{"HandlingDay", "12abc"}}, {}, {{"HandlingDay", ""}}},
        {"handling days in hex", {{"HandlingDay", "0x10"}}, {}, {{"HandlingDay", ""}}},
        {"handling days 3", {{"HandlingDay", "3"}}, {}, {{"HandlingDay", "3"}}},
        {"empty graph height", {{"KeepaHeight", ""}}, {}, {{"KeepaHeight", "200px"}}},
        {"markup typed with a percent sign",
         {{"UseMarkupPercent", "1"}, {"MarkupPercent", "10"}},
         [](OVConditionsNotesController& w) { w.txtMarkupPercentage->setText(QStringLiteral("12.5%")); },
         {{"UseMarkupPercent", "1"}, {"MarkupPercent", "12.5"}}},
        {"markup turned off",
         {{"UseMarkupPercent", "1"}, {"MarkupPercent", "10"}},
         [](OVConditionsNotesController& w) { w.chkUsePercentage->click(); },
         {{"UseMarkupPercent", "0"}, {"MarkupPercent", ""}}},
        {"several matches, other value", {{"MiltiListingOption", "7"}}, {}, {{"MiltiListingOption", "3"}}},
        {"several matches, best seller chosen",
         {{"MiltiListingOption", "1"}},
         [](OVConditionsNotesController& w) { w.optBestSeller->click(); },
         {{"MiltiListingOption", "2"}}},
        {"calculator other than fba", {{"CalculatorType", "FBA"}}, {}, {{"CalculatorType", "merchant"}}},
        {"calculator switched",
         {{"CalculatorType", "merchant"}},
         [](OVConditionsNotesController& w) { w.optFBACalculator->click(); },
         {{"CalculatorType", "fba"}}},
        {"replenishment off keeps the channel",
         {{"Replenishment", false},
          {"ReplenishmentAuto", true},
          {"Replenishment_fulfilledby", "Merchant"},
          {"ReplenishmentShowAll", true},
          {"ReplenishmentPrintFNSKU", true}},
         {},
         {{"Replenishment", "0"},
          {"ReplenishmentAuto", "0"},
          {"ReplenishmentShowAll", "0"},
          {"ReplenishmentNotSendPrice", "0"},
          {"ReplenishmentSearchFNSKU", "0"},
          {"ReplenishmentPrintFNSKU", "0"},
          {"Replenishment_fulfilledby", "Merchant"}}},
        {"replenishment turned on",
         {{"Replenishment", false}, {"Replenishment_fulfilledby", ""}},
         [](OVConditionsNotesController& w) {
             w.chkReplist->click();
             w.chkReplist_auto->click();
             w.chkReplist_SearchFNSKU->click();
         },
         {{"Replenishment", "1"},
          {"ReplenishmentAuto", "1"},
          {"Replenishment_fulfilledby", "All"},
          {"ReplenishmentSearchFNSKU", "1"},
          {"ReplenishmentShowAll", "0"}}},
        {"extended columns all None",
         {{"ExtendedData1", "None"}, {"ExtendedData2", "None"}, {"ExtendedData3", "None"}},
         {},
         {{"ExtendedData1", ""}, {"ExtendedData2", ""}, {"ExtendedData3", ""}}},
        {"extended column chosen",
         {{"ExtendedData1", ""}, {"ExtendedData2", ""}, {"ExtendedData3", ""}},
         [](OVConditionsNotesController& w) {
             w.chkShowExtended->click();
             w.cboExtended2->setCurrentText(QStringLiteral("Sales Rank"));
         },
         {{"ExtendedData1", "None"}, {"ExtendedData2", "EXTENDED_DATA_SALE_RANK"}, {"ExtendedData3", "None"}}},
        {"ticket number in the pattern",
         {{"SKUPattern", "[PREFIX]-[TICKETNUMBER]-[SEQUENCE:3]"}},
         {},
         {{"hasTicketNumber", "1"}}},
        {"ticket number in lower case", {{"SKUPattern", "[PREFIX]-[ticketnumber]"}}, {}, {{"hasTicketNumber", "0"}}},
    };
    fx.selectMarketplace(QStringLiteral("AMAZON.COM"), sb.sellerId());
    connectAccount(kUS);
    for (const Rewrite& row : rows) {
        SCOPED_TRACE(row.name);
        for (auto it = row.stored.cbegin(); it != row.stored.cend(); ++it) Settings::shared().setValue(it.key(), it.value());
        ASSERT_TRUE(openAndClose([&] {
            if (row.edit) row.edit(window());
        }));
        for (auto it = row.saved.cbegin(); it != row.saved.cend(); ++it) {
            EXPECT_EQ(Settings::shared().stringValue(it.key()), it.value()) << it.key().toStdString();
        }
    }
}

TEST_F(SettingsTable, ThePriceHistoryGraphIsSavedOffForTheNetherlands) {
    fx.selectMarketplace(QStringLiteral("AMAZON.NL"), sb.sellerId());
    connectAccount("A1805IZSGTT6HS");
    store("ShowKeepaGraph", "1");
    ASSERT_TRUE(openAndClose([&] {
        EXPECT_TRUE(window().chkShowKeepaGraph->isChecked());
    }));
    EXPECT_EQ(setting("ShowKeepaGraph"), QStringLiteral("0"));
    open([&](QDialog&) {
        EXPECT_FALSE(window().chkShowKeepaGraph->isChecked());
        window().settingsWindow->reject();
    });
}

TEST_F(SettingsTable, EachCloseCheckRefusesInItsOrderAndNothingIsSaved) {
    store("ShowPrimeOfferOnly", "1");
    templates = {{QStringLiteral("t-9"), QStringLiteral("Standard Shipping")}};
    open([&](QDialog& dialog) {
        OVConditionsNotesController& w = window();
        w.chkShowPrimeOfferOnly->click();  // an edit that a refused close must not save

        // 1. No marketplace chosen.
        w.cboAmazon->setEditText(QString());
        w.cmdClose->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(alertShown(QStringLiteral("Please select a marketplace"), QStringLiteral("Invalid"), true));

        // 2. The chosen marketplace has no connected account: the account tab comes forward.
        w.cboAmazon->setEditText(QStringLiteral("AMAZON.COM"));
        OVConditionsNotesController::selectTab(w.tabMain, QStringLiteral("pricing"));
        w.cmdClose->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(alertShown(QStringLiteral("Please connect Orvanta with your Amazon account."),
                               QStringLiteral("Connect"), true));
        EXPECT_EQ(OVConditionsNotesController::selectedTab(w.tabMain), QStringLiteral("AmazonAccount"));

        // 3. A shipping template that is not in the list, even after one refresh.
        connectAccount(kUS);
        w.cboShippingTemplate->setEditText(QStringLiteral("Nope"));
        templateRefreshes.clear();
        w.cmdClose->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(alertShown(
            QStringLiteral("The shipping template 'Nope' is not valid.\nPlease select a value from the list."),
            QStringLiteral("Invalid Shipping Template"), true));
        EXPECT_EQ(templateRefreshes, (std::vector<bool>{false, true}));
        EXPECT_TRUE(hooks.empty());
        EXPECT_EQ(setting("ShowPrimeOfferOnly"), QStringLiteral("1"));

        // The name is compared without regard to letter case and surrounding blanks.
        templateRefreshes.clear();
        w.cboShippingTemplate->setEditText(QStringLiteral("  standard SHIPPING "));
        w.cmdClose->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(templateRefreshes, (std::vector<bool>{false}));
    });
    EXPECT_EQ(window().settingsWindow->result(), QDialog::Accepted);
    EXPECT_EQ(setting("ShowPrimeOfferOnly"), QStringLiteral("0"));
    EXPECT_EQ(setting("marketplaceIndex"), QStringLiteral("AMAZON.COM"));
    // The last close ran on the account tab, so the (empty) ship-from address
    // was sent for checking; the service refused it and the address was kept.
    ASSERT_EQ(alerts.count(), 4u);
    EXPECT_TRUE(alerts.last().message.startsWith(QStringLiteral("The address could not be validated: ")));
    EXPECT_EQ(hooks.size(), 2u);
}

TEST_F(SettingsTable, AnEmptyShippingTemplatePassesWithoutAnyLookup) {
    fx.selectMarketplace(QStringLiteral("AMAZON.COM"), sb.sellerId());
    connectAccount(kUS);
    store("ShippingTemplate", "");
    ASSERT_TRUE(openAndClose([&] {
        // The list is filled once when the window opens: an empty item first, then the names by name.
        EXPECT_EQ(templateLoads, 1);
        window().cboShippingTemplate->setEditText(QStringLiteral("   "));
    }));
    EXPECT_EQ(templateLoads, 1);
}

TEST_F(SettingsTable, TheTemplateListIsSortedWithAnEmptyFirstItem) {
    fx.selectMarketplace(QStringLiteral("AMAZON.COM"), sb.sellerId());
    connectAccount(kUS);
    templates = {{QStringLiteral("a"), QStringLiteral("zeta")},
                 {QStringLiteral("b"), QStringLiteral("Alpha")},
                 {QStringLiteral("c"), QStringLiteral("beta")}};
    open([&](QDialog&) {
        QComboBox* combo = window().cboShippingTemplate;
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        EXPECT_EQ(items, (QStringList{QString(), QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("zeta")}));
        EXPECT_GT(window().cboTax->count(), 0);
        EXPECT_EQ(window().cboTax->itemText(0), QStringLiteral("A_GEN_TAX"));
        EXPECT_GT(window().cboCountrOfOrigin->count(), 0);
        window().settingsWindow->reject();
    });
}

TEST_F(SettingsTable, ClosingFromTheTitleBarLeavesWithoutSaving) {
    fx.selectMarketplace(QStringLiteral("AMAZON.COM"), sb.sellerId());
    connectAccount(kUS);
    store("ShowPrimeOfferOnly", "1");
    store("HandlingDay", "4");
    const int result = open([&](QDialog& dialog) {
        window().chkShowPrimeOfferOnly->click();
        window().txtHandlingDay->setText(QStringLiteral("9"));
        dialog.close();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(setting("ShowPrimeOfferOnly"), QStringLiteral("1"));
    EXPECT_EQ(setting("HandlingDay"), QStringLiteral("4"));
    EXPECT_TRUE(hooks.empty());
}

TEST_F(SettingsTable, SettingsBoundToTheirControlsAreWrittenAsTheyAreEdited) {
    store("taxCode", "A_GEN_TAX");
    open([&](QDialog&) {
        OVConditionsNotesController& w = window();
        EXPECT_EQ(w.cboTax->currentText(), QStringLiteral("A_GEN_TAX"));
        w.cboTax->setCurrentIndex(w.cboTax->findText(QStringLiteral("A_BOOKS_GEN")));
        EXPECT_EQ(setting("taxCode"), QStringLiteral("A_BOOKS_GEN"));
        w.settingsWindow->reject();
    });
    // Written by the control, not by Save: leaving without Save keeps it.
    EXPECT_EQ(setting("taxCode"), QStringLiteral("A_BOOKS_GEN"));
}

TEST_F(SettingsTable, PanesOfSubsystemsNotInThisBuildAreDisabledUntilTheirCommandIsAvailable) {
    OVConditionsNotesController& w = window();
    for (const char* name : {"simple", "backup"}) {
        QWidget* page = w.settingsWindow->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(page, nullptr) << name;
        EXPECT_FALSE(page->isEnabled()) << name;
    }
    // The advanced ticket page is placed by the window itself.
    EXPECT_TRUE(w.settingsWindow->findChild<QWidget*>(QStringLiteral("advanced"))->isEnabled());
    EXPECT_NE(w.settingsWindow->findChild<QWidget*>(QStringLiteral("MFSettingScreen")), nullptr);
    // The ship-from form is here, with its refresh from the shipped plans.
    EXPECT_TRUE(w.boxShippingAddres->isEnabled());
    EXPECT_TRUE(w.settingsWindow->findChild<QWidget*>(QStringLiteral("cmdRefreshAddress"))->isEnabled());
    EXPECT_FALSE(w.chkMFPrintTicket->isEnabled());
    EXPECT_FALSE(w.cboBackupDestination->isEnabled());
    // The start-up leaves the backup pane on its first destination with no restore file.
    EXPECT_EQ(w.cboBackupDestination->currentIndex(), 0);
    EXPECT_EQ(w.lblRestoreFileName->text(), QString());
    // The ticket number token is offered only with tickets.
    EXPECT_FALSE(OVConditionsController::patternTokens().contains(QStringLiteral("TICKETNUMBER")));

    // The printer pane is part of this build; its ticket test print waits for the ticket labels.
    EXPECT_TRUE(w.settingsWindow->findChild<QWidget*>(QStringLiteral("printers"))->isEnabled());
    EXPECT_FALSE(w.settingsWindow->findChild<QWidget*>(QStringLiteral("cmdTestTicket"))->isEnabled());
    // Ticket numbers bring the simple ticket page and the token.
    auto partsOffer = [&](const QString& token) {
        // Cells a reload replaced go with the next turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<QComboBox*> parts = w.settingsWindow->findChildren<QComboBox*>(QStringLiteral("cboPattern"));
        if (parts.isEmpty()) return false;
        for (QComboBox* part : parts) {
            if (part->findText(token) < 0) return false;
        }
        return true;
    };
    ASSERT_TRUE(partsOffer(QStringLiteral("PREFIX")));
    EXPECT_FALSE(partsOffer(QStringLiteral("TICKETNUMBER")));
    MFTicketCommands::registerServed();
    EXPECT_TRUE(OVConditionsController::patternTokens().contains(QStringLiteral("TICKETNUMBER")));
    // The window was built first (as the program builds it before the main
    // screen): its parts offer the token from now on.
    EXPECT_TRUE(partsOffer(QStringLiteral("TICKETNUMBER")));
    EXPECT_TRUE(w.settingsWindow->findChild<QWidget*>(QStringLiteral("simple"))->isEnabled());
    // And the ticket labels the ticket test print.
    EXPECT_TRUE(w.settingsWindow->findChild<QWidget*>(QStringLiteral("cmdTestTicket"))->isEnabled());
}

TEST_F(SettingsTable, WithoutAConnectedAccountTheWindowStartsOnTheAccountTab) {
    EXPECT_EQ(OVConditionsNotesController::selectedTab(window().tabMain), QStringLiteral("AmazonAccount"));
}

// On a first start the backup price the window shows ("Default Price 25") is
// what is stored, so the program prices an item without offers as the window
// says, and the first Close without an edit leaves it as it was.
TEST_F(SettingsTable, AFirstStartStoresTheBackupPriceTheWindowShows) {
    connectUS();
    ASSERT_FALSE(Settings::shared().contains(QStringLiteral("firstLaunch")));
    ASSERT_FALSE(Settings::shared().contains(QStringLiteral("BACKUP_PRICE_VALUE")));
    window();  // the start-up
    EXPECT_EQ(setting("BACKUP_PRICE_VALUE").toDouble(), 25.0);
    // The main screen prices by it.
    EXPECT_EQ(PricingRules::loadSetting_BackupPrice(Settings::shared()).value, 25.0f);
    const QMap<QString, QString> before = settingsFile();
    ASSERT_TRUE(openAndClose([&] {
        EXPECT_EQ(window().lblBackupPrice->text(), QStringLiteral("Default Price"));
        EXPECT_EQ(window().spBackupPrice->getValue(), 25.0f);
    }));
    const QMap<QString, QString> after = settingsFile();
    for (const char* key : {"BACKUP_PRICE_MODE", "BACKUP_PRICE_BY", "BACKUP_PRICE_VALUE"}) {
        EXPECT_EQ(after.value(QLatin1String(key), QStringLiteral("(missing)")),
                  before.value(QLatin1String(key), QStringLiteral("(missing)")))
            << key;
    }
}

// On a first start every value the window shows is stored before the seller
// opens it: a first Close with no edit changes no stored value, key by key,
// over every key the window writes.
TEST_F(SettingsTable, AFirstCloseWithNoEditChangesNoStoredValue) {
    connectUS();
    ASSERT_FALSE(Settings::shared().contains(QStringLiteral("firstLaunch")));
    // Merchant mode, so the Close asks for no ship-from address.
    store("UseFBAMode", QStringLiteral("0"));
    window();  // the start-up: the preferences window is made first,
    StartupDefaults::seed();  // then the main screen seeds its defaults
    const QMap<QString, QString> before = settingsFile();
    ASSERT_TRUE(openAndClose());
    const QMap<QString, QString> after = settingsFile();
    QStringList changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const QString was = before.value(it.key(), QStringLiteral("(missing)"));
        if (was != it.value()) changed << QStringLiteral("%1: %2 -> %3").arg(it.key(), was, it.value());
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key())) changed << QStringLiteral("%1: removed").arg(it.key());
    }
    EXPECT_TRUE(changed.isEmpty()) << changed.join(QLatin1Char('\n')).toStdString();
    // The rule keys among them, by name: the window shows them at the first start.
    for (const char* key : {"AutoMaxMode", "AutoMinMode", "FallMaxPrice", "FallMinPrice", "BACKUP_PRICE_VALUE"}) {
        EXPECT_TRUE(before.contains(QLatin1String(key))) << key;
    }
    // What the window shows of a key the registry seeds is the registry's
    // default, written before the window read it.
    for (const char* key : {"ShowKeepaGraph", "ShowRestriction", "MiltiListingOption"}) {
        EXPECT_EQ(after.value(QLatin1String(key)), QStringLiteral("1")) << key;
    }
    EXPECT_EQ(after.value(QStringLiteral("CalculatorType")), QStringLiteral("fba"));
}

// The box "Adjust the quantity of a row that is scanned again" is the setting
// that merges a scan into its row.
TEST_F(SettingsTable, TheAdjustQuantityBoxShowsAndStoresTheMergingOfScans) {
    connectUS();
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        Settings::shared().setValue(QStringLiteral("addexistingsku"), on);
        ASSERT_TRUE(openAndClose([&] {
            auto* box = control<QCheckBox>("chkAdjustQty");
            EXPECT_EQ(box->isChecked(), on);
            box->click();
        }));
        EXPECT_EQ(UtilitiesSKU::isAdd2ExistingSKU(), !on);
        open([&](QDialog& dialog) {
            EXPECT_EQ(control<QCheckBox>("chkAdjustQty")->isChecked(), !on);
            dialog.reject();
        });
    }
}
