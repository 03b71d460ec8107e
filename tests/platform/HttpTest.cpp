/*
 * Drives the Http calls against small servers running in the same process and compares the reply
 * the caller gets with what the server saw arrive. Handlers run on server threads, so they report
 * back through mutex-guarded vectors or atomics that the test body checks afterwards. Transport
 * failures come back as an ordinary HttpResponse with status 600 and a text in error. Exit state,
 * log capture and the installed transport outlast a single call, so a test that changes one clears
 * or restores it.
 */
#include "platform/Http.h"
#include "platform/Lifecycle.h"
#include "platform/Log.h"
#include "support/LocalServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A handler that holds its reply until released (or `limit` passes), so a
// slow server never keeps the test's teardown waiting.
class Gate {
public:
    void hold(std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        // Waiting with m_open as predicate ignores spurious wake-ups and lets a hold that starts
        // after open() return at once. The result is dropped because the handler replies either
        // way, released or timed out.
        m_cv.wait_for(lock, limit, [this] { return m_open; });
    }
    void open() {
        {
            // The flag changes under the mutex hold() waits with; otherwise a change between its
            // check of m_open and its going to sleep could be missed, and the handler would sit
            // out the full limit.
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }
    ~Gate() { open(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

// Joins what the server received as method|X-Test|body, so one comparison covers all three. A
// missing header leaves an empty field between the bars.
std::string echo(const httplib::Request& req) {
    return req.method + "|" + req.get_header_value("X-Test") + "|" + req.body;
}

}  // namespace

TEST(Http, StatusHeadersAndBodyRoundTripForEveryMethod) {
    LocalServer local;
    auto handler = [](const httplib::Request& req, httplib::Response& res) {
        // The comparison is case-sensitive, so the "post" row gets its 201 when the verb has gone
        // out in upper case.
        res.status = req.method == "POST" ? 201 : 200;
        res.set_header("X-Reply", "yes");
        // Sent back under another name because the reply has a Content-Type of its own, set by
        // set_content.
        res.set_header("X-Content-Type-Seen", req.get_header_value("Content-Type"));
        res.set_content(echo(req), "text/plain");
    };
    local.server().Get("/echo", handler);
    local.server().Post("/echo", handler);
    local.server().Put("/echo", handler);
    local.server().Patch("/echo", handler);
    local.server().Delete("/echo", handler);

    struct Case {
        QByteArray method;
        QByteArray body;
        int status;
    };
    const Case cases[] = {
        {"GET", "", 200},
        {"POST", R"({"a":1})", 201},
        {"PUT", "put body", 200},
        {"PATCH", "patch body", 200},
        {"DELETE", "", 200},
        {"post", "lower-case verb", 201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method.toStdString());
        HttpRequest request;
        request.method = c.method;
        request.url = local.url("/echo");
        request.headers = {{"X-Test", "value with spaces"}, {"Content-Type", "application/json"}};
        request.body = c.body;
        const HttpResponse response = Http::request(request);
        EXPECT_EQ(response.status, c.status);
        EXPECT_TRUE(response.error.isEmpty());
        EXPECT_EQ(response.header("x-reply"), "yes");  // names match without regard to case
        EXPECT_EQ(response.header("X-Content-Type-Seen"), "application/json");
        EXPECT_EQ(response.header("Content-Type"), "text/plain");
        EXPECT_EQ(response.body, c.method.toUpper() + "|value with spaces|" + c.body);
    }

    // A large body goes in one piece, without a 100-continue round trip.
    const QByteArray big(3 * 1024 * 1024, 'x');
    const HttpResponse response = Http::post(local.url("/echo"), big, {{"X-Test", "big"}});
    EXPECT_EQ(response.status, 201);
    // The body is 3 * 1024 * 1024 = 3145728 bytes and the echo puts the 9 characters of POST|big|
    // in front, so 3145737 are expected.
    EXPECT_EQ(response.body.size(), big.size() + qsizetype(strlen("POST|big|")));
    EXPECT_EQ(response.header("X-Content-Type-Seen"), "");  // no type invented for it

    // Error statuses are statuses, not transport failures.
    local.answer("/missing", 404, R"({"errors":[]})");
    const HttpResponse notFound = Http::get(local.url("/missing"));
    EXPECT_EQ(notFound.status, 404);
    EXPECT_FALSE(notFound.isTransportFailure());
    EXPECT_EQ(notFound.body, R"({"errors":[]})");
}

TEST(Http, ConnectionsAreSharedBetweenRequestsOfDifferentThreads) {
    LocalServer local;
    // The server must keep the connection open after the first reply for a second request to use
    // it; ten requests per connection leaves room for the two made here.
    local.server().set_keep_alive_max_count(10);
    std::mutex mutex;
    std::vector<int> ports;
    local.server().Get("/port", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        // The client's port identifies the TCP connection: a second connection held open beside
        // the first would come from another port.
        ports.push_back(req.remote_port);
        res.set_content("ok", "text/plain");
    });
    EXPECT_EQ(Http::get(local.url("/port")).status, 200);
    // The first request is complete before this thread starts, so its connection is idle and can
    // be reused. Overlapping requests could need a connection each.
    std::thread other([&] { EXPECT_EQ(Http::get(local.url("/port")).status, 200); });
    other.join();
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0], ports[1]) << "the second request should reuse the first one's connection";
}

