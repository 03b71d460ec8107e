#include "sta/FeedStatusPoll.h"

#include "platform/Dispatch.h"
#include "platform/Lifecycle.h"
#include "platform/Log.h"

#include <QElapsedTimer>

#include <condition_variable>
#include <exception>
#include <mutex>

struct FeedStatusPoll::State {
    QString name;
    std::chrono::milliseconds interval{0};
    Cycle cycle;
    mutable std::mutex mutex;
    std::condition_variable idle;
    bool started = false;
    bool stopped = false;
    bool running = false;
    int finished = 0;
};

FeedStatusPoll::FeedStatusPoll(QString name, std::chrono::milliseconds interval) : d(std::make_shared<State>()) {
    d->name = std::move(name);
    d->interval = interval;
}

FeedStatusPoll::~FeedStatusPoll() { stopAndJoin(kStopBoundMs); }

bool FeedStatusPoll::start(Cycle cycle) {
    {
        std::lock_guard lock(d->mutex);
        if (d->started || d->stopped) return false;
        d->started = true;
        d->cycle = std::move(cycle);
    }
    std::shared_ptr<State> state = d;
    Dispatch::asyncBackground([state] { runCycle(state); });
    return true;
}

void FeedStatusPoll::runCycle(const std::shared_ptr<State>& state) {
    {
        std::lock_guard lock(state->mutex);
        if (state->stopped || Lifecycle::isExiting()) {
            state->stopped = true;
            return;
        }
        state->running = true;
    }
    bool more = false;
    try {
        more = state->cycle();
    } catch (const std::exception& e) {
        Log::write(QStringLiteral("loadStatus: %1").arg(QString::fromUtf8(e.what())));
        more = true;
    }
    bool again = false;
    {
        std::lock_guard lock(state->mutex);
        state->running = false;
        ++state->finished;
        if (!more || Lifecycle::isExiting()) state->stopped = true;
        again = !state->stopped;
    }
    state->idle.notify_all();
    if (again) Dispatch::after(state->interval, [state] { runCycle(state); });
}

void FeedStatusPoll::stop() {
    std::lock_guard lock(d->mutex);
    d->stopped = true;
}

bool FeedStatusPoll::stopAndJoin(int timeoutMs) {
    stop();
    auto idle = [state = d] {
        std::lock_guard lock(state->mutex);
        return !state->running;
    };
    QElapsedTimer timer;
    timer.start();
    if (Dispatch::isMainThread()) {
        // A cycle may be waiting in a hop to the GUI thread: keep it running.
        Dispatch::waitUntil([&] { return idle() || timer.elapsed() >= timeoutMs; });
    } else {
        std::unique_lock lock(d->mutex);
        d->idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !d->running; });
    }
    const bool ended = idle();
    if (!ended) Log::write(QStringLiteral("The %1 did not end within %2 ms").arg(d->name).arg(timeoutMs));
    return ended;
}

bool FeedStatusPoll::isStopped() const {
    std::lock_guard lock(d->mutex);
    // The exit drops an armed cycle: the poll has ended then as well.
    return d->stopped || Lifecycle::isExiting();
}

bool FeedStatusPoll::isRunning() const {
    std::lock_guard lock(d->mutex);
    return d->running;
}

int FeedStatusPoll::cyclesFinished() const {
    std::lock_guard lock(d->mutex);
    return d->finished;
}

const QString& FeedStatusPoll::name() const { return d->name; }
