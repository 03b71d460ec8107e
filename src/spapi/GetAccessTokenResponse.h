#pragma once
#include "spapi/SPAPIResponse.h"
#include "spapi/json/JsonModel.h"

#include <QString>

#include <optional>

// The reply of both token operations of the maker's server. Every key but
// `error` is required: a reply without one does not read.
struct GetAccessTokenResponse : SPAPIResponse, JsonModel<GetAccessTokenResponse> {
    QString access_token;
    QString refresh_token;
    qint32 expires_in = 0;  // seconds
    QString token_type;

    static auto fields() {
        return std::tuple{req("access_token", &GetAccessTokenResponse::access_token),
                          req("refresh_token", &GetAccessTokenResponse::refresh_token),
                          req("expires_in", &GetAccessTokenResponse::expires_in),
                          req("token_type", &GetAccessTokenResponse::token_type),
                          opt("error", &GetAccessTokenResponse::error)};
    }

    static GetAccessTokenResponse withError(const QString& text) {
        GetAccessTokenResponse r;
        r.error = text;
        return r;
    }
};

namespace TokenService {
// One GET of the token service at `path` with the header refresh_token =
// `token`. A transport failure (or an address that is not configured) gives a
// reply whose error is the failure's text, which is logged; status 200 the
// reply read from the body, or the error "ERROR: The marketplace sent a reply
// that could not be read" when it does not read; any other status a reply
// whose error is the status's reason phrase. Nothing when an exception
// stopped the request.
std::optional<GetAccessTokenResponse> requestToken(const QString& path, const QString& token);

// "ERROR: The marketplace sent a reply that could not be read"
QString unreadableReplyText();
}  // namespace TokenService