TEST(Http, TransportFailuresAreStatus600WithTheSystemsText) {
    // Timeout: the server holds its reply longer than the request waits.
    LocalServer local;
    Gate gate;
    local.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        gate.hold(20s);
        res.set_content("late", "text/plain");
    });
    // The last argument is the timeout in seconds: 1 against a hold of 20, so the client gives up
    // first by a wide margin.
    const HttpResponse timedOut = Http::get(local.url("/slow"), {}, 1);
    EXPECT_EQ(timedOut.status, 600);
    EXPECT_TRUE(timedOut.isTransportFailure());
    EXPECT_TRUE(timedOut.error.contains(QLatin1String("timed out"), Qt::CaseInsensitive)) << timedOut.error.toStdString();
    EXPECT_TRUE(timedOut.body.isEmpty());
    // Lets the handler return now instead of after the rest of its 20 seconds.
    gate.open();

    // Refused: nothing listens on the port any more.
    QUrl closed;
    {
        LocalServer gone;
        // The URL outlives its server: leaving the block destroys gone, while closed still names
        // the port it used.
        closed = gone.url("/x");
    }
    const HttpResponse refused = Http::get(closed);
    EXPECT_EQ(refused.status, 600);
    EXPECT_TRUE(refused.error.contains(QLatin1String("connect"), Qt::CaseInsensitive)) << refused.error.toStdString();

    // Not an address at all.
    const HttpResponse invalid = Http::get(QUrl(QStringLiteral("not an address")));
    EXPECT_EQ(invalid.status, 600);
    EXPECT_FALSE(invalid.error.isEmpty());
}

TEST(Http, CertificatesAreAlwaysVerified) {
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) GTEST_SKIP() << "openssl is not installed";
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    QProcess make;
    make.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                         "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();

    httplib::SSLServer tls(cert.toUtf8().constData(), key.toUtf8().constData());
    ASSERT_TRUE(tls.is_valid());
    tls.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret page", "text/plain"); });
    // Binding before the thread starts gives the port number at once and lets the system queue a
    // connection that arrives before accepting begins.
    const int port = tls.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { tls.listen_after_bind(); });

    // A self-signed certificate is not trusted, even on loopback.
    const HttpResponse response = Http::get(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(port)));
    // From here to join() the checks are EXPECTs, which carry on after a failure. A fatal
    // assertion would return past the join, and destroying a joinable std::thread ends the program
    // through std::terminate.
    EXPECT_EQ(response.status, 600);
    EXPECT_TRUE(response.error.contains(QLatin1String("certificate"), Qt::CaseInsensitive)) << response.error.toStdString();
    EXPECT_TRUE(response.body.isEmpty());

    while (!tls.is_running()) std::this_thread::yield();
    // The wait above matters because stop() acts on a running server; called too early, it could
    // leave the accept loop going and join() waiting for ever.
    tls.stop();
    serving.join();
}

