#pragma once
// The request pipeline every Selling Partner API client is built on. A
// client derives from SPAPIClient, holds the account in `credential` and
// states for each operation only what varies; the pipeline does the rest:
// the token gate, the headers, the request, the mapping of the status, one
// usage row per attempt and the retry policy (SPAPIUtils).
//
//   class CatalogAPI : public SPAPIClient {
//   public:
//       static CatalogAPI InitUsingDefaultAccount() { return withActiveAccount<CatalogAPI>(); }
//
//       std::optional<ItemSearchResults> searchCatalogItemsUsingKeyword_pageToken(const QString& k,
//                                                                               const QString& page) {
//           return runWithRetry<ItemSearchResults>("searchCatalogItemsUsingKeyword", [&] {
//               return searchCatalogItemsUsingKeyword_internal_pageToken(k, page);
//           });
//       }
//       std::optional<ItemSearchResults> searchCatalogItemsUsingKeyword_internal_pageToken(const QString& k,
//                                                                                        const QString& page) {
//           SPAPIOperation op;
//           op.logName = "searchCatalogItemsUsingKeyword";
//           op.usageName = "searchCatalogItems";
//           op.path = "catalog/2022-04-01/items?keywords=" + SPAPIUtils::encodeValue(k) + ...;
//           op.stopStatuses = {400, 401, 403, 404};
//           op.rateOperation = "searchCatalogItems";  // its row in SPAPIUsagePlans.cpp paces it
//           return runAttempt<ItemSearchResults>(op);
//       }
//   };
//
// The response model M derives from SPAPIResponse (its `error`) and from
// JsonModel<M> (or the operation hands runAttempt a parser of its own). A
// client that rewords a final result (a "RETRY" left after the last retry)
// does so on what runWithRetry answers.
#include "spapi/CredentialData.h"
#include "spapi/SPAPIResponse.h"
#include "spapi/SPAPIUpgrade.h"
#include "spapi/SPAPIUtils.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

// What one operation of a client states.
struct SPAPIOperation {
    QString logName;    // the operation's name in the retry decision's log lines
    QString usageName;  // apiname of its usage rows (may differ from logName)

    QByteArray method = "GET";
    // Relative to the regional base address, without a leading "/"; values
    // already encoded with SPAPIUtils::encodeValue / encodeList.
    QString path;
    // When set, makes the path in place of `path` after the token gate, from
    // the credential that passed it (a seller id that the connection window
    // has just filled in included). An operation whose path carries the
    // seller id makes it here.
    std::function<QString(const CredentialData&)> makePath;
    // The path carries the seller id: an account without one sends nothing
    // and the attempt ends with noSellerIdText() (final).
    bool needsSellerId = false;
    // The marketplace's name of the operation ("searchCatalogItems",
    // "getCatalogItem", ...) whose published usage plan paces the request
    // (SPAPIUsagePlans, SPAPIRateLimiter); empty: not paced.
    QString rateOperation;
    // The request model's JSON text (UTF-8). Present: sent with Content-Type,
    // x-amz-content-sha256 and Content-Length. A POST without a body still
    // sends Content-Type; a PUT without a body sends only x-amz-access-token
    // and x-amz-date.
    std::optional<QByteArray> body;

    // Statuses whose body is read into the response model.
    QList<int> successStatuses{200};
    // Statuses answered with the final error "STOP".
    QList<int> stopStatuses;
    // The client's own wording of the error text of any other status (from
    // SPAPIUtils::createError); unset keeps the text.
    std::function<QString(int status, const QString& text)> substituteError;

    // Sees every reply that arrived (not a transport failure) before its
    // status is mapped: a client that logs its raw replies does it here.
    std::function<void(int status, const QByteArray& body)> onReply;

    // What a success status whose body does not read gives.
    enum class Unreadable {
        NoResult,    // nothing, and no error text (a visible "nothing found")
        FinalError,  // the final error "ERROR: The marketplace sent a reply that could not be read"
        EmptyModel,  // an empty model without error (replies read by a walk of their own)
    };
    Unreadable unreadable = Unreadable::NoResult;
};

// How far one attempt got, read from the HTTP status alone (and, for a
// refused token, the published refusal of a 401 or 403): the retry decision
// takes its control words from this, never from the words of a reply.
enum class SPAPIOutcome {
    None,          // no attempt went through the pipeline
    Succeeded,     // a success status without errors (or a started operation, see runAttempt)
    GateFailed,    // nothing was sent: the token gate's text
    Throttled,     // 429: the marketplace did nothing
    TokenRefused,  // a refused access token: the marketplace did nothing
    Stopped,       // a status the operation stops at
    Refused,       // any other status below 500: the marketplace did nothing
    MayHaveActed,  // no reply, a 5xx, an exception, or a success that carries errors or does not read
};

