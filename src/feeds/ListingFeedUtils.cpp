/*
 * Turns scan-list rows, or one SKU's measurements, into a JSON document and replaces the target
 * file with it. The offer-listing builder first maps the conditions and checks the amounts,
 * quantities and handling time, and a refusal there returns before the file is opened. It then
 * reads the settings and marketplace values once, appends one message per row to a single text
 * buffer, and hands that buffer to the file writer. The dimension builder fills a small feed
 * object with one message and writes it through the same helper. Both end in finish(), which turns
 * the write error, or its absence, into the result's status.
 */
#include "feeds/ListingFeedUtils.h"

#include "feeds/FeedJsonWriter.h"

#include "app/AppSettings.h"
#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "catalog/ProductTypeAPI.h"
#include "feeds/FeedSettings.h"
#include "platform/CountText.h"
#include "platform/Log.h"

#include <QSaveFile>

#include <charconv>
#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcListingFeed, "orvanta.feeds.listing")

namespace {

const QString kDefaultChannel = QStringLiteral("DEFAULT");

// Decides whether a channel counts as merchant-fulfilled. That in turn controls the quantity, the
// lead time and the shipping template of a row, so "default" and "DEFAULT" must give the same
// answer.
bool isDefaultChannel(const QString& channel) { return channel.compare(kDefaultChannel, Qt::CaseInsensitive) == 0; }

// Recognizes both spellings of the kilogram unit. Any other unit text leaves weights in pounds,
// with no conversion.
bool isMetric(const QString& weightUnit) {
    return weightUnit.compare(QLatin1String("kg"), Qt::CaseInsensitive) == 0 ||
           weightUnit.compare(QLatin1String("kilograms"), Qt::CaseInsensitive) == 0;
}

// The sum is formed in 64 bits, where two 32-bit values cannot overflow, and then clamped. For
// example 2147483640 + 100 gives 2147483740 and is returned as 2147483647 instead of wrapping to a
// negative total.
qint32 saturatingAdd(qint32 a, qint32 b) {
    const qint64 sum = qint64(a) + qint64(b);
    if (sum > std::numeric_limits<qint32>::max()) return std::numeric_limits<qint32>::max();
    if (sum < std::numeric_limits<qint32>::min()) return std::numeric_limits<qint32>::min();
    return qint32(sum);
}

// The whole document replaces the file at `path`; the error text when it
// could not.
QString writeFeedFile(const QString& path, const QByteArray& json) {
    // QSaveFile writes to a temporary file and puts it in place of the target on commit(), so a
    // failure part-way leaves the previous feed file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        // Both values go into one arg() call, which substitutes them in a single pass. With
        // chained calls, a path that itself contains "%2" would be filled with the error text.
        return QStringLiteral("Cannot write the feed file %1: %2").arg(path, file.errorString());
    }
    // The order matters: commit() runs only after the full byte count was accepted, so a short
    // write never replaces the existing file.
    if (file.write(json) != json.size() || !file.commit()) {
        // The reason is taken before cancelWriting(), so that the cleanup cannot affect the text
        // that is reported.
        const QString reason = file.errorString();
        file.cancelWriting();
        return QStringLiteral("Cannot write the feed file %1: %2").arg(path, reason);
    }
    return QString();
}

// Shared by the pre-send check and the builder, so both report a bad condition in the same words.
QString unknownConditionText(const ListingFeedRow& row) {
    return QStringLiteral("Unknown condition %1 for SKU %2").arg(row.conditionMessage, row.mSKU);
}

// An amount of a row as the feed sends it: read by the money reader.
float feedMoney(const QString& text) { return Utilities::currency2Float(text); }

// Either sign is enough here, while the choice of channel in the builder looks at the FNSKU alone.
// A row flagged isreplist without an FNSKU is therefore a replenishment row that stays on the
// caller's channel.
bool isReplenishmentRow(const ListingFeedRow& row) { return row.isreplist || !row.fnsku.isEmpty(); }