TEST(Http, SecretHeaderValuesNeverReachTheLog) {
    LocalServer local;
    std::mutex mutex;
    std::vector<std::string> seen;
    local.server().Get("/secret", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        // A request that gets here adds three entries, one per header name, so the size of seen
        // also counts requests.
        for (const char* name : {"x-amz-access-token", "api_key", "Authorization"}) seen.push_back(req.get_header_value(name));
        res.set_content("ok", "text/plain");
    });
    local.server().Get("/bounce", [](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/secret");
    });

    const HttpHeaders secrets = {{"x-amz-access-token", "Atza|SECRET-ACCESS-1"},
                                 {"api_key", "SECRET-KEY-2"},
                                 {"Authorization", "Bearer SECRET-BEARER-3"}};
    Log::clearCapture();
    EXPECT_EQ(Http::get(local.url("/secret"), secrets).status, 200);
    // The 302 is handed back because the request carries credentials. Had it been followed,
    // /secret would have added three more entries and seen would hold 6.
    EXPECT_EQ(Http::get(local.url("/bounce"), secrets).status, 302);
    HttpRequest refresh;
    refresh.method = "POST";
    // The query and the body carry markers of their own, so the failing request covers the address
    // and the body as well as the headers. The search for SECRET is case-sensitive, so the path
    // /secret does not trip it.
    refresh.url = local.url("/secret?api_key=SECRET-QUERY-4");
    refresh.headers = secrets;
    refresh.body = "grant_type=refresh_token&refresh_token=SECRET-REFRESH-5";
    refresh.timeoutSeconds = 5;
    local.stop();  // the failure is logged, with its address
    EXPECT_EQ(Http::request(refresh).status, 600);

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "Atza|SECRET-ACCESS-1");  // the server got them
    EXPECT_EQ(seen[2], "Bearer SECRET-BEARER-3");
    // Without this check the loop below would also pass on an empty capture.
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("/secret")));  // the failure line is there
    for (const QString& line : Log::captured()) {
        EXPECT_FALSE(line.contains(QLatin1String("SECRET"))) << line.toStdString();
    }
}

