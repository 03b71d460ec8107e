/*
 * Turns the JSON replies of the single and the batch offers call into records. Both paths end in
 * GetOffersResult::initFromDictionary, which takes the object holding "payload" and fills
 * identity, summary and offers from it. The batch walk first sorts its entries into responses or
 * failures, so that a refused request is not mistaken for an item without offers. Throttled
 * failures can be asked again: throttledRequests names them and takeRetry merges the second reply
 * into the first. Missing or wrongly typed values leave defaults instead of stopping the walk.
 */
#include "catalog/GetOffersResult.h"

#include "spapi/SPAPIClient.h"
#include "spapi/SPAPIUtils.h"
#include "spapi/json/JsonWalk.h"

#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Lookups by Latin-1 key straight on the object: a whole reply holds
// hundreds of offers, and each lookup through a temporary QString key
// would cost an allocation.
QJsonValue at(const QJsonObject& object, const char* key) { return object.value(QLatin1StringView(key)); }

// A number, an object or a missing key gives an empty string, so callers cannot tell these cases
// apart by the result.
QString stringAt(const QJsonObject& object, const char* key) {
    const QJsonValue value = at(object, key);
    return value.isString() ? value.toString() : QString();
}

// JSON null counts as absent, so a null key leaves the field at its default.
bool has(const QJsonObject& object, const char* key) {
    const QJsonValue value = at(object, key);
    return !value.isUndefined() && !value.isNull();
}

// Only a JSON true counts; the text "true" or the number 1 reads as false.
bool flag(const QJsonObject& object, const char* key) {
    const QJsonValue value = at(object, key);
    return value.isBool() && value.toBool();
}

// A money record when the key holds an object.
std::optional<MoneyType> moneyAt(const QJsonObject& object, const char* key) {
    const QJsonValue value = at(object, key);
    if (!value.isObject()) return std::nullopt;
    return MoneyType::fromObject(value.toObject());
}

// A count of offers: a whole number clamped into 0 to 2^31 - 1 (a count the
// marketplace cannot mean, a fraction or a text read as 0 or the nearest
// bound), so that no sum of counts can overflow.
qint64 offerCount(const QJsonValue& value) {
    constexpr qint64 kMaxCount = std::numeric_limits<qint32>::max();
    if (const std::optional<qint64> whole = JsonWalk::integer(value)) return std::clamp<qint64>(*whole, 0, kMaxCount);
    // A value that is no number becomes 0 here. The range checks must precede the final cast,
    // since casting a double outside the range of qint64 is undefined. What passes them is cut
    // toward zero, 2.7 to 2.
    const double d = value.toDouble();
    if (!std::isfinite(d) || d <= 0) return 0;
    if (d >= double(kMaxCount)) return kMaxCount;
    return qint64(d);
}

// A list part: one record per element of a list, one for a single value;
// absent when the key is missing.
template <class T, class Read>
std::optional<QList<T>> listPart(const QJsonObject& object, const char* key, Read read) {
    if (!has(object, key)) return std::nullopt;
    QList<T> list;
    const QJsonArray elements = JsonWalk::listOrSingle(at(object, key));
    list.reserve(elements.size());
    // An element that is no object turns into an empty one, so it still yields a record, filled
    // with defaults, and the list keeps its length.
    for (const QJsonValue& element : elements) list.append(read(element.toObject()));
    return list;
}

}  // namespace

// An offer with neither amount gives 0, which this value alone does not set apart from a free one.
// A listing of 10.00 with shipping of 4.50 gives 14.50.
float OfferDetail::LandedPrice() const {
    float price = ListingPrice ? ListingPrice->Amount : 0.0f;
    if (Shipping) price += Shipping->Amount;
    return price;
}

// A missing payload and an empty one both give a result with empty fields; callers that must tell
// them apart check for the payload themselves, as the batch walk does.
GetOffersResult GetOffersResult::initFromDictionary(const QJsonObject& object) {
    GetOffersResult result;
    const std::optional<QJsonObject> payload = JsonWalk::object(object, QLatin1StringView("payload"));
    if (!payload) return result;
    result.parseGeneral(*payload);
    result.ParseSummary(*payload);
    result.parseOffers(*payload);
    return result;
}

