#pragma once
// What the feed tests share: a feed client on a connected sandbox account,
// small JSON listings feeds written to a sent-list file, and a bounded wait
// for work that finishes on the main queue.
#include "app/Utilities.h"
#include "feeds/FeedAPI.h"
#include "feeds/FeedUtils.h"
#include "platform/Dispatch.h"
#include "spapi/SPAPITestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace feedapitest {


inline const QString kContentType = QStringLiteral("application/json; charset=UTF-8");
inline const QString kFeedType = QStringLiteral("JSON_LISTINGS_FEED");

// One UPDATE message of an offer listing. An empty condition or a price of
// 0 or below is what the marketplace refuses.
inline QJsonObject offerMessage(int id, const QString& sku, const QString& condition, double price) {
    auto mk = [](const QJsonValue& value) { return QJsonArray{QJsonObject{{"marketplace_id", kUS}, {"value", value}}}; };
    return QJsonObject{
        {"messageId", id},
        {"sku", sku},
        {"operationType", "UPDATE"},
        {"productType", "PRODUCT"},
        {"requirements", "LISTING_OFFER_ONLY"},
        {"attributes",
         QJsonObject{{"condition_type", mk(condition)},
                     {"merchant_suggested_asin", mk("B0SBX00002")},
                     {"fulfillment_availability", QJsonArray{QJsonObject{{"fulfillment_channel_code", "AMAZON_NA"}}}},
                     {"purchasable_offer",
                      QJsonArray{QJsonObject{
                          {"currency", "USD"},
                          {"our_price", QJsonArray{QJsonObject{
                                            {"schedule", QJsonArray{QJsonObject{{"value_with_tax", price}}}}}}}}}}}}};
}

inline QByteArray listingsFeed(const QJsonArray& messages) {
    const QJsonObject feed{{"header", QJsonObject{{"sellerId", Sandbox::kDefaultSellerId}, {"version", "2.0"}}},
                           {"messages", messages}};
    return QJsonDocument(feed).toJson(QJsonDocument::Compact);
}

// Two good offers.
inline QByteArray goodFeed() {
    return listingsFeed({offerMessage(1, "SKU-A-1", "used_good", 12.5), offerMessage(2, "SKU-B-2", "new_new", 8.0)});
}

// Writes `content` to a new sent-list file in the data folder; its path.
inline QString writeSentFile(const QByteArray& content) {
    QDir().mkpath(Paths::dataFolder());
    static int serial = 0;
    const QString path = Paths::dataFolder() + QStringLiteral("/sent-%1.txt").arg(++serial);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
    return path;
}

inline FeedAPI feedClient(Sandbox& sb) {
    FeedAPI api;
    api.credential = spapitest::connectedCredential(sb);
    return api;
}

// Waits, pumping the main queue, until `done()` or `ms` have passed.
inline bool waitFor(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    Dispatch::waitUntil([&] { return done() || timer.elapsed() > ms; });
    return done();
}

// The pauses of 45 s the test clock recorded.
inline int pollPauses(const TestClock& clock) {
    int n = 0;
    for (auto d : clock.sleeps()) n += d == FeedAPI::kPollInterval ? 1 : 0;
    return n;
}

inline QStringList usageNames(StoreContext* context) {
    QStringList names;
    for (const spapitest::UsageRow& r : spapitest::usageRows(context)) names.append(r.apiname);
    return names;
}

}  // namespace feedapitest
