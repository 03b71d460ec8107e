// The settings classes of every folder against a settings file written by
// an earlier version of the program: every key of the registry, each in the
// form the program stores it, is found through its accessor; writing what
// was read back through the setters leaves the file as it was; and the
// yes/no keys read by the rule each names.
#include "app/AppSettings.h"
#include "app/Marketplaces.h"
#include "app/Settings.h"
#include "app/SettingsRegistry.h"
#include "catalog/CatalogSettings.h"
#include "feeds/FeedSettings.h"
#include "mftickets/MFTicketSettings.h"
#include "platform/Paths.h"
#include "preferences/PreferencesSettings.h"
#include "preferences/ShipFromSettings.h"
#include "printing/PrintingSettings.h"
#include "scanlist/ScanListSettings.h"
#include "spapi/AccountSettings.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// The tests run a whole settings file through the settings classes and compare texts at both ends.
// storedKeys supplies, for each key, the stored text, a reader, the expected answer and, where
// there is one, a setter; the first test adds the remaining registry keys, builds the file text
// from them and takes it through reading and writing back. The second test stores a range of texts
// under each yes/no key and checks them against the rule given for that key. Both work on the
// shared Settings object, so an OldSettingsFile must first point the configuration folder at a
// temporary one and must live until the last read or write.
QString onOff(bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); }
// The inverse of onOff: the table carries text throughout, so a boolean setter gets its argument
// back from "on". Any other text counts as off.
bool isOn(const QString& text) { return text == QLatin1String("on"); }

// One key of the old file: the text stored, what its accessor answers, and
// how its setter stores what was read (none when the program never writes it
// through a setter).
struct StoredKey {
    // A bare pointer, so it has to point at text that outlives the table, such as a literal. Each
    // key may appear in one row only; the first test stops at a duplicate.
    const char* key;
    // The plain value, without the escaping of the INI file; fileValue adds that when the file
    // text is built.
    QString stored;
    // Called later, when a test has set up its profile. The rows therefore build a new settings
    // object inside the function instead of keeping one from the time the table was made.
    std::function<QString()> read;
    // Equal to the stored text for plain strings, but "on" or "off" for yes/no keys, and with a
    // slash removed or added at the end for some addresses.
    QString expected;
    // Receives what read returned, not the stored text, so the two must fit together: a reader
    // that gives "on" needs a setter that goes through isOn. An empty function means that the key
    // is left alone in the round trip.
    std::function<void(const QString&)> writeBack;
};

// A key as QSettings writes it into the INI file ("%" escaped).
QString fileKey(const QString& key) {
    // The name is mapped first and escaped second, so that a "%" in the mapped name is escaped as
    // well: a storage key "a%b" would be written as "a%25b".
    QString k = Settings::storageKey(key);
    k.replace(QLatin1String("%"), QLatin1String("%25"));
    return k;
}

// A value as QSettings writes it: backslashes and quotes escaped, quoted
// when it holds a "," or a ";".
QString fileValue(QString value) {
    // Backslashes have to be doubled before the quotes are escaped; the other way round, the
    // backslash put in front of a quote would be doubled too. The label size 4 x 6" comes out as 4
    // x 6\" in the file.
    value.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("\""), QLatin1String("\\\""));
    // The enclosing quotes are added last, so they are not escaped themselves. The condition note
    // "Good, clean copy; no marks" and the column layout with its ";" take this path. Other
    // characters that QSettings treats specially, such as a line break, are not handled, so a
    // table value that holds one needs more code here.
    if (value.contains(QLatin1Char(',')) || value.contains(QLatin1Char(';'))) value = u'"' + value + u'"';
    return value;
}

