#include "listingmanager/FeedRefresher.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/Predicate.h"
#include "app/store/StoreEntities.h"
#include "feeds/FeedAPI.h"
#include "feeds/FeedModels.h"
#include "feeds/FeedUtils.h"
#include "platform/BackgroundJob.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "scanlist/ListingStatusWatcher.h"

#include <chrono>

namespace {

qint64 storedNumber(const StoreObject& object, const QString& key) {
    return object.isNull(key) ? 0 : object.value(key).toLongLong();
}

}  // namespace

FeedRefresher::FeedRefresher(std::function<QList<FeedManagerRowPtr>()> rows,
                             std::function<void(const FeedManagerRowPtr&)> redraw)
    : m_rows(std::move(rows)), m_redraw(std::move(redraw)) {}

FeedRefresher::~FeedRefresher() { stop(); }

bool FeedRefresher::isFinalStatus(const QString& status) {
    for (const char* final : {"CANCELLED", "FATAL", "DONE"}) {
        if (status.compare(QLatin1String(final), Qt::CaseInsensitive) == 0) return true;
    }
    return status.startsWith(QLatin1String("ERROR:"));
}

bool FeedRefresher::isPassingFailure(const std::optional<GetFeedResponse>& reply) { return FeedUtils::isPassingFailure(reply); }

std::optional<QString> FeedRefresher::prepare(FeedManagerRow& row) {
    if (row.readycount + row.failedcount >= row.skucount) return std::nullopt;
    Log::write(QStringLiteral("Refresh feed @%1").arg(row.batchid));
    Feed* feed = FeedUtils::getFeed(row.batchid);
    if (!feed) {
        Log::write(QStringLiteral("Cannot find Feed @%1").arg(row.batchid));
        return std::nullopt;
    }
    qint64 ready = storedNumber(*feed, QStringLiteral("readycount"));
    qint64 failed = storedNumber(*feed, QStringLiteral("failedcount"));
    const qint64 skus = storedNumber(*feed, QStringLiteral("skucount"));
    if (ready > skus) ready = skus;
    if (ready + failed > skus) failed = skus - ready;
    row.readycount = ready;
    row.failedcount = failed;
    if (isFinalStatus(row.status)) return std::nullopt;
    return row.batchid;
}

std::optional<GetFeedResponse> FeedRefresher::ask(const QString& feedId) {
    FeedAPI api = FeedAPI::InitUsingDefaultAccount();
    return api.getFeed(feedId);
}

void FeedRefresher::apply(const FeedManagerRowPtr& row, const std::optional<GetFeedResponse>& reply,
                          QList<StatusChange>* deferred) {
    if (!row) return;
    const QString feedId = Dispatch::syncMainValue<QString>([&] {
        row->lastupdate = Clock::instance().now();
        return row->batchid;
    });
    if (isPassingFailure(reply)) {
        Log::write(QStringLiteral("Feed @%1 not refreshed (%2); asked again in the next pass")
                       .arg(feedId, reply ? reply->errorText() : QStringLiteral("no reply")));
        return;
    }
    const QString status = reply->processingStatus.value_or(QString());
    const QString documentId = reply->resultFeedDocumentId.value_or(QString());
    Dispatch::syncMain([&] {
        row->status = status;
        row->FeedDocumentId = documentId;
    });
    if (!documentId.isEmpty()) {
        // A report on disk is read at once; one still to download shows its
        // counts in a later pass.
        FeedUtils::getProcessingReport_feedId_resultFeedDocumentId_openFile(feedId, documentId, false);
        Dispatch::syncMain([&] {
            if (Feed* stored = FeedUtils::getFeed(feedId)) {
                row->haserror = stored->haserror();
                row->successful = storedNumber(*stored, QStringLiteral("successful"));
                row->processed = storedNumber(*stored, QStringLiteral("processed"));
            }
        });
    }
    if (deferred) {
        deferred->append({feedId, status, documentId});
        return;
    }
    // Only the seller's refresh of the row stores at once: its failure is shown.
    FeedUtils::Update_status_resultFeedDocumentId(feedId, status, documentId, true);
}

