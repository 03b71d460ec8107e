#pragma once
#include <QString>
#include <QUrl>

#include <httplib.h>

#include <atomic>
#include <string>
#include <thread>

// A cpp-httplib server on 127.0.0.1 and a free port, serving from a thread of
// its own for the lifetime of the object; the constructor starts it. Add
// routes through server() (or answer()) while no request is in flight:
// cpp-httplib's route table is not locked. Each connection carries one
// request, so stop() never waits on an idle keep-alive connection.
//
//     LocalServer local;
//     local.server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
//         res.set_content("hi", "text/plain");
//     });
//     Http::get(local.url("/hello"));
class LocalServer {
public:
    LocalServer();
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    httplib::Server& server() { return m_server; }
    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" (no trailing slash).
    QString baseUrl() const;
    // baseUrl() + path (path starts with "/").
    QUrl url(const QString& path) const;

    // Stops serving and waits for the server thread; the destructor does it too.
    void stop();

    // Answers every request on `path` (any method) with `status`, `body` and `contentType`.
    void answer(const std::string& path, int status, const std::string& body,
                const std::string& contentType = "application/json");

private:
    httplib::Server m_server;
    int m_port = -1;
    std::thread m_thread;
    std::atomic<bool> m_finished{false};
};