// A file that cannot be opened gives an empty array, which then shows up as a difference from the
// expected text in the comparison.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every key that the settings classes read, with the value an earlier
// version stored and what the accessor answers for it.
std::vector<StoredKey> storedKeys() {
    using S = QString;
    // The order of the rows does not matter, since the file lines are sorted later. A yes/no row
    // stores "1" or "0", reads as "on" or "off", and its setter must bring back the same digit.
    // MinMaxMode is the odd one: its setter takes a bool that is true for the text "0", so the
    // stored "1" passes false and must be written as "1" again. Addresses stored with a slash at
    // the end are expected without it, and such rows have no setter, so the slash stays in the
    // file.
    std::vector<StoredKey> rows = {
        // ---- AppSettings
        {"marketplaceIndex", "AMAZON.CO.UK", [] { return AppSettings().marketplaceIndex(); }, "AMAZON.CO.UK",
         [](const S& v) { AppSettings().setMarketplaceIndex(v); }},
        {"sellerID", "A2SELLER42", [] { return AppSettings().sellerID(); }, "A2SELLER42",
         [](const S& v) { AppSettings().setSellerID(v); }},
        {"SKUPattern", "[PREFIX]-[SEQUENCE:4]-[CONDITION]", [] { return AppSettings().skuPattern(); },
         "[PREFIX]-[SEQUENCE:4]-[CONDITION]", [](const S& v) { AppSettings().setSKUPattern(v); }},
        {"SKUSeparator", "None", [] { return AppSettings().skuSeparator(); }, "None",
         [](const S& v) { AppSettings().setSKUSeparator(v); }},
        {"skuNumber", "1234", [] { return QString::number(AppSettings().skuNumber()); }, "1234",
         [](const S& v) { AppSettings().setSKUNumber(v.toLongLong()); }},
        {"skuPrefix", "BK", [] { return AppSettings().skuPrefix(); }, "BK", {}},
        {"AbbreviateSalesRank", "1", [] { return onOff(AppSettings().abbreviateSalesRank()); }, "on",
         [](const S& v) { AppSettings().setAbbreviateSalesRank(isOn(v)); }},
        {"hasTicketNumber", "1", [] { return onOff(AppSettings().hasTicketNumber()); }, "on",
         [](const S& v) { AppSettings().setHasTicketNumber(isOn(v)); }},
        {"addexistingsku", "1", [] { return onOff(AppSettings().addExistingSKU()); }, "on", {}},
        {"datepurchased", "03/05/2026", [] { return AppSettings().datePurchased(); }, "03/05/2026",
         [](const S& v) { AppSettings().setDatePurchased(v); }},
        {"ListingMethod", "Detailed Listing", [] { return AppSettings().listingMethod(); }, "Detailed Listing",
         [](const S& v) { AppSettings().setListingMethod(v); }},
        {SettingKeys::CrashReporterAPIKey, "0123456789abcdef0123456789abcdef",
         [] { return AppSettings().crashReporterAPIKey(); }, "0123456789abcdef0123456789abcdef", {}},
        {SettingKeys::CrashReportEndpoint, "https://crash.example.test",
         [] { return AppSettings().crashReportEndpoint(); }, "https://crash.example.test", {}},
        {SettingKeys::UpdateFeedURL, "https://updates.example.test/feed.xml",
         [] { return AppSettings().updateFeedURL(); }, "https://updates.example.test/feed.xml", {}},
        // ---- AccountSettings
        {SettingKeys::MakerServerBaseURL, "https://maker.example.test/OrvantaClientAPI",
         [] { return AccountSettings().makerServerBaseURL(); }, "https://maker.example.test/OrvantaClientAPI", {}},
        {SettingKeys::MakerServerAPIKey, "maker-api-key", [] { return AccountSettings().makerServerAPIKey(); },
         "maker-api-key", {}},
        {SettingKeys::SPAPIConsentRedirectURL, "https://maker.example.test/authorize/accept",
         [] { return AccountSettings().consentRedirectURL(); }, "https://maker.example.test/authorize/accept", {}},
        {SettingKeys::SPAPIApplicationID, "amzn1.sp.solution.0f0e0d0c",
         [] { return AccountSettings().applicationID(); }, "amzn1.sp.solution.0f0e0d0c", {}},
        {SettingKeys::SPAPIDeveloperIdNA, "123456789012", [] { return AccountSettings().developerIdNA(); },
         "123456789012", {}},
        {SettingKeys::SPAPIDeveloperIdEU, "210987654321", [] { return AccountSettings().developerIdEU(); },
         "210987654321", {}},
        {SettingKeys::OrvantaKey, "installation-key-1", [] { return AccountSettings().orvantaKey(); },
         "installation-key-1", [](const S& v) { AccountSettings().setOrvantaKey(v); }},
        // ---- CatalogSettings
        {"MinMaxMode", "1", [] { return CatalogSettings().minMaxMode(); }, "1",
         [](const S& v) { CatalogSettings().setMinMaxMode(v == QLatin1String("0")); }},
        {"minPrice", "1.50", [] { return CatalogSettings().minPrice(); }, "1.50",
         [](const S& v) { CatalogSettings().setMinPrice(v); }},
        {"maxPrice", "499", [] { return CatalogSettings().maxPrice(); }, "499",
         [](const S& v) { CatalogSettings().setMaxPrice(v); }},
        {"ListPrice", "0", [] { return CatalogSettings().listPrice(); }, "0",
         [](const S& v) { CatalogSettings().setListPrice(v); }},
        {"AutoMinMode", "USED - Buy Box", [] { return CatalogSettings().autoMinMode(); }, "USED - Buy Box",
         [](const S& v) { CatalogSettings().setAutoMinMode(v); }},
        {"AutoMinBy", "minus %", [] { return CatalogSettings().autoMinBy(); }, "minus %",
         [](const S& v) { CatalogSettings().setAutoMinBy(v); }},
        {"AutoMinValue", "5.000000", [] { return CatalogSettings().autoMinValue(); }, "5.000000",
         [](const S& v) { CatalogSettings().setAutoMinValue(v); }},
        {"FallMinPrice", "3.00", [] { return CatalogSettings().fallMinPrice(); }, "3.00",
         [](const S& v) { CatalogSettings().setFallMinPrice(v); }},
        {"AutoMaxMode", "Your Price", [] { return CatalogSettings().autoMaxMode(); }, "Your Price",
         [](const S& v) { CatalogSettings().setAutoMaxMode(v); }},
        {"AutoMaxBy", "plus $", [] { return CatalogSettings().autoMaxBy(); }, "plus $",
         [](const S& v) { CatalogSettings().setAutoMaxBy(v); }},
        {"AutoMaxValue", "10.000000", [] { return CatalogSettings().autoMaxValue(); }, "10.000000",
         [](const S& v) { CatalogSettings().setAutoMaxValue(v); }},
        {"FallMaxPrice", "99.00", [] { return CatalogSettings().fallMaxPrice(); }, "99.00",
         [](const S& v) { CatalogSettings().setFallMaxPrice(v); }},
        {"BACKUP_PRICE_MODE", "NEW - Lowest FBA", [] { return CatalogSettings().backupPriceMode(); },
         "NEW - Lowest FBA", [](const S& v) { CatalogSettings().setBackupPriceMode(v); }},
        {"BACKUP_PRICE_VALUE", "1.250000", [] { return CatalogSettings().backupPriceValue(); }, "1.250000",
         [](const S& v) { CatalogSettings().setBackupPriceValue(v); }},
        {"BACKUP_PRICE_BY", "minus $", [] { return CatalogSettings().backupPriceBy(); }, "minus $",
         [](const S& v) { CatalogSettings().setBackupPriceBy(v); }},
        {"FirstPound", "3.10", [] { return CatalogSettings().firstPound(); }, "3.10",
         [](const S& v) { CatalogSettings().setFirstPound(v); }},
        {"AdditionalPound", "0.60", [] { return CatalogSettings().additionalPound(); }, "0.60",
         [](const S& v) { CatalogSettings().setAdditionalPound(v); }},
        {"shipping_cost_per_pound", "0.45", [] { return CatalogSettings().shippingCostPerPound(); }, "0.45",
         [](const S& v) { CatalogSettings().setShippingCostPerPound(v); }},
        {"mf_other_cost", "0.25", [] { return CatalogSettings().mfOtherCost(); }, "0.25",
         [](const S& v) { CatalogSettings().setMFOtherCost(v); }},
        {"NumericEUWarning", "1", [] { return onOff(CatalogSettings().numericEUWarning()); }, "on",
         [](const S& v) { CatalogSettings().setNumericEUWarning(isOn(v)); }},
        {SettingKeys::MakerWebsiteURL, "https://www.example.test", [] { return CatalogSettings().makerWebsiteURL(); },
         "https://www.example.test", {}},
        // ---- FeedSettings
        {"ShippingTemplate", "Migrated Template", [] { return FeedSettings().shippingTemplate(); },
         "Migrated Template", [](const S& v) { FeedSettings().setShippingTemplate(v); }},
        {"HandlingDay", "2", [] { return FeedSettings().handlingDay(); }, "2",
         [](const S& v) { FeedSettings().setHandlingDay(v); }},
        {"ReplenishmentNotSendPrice", "1", [] { return onOff(FeedSettings().replenishmentNotSendPrice()); }, "on",
         [](const S& v) { FeedSettings().setReplenishmentNotSendPrice(isOn(v)); }},
        {"quantity", "3", [] { return FeedSettings().quantity(); }, "3", {}},
        // ---- ScanListSettings
        {"UseFBAMode", "1", [] { return onOff(ScanListSettings().useFBAMode()); }, "on",
         [](const S& v) { ScanListSettings().setUseFBAMode(isOn(v)); }},
        {"ShowRestriction", "0", [] { return onOff(ScanListSettings().showRestriction()); }, "off",
         [](const S& v) { ScanListSettings().setShowRestriction(isOn(v)); }},
        {"ShowConertLabelOption", "1", [] { return onOff(ScanListSettings().showConvertLabelOption()); }, "on",
         [](const S& v) { ScanListSettings().setShowConvertLabelOption(isOn(v)); }},
        {"PrintProductId", "1", [] { return onOff(ScanListSettings().printProductId()); }, "on",
         [](const S& v) { ScanListSettings().setPrintProductId(isOn(v)); }},
        {"ShowBatchAnalytic", "1", [] { return onOff(ScanListSettings().showBatchAnalytic()); }, "on",
         [](const S& v) { ScanListSettings().setShowBatchAnalytic(isOn(v)); }},
        {"ShowFulfilledByAmazon", "0", [] { return onOff(ScanListSettings().showFulfilledByAmazon()); }, "off",
         [](const S& v) { ScanListSettings().setShowFulfilledByAmazon(isOn(v)); }},
        {"EnableEditConditionNote", "1", [] { return onOff(ScanListSettings().enableEditConditionNote()); }, "on",
         [](const S& v) { ScanListSettings().setEnableEditConditionNote(isOn(v)); }},
        {"MiltiListingOption", "2", [] { return ScanListSettings().multiListingOption(); }, "2",
         [](const S& v) { ScanListSettings().setMultiListingOption(v); }},
        {"Replenishment", "1", [] { return onOff(ScanListSettings().replenishment()); }, "on",
         [](const S& v) { ScanListSettings().setReplenishment(isOn(v)); }},
        {"ReplenishmentAuto", "0", [] { return onOff(ScanListSettings().replenishmentAuto()); }, "off",
         [](const S& v) { ScanListSettings().setReplenishmentAuto(isOn(v)); }},
        {"ReplenishmentSearchFNSKU", "1", [] { return onOff(ScanListSettings().replenishmentSearchFNSKU()); }, "on",
         [](const S& v) { ScanListSettings().setReplenishmentSearchFNSKU(isOn(v)); }},
        {"ReplenishmentPrintFNSKU", "1", [] { return onOff(ScanListSettings().replenishmentPrintFNSKU()); }, "on",
         [](const S& v) { ScanListSettings().setReplenishmentPrintFNSKU(isOn(v)); }},
        {"ReplenishmentShowAll", "0", [] { return onOff(ScanListSettings().replenishmentShowAll()); }, "off",
         [](const S& v) { ScanListSettings().setReplenishmentShowAll(isOn(v)); }},
        {"Replenishment_fulfilledby", "Merchant", [] { return ScanListSettings().replenishmentFulfilledBy(); },
         "Merchant", [](const S& v) { ScanListSettings().setReplenishmentFulfilledBy(v); }},
        {"MatchPriceBulk", "USED - Lowest MF", [] { return ScanListSettings().matchPriceBulk(); },
         "USED - Lowest MF", [](const S& v) { ScanListSettings().setMatchPriceBulk(v); }},
        {"$", "minus %", [] { return ScanListSettings().priceUnit(); }, "minus %",
         [](const S& v) { ScanListSettings().setPriceUnit(v); }},
        {"totalPrice", "4.500000", [] { return ScanListSettings().totalPrice(); }, "4.500000",
         [](const S& v) { ScanListSettings().setTotalPrice(v); }},
        {"ExtendedData1", "USED - Buy Box", [] { return ScanListSettings().extendedData(1); }, "USED - Buy Box",
         [](const S& v) { ScanListSettings().setExtendedData(1, v); }},
        {"ExtendedData2", "Sales Rank", [] { return ScanListSettings().extendedData(2); }, "Sales Rank",
         [](const S& v) { ScanListSettings().setExtendedData(2, v); }},
        {"ExtendedData3", "", [] { return ScanListSettings().extendedData(3); }, "",
         [](const S& v) { ScanListSettings().setExtendedData(3, v); }},
        {"conditionIndex", "3", [] { return QString::number(ScanListSettings().conditionIndex()); }, "3",
         [](const S& v) { ScanListSettings().setConditionIndex(v.toLongLong()); }},
        {"SelectedConditionNote", "Good, clean copy; no marks", [] { return ScanListSettings().selectedConditionNote(); },
         "Good, clean copy; no marks", [](const S& v) { ScanListSettings().setSelectedConditionNote(v); }},
        {"supplier", "Thrift Store", [] { return ScanListSettings().supplier(); }, "Thrift Store",
         [](const S& v) { ScanListSettings().setSupplier(v); }},
        {"expirydate", "12/31/2027", [] { return ScanListSettings().expiryDate(); }, "12/31/2027",
         [](const S& v) { ScanListSettings().setExpiryDate(v); }},
        {"pricePerUnit", "1.25", [] { return ScanListSettings().pricePerUnit(); }, "1.25", {}},
        {"taxCode", "A_GEN_NOTAX", [] { return ScanListSettings().taxCode(); }, "A_GEN_NOTAX",
         [](const S& v) { ScanListSettings().setTaxCode(v); }},
        {"CountryOfOrigin", "Germany", [] { return ScanListSettings().countryOfOrigin(); }, "Germany",
         [](const S& v) { ScanListSettings().setCountryOfOrigin(v); }},
        {"", "colRowNo:40.00;colsku:120.00", [] { return ScanListSettings().columnLayout(); },
         "colRowNo:40.00;colsku:120.00", [](const S& v) { ScanListSettings().setColumnLayout(v); }},
        {"DetailRejectNoSalesRank", "1", [] { return onOff(ScanListSettings().detailRejectNoSalesRank()); }, "on",
         [](const S& v) { ScanListSettings().setDetailRejectNoSalesRank(isOn(v)); }},
        {"DetailSalesRank", "500000", [] { return ScanListSettings().detailSalesRank(); }, "500000",
         [](const S& v) { ScanListSettings().setDetailSalesRank(v); }},
        {"CalculatorType", "merchant", [] { return ScanListSettings().calculatorType(); }, "merchant",
         [](const S& v) { ScanListSettings().setCalculatorType(v); }},
        {"UseMarkupPercent", "1", [] { return onOff(ScanListSettings().useMarkupPercent()); }, "on",
         [](const S& v) { ScanListSettings().setUseMarkupPercent(isOn(v)); }},
        {"MarkupPercent", "15", [] { return ScanListSettings().markupPercent(); }, "15",
         [](const S& v) { ScanListSettings().setMarkupPercent(v); }},
        {"ShowKeepaGraph", "1", [] { return onOff(ScanListSettings().showKeepaGraph()); }, "on",
         [](const S& v) { ScanListSettings().setShowKeepaGraph(isOn(v)); }},
        {"KeepaHeight", "175px", [] { return ScanListSettings().keepaHeight(); }, "175px",
         [](const S& v) { ScanListSettings().setKeepaHeight(v); }},
        {"90", "180", [] { return ScanListSettings().graphRange(); }, "180",
         [](const S& v) { ScanListSettings().setGraphRange(v.toInt()); }},
        {"ShowPrimeOfferOnly", "0", [] { return onOff(ScanListSettings().showPrimeOfferOnly()); }, "off",
         [](const S& v) { ScanListSettings().setShowPrimeOfferOnly(isOn(v)); }},
        {SettingKeys::KeepaAccessKey, "keepa-access-key", [] { return ScanListSettings().keepaAccessKey(); },
         "keepa-access-key", {}},
        {SettingKeys::KeepaAPIBaseURL, "https://keepa.example.test/", [] { return ScanListSettings().keepaAPIBaseURL(); },
         "https://keepa.example.test", {}},
        {SettingKeys::KeepaWebsiteURL, "https://keepa-site.example.test",
         [] { return ScanListSettings().keepaWebsiteURL(); }, "https://keepa-site.example.test", {}},
        {"BookBuybackURL", "https://buyback.example.test", [] { return ScanListSettings().bookBuybackURL(); },
         "https://buyback.example.test", {}},
        // ---- MFTicketSettings
        {"MF_UseMFTicket", "1", [] { return onOff(MFTicketSettings().useMFTicket()); }, "on", {}},
        {"MF_SequenceLenght", "4", [] { return QString::number(MFTicketSettings().sequenceLenght().value); }, "4", {}},
        {"MF_AutoPrint", "0", [] { return onOff(MFTicketSettings().autoPrint()); }, "off", {}},
        {"MF_PrintPreview", "1", [] { return onOff(MFTicketSettings().printPreview()); }, "on", {}},
        {"TKIsPrintTicketLabel", "1", [] { return onOff(MFTicketSettings().isPrintTicketLabel()); }, "on",
         [](const S& v) { MFTicketSettings().setIsPrintTicketLabel(isOn(v)); }},
        {"TKIsPrintPreview", "0", [] { return onOff(MFTicketSettings().isPrintPreview()); }, "off",
         [](const S& v) { MFTicketSettings().setIsPrintPreview(isOn(v)); }},
        {"TKIsAutoPrint", "1", [] { return onOff(MFTicketSettings().isAutoPrint()); }, "on",
         [](const S& v) { MFTicketSettings().setIsAutoPrint(isOn(v)); }},
        {"TKPrefix", "BBB", [] { return MFTicketSettings().prefix(); }, "BBB",
         [](const S& v) { MFTicketSettings().setPrefix(v); }},
        {"TKStartAt", "100", [] { return MFTicketSettings().startAtText(); }, "100",
         [](const S& v) { MFTicketSettings().setStartAtText(v); }},
        {"TKSequenceLength", "5", [] { return MFTicketSettings().sequenceLength(); }, "5",
         [](const S& v) { MFTicketSettings().setSequenceLength(v); }},
        // ---- PrintingSettings
        {"LablePrinter", "Zebra_GX430t", [] { return PrintingSettings().lablePrinter(); }, "Zebra_GX430t",
         [](const S& v) { PrintingSettings().setLablePrinter(v); }},
        {"FNSKULabel", QString::fromUtf8("2 \u00bc x 1 \u00bc"), [] { return PrintingSettings().fnskuLabel(); },
         QString::fromUtf8("2 \u00bc x 1 \u00bc"), [](const S& v) { PrintingSettings().setFNSKULabel(v); }},
        {"ProductIDPrinter", "Dymo", [] { return PrintingSettings().productIDPrinter(); }, "Dymo",
         [](const S& v) { PrintingSettings().setProductIDPrinter(v); }},
        {"ProductIDLabel", "2 x 1", [] { return PrintingSettings().productIDLabel(); }, "2 x 1",
         [](const S& v) { PrintingSettings().setProductIDLabel(v); }},
        {"BoxPrinter", "Laser", [] { return PrintingSettings().boxPrinter(); }, "Laser",
         [](const S& v) { PrintingSettings().setBoxPrinter(v); }},
        {"BoxContentBoxLabel", "4 x 6\"", [] { return PrintingSettings().boxContentBoxLabel(); }, "4 x 6\"",
         [](const S& v) { PrintingSettings().setBoxContentBoxLabel(v); }},
        {"TKPrinter", "Star", [] { return PrintingSettings().tkPrinter(); }, "Star",
         [](const S& v) { PrintingSettings().setTKPrinter(v); }},
        {"TKLabelSize", "3 1/8\" Continuous Roll (Star)", [] { return PrintingSettings().tkLabelSize(); },
         "3 1/8\" Continuous Roll (Star)", [](const S& v) { PrintingSettings().setTKLabelSize(v); }},
        {"BoxIDPrinter", "Zebra_ZD420", [] { return PrintingSettings().boxIDPrinter(); }, "Zebra_ZD420",
         [](const S& v) { PrintingSettings().setBoxIDPrinter(v); }},
        {"BoxIDLabel", "4 x 6", [] { return PrintingSettings().boxIDLabel(); }, "4 x 6",
         [](const S& v) { PrintingSettings().setBoxIDLabel(v); }},
        // ---- PreferencesSettings
        {"firstLaunch", "1", [] { return onOff(PreferencesSettings().hasFirstLaunch()); }, "on", {}},
        {"AlreadyMigrateNotes", "1", [] { return onOff(PreferencesSettings().alreadyMigrateNotes()); }, "on",
         [](const S& v) {
             // This setter takes no argument and can only switch the flag on, so it is called just
             // when the flag was read as on. An "off" could not be written back through it.
             if (isOn(v)) PreferencesSettings().setAlreadyMigrateNotes();
         }},
        // ---- ShipFromSettings
        {"ShipAddressName", "Jo Seller", [] { return ShipFromSettings().shipAddressName(); }, "Jo Seller",
         [](const S& v) { ShipFromSettings().setShipAddressName(v); }},
        {"ShipAddress1", "1 Main St", [] { return ShipFromSettings().shipAddress1(); }, "1 Main St",
         [](const S& v) { ShipFromSettings().setShipAddress1(v); }},
        {"ShipAddress2", "Unit 5", [] { return ShipFromSettings().shipAddress2(); }, "Unit 5",
         [](const S& v) { ShipFromSettings().setShipAddress2(v); }},
        {"ShipCity", "Springfield", [] { return ShipFromSettings().shipCity(); }, "Springfield",
         [](const S& v) { ShipFromSettings().setShipCity(v); }},
        {"ShipState", "IL", [] { return ShipFromSettings().shipState(); }, "IL",
         [](const S& v) { ShipFromSettings().setShipState(v); }},
        {"ShipPostalCode", "62701", [] { return ShipFromSettings().shipPostalCode(); }, "62701",
         [](const S& v) { ShipFromSettings().setShipPostalCode(v); }},
        {"ShipCountry", "US", [] { return ShipFromSettings().shipCountry(); }, "US",
         [](const S& v) { ShipFromSettings().setShipCountry(v); }},
        {"ShipCompanyName", "Books & Co", [] { return ShipFromSettings().shipCompanyName(); }, "Books & Co",
         [](const S& v) { ShipFromSettings().setShipCompanyName(v); }},
        {"ShipPhone", "555-0100", [] { return ShipFromSettings().shipPhone(); }, "555-0100",
         [](const S& v) { ShipFromSettings().setShipPhone(v); }},
        {"ShipEmail", "jo@example.test", [] { return ShipFromSettings().shipEmail(); }, "jo@example.test",
         [](const S& v) { ShipFromSettings().setShipEmail(v); }},
        {SettingKeys::GoogleAddressValidationAPIKey, "google-key",
         [] { return ShipFromSettings().googleAddressValidationAPIKey(); }, "google-key", {}},
        {SettingKeys::GoogleAddressValidationURL, "https://validation.example.test/",
         [] { return ShipFromSettings().googleAddressValidationURL(); }, "https://validation.example.test", {}},
    };
    // The retail sites, by country code; the marketplaces' own endpoints, by marketplace id.
    for (const auto& [key, country] :
         {std::pair{"AmazonSiteURL_US", "US"}, std::pair{"AmazonSiteURL_UK", "UK"}, std::pair{"AmazonSiteURL_FR", "FR"},
          std::pair{"AmazonSiteURL_DE", "DE"}, std::pair{"AmazonSiteURL_ES", "ES"}, std::pair{"AmazonSiteURL_CA", "CA"},
          std::pair{"AmazonSiteURL_IT", "IT"}, std::pair{"AmazonSiteURL_NL", "NL"},
          std::pair{"AmazonSiteURL_AU", "AU"}}) {
        const QString site = QStringLiteral("https://retail-%1.example.test").arg(QLatin1String(country));
        // The country is copied into the function under the same name, because the function runs
        // long after this loop has ended, and a structured binding cannot be captured directly
        // before C++20. The copied pointer stays valid as it points at a literal. This address is
        // expected back unchanged, unlike the endpoints below.
        rows.push_back({key, site, [country = country] { return ScanListSettings().amazonSiteURL(QLatin1String(country)); },
                        site, {}});
    }
    // The accessor takes a marketplace id and picks the endpoint key itself, so one id is given
    // for each of the three keys. The check therefore covers the choice of key as well as the
    // reading.
    for (const auto& [key, id] : {std::pair{SettingKeys::SPAPIEndpointNA, "ATVPDKIKX0DER"},
                                  std::pair{SettingKeys::SPAPIEndpointEU, "A1PA6795UKMFR9"},
                                  std::pair{SettingKeys::SPAPIEndpointFE, "A1VC38T7YXB528"}}) {
        // The key is part of the address, which makes the three stored texts different and shows
        // in a failure which key was really read.
        const QString address = QStringLiteral("https://%1.example.test").arg(QLatin1String(key));
        // The address is stored without a slash at the end and expected with one: the accessor
        // completes it. There is no setter, so the completed form never gets into the file.
        rows.push_back({key, address, [id = id] { return Marketplaces::spapiEndpoint(QLatin1String(id)); },
                        address + QLatin1Char('/'), {}});
    }
    // The same ids as above now select the Seller Central keys, which shows that the two lookups
    // do not share a setting.
    for (const auto& [key, id] : {std::pair{"SellerCentralURL_US", "ATVPDKIKX0DER"},
                                  std::pair{"SellerCentralURL_EU", "A1PA6795UKMFR9"},
                                  std::pair{"SellerCentralURL_JP", "A1VC38T7YXB528"}}) {
        const QString address = QStringLiteral("https://%1.example.test").arg(QLatin1String(key));
        rows.push_back({key, address, [id = id] { return Marketplaces::sellerCentralURL(QLatin1String(id)); },
                        address + QLatin1Char('/'), {}});
    }
    return rows;
}

