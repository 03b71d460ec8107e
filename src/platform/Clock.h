#pragma once
#include <QDateTime>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// What a sleeper on the clock may be woken by besides the program's exit:
// once opened (a background job's stop), every sleep on it ends at once and
// every later one returns at once. Copies share one gate. Any thread.
class SleepGate {
public:
    SleepGate();
    void open();
    bool isOpen() const;

private:
    friend class SystemClock;
    struct Shared;
    std::shared_ptr<Shared> d;
};

// The one source of "now", of sleeps and of delayed jobs. Every time written
// into or compared with the store comes from here, so tests can move time.
class Clock {
public:
    using Duration = std::chrono::milliseconds;
    using Job = std::function<void()>;

    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;  // always UTC
    // Blocks the calling thread; wakes early once the program is exiting.
    // Answers false when it woke early.
    virtual bool sleepFor(Duration duration) = 0;
    // As sleepFor(), and wakes early once `gate` opens; false when it woke early.
    virtual bool sleepFor(Duration duration, const SleepGate& gate) = 0;
    // Runs `job` once `delay` has passed, on the clock's own timer thread
    // (a test clock runs it inside advance()). Answers an id for cancel().
    virtual int schedule(Duration delay, Job job) = 0;
    virtual void cancel(int id) = 0;

    static Clock& instance();
    // Installs a clock for the whole process; nullptr restores the system clock.
    // The caller keeps ownership.
    static void install(Clock* clock);
};

// Wall-clock time, real sleeps and a timer thread.
class SystemClock : public Clock {
public:
    SystemClock();
    ~SystemClock() override;
    QDateTime now() const override;
    bool sleepFor(Duration duration) override;
    bool sleepFor(Duration duration, const SleepGate& gate) override;
    int schedule(Duration delay, Job job) override;
    void cancel(int id) override;

private:
    struct Impl;
    Impl* d;
};

// A clock that only moves when told. advance() fires due jobs in order of
// their due time (jobs scheduled for the same moment in scheduling order);
// sleepFor() records the sleep and moves "now" without waiting (a sleep on
// an open gate is not recorded and answers false at once).
class TestClock : public Clock {
public:
    explicit TestClock(QDateTime start = QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC));
    QDateTime now() const override;
    bool sleepFor(Duration duration) override;
    bool sleepFor(Duration duration, const SleepGate& gate) override;
    int schedule(Duration delay, Job job) override;
    void cancel(int id) override;

    void setNow(const QDateTime& utc);
    void advance(Duration duration);
    std::vector<Duration> sleeps() const;
    size_t pendingJobs() const;

private:
    mutable std::recursive_mutex m_mutex;
    QDateTime m_now;
    std::map<std::pair<qint64, int>, Job> m_jobs;  // (due ms since epoch, id) -> job
    std::vector<Duration> m_sleeps;
    int m_nextId = 1;
};
