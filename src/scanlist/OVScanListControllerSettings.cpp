// The main screen's settings: the defaults seeded at start-up and the three
// pricing rules built from the settings.
#include "scanlist/OVScanListController.h"

#include "app/NSStringExtras.h"
#include "app/Settings.h"
#include "app/Utilities.h"
#include "catalog/PricingRules.h"

#include <QLabel>

namespace {

Settings& defaults() { return Settings::shared(); }

// The raw stored value; "missing" is no value at all.
bool isMissing(const QString& key) { return !defaults().contains(key); }
// Missing, or stored as the empty text.
bool isEmptyRaw(const QString& key) { return isMissing(key) || defaults().stringValue(key).isEmpty(); }

void seedWhenEmpty(const char* key, const char* value) {
    const QString k = QString::fromLatin1(key);
    if (isEmptyRaw(k)) defaults().setValue(k, QString::fromUtf8(value));
}

void seedWhenMissing(const char* key, const QVariant& value) {
    const QString k = QString::fromLatin1(key);
    if (isMissing(k)) defaults().setValue(k, value);
}

}  // namespace

void OVScanListController::SetupDefaultValues() {
    Settings& d = defaults();

    // 1. The selected marketplace, with the two old names renamed.
    const QString marketplaceKey = QStringLiteral("marketplaceIndex");
    if (isMissing(marketplaceKey)) {
        d.setValue(marketplaceKey, QStringLiteral("AMAZON.COM"));
    } else {
        const QString name = d.stringValue(marketplaceKey);
        if (name == QLatin1String("AMAZON.US")) d.setValue(marketplaceKey, QStringLiteral("AMAZON.COM"));
        else if (name == QLatin1String("AMAZON.UK")) d.setValue(marketplaceKey, QStringLiteral("AMAZON.CO.UK"));
    }
    lblMarketPlaceName->setText(d.stringValue(marketplaceKey));

    // 2. SKU length 1 to 9.
    const QString skuLength = QStringLiteral("SKULenght");
    if (isMissing(skuLength) || d.stringValue(skuLength) == QLatin1String("0") || d.integerValue(skuLength) < 1 ||
        d.integerValue(skuLength) > 9) {
        d.setValue(skuLength, QStringLiteral("6"));
    }
    // 3. Days box contents are kept, at least 1.
    const QString deleteBox = QStringLiteral("DeleteBoxContent");
    if (isMissing(deleteBox) || d.stringValue(deleteBox) == QLatin1String("0") || d.integerValue(deleteBox) < 1) {
        d.setValue(deleteBox, QStringLiteral("60"));
    }
    // 4.-10.
    seedWhenEmpty("FirstPound", "2.66");
    seedWhenEmpty("AdditionalPound", "0.51");
    seedWhenEmpty("ListingMethod", "Bulk Listing");
    seedWhenEmpty("ShowKeepaGraph", "1");
    seedWhenEmpty("ShowPrimeOfferOnly", "1");
    seedWhenEmpty("AutoChooseWarehouse", "1");
    seedWhenEmpty("CalculatorType", "fba");
    // 11.-17.
    seedWhenMissing("Replenishment", false);
    seedWhenMissing("ReplenishmentAuto", false);
    seedWhenMissing("ShowRestriction", QStringLiteral("1"));
    seedWhenMissing("addexistingsku", 1);
    seedWhenMissing("BoxDownloadImage", QStringLiteral("1"));
    seedWhenMissing("totalPrice", QStringLiteral("25"));
    seedWhenMissing("UseFBAMode", QStringLiteral("1"));
    // 18. The saved price mode, read as text; the oldest name is renamed.
    const QString matchPrice = QStringLiteral("MatchPriceBulk");
    const QString mode = Utilities::getValue(matchPrice);
    if (mode.isEmpty()) d.setValue(matchPrice, QStringLiteral("USED - Buy Box"));
    else if (mode == QLatin1String("Low FBA Price")) d.setValue(matchPrice, QStringLiteral("NEW - Lowest FBA"));
    // 19.-25. Ticket settings.
    seedWhenMissing("MF_UseMFTicket", QStringLiteral("0"));
    seedWhenMissing("TKIsPrintPreview", 0);
    seedWhenMissing("TKIsAutoPrint", 0);
    seedWhenMissing("TKPrefix", QStringLiteral("AAA"));
    seedWhenMissing("TKStartAt", QStringLiteral("1"));
    seedWhenMissing("TKSequenceLength", QStringLiteral("3"));
    seedWhenMissing("TKLabelSize", QStringLiteral("3 1/8\" Continuous Roll"));
    // 26. Read as text.
    if (Utilities::getValue(QStringLiteral("MiltiListingOption")).isEmpty()) {
        d.setValue(QStringLiteral("MiltiListingOption"), QStringLiteral("1"));
    }
    // 27.-29.
    seedWhenMissing("EnableEditConditionNote", QStringLiteral("0"));
    seedWhenEmpty("KeepaHeight", "150px");
    seedWhenEmpty("ShowConertLabelOption", "0");

    d.sync();
}

void OVScanListController::LoadSettings() {
    loadSetting_MinMax();
    loadSetting_BackupPrice();
}

void OVScanListController::loadSetting_MinMax() {
    if (!mMinPriceMode) mMinPriceMode = MinMaxConfig::InitWithDefaults();
    if (!mMaxPriceMode) mMaxPriceMode = MinMaxConfig::InitWithDefaults();
    PricingRules::loadSetting_MinMax(defaults(), *mMinPriceMode, *mMaxPriceMode);
}

void OVScanListController::loadSetting_BackupPrice() {
    if (!mBackupPrice) mBackupPrice = PriceMode::InitWithDefaults();
    *mBackupPrice = PricingRules::loadSetting_BackupPrice(defaults());
}
