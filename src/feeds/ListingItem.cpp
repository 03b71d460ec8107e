/*
 * Maps the JSON of a listings search to records and back, and derives plain values from one
 * listing. Reading a listing first repairs its attributes object, so that one bad attribute cannot
 * make the whole listing fail, and then hands the result to the generic model reader. The two
 * small codecs serve the records nested inside it, and name the failing key when a nested value
 * does not read. The derived values look at the first summary or the first stock entry and fall
 * back to an empty text, zero or "New" when it is missing.
 */
#include "feeds/ListingItem.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

// ---- codecs of the catalog's records

bool JsonCodec<ValueWithUnit>::read(const QJsonValue& v, ValueWithUnit& out, JsonReadError& e) {
    if (!v.isObject()) return e.fail("is not an object");
    const QJsonObject o = v.toObject();
    // Reset first, so that a reused target does not keep the unit of an earlier record when this
    // one has none.
    out = ValueWithUnit{};
    const QJsonValue value = o.value(QLatin1StringView("value"));
    // A key that is absent and one set to null are treated alike: the default stays and the read
    // goes on.
    if (!value.isUndefined() && !value.isNull()) {
        float number = 0;
        if (!JsonCodec<float>::read(value, number, e)) {
            JsonDetail::nameFailure(e, "value", QStringLiteral("ValueWithUnit"));
            return false;
        }
        out.value = number;
    }
    const QJsonValue unit = o.value(QLatin1StringView("unit"));
    if (!unit.isUndefined() && !unit.isNull()) {
        if (!JsonCodec<QString>::read(unit, out.unit, e)) {
            JsonDetail::nameFailure(e, "unit", QStringLiteral("ValueWithUnit"));
            return false;
        }
    }
    return true;
}

QJsonValue JsonCodec<ValueWithUnit>::write(const ValueWithUnit& value) {
    QJsonObject o{{QStringLiteral("value"), JsonCodec<float>::write(value.value)}};
    // The test is for null, not empty: a missing unit stays missing after a round trip, while an
    // empty but present one is written as "".
    if (!value.unit.isNull()) o.insert(QStringLiteral("unit"), value.unit);
    return o;
}

bool JsonCodec<ItemImage>::read(const QJsonValue& v, ItemImage& out, JsonReadError& e) {
    if (!v.isObject()) return e.fail("is not an object");
    const QJsonObject o = v.toObject();
    out = ItemImage{};
    // Both keys are optional texts handled the same way, so each is paired with the member it
    // fills; adding a text key means adding a pair here.
    for (auto [key, target] : {std::pair{"link", &out.link}, std::pair{"variant", &out.variant}}) {
        const QJsonValue value = o.value(QLatin1StringView(key));
        if (value.isUndefined() || value.isNull()) continue;
        if (!JsonCodec<QString>::read(value, *target, e)) {
            JsonDetail::nameFailure(e, key, QStringLiteral("ItemImage"));
            return false;
        }
    }
    return true;
}

QJsonValue JsonCodec<ItemImage>::write(const ItemImage& value) {
    QJsonObject o;
    if (!value.link.isNull()) o.insert(QStringLiteral("link"), value.link);
    if (!value.variant.isNull()) o.insert(QStringLiteral("variant"), value.variant);
    return o;
}

// ---- a listing

bool JsonCodec<ListingItem>::read(const QJsonValue& v, ListingItem& out, JsonReadError& e) {
    if (!v.isObject()) return e.fail("is not an object");
    QJsonObject o = v.toObject();
    // Only an attributes value that is an object is repaired; anything else goes to the model
    // reader as it came.
    const QJsonValue attributes = o.value(QLatin1StringView("attributes"));
    if (attributes.isObject()) {
        // Each attribute stands on its own: a listing without a weight keeps
        // its condition note and the other way round. A missing attribute, or
        // one of the wrong shape, reads as an empty list.
        static const QLatin1StringView keys[] = {QLatin1StringView("item_weight"),
                                                 QLatin1StringView("condition_note")};
        QJsonObject a = attributes.toObject();
        for (const QLatin1StringView key : keys) {
            // Both keys are required by the model, so a missing one gets an empty array before the
            // trial reads below; otherwise its absence alone would make them fail.
            if (!a.contains(key)) a.insert(key, QJsonArray());
        }
        // Looks for a single culprit by trial. With a bad condition_note and a good item_weight,
        // emptying the weight does not help and is dropped; emptying the note does, and the weight
        // survives.
        for (const QLatin1StringView key : keys) {
            if (JsonMapper::read<ItemAttributes_ListingItem>(QJsonValue(a))) break;
            QJsonObject without = a;
            without.insert(key, QJsonArray());
            if (JsonMapper::read<ItemAttributes_ListingItem>(QJsonValue(without))) a = without;
        }
        // Still not mapping means that emptying either key alone was not enough, so both are
        // emptied.
        if (!JsonMapper::read<ItemAttributes_ListingItem>(QJsonValue(a))) {
            for (const QLatin1StringView key : keys) a.insert(key, QJsonArray());
        }
        o.insert(QLatin1StringView("attributes"), a);
    }
    return JsonModel<ListingItem>::readInto(o, out, e);
}

