/*
 * Sends one marketplace request per attempt and classifies how far it got, so that the retry loop
 * can decide from that class whether to send it again. perform() passes the token gate, builds the
 * request, waits for the rate limiter, sends and maps the status; runAttempt then reads the body
 * and may correct the outcome, and controlWord() turns the outcome into the word the retry
 * decision understands. The last outcome is kept per client object, while warnings of started
 * operations lie in a process-wide map under a mutex until they are taken.
 */
#include "spapi/SPAPIClient.h"

#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/RequestTable.h"
#include "spapi/AuthAPI.h"
#include "spapi/SPAPIRateLimiter.h"
#include "spapi/json/ReplyModels.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <mutex>

QString SPAPIClient::unreadableReplyText() {
    return QStringLiteral("ERROR: The marketplace sent a reply that could not be read");
}

QString SPAPIClient::lostAnswerText() {
    return QStringLiteral("The connection to Amazon broke before Amazon's answer came, so whether Amazon carried out "
                          "the request is not known. It was not sent again. Please look on Amazon Seller Central "
                          "before you try again.");
}

QString SPAPIClient::errorsInSuccess(const QByteArray& body) {
    if (!body.contains("\"errors\"")) return QString();  // the common case, without a second parse
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) return QString();
    const QJsonValue errors = document.object().value(QLatin1StringView("errors"));
    if (!errors.isArray() || errors.toArray().isEmpty()) return QString();
    const QString text = SPAPIUtils::createError(body);
    // A non-empty list that yields no text is still a failure, so it gets the unreadable-reply
    // text; an empty answer here would mean "no errors" to the callers.
    return text.isEmpty() ? unreadableReplyText() : serverWords(text);
}

QString SPAPIClient::serverWords(const QString& text) {
    const QString trimmed = text.trimmed();
    // The whole trimmed text must match, case included: "STOP" gets the prefix, while "STOP
    // sending" is returned unchanged.
    const bool controlWord = trimmed == QLatin1String("RETRY") || trimmed == QLatin1String("STOP") ||
                             SPAPIUtils::isTokenRefusal(trimmed);
    return controlWord ? QStringLiteral("The marketplace answered: ") + text : text;
}

// ------------------------------------------------------------------ the retry decision's words

bool SPAPIClient::isRepeatableOperation(const QString& logName) {
    // The lookup only decides whether a missing row is logged; the answer comes from isRepeatable
    // below.
    if (!RequestTable::find(logName)) {
        Log::write(QStringLiteral("%1 is not in the request table: it is not repeated").arg(logName));
    }
    return RequestTable::isRepeatable(logName);
}

// Order matters: a listed success wins over every other rule, and 429 is taken out before the
// rest. So 503 gives MayHaveActed and 404 gives Refused. TokenRefused and Stopped cannot be told
// from the status alone; perform() sets them afterwards.
SPAPIOutcome SPAPIClient::outcomeOfStatus(int status, bool success) {
    if (success) return SPAPIOutcome::Succeeded;
    if (status == 429) return SPAPIOutcome::Throttled;
    if (status == 600 || status >= 500) return SPAPIOutcome::MayHaveActed;
    return SPAPIOutcome::Refused;
}

QString SPAPIClient::controlWord(bool repeatable, const QString& error, const QString& logName) const {
    // The program's own word for "try once more after a failure" (the retry
    // decision's other-error counter): no reply's text ever stands in for it.
    static const QString kOtherFailure = QStringLiteral("FAILED");
    // Only a failed attempt is ever made again.
    if (error.isEmpty()) return QString();
    SPAPIOutcome outcome = m_lastOutcome;
    // An error text beside a success status, such as a body that did not fit its model, means the
    // marketplace may have carried out the request, so it falls under the same rule as a lost
    // answer.
    if (outcome == SPAPIOutcome::Succeeded) outcome = SPAPIOutcome::MayHaveActed;
    switch (outcome) {
    case SPAPIOutcome::Succeeded:
        return QString();
    case SPAPIOutcome::GateFailed:
        return error;  // nothing was sent: the gate's own text decides
    case SPAPIOutcome::Throttled:
        return QStringLiteral("RETRY");
    case SPAPIOutcome::TokenRefused:
        return error;  // the pipeline's refused-token marker
    case SPAPIOutcome::Stopped:
        return QStringLiteral("STOP");
    case SPAPIOutcome::Refused:
        // A refusal made nothing, but a request that makes something is not
        // sent again for it: the same request meets the same refusal.
        if (!repeatable) return QStringLiteral("STOP");
        // A text beginning with "ERROR:" is handed on as it is; another one, such as "Not found",
        // is replaced by "FAILED", so its wording cannot steer the retry decision.
        return error.startsWith(QLatin1String("ERROR:")) ? error : kOtherFailure;
    case SPAPIOutcome::None:
        // An attempt that sent its request outside the pipeline and said
        // nothing of how far it got.
    case SPAPIOutcome::MayHaveActed:
        if (!repeatable) {
            Log::write(QStringLiteral("%1 may have reached the marketplace: it is not sent again").arg(logName));
            // The empty word is the one a call without error gets, so the loop ends here while the
            // result keeps its error text for the caller.
            return QString();
        }
        return error.startsWith(QLatin1String("ERROR:")) ? error : kOtherFailure;
    }
    return QString();
}