// The first amount of the row that would be sent and cannot be read.
std::optional<QString> unreadableAmount(const ListingFeedRow& row, bool replenishmentNotSendPrice) {
    // Mirrors the condition around the purchasable offer in the builder: such a row sends no
    // price, so its amounts are not checked. The two conditions must change together, or a row
    // could be refused for an amount it does not send, or send one that was not checked.
    if (isReplenishmentRow(row) && replenishmentNotSendPrice) return std::nullopt;
    // The order of this list decides which amount is named when several are unreadable. Pointers
    // avoid copying the texts.
    for (const QString* text : {&row.priceTotal, &row.markup, &row.min, &row.max, &row.listprice}) {
        bool ok = true;
        Utilities::currency2Float(*text, &ok);
        if (!ok) return *text;
    }
    return std::nullopt;
}

QString invalidPriceText(const QString& amount, const ListingFeedRow& row) {
    return QStringLiteral("Invalid price %1 for SKU %2").arg(amount, row.mSKU);
}

ListingFeedHeader feedHeader() {
    ListingFeedHeader header;
    header.sellerId = AppSettings().sellerID();
    header.version = QStringLiteral("2.0");
    return header;
}

// Step 7 of both builders.
void finish(OVCreateListingFeedResult& result, const QString& writeError) {
    // An empty text is writeFeedFile()'s sign of success. On failure only the error is filled in,
    // and the counts the builder has already set are kept.
    if (writeError.isEmpty()) {
        result.status = true;
        return;
    }
    result.error = writeError;
    Utilities::LogError_showMsg(writeError, true);
}

}  // namespace

// ---------------------------------------------------------------- rows

ListingFeedRow ListingFeedRow::fromScanListObject(const ScanListObject& row) {
    // Copies plain values only and keeps no pointer to the source object, so the result can
    // outlive it and be handed to another thread.
    ListingFeedRow r;
    r.mSKU = row.mSKU();
    r.productID = row.productID();
    r.conditionMessage = row.conditionMessage();
    r.note = row.note();
    r.quantity = row.quantity();
    r.priceTotal = row.priceTotal();
    r.markup = row.markup();
    r.min = row.min();
    r.max = row.max();
    r.listprice = row.listprice();
    r.taxCode = row.taxCode();
    r.weight = row.weight();
    r.fnsku = row.fnsku();
    r.isreplist = row.isreplist();
    r.countryoforigin = row.countryoforigin();
    return r;
}

QList<ListingFeedRow> ListingFeedRow::snapshot(const QList<ScanListObject*>& rows) {
    QList<ListingFeedRow> values;
    values.reserve(rows.size());
    for (const ScanListObject* row : rows) {
        // Skipping null entries makes the result shorter than the input, so an index into one list
        // need not match the other.
        if (row) values.append(fromScanListObject(*row));
    }
    return values;
}

// ---------------------------------------------------------------- building blocks

std::optional<double> ListingFeedUtils::feedAmount(float amount) {
    // Infinity and NaN have no JSON number form; the amount is left unset instead.
    if (!std::isfinite(amount)) return std::nullopt;
    // "%.2f" of the amount widened to double, read back as a decimal number;
    // both steps independent of the process locale.
    char text[64];
    // The round trip removes the noise of widening a float: 19.99f becomes about 19.9899998 as a
    // double, is printed as "19.99" and read back as the double nearest to 19.99. The buffer is
    // ample, as the largest float needs 39 digits before the point.
    const auto written = std::to_chars(text, text + sizeof text, double(amount), std::chars_format::fixed, 2);
    if (written.ec != std::errc()) return std::nullopt;
    double value = 0;
    const auto read = std::from_chars(text, written.ptr, value);
    // The whole text must be consumed; a partial read counts as no amount.
    if (read.ec != std::errc() || read.ptr != written.ptr) return std::nullopt;
    return value;
}

