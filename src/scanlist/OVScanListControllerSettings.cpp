// The main screen's settings: the defaults seeded at start-up and the three
// pricing rules built from the settings.
#include "scanlist/OVScanListController.h"

#include "app/AppSettings.h"
#include "app/Settings.h"
#include "catalog/CatalogSettings.h"
#include "catalog/PricingRules.h"
#include "scanlist/ScanListSettings.h"
#include "mftickets/MFTicketSettings.h"

#include <QLabel>

void OVScanListController::SetupDefaultValues() {
    // Every default comes from the settings registry; each settings class
    // seeds its own keys.
    AppSettings app;
    // The selected marketplace, with the two old names renamed.
    app.seedMarketplaceIndex();
    lblMarketPlaceName->setText(app.marketplaceIndex());
    // The screen's keys: SKU length, days of box contents, display switches,
    // replenishment flags, price mode, multi-listing option.
    ScanListSettings().seedDefaults();
    // Merchant shipping costs, listing method and adding to existing rows.
    CatalogSettings().seedShippingCosts();
    app.seedListingDefaults();
    // Ticket settings and the ticket label's size.
    MFTicketSettings().seedDefaults();
    app.sync();
}

void OVScanListController::LoadSettings() {
    loadSetting_MinMax();
    loadSetting_BackupPrice();
}

void OVScanListController::loadSetting_MinMax() {
    if (!mMinPriceMode) mMinPriceMode = MinMaxConfig::InitWithDefaults();
    if (!mMaxPriceMode) mMaxPriceMode = MinMaxConfig::InitWithDefaults();
    PricingRules::loadSetting_MinMax(Settings::shared(), *mMinPriceMode, *mMaxPriceMode);
}

void OVScanListController::loadSetting_BackupPrice() {
    if (!mBackupPrice) mBackupPrice = PriceMode::InitWithDefaults();
    *mBackupPrice = PricingRules::loadSetting_BackupPrice(Settings::shared());
}
