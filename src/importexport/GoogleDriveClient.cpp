#include "importexport/GoogleDriveClient.h"

#include "importexport/GoogleDriveSettings.h"
#include "spapi/json/ReplyModels.h"
#include "platform/Clock.h"
#include "platform/Http.h"
#include "platform/Lifecycle.h"
#include "platform/Log.h"
#include "platform/RequestTable.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QUrl>

#include <chrono>
#include <functional>

namespace {

using DriveResult = GoogleDriveClient::Result;
using Query = QList<QPair<QString, QString>>;

constexpr int kRetries = 3;
constexpr int kMaxPages = 1000;

QByteArray encoded(const QString& value) { return QUrl::toPercentEncoding(value); }

// base + path + the query, every value percent-encoded but the unreserved characters.
QUrl driveAddress(const QString& base, const QString& path, const Query& query) {
    QByteArray text = (base + path).toUtf8();
    for (qsizetype i = 0; i < query.size(); ++i) {
        text += (i == 0 ? '?' : '&') + encoded(query[i].first) + '=' + encoded(query[i].second);
    }
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

bool worthRetrying(const HttpResponse& response) {
    if (response.isTransportFailure()) return !Lifecycle::isExiting();
    return response.status == 429 || (response.status >= 500 && response.status <= 599);
}

// Drive may have carried out a request whose answer was a lost connection or
// a server error (a 429 is a refusal: nothing was done).
bool mayHaveLanded(const HttpResponse& response) {
    return response.isTransportFailure() || (response.status >= 500 && response.status <= 599);
}

// What a create that failed without a clear answer may have made: the id of
// the folder or file it would have made, "" when there is none.
using LostCreate = std::function<QString()>;

// The request `operation` (its name in the request table), tried again
// after a 429, and after a transport failure or a 5xx when the table marks it
// repeatable. A create (`lost` given) that got no clear answer is settled by
// looking for what it may have made: what it finds goes into *made. A create
// is never sent again once it may have reached Drive: the seller decides.
HttpResponse sendWithRetries(const QString& operation, const HttpRequest& request, const LostCreate& lost = {},
                             QString* made = nullptr) {
    const bool repeatable = RequestTable::isRepeatable(operation);
    auto landed = [&](const HttpResponse& response) {
        if (!lost || !mayHaveLanded(response)) return false;
        *made = lost();
        return !made->isEmpty();
    };
    HttpResponse response = Http::request(request);
    for (int attempt = 0; attempt < kRetries && worthRetrying(response); ++attempt) {
        if (!repeatable && mayHaveLanded(response)) {
            Log::write(QStringLiteral("%1 may have reached Google Drive: it is not sent again").arg(operation));
            break;
        }
        if (!Clock::instance().sleepFor(std::chrono::milliseconds(1000 << attempt))) break;
        response = Http::request(request);
    }
    landed(response);
    return response;
}

// A success read by its model (googleDrive.json): false, its faults
// logged, when it lacks a part it must carry or holds one of another shape.
bool readsByModel(const char* operation, const HttpResponse& response) {
    return ReplyModels::shared().reads(QLatin1String(operation), response.status, response.body,
                                       QStringLiteral("Google Drive"));
}

// A text in single quotes of a Drive search: backslash and quote escaped.
QString quotedTerm(QString text) {
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString errorText(const HttpResponse& response) {
    if (response.isTransportFailure()) return response.error;
    const QJsonObject body = QJsonDocument::fromJson(response.body).object();
    const QJsonValue error = body.value(QLatin1String("error"));
    QString message = error.isObject() ? error.toObject().value(QLatin1String("message")).toString()
                                       : body.value(QLatin1String("error_description")).toString();
    if (message.isEmpty() && error.isString()) message = error.toString();
    if (!message.isEmpty()) return message;
    return QStringLiteral("Google Drive answered with status %1").arg(response.status);
}

void setBearer(HttpRequest& request, const QString& token) {
    request.headers.removeIf([](const auto& h) { return h.first.compare("Authorization", Qt::CaseInsensitive) == 0; });
    request.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8()});
}

// A new access token from the refresh token. A refusal of the token service
// (the account revoked the access, the token expired) marks the result.
bool renew(GoogleAuthorization& authorization, DriveResult& result) {
    if (authorization.refreshToken.isEmpty()) {
        result.tokenRefused = true;
        result.error = QStringLiteral("The Google account's authorization has expired");
        return false;
    }
    const GoogleDriveSettings settings;
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(settings.tokenServiceURL() + QStringLiteral("/token"));
    request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded")});
    request.body = "grant_type=refresh_token&refresh_token=" + encoded(authorization.refreshToken) +
                   "&client_id=" + encoded(settings.clientID()) + "&client_secret=" + encoded(settings.clientSecret());
    const HttpResponse response = sendWithRetries(QStringLiteral("driveToken"), request);
    if (response.status == 400 || response.status == 401) {
        result.tokenRefused = true;
        result.error = errorText(response);
        Log::write(QStringLiteral("Google refused the Drive authorization (%1)").arg(response.status));
        return false;
    }
    const QJsonObject body = QJsonDocument::fromJson(response.body).object();
    const QString token = body.value(QLatin1String("access_token")).toString();
    if (response.status != 200 || token.isEmpty() || !readsByModel("refreshGoogleToken", response)) {
        result.error = response.status == 200 ? QStringLiteral("Google's token service sent a reply that could not be read")
                                              : errorText(response);
        return false;
    }
    authorization.accessToken = token;
    const qint64 lifetime = qint64(body.value(QLatin1String("expires_in")).toDouble());
    authorization.expiresAt = lifetime > 0 ? Clock::instance().now().addSecs(lifetime) : QDateTime();
    const QString rotated = body.value(QLatin1String("refresh_token")).toString();
    if (!rotated.isEmpty()) authorization.refreshToken = rotated;
    if (body.contains(QLatin1String("scope"))) authorization.scope = body.value(QLatin1String("scope")).toString();
    if (body.contains(QLatin1String("token_type"))) authorization.tokenType = body.value(QLatin1String("token_type")).toString();
    return true;
}

// The request with the account's bearer token; a refused access token is
// renewed once and the request sent again. Empty when no usable token was had.
// `lost` and `made`: as sendWithRetries.
std::optional<HttpResponse> authorized(const QString& operation, GoogleAuthorization& authorization, HttpRequest request,
                                       DriveResult& result, const LostCreate& lost = {}, QString* made = nullptr) {
    if (authorization.needsRefresh() && !renew(authorization, result)) return std::nullopt;
    setBearer(request, authorization.accessToken);
    HttpResponse response = sendWithRetries(operation, request, lost, made);
    if (response.status != 401 || (made && !made->isEmpty())) return response;
    if (!renew(authorization, result)) return std::nullopt;
    setBearer(request, authorization.accessToken);
    response = sendWithRetries(operation, request, lost, made);
    if (response.status == 401) {
        result.tokenRefused = true;
        result.error = errorText(response);
        return std::nullopt;
    }
    return response;
}

DriveResult failed(DriveResult result, const HttpResponse& response) {
    result.ok = false;
    result.error = errorText(response);
    return result;
}

QString randomBoundary() {
    QByteArray bytes(16, '\0');
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QStringLiteral("orvanta_") + QString::fromLatin1(bytes.toHex());
}

// An address a resumable upload hands back is used only on Drive's own host.
bool sameService(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

QString idOf(const HttpResponse& response) {
    return QJsonDocument::fromJson(response.body).object().value(QLatin1String("id")).toString();
}

}  // namespace

GoogleDriveClient& GoogleDriveClient::shared() {
    static GoogleDriveClient client;
    return client;
}

std::optional<GoogleAuthorization> GoogleDriveClient::authorizer() const {
    std::lock_guard lock(m_mutex);
    return m_authorizer;
}

void GoogleDriveClient::setAuthorizer(std::optional<GoogleAuthorization> authorization) {
    std::lock_guard lock(m_mutex);
    m_authorizer = std::move(authorization);
}

GoogleDriveClient::Result GoogleDriveClient::findFolders(GoogleAuthorization& authorization, const QString& name) {
    // A folder in the trash is no backup folder.
    return findFiles(authorization, QStringLiteral("mimeType = '%1' and name = %2 and trashed = false")
                                        .arg(QLatin1String(kFolderMimeType), quotedTerm(name)));
}

GoogleDriveClient::Result GoogleDriveClient::findFiles(GoogleAuthorization& authorization, const QString& expression) {
    const GoogleDriveSettings settings;
    Result result;
    QString pageToken;
    QSet<QString> seenTokens;
    for (int page = 0; page < kMaxPages; ++page) {
        Query query{{QStringLiteral("q"), expression},
                    {QStringLiteral("spaces"), QStringLiteral("drive")},
                    {QStringLiteral("fields"), QStringLiteral("nextPageToken,files(id,name)")},
                    {QStringLiteral("pageSize"), QStringLiteral("100")}};
        if (!pageToken.isEmpty()) query.append({QStringLiteral("pageToken"), pageToken});
        HttpRequest request;
        request.url = driveAddress(settings.apiURL(), QStringLiteral("/drive/v3/files"), query);
        const std::optional<HttpResponse> response = authorized(QStringLiteral("driveFindFiles"), authorization, request, result);
        if (!response) return result;
        if (response->status != 200) return failed(result, *response);
        const QJsonDocument document = QJsonDocument::fromJson(response->body);
        // A page without its list of files is no page: never "no folder yet".
        if (!document.isObject() || !readsByModel("listDriveFiles", *response)) {
            result.error = QStringLiteral("Google Drive sent a reply that could not be read");
            return result;
        }
        for (const QJsonValue& file : document.object().value(QLatin1String("files")).toArray()) {
            const QString id = file.toObject().value(QLatin1String("id")).toString();
            if (!id.isEmpty()) result.ids.append(id);
        }
        pageToken = document.object().value(QLatin1String("nextPageToken")).toString();
        // The last page, or a page token seen before (a listing that never ends).
        if (pageToken.isEmpty() || seenTokens.contains(pageToken)) break;
        seenTokens.insert(pageToken);
    }
    result.ok = true;
    return result;
}

GoogleDriveClient::Result GoogleDriveClient::createFolder(GoogleAuthorization& authorization, const QString& name) {
    const GoogleDriveSettings settings;
    Result result;
    HttpRequest request;
    request.method = "POST";
    request.url = driveAddress(settings.apiURL(), QStringLiteral("/drive/v3/files"), {{QStringLiteral("fields"), QStringLiteral("id")}});
    request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json; charset=UTF-8")});
    request.body = QJsonDocument(QJsonObject{{"name", name}, {"mimeType", QLatin1String(kFolderMimeType)}})
                       .toJson(QJsonDocument::Compact);
    // A folder is made only when none was found: one found now is the lost reply's.
    QString made;
    const LostCreate lost = [&] {
        const Result found = findFolders(authorization, name);
        return found.ok ? found.ids.value(0) : QString();
    };
    const std::optional<HttpResponse> response =
        authorized(QStringLiteral("driveCreateFolder"), authorization, request, result, lost, &made);
    if (!made.isEmpty()) {
        result.ok = true;
        result.ids = {made};
        return result;
    }
    if (!response) return result;
    if (response->status != 200) return failed(result, *response);
    const QString id = idOf(*response);
    if (id.isEmpty() || !readsByModel("createDriveFolder", *response)) {
        result.error = QStringLiteral("Google Drive sent a reply that could not be read");
        return result;
    }
    result.ok = true;
    result.ids = {id};
    return result;
}

GoogleDriveClient::Result GoogleDriveClient::uploadFile(GoogleAuthorization& authorization, const QString& archivePath,
                                                        const QString& parentId) {
    const GoogleDriveSettings settings;
    Result result;
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("%1: %2").arg(archivePath, file.errorString());
        return result;
    }
    const QByteArray content = file.readAll();
    file.close();
    const QByteArray metadata = QJsonDocument(QJsonObject{{"name", QFileInfo(archivePath).fileName()},
                                                          {"parents", QJsonArray{parentId}},
                                                          {"mimeType", "application/zip"}})
                                    .toJson(QJsonDocument::Compact);
    const QString base = settings.apiURL();