// The untyped outcome of one attempt (before the body is read).
struct SPAPIAttempt {
    SPAPIOutcome outcome = SPAPIOutcome::GateFailed;
    bool gatePassed = false;  // false: no request was sent and no usage row is due
    bool success = false;     // a success status: `body` is to be read
    // The success's body fits its operation's model (or names errors). One
    // that lacks a part it must carry, or holds a part of another shape, is
    // no answer: the call's failure with unreadableReplyText(), unless the
    // client's own reading finds a failure inside it to tell.
    bool readable = true;
    int status = 0;           // the reply's status; 600 for a transport failure or an exception
    QString error;            // "RETRY", "STOP", the gate's text, the reply's error text, ...
    QByteArray body;
    QByteArray date;          // the reply's Date header, as sent (empty when none arrived)
    QDateTime receivedAt;     // when the reply arrived, on the program's clock
};

class SPAPIClient {
public:
    CredentialRef credential;

    // "ERROR: The marketplace sent a reply that could not be read"
    static QString unreadableReplyText();
    // The error text of a reply with a success status whose body still holds
    // a non-empty top-level "errors" list (the request's failure, answered
    // 2xx); "" for any other body.
    static QString errorsInSuccess(const QByteArray& body);
    // "ERROR: The Amazon account has no seller id. Please connect Orvanta with
    // your Amazon account again in Settings -> Amazon Account."
    static QString noSellerIdText();
    // "An unknown exception was raised": the error of an attempt that met an
    // exception that is no std::exception.
    static QString foreignExceptionText();
    // The error of a request that is sent once only (RequestTable) when the
    // connection broke before its answer came: whether the marketplace
    // carried it out is not known. The transport's own words go to the log.
    static QString lostAnswerText();
    // A text a server wrote that reads as one of the program's own control
    // words ("RETRY", "STOP", a refused-token marker) is given as "The
    // marketplace answered: <text>", so that no caller takes it for one.
    static QString serverWords(const QString& text);

    // The errors a success status carried beside the operationId of an
    // operation it started, noted for the wait that follows that operation
    // (OperationStatus) to show; taken once. Empty when none were noted.
    static QString takeStartedOperationWarnings(const QString& operationId);

    // The status of the last attempt that sent a request (600 for a
    // transport failure or an exception); 0 before any was sent.
    int lastStatus() const { return m_lastStatus; }
    // True when the last attempt never reached a marketplace that answered:
    // a transport failure, a 5xx, or throttling that outlasted the retries.
    bool lastAttemptUnreachable() const { return isUnreachableStatus(m_lastStatus); }
    // How far the last attempt got.
    SPAPIOutcome lastOutcome() const { return m_lastOutcome; }
    // The last call's request may have reached the marketplace and been acted
    // on although no clean success came back.
    bool lastCallMayHaveActed() const { return m_lastOutcome == SPAPIOutcome::MayHaveActed; }
    // The Date header of the last reply that arrived, as sent (empty when it
    // carried none), and when it arrived on the program's clock: how the
    // marketplace's clock stands against this machine's.
    const QByteArray& lastReplyDate() const { return m_lastReplyDate; }
    const QDateTime& lastReplyReceivedAt() const { return m_lastReplyReceivedAt; }
    // 600 (transport failure), 429 and 5xx.
    static bool isUnreachableStatus(int status) {
        return status == 600 || status == 429 || (status >= 500 && status <= 599);
    }

    // The counters of one call of a public operation.
    struct RetryCounters {
        std::int32_t rateRetry = SPAPIUtils::kRateRetries;
        std::int32_t retryOtherError = SPAPIUtils::kOtherErrorRetries;
        std::int32_t backoffMs = SPAPIUtils::kInitialBackoffMs;
        std::int32_t tokenRetry = SPAPIUtils::kTokenRetries;
    };

protected:
    // A client bound to the active account (SPAPIUpgrade::getActiveAccount).
    template <class Client>
    static Client withActiveAccount() {
        Client client;
        client.credential = SPAPIUpgrade::getActiveAccount();
        return client;
    }

    // The public operation: runs `attempt` again while the retry decision
    // asks for it and answers the last attempt's result (a token the
    // marketplace still refused after its renewal answered as an account
    // error, SPAPIUtils::finishCall). `c` holds the call's counters.
    //
    // Whether another attempt is made is read from how far the last one got
    // (lastOutcome()), never from the words of its reply. An operation the
    // request table (RequestTable) does not mark repeatable is sent again only
    // when the marketplace certainly did nothing with it and another attempt
    // may fare better: nothing was sent, a rate limit, a refused token. After
    // a refusal (a 4xx) or anything that may have reached it (a success with
    // errors, no reply, a 5xx) it is final.
    template <class M>
    std::optional<M> runWithRetry(const QString& logName, const std::function<std::optional<M>()>& attempt,
                                  RetryCounters c = {}) {
        const bool repeatable = isRepeatableOperation(logName);
        std::optional<M> result;
        do {
            m_lastOutcome = SPAPIOutcome::None;
            result = attempt();
        } while (SPAPIUtils::evaluateRetry_credential_rateRetry_retryOtherError_backoffMs_tokenRetry_apiName(
            controlWord(repeatable, result ? result->errorText() : QString(), logName), credential, c.rateRetry,
            c.retryOtherError, c.backoffMs, c.tokenRetry, logName));
        if (result && m_lastOutcome == SPAPIOutcome::TokenRefused) {
            result->error = SPAPIUtils::finishCall(result->errorText());
        }
        return result;
    }

