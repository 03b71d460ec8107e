// feeds/2021-06-30, written from the published model (feeds_2021-06-30.json):
//   POST /feeds/2021-06-30/documents {contentType}
//        201 {feedDocumentId, url}: url is a pre-signed address on this
//        sandbox, /feed-storage/{id}?X-Amz-Algorithm=..&X-Amz-Signature=..
//   PUT  /feed-storage/{id}?..  the feed's bytes, with the Content-Type the
//        document was created with; 200. The address is its own
//        authorisation: a wrong or missing signature answers 403
//        SignatureDoesNotMatch, and a request that carries the seller's
//        x-amz-access-token is refused (400) — marketplace credentials never
//        go to the storage host.
//   GET  /feed-storage/{id}?..  the document's bytes (a report: gzip).
//   POST /feeds/2021-06-30/feeds {feedType, marketplaceIds, inputFeedDocumentId}
//        202 {feedId}. A marketplace id the marketplace does not know answers
//        400 "Invalid request parameters".
//   GET  /feeds/2021-06-30/feeds/{feedId}
//        the feed moves with each call: IN_QUEUE at the first, IN_PROGRESS
//        at the following ones, its end (DONE unless Sandbox::endNextFeed
//        said otherwise) at the third. A DONE or FATAL feed has a
//        resultFeedDocumentId; a feed whose document was never uploaded, or
//        is not a JSON listings feed, ends FATAL.
//   GET  /feeds/2021-06-30/documents/{id}
//        {feedDocumentId, url[, compressionAlgorithm "GZIP" for a report]}.
//   GET  /feeds/2021-06-30/feeds?feedTypes=..&marketplaceIds=..&processingStatuses=..
//        &createdSince=..&createdUntil=..&pageSize=..  (getFeeds)
//        {feeds: [Feed], nextToken?}: the seller's feeds of those types,
//        newest first, each as getFeed shows it (the call does not move a
//        feed on). Either feedTypes or nextToken is required, and a nextToken
//        goes alone; lists are comma-separated (1 to 10 entries), dates
//        ISO 8601, pageSize 1 to 100 (10 unless given), createdSince 90 days
//        ago unless given. Anything else answers 400 InvalidInput.
//   Every reply of the feeds API carries a Date header on the process clock.
//
// The processing report follows listings-feed-processing-report-schema-v2:
// {header {sellerId, version "2.0", feedId}, issues [...], summary {errors,
// warnings, messagesProcessed, messagesAccepted, messagesInvalid}}. A message
// is invalid when its SKU is missing, empty, longer than 40 characters or
// holds a tab or a line break; when its condition_type is not one the
// marketplace knows (or an UPDATE has none); or when its purchasable_offer
// has no our_price, or a price (our, minimum, maximum) that is not a positive
// number. Each problem is one ERROR issue.
//
// A JSON listings feed that ends DONE makes the seller's listings of its
// UPDATE messages (listingsFromFeed below), which the listings search shows
// from its first search after the feed ended. Its messages that carry
// item_package_dimensions or item_package_weight (the dimension feed, a
// PARTIAL_UPDATE naming the product in merchant_suggested_asin) give the
// catalog's product those package sizes (packageSizesFromFeed below), so
// the catalog search answers them from then on.
//
// A feed that nobody asks about still ends: 120 s after it was created (on
// the process clock) it takes its end at the next listings search
// (Sandbox::State::settleFeeds), as the marketplace processes a feed
// whether or not its sender keeps polling.
//
//   POST /_sandbox/feeds/outcome {"status": "FATAL", "atGetFeedCall": 1}
//        queues the end of the next feed created (a standalone run).
//
// With a state file (StateFile.cpp) the feeds, their documents and the id
// counters are written at every change and taken up at start (saveFeeds /
// loadFeeds below). A feed so kept goes on from where it stood: its get-feed
// calls count on, and once its 120 s have passed (the sandbox being down
// meanwhile, say) asking for it or listing it ends it, as the marketplace
// would have processed it.
#include "SandboxState.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QLocale>
#include <QUrl>

#include <algorithm>
#include <deque>

#include <zlib.h>

using namespace SandboxText;

struct Sandbox::State::Feeds {
    struct Document {
        QString contentType;
        QByteArray content;
        bool uploaded = false;
        bool isReport = false;
        QString signature;
    };
    struct Outcome {
        QString status = QStringLiteral("DONE");
        int atCall = 3;
    };
    struct FeedRecord {
        QString feedId;
        QString feedType;
        QJsonArray marketplaceIds;
        QString inputDocumentId;
        QString sellerId;
        QDateTime created;
        QDateTime started;
        QDateTime ended;
        Outcome outcome;
        int getCalls = 0;
        QString resultDocumentId;
        // Taken up from the state file: once its processing time has passed,
        // asking for it or listing it ends it.
        bool kept = false;
    };

    std::map<QString, Document> documents;
    std::map<QString, FeedRecord> feeds;
    std::deque<Outcome> outcomes;
    // Ends a feed (installFeedsService); the caller holds `mutex`.
    std::function<void(FeedRecord&, const QDateTime&)> endFeed;
    qint64 nextFeed = 50012000000;
    int nextDocument = 0;
    // The last feed id a state file had handed out: new ids start above it.
    qint64 keptFeedFloor = 0;
};

