#pragma once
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
// own; the main context is saved only while no grid cell is being edited.
//
// The main screen starts it once from its background-job starter and hands it
// its exit test; the job stops for good the first time the test says yes.
class UsageUploader : public std::enable_shared_from_this<UsageUploader> {
public:
    using ExitTest = std::function<bool()>;

    static constexpr std::chrono::milliseconds kInterval{30000};
    static constexpr int kBatchSize = 20;
    static constexpr int kRowsPerSave = 5;
    static constexpr std::chrono::milliseconds kPausePerRow{200};

    // A job that is not running yet.
    static std::shared_ptr<UsageUploader> create(ExitTest shouldExit);
    // Creates the job and arms its first cycle (uploadAPIUsage). The job keeps
    // itself alive while it is armed.
    static std::shared_ptr<UsageUploader> start(ExitTest shouldExit);

    // Starts the job: arms the first cycle.
    void uploadAPIUsage();
    // Arms the next cycle, 30 s later on a background thread, unless the exit
    // test says yes.
    void scheduleNextUploadAPIUsage();
    // One cycle, on the calling thread (not the GUI thread); arms the next.
    void uploadAPIUsage_internal();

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
    // grid cell is being edited. Failures are logged, never shown.
    static void submitAPIUsageData_mainContext(StoreContext* child, StoreContext* mainContext);

    bool isStopped() const { return m_stopped.load(); }
    int completedCycles() const { return m_cycles.load(); }

private:
    explicit UsageUploader(ExitTest shouldExit);
    bool shouldExit() const;
    void stop();

    ExitTest m_shouldExit;
    std::atomic<bool> m_stopped{false};
    std::atomic<int> m_cycles{0};
};
