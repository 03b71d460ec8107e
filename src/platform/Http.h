#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    int timeoutSeconds = 300;  // the whole request, every redirect hop included

    // The first value of a header, matched without regard to case; empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // True when the request carries credentials (x-amz-access-token, api_key or
    // Authorization): such a request never follows a redirect.
    bool carriesCredentials() const;
};

struct HttpResponse {
    int status = 0;       // the HTTP status, or 600 for a transport failure
    HttpHeaders headers;  // of the final reply, in the order they came
    QByteArray body;
    QString error;        // the system's text when status is 600, else empty

    QByteArray header(const QByteArray& name) const;
    bool isTransportFailure() const { return status == 600; }

    static HttpResponse failure(const QString& text);
};

// Sends one request and answers the reply. Called on the requesting thread
// and blocking it; must be callable from many threads at once.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual HttpResponse send(const HttpRequest& request) = 0;
};

// libcurl: connections, TLS sessions and DNS answers are shared by every
// request of the process; certificates are always verified; redirects are
// followed by hand so that every hop is checked.
class CurlTransport : public HttpTransport {
public:
    HttpResponse send(const HttpRequest& request) override;
};

class Http {
public:
    static constexpr int kTransportFailure = 600;
    static constexpr int kMaxRedirects = 5;

    // One blocking request on the calling thread. Never call it on the GUI
    // thread without Dispatch::runWaiting.
    static HttpResponse request(const HttpRequest& request);
    static HttpResponse get(const QUrl& url, const HttpHeaders& headers = {}, int timeoutSeconds = 300);
    static HttpResponse post(const QUrl& url, const QByteArray& body, const HttpHeaders& headers = {},
                             int timeoutSeconds = 300);

    // nullptr restores the libcurl transport. The caller keeps ownership.
    static void install(HttpTransport* transport);

    // 127.0.0.1, localhost and ::1.
    static bool isLoopbackHost(const QUrl& url);
    // https anywhere; plain http for loopback hosts only.
    static bool isAllowedAddress(const QUrl& url);
    // The address as it may appear in a log line: no query, fragment or user info.
    static QString loggableUrl(const QUrl& url);
};

// Test double: records every request and answers from a queue of replies or
// from a handler (the handler wins when set). With nothing queued it answers
// 600 "No scripted reply". Installed for its lifetime.
class ScriptedHttpTransport : public HttpTransport {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    ScriptedHttpTransport();
    ~ScriptedHttpTransport() override;

    void reply(int status, const QByteArray& body = {}, const HttpHeaders& headers = {});
    void reply(const HttpResponse& response);
    void setHandler(Handler handler);

    HttpResponse send(const HttpRequest& request) override;
    std::vector<HttpRequest> requests() const;

private:
    mutable std::mutex m_mutex;
    std::deque<HttpResponse> m_replies;
    Handler m_handler;
    std::vector<HttpRequest> m_requests;
};
