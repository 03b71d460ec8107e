#include "app/UtilitiesAccount.h"

#include <mutex>

namespace {
std::mutex g_mutex;
std::function<bool()> g_test;
}  // namespace

bool UtilitiesAccount::isMWSReady() {
    std::function<bool()> test;
    {
        std::lock_guard lock(g_mutex);
        test = g_test;
    }
    return test ? test() : false;
}

void UtilitiesAccount::setMWSReadyTest(std::function<bool()> test) {
    std::lock_guard lock(g_mutex);
    g_test = std::move(test);
}
