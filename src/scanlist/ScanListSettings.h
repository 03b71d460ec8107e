#pragma once
#include "app/SettingsGroup.h"

#include <QString>

// The main screen's settings and those of its detailed listing window, one
// typed accessor per key, each key spelt as it is stored ("SKULenght",
// "MiltiListingOption", "$", "90" and the empty key of the grid's layout
// included). The read rules are SettingsGroup's; each accessor names its own.
// The preferences window writes most of them through the setters.
class ScanListSettings : public SettingsGroup {
public:
    explicit ScanListSettings(Settings& store) : SettingsGroup(store) {}
    ScanListSettings() = default;

    // ---- modes and switches of the main screen
    // "UseFBAMode": FBA scan-label mode. Exactly "1"; stored "1"/"0".
    bool useFBAMode() const { return isExactlyOne("UseFBAMode"); }
    void setUseFBAMode(bool on) { writeOneOrZero("UseFBAMode", on); }
    // "ShowRestriction": the listing-restriction check runs. Exactly "1".
    bool showRestriction() const { return isExactlyOne("ShowRestriction"); }
    void setShowRestriction(bool on) { writeOneOrZero("ShowRestriction", on); }
    // "ShowConertLabelOption": the label-print button shows. Exactly "1".
    bool showConvertLabelOption() const { return isExactlyOne("ShowConertLabelOption"); }
    void setShowConvertLabelOption(bool on) { writeOneOrZero("ShowConertLabelOption", on); }
    // "PrintProductId": the product-id print button shows. Exactly "1".
    bool printProductId() const { return isExactlyOne("PrintProductId"); }
    void setPrintProductId(bool on) { writeOneOrZero("PrintProductId", on); }
    // "ShowBatchAnalytic": the summary panel shows in detailed listing mode. Exactly "1".
    bool showBatchAnalytic() const { return isExactlyOne("ShowBatchAnalytic"); }
    void setShowBatchAnalytic(bool on) { writeOneOrZero("ShowBatchAnalytic", on); }
    // "ShowFulfilledByAmazon": the List menu's Amazon entry lists without a workflow. Exactly "1".
    bool showFulfilledByAmazon() const { return isExactlyOne("ShowFulfilledByAmazon"); }
    void setShowFulfilledByAmazon(bool on) { writeOneOrZero("ShowFulfilledByAmazon", on); }
    // "EnableEditConditionNote": a free note may be typed. Exactly "1".
    bool enableEditConditionNote() const { return isExactlyOne("EnableEditConditionNote"); }
    void setEnableEditConditionNote(bool on) { writeOneOrZero("EnableEditConditionNote", on); }
    // "MiltiListingOption": "1" first match, "2" best seller, else the seller chooses. Text.
    QString multiListingOption() const { return text("MiltiListingOption"); }
    void setMultiListingOption(const QString& option) { writeText("MiltiListingOption", option); }

    // ---- replenishment scanning (the flags are written as booleans)
    // "Replenishment": replenishment scanning. Reads as true.
    bool replenishment() const { return readsAsTrue("Replenishment"); }
    void setReplenishment(bool on) { writeBool("Replenishment", on); }
    // "ReplenishmentAuto": applied without asking. Reads as true.
    bool replenishmentAuto() const { return readsAsTrue("ReplenishmentAuto"); }
    void setReplenishmentAuto(bool on) { writeBool("ReplenishmentAuto", on); }
    // "ReplenishmentSearchFNSKU": a scanned FNSKU is searched among the listings. Reads as true.
    bool replenishmentSearchFNSKU() const { return readsAsTrue("ReplenishmentSearchFNSKU"); }
    void setReplenishmentSearchFNSKU(bool on) { writeBool("ReplenishmentSearchFNSKU", on); }
    // "ReplenishmentPrintFNSKU": replenished rows print their FNSKU labels. Reads as true.
    bool replenishmentPrintFNSKU() const { return readsAsTrue("ReplenishmentPrintFNSKU"); }
    void setReplenishmentPrintFNSKU(bool on) { writeBool("ReplenishmentPrintFNSKU", on); }
    // "ReplenishmentShowAll": every listing is offered, whatever its condition. Reads as true.
    bool replenishmentShowAll() const { return readsAsTrue("ReplenishmentShowAll"); }
    void setReplenishmentShowAll(bool on) { writeBool("ReplenishmentShowAll", on); }
    // "Replenishment_fulfilledby": the channel of automatic replenishment.
    // Text; a missing or empty text reads as the registry default ("All").
    QString replenishmentFulfilledBy() const;
    void setReplenishmentFulfilledBy(const QString& channel) { writeText("Replenishment_fulfilledby", channel); }

    // ---- price controls of the main screen (all text)
    // "MatchPriceBulk": the price mode (a code or a display name).
    QString matchPriceBulk() const { return text("MatchPriceBulk"); }
    void setMatchPriceBulk(const QString& mode) { writeText("MatchPriceBulk", mode); }
    // "$": the unit of the price amount ("plus $", "minus %", ...).
    QString priceUnit() const { return text("$"); }
    void setPriceUnit(const QString& unit) { writeText("$", unit); }
    // "totalPrice": the amount, always positive; the price of each new row.
    QString totalPrice() const { return text("totalPrice"); }
    void setTotalPrice(const QString& amount) { writeText("totalPrice", amount); }
    // "ExtendedData1" to "ExtendedData3" (`column` 1 to 3): the price shown
    // in that row of the extended panel (a code or a display name; empty: none).
    QString extendedData(int column) const;
    void setExtendedData(int column, const QString& mode);

