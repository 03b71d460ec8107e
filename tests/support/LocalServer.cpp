#include "support/LocalServer.h"

#include <stdexcept>

LocalServer::LocalServer() {
    // One request per connection: a connection kept open would hold stop()
    // for the whole keep-alive time. A test of connection reuse turns it on
    // with server().set_keep_alive_max_count().
    m_server.set_keep_alive_max_count(1);
    m_server.set_keep_alive_timeout(1);
    m_server.set_read_timeout(5);
    m_server.set_write_timeout(5);
    m_port = m_server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("LocalServer: cannot bind a port on 127.0.0.1");
    // The socket listens from bind on, so clients may connect before the
    // accept loop has started.
    m_thread = std::thread([this] {
        m_server.listen_after_bind();
        m_finished = true;
    });
}

LocalServer::~LocalServer() { stop(); }

void LocalServer::stop() {
    if (!m_thread.joinable()) return;
    // stop() before the accept loop has begun would be lost; wait for it.
    while (!m_server.is_running() && !m_finished) std::this_thread::yield();
    m_server.stop();
    m_thread.join();
}

QString LocalServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

QUrl LocalServer::url(const QString& path) const { return QUrl(baseUrl() + path); }

void LocalServer::answer(const std::string& path, int status, const std::string& body, const std::string& contentType) {
    auto handler = [status, body, contentType](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, contentType.c_str());
    };
    m_server.Get(path, handler);
    m_server.Post(path, handler);
    m_server.Put(path, handler);
    m_server.Patch(path, handler);
    m_server.Delete(path, handler);
}
