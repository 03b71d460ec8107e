#pragma once
#include "spapi/CredentialData.h"
#include "spapi/GetAccessTokenResponse.h"

#include <optional>

// Renews the access token of one credential through the maker's server.
class RefreshToken {
public:
    CredentialRef credential;

    // GET "/Token/RefreshToken/" with the credential's refresh token.
    std::optional<GetAccessTokenResponse> GetAccessToken();
    // An empty text on success (the credential then holds the new tokens and
    // their expiry; saving is the caller's), otherwise the error text.
    QString Authenticate();

    // "There is an error while generate Access Token"
    static QString generateErrorText();
};