std::optional<QString> ListingFeedUtils::conditionTypeOf(const QString& conditionMessage) {
    static const struct {
        const char* code;
        const char* type;
    } table[] = {
        {"CollectibleAcceptable", "collectible_acceptable"},
        {"CollectibleGood", "collectible_good"},
        {"CollectibleLikeNew", "collectible_like_new"},
        {"CollectibleVeryGood", "collectible_very_good"},
        {"New", "new_new"},
        {"NewItem", "new_new"},
        {"UsedAcceptable", "used_acceptable"},
        {"UsedGood", "used_good"},
        {"UsedLikeNew", "used_like_new"},
        {"UsedVeryGood", "used_very_good"},
    };
    // A row without a condition is listed as new. This has to come before the search, since no
    // table entry has an empty code.
    if (conditionMessage.isEmpty()) return QStringLiteral("new_new");
    for (const auto& row : table) {
        if (conditionMessage.compare(QLatin1String(row.code), Qt::CaseInsensitive) == 0) {
            return QString::fromLatin1(row.type);
        }
    }
    return std::nullopt;
}

std::optional<QString> ListingFeedUtils::mapCondition(const ListingFeedRow& row) {
    return conditionTypeOf(row.conditionMessage);
}

QString ListingFeedUtils::unknownConditionError(const QList<ListingFeedRow>& rows) {
    for (const ListingFeedRow& row : rows) {
        if (!mapCondition(row)) {
            return unknownConditionText(row);
        }
    }
    return QString();
}

QString ListingFeedUtils::invalidPriceError(const QList<ListingFeedRow>& rows) {
    // Read once for the whole list, so every row is judged by the same setting.
    const bool notSendPrice = FeedSettings().replenishmentNotSendPrice();
    for (const ListingFeedRow& row : rows) {
        if (const std::optional<QString> amount = unreadableAmount(row, notSendPrice)) return invalidPriceText(*amount, row);
    }
    return QString();
}

QString ListingFeedUtils::invalidQuantityError(const QList<ListingFeedRow>& rows) {
    for (const ListingFeedRow& row : rows) {
        // Uses the same reader and limit as the builder's row loop, which takes the value without
        // testing it again.
        const CountText::Read read = CountText::read(row.quantity, CountText::kLargestCount);
        if (!read.ok()) {
            return QStringLiteral("Invalid quantity %1 for SKU %2: %3")
                .arg(row.quantity, row.mSKU, CountText::refusalText(read, CountText::kLargestCount));
        }
    }
    return QString();
}

QString ListingFeedUtils::invalidHandlingDaysError() {
    const FeedSettings settings;
    const CountText::Read days = settings.handlingDays();
    if (days.ok()) return QString();
    // The count reader words its refusals for quantities, so the subject is swapped to fit a
    // handling time. If that wording changes, the replacement finds nothing and the text stays as
    // it came.
    return QStringLiteral("Invalid handling days \u201C%1\u201D in the settings: %2")
        .arg(settings.handlingDay(), CountText::refusalText(days, CountText::kLargestCount)
                                         .replace(QLatin1String("The quantity"), QLatin1String("The handling time")));
}

// The removal comes before the length limit, so stripped characters do not use up any of the 40
// places: a text of 42 characters that includes two tabs keeps its other 40.
QString ListingFeedUtils::cleanUpSKU(const QString& sku) {
    QString cleaned = sku;
    cleaned.remove(QLatin1Char('\t'));
    cleaned.remove(QLatin1Char('\n'));
    if (cleaned.size() > 40) cleaned.truncate(40);
    return cleaned;
}

QList<ListingMarketplaceType> ListingFeedUtils::buildMarketplaceArray_mk(const QString& value, const QString& mk) {
    ListingMarketplaceType element;
    element.marketplace_id = mk;
    element.value = value;
    return {element};
}

