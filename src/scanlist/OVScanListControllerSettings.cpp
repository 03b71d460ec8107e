// The main screen's settings: the defaults seeded at start-up and the three
// pricing rules built from the settings.
#include "scanlist/OVScanListController.h"

#include "app/AppSettings.h"
#include "app/Settings.h"
#include "catalog/CatalogSettings.h"
#include "catalog/PricingRules.h"
#include "scanlist/ScanListSettings.h"
#include "scanlist/StartupDefaults.h"
#include "mftickets/MFTicketSettings.h"

#include <QLabel>

void OVScanListController::SetupDefaultValues() {
    // Every default comes from the settings registry; each settings class
    // seeds its own keys.
    StartupDefaults::seed();
    lblMarketPlaceName->setText(AppSettings().marketplaceIndex());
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
