/*
 * Works out the settings that need more than one plain read or write, and gives the main screen
 * its starting values. The reads check their argument or fall back to a default without storing
 * anything. seedDefaults() writes just where a stored value fails its test, while
 * storeNewRowDefaults() overwrites whatever is there.
 */
#include "scanlist/ScanListSettings.h"

#include "app/SettingsRegistry.h"
#include "platform/CountText.h"

namespace {

const char* const kExtendedDataKeys[] = {"ExtendedData1", "ExtendedData2", "ExtendedData3"};

// Loops, so "x//" becomes "x" too; a text of slashes alone ends up empty, which stops the loop.
QString withoutTrailingSlash(QString address) {
    while (address.endsWith(QLatin1Char('/'))) address.chop(1);
    return address;
}

}  // namespace

QString ScanListSettings::replenishmentFulfilledBy() const {
    const QString channel = text("Replenishment_fulfilledby");
    return channel.isEmpty() ? defaultOf("Replenishment_fulfilledby") : channel;
}

QString ScanListSettings::extendedData(int column) const {
    // Columns count from 1 and the key array from 0, so column 3 reads slot 2; any other number
    // would run past the array.
    if (column < 1 || column > 3) return QString();
    return text(kExtendedDataKeys[column - 1]);
}

void ScanListSettings::setExtendedData(int column, const QString& mode) {
    if (column < 1 || column > 3) return;
    writeText(kExtendedDataKeys[column - 1], mode);
}

QString ScanListSettings::keepaAccessKey() const { return text(SettingKeys::KeepaAccessKey); }

QString ScanListSettings::keepaAPIBaseURL() const { return withoutTrailingSlash(endpoint(SettingKeys::KeepaAPIBaseURL)); }

QString ScanListSettings::keepaWebsiteURL() const { return withoutTrailingSlash(endpoint(SettingKeys::KeepaWebsiteURL)); }

QString ScanListSettings::bookBuybackURL() const { return withoutTrailingSlash(endpoint("BookBuybackURL")); }

QString ScanListSettings::amazonSiteURL(const QString& country) const {
    // The joined key is held in a local so that the pointer handed to endpoint() stays valid
    // through the call.
    const QByteArray key = QByteArrayLiteral("AmazonSiteURL_") + country.toLatin1();
    return withoutTrailingSlash(endpoint(key.constData()));
}

void ScanListSettings::seedDefaults() {
    // The SKU length 1 to 9, the days box contents are kept at least 1: each
    // read as a count, so "5abc" or "+5" is no length of 5.
    const auto atLeastOne = [this](const char* key, qint64 bound) {
        const CountText::Read read = CountText::read(text(key), bound);
        // With the bound 9, "9" is kept while "0" and "10" are reset; a key that is not stored
        // fails whatever its text reads as.
        return contains(key) && read.ok() && read.value >= 1;
    };
    if (!atLeastOne("SKULenght", 9)) writeDefault("SKULenght");
    if (!atLeastOne("DeleteBoxContent", CountText::kLargestCount)) writeDefault("DeleteBoxContent");
    // Missing or empty.
    for (const char* key : {"ShowKeepaGraph", "ShowPrimeOfferOnly", "AutoChooseWarehouse", "CalculatorType",
                            "MiltiListingOption", "KeepaHeight", "ShowConertLabelOption"}) {
        seed(key, true);
    }
    // Missing.
    for (const char* key : {"Replenishment", "ReplenishmentAuto", "ShowRestriction", "BoxDownloadImage", "totalPrice",
                            "UseFBAMode", "EnableEditConditionNote"}) {
        // An empty value stays here, so a cleared "totalPrice" is not filled in again.
        seed(key, false);
    }
    // The saved price mode, read as text; the oldest name is renamed.
    const QString mode = matchPriceBulk();
    if (mode.isEmpty()) writeDefault("MatchPriceBulk");
    else if (mode == QLatin1String("Low FBA Price")) setMatchPriceBulk(QStringLiteral("NEW - Lowest FBA"));
}

void ScanListSettings::storeNewRowDefaults() {
    writeDefault("totalPrice");
    writeDefault("pricePerUnit");
}
