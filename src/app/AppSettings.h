#pragma once
#include "app/SettingsGroup.h"

#include <QString>

// The application's own settings (the selected marketplace and seller, the
// SKU pattern and its counter, the listing method, the crash reporter and
// the update feed), one typed accessor per key. The read rules are
// SettingsGroup's; each accessor names its own.
class AppSettings : public SettingsGroup {
public:
    explicit AppSettings(Settings& store) : SettingsGroup(store) {}
    AppSettings() = default;

    // "marketplaceIndex": the name of the selected marketplace ("AMAZON.COM").
    // Text. Seeded by the main screen.
    QString marketplaceIndex() const { return text("marketplaceIndex"); }
    void setMarketplaceIndex(const QString& name) { writeText("marketplaceIndex", name); }
    // Seeds the marketplace with its default when it is missing, and renames
    // the two old names "AMAZON.US" and "AMAZON.UK" to "AMAZON.COM" and
    // "AMAZON.CO.UK".
    void seedMarketplaceIndex();

    // "sellerID": the seller's selling-partner id. Text.
    QString sellerID() const { return text("sellerID"); }
    void setSellerID(const QString& id) { writeText("sellerID", id); }

    // "SKUPattern": the SKU pattern. Text.
    QString skuPattern() const { return text("SKUPattern"); }
    void setSKUPattern(const QString& pattern) { writeText("SKUPattern", pattern); }
    // Stores the registry's default pattern and, with it, the default
    // separator ("-"); answers the pattern.
    QString storeDefaultSKUPattern();
    // "SKUSeparator": "-" or "None". Text.
    QString skuSeparator() const { return text("SKUSeparator"); }
    void setSKUSeparator(const QString& separator) { writeText("SKUSeparator", separator); }
    // "skuNumber": the next number of [SEQUENCE]. Whole number (the stored
    // text itself: skuNumberText()).
    qint64 skuNumber() const { return wholeNumber("skuNumber"); }
    QString skuNumberText() const { return text("skuNumber"); }
    void setSKUNumber(qint64 number) { writeNumber("skuNumber", number); }
    // "skuPrefix": the text of [PREFIX]. Text.
    QString skuPrefix() const { return text("skuPrefix"); }
    // "AbbreviateSalesRank": the short sales-rank form of [SALESRANK]. Exactly "1".
    bool abbreviateSalesRank() const { return isExactlyOne("AbbreviateSalesRank"); }
    void setAbbreviateSalesRank(bool on) { writeText("AbbreviateSalesRank", oneOrZero(on)); }
    // "hasTicketNumber": the SKU pattern holds [TICKETNUMBER]. Boolean value.
    bool hasTicketNumber() const { return booleanValue("hasTicketNumber"); }
    void setHasTicketNumber(bool on) { writeBool("hasTicketNumber", on); }
    // "addexistingsku": a scan of a listed product adds to its row. Boolean value.
    bool addExistingSKU() const { return booleanValue("addexistingsku"); }
    void setAddExistingSKU(bool on) { writeBool("addexistingsku", on); }

    // "datepurchased": the purchase date of the next scans, "MM/dd/yyyy", or empty. Text.
    QString datePurchased() const { return text("datepurchased"); }
    void setDatePurchased(const QString& date) { writeText("datepurchased", date); }

    // "ListingMethod": "Bulk Listing" or "Detailed Listing". Text.
    QString listingMethod() const { return text("ListingMethod"); }
    void setListingMethod(const QString& method) { writeText("ListingMethod", method); }

    // Seeds at the main screen's start: "ListingMethod" when missing or
    // empty, "addexistingsku" when missing (registry defaults).
    void seedListingDefaults();
    // The first launch stores, whatever is there: "skuPrefix" and
    // "skuNumber"; "addexistingsku" (registry defaults).
    void storeSKUDefaults();
    void storeAddExistingSKUDefault() { writeDefault("addexistingsku"); }

    // The crash reporter's API key (text; never logged) and its service (endpoint).
    QString crashReporterAPIKey() const;
    QString crashReportEndpoint() const;
    // The software-update feed (endpoint; empty until supplied with the build).
    QString updateFeedURL() const;

    // "1" for on, "0" for off: the stored form of the check-box settings.
    static QString oneOrZero(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
};