// A profile of its own whose settings file is the given text.
class OldSettingsFile {
public:
    // Sets up the folder and the file first and switches the roots last, so the file is complete
    // before anything can look for it there. The roots are shared by the whole program, so the
    // profile made last is the one in use.
    explicit OldSettingsFile(const QByteArray& text) {
        Paths::Roots roots = Paths::roots();
        // The other roots are kept as they were; only the place of the configuration moves.
        roots.configHome = m_dir.path();
        // QFile creates a file but not its folders, so the folder has to exist before the file is
        // opened. Folder and file name must match what Paths::settingsFile() builds from
        // configHome, or the text written here would not be the one that is read.
        QDir().mkpath(m_dir.path() + QStringLiteral("/Nimbrel"));
        QFile file(m_dir.path() + QStringLiteral("/Nimbrel/Orvanta.conf"));
        if (file.open(QIODevice::WriteOnly)) file.write(text);
        // Closing writes out what is still buffered, so a reader sees the whole text even while
        // this constructor is running on.
        file.close();
        Paths::setRoots(roots);
    }
    // Asks Paths for the current settings file and not m_dir, so the answer is this profile's file
    // only as long as no later profile has changed the roots.
    QString path() const { return Paths::settingsFile(); }

private:
    // Removes the folder and the settings file when the object goes out of scope, which is why a
    // test keeps the object as a local variable for as long as it uses the settings.
    QTemporaryDir m_dir;
};

}  // namespace

