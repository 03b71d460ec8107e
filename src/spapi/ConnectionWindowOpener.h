#pragma once
// How the token gate opens the account-connection window without knowing it:
// the window registers an opener at start-up (installAccountConnection), and
// the gate calls it, on the GUI thread, for a credential that has no refresh
// token.
#include "spapi/CredentialData.h"

#include <QString>

#include <functional>

// What the window answers its opener once it has closed.
struct ConnectionWindowResult {
    enum class Outcome {
        NotConnected,  // closed without connecting; the credential has no refresh token
        Connected,     // connected for the credential's own marketplace
        // The seller switched marketplace on the consent page and connected
        // that one: the account is saved for it, and the credential now holds
        // the other marketplace's id and tokens.
        ConnectedForAnotherMarketplace,
    };
    Outcome outcome = Outcome::NotConnected;
    QString requestedMarketplaceId;  // the credential's marketplace id when the window opened
    QString connectedMarketplaceId;  // the marketplace the account was connected for; empty when none

    bool connected() const { return outcome != Outcome::NotConnected; }
};

// Runs the window modally for `credential` (the same object: the window
// writes the seller id, marketplace id and tokens into it and saves it).
using ConnectionWindowOpener = std::function<ConnectionWindowResult(const CredentialRef& credential)>;

namespace ConnectionTexts {
// The gate's answer when the seller closes the window without connecting.
inline constexpr const char* kCannotConnect = "Cannot connect to your Amazon account";
// The answer of a marketplace call whose window connected another marketplace.
inline constexpr const char* kConnectedForAnotherMarketplace = "The account was connected for another marketplace";
}  // namespace ConnectionTexts