// ------------------------------------------------------------------ operations started with errors

namespace {

// Shared by all clients, because the call that starts an operation and the wait that follows it
// may use different client objects or threads; each access to the map holds this lock.
std::mutex g_startedMutex;
std::map<QString, QString> g_startedWarnings;

}  // namespace

QString SPAPIClient::startedOperationId(const QByteArray& body) {
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    QJsonValue id = object.value(QLatin1StringView("operationId"));
    // The payload is tried only when the top level has no text id. A body that is not a JSON
    // object, or an id given as a number, ends in "".
    if (!id.isString()) id = object.value(QLatin1StringView("payload")).toObject().value(QLatin1StringView("operationId"));
    return id.isString() ? id.toString().trimmed() : QString();
}

void SPAPIClient::noteStartedOperationWarnings(const QString& logName, const QString& operationId,
                                               const QString& warnings) {
    Log::write(QStringLiteral("%1 started operation %2 with errors: %3").arg(logName, operationId, warnings));
    std::lock_guard lock(g_startedMutex);
    // The index operator creates an empty entry for a new id, which is how the first note is told
    // from a later one. Notes "A" and then "B" for one id are kept as "A", a blank line, "B".
    QString& noted = g_startedWarnings[operationId];
    noted = noted.isEmpty() ? warnings : noted + QStringLiteral("\n\n") + warnings;
}

QString SPAPIClient::takeStartedOperationWarnings(const QString& operationId) {
    std::lock_guard lock(g_startedMutex);
    const auto found = g_startedWarnings.find(operationId);
    if (found == g_startedWarnings.end()) return QString();
    // Copied before the erase, which destroys the stored text.
    const QString warnings = found->second;
    g_startedWarnings.erase(found);
    return warnings;
}

QString SPAPIClient::noSellerIdText() {
    return QStringLiteral("ERROR: The Amazon account has no seller id. Please connect Orvanta with your Amazon account "
                          "again in Settings -> Amazon Account.");
}

QString SPAPIClient::foreignExceptionText() { return QStringLiteral("An unknown exception was raised"); }

namespace {

using Header = HttpHeaders::value_type;

HttpRequest buildRequest(const SPAPIOperation& op, const CredentialData& credential) {
    HttpRequest r;
    r.method = op.method.toUpper();
    // makePath runs here, after the gate, so the path and the base address come from the same
    // credential.
    r.url = QUrl(credential.API_EndPoint() + (op.makePath ? op.makePath(credential) : op.path));
    r.timeoutSeconds = 300;
    r.headers.append(Header("x-amz-access-token", credential.access_token.toUtf8()));
    r.headers.append(Header("x-amz-date", SPAPIUtils::amzDate(Clock::instance().now()).toLatin1()));
    if (op.body) {
        r.body = *op.body;
        r.headers.append(Header("Accept", "application/json"));
        r.headers.append(Header("Content-Type", "application/json"));
        // The hash covers exactly the bytes in r.body, so the body must not change after this
        // point.
        r.headers.append(
            Header("x-amz-content-sha256", QCryptographicHash::hash(r.body, QCryptographicHash::Sha256).toHex()));
        r.headers.append(Header("Content-Length", QByteArray::number(qulonglong(r.body.size()))));
    } else if (r.method == "POST") {
        // A POST says what it would carry even without a body.
        r.headers.append(Header("Accept", "application/json"));
        r.headers.append(Header("Content-Type", "application/json"));
    } else if (r.method != "PUT") {
        r.headers.append(Header("Accept", "application/json"));
    }
    return r;
}

}  // namespace