std::optional<ValueWithUnit> ItemAttributes_ListingItem::first_item_weight() const {
    if (item_weight.isEmpty()) return std::nullopt;
    return item_weight.first();
}

std::optional<ItemSummaryByMarketplace_Listing> ListingItem::firstSummary() const {
    if (!summaries || summaries->isEmpty()) return std::nullopt;
    return summaries->first();
}

QString ListingItem::asin() const {
    const auto summary = firstSummary();
    return summary && summary->asin ? *summary->asin : QString();
}

QString ListingItem::fnsku() const {
    const auto summary = firstSummary();
    return summary && summary->fnSku ? *summary->fnSku : QString();
}

QString ListingItem::conditionNote() const {
    if (!attributes || attributes->condition_note.isEmpty()) return QString();
    return attributes->condition_note.first().value.value_or(QString());
}

QString ListingItem::conditionName(const QString& conditionType) {
    static const struct {
        const char* code;
        const char* name;
    } table[] = {
        {"refurbished_refurbished", "Refurbished"},
        {"used_like_new", "UsedLikeNew"},
        {"used_very_good", "UsedVeryGood"},
        {"used_good", "UsedGood"},
        {"used_acceptable", "UsedAcceptable"},
        {"collectible_like_new", "CollectibleLikeNew"},
        {"collectible_very_good", "CollectibleVeryGood"},
        {"collectible_good", "CollectibleGood"},
        {"collectible_acceptable", "CollectibleAcceptable"},
    };
    // The comparison is exact, letter case included: "used_good" gives "UsedGood", while
    // "Used_Good" falls through to "New".
    for (const auto& row : table) {
        if (conditionType == QLatin1StringView(row.code)) return QString::fromLatin1(row.name);
    }
    // new_new, new_open_box, new_oem, no code and codes the program does not know
    return QStringLiteral("New");
}

QString ListingItem::conditionType() const {
    const auto summary = firstSummary();
    return conditionName(summary && summary->conditionType ? *summary->conditionType : QString());
}

qint64 ListingItem::quantity() const {
    if (!fulfillmentAvailability || fulfillmentAvailability->isEmpty()) return 0;
    const std::optional<double>& q = fulfillmentAvailability->first().quantity;
    // NaN and the infinities count as no stock. NaN would pass both range checks below and reach
    // the cast, whose result is then undefined.
    if (!q || !std::isfinite(*q)) return 0;
    // The whole part, clamped to the integer range.
    if (*q >= double(std::numeric_limits<qint64>::max())) return std::numeric_limits<qint64>::max();
    // The lowest qint64 is exact as a double, but the highest rounds up to 2^63, one too many;
    // that is why the check above uses >= and not >. In between the cast cuts toward zero: 12.7
    // gives 12.
    if (*q <= double(std::numeric_limits<qint64>::min())) return std::numeric_limits<qint64>::min();
    return qint64(*q);
}

bool ListingItem::isFBA() const {
    if (!fulfillmentAvailability || fulfillmentAvailability->isEmpty()) return false;
    const std::optional<QString>& code = fulfillmentAvailability->first().fulfillmentChannelCode;
    if (code && code->startsWith(QLatin1StringView("AMAZON_"))) return true;
    // A first channel of another kind, such as "DEFAULT", does not settle it: an FNSKU in the
    // first summary still makes the listing FBA.
    return !fnsku().isEmpty();
}

int ListingItem::errorCount() const {
    if (!issues) return 0;
    int count = 0;
    for (const ItemIssue& issue : *issues) {
        if (issue.severity.compare(QLatin1StringView("error"), Qt::CaseInsensitive) != 0) continue;
        // One price category is enough to leave the issue out, even beside others. An "ERROR" with
        // INVALID_PRICE, an "error" without it and a "WARNING" count as 1.
        if (issue.categories.contains(QStringLiteral("INVALID_PRICE"))) continue;
        ++count;
    }
    return count;
}

QString SearchListingsItemsResults::nextToken() const {
    return pagination && pagination->nextToken ? *pagination->nextToken : QString();
}