TEST(Http, RedirectsAreFollowedOnlyWhenSafe) {
    LocalServer local;
    std::atomic<int> hops{0};
    // /hop/n redirects to /hop/n+1 until n reaches last, then answers with n and the verb that
    // arrived. Even n send 302 and odd n 307, so a chain covers both. The pattern admits digits
    // only, which std::stoi needs.
    local.server().Get(R"(/hop/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
        ++hops;
        const int n = std::stoi(req.matches[1]);
        const int last = std::stoi(req.has_param("last") ? req.get_param_value("last") : "1000");
        if (n >= last) {
            res.set_content("arrived " + std::to_string(n) + " " + req.method, "text/plain");
            return;
        }
        res.status = (n % 2) ? 307 : 302;
        res.set_header("Location", "/hop/" + std::to_string(n + 1) + "?last=" + std::to_string(last));
    });
    local.server().Post("/see-other", [](const httplib::Request&, httplib::Response& res) {
        res.status = 303;
        res.set_header("Location", "/hop/0?last=0");
    });

    // Loopback http, exactly five hops: followed to the end.
    HttpResponse response = Http::get(local.url("/hop/0?last=5"));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "arrived 5 GET");
    // Redirects from n = 0 to 4 plus the final answer at n = 5 make six handler calls.
    EXPECT_EQ(hops, 6);

    // A sixth hop is one too many.
    hops = 0;
    response = Http::get(local.url("/hop/0?last=6"));
    EXPECT_EQ(response.status, 600);
    EXPECT_TRUE(response.error.contains(QLatin1String("Too many redirects"))) << response.error.toStdString();
    // With last=6 the reply for n = 5 is a redirect too, the sixth. The client stops there, so
    // /hop/6 is not requested and the counter is again 6.
    EXPECT_EQ(hops, 6);

    // 303 turns a POST into a GET.
    response = Http::post(local.url("/see-other"), "payload");
    EXPECT_EQ(response.status, 200);
    // last=0 makes the first hop the final one. The /hop route is registered for GET alone, so a
    // repeated POST would not match it.
    EXPECT_EQ(response.body, "arrived 0 GET");

    // A request with credentials never follows: its 3xx is its status.
    for (const QByteArray& header : {QByteArray("x-amz-access-token"), QByteArray("API_KEY"), QByteArray("Authorization")}) {
        SCOPED_TRACE(header.toStdString());
        hops = 0;
        response = Http::get(local.url("/hop/0?last=5"), {{header, "credential"}});
        // n = 0 is even, hence 302 and not 307. The API_KEY round shows that credential names are
        // recognised in capitals too.
        EXPECT_EQ(response.status, 302);
        EXPECT_EQ(response.header("Location"), "/hop/1?last=5");
        EXPECT_EQ(hops, 1);
    }

    // A hop away from loopback (or to plain http elsewhere) is refused.
    local.server().Get(R"(/away/(\d))", [](const httplib::Request& req, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", req.matches[1] == "0" ? "https://example.com/download" : "http://example.com/download");
    });
    for (const char* path : {"/away/0", "/away/1"}) {
        SCOPED_TRACE(path);
        response = Http::get(local.url(QString::fromLatin1(path)));
        EXPECT_EQ(response.status, 600);
        EXPECT_FALSE(response.error.isEmpty());
    }
}

TEST(Http, TestBuildsReachLoopbackOnly) {
#ifndef ORV_TEST_BUILD
    // GTEST_SKIP returns from the test, so in other builds the outside hosts below are not
    // contacted.
    GTEST_SKIP() << "only the test build refuses outside hosts";
#endif
    for (const char* address : {"https://sellingpartnerapi-na.amazon.com/catalog", "https://127.0.0.2/", "http://10.0.0.1/"}) {
        SCOPED_TRACE(address);
        const HttpResponse response = Http::get(QUrl(QString::fromLatin1(address)));
        EXPECT_EQ(response.status, 600);
        // The exact text matters, since a failed connection would give status 600 too.
        EXPECT_EQ(response.error, QStringLiteral("Test builds reach loopback only"));
    }
    // "localhost" is loopback.
    LocalServer local;
    local.answer("/ok", 200, "fine", "text/plain");
    EXPECT_EQ(Http::get(QUrl(QStringLiteral("http://localhost:%1/ok").arg(local.port()))).body, "fine");
}

TEST(Http, TransfersStopWhenTheProgramExits) {
    LocalServer local;
    Gate gate;
    std::atomic<bool> arrived{false};
    local.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        // Set before the hold, so the exit begins while the client is waiting for its reply.
        arrived = true;
        gate.hold(30s);
        res.set_content("late", "text/plain");
    });

    HttpResponse response;
    QElapsedTimer timer;
    timer.start();
    std::thread worker([&] { response = Http::get(local.url("/slow")); });
    while (!arrived) std::this_thread::sleep_for(5ms);
    Lifecycle::beginExit();
    worker.join();
    EXPECT_EQ(response.status, 600);
    EXPECT_TRUE(response.error.contains(QLatin1String("exiting"))) << response.error.toStdString();
    EXPECT_LT(timer.elapsed(), 15000) << "the transfer should end long before the server's reply";

    // Once exiting, a new request is not even sent.
    arrived = false;
    EXPECT_EQ(Http::get(local.url("/slow")).status, 600);
    // The first handler set the flag before it began to hold and cannot set it again, so a true
    // here would mean that a new request arrived.
    EXPECT_FALSE(arrived);
    gate.open();

    // The exit state lasts beyond this test; left set, it would make later requests end in 600.
    Lifecycle::resetForTests();
    local.answer("/ok", 200, "back", "text/plain");
    EXPECT_EQ(Http::get(local.url("/ok")).body, "back");
}