SPAPIAttempt SPAPIClient::perform(const SPAPIOperation& op) {
    SPAPIAttempt a;
    try {
        AuthAPI gate;
        gate.credential = credential;
        gate.keepMarketplace = true;
        const QString gateText = gate.Authenticate();
        if (!gateText.isEmpty()) {
            a.error = gateText;
            // gatePassed stays false, so runAttempt writes no usage row and reports a last status
            // of 0.
            m_lastOutcome = a.outcome = SPAPIOutcome::GateFailed;
            return a;
        }
        // Taken back from the gate first, so that the seller id check, the address and the headers
        // below all use the credential that passed.
        credential = gate.credential;
        // Nothing goes out with an empty seller id in its path.
        if (op.needsSellerId && credential->sellerid.trimmed().isEmpty()) {
            a.error = noSellerIdText();
            Log::write(QStringLiteral("%1: the account of marketplace %2 has no seller id; nothing was sent")
                           .arg(op.logName, credential->marketplaceid));
            m_lastOutcome = a.outcome = SPAPIOutcome::GateFailed;
            return a;
        }
        a.gatePassed = true;

        const HttpRequest request = buildRequest(op, *credential);
        // The limiter's key joins seller and regional address: two marketplaces of one seller
        // behind the same address share a key, another region gets its own.
        const QString account = credential->sellerid + QLatin1Char('@') + credential->API_EndPoint();
        // Waits for its turn before sending; noteReply below must be given the same operation and
        // account, so that the reply's limit reaches the key that was paced.
        SPAPIRateLimiter::shared().acquire(op.rateOperation, account);
        const HttpResponse reply = Dispatch::runWaiting<HttpResponse>([request] { return Http::request(request); });
        a.status = reply.status;
        // After a transport failure receivedAt stays invalid, by which runAttempt knows to keep
        // the date of the earlier reply.
        if (!reply.isTransportFailure()) {
            a.date = reply.header("Date");
            a.receivedAt = Clock::instance().now();
            SPAPIRateLimiter::shared().noteReply(op.rateOperation, account, reply.status,
                                                 reply.header("x-amzn-RateLimit-Limit"));
            if (op.onReply) op.onReply(reply.status, reply.body);
        }
        std::optional<QString> refusedToken;
        // Only 401 and 403 bodies are searched for a refused token. The result is tested before
        // stopStatuses below, so a 403 with a refused token leads to a renewal even where the
        // operation lists 403 as a stop.
        if (reply.status == 401 || reply.status == 403) refusedToken = SPAPIUtils::refusedTokenReason(reply.body);
        // A first classification from the status; the refused-token and stop branches replace it.
        a.outcome = outcomeOfStatus(reply.status, op.successStatuses.contains(reply.status));
        if (reply.isTransportFailure()) {
            // A request sent once only may have been carried out: the seller
            // is told so in the program's words, never in the transport's.
            a.error = isRepeatableOperation(op.logName) ? reply.error : lostAnswerText();
            Log::write(QStringLiteral("%1: %2").arg(op.logName, reply.error));
        } else if (op.successStatuses.contains(reply.status)) {
            a.success = true;
            a.body = reply.body;
            // A success is read by its operation's model (its errors, when
            // it names any, are read as they are).
            a.readable = !errorsInSuccess(reply.body).isEmpty() ||
                         ReplyModels::shared().reads(op.rateOperation, reply.status, reply.body, op.logName);
        } else if (reply.status == 429) {
            a.error = QStringLiteral("RETRY");
        } else if (refusedToken) {
            // Before the client's own mapping: a refused token is renewed, never final.
            a.error = SPAPIUtils::tokenRefusedText(*refusedToken);
            a.outcome = SPAPIOutcome::TokenRefused;
        } else if (op.stopStatuses.contains(reply.status)) {
            a.error = QStringLiteral("STOP");
            a.outcome = SPAPIOutcome::Stopped;
        } else {
            // The server's text is defused before substituteError sees it, and the client's own
            // wording is then stored as it stands.
            a.error = serverWords(SPAPIUtils::errorTextOfReply(reply.status, reply.body));
            if (op.substituteError) a.error = op.substituteError(reply.status, a.error);
        }
    } catch (const std::exception& e) {
        // The row is written even when the gate itself failed this way.
        a.gatePassed = true;
        // The exception may come after the success branch has set this, for instance while the
        // body is checked, so it is taken back.
        a.success = false;
        a.status = 600;
        a.error = QString::fromUtf8(e.what());
        a.outcome = SPAPIOutcome::MayHaveActed;
    } catch (...) {
        a.gatePassed = true;
        a.success = false;
        a.status = 600;
        a.error = foreignExceptionText();
        a.outcome = SPAPIOutcome::MayHaveActed;
    }
    // Provisional for a typed call: runAttempt sets it again once the body has been read.
    m_lastOutcome = a.outcome;
    return a;
}
