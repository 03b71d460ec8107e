#pragma once
#include <QByteArray>
#include <QString>

#include <chrono>

// Paces the program's own requests so that they keep within the usage plans
// the marketplace publishes (SPAPIUsagePlans): one token bucket per
// operation and account, full at first, holding at most the plan's burst and
// refilled at its rate on the process clock. A request that finds its bucket
// empty waits for its turn: on the GUI thread with windows drawn and input
// swallowed, elsewhere on the clock (Dispatch::sleepFor), so a test clock
// moves instead of waiting. Turns are handed out in the order asked, across
// threads. A reply's x-amzn-RateLimit-Limit is the operation's rate from
// then on, and a 429 (a limit shared with another program of the seller's)
// empties the bucket. Installing another process clock (a test's) starts
// every bucket afresh.
class SPAPIRateLimiter {
public:
    // Added to every wait and spent from the bucket with it, so that
    // requests the marketplace receives a little closer together than they
    // were sent still find a token there.
    static constexpr std::chrono::milliseconds kMargin{50};

    static SPAPIRateLimiter& shared();

    // Takes a request's turn of `operation` for `account` (the seller and
    // region the request goes to), waiting for it when the bucket is empty.
    // An operation without a published plan goes at once. Answers the time
    // waited.
    std::chrono::milliseconds acquire(const QString& operation, const QString& account);

    // What a reply of `operation` says of its limit: `rateLimitHeader` (the
    // value of x-amzn-RateLimit-Limit, empty when absent) and its status.
    void noteReply(const QString& operation, const QString& account, int status, const QByteArray& rateLimitHeader);

    // The rate in use for the operation and account (the plan's until a reply said otherwise); 0 when not paced.
    double rateOf(const QString& operation, const QString& account) const;

    // Every bucket full again at its published rate (tests, a new clock).
    void reset();

private:
    SPAPIRateLimiter() = default;
    struct Impl;
    Impl& impl() const;
};