namespace {

const QStringList kEndStatuses = {"DONE", "CANCELLED", "FATAL"};

// How long the marketplace takes to process a feed that nobody polls.
constexpr qint64 kFeedProcessingSeconds = 120;

QString isoTime(const QDateTime& t) { return t.toUTC().toString(Qt::ISODate); }

// The state file's times keep their milliseconds, so that a feed's order and
// its processing time come back as they were.
QString keptTime(const QDateTime& t) { return t.isValid() ? t.toUTC().toString(Qt::ISODateWithMs) : QString(); }
QDateTime keptTimeOf(const QJsonValue& v) {
    const QString text = v.toString();
    return text.isEmpty() ? QDateTime() : QDateTime::fromString(text, Qt::ISODateWithMs).toUTC();
}

// The Date header's form (RFC 9110's IMF-fixdate): "Thu, 05 Mar 2026 12:00:00 GMT".
std::string feedsReplyDate(const QDateTime& when) {
    return QLocale::c().toString(when.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toStdString();
}

QByteArray gzip(const QByteArray& data) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return {};
    }
    QByteArray out;
    out.resize(qsizetype(deflateBound(&stream, uLong(data.size()))) + 32);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

QJsonObject issue(const QJsonValue& messageId, const QString& sku, const QString& code, const QString& message,
                  const QString& attribute = {}) {
    QJsonObject i{{"code", code}, {"severity", "ERROR"}, {"message", message}};
    if (!messageId.isUndefined()) i["messageId"] = messageId;
    if (!sku.isEmpty()) i["sku"] = sku;
    if (!attribute.isEmpty()) i["attributeName"] = attribute;
    return i;
}

// The first value_with_tax of a price array ([{schedule: [{value_with_tax}]}]).
QJsonValue scheduledPrice(const QJsonValue& prices) {
    return prices.toArray().first().toObject().value("schedule").toArray().first().toObject().value("value_with_tax");
}

bool positiveNumber(const QJsonValue& v) { return v.isDouble() && v.toDouble() > 0; }

// The problems of one message.
QList<QJsonObject> problemsOf(const QJsonObject& message) {
    QList<QJsonObject> problems;
    const QJsonValue id = message.value("messageId");
    const QJsonValue skuValue = message.value("sku");
    const QString sku = skuValue.toString();
    if (!skuValue.isString() || sku.isEmpty()) {
        problems.append(issue(id, {}, "8541", "The SKU is missing."));
    } else if (sku.size() > 40 || sku.contains(QLatin1Char('\t')) || sku.contains(QLatin1Char('\n')) ||
               sku.contains(QLatin1Char('\r'))) {
        problems.append(issue(id, sku, "8542",
                              QStringLiteral("The SKU '%1' is invalid: at most 40 characters, without tabs or line "
                                             "breaks.")
                                  .arg(sku)));
    }

    const QJsonObject attributes = message.value("attributes").toObject();
    const QString operation = message.value("operationType").toString();
    if (attributes.contains("condition_type")) {
        for (const QJsonValue& c : attributes.value("condition_type").toArray()) {
            const QString value = c.toObject().value("value").toString();
            if (!kConditionTypes.contains(value)) {
                problems.append(issue(id, sku, "90244",
                                      QStringLiteral("The value '%1' is not a valid condition type.").arg(value),
                                      "condition_type"));
            }
        }
    } else if (operation == QLatin1String("UPDATE")) {
        problems.append(
            issue(id, sku, "90220", "'[condition_type]' is required but not supplied.", "condition_type"));
    }

    if (attributes.contains("purchasable_offer")) {
        for (const QJsonValue& o : attributes.value("purchasable_offer").toArray()) {
            const QJsonObject offer = o.toObject();
            if (!offer.contains("our_price")) {
                problems.append(issue(id, sku, "99022",
                                      "The field 'our_price' for the attribute 'purchasable_offer' is required.",
                                      "purchasable_offer.our_price"));
            }
            for (const char* key : {"our_price", "minimum_seller_allowed_price", "maximum_seller_allowed_price"}) {
                if (!offer.contains(QLatin1String(key))) continue;
                const QJsonValue price = scheduledPrice(offer.value(QLatin1String(key)));
                if (!positiveNumber(price)) {
                    problems.append(issue(id, sku, "99010",
                                          QStringLiteral("The price '%1' is invalid: it must be a number above 0.")
                                              .arg(price.isDouble() ? QString::number(price.toDouble())
                                                                    : price.toVariant().toString()),
                                          QStringLiteral("purchasable_offer.") + QLatin1String(key)));
                }
            }
        }
    }
    return problems;
}

// The processing report of a feed document (before compression).
QByteArray processingReport(const QString& sellerId, const QString& feedId, const QByteArray& feedDocument,
                            bool uploaded) {
    QJsonArray issues;
    int processed = 0;
    int invalid = 0;
    const QJsonDocument parsed = QJsonDocument::fromJson(feedDocument);
    const QJsonValue messages = parsed.object().value("messages");
    if (!uploaded) {
        issues.append(issue(QJsonValue::Undefined, {}, "100002", "The feed document was never uploaded."));
    } else if (!parsed.isObject() || !messages.isArray()) {
        issues.append(issue(QJsonValue::Undefined, {}, "100001",
                            "The feed document is not a valid JSON listings feed (v2)."));
    } else {
        for (const QJsonValue& m : messages.toArray()) {
            ++processed;
            const QList<QJsonObject> problems = problemsOf(m.toObject());
            if (!problems.isEmpty()) ++invalid;
            for (const QJsonObject& p : problems) issues.append(p);
        }
    }
    const QJsonObject report{
        {"header", QJsonObject{{"sellerId", sellerId}, {"version", "2.0"}, {"feedId", feedId}}},
        {"issues", issues},
        {"summary", QJsonObject{{"errors", int(issues.size())},
                                {"warnings", 0},
                                {"messagesProcessed", processed},
                                {"messagesAccepted", processed - invalid},
                                {"messagesInvalid", invalid}}}};
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

// The seller's listings an accepted JSON listings feed makes: one per UPDATE
// message, in the fixture format of sandbox/data/listings.json. A listing
// fulfilled by Amazon gets an FNSKU; a message with problems gets them as
// ERROR issues (a price problem in category INVALID_PRICE, any other in
// INVALID_ATTRIBUTE) and no status. Each one is marked as made by a feed
// ("appearsAfterSearches" 0: it shows from the first search after the feed
// ended), which the state file keeps.
QList<QJsonObject> listingsFromFeed(const QByteArray& feedDocument, int& serial) {
    QList<QJsonObject> made;
    const QJsonArray messages = QJsonDocument::fromJson(feedDocument).object().value("messages").toArray();
    for (const QJsonValue& m : messages) {
        const QJsonObject message = m.toObject();
        const QString sku = message.value("sku").toString();
        if (message.value("operationType").toString() != QLatin1String("UPDATE") || sku.isEmpty()) continue;
        const QJsonObject attributes = message.value("attributes").toObject();
        auto firstValue = [&](const char* key) {
            return attributes.value(QLatin1String(key)).toArray().first().toObject().value("value").toString();
        };
        const QJsonObject availability =
            attributes.value("fulfillment_availability").toArray().first().toObject();
        const QString channel = availability.value("fulfillment_channel_code").toString();
        const bool byAmazon = !channel.isEmpty() && channel != QLatin1String("DEFAULT");
        QJsonObject listing{{"sku", sku},
                            {"asin", firstValue("merchant_suggested_asin")},
                            {"conditionType", firstValue("condition_type")},
                            {"fulfilledBy", byAmazon ? "Amazon" : "Merchant"},
                            {"quantity", availability.value("quantity").toInt()},
                            {"createdDate", Clock::instance().now().toUTC().toString(Qt::ISODate)},
                            {"appearsAfterSearches", 0}};
        if (byAmazon) listing["fnSku"] = QStringLiteral("X00SBX%1").arg(++serial, 4, 10, QLatin1Char('0'));
        const QList<QJsonObject> problems = problemsOf(message);
        if (!problems.isEmpty()) {
            QJsonArray issues;
            for (const QJsonObject& p : problems) {
                const bool price = p.value("attributeName").toString().startsWith(QLatin1String("purchasable_offer"));
                issues.append(QJsonObject{{"code", p.value("code")},
                                          {"message", p.value("message")},
                                          {"severity", "ERROR"},
                                          {"categories", QJsonArray{price ? "INVALID_PRICE" : "INVALID_ATTRIBUTE"}}});
            }
            listing["issues"] = issues;
            listing["status"] = QJsonArray{};
            listing.remove("fnSku");
        } else if (byAmazon) {
            listing["status"] = QJsonArray{"DISCOVERABLE"};
        } else {
            listing["status"] = QJsonArray{"BUYABLE", "DISCOVERABLE"};
        }
        made.append(listing);
    }
    return made;
}

// The package sizes one message of a listings feed gives a product.
struct PackageSizes {
    QString asin;
    QString marketplaceId;
    QJsonObject package;  // catalog form: height, length, width ({unit, value}) and weight
};

// The package sizes of an accepted feed's valid messages, in message order:
// the product is the message's merchant_suggested_asin, or the ASIN of the
// seller's listing of its SKU.
QList<PackageSizes> packageSizesFromFeed(const QByteArray& feedDocument, const QString& feedMarketplace,
                                         const QList<QJsonObject>& listings) {
    QList<PackageSizes> sizes;
    const QJsonArray messages = QJsonDocument::fromJson(feedDocument).object().value("messages").toArray();
    for (const QJsonValue& m : messages) {
        const QJsonObject message = m.toObject();
        const QString operation = message.value("operationType").toString();
        if (operation != QLatin1String("UPDATE") && operation != QLatin1String("PARTIAL_UPDATE")) continue;
        if (!problemsOf(message).isEmpty()) continue;
        const QJsonObject attributes = message.value("attributes").toObject();
        const QJsonObject dimensions = attributes.value("item_package_dimensions").toArray().first().toObject();
        const QJsonObject weight = attributes.value("item_package_weight").toArray().first().toObject();
        if (dimensions.isEmpty() && weight.isEmpty()) continue;
        PackageSizes found;
        found.asin = attributes.value("merchant_suggested_asin").toArray().first().toObject().value("value").toString();
        if (found.asin.isEmpty()) {
            const QString sku = message.value("sku").toString();
            for (const QJsonObject& listing : listings) {
                if (listing.value("sku").toString() == sku) found.asin = listing.value("asin").toString();
            }
        }
        if (found.asin.isEmpty()) continue;
        found.marketplaceId = weight.value("marketplace_id").toString(feedMarketplace);
        for (const char* side : {"height", "length", "width"}) {
            const QJsonObject d = dimensions.value(QLatin1String(side)).toObject();
            if (d.value("value").isDouble() && d.value("unit").isString()) {
                found.package[QLatin1String(side)] = QJsonObject{{"unit", d.value("unit")}, {"value", d.value("value")}};
            }
        }
        if (weight.value("value").isDouble() && weight.value("unit").isString()) {
            found.package["weight"] = QJsonObject{{"unit", weight.value("unit")}, {"value", weight.value("value")}};
        }
        if (!found.package.isEmpty()) sizes.append(found);
    }
    return sizes;
}

// Gives the catalog's product the package sizes; the caller holds the mutex.
// A fixture product (answered for every marketplace) has one entry per data
// set, which takes them; any other item takes them in the entry of the
// feed's marketplace.
void applyPackageSizes(QList<Sandbox::State::CatalogEntry>& catalog, const PackageSizes& sizes) {
    for (Sandbox::State::CatalogEntry& entry : catalog) {
        if (entry.asin().compare(sizes.asin, Qt::CaseInsensitive) != 0) continue;
        QJsonArray perMarketplace = entry.item.value("dimensions").toArray();
        qsizetype at = -1;
        for (qsizetype i = 0; i < perMarketplace.size() && at < 0; ++i) {
            if (entry.forEveryMarketplace ||
                perMarketplace[i].toObject().value("marketplaceId").toString() == sizes.marketplaceId) {
                at = i;
            }
        }
        if (at < 0) {
            perMarketplace.append(QJsonObject{
                {"marketplaceId", entry.forEveryMarketplace ? QStringLiteral("ATVPDKIKX0DER") : sizes.marketplaceId}});
            at = perMarketplace.size() - 1;
        }
        QJsonObject dimensions = perMarketplace[at].toObject();
        QJsonObject package = dimensions.value("package").toObject();
        for (auto it = sizes.package.begin(); it != sizes.package.end(); ++it) package[it.key()] = it.value();
        dimensions["package"] = package;
        perMarketplace[at] = dimensions;
        entry.item["dimensions"] = perMarketplace;
    }
}

// Ends a feed kept over a restart once the marketplace has had it long
// enough, as it would have ended had the sandbox run on; the caller holds the mutex.
bool endKeptFeedIfDue(Sandbox::State::Feeds& feeds, Sandbox::State::Feeds::FeedRecord& feed, const QDateTime& now) {
    if (!feed.kept || feed.ended.isValid() || feed.created.secsTo(now) < kFeedProcessingSeconds) return false;
    feeds.endFeed(feed, now);
    return true;
}

// Whether a feed of this document can be processed at all.
bool processable(const Sandbox::State::Feeds::Document* document) {
    if (!document || !document->uploaded) return false;
    const QJsonDocument parsed = QJsonDocument::fromJson(document->content);
    return parsed.isObject() && parsed.object().value("messages").isArray();
}

}  // namespace

void Sandbox::State::installFeedsService() {
    feeds = std::make_shared<Feeds>();

    // A new document and its pre-signed address; the caller holds `mutex`.
    auto newDocument = [this](const QString& contentType, bool isReport) {
        const QString id = QStringLiteral("amzn1.tortuga.4.na.%1.sbx%2")
                               .arg(isReport ? QStringLiteral("R") : QStringLiteral("F"))
                               .arg(++feeds->nextDocument, 6, 10, QLatin1Char('0'));
        Feeds::Document document;
        document.contentType = contentType;
        document.isReport = isReport;
        document.signature = QString::fromLatin1(
            QCryptographicHash::hash((id + QString::number(++serial)).toUtf8(), QCryptographicHash::Sha256).toHex());
        feeds->documents[id] = document;
        return id;
    };
    auto addressOf = [this](const QString& id) {
        const Feeds::Document& d = feeds->documents.at(id);
        return baseUrl() + QStringLiteral("/feed-storage/") + QString::fromLatin1(QUrl::toPercentEncoding(id)) +
               QStringLiteral("?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Expires=300&X-Amz-SignedHeaders=content-type"
                              "%3Bhost&X-Amz-Signature=") +
               d.signature;
    };

    // The end of a feed: its outcome (a DONE feed whose document cannot be
    // processed becomes FATAL), the listings an accepted listings feed makes
    // and the processing report. The caller holds `mutex`.
    feeds->endFeed = [this, newDocument](Feeds::FeedRecord& feed, const QDateTime& now) {
        feed.ended = now;
        const auto document = feeds->documents.find(feed.inputDocumentId);
        const Feeds::Document* input = document == feeds->documents.end() ? nullptr : &document->second;
        QString status = feed.outcome.status;
        if (status == QLatin1String("DONE") && !processable(input)) {
            feed.outcome.status = status = QStringLiteral("FATAL");
        }
        // An accepted listings feed creates (or replaces) the seller's listings of its SKUs.
        if (status == QLatin1String("DONE") && feed.feedType == QLatin1String("JSON_LISTINGS_FEED")) {
            for (const QJsonObject& listing : listingsFromFeed(input->content, serial)) {
                const QString sku = listing.value("sku").toString();
                listings.erase(std::remove_if(listings.begin(), listings.end(),
                                              [&](const QJsonObject& l) {
                                                  return l.value("sku").toString() == sku &&
                                                         l.contains("appearsAfterSearches");
                                              }),
                               listings.end());
                listings.append(listing);
            }
            for (const PackageSizes& sizes :
                 packageSizesFromFeed(input->content, feed.marketplaceIds.first().toString(), listings)) {
                applyPackageSizes(catalog, sizes);
            }
            saveState();
        }
        if (status != QLatin1String("CANCELLED")) {
            feed.resultDocumentId = newDocument(QStringLiteral("application/json"), true);
            feeds->documents[feed.resultDocumentId].content =
                gzip(processingReport(feed.sellerId, feed.feedId, input ? input->content : QByteArray(),
                                      input && input->uploaded));
            feeds->documents[feed.resultDocumentId].uploaded = true;
        }
    };

    serve("POST", "/feeds/2021-06-30/documents", [this, newDocument, addressOf](const httplib::Request& req,
                                                                               httplib::Response& res) {
        const QJsonDocument body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body));
        const QJsonValue contentType = body.object().value("contentType");
        if (!body.isObject() || !contentType.isString() || contentType.toString().isEmpty()) {
            return answerError(res, 400, "InvalidInput", "Invalid request body: contentType is required.");
        }
        std::lock_guard lock(mutex);
        const QString id = newDocument(contentType.toString(), false);
        saveState();
        answerJson(res, 201, {{"feedDocumentId", id}, {"url", addressOf(id)}});
    });

    serve("GET", R"(/feeds/2021-06-30/documents/([^/]+))", [this, addressOf](const httplib::Request& req,
                                                                             httplib::Response& res) {
        const QString id = fromStd(req.matches[1]);
        std::lock_guard lock(mutex);
        const auto found = feeds->documents.find(id);
        if (found == feeds->documents.end()) {
            return answerError(res, 400, "InvalidInput", QStringLiteral("Invalid feedDocumentId: %1").arg(id));
        }
        QJsonObject reply{{"feedDocumentId", id}, {"url", addressOf(id)}};
        if (found->second.isReport) reply["compressionAlgorithm"] = "GZIP";
        answerJson(res, 200, reply);
    });

    // The storage host behind the pre-signed addresses.
    auto storageDocument = [this](const httplib::Request& req, httplib::Response& res) -> Feeds::Document* {
        if (req.has_header("x-amz-access-token")) {
            answerStorageError(res, 400, "InvalidRequest",
                               "Marketplace credentials must not be sent to a pre-signed address.");
            return nullptr;
        }
        const QString id = fromStd(req.matches[1]);
        const auto found = feeds->documents.find(id);
        if (found == feeds->documents.end()) {
            answerStorageError(res, 404, "NoSuchKey", "The specified key does not exist.");
            return nullptr;
        }
        const auto signature = rawQueryValue(req.target, QStringLiteral("X-Amz-Signature"));
        if (!signature || QString::fromLatin1(*signature) != found->second.signature) {
            answerStorageError(res, 403, "SignatureDoesNotMatch",
                               "The request signature we calculated does not match the signature you provided.");
            return nullptr;
        }
        return &found->second;
    };

    serve("PUT", R"(/feed-storage/([^/]+))", [this, storageDocument](const httplib::Request& req,
                                                                    httplib::Response& res) {
        std::lock_guard lock(mutex);
        Feeds::Document* document = storageDocument(req, res);
        if (!document) return;
        // The content type is part of what the address was signed for.
        if (document->isReport || fromStd(req.get_header_value("Content-Type")) != document->contentType) {
            return answerStorageError(res, 403, "SignatureDoesNotMatch",
                                      "The request signature we calculated does not match the signature you "
                                      "provided.");
        }
        document->content = QByteArray::fromStdString(req.body);
        document->uploaded = true;
        saveState();
        res.status = 200;
    });

    serve("GET", R"(/feed-storage/([^/]+))", [this, storageDocument](const httplib::Request& req,
                                                                    httplib::Response& res) {
        std::lock_guard lock(mutex);
        Feeds::Document* document = storageDocument(req, res);
        if (!document) return;
        res.status = 200;
        res.set_content(document->content.toStdString(), document->contentType.toStdString());
    });

    serve("POST", "/feeds/2021-06-30/feeds", [this](const httplib::Request& req, httplib::Response& res) {
        const QJsonDocument body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body));
        const QJsonObject spec = body.object();
        const QJsonValue feedType = spec.value("feedType");
        const QJsonValue documentId = spec.value("inputFeedDocumentId");
        const QJsonValue marketplaceIds = spec.value("marketplaceIds");
        if (!body.isObject() || !feedType.isString() || feedType.toString().isEmpty() || !documentId.isString() ||
            !marketplaceIds.isArray()) {
            return answerError(res, 400, "InvalidInput",
                               "Invalid request body: feedType, marketplaceIds and inputFeedDocumentId are required.");
        }
        const QJsonArray ids = marketplaceIds.toArray();
        bool known = !ids.isEmpty() && ids.size() <= 25;
        for (const QJsonValue& id : ids) known = known && id.isString() && sandboxKnowsMarketplace(id.toString());
        if (!known) return answerError(res, 400, "InvalidInput", "Invalid request parameters");

        const QString seller = sellerOf(req);
        std::lock_guard lock(mutex);
        const auto document = feeds->documents.find(documentId.toString());
        if (document == feeds->documents.end() || document->second.isReport) {
            return answerError(res, 400, "InvalidInput",
                               QStringLiteral("Invalid inputFeedDocumentId: %1").arg(documentId.toString()));
        }
        Feeds::FeedRecord feed;
        feed.feedId = QString::number(++feeds->nextFeed);
        feed.feedType = feedType.toString();
        feed.marketplaceIds = ids;
        feed.inputDocumentId = documentId.toString();
        feed.sellerId = seller;
        feed.created = Clock::instance().now();
        if (!feeds->outcomes.empty()) {
            feed.outcome = feeds->outcomes.front();
            feeds->outcomes.pop_front();
        }
        feeds->feeds[feed.feedId] = feed;
        saveState();
        res.set_header("Date", feedsReplyDate(feed.created));
        answerJson(res, 202, {{"feedId", feed.feedId}});
    });

    // getFeeds: the seller's feeds by type, marketplace, status and creation time.
    serve("GET", "/feeds/2021-06-30/feeds", [this](const httplib::Request& req, httplib::Response& res) {
        const QDateTime now = Clock::instance().now();
        res.set_header("Date", feedsReplyDate(now));
        const auto list = [&](const char* key) -> std::optional<QStringList> {
            const auto raw = rawQueryValue(req.target, QLatin1String(key));
            if (!raw) return std::nullopt;
            return decodedList(*raw);
        };
        const auto invalid = [&](const QString& why) { answerError(res, 400, "InvalidInput", why); };
        const auto date = [&](const char* key, QDateTime& into) {
            const auto raw = rawQueryValue(req.target, QLatin1String(key));
            if (!raw) return true;
            into = QDateTime::fromString(decoded(*raw), Qt::ISODateWithMs);
            return into.isValid();
        };
        const std::optional<QStringList> types = list("feedTypes");
        const auto nextToken = rawQueryValue(req.target, QStringLiteral("nextToken"));
        if (nextToken && rawQueryItems(req.target).size() != 1) {
            return invalid(QStringLiteral("Specifying nextToken with any other parameters is not allowed."));
        }
        int offset = 0;
        int pageSize = 10;
        std::optional<QStringList> marketplaces;
        std::optional<QStringList> statuses;
        QDateTime since = now.addDays(-90);
        QDateTime until = now;
        QStringList wanted;
        const QString seller = sellerOf(req);
        std::lock_guard lock(mutex);
        if (nextToken) {
            // The token carries the offset and the query it continues.
            const QJsonObject token =
                QJsonDocument::fromJson(QByteArray::fromBase64(decoded(*nextToken).toLatin1())).object();
            if (token.isEmpty()) return invalid(QStringLiteral("Invalid nextToken."));
            offset = token.value("offset").toInt();
            pageSize = token.value("pageSize").toInt(10);
            wanted = token.value("feedTypes").toVariant().toStringList();
            if (token.contains("marketplaceIds")) marketplaces = token.value("marketplaceIds").toVariant().toStringList();
            if (token.contains("processingStatuses")) {
                statuses = token.value("processingStatuses").toVariant().toStringList();
            }
            since = QDateTime::fromString(token.value("createdSince").toString(), Qt::ISODateWithMs);
            until = QDateTime::fromString(token.value("createdUntil").toString(), Qt::ISODateWithMs);
        } else {
            if (!types) return invalid(QStringLiteral("Either feedTypes or nextToken is required."));
            wanted = *types;
            marketplaces = list("marketplaceIds");
            statuses = list("processingStatuses");
            for (const std::optional<QStringList>* given : {&types, static_cast<const std::optional<QStringList>*>(&marketplaces), static_cast<const std::optional<QStringList>*>(&statuses)}) {
                if (*given && ((*given)->isEmpty() || (*given)->size() > 10 || (*given)->contains(QString()))) {
                    return invalid(QStringLiteral("A list parameter holds 1 to 10 values."));
                }
            }
            if (statuses) {
                for (const QString& status : *statuses) {
                    if (!kEndStatuses.contains(status) && status != QLatin1String("IN_QUEUE") &&
                        status != QLatin1String("IN_PROGRESS")) {
                        return invalid(QStringLiteral("Invalid processingStatuses: %1").arg(status));
                    }
                }
            }
            if (!date("createdSince", since) || !date("createdUntil", until)) {
                return invalid(QStringLiteral("createdSince and createdUntil are ISO 8601 date-times."));
            }
            if (const auto size = rawQueryValue(req.target, QStringLiteral("pageSize"))) {
                bool ok = false;
                pageSize = decoded(*size).toInt(&ok);
                if (!ok || pageSize < 1 || pageSize > 100) return invalid(QStringLiteral("pageSize is 1 to 100."));
            }
        }
        // What getFeed would show now, without moving the feed on; a kept
        // feed the marketplace has had long enough has ended meanwhile.
        QList<const Feeds::FeedRecord*> matching;
        bool ended = false;
        for (auto& [id, feed] : feeds->feeds) {
            if (feed.sellerId != seller || !wanted.contains(feed.feedType)) continue;
            ended = endKeptFeedIfDue(*feeds, feed, now) || ended;
            if (feed.created < since || feed.created > until) continue;
            if (marketplaces) {
                bool any = false;
                for (const QJsonValue& m : feed.marketplaceIds) any = any || marketplaces->contains(m.toString());
                if (!any) continue;
            }
            matching.append(&feed);
        }
        if (ended) saveState();
        std::sort(matching.begin(), matching.end(), [](const Feeds::FeedRecord* a, const Feeds::FeedRecord* b) {
            return a->created != b->created ? a->created > b->created : a->feedId.toLongLong() > b->feedId.toLongLong();
        });
        QJsonArray page;
        int skipped = 0;
        int index = 0;
        for (const Feeds::FeedRecord* feed : matching) {
            QString status;
            if (feed->ended.isValid()) status = feed->outcome.status;
            else if (feed->getCalls == 0) status = QStringLiteral("IN_QUEUE");
            else status = feed->started.isValid() ? QStringLiteral("IN_PROGRESS") : QStringLiteral("IN_QUEUE");
            if (statuses && !statuses->contains(status)) continue;
            ++index;
            if (skipped < offset) {
                ++skipped;
                continue;
            }
            if (page.size() == pageSize) break;
            QJsonObject entry{{"feedId", feed->feedId},
                              {"feedType", feed->feedType},
                              {"marketplaceIds", feed->marketplaceIds},
                              {"createdTime", isoTime(feed->created)},
                              {"processingStatus", status}};
            if (feed->started.isValid()) entry["processingStartTime"] = isoTime(feed->started);
            if (feed->ended.isValid()) entry["processingEndTime"] = isoTime(feed->ended);
            if (!feed->resultDocumentId.isEmpty()) entry["resultFeedDocumentId"] = feed->resultDocumentId;
            page.append(entry);
        }
        QJsonObject reply{{"feeds", page}};
        if (index > offset + pageSize) {
            QJsonObject token{{"offset", offset + pageSize},
                              {"pageSize", pageSize},
                              {"feedTypes", QJsonArray::fromStringList(wanted)},
                              {"createdSince", since.toUTC().toString(Qt::ISODateWithMs)},
                              {"createdUntil", until.toUTC().toString(Qt::ISODateWithMs)}};
            if (marketplaces) token["marketplaceIds"] = QJsonArray::fromStringList(*marketplaces);
            if (statuses) token["processingStatuses"] = QJsonArray::fromStringList(*statuses);
            reply["nextToken"] = QString::fromLatin1(QJsonDocument(token).toJson(QJsonDocument::Compact).toBase64());
        }
        answerJson(res, 200, reply);
    });

    serve("GET", R"(/feeds/2021-06-30/feeds/([^/]+))", [this](const httplib::Request& req,
                                                              httplib::Response& res) {
        const QString id = fromStd(req.matches[1]);
        std::lock_guard lock(mutex);
        const auto found = feeds->feeds.find(id);
        if (found == feeds->feeds.end()) {
            return answerError(res, 404, "NotFound", QStringLiteral("Feed %1 was not found.").arg(id));
        }
        Feeds::FeedRecord& feed = found->second;
        ++feed.getCalls;
        const QDateTime now = Clock::instance().now();
        endKeptFeedIfDue(*feeds, feed, now);
        QString status;
        if (feed.ended.isValid() || feed.getCalls >= feed.outcome.atCall) {
            if (!feed.ended.isValid()) feeds->endFeed(feed, now);
            status = feed.outcome.status;
        } else {
            status = feed.getCalls == 1 ? QStringLiteral("IN_QUEUE") : QStringLiteral("IN_PROGRESS");
            if (status == QLatin1String("IN_PROGRESS") && !feed.started.isValid()) feed.started = now;
        }
        QJsonObject reply{{"feedId", feed.feedId},
                          {"feedType", feed.feedType},
                          {"marketplaceIds", feed.marketplaceIds},
                          {"createdTime", isoTime(feed.created)},
                          {"processingStatus", status}};
        if (feed.started.isValid()) reply["processingStartTime"] = isoTime(feed.started);
        if (feed.ended.isValid()) reply["processingEndTime"] = isoTime(feed.ended);
        if (!feed.resultDocumentId.isEmpty()) reply["resultFeedDocumentId"] = feed.resultDocumentId;
        saveState();
        answerJson(res, 200, reply);
    });

    // A standalone run's control: the end of the next feed created.
    server.Post("/_sandbox/feeds/outcome", [this](const httplib::Request& req, httplib::Response& res) {
        const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        const QString status = body.value("status").toString();
        const int atCall = body.value("atGetFeedCall").toInt(3);
        if (!kEndStatuses.contains(status) || atCall < 1) {
            answerJson(res, 400, {{"error", "status must be DONE, CANCELLED or FATAL; atGetFeedCall at least 1"}});
            return;
        }
        std::lock_guard lock(mutex);
        feeds->outcomes.push_back({status, atCall});
        saveState();
        answerJson(res, 200, {{"pending", int(feeds->outcomes.size())}});
    });
}

