// Lowest prices from offers replies, and the list price by mode and backup mode.
#include "catalog/ProcessOffers.h"

#include "app/NSStringExtras.h"

#include <QHash>

#include <array>

namespace {

// The field takes the candidate only when it is strictly lower.
void takeLower(float& field, float candidate) {
    // An equal candidate changes nothing, nor does NaN, since it compares false.
    if (candidate < field) field = candidate;
}

bool equalsIgnoringCase(const QString& text, QLatin1StringView word) {
    return text.compare(word, Qt::CaseInsensitive) == 0;
}

// The nine prices of a record, in declaration order.
std::array<float*, 9> prices(PriceValues& v) {
    // The pointers lead into v itself, so the array must not outlive the record. ProcessPrices
    // pairs two such arrays by index, and ProcessPrice clears kUnseen through them, so a price
    // missing from this list would be neither merged nor cleared.
    return {&v.lowUsedMFPrice,  &v.lowUsedFBAPrice, &v.lowUsed_All,       &v.lowNewMFPrice, &v.lowNewFBAPrice,
            &v.lowNew_All,      &v.lowNewBuyBoxPrice, &v.lowUsedBuyBoxPrice, &v.allLowest};
}

// Ties a mode name to the record member it reads, so that competitorField can pick a price without
// a branch per mode.
struct ModeField {
    const char* name;
    float PriceValues::*field;
};
// The names must match the display texts in modeCodes to the letter, because competitorField
// compares exactly. "Default Price", "MF Fee Preview" and "Sales Rank" have no row here, as no
// record member stands for them.
constexpr ModeField kModeFields[] = {
    {"USED - Lowest MF", &PriceValues::lowUsedMFPrice},     {"USED - Lowest FBA", &PriceValues::lowUsedFBAPrice},
    {"USED - Buy Box", &PriceValues::lowUsedBuyBoxPrice},   {"USED - Lowest All", &PriceValues::lowUsed_All},
    {"NEW - Lowest MF", &PriceValues::lowNewMFPrice},       {"NEW - Lowest FBA", &PriceValues::lowNewFBAPrice},
    {"NEW - Buy Box", &PriceValues::lowNewBuyBoxPrice},     {"NEW - Lowest All", &PriceValues::lowNew_All},
    {"ALL - Lowest", &PriceValues::allLowest},
};

// Stored texts (any of the first ones) and what each way gives.
struct ModeCode {
    std::vector<const char*> texts;
    const char* display;
    const char* code;
};
// The table is built on the first call and lives until the program ends, which is what lets
// findModeCode return pointers into it. For example, "Low Used MF Price" decodes to "USED - Lowest
// MF" and encodes to "MATCH_PRICE_LOW_USED_MF".
const std::vector<ModeCode>& modeCodes() {
    static const std::vector<ModeCode> table = {
        {{"Default Price", "MATCH_PRICE_DEFAULT"}, "Default Price", "MATCH_PRICE_DEFAULT"},
        {{"Low Used MF Price", "MATCH_PRICE_LOW_USED_MF"}, "USED - Lowest MF", "MATCH_PRICE_LOW_USED_MF"},
        {{"Low Used FBA Price", "MATCH_PRICE_LOW_USED_FBA"}, "USED - Lowest FBA", "MATCH_PRICE_LOW_USED_FBA"},
        {{"Low Used Buybox Price", "Used Buybox Price", "MATCH_PRICE_LOW_USED_BUYBOX"}, "USED - Buy Box",
         "MATCH_PRICE_LOW_USED_BUYBOX"},
        {{"USED - Lowest All", "MATCH_PRICE_LOW_USED_ALL"}, "USED - Lowest All", "MATCH_PRICE_LOW_USED_ALL"},
        {{"Low New MF Price", "MATCH_PRICE_LOW_NEW_MF"}, "NEW - Lowest MF", "MATCH_PRICE_LOW_NEW_MF"},
        {{"Low New FBA Price", "MATCH_PRICE_LOW_NEW_FBA"}, "NEW - Lowest FBA", "MATCH_PRICE_LOW_NEW_FBA"},
        {{"Low New Buybox Price", "New Buybox Price", "MATCH_PRICE_LOW_NEW_BUYBOX"}, "NEW - Buy Box",
         "MATCH_PRICE_LOW_NEW_BUYBOX"},
        {{"NEW - Lowest All", "MATCH_PRICE_LOW_NEW_ALL"}, "NEW - Lowest All", "MATCH_PRICE_LOW_NEW_ALL"},
        {{"ALL - Lowest", "MATCH_PRICE_ALL"}, "ALL - Lowest", "MATCH_PRICE_ALL"},
        {{"MF Fee Preview", "EXTENDED_DATA_FEE"}, "MF Fee Preview", "EXTENDED_DATA_FEE"},
        {{"Sales Rank", "EXTENDED_DATA_SALE_RANK"}, "Sales Rank", "EXTENDED_DATA_SALE_RANK"},
    };
    return table;
}

// The comparison is exact, including case. Null means an unknown text, which both callers then
// pass through unchanged.
const ModeCode* findModeCode(const QString& text) {
    for (const ModeCode& row : modeCodes()) {
        for (const char* candidate : row.texts) {
            if (text == QLatin1StringView(candidate)) return &row;
        }
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- lowest prices

PriceValues ProcessOffers::ProcessPrice(const ItemOffersResponse& reply) {
    // The fields work as running minimums over the offers and then the summary. New offers at
    // 12.50 by Amazon and 11.00 by the merchant give lowNewFBAPrice 12.50, lowNewMFPrice 11.00,
    // and 11.00 for both lowNew_All and allLowest.
    PriceValues v = PriceValues::InitWithDefaults();
    if (reply.body && reply.body->payload) {
        const GetOffersResult& payload = *reply.body->payload;
        v.ASIN = QStringLiteral("");
        if (!payload.ASIN.isNull()) v.ASIN = payload.ASIN;

        if (payload.Offers) {
            for (const OfferDetail& offer : *payload.Offers) {
                const float p = offer.LandedPrice();
                // Whatever is not "new" counts as used here, an empty subcondition included.
                const bool isNew = equalsIgnoringCase(offer.SubCondition, QLatin1StringView("new"));
                takeLower(v.allLowest, p);
                takeLower(isNew ? v.lowNew_All : v.lowUsed_All, p);
                if (isNew) {
                    takeLower(offer.IsFulfilledByAmazon ? v.lowNewFBAPrice : v.lowNewMFPrice, p);
                } else {
                    takeLower(offer.IsFulfilledByAmazon ? v.lowUsedFBAPrice : v.lowUsedMFPrice, p);
                }
            }
        }

        // Summary prices compete in the same fields as the offers above, so the lower of the two
        // sources stays, whichever was read first.
        if (payload.Summary) {
            if (payload.Summary->LowestPrices) {
                for (const LowestPriceType& entry : *payload.Summary->LowestPrices) {
                    if (!entry.LandedPrice) continue;
                    const float p = entry.LandedPrice->Amount;
                    const bool isNew = equalsIgnoringCase(entry.condition, QLatin1StringView("new"));
                    const bool byAmazon = equalsIgnoringCase(entry.fulfillmentChannel, QLatin1StringView("amazon"));
                    takeLower(v.allLowest, p);
                    takeLower(isNew ? v.lowNew_All : v.lowUsed_All, p);
                    if (isNew) {
                        takeLower(byAmazon ? v.lowNewFBAPrice : v.lowNewMFPrice, p);
                    } else {
                        takeLower(byAmazon ? v.lowUsedFBAPrice : v.lowUsedMFPrice, p);
                    }
                }
            }
            // Buy box prices go only into their own two fields and leave allLowest and the other
            // minimums alone. A condition other than used or new is passed over, unlike above,
            // where it would count as used.
            if (payload.Summary->BuyBoxPrices) {
                for (const BuyBoxPriceType& entry : *payload.Summary->BuyBoxPrices) {
                    if (!entry.LandedPrice) continue;
                    const float p = entry.LandedPrice->Amount;
                    if (equalsIgnoringCase(entry.condition, QLatin1StringView("used"))) {
                        takeLower(v.lowUsedBuyBoxPrice, p);
                    } else if (equalsIgnoringCase(entry.condition, QLatin1StringView("new"))) {
                        takeLower(v.lowNewBuyBoxPrice, p);
                    }
                }
            }
        }
    }
    // This must come after the last takeLower: a field cleared to 0 earlier could not be undercut
    // by a real price. From here on 0 means no price, which the merge in ProcessPrices and
    // IsPriceValid rely on.
    for (float* price : prices(v)) {
        if (*price == PriceValues::kUnseen) *price = 0.0f;
    }
    return v;
}

// Several replies for one ASIN become one record, at the position of the first of them. An absent
// list gives an empty result.
QList<PriceValues> ProcessOffers::ProcessPrices(const std::optional<QList<ItemOffersResponse>>& responses) {
    QList<PriceValues> records;
    if (!responses) return records;
    QHash<QString, qsizetype> byAsin;
    for (const ItemOffersResponse& reply : *responses) {
        PriceValues r = ProcessPrice(reply);
        const auto found = byAsin.constFind(r.ASIN);
        if (found == byAsin.cend()) {
            // The size before the append is the index the new record will get, and the key must be
            // copied before r is moved from. The hash keeps an index, not a pointer, because a
            // growing list may move its elements.
            byAsin.insert(r.ASIN, records.size());
            records.append(std::move(r));
            continue;
        }
        PriceValues& e = records[*found];
        const auto from = prices(r);
        const auto into = prices(e);
        for (size_t i = 0; i < into.size(); ++i) {
            const float candidate = *from[i];
            // Plain takeLower would not do here, since 0 now means no price. With 0 stored, a
            // candidate of 9.99 is taken; with 9.99 stored, 8.50 replaces it and 0 is ignored.
            if (candidate > 0 && (*into[i] <= 0 || candidate < *into[i])) *into[i] = candidate;
        }
    }
    return records;
}

// ---------------------------------------------------------------- price by mode

bool ProcessOffers::IsPriceValid(float price) { return price > 0 && price != PriceValues::kUnseen; }

// Expects the decoded display name; a stored code such as "MATCH_PRICE_LOW_NEW_MF" gives false.
// "ALL - Lowest" answers true here and in isUsedPrices, so the two are not opposites.
bool ProcessOffers::isNewPrices(const QString& mode) {
    for (const char* name : {"NEW - Lowest All", "NEW - Buy Box", "NEW - Lowest FBA", "NEW - Lowest MF", "ALL - Lowest"}) {
        if (mode == QLatin1StringView(name)) return true;
    }
    return false;
}

bool ProcessOffers::isUsedPrices(const QString& mode) {
    for (const char* name :
         {"USED - Lowest All", "USED - Buy Box", "USED - Lowest FBA", "USED - Lowest MF", "ALL - Lowest"}) {
        if (mode == QLatin1StringView(name)) return true;
    }
    return false;
}

// An empty text counts as "Default Price", and a text without a row comes back as it is.
QString ProcessOffers::decodePriceMode(const QString& stored) {
    const QString text = stored.isEmpty() ? QStringLiteral("Default Price") : stored;
    const ModeCode* row = findModeCode(text);
    return row ? QString::fromLatin1(row->display) : text;
}

QString ProcessOffers::encodePriceMode(const QString& name) {
    const QString text = name.isEmpty() ? QStringLiteral("Default Price") : name;
    const ModeCode* row = findModeCode(text);
    return row ? QString::fromLatin1(row->code) : text;
}

// Gives a null member pointer for a name outside kModeFields, so the result has to be tested
// before it is applied to a record.
ProcessOffers::PriceField ProcessOffers::competitorField(const QString& mode) {
    for (const ModeField& m : kModeFields) {
        if (mode == QLatin1StringView(m.name)) return m.field;
    }
    return nullptr;
}

float ProcessOffers::CalculateSourcePrice_mode(const PriceValues* record, const PriceMode& mode) {
    // For the default mode the value is the price itself, so no record is needed and this test has
    // to stand before the null check. In the other modes the value is an adjustment, applied later
    // by matchMyPrice_pricemode.
    if (mode.pricemode == QLatin1StringView("Default Price")) return IsPriceValid(mode.value) ? mode.value : 0.0f;
    if (!record) return 0.0f;
    const PriceField field = competitorField(mode.pricemode);
    if (!field) return 0.0f;
    const float price = record->*field;
    return IsPriceValid(price) ? price : 0.0f;
}

float ProcessOffers::matchMyPrice_pricemode(float price, const PriceMode* mode) {
    // The default mode leaves here because its value already is the price; going on would count it
    // a second time.
    if (!mode || mode->pricemode.isEmpty() || mode->pricemode == QLatin1StringView("Default Price")) return price;
    const float v = mode->value;
    if (v == 0.0f) return price;
    if (mode->by == 0) {
        const float sum = price + v;
        // A fixed amount that would take the price to 0 or below is ignored: 20 with -25 stays 20.
        // Unlike the percentage below, the sum is not rounded.
        return sum <= 0.0f ? price : sum;
    }
    // The percentage is worked out in double and rounded to two decimals: 19.99 with 10 gives
    // about 21.989 and so 21.99.
    const float q = float(double(price) * (1.0 + double(v) / 100.0));
    const float rounded = float(Numbers::roundHalfAwayFromZero(double(q), 2));
    // A percentage that takes the price below 0 leaves no price.
    return rounded < 0.0f ? 0.0f : rounded;
}

float ProcessOffers::CalculatePrice_mode_backup(const PriceValues* record, const PriceMode& mode,
                                                const PriceMode* backup) {
    float source = CalculateSourcePrice_mode(record, mode);
    // The test is on the source price, not on the adjusted one: a percentage that brings the
    // result down to 0 still returns here, and the backup is not tried.
    if (source > 0) return matchMyPrice_pricemode(source, &mode);
    if (backup) {
        source = CalculateSourcePrice_mode(record, *backup);
        // The backup's own adjustment applies, not the first mode's. If the first mode finds no
        // price and the backup is "Default Price" with value 15, the result is 15.
        if (source > 0) return matchMyPrice_pricemode(source, backup);
    }
    return 0.0f;
}
