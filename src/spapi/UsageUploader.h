#pragma once
#include "platform/BackgroundJob.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class APIUsage;
class StoreContext;

// The periodic upload of the usage rows: every 30 s (after the previous
// cycle ended) up to 20 APIUsage rows are summed up per seller and
// marketplace, posted to the maker's server and deleted, whether the post
// succeeded or not. Rows without a seller or marketplace id are deleted with
// a log line. Each cycle works in a child context of the main context of its
// own; the main context is saved only while no grid cell is being edited. A
// store that did not open is left alone (no fetch, nothing logged).
//
// The main screen owns it (a unique_ptr), starts it once from its
// background-job starter and hands it its exit test; the job stops for good
// the first time the test says yes. Its destruction, or stopAndJoin() on the
// way out, stops it: a cycle then posts no further group, saves the deletions
// of the groups it posted and ends, so no row is posted twice or lost.
class UsageUploader {
public:
    using ExitTest = std::function<bool()>;

    static constexpr std::chrono::milliseconds kInterval{30000};
    static constexpr int kBatchSize = 20;
    static constexpr int kRowsPerSave = 5;
    static constexpr std::chrono::milliseconds kPausePerRow{200};
    static constexpr int kStopBoundMs = 5000;

    // A job that is not running yet.
    static std::unique_ptr<UsageUploader> create(ExitTest shouldExit);
    // Creates the job and arms its first cycle (uploadAPIUsage).
    static std::unique_ptr<UsageUploader> start(ExitTest shouldExit);
    // Stops the job and joins a cycle in progress (bounded).
    ~UsageUploader();
    UsageUploader(const UsageUploader&) = delete;
    UsageUploader& operator=(const UsageUploader&) = delete;

    // Starts the job: arms the first cycle.
    void uploadAPIUsage();
    // Arms the job's cycles, the first 30 s from now on the clock, each next
    // one 30 s after the previous one ended, while the exit test says no.
    void scheduleNextUploadAPIUsage();
    // One cycle, on the calling thread (not the GUI thread).
    void uploadAPIUsage_internal();
    // Stops the job and waits (bounded, the main queue running) for a cycle
    // in progress to save what it posted. True when no cycle runs any more.
    bool stopAndJoin(int timeoutMs = kStopBoundMs);

    // Up to 20 rows of the context, in no particular order.
    static QList<APIUsage*> getPendingData(StoreContext* context);
    // The distinct (seller id, marketplace id) pairs of the rows, keyed
    // "<seller>-<marketplace>"; rows without either id belong to none.
    struct SellerMarketplace {
        QString sellerId;
        QString marketplaceId;
    };
    static QMap<QString, SellerMarketplace> groupBySeller(const QList<APIUsage*>& rows);
    // Saves the child into the main context, then the main context unless a
    // grid cell is being edited. Failures are logged, never shown; a save
    // refused because the program exits is not a failure.
    static void submitAPIUsageData_mainContext(StoreContext* child, StoreContext* mainContext);

    bool isStopped() const { return m_job.isStopped(); }
    bool isArmed() const { return m_job.isArmed(); }  // the next cycle waits for its time
    int completedCycles() const;

private:
    explicit UsageUploader(ExitTest shouldExit);

    // What the cycles work with; they never hold the uploader itself.
    struct State;
    std::shared_ptr<State> m_state;
    BackgroundJob m_job;
};
