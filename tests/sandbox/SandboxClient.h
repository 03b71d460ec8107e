#pragma once
// A plain HTTP client for talking to the sandbox in its tests (not the
// program's clients: these tests check the sandbox on its own).
#include <httplib.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include "sandbox/Sandbox.h"

struct HttpReply {
    int status = 0;  // 0: no reply
    QByteArray body;
    httplib::Headers headers;

    QByteArray header(const char* name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? QByteArray() : QByteArray::fromStdString(it->second);
    }
    // Const, so that lookups chain: json()["payload"]["ASIN"].
    const QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    // The first error of a marketplace error body.
    QJsonObject firstError() const { return json()["errors"].toArray().first().toObject(); }
};

class SandboxClient {
public:
    explicit SandboxClient(const Sandbox& sandbox) : m_client("127.0.0.1", sandbox.port()) {
        m_client.set_follow_location(false);
        m_client.set_url_encode(false);  // targets go out exactly as written
    }

    HttpReply get(const std::string& target, const httplib::Headers& headers = {}) {
        return reply(m_client.Get(target, headers));
    }
    HttpReply post(const std::string& target, const std::string& body, const httplib::Headers& headers = {},
                   const char* contentType = "application/json") {
        httplib::Headers h = headers;
        h.erase("Content-Type");  // sent once, as `contentType`
        return reply(m_client.Post(target, h, body, contentType));
    }
    HttpReply put(const std::string& target, const std::string& body, const httplib::Headers& headers = {}) {
        httplib::Headers h = headers;
        h.erase("Content-Type");
        return reply(m_client.Put(target, h, body, "application/json"));
    }

    static std::string nowDate() {
        return QLocale::c()
            .toString(QDateTime::currentDateTimeUtc(), QStringLiteral("yyyyMMdd'T'HHmmss'Z'"))
            .toStdString();
    }
    // The headers every marketplace request carries.
    static httplib::Headers marketplaceHeaders(const QString& token, const std::string& body = {}) {
        httplib::Headers h{
            {"x-amz-access-token", token.toStdString()}, {"x-amz-date", nowDate()}, {"Accept", "application/json"}};
        if (!body.empty()) {
            h.emplace("x-amz-content-sha256",
                      QCryptographicHash::hash(QByteArray::fromStdString(body), QCryptographicHash::Sha256)
                          .toHex()
                          .toStdString());
        }
        return h;
    }
    // The headers of a request to the maker's server.
    static httplib::Headers makerHeaders(const QString& apiKey) {
        return {{"api_key", apiKey.toStdString()},
                {"Accept", "application/json"},
                {"Content-Type", "application/json"},
                {"ov_os", "Mac"},
                {"ov_version", "1.0.0"}};
    }

private:
    static HttpReply reply(const httplib::Result& result) {
        HttpReply r;
        if (!result) return r;
        r.status = result->status;
        r.body = QByteArray::fromStdString(result->body);
        r.headers = result->headers;
        return r;
    }
    httplib::Client m_client;
};