void Sandbox::State::settleFeeds() {
    std::lock_guard lock(mutex);
    if (!feeds || !feeds->endFeed) return;
    const QDateTime now = Clock::instance().now();
    bool ended = false;
    for (auto& [id, feed] : feeds->feeds) {
        if (feed.ended.isValid() || feed.created.secsTo(now) < kFeedProcessingSeconds) continue;
        feeds->endFeed(feed, now);
        ended = true;
    }
    if (ended) saveState();
}

// The feeds API's part of the state file: {"documents": [{feedDocumentId,
// contentType, content (Base64), uploaded, isReport, signature}], "feeds":
// [{feedId, feedType, marketplaceIds, inputFeedDocumentId, sellerId,
// createdTime, processingStartTime, processingEndTime, processingStatus,
// endsAtGetFeedCall, getFeedCalls, resultFeedDocumentId}], "outcomes" (the
// ends queued for feeds not yet created), "nextFeedId", "nextDocument"}.
QJsonObject Sandbox::State::saveFeeds() const {
    QJsonArray documents;
    for (const auto& [id, d] : feeds->documents) {
        documents.append(QJsonObject{{"feedDocumentId", id},
                                     {"contentType", d.contentType},
                                     {"content", QString::fromLatin1(d.content.toBase64())},
                                     {"uploaded", d.uploaded},
                                     {"isReport", d.isReport},
                                     {"signature", d.signature}});
    }
    QJsonArray kept;
    for (const auto& [id, f] : feeds->feeds) {
        QJsonObject feed{{"feedId", f.feedId},
                         {"feedType", f.feedType},
                         {"marketplaceIds", f.marketplaceIds},
                         {"inputFeedDocumentId", f.inputDocumentId},
                         {"sellerId", f.sellerId},
                         {"createdTime", keptTime(f.created)},
                         {"processingStatus", f.outcome.status},
                         {"endsAtGetFeedCall", f.outcome.atCall},
                         {"getFeedCalls", f.getCalls}};
        if (f.started.isValid()) feed["processingStartTime"] = keptTime(f.started);
        if (f.ended.isValid()) feed["processingEndTime"] = keptTime(f.ended);
        if (!f.resultDocumentId.isEmpty()) feed["resultFeedDocumentId"] = f.resultDocumentId;
        kept.append(feed);
    }
    QJsonArray outcomes;
    for (const Feeds::Outcome& o : feeds->outcomes) {
        outcomes.append(QJsonObject{{"processingStatus", o.status}, {"atGetFeedCall", o.atCall}});
    }
    return {{"documents", documents},
            {"feeds", kept},
            {"outcomes", outcomes},
            {"nextFeedId", QString::number(feeds->nextFeed)},
            {"nextDocument", feeds->nextDocument}};
}

