#include "platform/BackgroundJob.h"

#include "platform/Dispatch.h"
#include "platform/Lifecycle.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

struct BackgroundJob::State : std::enable_shared_from_this<State> {
    enum class Phase { Idle, Armed, Running };

    Options options;
    SleepGate gate;  // opened by stop()
    // Cleared when the job (and so its owner) goes; the steps handed to the
    // GUI thread look at it there before they run. Owners live on the GUI
    // thread, so a step never runs while its owner is being destroyed.
    std::atomic<bool> ownerAlive{true};

    mutable std::mutex mutex;
    std::condition_variable idle;
    Phase phase = Phase::Idle;
    bool started = false;
    bool stopped = false;
    int clockJob = 0;
    Work work;
    int cyclesStarted = 0;
    int cyclesFinished = 0;

    bool stopTestSaysStop() const {
        if (Lifecycle::isExiting()) return true;
        return options.stopTest && options.stopTest();
    }

    // Arms the next cycle `delay` from now, or ends the job when its stop
    // test says so. Called without the lock.
    void arm(Duration delay) {
        const bool stop = stopTestSaysStop();
        std::unique_lock lock(mutex);
        if (stopped || phase != Phase::Idle) return;
        if (stop) {
            stopped = true;
            gate.open();
            lock.unlock();
            idle.notify_all();
            return;
        }
        if (delay.count() <= 0) {
            launchLocked();
            return;
        }
        phase = Phase::Armed;
        std::weak_ptr<State> weak = weak_from_this();
        // The clock's job holds the state weakly: a job destroyed while armed
        // leaves nothing alive behind it.
        clockJob = Clock::instance().schedule(delay, [weak] {
            if (auto self = weak.lock()) self->due();
        });
    }

    // The armed cycle's time has come (the clock's thread, or a test clock's advance()).
    void due() {
        const bool stop = stopTestSaysStop();
        std::unique_lock lock(mutex);
        if (stopped || phase != Phase::Armed) return;
        clockJob = 0;
        phase = Phase::Idle;
        if (stop) {
            stopped = true;
            gate.open();
            lock.unlock();
            idle.notify_all();
            return;
        }
        launchLocked();
    }

    // Under the lock: the cycle goes to the background queue.
    void launchLocked() {
        phase = Phase::Running;
        ++cyclesStarted;
        auto self = shared_from_this();
        Dispatch::asyncBackground([self] { self->runCycle(); });
    }

    void runCycle() {
        Work current;
        {
            std::lock_guard lock(mutex);
            current = work;
        }
        Cycle cycle(shared_from_this());
        Dispatch::runGuarded([&] { current(cycle); }, "background job");
        bool rearm = false;
        {
            std::lock_guard lock(mutex);
            ++cyclesFinished;
            phase = Phase::Idle;
            rearm = !stopped && options.interval.count() > 0;
        }
        idle.notify_all();
        if (rearm) arm(options.interval);
    }
};

BackgroundJob::BackgroundJob(Options options) : d(std::make_shared<State>()) { d->options = std::move(options); }

BackgroundJob::~BackgroundJob() {
    // From here on nothing the cycles hand back runs.
    d->ownerAlive = false;
    if (Dispatch::isMainThread() && QCoreApplication::instance() && !Lifecycle::isExiting()) {
        // A window that goes never holds the screen for its work, nor runs
        // the main queue while it is half destroyed: the cycle in progress
        // ends on its own, with only the shared state it holds.
        stop();
        return;
    }
    stopAndJoin(d->options.stopBoundMs);
}

bool BackgroundJob::stopAndJoin(int timeoutMs) {
    stop();
    if (join(timeoutMs)) return true;
    Log::write(QStringLiteral("The %1 did not end within %2 ms").arg(d->options.name).arg(timeoutMs));
    return false;
}

bool BackgroundJob::start(Work work, Duration firstDelay) {
    {
        std::lock_guard lock(d->mutex);
        if (d->started || d->stopped) return false;
        d->started = true;
        d->work = std::move(work);
    }
    d->arm(firstDelay);
    return true;
}

bool BackgroundJob::run(Work work) {
    std::lock_guard lock(d->mutex);
    if (d->stopped || d->phase != State::Phase::Idle) return false;
    d->started = true;
    d->work = std::move(work);
    d->launchLocked();
    return true;
}

void BackgroundJob::stop() {
    int clockJob = 0;
    {
        std::lock_guard lock(d->mutex);
        d->stopped = true;
        if (d->phase == State::Phase::Armed) {
            clockJob = d->clockJob;
            d->clockJob = 0;
            d->phase = State::Phase::Idle;
        }
    }
    d->gate.open();
    d->idle.notify_all();
    if (clockJob) Clock::instance().cancel(clockJob);
}

bool BackgroundJob::join(int timeoutMs) {
    auto running = [this] {
        std::lock_guard lock(d->mutex);
        return d->phase == State::Phase::Running;
    };
    QElapsedTimer timer;
    timer.start();
    if (Dispatch::isMainThread() && QCoreApplication::instance()) {
        // The cycle may be inside a hop to this thread: the main queue keeps
        // running, and the window is drawn, while input is swallowed.
        InputSwallower swallow;
        while (running()) {
            if (timer.elapsed() >= timeoutMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::unique_lock lock(d->mutex);
            d->idle.wait_for(lock, std::chrono::milliseconds(2),
                             [&] { return d->phase != State::Phase::Running; });
        }
        return true;
    }
    std::unique_lock lock(d->mutex);
    const auto left = std::chrono::milliseconds(std::max<qint64>(0, timeoutMs - timer.elapsed()));
    return d->idle.wait_for(lock, left, [&] { return d->phase != State::Phase::Running; });
}

bool BackgroundJob::isRunning() const {
    std::lock_guard lock(d->mutex);
    return d->phase == State::Phase::Running;
}

bool BackgroundJob::isArmed() const {
    std::lock_guard lock(d->mutex);
    return d->phase == State::Phase::Armed;
}

bool BackgroundJob::isStopped() const {
    std::lock_guard lock(d->mutex);
    return d->stopped;
}

int BackgroundJob::cyclesStarted() const {
    std::lock_guard lock(d->mutex);
    return d->cyclesStarted;
}

int BackgroundJob::cyclesFinished() const {
    std::lock_guard lock(d->mutex);
    return d->cyclesFinished;
}

const QString& BackgroundJob::name() const { return d->options.name; }

// ---------------------------------------------------------------- Cycle

bool BackgroundJob::Cycle::stopRequested() const {
    if (Lifecycle::isExiting()) return true;
    std::lock_guard lock(d->mutex);
    return d->stopped;
}

bool BackgroundJob::Cycle::sleepFor(Duration duration) const { return Clock::instance().sleepFor(duration, d->gate); }

bool BackgroundJob::Cycle::toOwner(const std::function<void()>& step) const {
    bool ran = false;
    std::shared_ptr<State> state = d;
    Dispatch::syncMain([&] {
        if (!state->ownerAlive) return;
        ran = true;
        step();
    });
    return ran;
}

void BackgroundJob::Cycle::postToOwner(std::function<void()> step) const {
    std::shared_ptr<State> state = d;
    Dispatch::asyncMain([state, step = std::move(step)] {
        if (state->ownerAlive) step();
    });
}
