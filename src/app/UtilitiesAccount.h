#pragma once
#include <functional>

// The seller-account test (class-level operation of Utilities, see
// Utilities.h). The selling-partner layer, which knows the accounts, installs
// the test at start-up; src/app never reaches into it.
class UtilitiesAccount {
public:
    // Yes when the selected marketplace's account has a seller id and a
    // refresh token; no while no test is installed.
    static bool isMWSReady();
    // nullptr removes the test.
    static void setMWSReadyTest(std::function<bool()> test);
};
