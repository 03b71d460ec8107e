#pragma once
#include "spapi/CredentialData.h"

#include <QString>

#include <functional>

// The token gate in front of every Selling Partner API request: makes sure
// the credential holds a usable access token, renewing it through the
// maker's server or, for an account that was never connected, through the
// account-connection window. A new gate is made for each request attempt.
class AuthAPI {
public:
    CredentialRef credential;
    // Set by the request pipeline: the call is for the credential's own
    // marketplace, so a connection the seller makes for another marketplace
    // in the window fails the call (the new account stays saved) and the
    // credential is put back to its marketplace, not connected. The
    // preferences window leaves it off and takes the switch.
    bool keepMarketplace = false;

    // "" when the credential now holds a usable access token, otherwise the
    // error text to report.
    QString Authenticate();
    bool shouldGetToken() const;
    // Renews through the maker's server when there is a refresh token (and
    // saves the account), otherwise opens the connection window.
    QString RequestToken();
    // GUI thread: runs the connection window for the credential. "" when the
    // seller connected the account, otherwise cannotConnectText().
    QString showAuthenticate();

    // Opens the account-connection window modally for the credential and
    // returns once it has closed (GUI thread); answers whether it could be
    // shown. The window writes the seller id, marketplace id and tokens into
    // the credential it is given and saves it (SPAPIUpgrade::Save).
    using ConnectionWindowOpener = std::function<bool(const CredentialRef&)>;
    // Installed at start-up by the window's code; nullptr removes it.
    static void setConnectionWindowOpener(ConnectionWindowOpener opener);

    // "Cannot connect to your Amazon account"
    static QString cannotConnectText();
    // "The account was connected for another marketplace"
    static QString otherMarketplaceText();
};
