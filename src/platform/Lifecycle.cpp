#include "platform/Lifecycle.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

namespace {
std::atomic<bool> g_exiting{false};
std::mutex g_lifecycleMutex;
std::condition_variable g_wake;
std::map<int, std::function<void()>> g_hooks;
int g_nextHook = 1;
}

bool Lifecycle::isExiting() { return g_exiting.load(); }

void Lifecycle::beginExit() {
    std::map<int, std::function<void()>> hooks;
    {
        std::lock_guard lock(g_lifecycleMutex);
        if (g_exiting.exchange(true)) return;
        hooks = g_hooks;
    }
    g_wake.notify_all();
    for (auto& [id, hook] : hooks) {
        if (hook) hook();
    }
}

int Lifecycle::addExitHook(std::function<void()> hook) {
    std::lock_guard lock(g_lifecycleMutex);
    int id = g_nextHook++;
    g_hooks[id] = std::move(hook);
    return id;
}

void Lifecycle::removeExitHook(int id) {
    std::lock_guard lock(g_lifecycleMutex);
    g_hooks.erase(id);
}

bool Lifecycle::sleepUnlessExiting(std::chrono::milliseconds duration) {
    std::unique_lock lock(g_lifecycleMutex);
    return g_wake.wait_for(lock, duration, [] { return g_exiting.load(); });
}

void Lifecycle::resetForTests() {
    std::lock_guard lock(g_lifecycleMutex);
    g_exiting = false;
}
