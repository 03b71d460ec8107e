// Which feed of the marketplace's list a listing's create-feed request made,
// when no reply named it: only a feed of the listing's type made after the
// request left, and while that request could still have made it. A feed
// another program sent hours later is never the listing's.
#include "feeds/ListingSends.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

FeedListEntry feedAt(const char* id, const QDateTime& created, const char* type = "JSON_LISTINGS_FEED") {
    FeedListEntry feed;
    feed.feedId = QString::fromLatin1(id);
    feed.feedType = QString::fromLatin1(type);
    feed.createdTime = created.toString(Qt::ISODateWithMs);
    feed.processingStatus = QStringLiteral("DONE");
    return feed;
}

}  // namespace

TEST(ListingMatch, OnlyAFeedMadeWhileTheRequestCouldHaveMadeItIsTheListings) {
    const QDateTime sent = QDateTime(QDate(2026, 12, 18), QTime(9, 0), Qt::UTC);
    ListingSendRecord send;
    send.listingId = QStringLiteral("L1");
    send.sentAt = sent;
    send.feedType = QStringLiteral("JSON_LISTINGS_FEED");

    struct Case {
        const char* why;
        QList<FeedListEntry> feeds;
        std::optional<qint64> offsetMs;
        const char* matched;  // nullptr: none
    };
    const Case cases[] = {
        {"made a second after the request", {feedAt("F1", sent.addSecs(1))}, 0, "F1"},
        {"made nine minutes after (a slow marketplace)", {feedAt("F1", sent.addSecs(540))}, 0, "F1"},
        {"another program's, made hours later", {feedAt("F9", sent.addSecs(3 * 3600))}, 0, nullptr},
        {"made before the request left", {feedAt("F0", sent.addSecs(-60))}, 0, nullptr},
        {"another type", {feedAt("F1", sent.addSecs(1), "POST_FLAT_FILE_INVLOADER_DATA")}, 0, nullptr},
        {"the nearest within reach, not the later one",
         {feedAt("F9", sent.addSecs(7200)), feedAt("F2", sent.addSecs(30)), feedAt("F1", sent.addSecs(5))}, 0, "F1"},
        {"the marketplace's clock an hour ahead", {feedAt("F1", sent.addSecs(3600 + 20))}, 3600 * 1000, "F1"},
        {"an hour ahead, the feed made on this machine's time", {feedAt("F1", sent.addSecs(20))}, 3600 * 1000,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const auto found = ListingSends::match({send}, c.feeds, c.offsetMs, {});
        if (!c.matched) {
            EXPECT_TRUE(found.isEmpty());
            continue;
        }
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found.first().second.feedId.value_or(QString()), QString::fromLatin1(c.matched));
    }
    // A feed another send or the store holds already is nobody else's.
    EXPECT_TRUE(ListingSends::match({send}, {feedAt("F1", sent.addSecs(1))}, 0, {QStringLiteral("F1")}).isEmpty());
}
