/*
 * Runs the upload cycle that turns stored usage rows into one post per seller and marketplace and
 * then deletes them. Starting the job only arms it; the work happens in State::cycle, which the
 * job calls with its handle and uploadAPIUsage_internal calls with null. A cycle fetches a batch
 * into a child context, copies the API names into groups, posts each group, deletes its rows and
 * pushes the deletions through the child into the main context. The summaries must be complete
 * before the first deletion, because deleting and saving start while later groups are still
 * waiting to be posted.
 */
#include "spapi/UsageUploader.h"
#include "app/ExceptionDelegate.h"

#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "app/Utilities.h"
#include "app/store/ChildContextSave.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "platform/BackgroundJob.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "spapi/AccountAPI.h"

#include <exception>

namespace {

// One group's summary and rows, read before any row is deleted.
struct Group {
    QString sellerId;
    QString marketplaceId;
    // Pointers to objects of the cycle's child context, not owned here; they are of use only until
    // that context is reset.
    QList<APIUsage*> rows;
    QStringList ok, failed400, failed403, failed404, failed429, failed500, failedOther;
};

// Grouping and the orphan list both use this one test, so a row left out of the groups for a
// missing id is picked up as an orphan.
bool hasIds(const APIUsage* row) { return !row->sellerid().isEmpty() && !row->marketplaceid().isEmpty(); }

void sortInto(Group& group, const APIUsage* row) {
    // A null name becomes an empty, non-null string, so the row still adds one entry to its list.
    const QString name = row->apiname().isNull() ? QStringLiteral("") : row->apiname();
    if (row->isok()) {
        group.ok.append(name);
        return;
    }
    // Only these five codes have a list of their own; a 503, for example, lands in failedOther.
    switch (row->errorcode()) {
        case 400: group.failed400.append(name); break;
        case 403: group.failed403.append(name); break;
        case 404: group.failed404.append(name); break;
        case 429: group.failed429.append(name); break;
        case 500: group.failed500.append(name); break;
        default: group.failedOther.append(name); break;
    }
}

// A store error worth a log line: not the refusal of a hop once the program exits.
void logStoreError(const StoreError& error) {
    if (!error.isNull() && !error.isExiting()) Utilities::LogError_showMsg(error.toString(), false);
}

// Fetches the pointer on the main thread, because a cycle runs on another one. Without a delegate
// the result is null, which the cycle tests before using it.
StoreContext* mainContextFromAnyThread() {
    return Dispatch::syncMainValue<StoreContext*>(
        [] {
            AppDelegate* delegate = AppDelegate::shared();
            return delegate ? delegate->managedObjectContext() : nullptr;
        },
        nullptr);
}

}  // namespace

// Held through a shared_ptr by the uploader and by the functions given to the job, so a cycle
// still has valid state even if it outlasts the uploader. The counter is atomic because a cycle
// raises it on its own thread while completedCycles reads it from another.
struct UsageUploader::State {
    explicit State(ExitTest test) : shouldExitTest(std::move(test)) {}
    const ExitTest shouldExitTest;
    std::atomic<int> cycles{0};

    // An empty test function counts as "do not exit".
    bool shouldExit() const { return shouldExitTest && shouldExitTest(); }
    void cycle(const BackgroundJob::Cycle* job);
};

UsageUploader::UsageUploader(ExitTest shouldExit)
    : m_state(std::make_shared<State>(std::move(shouldExit))),
      m_job({QStringLiteral("usage upload"), kInterval, kStopBoundMs,
             [state = m_state] { return state->shouldExit(); }}) {}

std::unique_ptr<UsageUploader> UsageUploader::create(ExitTest shouldExit) {
    return std::unique_ptr<UsageUploader>(new UsageUploader(std::move(shouldExit)));
}

std::unique_ptr<UsageUploader> UsageUploader::start(ExitTest shouldExit) {
    auto job = create(std::move(shouldExit));
    job->uploadAPIUsage();
    return job;
}

UsageUploader::~UsageUploader() = default;  // the job stops and joins

int UsageUploader::completedCycles() const { return m_state->cycles.load(); }

void UsageUploader::uploadAPIUsage() { scheduleNextUploadAPIUsage(); }

void UsageUploader::scheduleNextUploadAPIUsage() {
    std::shared_ptr<State> state = m_state;
    // Captures the shared state rather than `this`.
    m_job.start([state](BackgroundJob::Cycle& cycle) { state->cycle(&cycle); }, kInterval);
}

// With no job there is no stop request to see, and the pauses use the process clock.
void UsageUploader::uploadAPIUsage_internal() { m_state->cycle(nullptr); }

bool UsageUploader::stopAndJoin(int timeoutMs) {
    return m_job.stopAndJoin(timeoutMs);
}

QList<APIUsage*> UsageUploader::getPendingData(StoreContext* context) {
    StoreError error;
    // A failed fetch is only logged; if it leaves the list empty, the cycle ends as if nothing
    // were pending.
    const QList<APIUsage*> rows = context->fetchObjects<APIUsage>(APIUsage::fetchRequest().limit(kBatchSize), &error);
    logStoreError(error);
    return rows;
}

QMap<QString, UsageUploader::SellerMarketplace> UsageUploader::groupBySeller(const QList<APIUsage*>& rows) {
    QMap<QString, SellerMarketplace> groups;
    for (const APIUsage* row : rows) {
        if (!hasIds(row)) continue;
        // The two-argument arg() fills both places in one pass, so a "%2" inside a seller id is
        // not replaced.
        const QString key = QStringLiteral("%1-%2").arg(row->sellerid(), row->marketplaceid());
        if (!groups.contains(key)) groups.insert(key, {row->sellerid(), row->marketplaceid()});
    }
    return groups;
}

