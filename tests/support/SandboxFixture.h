#pragma once
// The in-process sandbox with the program pointed at it: every remote base
// address (the three Selling Partner API regions, every seller site, the
// maker's server, the consent redirect page, the Keepa service, Google's
// address validation, the web pages of the detailed listing, Google's
// sign-in, token service and Drive, the help desk), the maker's access key,
// the Google API key, the Google client registration, the help desk's account and
// the marketplace application id are set in the settings to the sandbox's,
// an in-memory credential vault is installed and, on request, a test clock. The application delegate (and so the store in the test's own data
// folder) lives as long as the fixture.
//
//   SandboxFixture fx;                 // started; settings pointed at it
//   fx.sandbox.throttleNext(3);
//   fx.useTestClock();                 // pauses recorded, not waited
#include "app/AppDelegate.h"
#include "platform/Clock.h"
#include "platform/CredentialVault.h"
#include "sandbox/Sandbox.h"

#include <memory>

class StoreContext;

class SandboxFixture {
public:
    // The marketplace application id the settings and the sandbox's consent page agree on.
    static constexpr const char* kApplicationId = "amzn1.sp.solution.0f5c2a4e-9b1d-4c7e-8a36-2d7f1e9b4c05";

    SandboxFixture();
    ~SandboxFixture();
    SandboxFixture(const SandboxFixture&) = delete;
    SandboxFixture& operator=(const SandboxFixture&) = delete;

    // Installs a test clock standing at the current time (once; later calls
    // answer the same clock).
    TestClock& useTestClock();
    TestClock* testClock() const { return m_clock.get(); }

    // The program's main store context.
    StoreContext* mainContext();

    // Selects the marketplace (setting marketplaceIndex) and the seller id (setting sellerID).
    void selectMarketplace(const QString& marketplaceName, const QString& sellerId = {});

    Sandbox sandbox;
    InMemoryCredentialVault vault;
    std::unique_ptr<AppDelegate> app;

private:
    std::unique_ptr<TestClock> m_clock;
};