void GetOffersResult::parseGeneral(const QJsonObject& payload) {
    if (has(payload, "ASIN")) {
        ASIN = stringAt(payload, "ASIN");
        // An eight-character value gets two zeros in front. GetItemOffersBatchResponse::answers
        // compares this padded form, so a request has to carry the full ten characters to match.
        if (ASIN.size() < 10) ASIN.prepend(QString(10 - ASIN.size(), QLatin1Char('0')));
    }
    if (has(payload, "SKU")) SKU = stringAt(payload, "SKU");
    if (has(payload, "ItemCondition")) ItemCondition = stringAt(payload, "ItemCondition");
    if (has(payload, "status")) status = stringAt(payload, "status");
}

void GetOffersResult::ParseSummary(const QJsonObject& payload) {
    // When "Summary" is a list, its first element alone is read. Without one, Summary stays
    // nullopt rather than a record of zeros.
    const std::optional<QJsonValue> value = JsonWalk::firstOfListOrSingle(payload, QLatin1StringView("Summary"));
    if (!value) return;
    const QJsonObject summary = value->toObject();
    OfferSummary offerSummary;
    parseListPrice_offerSummary(summary, offerSummary);
    parseTotalOfferCount_offerSummary(summary, offerSummary);
    parseLowestPrices_offerSummary(summary, offerSummary);
    parseBuyBoxPrices_offerSummary(summary, offerSummary);
    parseNumberOfOffers_offerSummary(summary, offerSummary);
    Summary = std::move(offerSummary);
}

void GetOffersResult::parseListPrice_offerSummary(const QJsonObject& summary, OfferSummary& offerSummary) {
    const std::optional<QJsonValue> value = JsonWalk::firstOfListOrSingle(summary, QLatin1StringView("ListPrice"));
    if (value && value->isObject()) offerSummary.ListPrice = MoneyType::fromObject(value->toObject());
}

// A missing key leaves the count at 0, the same as a reported zero.
void GetOffersResult::parseTotalOfferCount_offerSummary(const QJsonObject& summary, OfferSummary& offerSummary) {
    if (!has(summary, "TotalOfferCount")) return;
    offerSummary.TotalOfferCount = offerCount(summary.value(QLatin1StringView("TotalOfferCount")));
}

void GetOffersResult::parseLowestPrices_offerSummary(const QJsonObject& summary, OfferSummary& offerSummary) {
    offerSummary.LowestPrices = listPart<LowestPriceType>(summary, "LowestPrices", [](const QJsonObject& o) {
        LowestPriceType entry;
        entry.condition = stringAt(o, "condition");
        entry.fulfillmentChannel = stringAt(o, "fulfillmentChannel");
        entry.LandedPrice = moneyAt(o, "LandedPrice");
        entry.ListingPrice = moneyAt(o, "ListingPrice");
        entry.Shipping = moneyAt(o, "Shipping");
        return entry;
    });
}

void GetOffersResult::parseBuyBoxPrices_offerSummary(const QJsonObject& summary, OfferSummary& offerSummary) {
    offerSummary.BuyBoxPrices = listPart<BuyBoxPriceType>(summary, "BuyBoxPrices", [](const QJsonObject& o) {
        BuyBoxPriceType entry;
        entry.condition = stringAt(o, "condition");
        entry.LandedPrice = moneyAt(o, "LandedPrice");
        entry.ListingPrice = moneyAt(o, "ListingPrice");
        entry.Shipping = moneyAt(o, "Shipping");
        return entry;
    });
}

void GetOffersResult::parseNumberOfOffers_offerSummary(const QJsonObject& summary, OfferSummary& offerSummary) {
    // Each count passes through offerCount, so adding up the entries in 64 bits stays within
    // range.
    offerSummary.NumberOfOffers = listPart<OfferCountType>(summary, "NumberOfOffers", [](const QJsonObject& o) {
        OfferCountType entry;
        entry.condition = stringAt(o, "condition");
        entry.fulfillmentChannel = stringAt(o, "fulfillmentChannel");
        entry.OfferCount = offerCount(o.value(QLatin1StringView("OfferCount")));
        return entry;
    });
}

void GetOffersResult::parseOffers(const QJsonObject& payload) {
    // JSON keys are case-sensitive: the seller comes under "SellerId" although the member starts
    // in lower case.
    Offers = listPart<OfferDetail>(payload, "Offers", [](const QJsonObject& o) {
        OfferDetail offer;
        offer.SubCondition = stringAt(o, "SubCondition");
        offer.sellerId = stringAt(o, "SellerId");
        offer.IsFulfilledByAmazon = flag(o, "IsFulfilledByAmazon");
        offer.IsBuyBoxWinner = flag(o, "IsBuyBoxWinner");
        offer.IsFeaturedMerchant = flag(o, "IsFeaturedMerchant");
        offer.Shipping = moneyAt(o, "Shipping");
        offer.ListingPrice = moneyAt(o, "ListingPrice");
        return offer;
    });
}