    // One attempt (the `_internal` operation): the gate, one request, the
    // status mapped to a result, one usage row when the gate passed.
    template <class M>
    std::optional<M> runAttempt(const SPAPIOperation& op,
                                const std::function<std::optional<M>(const QByteArray&)>& parse = {}) {
        SPAPIAttempt a = perform(op);
        std::optional<M> result;
        try {
            if (a.success) {
                result = parse ? parse(a.body) : M::fromJson(a.body);
                if (result && !hasErrorText(*result)) {
                    // Errors inside a success are the call's failure, never an
                    // empty answer; beside an operation the marketplace
                    // started they are that operation's warnings.
                    const QString inside = errorsInSuccess(a.body);
                    if (!inside.isEmpty()) {
                        const QString started = startedOperationId(a.body);
                        if (started.isEmpty()) {
                            result->error = serverWords(inside);
                            a.outcome = SPAPIOutcome::MayHaveActed;
                        } else {
                            setWarnings(*result, inside);
                            noteStartedOperationWarnings(op.logName, started, inside);
                        }
                    }
                } else if (result) {
                    // The reply's own error field: the call failed after the marketplace answered.
                    result->error = serverWords(result->errorText());
                    a.outcome = SPAPIOutcome::MayHaveActed;
                }
                if (!a.readable && (!result || !hasErrorText(*result))) {
                    result = withError<M>(unreadableReplyText());
                } else if (!result && op.unreadable == SPAPIOperation::Unreadable::FinalError) {
                    result = withError<M>(unreadableReplyText());
                    a.outcome = SPAPIOutcome::MayHaveActed;
                } else if (!result && op.unreadable == SPAPIOperation::Unreadable::EmptyModel) {
                    result = M{};
                }
            } else {
                result = withError<M>(a.error);
            }
        } catch (const std::exception& e) {
            if (!result) result = M{};
            result->error = QString::fromUtf8(e.what());
            a.status = 600;
            a.outcome = SPAPIOutcome::MayHaveActed;
        } catch (...) {
            if (!result) result = M{};
            result->error = foreignExceptionText();
            a.status = 600;
            a.outcome = SPAPIOutcome::MayHaveActed;
        }
        m_lastStatus = a.gatePassed ? a.status : 0;
        m_lastOutcome = a.outcome;
        if (a.receivedAt.isValid()) {
            m_lastReplyDate = a.date;
            m_lastReplyReceivedAt = a.receivedAt;
        }
        if (a.gatePassed) SPAPIUtils::LogAPIUsage_apiname_code(credential, op.usageName, a.status);
        return result;
    }

    // For an operation whose attempt sends its request without perform()
    // (an upload to an address the marketplace gave): how far it got.
    void noteOutcome(SPAPIOutcome outcome) { m_lastOutcome = outcome; }
    // How far a reply that arrived (or a transport failure, 600) got, from its status alone.
    static SPAPIOutcome outcomeOfStatus(int status, bool success);

    // The gate, the request and the status mapping; never throws.
    SPAPIAttempt perform(const SPAPIOperation& op);

private:
    int m_lastStatus = 0;
    SPAPIOutcome m_lastOutcome = SPAPIOutcome::None;

    static bool isRepeatableOperation(const QString& logName);
    // The word the retry decision is given for the last attempt: made by the
    // program from lastOutcome(), never taken from a reply. `error` is the
    // attempt's text, passed on only where the program made it itself (the
    // token gate's text, a refused token's marker).
    QString controlWord(bool repeatable, const QString& error, const QString& logName) const;
    // The operationId a success body names at its top level or in its
    // payload; "" when none.
    static QString startedOperationId(const QByteArray& body);
    static void noteStartedOperationWarnings(const QString& logName, const QString& operationId,
                                             const QString& warnings);
    QByteArray m_lastReplyDate;
    QDateTime m_lastReplyReceivedAt;

    template <class M>
    static M withError(const QString& text) {
        M model{};
        model.error = text;
        return model;
    }
    template <class M>
    static void setWarnings(M& model, const QString& warnings) {
        if constexpr (requires { model.warnings; }) model.warnings = warnings;
    }
    template <class M>
    static bool hasErrorText(const M& model) {
        if constexpr (requires { model.error.has_value(); }) {
            return model.error.has_value() && !model.error->isEmpty();
        } else {
            return !model.error.isEmpty();
        }
    }
};
