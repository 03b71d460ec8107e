#pragma once
// The seller's browser in the Google sign-in: opens the sign-in page of the
// sandbox over HTTP, presses Allow (or Cancel) as a person would, and follows
// the redirect to Orvanta's loopback listener. It can also bring back a
// redirect whose state was changed on the way, or do nothing at all (the
// seller closed the browser). Each sign-in runs on a thread of its own, so
// the listener on the GUI thread can answer it.
#include "platform/Browser.h"

#include <QRegularExpression>
#include <QUrl>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class SignInBrowser : public BrowserOpener {
public:
    enum class Act { Allow, Deny, ChangeState, Nothing };

    explicit SignInBrowser(Act act = Act::Allow) : m_act(act) { Browser::install(this); }
    ~SignInBrowser() override {
        Browser::install(nullptr);
        for (std::thread& t : m_threads) t.join();
    }

    void setAct(Act act) { m_act = act; }

    bool open(const QUrl& url) override {
        {
            std::lock_guard lock(m_mutex);
            m_opened.append(url);
        }
        if (m_act == Act::Nothing) return true;
        const Act act = m_act;
        m_threads.emplace_back([this, url, act] { follow(url, act); });
        return true;
    }

    QList<QUrl> opened() const {
        std::lock_guard lock(m_mutex);
        return m_opened;
    }
    // Sign-ins that reached the listener with its answer.
    int redirectsDelivered() const { return m_delivered.load(); }

private:
    // One GET on 127.0.0.1:`port` written byte for byte as a browser sends it; the whole answer.
    static std::string rawGet(int port, const std::string& target) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return {};
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string answer;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                        "\r\nAccept: text/html\r\nConnection: close\r\n\r\n";
            if (::send(fd, request.data(), request.size(), 0) == ssize_t(request.size())) {
                char buffer[4096];
                ssize_t n;
                while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, size_t(n));
            }
        }
        ::close(fd);
        return answer;
    }

    static std::string target(const QUrl& url) {
        QString t = url.path(QUrl::FullyEncoded);
        if (url.hasQuery()) t += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
        return t.toStdString();
    }

    void follow(const QUrl& signInPage, Act act) {
        httplib::Client google(signInPage.host().toStdString(), signInPage.port());
        google.set_follow_location(false);
        google.set_url_encode(false);
        const auto page = google.Get(target(signInPage));
        if (!page || page->status != 200) return;
        // The page's Allow or Cancel link.
        const QRegularExpression link(act == Act::Deny ? QStringLiteral("id=\"deny\" href=\"([^\"]+)\"")
                                                       : QStringLiteral("id=\"approve\" href=\"([^\"]+)\""));
        const auto m = link.match(QString::fromStdString(page->body));
        if (!m.hasMatch()) return;
        QString press = m.captured(1);
        press.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        const auto answer = google.Get(press.toStdString());
        if (!answer || answer->status != 302) return;
        // The redirect as a browser follows it: the address exactly as the page sent it.
        std::string location = answer->get_header_value("Location");
        if (act == Act::ChangeState) {
            const auto at = location.find("state=");
            if (at != std::string::npos) location.insert(location.find_first_of("&", at) == std::string::npos
                                                             ? location.size()
                                                             : location.find_first_of("&", at),
                                                         "x");
        }
        const QUrl redirect(QString::fromStdString(location));
        const auto pathStart = location.find('/', location.find("://") + 3);
        if (rawGet(redirect.port(), location.substr(pathStart)).rfind("HTTP/1.", 0) == 0) ++m_delivered;
    }

    std::atomic<Act> m_act;
    mutable std::mutex m_mutex;
    QList<QUrl> m_opened;
    std::vector<std::thread> m_threads;
    std::atomic<int> m_delivered{0};
};
