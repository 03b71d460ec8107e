#pragma once
#include "spapi/GetAccessTokenResponse.h"

#include <optional>

// Exchanges the authorisation code of a newly connected account for tokens
// through the maker's server. No state of its own.
class AuthToken {
public:
    // GET "/Token/ExchangeToken/" with the code in the header refresh_token.
    static std::optional<GetAccessTokenResponse> GetAccessToken(const QString& authorizationCode);
};