void Sandbox::State::loadFeeds(const QJsonObject& saved) {
    if (saved.isEmpty()) return;
    for (const QJsonValue& v : saved.value("documents").toArray()) {
        const QJsonObject d = v.toObject();
        const QString id = d.value("feedDocumentId").toString();
        if (id.isEmpty()) continue;
        Feeds::Document document;
        document.contentType = d.value("contentType").toString();
        document.content = QByteArray::fromBase64(d.value("content").toString().toLatin1());
        document.uploaded = d.value("uploaded").toBool();
        document.isReport = d.value("isReport").toBool();
        document.signature = d.value("signature").toString();
        feeds->documents[id] = document;
    }
    qint64 highest = saved.value("nextFeedId").toString().toLongLong();
    for (const QJsonValue& v : saved.value("feeds").toArray()) {
        const QJsonObject f = v.toObject();
        Feeds::FeedRecord feed;
        feed.feedId = f.value("feedId").toString();
        if (feed.feedId.isEmpty()) continue;
        feed.feedType = f.value("feedType").toString();
        feed.marketplaceIds = f.value("marketplaceIds").toArray();
        feed.inputDocumentId = f.value("inputFeedDocumentId").toString();
        feed.sellerId = f.value("sellerId").toString();
        feed.created = keptTimeOf(f.value("createdTime"));
        feed.started = keptTimeOf(f.value("processingStartTime"));
        feed.ended = keptTimeOf(f.value("processingEndTime"));
        feed.outcome.status = f.value("processingStatus").toString(QStringLiteral("DONE"));
        feed.outcome.atCall = f.value("endsAtGetFeedCall").toInt(3);
        feed.getCalls = f.value("getFeedCalls").toInt();
        feed.resultDocumentId = f.value("resultFeedDocumentId").toString();
        feed.kept = true;
        highest = std::max(highest, feed.feedId.toLongLong());
        feeds->feeds[feed.feedId] = feed;
    }
    // The sizes that kept feeds gave the catalog, in the order the feeds were made.
    QList<const Feeds::FeedRecord*> done;
    for (const auto& [id, feed] : feeds->feeds) {
        if (feed.ended.isValid() && feed.outcome.status == QLatin1String("DONE") &&
            feed.feedType == QLatin1String("JSON_LISTINGS_FEED")) {
            done.append(&feed);
        }
    }
    std::sort(done.begin(), done.end(), [](const Feeds::FeedRecord* a, const Feeds::FeedRecord* b) {
        return a->feedId.toLongLong() < b->feedId.toLongLong();
    });
    for (const Feeds::FeedRecord* feed : done) {
        const auto document = feeds->documents.find(feed->inputDocumentId);
        if (document == feeds->documents.end()) continue;
        for (const PackageSizes& sizes :
             packageSizesFromFeed(document->second.content, feed->marketplaceIds.first().toString(), listings)) {
            applyPackageSizes(catalog, sizes);
        }
    }
    feeds->outcomes.clear();
    for (const QJsonValue& v : saved.value("outcomes").toArray()) {
        const QJsonObject o = v.toObject();
        feeds->outcomes.push_back({o.value("processingStatus").toString(QStringLiteral("DONE")),
                                   std::max(1, o.value("atGetFeedCall").toInt(3))});
    }
    feeds->keptFeedFloor = std::max(feeds->keptFeedFloor, highest);
    feeds->nextFeed = std::max(feeds->nextFeed, highest);
    feeds->nextDocument = std::max(feeds->nextDocument, saved.value("nextDocument").toInt());
}

// ------------------------------------------------------------------ Sandbox

void Sandbox::endNextFeed(const QString& status, int atGetFeedCall) {
    std::lock_guard lock(d->mutex);
    d->feeds->outcomes.push_back({status, atGetFeedCall < 1 ? 1 : atGetFeedCall});
    d->saveState();
}

void Sandbox::setFirstFeedId(qint64 id) {
    std::lock_guard lock(d->mutex);
    // Never below an id the state file holds.
    d->feeds->nextFeed = std::max(id - 1, d->feeds->keptFeedFloor);
    d->saveState();
}

std::optional<QByteArray> Sandbox::feedDocumentContent(const QString& documentId) const {
    std::lock_guard lock(d->mutex);
    const auto found = d->feeds->documents.find(documentId);
    if (found == d->feeds->documents.end()) return std::nullopt;
    return found->second.content;
}

void Sandbox::setFeedDocumentContent(const QString& documentId, const QByteArray& content) {
    std::lock_guard lock(d->mutex);
    const auto found = d->feeds->documents.find(documentId);
    if (found == d->feeds->documents.end()) return;
    found->second.content = content;
    d->saveState();
}
