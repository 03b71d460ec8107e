#include "spapi/SPAPIRateLimiter.h"

#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "spapi/SPAPIUsagePlans.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

struct Bucket {
    double tokens = 0;     // may fall below 0: turns handed out ahead
    double perSecond = 0;  // the plan's rate, or the one the last reply named
    int burst = 0;
    qint64 lastMs = 0;  // when `tokens` was last brought up to date (clock ms)
};

QString bucketKey(const QString& operation, const QString& account) { return operation + QLatin1Char('|') + account; }

// Brings the bucket up to `nowMs`. A clock that went back (a new test clock)
// only moves the mark.
void refill(Bucket& b, qint64 nowMs) {
    const qint64 elapsed = nowMs - b.lastMs;
    if (elapsed > 0) b.tokens = std::min(double(b.burst), b.tokens + double(elapsed) / 1000.0 * b.perSecond);
    b.lastMs = nowMs;
}

}  // namespace

struct SPAPIRateLimiter::Impl {
    mutable std::mutex mutex;
    QHash<QString, Bucket> buckets;
    const Clock* clock = nullptr;  // the clock the buckets were measured on

    // A new clock (a test installs its own) starts every bucket afresh. Call
    // with the mutex held.
    void followClock() {
        const Clock* current = &Clock::instance();
        if (current == clock) return;
        clock = current;
        buckets.clear();
    }

    // The bucket of the operation and account, made full the first time;
    // nullptr for an operation without a plan. Call with the mutex held.
    Bucket* bucket(const QString& operation, const QString& account, qint64 nowMs) {
        const QString key = bucketKey(operation, account);
        auto it = buckets.find(key);
        if (it != buckets.end()) return &*it;
        const std::optional<SPAPIUsagePlan> plan = SPAPIUsagePlans::of(operation);
        if (!plan || plan->perSecond <= 0 || plan->burst <= 0) return nullptr;
        Bucket fresh;
        fresh.tokens = plan->burst;
        fresh.perSecond = plan->perSecond;
        fresh.burst = plan->burst;
        fresh.lastMs = nowMs;
        return &*buckets.insert(key, fresh);
    }
};

SPAPIRateLimiter& SPAPIRateLimiter::shared() {
    static SPAPIRateLimiter limiter;
    return limiter;
}

SPAPIRateLimiter::Impl& SPAPIRateLimiter::impl() const {
    static Impl state;
    return state;
}

std::chrono::milliseconds SPAPIRateLimiter::acquire(const QString& operation, const QString& account) {
    if (operation.isEmpty()) return std::chrono::milliseconds(0);
    const qint64 nowMs = Clock::instance().now().toMSecsSinceEpoch();
    std::chrono::milliseconds wait{0};
    {
        Impl& d = impl();
        std::lock_guard lock(d.mutex);
        d.followClock();
        Bucket* b = d.bucket(operation, account, nowMs);
        if (!b) return wait;
        refill(*b, nowMs);
        b->tokens -= 1.0;
        if (b->tokens < 0) {
            wait = std::chrono::milliseconds(qint64(std::ceil(-b->tokens / b->perSecond * 1000.0))) + kMargin;
            // The margin is spent too, so the turns after this one keep it.
            b->tokens -= double(kMargin.count()) / 1000.0 * b->perSecond;
        }
    }
    if (wait.count() > 0) {
        Log::write(QStringLiteral("%1: %2 ms until the marketplace's rate allows the request")
                       .arg(operation)
                       .arg(wait.count()));
        Dispatch::sleepFor(wait);
    }
    return wait;
}

void SPAPIRateLimiter::noteReply(const QString& operation, const QString& account, int status,
                                 const QByteArray& rateLimitHeader) {
    if (operation.isEmpty()) return;
    bool ok = false;
    const double rate = rateLimitHeader.trimmed().toDouble(&ok);
    const bool named = ok && std::isfinite(rate) && rate > 0;
    if (!named && status != 429) return;
    const qint64 nowMs = Clock::instance().now().toMSecsSinceEpoch();
    Impl& d = impl();
    std::lock_guard lock(d.mutex);
    d.followClock();
    Bucket* b = d.bucket(operation, account, nowMs);
    if (!b) return;
    refill(*b, nowMs);
    if (named && rate != b->perSecond) {
        Log::write(QStringLiteral("%1: the marketplace names a rate of %2 requests a second").arg(operation).arg(rate));
        b->perSecond = rate;
    }
    // Someone else used the turns: the next request waits for a fresh one.
    if (status == 429) b->tokens = std::min(b->tokens, 0.0);
}

double SPAPIRateLimiter::rateOf(const QString& operation, const QString& account) const {
    Impl& d = impl();
    std::lock_guard lock(d.mutex);
    auto it = d.buckets.constFind(bucketKey(operation, account));
    if (it != d.buckets.constEnd()) return it->perSecond;
    const std::optional<SPAPIUsagePlan> plan = SPAPIUsagePlans::of(operation);
    return plan ? plan->perSecond : 0.0;
}

void SPAPIRateLimiter::reset() {
    Impl& d = impl();
    std::lock_guard lock(d.mutex);
    d.buckets.clear();
}
