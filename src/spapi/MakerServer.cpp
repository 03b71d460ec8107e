#include "spapi/MakerServer.h"

#include "spapi/AccountSettings.h"
#include "app/Utilities.h"
#include "platform/Dispatch.h"

QString MakerServer::notConfiguredText() { return QStringLiteral("The maker's server address is not configured"); }

QString MakerServer::baseURL() { return AccountSettings().makerServerBaseURL(); }

QString MakerServer::apiKey() { return AccountSettings().makerServerAPIKey(); }

bool MakerServer::isConfigured() {
    const QString base = baseURL();
    if (base.isEmpty()) return false;
    const QUrl url(base);
    return url.isValid() && Http::isAllowedAddress(url);
}

HttpRequest MakerServer::buildRequest(const MakerServerRequest& request) {
    HttpRequest r;
    r.method = request.method.toUpper();
    r.url = QUrl(baseURL() + request.path);
    r.timeoutSeconds = request.timeoutSeconds > 0 ? request.timeoutSeconds : kTimeoutSeconds;
    r.headers.append(HttpHeaders::value_type("api_key", apiKey().toUtf8()));
    r.headers.append(HttpHeaders::value_type("Accept", "application/json"));
    r.headers.append(HttpHeaders::value_type("Content-Type", "application/json"));
    if (request.clientInfo) {
        r.headers.append(HttpHeaders::value_type("ov_os", kPlatformName));
        r.headers.append(HttpHeaders::value_type("ov_version", Utilities::appVersion().toUtf8()));
    }
    r.headers.append(request.extraHeaders);
    if (!request.body.isEmpty()) {
        r.body = request.body;
        r.headers.append(HttpHeaders::value_type("Content-Length", QByteArray::number(qulonglong(request.body.size()))));
    }
    return r;
}

HttpResponse MakerServer::send(const MakerServerRequest& request) {
    if (!isConfigured()) return HttpResponse::failure(notConfiguredText());
    const HttpRequest r = buildRequest(request);
    if (!Http::isAllowedAddress(r.url)) return HttpResponse::failure(notConfiguredText());
    return Dispatch::runWaiting<HttpResponse>([r] { return Http::request(r); });
}