    // ---- values of each new row
    // "conditionIndex": the position of the chosen condition. Whole number; stored as a number.
    qint64 conditionIndex() const { return wholeNumber("conditionIndex"); }
    void setConditionIndex(qint64 index) { writeNumber("conditionIndex", index); }
    // "SelectedConditionNote": the condition note. Text.
    QString selectedConditionNote() const { return text("SelectedConditionNote"); }
    void setSelectedConditionNote(const QString& note) { writeText("SelectedConditionNote", note); }
    // "supplier": the supplier's name. Text.
    QString supplier() const { return text("supplier"); }
    void setSupplier(const QString& name) { writeText("supplier", name); }
    // "expirydate": the expiry date, "MM/dd/yyyy", or empty. Text.
    QString expiryDate() const { return text("expirydate"); }
    void setExpiryDate(const QString& date) { writeText("expirydate", date); }
    // "pricePerUnit": the cost per unit. Text.
    QString pricePerUnit() const { return text("pricePerUnit"); }
    // "taxCode", "CountryOfOrigin". Text.
    QString taxCode() const { return text("taxCode"); }
    void setTaxCode(const QString& code) { writeText("taxCode", code); }
    QString countryOfOrigin() const { return text("CountryOfOrigin"); }
    void setCountryOfOrigin(const QString& country) { writeText("CountryOfOrigin", country); }

    // ---- the grid
    // "" (the empty key): the column order and widths, "id:width;...". Text.
    QString columnLayout() const { return text(""); }
    void setColumnLayout(const QString& layout) { writeText("", layout); }

    // ---- the sales-rank test
    // "DetailRejectNoSalesRank": a product without a rank is rejected. Exactly "1".
    bool detailRejectNoSalesRank() const { return isExactlyOne("DetailRejectNoSalesRank"); }
    void setDetailRejectNoSalesRank(bool on) { writeOneOrZero("DetailRejectNoSalesRank", on); }
    // "DetailSalesRank": the rank threshold. Text.
    QString detailSalesRank() const { return text("DetailSalesRank"); }
    void setDetailSalesRank(const QString& rank) { writeText("DetailSalesRank", rank); }

    // ---- the detailed listing window
    // "CalculatorType": "fba" or "merchant". Text.
    QString calculatorType() const { return text("CalculatorType"); }
    void setCalculatorType(const QString& type) { writeText("CalculatorType", type); }
    // "UseMarkupPercent": the markup is a percentage. Exactly "1".
    bool useMarkupPercent() const { return isExactlyOne("UseMarkupPercent"); }
    void setUseMarkupPercent(bool on) { writeOneOrZero("UseMarkupPercent", on); }
    // "MarkupPercent": the percentage, without "%". Text.
    QString markupPercent() const { return text("MarkupPercent"); }
    void setMarkupPercent(const QString& percent) { writeText("MarkupPercent", percent); }
    // "ShowKeepaGraph": the price-history graph shows. Exactly "1".
    bool showKeepaGraph() const { return isExactlyOne("ShowKeepaGraph"); }
    void setShowKeepaGraph(bool on) { writeOneOrZero("ShowKeepaGraph", on); }
    // "KeepaHeight": the graph's height ("150px", "175px", "200px"). Text.
    QString keepaHeight() const { return text("KeepaHeight"); }
    void setKeepaHeight(const QString& height) { writeText("KeepaHeight", height); }
    // "90": the graph's range in days ("90", "180", "365"). Text.
    QString graphRange() const { return text("90"); }
    void setGraphRange(int days) { writeText("90", QString::number(days)); }
    // "ShowPrimeOfferOnly": offer pages show prime offers only. Exactly "1".
    bool showPrimeOfferOnly() const { return isExactlyOne("ShowPrimeOfferOnly"); }
    void setShowPrimeOfferOnly(bool on) { writeOneOrZero("ShowPrimeOfferOnly", on); }
    // "KeepaAccessKey": the Keepa access key (never logged). Text.
    QString keepaAccessKey() const;
    // Remote addresses (endpoints, without a trailing "/"): Keepa's API and
    // web site, the book buy-back site, and the retail site of a country
    // code ("AmazonSiteURL_" and the code: "US", "UK", ...).
    QString keepaAPIBaseURL() const;
    QString keepaWebsiteURL() const;
    QString bookBuybackURL() const;
    QString amazonSiteURL(const QString& country) const;

    // The main screen's start: every key of the screen that is missing (and,
    // for some, empty) takes its registry default; "SKULenght" that is no
    // count from 1 to 9 and "DeleteBoxContent" no count of 1 or more
    // (CountText: "5abc" is none) are reset to theirs; a "MatchPriceBulk"
    // of the oldest name "Low FBA Price" becomes "NEW - Lowest FBA".
    void seedDefaults();
    // The first launch stores, whatever is there: "CalculatorType";
    // "totalPrice" and "pricePerUnit" (registry defaults).
    void storeCalculatorDefault() { writeDefault("CalculatorType"); }
    void storeNewRowDefaults();

private:
    void writeOneOrZero(const char* key, bool on) { writeText(key, on ? QStringLiteral("1") : QStringLiteral("0")); }
};