QList<ListingMarketplaceWithLanguageTag> ListingFeedUtils::buildMarketplaceValueWithTagArray_tag_mk(
    const QString& value, const QString& tag, const QString& mk) {
    ListingMarketplaceWithLanguageTag element;
    element.marketplace_id = mk;
    element.value = value;
    element.language_tag = tag;
    return {element};
}

QList<ListingBooleanMarketplace> ListingFeedUtils::buildBooleanArray_mk(bool flag, const QString& mk) {
    ListingBooleanMarketplace element;
    element.marketplace_id = mk;
    element.value = flag;
    return {element};
}

// The amount sits two levels deep, as a price holding one schedule entry. An amount that is not
// finite still yields both levels, with value_with_tax unset.
QList<ListingOurPriceType> ListingFeedUtils::buildPriceArray(float amount) {
    ListingOurPriceScheduleType schedule;
    schedule.value_with_tax = feedAmount(amount);
    ListingOurPriceType price;
    price.schedule = QList<ListingOurPriceScheduleType>{schedule};
    return {price};
}

QList<ListingPriceType> ListingFeedUtils::buildListPrice_currency_mk(float amount, const QString& currency,
                                                                     const QString& mk) {
    ListingPriceType element;
    element.currency = currency;
    element.value = feedAmount(amount);
    element.marketplace_id = mk;
    return {element};
}

QList<ListingItemWeightType> ListingFeedUtils::buildWeight_unit_mk(float amount, const QString& unit,
                                                                   const QString& mk) {
    ListingItemWeightType element;
    element.unit = unit;
    element.value = feedAmount(amount);
    element.marketplace_id = mk;
    return {element};
}

// Mind the argument order: height, width, length, which is not the order the name suggests. All
// three are floats, so the compiler accepts swapped values silently.
QList<ListingItemPackageDimensionType> ListingFeedUtils::buildPackageDimension_width_length_unit(float height,
                                                                                                 float width,
                                                                                                 float length,
                                                                                                 const QString& unit) {
    auto dimension = [&](float amount) {
        ListingDimensionType d;
        d.unit = unit;
        d.value = feedAmount(amount);
        return d;
    };
    ListingItemPackageDimensionType element;
    element.height = dimension(height);
    element.width = dimension(width);
    element.length = dimension(length);
    return {element};
}

QString ListingFeedUtils::jsonOutputLine(const QByteArray& json) {
    static const QString prefix = QStringLiteral("JSON Output: ");
    // The limit counts UTF-8 bytes, not characters. Beyond this test the document is longer than
    // the limit, which is what makes reading the byte at the cut position valid below.
    if (json.size() <= kLoggedJsonLimit) return prefix + QString::fromUtf8(json);
    // Cut before a UTF-8 continuation byte, so no character is split.
    qsizetype cut = kLoggedJsonLimit;
    while (cut > 0 && (quint8(json.at(cut)) & 0xC0) == 0x80) --cut;
    // The figures are bytes as well. For a 20000-byte document the cut is normally 16384; if that
    // position is the second byte of a character, it moves back to 16383 and the character is left
    // out whole.
    return prefix + QString::fromUtf8(json.constData(), cut) +
           QStringLiteral(" ... [%1 of %2 bytes logged]").arg(cut).arg(json.size());
}

// ---------------------------------------------------------------- the offer-listing feed

OVCreateListingFeedResult ListingFeedUtils::GetListingFeed_fulfillby_data(const QString& path, const QString& fulfillby,
                                                                          const QList<ScanListObject*>& data) {
    return GetListingFeed_fulfillby_data(path, fulfillby, ListingFeedRow::snapshot(data));
}