TEST(Http, IsLoopbackHost) {
    // The host is compared whole and without regard to case: LOCALHOST counts,
    // localhost.example.com does not. An empty URL has no host and gives false.
    const std::pair<const char*, bool> cases[] = {
        {"http://127.0.0.1:8080/x", true}, {"http://localhost/", true},      {"https://LOCALHOST:1/", true},
        {"http://[::1]:9000/", true},      {"http://127.0.0.2/", false},     {"https://example.com/", false},
        {"http://localhost.example.com/", false}, {"http://10.0.0.1/", false}, {"", false},
    };
    for (const auto& [address, loopback] : cases) {
        EXPECT_EQ(Http::isLoopbackHost(QUrl(QString::fromLatin1(address))), loopback) << address;
    }
    // https passes for an outside host, plain http for loopback, and ftp is turned down even
    // there. This rule is separate from the test-build limit, which applies when a request is
    // made.
    EXPECT_TRUE(Http::isAllowedAddress(QUrl(QStringLiteral("https://example.com/"))));
    EXPECT_TRUE(Http::isAllowedAddress(QUrl(QStringLiteral("http://127.0.0.1:5/"))));
    EXPECT_FALSE(Http::isAllowedAddress(QUrl(QStringLiteral("http://example.com/"))));
    EXPECT_FALSE(Http::isAllowedAddress(QUrl(QStringLiteral("ftp://127.0.0.1/"))));
    // User name, password, query and fragment are dropped, as each can carry a secret; scheme,
    // host and path still tell which call it was.
    EXPECT_EQ(Http::loggableUrl(QUrl(QStringLiteral("https://u:p@host/path?api_key=1#f"))), QStringLiteral("https://host/path"));
}

TEST(Http, ScriptedTransportRecordsAndAnswersWithoutAServer) {
    {
        // Replaces the real transport until the end of the block, so outside hosts get scripted
        // answers even in a test build.
        ScriptedHttpTransport scripted;
        scripted.reply(200, "first", {{"X-A", "1"}});
        const HttpResponse one = Http::post(QUrl(QStringLiteral("https://sellingpartnerapi-eu.amazon.com/feeds")), "body",
                                            {{"x-amz-access-token", "t"}});
        EXPECT_EQ(one.status, 200);
        EXPECT_EQ(one.header("x-a"), "1");
        // The POST used up the single queued reply. With no handler set yet, the call gets 600 and
        // not a repeat of the last answer.
        EXPECT_EQ(Http::get(QUrl(QStringLiteral("https://example.com/"))).status, 600);  // nothing queued

        scripted.setHandler([](const HttpRequest& r) {
            HttpResponse reply;
            reply.status = 202;
            reply.body = r.method + " " + r.url.path().toUtf8();
            return reply;
        });
        EXPECT_EQ(Http::get(QUrl(QStringLiteral("https://example.com/p"))).body, "GET /p");

        const auto requests = scripted.requests();
        // Three, because the get that found nothing queued is recorded as well.
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].body, "body");
        EXPECT_TRUE(requests[0].carriesCredentials());
        EXPECT_FALSE(requests[1].carriesCredentials());
    }
    // Gone again: the real transport answers.
    LocalServer local;
    local.answer("/real", 200, "real", "text/plain");
    EXPECT_EQ(Http::get(local.url("/real")).body, "real");
}