// Runs in three stages that build on each other: first the expected file text is compared with
// what Settings writes for the same values, then that text is read through the accessors, and
// finally the values read are stored again and the file is compared once more.
TEST(SettingsClasses, AnOldSettingsFileReadsTheSameThroughTheAccessorsAndRoundTripsEveryKey) {
    const std::vector<StoredKey> rows = storedKeys();
    // Holds the plain text for each key in the file and serves three times: for the hand-made
    // file, for the values written through Settings, and as the expected answer in the raw read of
    // the registry.
    QHash<QString, QString> stored;
    for (const StoredKey& row : rows) {
        // QHash::insert would replace an earlier entry without a word, and one of the two rows
        // would then be checked against the other's text.
        ASSERT_FALSE(stored.contains(QLatin1String(row.key))) << row.key;
        stored.insert(QLatin1String(row.key), row.stored);
    }
    // Every key of the registry is in the file; those no class reads yet
    // (seeded only, or a later subsystem's) hold a text of their own.
    for (const SettingEntry& entry : SettingsRegistry::all()) {
        // A key with a row in the table keeps the text given there; the filler is only for the
        // rest of the registry.
        if (stored.contains(entry.key)) continue;
        // The filler contains the key's own name, so two keys that were mixed up would show
        // different texts. Endpoint keys get an https address instead of the "kept" text, so that
        // they hold a value of the right kind.
        stored.insert(entry.key, entry.endpoint ? QStringLiteral("https://") + entry.key + QStringLiteral(".example.test")
                                                : QStringLiteral("kept ") + entry.key);
    }
    // The file as the program wrote it: its keys in order, one group.
    QStringList lines;
    // A QHash has no fixed order, so the lines come out in an arbitrary one here and are put in
    // order by the sort that follows.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) lines << fileKey(it.key()) + u'=' + fileValue(it.value());
    // The sort compares whole lines, so the "=" takes part in it. "Replenishment=" comes before
    // "ReplenishmentAuto=" because "=" sorts before letters and the underscore. Digits sort before
    // "=", so a new key that is an existing key plus a digit would land ahead of the shorter one;
    // keep that in mind when the comparison fails on order alone.
    std::sort(lines.begin(), lines.end());
    // The text is encoded as UTF-8, which matters for the fraction signs in the FNSKU label size,
    // and ends with a line break like the written file.
    const QByteArray text = "[General]\n" + lines.join(QLatin1Char('\n')).toUtf8() + "\n";

    // The hand-written file is what this version writes for the same values.
    {
        // This profile starts from an empty file, so everything found in it afterwards was put
        // there by the setValue calls. The inner block ends its life, folder included, before the
        // profile with the prepared text is created.
        OldSettingsFile written("");
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) Settings::shared().setValue(it.key(), it.value());
        // The values may still be in memory only, so they have to be written out before the file
        // is read directly from disk.
        ASSERT_TRUE(Settings::shared().sync());
        // Checks fileKey, fileValue and the sort against the real writer. If this fails, look at
        // those helpers first, because the stages below rest on the same text.
        EXPECT_EQ(QString::fromUtf8(readFile(written.path())), QString::fromUtf8(text));
    }

    // From here on the settings come from the prepared text. The shared Settings object has to
    // notice the changed roots and read the new file, or it would still answer with the values of
    // the block above.
    OldSettingsFile old(text);
    for (const StoredKey& row : rows) {
        SCOPED_TRACE(row.key);
        // Goes through the accessor, so the expected text is the converted one: "on" for a stored
        // "1", or an address with its slash added or removed.
        EXPECT_EQ(row.read(), row.expected);
    }
    // This loop covers the whole registry, including keys that have no row in the table and so no
    // accessor checked above.
    for (const SettingEntry& entry : SettingsRegistry::all()) {
        SCOPED_TRACE(entry.key.toStdString());
        // This is the raw text, before an accessor converts it: a yes/no key must answer "1" here
        // where the loop above expected "on".
        EXPECT_EQ(Settings::shared().stringValue(entry.key), stored.value(entry.key));
    }
    // What was read, stored again through the setters, leaves the file as it was.
    for (const StoredKey& row : rows) {
        // The value is read and stored in one go, so each setter is tested with its accessor's own
        // answer. Rows whose accessor changes the address have no setter and are passed over.
        // Numbers go through toLongLong or toInt, so their stored text must be in plain form:
        // "1234" comes back the same, but a leading zero would be lost.
        if (row.writeBack) row.writeBack(row.read());
    }
    // Without a successful write to disk the comparison below would only see the file as it was
    // created, and would pass whatever the setters had done.
    ASSERT_TRUE(Settings::shared().sync());
    // The whole file is compared, so this also catches a setter that adds a key, writes to a wrong
    // one or stores a number in another form, and a save that drops the keys no setter touched.
    EXPECT_EQ(QString::fromUtf8(readFile(old.path())), QString::fromUtf8(text));
}

