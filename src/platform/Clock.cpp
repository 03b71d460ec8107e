#include "platform/Clock.h"

#include "platform/Lifecycle.h"

#include <condition_variable>
#include <thread>

namespace {
Clock* g_installed = nullptr;
std::mutex g_installMutex;
}

Clock& Clock::instance() {
    static SystemClock systemClock;
    std::lock_guard lock(g_installMutex);
    return g_installed ? *g_installed : systemClock;
}

void Clock::install(Clock* clock) {
    std::lock_guard lock(g_installMutex);
    g_installed = clock;
}

// ---------------------------------------------------------------- SleepGate

struct SleepGate::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    bool open = false;
};

SleepGate::SleepGate() : d(std::make_shared<Shared>()) {}

void SleepGate::open() {
    {
        std::lock_guard lock(d->mutex);
        d->open = true;
    }
    d->wake.notify_all();
}

bool SleepGate::isOpen() const {
    std::lock_guard lock(d->mutex);
    return d->open;
}

// ---------------------------------------------------------------- SystemClock

struct SystemClock::Impl {
    using TimePoint = std::chrono::steady_clock::time_point;
    std::mutex mutex;
    std::condition_variable wake;
    std::map<std::pair<TimePoint, int>, Job> jobs;
    std::map<int, TimePoint> dueById;
    int nextId = 1;
    bool stopping = false;
    std::thread thread;

    void run() {
        std::unique_lock lock(mutex);
        while (!stopping) {
            if (jobs.empty()) {
                wake.wait(lock);
                continue;
            }
            auto first = jobs.begin();
            // A copy: while waiting the lock is released and the job may be
            // cancelled, which frees its entry.
            const TimePoint due = first->first.first;
            if (due > std::chrono::steady_clock::now()) {
                wake.wait_until(lock, due);
                continue;
            }
            Job job = std::move(first->second);
            dueById.erase(first->first.second);
            jobs.erase(first);
            lock.unlock();
            if (job) job();
            lock.lock();
        }
    }
};

SystemClock::SystemClock() : d(new Impl) {}

SystemClock::~SystemClock() {
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_all();
    if (d->thread.joinable()) d->thread.join();
    delete d;
}

QDateTime SystemClock::now() const { return QDateTime::currentDateTimeUtc(); }

bool SystemClock::sleepFor(Duration duration) {
    return !Lifecycle::sleepUnlessExiting(duration);
}

bool SystemClock::sleepFor(Duration duration, const SleepGate& gate) {
    std::shared_ptr<SleepGate::Shared> shared = gate.d;
    // The exit rings the gate's bell (not opening it) so that the wait looks again.
    const int hook = Lifecycle::addExitHook([shared] {
        std::lock_guard lock(shared->mutex);
        shared->wake.notify_all();
    });
    bool woke = false;
    {
        std::unique_lock lock(shared->mutex);
        woke = shared->wake.wait_for(lock, duration, [&] { return shared->open || Lifecycle::isExiting(); });
    }
    Lifecycle::removeExitHook(hook);
    return !woke;
}

int SystemClock::schedule(Duration delay, Job job) {
    std::lock_guard lock(d->mutex);
    if (!d->thread.joinable()) d->thread = std::thread([this] { d->run(); });
    int id = d->nextId++;
    auto due = std::chrono::steady_clock::now() + delay;
    d->jobs[{due, id}] = std::move(job);
    d->dueById[id] = due;
    d->wake.notify_all();
    return id;
}

void SystemClock::cancel(int id) {
    std::lock_guard lock(d->mutex);
    auto it = d->dueById.find(id);
    if (it == d->dueById.end()) return;
    d->jobs.erase({it->second, id});
    d->dueById.erase(it);
}

// ------------------------------------------------------------------ TestClock

TestClock::TestClock(QDateTime start) : m_now(start.toUTC()) {}

QDateTime TestClock::now() const {
    std::lock_guard lock(m_mutex);
    return m_now;
}

bool TestClock::sleepFor(Duration duration) {
    std::lock_guard lock(m_mutex);
    m_sleeps.push_back(duration);
    m_now = m_now.addMSecs(duration.count());
    return !Lifecycle::isExiting();
}

bool TestClock::sleepFor(Duration duration, const SleepGate& gate) {
    if (gate.isOpen()) return false;
    return sleepFor(duration);
}

int TestClock::schedule(Duration delay, Job job) {
    std::lock_guard lock(m_mutex);
    int id = m_nextId++;
    m_jobs[{m_now.toMSecsSinceEpoch() + delay.count(), id}] = std::move(job);
    return id;
}

void TestClock::cancel(int id) {
    std::lock_guard lock(m_mutex);
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
        if (it->first.second == id) {
            m_jobs.erase(it);
            return;
        }
    }
}

void TestClock::setNow(const QDateTime& utc) {
    std::lock_guard lock(m_mutex);
    m_now = utc.toUTC();
}

void TestClock::advance(Duration duration) {
    qint64 target;
    {
        std::lock_guard lock(m_mutex);
        target = m_now.toMSecsSinceEpoch() + duration.count();
    }
    for (;;) {
        Job job;
        {
            std::lock_guard lock(m_mutex);
            auto first = m_jobs.begin();
            if (first == m_jobs.end() || first->first.first > target) break;
            m_now = QDateTime::fromMSecsSinceEpoch(std::max(first->first.first, m_now.toMSecsSinceEpoch()), Qt::UTC);
            job = std::move(first->second);
            m_jobs.erase(first);
        }
        if (job) job();
    }
    std::lock_guard lock(m_mutex);
    if (m_now.toMSecsSinceEpoch() < target) m_now = QDateTime::fromMSecsSinceEpoch(target, Qt::UTC);
}

std::vector<Clock::Duration> TestClock::sleeps() const {
    std::lock_guard lock(m_mutex);
    return m_sleeps;
}

size_t TestClock::pendingJobs() const {
    std::lock_guard lock(m_mutex);
    return m_jobs.size();
}
