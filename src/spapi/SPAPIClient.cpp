#include "spapi/SPAPIClient.h"

#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "spapi/AuthAPI.h"
#include "spapi/SPAPIRateLimiter.h"
#include "spapi/json/ReplyModels.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QString SPAPIClient::unreadableReplyText() {
    return QStringLiteral("ERROR: The marketplace sent a reply that could not be read");
}

QString SPAPIClient::errorsInSuccess(const QByteArray& body) {
    if (!body.contains("\"errors\"")) return QString();  // the common case, without a second parse
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) return QString();
    const QJsonValue errors = document.object().value(QLatin1StringView("errors"));
    if (!errors.isArray() || errors.toArray().isEmpty()) return QString();
    const QString text = SPAPIUtils::createError(body);
    return text.isEmpty() ? unreadableReplyText() : text;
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
    r.url = QUrl(credential.API_EndPoint() + (op.makePath ? op.makePath(credential) : op.path));
    r.timeoutSeconds = 300;
    r.headers.append(Header("x-amz-access-token", credential.access_token.toUtf8()));
    r.headers.append(Header("x-amz-date", SPAPIUtils::amzDate(Clock::instance().now()).toLatin1()));
    if (op.body) {
        r.body = *op.body;
        r.headers.append(Header("Accept", "application/json"));
        r.headers.append(Header("Content-Type", "application/json"));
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
            return a;
        }
        credential = gate.credential;
        // Nothing goes out with an empty seller id in its path.
        if (op.needsSellerId && credential->sellerid.trimmed().isEmpty()) {
            a.error = noSellerIdText();
            Log::write(QStringLiteral("%1: the account of marketplace %2 has no seller id; nothing was sent")
                           .arg(op.logName, credential->marketplaceid));
            return a;
        }
        a.gatePassed = true;

        const HttpRequest request = buildRequest(op, *credential);
        const QString account = credential->sellerid + QLatin1Char('@') + credential->API_EndPoint();
        SPAPIRateLimiter::shared().acquire(op.rateOperation, account);
        const HttpResponse reply = Dispatch::runWaiting<HttpResponse>([request] { return Http::request(request); });
        a.status = reply.status;
        if (!reply.isTransportFailure()) {
            a.date = reply.header("Date");
            a.receivedAt = Clock::instance().now();
            SPAPIRateLimiter::shared().noteReply(op.rateOperation, account, reply.status,
                                                 reply.header("x-amzn-RateLimit-Limit"));
            if (op.onReply) op.onReply(reply.status, reply.body);
        }
        std::optional<QString> refusedToken;
        if (reply.status == 401 || reply.status == 403) refusedToken = SPAPIUtils::refusedTokenReason(reply.body);
        if (reply.isTransportFailure()) {
            a.error = reply.error;
            Log::write(reply.error);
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
        } else if (op.stopStatuses.contains(reply.status)) {
            a.error = QStringLiteral("STOP");
        } else {
            a.error = SPAPIUtils::errorTextOfReply(reply.status, reply.body);
            if (op.substituteError) a.error = op.substituteError(reply.status, a.error);
        }
    } catch (const std::exception& e) {
        // The row is written even when the gate itself failed this way.
        a.gatePassed = true;
        a.success = false;
        a.status = 600;
        a.error = QString::fromUtf8(e.what());
    } catch (...) {
        a.gatePassed = true;
        a.success = false;
        a.status = 600;
        a.error = foreignExceptionText();
    }
    return a;
}