// Each key is tested with the same list of texts; only the column holding the expected answer
// changes with the key's rule. An accessor moved to another rule fails on the texts where the two
// rules differ.
TEST(SettingsClasses, YesNoKeysReadByTheirRule) {
    // As the value table shows, ExactlyOne accepts just the text "1". ReadsAsTrue also takes a
    // first letter such as "Y" or "t". BooleanValue wants the whole word, "true" or "YES", or a
    // whole number other than zero. NumberNotZero goes by the numeric value, so words are off and
    // a fraction is on.
    enum Rule { ExactlyOne, ReadsAsTrue, BooleanValue, NumberNotZero };
    struct YesNo {
        const char* key;
        Rule rule;
        // Reads through the real accessor each time it is called, so the answer must follow every
        // new value stored under the key.
        std::function<bool()> read;
    };
    // A new yes/no accessor needs a row here with the rule it follows. Of the on/off keys in
    // storedKeys, firstLaunch and AlreadyMigrateNotes have no row.
    const YesNo keys[] = {
        {"UseFBAMode", ExactlyOne, [] { return ScanListSettings().useFBAMode(); }},
        {"ShowRestriction", ExactlyOne, [] { return ScanListSettings().showRestriction(); }},
        {"ShowConertLabelOption", ExactlyOne, [] { return ScanListSettings().showConvertLabelOption(); }},
        {"PrintProductId", ExactlyOne, [] { return ScanListSettings().printProductId(); }},
        {"ShowBatchAnalytic", ExactlyOne, [] { return ScanListSettings().showBatchAnalytic(); }},
        {"ShowFulfilledByAmazon", ExactlyOne, [] { return ScanListSettings().showFulfilledByAmazon(); }},
        {"EnableEditConditionNote", ExactlyOne, [] { return ScanListSettings().enableEditConditionNote(); }},
        {"DetailRejectNoSalesRank", ExactlyOne, [] { return ScanListSettings().detailRejectNoSalesRank(); }},
        {"UseMarkupPercent", ExactlyOne, [] { return ScanListSettings().useMarkupPercent(); }},
        {"ShowKeepaGraph", ExactlyOne, [] { return ScanListSettings().showKeepaGraph(); }},
        {"ShowPrimeOfferOnly", ExactlyOne, [] { return ScanListSettings().showPrimeOfferOnly(); }},
        {"AbbreviateSalesRank", ExactlyOne, [] { return AppSettings().abbreviateSalesRank(); }},
        {"NumericEUWarning", ExactlyOne, [] { return CatalogSettings().numericEUWarning(); }},
        {"Replenishment", ReadsAsTrue, [] { return ScanListSettings().replenishment(); }},
        {"ReplenishmentAuto", ReadsAsTrue, [] { return ScanListSettings().replenishmentAuto(); }},
        {"ReplenishmentSearchFNSKU", ReadsAsTrue, [] { return ScanListSettings().replenishmentSearchFNSKU(); }},
        {"ReplenishmentPrintFNSKU", ReadsAsTrue, [] { return ScanListSettings().replenishmentPrintFNSKU(); }},
        {"ReplenishmentShowAll", ReadsAsTrue, [] { return ScanListSettings().replenishmentShowAll(); }},
        {"ReplenishmentNotSendPrice", ReadsAsTrue, [] { return FeedSettings().replenishmentNotSendPrice(); }},
        {"hasTicketNumber", BooleanValue, [] { return AppSettings().hasTicketNumber(); }},
        {"addexistingsku", BooleanValue, [] { return AppSettings().addExistingSKU(); }},
        {"MF_UseMFTicket", NumberNotZero, [] { return MFTicketSettings().useMFTicket(); }},
        {"MF_AutoPrint", NumberNotZero, [] { return MFTicketSettings().autoPrint(); }},
        {"MF_PrintPreview", NumberNotZero, [] { return MFTicketSettings().printPreview(); }},
        {"TKIsPrintTicketLabel", NumberNotZero, [] { return MFTicketSettings().isPrintTicketLabel(); }},
        {"TKIsAutoPrint", NumberNotZero, [] { return MFTicketSettings().isAutoPrint(); }},
        {"TKIsPrintPreview", NumberNotZero, [] { return MFTicketSettings().isPrintPreview(); }},
    };
    // The stored text, and whether each rule reads it as on. A missing key is off by every rule.
    struct Stored {
        // Turned into a QString with fromLatin1, so keep these texts to plain characters.
        const char* text;
        // The four answers follow the order of the Rule values. The rows below are filled in by
        // position, so a column that is moved here has to be moved in each of them.
        bool exactlyOne;
        bool readsAsTrue;
        bool booleanValue;
        bool numberNotZero;
    };
    // The texts are chosen to tell the rules apart. "Y" and "t" are on for ReadsAsTrue alone,
    // "true" and "YES" for that rule and BooleanValue, and " 0.5", with its leading blank, for
    // NumberNotZero alone. "01" and "2" are on by every rule but ExactlyOne. "1" is the one text
    // that is on in all four columns.
    const Stored values[] = {
        {"Y", false, true, false, false},  {"true", false, true, true, false}, {"1", true, true, true, true},
        {"0", false, false, false, false}, {"", false, false, false, false},   {"YES", false, true, true, false},
        {"01", false, true, true, true},   {"t", false, true, false, false},   {"no", false, false, false, false},
        {"2", false, true, true, true},    {" 0.5", false, false, false, true},
    };
    // Starts with an empty settings file, so no key has a value until the loop stores one.
    OldSettingsFile profile("");
    for (const YesNo& key : keys) {
        SCOPED_TRACE(key.key);
        // Removing the key makes the check for a missing value independent of what the profile
        // holds at this point.
        Settings::shared().remove(QLatin1String(key.key));
        EXPECT_FALSE(key.read()) << "missing";
        for (const Stored& value : values) {
            SCOPED_TRACE(value.text);
            // The value is stored as text and not as a bool, so the accessor has to interpret it
            // by its own rule.
            Settings::shared().setValue(QLatin1String(key.key), QString::fromLatin1(value.text));
            // Picks the column that belongs to the key's rule. NumberNotZero is the last branch
            // without a test of its own, so a further rule needs both a column in Stored and a
            // branch here, or it would be checked as a number.
            const bool expected = key.rule == ExactlyOne     ? value.exactlyOne
                                  : key.rule == ReadsAsTrue  ? value.readsAsTrue
                                  : key.rule == BooleanValue ? value.booleanValue
                                                             : value.numberNotZero;
            // The same accessor answers for one text after another, so an answer remembered from
            // an earlier text would fail here.
            EXPECT_EQ(key.read(), expected);
        }
        // The program's own boolean writes read as on and off by every rule.
        Settings::shared().setValue(QLatin1String(key.key), true);
        // The stored form of true has to satisfy even ExactlyOne, which takes "1" and refuses
        // "true". If a bool were written as a word, the keys under that rule would read as off
        // straight after being switched on.
        EXPECT_TRUE(key.read());
        // Stored directly over the true value, so the off answer comes from the new value and not
        // from a missing key.
        Settings::shared().setValue(QLatin1String(key.key), false);
        EXPECT_FALSE(key.read());
    }
}
