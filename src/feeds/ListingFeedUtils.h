#pragma once
// The JSON listings feed builder: turns rows of the scan list into a document
// of the marketplace's JSON listings feed type and writes it to a file, which
// the feed client then uploads and submits (the builder itself sends nothing).
//
//   // the listing: one "UPDATE" message per row
//   QList<ListingFeedRow> rows = ListingFeedRow::snapshot(scanListRows);   // on the GUI thread
//   OVCreateListingFeedResult r =
//       ListingFeedUtils::GetListingFeed_fulfillby_data(path, Utilities::getFulfillBy(isFBA), rows);
//   if (r.skucount != 0) ...submit path, r.skucount, r.items...
//
//   // one SKU's package dimensions: one "PARTIAL_UPDATE" message
//   r = ListingFeedUtils::updateDimension_sku_asin_width_length_height_weight(path, sku, asin, w, l, h, weight);
//   if (r.status) ...submit...
//
// Amounts go into the document as numbers rounded to two decimals in the C
// locale, whatever the user's locale. Both builders read the settings and the
// marketplace values afresh on every call, run on the calling thread and keep
// no state; the offer-listing feed may block while the seller's shipping
// templates are fetched (only when their cache is empty).
#include "feeds/ListingFeedModels.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <optional>

class ScanListObject;

// The "JSON Output: " line of the offer-listing feed goes to this category
// ("orvanta.feeds.listing"); turned off, the line costs nothing.
Q_DECLARE_LOGGING_CATEGORY(lcListingFeed)

// What a builder reports (all zero to start with).
struct OVCreateListingFeedResult {
    bool status = false;  // true when the builder finished without a write error (also for no rows)
    qint32 skucount = 0;  // messages written
    qint32 items = 0;     // sum of the rows' quantities (offer-listing feed); 0 for the dimension feed
    QString error;        // why status is false (a write error, an unknown condition); empty otherwise
};

// The values of one scan-list row that the feed reads, taken from the row on
// the thread that owns it, so that no store object crosses threads. Texts
// that hold numbers are read as a leading-number parse does (0 when none).
struct ListingFeedRow {
    QString mSKU;              // the message's sku, after clean-up
    QString productID;         // the ASIN
    QString conditionMessage;  // condition code ("UsedGood", "New", ...)
    QString note;              // condition note
    QString quantity;          // integer text
    QString priceTotal;        // decimal text: the offer price
    QString markup;            // decimal text, added to the offer price when not empty
    QString min;               // decimal text, sent when above 0
    QString max;               // decimal text, sent when above 0
    QString listprice;         // decimal text
    QString taxCode;
    float weight = 0;         // pounds
    QString fnsku;            // not empty: a replenishment row, sent on the FBA channel
    bool isreplist = false;   // a replenishment row
    QString countryoforigin;  // country name

    static ListingFeedRow fromScanListObject(const ScanListObject& row);
    // Null entries are skipped.
    static QList<ListingFeedRow> snapshot(const QList<ScanListObject*>& rows);
};

class ListingFeedUtils {
public:
    ListingFeedUtils() = delete;

    // ---- the two builders
    // The offer-listing feed of `data`, written to `path` (replaced as a
    // whole). `fulfillby` is the call's channel: "DEFAULT" (letter case
    // ignored) for merchant-fulfilled, else an FBA channel code; a row with
    // an FNSKU always goes on the marketplace's FBA channel. No rows: status
    // true, no file. A row whose condition is not known: status false with
    // "Unknown condition <condition> for SKU <sku>" in `error`, shown in an
    // "Error" message, no file. A failed write is logged, reported and shown;
    // status stays false while skucount and items are set.
    static OVCreateListingFeedResult GetListingFeed_fulfillby_data(const QString& path, const QString& fulfillby,
                                                                   const QList<ListingFeedRow>& data);
    // The same from scan-list rows (snapshotted on the calling thread, which
    // must own them).
    static OVCreateListingFeedResult GetListingFeed_fulfillby_data(const QString& path, const QString& fulfillby,
                                                                   const QList<ScanListObject*>& data);

    // The package-dimension feed of one SKU: inches and pounds, or
    // centimetres and kilograms on the EU marketplaces, amounts as given.
    // skucount 1, items 0; status true unless the write failed.
    static OVCreateListingFeedResult updateDimension_sku_asin_width_length_height_weight(const QString& path,
                                                                                         const QString& sku,
                                                                                         const QString& asin,
                                                                                         float width, float length,
                                                                                         float height, float weight);

    // ---- the pre-send check of the conditions
    // "Unknown condition <condition> for SKU <sku>" for the first row whose
    // condition the feed does not know; empty when every row's is known.
    static QString unknownConditionError(const QList<ListingFeedRow>& rows);

    // ---- the pre-send check of the amounts
    // "Invalid price <text> for SKU <sku>" for the first row with an amount
    // that would be sent (price, markup, minimum, maximum, list price) and
    // that the money reader cannot read; empty when every one reads. Such a
    // row is never sent with 0.
    static QString invalidPriceError(const QList<ListingFeedRow>& rows);
    // ---- the pre-send check of the quantities
    // "Invalid quantity <text> for SKU <sku>: <the count reader's refusal>"
    // for the first row whose quantity is no whole number from 0 to the
    // largest count ("12abc", "-1", a code of twenty digits); empty when
    // every one reads. Such a row is never sent with its leading digits.
    static QString invalidQuantityError(const QList<ListingFeedRow>& rows);
    // "Invalid handling days <text> in the settings: <the refusal>" when the
    // stored handling time is neither empty nor a count of days ("12abc",
    // "-1"); empty when it reads. Never sent as its leading digits.
    static QString invalidHandlingDaysError();

    // ---- building blocks (each array holds one element)
    // The condition_type value of a condition code (letter case ignored):
    // "new_new" for "New", "NewItem" and the empty text; nothing for a code
    // the feed does not know.
    static std::optional<QString> conditionTypeOf(const QString& conditionMessage);
    static std::optional<QString> mapCondition(const ListingFeedRow& row);
    // Tabs and line feeds removed, then at most 40 characters.
    static QString cleanUpSKU(const QString& sku);
    static QList<ListingMarketplaceType> buildMarketplaceArray_mk(const QString& value, const QString& mk);
    static QList<ListingMarketplaceWithLanguageTag> buildMarketplaceValueWithTagArray_tag_mk(const QString& value,
                                                                                             const QString& tag,
                                                                                             const QString& mk);
    static QList<ListingBooleanMarketplace> buildBooleanArray_mk(bool flag, const QString& mk);
    static QList<ListingOurPriceType> buildPriceArray(float amount);
    static QList<ListingPriceType> buildListPrice_currency_mk(float amount, const QString& currency, const QString& mk);
    static QList<ListingItemWeightType> buildWeight_unit_mk(float amount, const QString& unit, const QString& mk);
    // The first amount is the height.
    static QList<ListingItemPackageDimensionType> buildPackageDimension_width_length_unit(float height, float width,
                                                                                          float length,
                                                                                          const QString& unit);

    // The number rule of every amount: two decimals with a point, read back
    // in the C locale; nothing for an amount that has no such text (not finite).
    static std::optional<double> feedAmount(float amount);

    // The "JSON Output: " log line of a document: its text up to
    // kLoggedJsonLimit bytes (never splitting a character), then how much
    // of it was logged.
    static constexpr qsizetype kLoggedJsonLimit = 16 * 1024;
    static QString jsonOutputLine(const QByteArray& json);
};