// ---------------------------------------------------------------- batch reply

GetItemOffersBatchResponse GetItemOffersBatchResponse::initFromDictionary(const QJsonObject& object) {
    GetItemOffersBatchResponse response;
    const QJsonValue value = object.value(QLatin1StringView("responses"));
    // Without the key, responses stays nullopt; once process has run it holds a list, even an
    // empty one when no entry succeeded.
    if (value.isUndefined() || value.isNull()) return response;
    response.process(value);
    return response;
}

// Replaces responses with the entries that succeeded but appends to failures, so it is meant to
// run on a fresh object.
void GetItemOffersBatchResponse::process(const QJsonValue& responsesValue) {
    QList<ItemOffersResponse> list;
    for (const QJsonValue& value : JsonWalk::listOrSingle(responsesValue)) {
        // Each entry has its own outcome: a batch that went through may hold
        // requests that did not.
        const QJsonObject entry = value.toObject();
        const std::optional<QJsonObject> body = JsonWalk::object(entry, QLatin1StringView("body"));
        const std::optional<QJsonObject> statusLine = JsonWalk::object(entry, QLatin1StringView("status"));
        // An entry without a status code gets 0, which is not held against it: the checks on its
        // errors and payload then decide. A code of 429 fails, 200 passes.
        const int status =
            statusLine ? int(JsonWalk::integer(*statusLine, QLatin1StringView("statusCode")).value_or(0)) : 0;
        const bool failedStatus = status != 0 && (status < 200 || status > 299);
        const std::optional<QJsonArray> errors =
            body ? JsonWalk::array(*body, QLatin1StringView("errors")) : std::nullopt;
        // An empty "errors" list is no failure.
        const bool hasErrors = errors && !errors->isEmpty();
        const std::optional<QJsonObject> payload = body ? JsonWalk::object(*body, QLatin1StringView("payload")) : std::nullopt;
        const bool hasPayload = payload.has_value();
        // A payload whose own status is a failure is no answer either.
        const QString payloadStatus = payload ? stringAt(*payload, "status") : QString();
        const bool failedPayload = GetOffersResult::failedStatus(payloadStatus);
        if (!failedStatus && !hasErrors && hasPayload && !failedPayload) {
            ItemOffersResponse item;
            // The whole body is passed, not the payload, because initFromDictionary looks up
            // "payload" itself.
            item.body = GetOffersResponse{GetOffersResult::initFromDictionary(*body), QStringLiteral("")};
            list.append(std::move(item));
            continue;
        }
        ItemOffersFailure failure;
        // The echoed request is what ties a failure to its caller. Without an ASIN here the
        // failure cannot be asked again by throttledRequests.
        if (const std::optional<QJsonObject> request = JsonWalk::object(entry, QLatin1StringView("request"))) {
            failure.request.asin = stringAt(*request, "Asin");
            failure.request.condition = stringAt(*request, "ItemCondition");
        }
        failure.status = status;
        // The error helpers take raw bytes, so the parsed body is written back to compact JSON;
        // without a body they get an empty array.
        const QByteArray bodyBytes = body ? QJsonDocument(*body).toJson(QJsonDocument::Compact) : QByteArray();
        // The most telling source comes first: the entry's status, then its errors, then the
        // payload's status. An entry with status 200 and a payload status of "ClientError" reaches
        // the third branch.
        if (failedStatus) {
            failure.error = SPAPIUtils::errorTextOfReply(status, bodyBytes);
        } else if (hasErrors) {
            failure.error = SPAPIUtils::createError(bodyBytes);
        } else if (failedPayload) {
            failure.error = QStringLiteral("ERROR: The marketplace could not give the offers (") + payloadStatus +
                            QLatin1Char(')');
        }
        // An answer without offers and without a word of why is no answer.
        if (failure.error.isEmpty()) failure.error = SPAPIClient::unreadableReplyText();
        failures.append(std::move(failure));
    }
    responses = std::move(list);
}