// Works in three stages: refuse bad input, gather the values common to the call, then write one
// message per row in row order. The checks must stay in front, because the row loop uses parsed
// counts and conditions without testing them.
OVCreateListingFeedResult ListingFeedUtils::GetListingFeed_fulfillby_data(const QString& path, const QString& fulfillby,
                                                                          const QList<ListingFeedRow>& data) {
    OVCreateListingFeedResult result;
    // Nothing to send is a success, but no file is written and skucount stays 0; callers use that
    // count to tell there is nothing to submit.
    if (data.isEmpty()) {
        result.status = true;
        return result;
    }
    // Every row's condition type first: one the feed does not know stops it.
    QList<QString> conditions;
    // Kept parallel to the rows, with entry i belonging to data[i], so the row loop can pick up
    // the mapped condition by index.
    conditions.reserve(data.size());
    for (const ListingFeedRow& row : data) {
        std::optional<QString> condition = mapCondition(row);
        if (!condition) {
            result.error = unknownConditionText(row);
            Log::write(result.error);
            Utilities::ShowMessage_title_isError(result.error, QStringLiteral("Error"), true);
            return result;
        }
        conditions.append(std::move(*condition));
    }
    // An amount that cannot be read stops the feed as well: nothing is sent as 0.
    // So does a quantity, or a stored handling time, that is no count: never
    // sent as its leading digits.
    for (const QString& stop : {invalidPriceError(data), invalidQuantityError(data), invalidHandlingDaysError()}) {
        // All three checks have run by the time the loop starts, since the list is built first.
        // Their order only decides which problem is shown: a bad price hides a bad quantity.
        if (stop.isEmpty()) continue;
        result.error = stop;
        Log::write(result.error);
        Utilities::ShowMessage_title_isError(result.error, QStringLiteral("Error"), true);
        return result;
    }

    // Settings and marketplace values, once per call.
    const FeedSettings settings;
    // Read as a count before anything was sent (invalidHandlingDaysError).
    const qint32 handlingDay = qint32(settings.handlingDays().value);
    const bool replenishmentNotSendPrice = settings.replenishmentNotSendPrice();
    const QString shippingTemplate = Utilities::TrimString(settings.shippingTemplate());
    const QString mk = Utilities::getSelectedMarketPlaceID();
    const QString currency = Utilities::getCurrencyCode(mk);
    const QString weightUnit = Utilities::getWeightUnit();
    const QString languageTag = Utilities::getAmazonLocale();
    const QMap<QString, QString> countries = Utilities::getCountryOfOrigin(mk);
    const bool eu = Utilities::isEU();
    const QString fbaChannel = Utilities::getFulfillBy(true);

    std::optional<QString> templateId;
    // The lookup may block, so it is made only when the call's own channel is merchant-fulfilled
    // and a template is configured.
    if (!shippingTemplate.isEmpty() && isDefaultChannel(fulfillby)) {
        const std::optional<ShippingTemplates> table =
            ProductTypeAPI::InitUsingDefaultAccount().loadShippingTemplate(false);
        // No table, or no template of that name, is not an error: templateId stays empty and the
        // messages go out without a shipping group.
        if (table) {
            for (auto it = table->cbegin(); it != table->cend(); ++it) {
                // The table maps ids to names, while the setting holds a name, so the search runs
                // over the values and keeps the key of the first match.
                if (it.value().compare(shippingTemplate, Qt::CaseInsensitive) == 0) {
                    templateId = it.key();
                    break;
                }
            }
        }
    }

    // Already expressed in the unit that is sent, so it must not go through the pound conversion
    // in the row loop.
    const float defaultWeight = isMetric(weightUnit) ? 0.5f : 1.0f;
    // Shared by every ordinary row.
    const QList<ListingBooleanMarketplace> noBatteries = buildBooleanArray_mk(false, mk);
    const QList<ListingMarketplaceType> hazmatUnknown = buildMarketplaceArray_mk(QStringLiteral("unknown"), mk);

    // The document is written message by message as the rows are read (a
    // JsonListingFeed {header, messages}): a batch of thousands of rows is
    // never held as a whole tree.
    std::string json;
    // A size estimate that spares repeated regrowth: 1000 rows reserve 1,200,256 bytes. Longer
    // messages still fit, as the string grows when needed.
    json.reserve(size_t(data.size()) * 1200 + 256);
    json += "{\"header\":";
    FeedJsonWriter::append(json, feedHeader());
    json += ",\"messages\":[";
    qint32 skucount = 0;
    qint32 items = 0;

    for (qsizetype index = 0; index < data.size(); ++index) {
        const ListingFeedRow& row = data[index];
        const bool replenishment = isReplenishmentRow(row);
        // Both operands are named QString objects that outlive the loop, so the reference binds to
        // one of them and no copy is made.
        const QString& channel = row.fnsku.isEmpty() ? fulfillby : fbaChannel;
        const bool merchantFulfilled = isDefaultChannel(channel);
        // Every row's quantity was read as a count above.
        const qint32 quantity = qint32(CountText::read(row.quantity, CountText::kLargestCount).value);
        // Counts the quantity of every row, including those on an FBA channel whose message
        // carries no quantity.
        items = saturatingAdd(items, quantity);
        ++skucount;

        ListingFeedMessage message;
        // Numbered from 1 in row order, so the row at index 0 gets id 1 and the last id equals the
        // reported skucount.
        message.messageId = skucount;
        message.sku = cleanUpSKU(row.mSKU);
        message.operationType = QStringLiteral("UPDATE");
        message.productType = QStringLiteral("PRODUCT");
        message.requirements = QStringLiteral("LISTING_OFFER_ONLY");

        // The attributes are optional and must be created before they are filled. The reference
        // points into this message, which is written out at the end of the pass.
        ListingFeedAttributes& a = message.attributes.emplace();
        const QString& condition = conditions[index];
        a.condition_type = buildMarketplaceArray_mk(condition, mk);
        a.merchant_suggested_asin = buildMarketplaceArray_mk(row.productID, mk);

        ListingFulfillmentAvailability availability;
        availability.fulfillment_channel_code = channel;
        // On other channels both fields stay unset, and the availability names just the channel.
        if (merchantFulfilled) {
            availability.lead_time_to_ship_max_days = handlingDay;
            availability.quantity = quantity;
        }
        a.fulfillment_availability = QList<ListingFulfillmentAvailability>{availability};

        // A replenishment row loses its price only when the setting asks for it.
        // unreadableAmount() skips the same rows, so each amount read in here has passed that
        // check.
        if (!replenishment || !replenishmentNotSendPrice) {
            ListingPurchasableOffer offer;
            offer.currency = currency;
            float price = feedMoney(row.priceTotal);
            // Added before rounding: a price of 19.99 with a markup of 2.00 is sent as 21.99.
            if (!row.markup.isEmpty()) price += feedMoney(row.markup);
            offer.our_price = buildPriceArray(price);
            const float min = feedMoney(row.min);
            // Zero stands for no limit, so the field is left out; the same goes for the maximum.
            if (min > 0) offer.minimum_seller_allowed_price = buildPriceArray(min);
            const float max = feedMoney(row.max);
            if (max > 0) offer.maximum_seller_allowed_price = buildPriceArray(max);
            a.purchasable_offer = QList<ListingPurchasableOffer>{offer};
            a.list_price = buildListPrice_currency_mk(feedMoney(row.listprice), currency, mk);
        }

        if (!replenishment) {
            if (!row.taxCode.isEmpty()) a.product_tax_code = buildMarketplaceArray_mk(row.taxCode, mk);
            float weight = row.weight;
            // Row weights are in pounds: 2 pounds become 0.907184 kilograms, which feedAmount()
            // sends as 0.91.
            if (isMetric(weightUnit)) weight = float(double(weight) * 0.453592);
            // Written as a negated comparison because every comparison with NaN is false; "weight
            // <= 0" would let NaN through.
            if (!(weight > 0)) weight = defaultWeight;  // also for a weight that is not a number
            a.item_weight = buildWeight_unit_mk(weight, weightUnit, mk);
        }

        // Tested on the mapped value, so "New", "NewItem" and an empty condition all drop the
        // note.
        if (condition != QLatin1String("new_new") && !row.note.isEmpty()) {
            a.condition_note = buildMarketplaceValueWithTagArray_tag_mk(row.note, languageTag, mk);
        }

        if (!replenishment) {
            a.batteries_required = noBatteries;
            a.batteries_included = noBatteries;
            a.supplier_declared_dg_hz_regulation = hazmatUnknown;
        }

        // A row with an FNSKU can be on the FBA channel even in a merchant-fulfilled call, so
        // having a template id is not enough by itself.
        if (merchantFulfilled && templateId) a.merchant_shipping_group = buildMarketplaceArray_mk(*templateId, mk);

        if (!row.countryoforigin.isEmpty()) {
            // The row holds a country name and the feed wants its code, so the map is searched by
            // value. A name that is not found is still sent, as "unknown"; a row without a name
            // sends that only in the EU and otherwise omits the attribute.
            QString code = QStringLiteral("unknown");
            for (auto it = countries.cbegin(); it != countries.cend(); ++it) {
                if (it.value().compare(row.countryoforigin, Qt::CaseInsensitive) == 0) {
                    code = it.key();
                    break;
                }
            }
            a.country_of_origin = buildMarketplaceArray_mk(code, mk);
        } else if (eu) {
            a.country_of_origin = buildMarketplaceArray_mk(QStringLiteral("unknown"), mk);
        }

        // The comma goes in front of every message but the first, which leaves none after the
        // last.
        if (index > 0) json += ',';
        FeedJsonWriter::append(json, message);
    }

    json += "]}";
    // Wraps the buffer without copying it, so json must neither change nor go out of scope until
    // the file is written.
    const QByteArray text = QByteArray::fromRawData(json.data(), qsizetype(json.size()));
    // Tested explicitly so that a disabled category also skips building the line.
    if (lcListingFeed().isInfoEnabled()) qCInfo(lcListingFeed).noquote() << jsonOutputLine(text);
    const QString writeError = writeFeedFile(path, text);

    // Set before the outcome of the write is looked at, so the counts are reported for a failed
    // write too.
    result.skucount = skucount;
    result.items = items;
    finish(result, writeError);
    return result;
}

