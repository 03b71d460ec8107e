#include "app/UtilitiesAccount.h"

#include <mutex>

namespace {
std::mutex g_utilitiesAccountMutex;
std::function<bool()> g_test;
}  // namespace

bool UtilitiesAccount::isMWSReady() {
    std::function<bool()> test;
    {
        std::lock_guard lock(g_utilitiesAccountMutex);
        test = g_test;
    }
    return test ? test() : false;
}

void UtilitiesAccount::setMWSReadyTest(std::function<bool()> test) {
    std::lock_guard lock(g_utilitiesAccountMutex);
    g_test = std::move(test);
}
