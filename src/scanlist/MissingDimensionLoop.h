#pragma once
#include "platform/BackgroundJob.h"
#include "platform/SharedFlag.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class StoreContext;

// The missing-dimension check loop: at once and then 180 s after the end of
// each check, up to 5 waiting ASINs last checked at least 300 s ago are asked
// of the catalog in one request; those that carry package dimensions now are
// marked ready and named in one "Products are Ready" alert. Each cycle writes
// "New loop: <time>" to the log; it asks nothing while checking is not
// allowed (FBA mode off), while a restore runs or when the program exits. A
// store that did not open is left alone.
//
// The main screen owns it (a unique_ptr); its destruction stops the loop,
// wakes its wait and joins a check in progress within the bound.
class MissingDimensionLoop {
public:
    using ExitTest = std::function<bool()>;

    static constexpr std::chrono::milliseconds kInterval{180000};
    static constexpr qint64 kRecheckSeconds = 300;
    static constexpr qint64 kBatch = 5;
    static constexpr int kStopBoundMs = 5000;

    // `mainContext` is the program's main context (it outlives the loop);
    // `allowChecking` is the screen's FBA-mode flag; `shouldExit` says no work
    // now (a restore runs or the program exits).
    MissingDimensionLoop(StoreContext* mainContext, SharedFlag allowChecking, ExitTest shouldExit);
    ~MissingDimensionLoop();
    MissingDimensionLoop(const MissingDimensionLoop&) = delete;
    MissingDimensionLoop& operator=(const MissingDimensionLoop&) = delete;

    // Starts the loop: its first check at once. Once per loop; false after that.
    bool start();
    // One check, on the calling thread (not the GUI thread).
    void LoopToProcessMissingDimension();
    // Sets `isready` and a fresh check time on the first waiting row of the ASIN.
    void updateDimensionStatus_isready(const QString& asin, bool isready);
    // Ends the loop for good and joins a check in progress within `timeoutMs`
    // (the main queue running); false (and a log line) when it did not end.
    bool stop(int timeoutMs = kStopBoundMs);
    // Cycles ended so far (each followed by its 180 s wait).
    int cycles() const { return m_job.cyclesFinished(); }

private:
    struct State;
    std::shared_ptr<State> m_state;
    BackgroundJob m_job;
};