    // The archives of this name in the folder before the upload: one more
    // after an unanswered attempt is the lost reply's.
    const QString sameName = QStringLiteral("name = %1 and %2 in parents and trashed = false")
                                 .arg(quotedTerm(QFileInfo(archivePath).fileName()), quotedTerm(parentId));
    const Result existing = findFiles(authorization, sameName);
    if (!existing.ok) return existing;
    const QStringList before = existing.ids;
    QString made;
    const LostCreate lost = [&] {
        const Result now = findFiles(authorization, sameName);
        if (!now.ok) return QString();
        for (const QString& id : now.ids) {
            if (!before.contains(id)) return id;
        }
        return QString();
    };

    HttpRequest request;
    request.method = "POST";
    std::optional<HttpResponse> response;
    if (content.size() <= kMultipartLimit) {
        // Metadata and content in one request.
        const QByteArray boundary = randomBoundary().toLatin1();
        request.url = driveAddress(base, QStringLiteral("/upload/drive/v3/files"),
                                   {{QStringLiteral("uploadType"), QStringLiteral("multipart")},
                                    {QStringLiteral("fields"), QStringLiteral("id")}});
        request.headers.append({QByteArrayLiteral("Content-Type"), "multipart/related; boundary=" + boundary});
        request.body = "--" + boundary + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" + metadata + "\r\n--" +
                       boundary + "\r\nContent-Type: application/zip\r\n\r\n" + content + "\r\n--" + boundary + "--\r\n";
        response = authorized(QStringLiteral("driveUpload"), authorization, request, result, lost, &made);
    } else {
        // A resumable session, then the content in one piece.
        request.url = driveAddress(base, QStringLiteral("/upload/drive/v3/files"),
                                   {{QStringLiteral("uploadType"), QStringLiteral("resumable")},
                                    {QStringLiteral("fields"), QStringLiteral("id")}});
        request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json; charset=UTF-8")});
        request.headers.append({QByteArrayLiteral("X-Upload-Content-Type"), QByteArrayLiteral("application/zip")});
        request.headers.append({QByteArrayLiteral("X-Upload-Content-Length"), QByteArray::number(content.size())});
        request.body = metadata;
        const std::optional<HttpResponse> session = authorized(QStringLiteral("driveUpload"), authorization, request, result);
        if (!session) return result;
        if (session->status != 200) return failed(result, *session);
        const QUrl location = request.url.resolved(QUrl::fromEncoded(session->header("Location")));
        if (location.isEmpty() || !location.isValid() || !sameService(location, request.url)) {
            result.error = QStringLiteral("Google Drive sent an upload address that cannot be used");
            return result;
        }
        HttpRequest put;
        put.method = "PUT";
        put.url = location;
        put.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/zip")});
        put.body = content;
        response = authorized(QStringLiteral("driveUpload"), authorization, put, result, lost, &made);
    }
    if (!made.isEmpty()) {
        result.ok = true;
        result.ids = {made};
        return result;
    }
    if (!response) return result;
    if (response->status != 200 && response->status != 201) return failed(result, *response);
    const QString id = idOf(*response);
    if (id.isEmpty() || !readsByModel("uploadDriveFile", *response)) {
        result.error = QStringLiteral("Google Drive sent a reply that could not be read");
        return result;
    }
    result.ok = true;
    result.ids = {id};
    return result;
}