// ---------------------------------------------------------------- the package-dimension feed

OVCreateListingFeedResult ListingFeedUtils::updateDimension_sku_asin_width_length_height_weight(
    const QString& path, const QString& sku, const QString& asin, float width, float length, float height,
    float weight) {
    OVCreateListingFeedResult result;
    // Selects the unit names only. The numbers are not converted, so the caller must pass them in
    // the matching unit.
    const bool eu = Utilities::isEU();
    const QString dimensionUnit = eu ? QStringLiteral("centimeters") : QStringLiteral("inches");
    const QString weightUnit = eu ? QStringLiteral("kilograms") : QStringLiteral("pounds");
    const QString mk = Utilities::getSelectedMarketPlaceID();

    ListingFeedMessage message;
    message.messageId = 1;
    message.sku = sku;
    message.operationType = QStringLiteral("PARTIAL_UPDATE");
    message.productType = QStringLiteral("PRODUCT");
    ListingFeedAttributes& a = message.attributes.emplace();
    a.merchant_suggested_asin = buildMarketplaceArray_mk(asin, mk);
    // The arguments are reordered here: this method takes width, length, height, while the helper
    // wants height first.
    a.item_package_dimensions = buildPackageDimension_width_length_unit(height, width, length, dimensionUnit);
    a.item_package_weight = buildWeight_unit_mk(weight, weightUnit, mk);

    JsonListingFeed feed;
    feed.header = feedHeader();
    // Moves the message away, so the attribute reference above must not be used after this line.
    feed.messages.append(std::move(message));

    const QString writeError = writeFeedFile(path, FeedJsonWriter::toJsonText(feed));
    result.skucount = 1;
    finish(result, writeError);
    return result;
}
