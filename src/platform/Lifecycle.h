#pragma once
#include <chrono>
#include <functional>

// Process-wide exit signal. Once the program begins to exit, sleepers wake,
// transfers abort and workers stop; nothing here is ever reset in a running
// program (tests may reset it between cases).
class Lifecycle {
public:
    static bool isExiting();
    // Marks the process as exiting, wakes every sleeper and runs the exit hooks once.
    static void beginExit();

    // Hooks run (on the thread that calls beginExit) when the exit begins.
    static int addExitHook(std::function<void()> hook);
    static void removeExitHook(int id);

    // Blocks the calling thread for up to `duration`; returns true when it woke
    // because the program is exiting.
    static bool sleepUnlessExiting(std::chrono::milliseconds duration);

    static void resetForTests();
};
