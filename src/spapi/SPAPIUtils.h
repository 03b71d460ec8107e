#pragma once
#include "spapi/CredentialData.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Class-level operations shared by every Selling Partner API client: the
// regional addresses, the token-expiry test, the retry decision and its
// back-off, the error text of an error reply, the usage rows and the one
// encoding rule for values put into a path or query.
class SPAPIUtils {
public:
    // ---- addresses (by marketplace id, letter case ignored)
    static QString getSPAPIEndpoint(const QString& marketplaceId);     // ends in "/"
    static QString getSellerCentralURL(const QString& marketplaceId);  // ends in "/"; "" when unknown
    static QString getAWSRegion(const QString& marketplaceId);
    // The maker's developer id of the marketplace's region: setting
    // "SPAPIDeveloperIdNA" for the North America ids, "SPAPIDeveloperIdEU"
    // for the European ones (each empty until supplied with the build); ""
    // for the Far East ids, for which the maker has none.
    static QString getDeveloperId(const QString& marketplaceId);

    // ---- access tokens
    // True when the token must be renewed: no expiry, or fewer than 60 s left.
    static bool isDateTokenExpired(const std::optional<QDateTime>& expiry);
    static constexpr int kTokenRenewalMarginSeconds = 60;

    // ---- retry policy
    // Start values of the four counters of one call.
    static constexpr std::int32_t kRateRetries = 3;
    static constexpr std::int32_t kOtherErrorRetries = 1;
    static constexpr std::int32_t kInitialBackoffMs = 2000;
    static constexpr std::int32_t kMaxBackoffMs = 20000;
    static constexpr std::int32_t kTokenRetries = 2;

    // True when the caller must make another attempt after an attempt whose
    // error text is `error`. Final: an empty text, "STOP", a text beginning
    // "ERROR:" and the token gate's final texts (no account connected, a
    // connection made for another marketplace, the maker's server not
    // configured). A text naming a rejected token clears the credential's
    // access token and expiry and retries at once (tokenRetry times; a
    // token refused by the marketplace, tokenRefusedText(), once); "RETRY"
    // (rateRetry times) and any other text (retryOtherError times) pause
    // with applyBackoff first.
    static bool evaluateRetry_credential_rateRetry_retryOtherError_backoffMs_tokenRetry_apiName(
        const QString& error, const CredentialRef& credential, std::int32_t& rateRetry,
        std::int32_t& retryOtherError, std::int32_t& backoffMs, std::int32_t& tokenRetry, const QString& apiName);
    // Pauses backoffMs plus 0-999 ms of jitter on the process clock (on the
    // GUI thread with windows drawn and input swallowed, Dispatch::sleepFor),
    // then doubles backoffMs (20000 once doubling reaches or passes 20000).
    static void applyBackoff(std::int32_t& backoffMs);

    // The error text of an error reply: its messages that do not begin
    // "WARNING:", joined by two line feeds (the warnings themselves when
    // there is nothing else); the body as text when it is not an error reply
    // with at least one error; "" for no body or bytes that are not UTF-8.
    static QString createError(const QByteArray& body);
    // The error text of a reply with a failing status: createError's text,
    // or, when that is empty (no body, a body that is not UTF-8, errors
    // without a message), the status's reason phrase with its code, e.g.
    // "Service Unavailable (503)". Never empty.
    static QString errorTextOfReply(int status, const QByteArray& body);
    // "Service Unavailable (503)"
    static QString statusText(int status);

    // ---- access tokens the marketplace refuses
    // The marketplace refuses an expired, revoked or invalid access token
    // with 403 "Access to requested resource is denied." and the reason in
    // `details` ("The access token you provided has expired."). For an error
    // reply of such a refusal (a `message` or `details` that speaks of an
    // expired, invalid, revoked or malformed token): the words that say so
    // (`details` when they do, else `message`); nothing for any other reply.
    static std::optional<QString> refusedTokenReason(const QByteArray& body);
    // The attempt's marker for such a refusal: "TOKEN REFUSED: <reason>".
    // The retry decision renews the token for it once per call; a call that
    // ends with it answers accountRefusedText() instead (finishCall).
    static QString tokenRefusedText(const QString& reason);
    static bool isTokenRefusal(const QString& error);
    // What the seller sees when the renewed token was refused as well:
    // "Your Amazon account did not accept Orvanta's access (<reason>). Please
    // connect Orvanta with your Amazon account again in Settings -> Amazon Account."
    static QString accountRefusedText(const QString& reason);
    // A call's final error as the caller is to see it: a token refusal left
    // after the renewal becomes accountRefusedText(); any other text stays.
    static QString finishCall(const QString& error);

    // ---- usage rows
    // One APIUsage row for the credential's seller and marketplace, inserted
    // in the main context at once; nothing when `code` is 0. The row is
    // written with the main context's next save, at the latest
    // kUsageSaveDelayMs later: a scan makes several calls, and a save of its
    // own for each would wait for the disk on the GUI thread every time.
    static void LogAPIUsage_apiname_code(const CredentialRef& credential, const QString& apiname, int code);
    // A successful row (200) for the active account.
    static void LogAPIUsage(const QString& apiname);
    static constexpr int kUsageSaveDelayMs = 1000;
    // Saves the usage rows still waiting, now. Answers whether none is left unsaved.
    static bool saveUsageRows();

    // ---- account
    // The selected marketplace's account has a seller id and a refresh token.
    static bool isMWSReady();
    // Start-up: installs what the application layer asks of this one
    // (Utilities::isMWSReady).
    static void installApplicationHooks();

    // ---- request texts
    // The one encoding of a value put into a path or query: percent-decoded
    // when the text decodes, then every character but RFC 3986's unreserved
    // ones percent-encoded. Applying it twice changes nothing.
    static QString encodeValue(const QString& value);
    // Values of a list parameter, each encoded, joined by a literal ",".
    static QString encodeList(const QStringList& values);
    // "yyyyMMdd'T'HHmmss'Z'" in UTC.
    static QString amzDate(const QDateTime& when);
};
