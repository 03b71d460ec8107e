#pragma once
// What the feed-status window shows for one state of a sent feed: the count
// line, the message (an HTML text) and which controls show. Widget-free.
//
// Statuses compare without regard to letter case; a missing status counts
// as CANCELLED. CANCELLED, FATAL and a status beginning "ERROR:" are
// failures (red "Feed Status: %@", final). DONE with every SKU ready is
// complete (final); DONE with fewer ready says first that the feed was
// processed, then that Amazon is preparing the listings. Anything else is
// waiting. The continue button shows whenever a SKU is ready. The status's
// own text is escaped before it goes into the HTML. While the feed waits, a
// marketplace that could not be reached at the last call is said, with the
// time of that call.
#include <QDateTime>
#include <QString>

#include <optional>

// A copy of the Feed row's fields that the window reads, taken on the GUI thread.
struct FeedSnapshot {
    bool found = false;
    QString batchid;
    std::optional<QString> status;  // missing: no value at all
    qint64 skucount = 0;
    qint64 readycount = 0;
    qint64 failedcount = 0;
    QString resultFeedDocumentId;

    // Final for the marketplace poll: CANCELLED, FATAL, DONE (any case), a
    // missing status, or a text beginning "ERROR:" (that letter case).
    bool isFinalStatus() const;
};

struct FeedStatusView {
    QString summary;  // "SKU #: %@, Ready #: %@, Failed #: %@"
    QString html;     // the message; empty without a feed
    bool showContinue = false;
    bool showSpinner = false;
    bool showPicture = false;
    bool finish = false;    // the refresh stops
    bool markDone = false;  // the processed message was shown: later refreshes say "preparing"
};

class FeedStatusMessage {
public:
    FeedStatusMessage() = delete;

    // `unreachableAt`: when the last call found the marketplace out of reach
    // (null when it answered).
    static FeedStatusView build(const FeedSnapshot& feed, bool hasBeenDone, const QDateTime& now,
                                const QDateTime& unreachableAt = QDateTime());

    static bool isFailed(const std::optional<QString>& status);
    static bool isDone(const std::optional<QString>& status);
};
