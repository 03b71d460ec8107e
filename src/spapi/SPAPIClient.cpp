#include "spapi/SPAPIClient.h"

#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "spapi/AuthAPI.h"

#include <QCryptographicHash>

QString SPAPIClient::unreadableReplyText() {
    return QStringLiteral("ERROR: The marketplace sent a reply that could not be read");
}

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
        a.gatePassed = true;
        credential = gate.credential;

        const HttpRequest request = buildRequest(op, *credential);
        const HttpResponse reply = Dispatch::runWaiting<HttpResponse>([request] { return Http::request(request); });
        a.status = reply.status;
        if (!reply.isTransportFailure() && op.onReply) op.onReply(reply.status, reply.body);
        if (reply.isTransportFailure()) {
            a.error = reply.error;
            Log::write(reply.error);
        } else if (op.successStatuses.contains(reply.status)) {
            a.success = true;
            a.body = reply.body;
        } else if (reply.status == 429) {
            a.error = QStringLiteral("RETRY");
        } else if (op.stopStatuses.contains(reply.status)) {
            a.error = QStringLiteral("STOP");
        } else {
            a.error = SPAPIUtils::createError(reply.body);
            if (op.substituteError) a.error = op.substituteError(reply.status, a.error);
        }
    } catch (const std::exception& e) {
        // The row is written even when the gate itself failed this way.
        a.gatePassed = true;
        a.success = false;
        a.status = 600;
        a.error = QString::fromUtf8(e.what());
    }
    return a;
}