namespace {
bool sameCondition(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
}  // namespace

// Tests identity, not content: an entry with an empty offer list still counts as an answer. The
// ASIN must match exactly.
bool GetItemOffersBatchResponse::answers(const ItemOfferRequest& request) const {
    if (!responses) return false;
    return std::any_of(responses->cbegin(), responses->cend(), [&](const ItemOffersResponse& entry) {
        if (!entry.body || !entry.body->payload) return false;
        const GetOffersResult& payload = *entry.body->payload;
        return payload.ASIN == request.asin &&
               (payload.ItemCondition.isEmpty() || sameCondition(payload.ItemCondition, request.condition));
    });
}

// A failure naming the same condition wins at once; otherwise the first one naming no condition is
// returned. For "New", a failure for "Used" is passed over. The pointer leads into failures and is
// valid only until that list changes.
const ItemOffersFailure* GetItemOffersBatchResponse::failureOf(const ItemOfferRequest& request) const {
    const ItemOffersFailure* ofAsin = nullptr;
    for (const ItemOffersFailure& failure : failures) {
        if (failure.request.asin != request.asin) continue;
        if (sameCondition(failure.request.condition, request.condition)) return &failure;
        if (!ofAsin && failure.request.condition.isEmpty()) ofAsin = &failure;
    }
    return ofAsin;
}

// Duplicates are found by exact comparison, so "New" and "new" count as two requests.
QList<ItemOfferRequest> GetItemOffersBatchResponse::throttledRequests() const {
    QList<ItemOfferRequest> asked;
    for (const ItemOffersFailure& failure : failures) {
        // A throttled entry that does not say what it asked cannot be asked again.
        if (!failure.throttled() || failure.request.asin.isEmpty() || asked.contains(failure.request)) continue;
        asked.append(failure.request);
    }
    return asked;
}

void GetItemOffersBatchResponse::takeRetry(const QList<ItemOfferRequest>& asked,
                                           const GetItemOffersBatchResponse& again, int againStatus) {
    // The old entries must go before the new ones are added: a request throttled a second time
    // comes back in again.failures and would otherwise be removed too. Failures with other
    // statuses stay.
    failures.removeIf([&](const ItemOffersFailure& f) { return f.throttled() && asked.contains(f.request); });
    if (!again.error.isEmpty()) {
        // If againStatus is 429, these entries count as throttled and throttledRequests returns
        // them once more.
        for (const ItemOfferRequest& request : asked) failures.append({request, againStatus, again.error});
        return;
    }
    if (again.responses) {
        // The first reply may have had no list at all. New offers go to the end, so the order no
        // longer follows the first batch.
        if (!responses) responses = QList<ItemOffersResponse>();
        responses->append(*again.responses);
    }
    failures.append(again.failures);
}

// ---------------------------------------------------------------- reply bodies

namespace {
// Text that does not parse, or whose root is an array, gives an empty object, so the walks find no
// keys.
QJsonObject objectOf(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() ? document.object() : QJsonObject();
}
}  // namespace

// An empty status is not a failure, so a payload without one passes.
bool GetOffersResult::failedStatus(const QString& status) {
    return status.compare(QLatin1String("ClientError"), Qt::CaseInsensitive) == 0 ||
           status.compare(QLatin1String("ServiceError"), Qt::CaseInsensitive) == 0;
}

std::optional<GetOffersResponse> GetOffersResponse::fromJson(const QByteArray& body) {
    GetOffersResponse reply;
    const QJsonObject object = objectOf(body);
    // The payload is filled before the checks because its status is one of them; it is dropped
    // again below once an error text is set.
    reply.payload = GetOffersResult::initFromDictionary(object);
    // A reply that went through may still hold the request's failure: its
    // errors, or a payload whose status says so. Never offers of nothing.
    const std::optional<QJsonArray> errors = JsonWalk::array(object, QLatin1StringView("errors"));
    if (errors && !errors->isEmpty()) {
        reply.error = SPAPIUtils::createError(body);
    } else if (GetOffersResult::failedStatus(reply.payload->status)) {
        reply.error = QStringLiteral("ERROR: The marketplace could not give the offers (") + reply.payload->status +
                      QLatin1Char(')');
    }
    if (!reply.error.isEmpty()) reply.payload.reset();
    return reply;
}

std::optional<GetItemOffersBatchResponse> GetItemOffersBatchResponse::fromJson(const QByteArray& body) {
    return GetItemOffersBatchResponse::initFromDictionary(objectOf(body));
}