void UsageUploader::submitAPIUsageData_mainContext(StoreContext* child, StoreContext* main) {
    if (!child || !child->hasChanges()) return;
    try {
        const ChildContextSave::Result r = ChildContextSave::run(*child, ChildContextSave::MainSave::UnlessGridEditing);
        if (!r.childSaved) {
            logStoreError(r.childError);
            // The main context is reported on only after the child's save went through.
            return;
        }
        logStoreError(r.mainError);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, false);
    } catch (...) {
        Utilities::LogException_showMsg(ExceptionDelegate::describeCurrent(), false);
    }
    (void)main;  // the child's parent is the main context
}

void UsageUploader::State::cycle(const BackgroundJob::Cycle* job) {
    if (shouldExit()) return;  // the job ends for good at its next arming
    StoreContext* main = mainContextFromAnyThread();
    // A store that did not open is as one never created: nothing to upload.
    if (!main || !main->isOpen()) return;
    std::unique_ptr<StoreContext> child = main->newChildContext();
    // Every exit after the restore-mode check goes through here. Resetting the child drops
    // deletions not yet saved, so submit must come first, and the row pointers must not be used
    // afterwards. The counter is raised last, when the cycle's work is over.
    auto finish = [&] {
        Log::write(QStringLiteral("END UPLOAD API USAGE ...."));
        child->reset();
        ++cycles;
    };
    auto stopRequested = [job] { return job && job->stopRequested(); };
    auto pause = [job] {
        if (job) job->sleepFor(kPausePerRow);
        else Clock::instance().sleepFor(kPausePerRow);
    };

    // In restore mode nothing is fetched or deleted, yet the cycle counts as completed.
    if (AppState::shared().isInRestoreMode()) {
        ++cycles;
        return;
    }

    QList<APIUsage*> rows;
    QList<Group> groups;
    QList<APIUsage*> orphans;
    try {
        Log::write(QStringLiteral("START UPLOAD API USAGE ...."));
        rows = getPendingData(child.get());
        if (rows.isEmpty()) {
            finish();
            return;
        }
        Log::write(QStringLiteral("Total API Usage Rows %1").arg(rows.size()));
        const QMap<QString, SellerMarketplace> pairs = groupBySeller(rows);
        for (const SellerMarketplace& pair : pairs) {
            Group group{pair.sellerId, pair.marketplaceId, {}, {}, {}, {}, {}, {}, {}, {}};
            // Goes through the whole batch once per pair; with at most 20 rows that is 400
            // comparisons at worst.
            for (APIUsage* row : rows) {
                if (row->sellerid() != group.sellerId || row->marketplaceid() != group.marketplaceId) continue;
                group.rows.append(row);
                sortInto(group, row);
            }
            groups.append(group);
        }
        for (APIUsage* row : rows) {
            if (!hasIds(row)) orphans.append(row);
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, false);
        finish();
        return;
    } catch (...) {
        Utilities::LogException_showMsg(ExceptionDelegate::describeCurrent(), false);
        finish();
        return;
    }

    try {
        AccountAPI account;
        const QString key = AccountAPI::installationKey();
        // Without a kept key nothing is posted; the rows wait for the next cycle.
        if (key.isEmpty()) {
            finish();
            return;
        }
        int deleted = 0;
        // Saves after every fifth deletion. With 12 rows it saves after the 5th and the 10th, and
        // the last two are left to the submit after the loops.
        auto deleteRow = [&](APIUsage* row) {
            child->deleteObject(row);
            if (++deleted == kRowsPerSave) {
                submitAPIUsageData_mainContext(child.get(), main);
                deleted = 0;
            }
        };
        // Rows that name no seller or marketplace cannot be summed up; they
        // go, so they never hold up the rows behind them.
        for (APIUsage* row : orphans) {
            Log::write(QStringLiteral("API usage row %1 (%2) has no seller or marketplace id; deleted")
                           .arg(row->id(), row->apiname()));
            deleteRow(row);
        }
        for (const Group& group : groups) {
            // Once the job is stopped no further group is posted; the rows
            // of the groups posted so far are deleted and saved below, the
            // others wait for the next run.
            if (stopRequested()) break;
            Log::write(QStringLiteral("Seller: %1, Marketplace: %2").arg(group.sellerId, group.marketplaceId));
            Log::write(QStringLiteral("Seller=%1 Marketplace=%2").arg(group.sellerId, group.marketplaceId));
            // If this call throws, the loop below is not reached and this group's rows are not
            // deleted.
            account.LogAPIUsage_SellerId_OrvantaKey_APINamesOK_Failed400_Failed403_Failed404_Failed429_Failed500_FailedOther(
                group.marketplaceId, group.sellerId, key, group.ok, group.failed400, group.failed403, group.failed404,
                group.failed429, group.failed500, group.failedOther);
            // Stop requests are not looked at inside this loop, so a posted group has all its rows
            // deleted. The pauses of a full batch add up to 20 x 200 ms = 4 s, which is below the
            // 5 s stop bound.
            for (APIUsage* row : group.rows) {
                deleteRow(row);
                pause();
            }
        }
        if (deleted > 0) submitAPIUsageData_mainContext(child.get(), main);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, false);
    } catch (...) {
        Utilities::LogException_showMsg(ExceptionDelegate::describeCurrent(), false);
    }
    finish();
}
