#pragma once
#include "listingmanager/FeedManagerRow.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class BackgroundJob;
struct GetFeedResponse;

// The listing sessions tab's refresh of the feeds that are not yet complete.
//
// A pass looks at the 51 newest rows. For each row it copies the stored
// ready and failed counts (limited to the SKU count) on the GUI thread; a
// row that is complete or whose status is final is left there. The others
// are asked of the marketplace's feeds service on the job's thread, and the
// reply is applied on the GUI thread again: the status and report document
// id, the report's counts, the stored status. A failure that may pass (no
// reply, a transport failure, a 5xx, a rate limit, a reply that cannot be
// read) keeps the row's and the stored status, so the feed is asked again in
// the next pass; only a request the marketplace refused (a 4xx other than
// 429) stores its "ERROR: " status for good.
//
// One cycle per tab: start() replaces the running cycle; passes are 10 s
// apart, counted from the end of the previous one, and never overlap.
class FeedRefresher {
public:
    // rows(): the tab's rows, newest first; redraw(row): draws a row again.
    // Both are called on the GUI thread only.
    FeedRefresher(std::function<QList<FeedManagerRowPtr>()> rows,
                  std::function<void(const FeedManagerRowPtr&)> redraw);
    ~FeedRefresher();
    FeedRefresher(const FeedRefresher&) = delete;
    FeedRefresher& operator=(const FeedRefresher&) = delete;

    static constexpr int kRowsPerPass = 51;
    static constexpr int kIntervalMs = 10000;

    // (Re)starts the single cycle: the first pass 10 s from now.
    void start();
    void stop();
    bool isRunning() const;
    int passesFinished() const;

    // GUI thread: refreshes one row now (the marketplace call waits on a
    // worker while the window keeps drawing). Answers whether the row was asked.
    bool refreshNow(const FeedManagerRowPtr& row);

    // ---- the steps of one row, for the pass and refreshNow

    // GUI thread: copies the stored counts; the feed id to ask when the row
    // is neither complete nor final.
    static std::optional<QString> prepare(FeedManagerRow& row);
    // Any thread: the marketplace's answer for the feed.
    static std::optional<GetFeedResponse> ask(const QString& feedId);
    // A feed's status and report document id to be stored.
    struct StatusChange {
        QString feedId;
        QString status;
        QString resultFeedDocumentId;
    };
    // Any thread (its store work hops to the GUI thread): applies the answer
    // to the row, and stores it on the feed at once, or, with `deferred`,
    // adds it there for storeStatuses().
    static void apply(const FeedManagerRowPtr& row, const std::optional<GetFeedResponse>& reply,
                      QList<StatusChange>* deferred = nullptr);
    // GUI thread: writes the statuses (and the time of the update) onto the
    // stored feeds and saves once, with retry; a failed save is shown.
    static bool storeStatuses(const QList<StatusChange>& changes);

    // GUI thread: the SKUs of these feeds that still wait for their listing
    // become due at once for the listing-status watcher, whose next pass
    // (within its 15 s) looks them up with the marketplace and stores the
    // feeds' ready and failed counts, which the tab's refresh then shows. The
    // look-ups stay the watcher's own, so one SKU is never counted twice.
    // Answers how many SKUs were made due (-1: the store refused the save,
    // which was shown).
    static int askWaitingSKUsNow(const QStringList& feedIds);

    // "CANCELLED", "FATAL" and "DONE" in any case, or a text beginning "ERROR:".
    static bool isFinalStatus(const QString& status);
    // The answer leaves the feed as it was, to be asked again.
    static bool isPassingFailure(const std::optional<GetFeedResponse>& reply);

private:
    std::function<QList<FeedManagerRowPtr>()> m_rows;
    std::function<void(const FeedManagerRowPtr&)> m_redraw;
    std::unique_ptr<BackgroundJob> m_job;
    int m_generation = 0;
};