bool FeedRefresher::storeStatuses(const QList<StatusChange>& changes) {
    if (changes.isEmpty()) return true;
    AppDelegate* app = AppDelegate::shared();
    StoreContext* context = app ? app->managedObjectContext() : nullptr;
    if (!context) return false;
    const QDateTime now = Clock::instance().now();
    for (const StatusChange& change : changes) {
        Feed* feed = FeedUtils::getFeed(change.feedId);
        if (!feed) continue;
        feed->setStatus(change.status);
        feed->setResultFeedDocumentId(change.resultFeedDocumentId);
        feed->setLastupdate(now);
    }
    StoreError error;
    if (context->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) return true;
    Utilities::LogError_showMsg(error.toString(), true);
    return false;
}

int FeedRefresher::askWaitingSKUsNow(const QStringList& feedIds) {
    AppDelegate* app = AppDelegate::shared();
    StoreContext* context = app ? app->managedObjectContext() : nullptr;
    if (!context || feedIds.isEmpty()) return 0;
    // Due as of now: last looked up just over the watcher's wait ago.
    const QDateTime due = Clock::instance().now().addSecs(-ListingStatusWatcher::kRecheckSeconds - 1);
    QList<Predicate> ofFeeds;
    for (const QString& id : feedIds) ofFeeds << Predicate::equal(QStringLiteral("feedid"), id);
    const Predicate waiting =
        Predicate::isNull(QStringLiteral("isdone")) || Predicate::equal(QStringLiteral("isdone"), false);
    StoreError error;
    const QList<FeedSKU*> rows =
        context->fetchObjects<FeedSKU>(FeedSKU::fetchRequest().where(Predicate::anyOf(ofFeeds) && waiting), &error);
    if (!error.isNull()) {
        Utilities::LogError_showMsg(error.toString(), true);
        return -1;
    }
    QList<StoreObject*> changed;
    for (FeedSKU* row : rows) {
        if (!row->lastupdate().isNull() && row->lastupdate() <= due) continue;  // due already
        row->setLastupdate(due);
        changed << row;
    }
    if (changed.isEmpty()) return int(rows.size());
    if (!context->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) {
        Utilities::LogError_showMsg(error.toString(), true);
        context->rollbackObjects(changed);
        return -1;
    }
    return int(rows.size());
}

bool FeedRefresher::refreshNow(const FeedManagerRowPtr& row) {
    if (!row) return false;
    const std::optional<QString> feedId = prepare(*row);
    if (!feedId) return false;
    const std::optional<GetFeedResponse> reply =
        Dispatch::runWaiting<std::optional<GetFeedResponse>>([id = *feedId] { return ask(id); });
    apply(row, reply);
    return true;
}

void FeedRefresher::start() {
    stop();
    m_job = std::make_unique<BackgroundJob>(BackgroundJob::Options{
        QStringLiteral("listing sessions refresh"), std::chrono::milliseconds(kIntervalMs), 5000, {}});
    // The pass works with copies of the tab's callbacks, reached on the GUI
    // thread through the job, which runs nothing once the tab is gone.
    auto rows = m_rows;
    auto redraw = m_redraw;
    m_job->start(
        [rows, redraw](BackgroundJob::Cycle& cycle) {
            QList<FeedManagerRowPtr> pass;
            if (!cycle.toOwner([&] { pass = rows().mid(0, kRowsPerPass); })) return;
            // The answers of a pass are stored together, in one save.
            QList<StatusChange> changes;
            const auto store = [&] { cycle.toOwner([&] { storeStatuses(changes); }); };
            for (const FeedManagerRowPtr& row : pass) {
                if (cycle.stopRequested()) return store();
                std::optional<QString> feedId;
                if (!cycle.toOwner([&] { feedId = prepare(*row); })) return;
                if (feedId) {
                    const std::optional<GetFeedResponse> reply = ask(*feedId);
                    if (cycle.stopRequested()) return store();
                    apply(row, reply, &changes);
                }
                cycle.toOwner([&] { redraw(row); });
            }
            store();
        },
        std::chrono::milliseconds(kIntervalMs));
}

void FeedRefresher::stop() {
    if (!m_job) return;
    // A pass waiting for the marketplace is not waited for: it ends on its
    // own, and what it found is dropped with the job.
    m_job->stop();
    m_job.reset();
}

bool FeedRefresher::isRunning() const { return m_job && !m_job->isStopped(); }

int FeedRefresher::passesFinished() const { return m_job ? m_job->cyclesFinished() : 0; }
