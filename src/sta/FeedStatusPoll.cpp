#include "sta/FeedStatusPoll.h"

#include "platform/Lifecycle.h"
#include "platform/Log.h"

#include <atomic>
#include <exception>

// What the cycles share with the poll: a cycle that wants no other ends it
// through the job's stop test.
struct FeedStatusPoll::State {
    std::atomic<bool> ended{false};
};

FeedStatusPoll::FeedStatusPoll(QString name, std::chrono::milliseconds interval)
    : d(std::make_shared<State>()),
      m_job(BackgroundJob::Options{std::move(name), interval, kStopBoundMs,
                                   [state = d] { return state->ended.load(); }}) {}

FeedStatusPoll::~FeedStatusPoll() = default;  // the job stops (and joins its cycle at the exit)

bool FeedStatusPoll::start(Cycle cycle) {
    std::shared_ptr<State> state = d;
    return m_job.start(
        [state, cycle = std::move(cycle)](BackgroundJob::Cycle&) {
            bool more = true;
            try {
                more = cycle();
            } catch (const std::exception& e) {
                Log::write(QStringLiteral("loadStatus: %1").arg(QString::fromUtf8(e.what())));
            }
            if (!more) state->ended.store(true);
        },
        BackgroundJob::Duration(0));
}

void FeedStatusPoll::stop() { m_job.stop(); }

bool FeedStatusPoll::stopAndJoin(int timeoutMs) { return m_job.stopAndJoin(timeoutMs); }

bool FeedStatusPoll::isStopped() const {
    // The exit drops an armed cycle: the poll has ended then as well.
    return m_job.isStopped() || Lifecycle::isExiting();
}

bool FeedStatusPoll::isRunning() const { return m_job.isRunning(); }

int FeedStatusPoll::cyclesFinished() const { return m_job.cyclesFinished(); }

const QString& FeedStatusPoll::name() const { return m_job.name(); }
