/*
 * Sends HTTP requests with libcurl or with an installed replacement transport. Http::request()
 * reports the durable steps around the call; CurlTransport::send() checks each address, follows
 * redirects itself and hands each single exchange to performHop(). Every exchange has its own easy
 * and multi handles but uses the process-wide share for connections, TLS sessions and DNS answers.
 * Running exchanges are registered there so that program exit can wake and stop them. Failures
 * below HTTP come back as a response with a special status and a text, while an HTTP error status
 * is an ordinary reply.
 */
#include "platform/Http.h"

#include "platform/DurableSteps.h"
#include "platform/Lifecycle.h"
#include "platform/Log.h"

#include <curl/curl.h>

#include <array>
#include <atomic>
#include <chrono>
#include <set>

namespace {

const QString kExitingText = QStringLiteral("The transfer was stopped because the program is exiting");

// ---------------------------------------------------------------- shared state

// One share for the whole process: the connection cache, TLS sessions and DNS
// answers, each behind its own lock. Transfers in flight are known here so
// that the exit hook can stop them at once.
struct Transfer {
    // The exit hook uses this handle from another thread, which is allowed because
    // curl_multi_wakeup is made for such calls.
    CURLM* multi = nullptr;
    std::atomic<bool> aborted{false};
};

struct Shared {
    CURLSH* share = nullptr;
    // Indexed directly by libcurl's curl_lock_data value, so the array needs a slot for each value
    // below CURL_LOCK_DATA_LAST.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
    std::mutex activeMutex;
    std::set<Transfer*> active;

    // The lock callbacks and their user pointer are set before any transfer can use the share. The
    // exit hook may keep this pointer because the object lives as long as the process.
    Shared() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        share = curl_share_init();
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Shared::lock);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        Lifecycle::addExitHook([this] { abortAll(); });
    }

    // The requested access kind is ignored: shared reads take the same exclusive lock as writes.
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<Shared*>(user)->locks[data].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<Shared*>(user)->locks[data].unlock();
    }

    // Registers a transfer; answers false when the program is already exiting.
    bool enter(Transfer* t) {
        std::lock_guard lock(activeMutex);
        active.insert(t);
        return !Lifecycle::isExiting();
    }
    // Once this returns, abortAll() can no longer reach the transfer. It must run before the multi
    // handle is cleaned up and before the Transfer goes out of scope.
    void leave(Transfer* t) {
        std::lock_guard lock(activeMutex);
        active.erase(t);
    }
    void abortAll() {
        std::lock_guard lock(activeMutex);
        for (Transfer* t : active) {
            // The flag is set before the wakeup so that the woken loop sees it.
            t->aborted = true;
            curl_multi_wakeup(t->multi);
        }
    }
};

Shared& shared() {
    // Deliberately never destroyed: transfers on detached workers may still
    // use it while static objects are being torn down.
    static Shared* s = new Shared;
    return *s;
}

// ---------------------------------------------------------------- one hop

struct Hop {
    // A Hop lives on the stack of performHop(), and the libcurl callbacks fill it through their
    // user pointer.
    Transfer transfer;
    HttpHeaders headers;
    QByteArray body;
    // Zero-filled, so it reads as an empty text if libcurl reports an error without writing a
    // message.
    std::array<char, CURL_ERROR_SIZE> errorBuffer{};
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    static_cast<Hop*>(user)->body.append(data, qsizetype(size * count));
    // Any other number than the bytes received would make libcurl stop the transfer with a write
    // error.
    return size * count;
}

// libcurl passes one complete header line per call. "Content-Type: text/plain" is stored as the
// pair "Content-Type" and "text/plain"; the blank line that ends the headers has no colon and is
// skipped. Repeated names are kept as separate entries in order of arrival.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* hop = static_cast<Hop*>(user);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        hop->headers.clear();  // a new reply begins (after 100 Continue, say)
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        hop->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return size * count;
}

// A nonzero answer makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, which
// performHop() reports as a stop by program exit.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* hop = static_cast<Hop*>(user);
    return (hop->transfer.aborted || Lifecycle::isExiting()) ? 1 : 0;
}

bool sameName(const QByteArray& a, const QByteArray& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A missing header and one with an empty value both give an empty result; hasHeader() tells them
// apart.
QByteArray firstHeader(const HttpHeaders& headers, const QByteArray& name) {
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) return value;
    }
    return {};
}

// Makes exactly one exchange and returns a redirect reply like any other. It blocks the calling
// thread until the exchange ends, fails or is aborted.
HttpResponse performHop(const QUrl& url, const QByteArray& method, const QByteArray& body,
                        const HttpHeaders& headers, long timeoutMs) {
    Shared& s = shared();
    Hop hop;
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if (!easy || !multi) {
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        return HttpResponse::failure(QStringLiteral("Cannot start a network transfer"));
    }
    hop.transfer.multi = multi;

    const QByteArray address = url.toEncoded();
    curl_easy_setopt(easy, CURLOPT_URL, address.constData());
    curl_easy_setopt(easy, CURLOPT_SHARE, s.share);
    // Keeps libcurl from using signals for its timeouts, which would not work in a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // send() follows redirects itself, so that each new address passes its checks first.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, hop.errorBuffer.data());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &hop);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &hop);
    // libcurl calls the progress function only when this option is 0.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    const QByteArray verb = method.toUpper();
    // A plain GET and a HEAD have their own options. Everything else that may carry a body is set
    // up as a POST and then renamed, so a PUT, or a GET with a body, goes out under its own verb.
    // A DELETE without a body needs the name alone.
    if (verb == "GET" && body.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (verb == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        if (verb != "DELETE" || !body.isEmpty()) {
            // The explicit size lets a body contain zero bytes. libcurl does not copy POSTFIELDS,
            // so body must stay unchanged until the transfer is over.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.constData());
        }
        if (verb != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb.constData());
    }

    curl_slist* list = nullptr;
    bool hasExpect = false;
    bool hasType = false;
    for (const auto& [name, value] : headers) {
        hasExpect = hasExpect || sameName(name, "Expect");
        hasType = hasType || sameName(name, "Content-Type");
        // "Name;" is how libcurl sends a header with an empty value.
        const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
        list = curl_slist_append(list, line.constData());
    }
    // A name with a colon and no value tells libcurl to leave out the header it would otherwise
    // add itself.
    if (!hasExpect) list = curl_slist_append(list, "Expect:");  // no 100-continue round trip
    // A body goes with the type its caller gave, never with libcurl's form default.
    if (!hasType) list = curl_slist_append(list, "Content-Type:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    curl_multi_add_handle(multi, easy);
    // When the program is already exiting, the loop below is skipped and nothing is sent.
    bool aborted = !s.enter(&hop.transfer);
    int running = 1;
    while (!aborted && running) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) break;
        if (!running) break;
        // Sleeps until there is socket activity, a wakeup from abortAll() or one second has
        // passed, so the exit state is read again at least that often while the transfer idles.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        aborted = hop.transfer.aborted || Lifecycle::isExiting();
    }
    // Leaves the set on every path out of the loop, before the handles are freed.
    s.leave(&hop.transfer);

    // curl_multi_perform reports only trouble with the multi handle; the result of the transfer
    // itself comes as a message. If the loop broke early there is no such message and finished
    // stays false.
    CURLcode code = CURLE_OK;
    bool finished = false;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
            code = msg->data.result;
            finished = true;
        }
    }

    HttpResponse response;
    // A transfer that completed in the last perform keeps its reply even if the exit began
    // meanwhile, since the loop breaks before it reads the flag again.
    if (aborted || code == CURLE_ABORTED_BY_CALLBACK) {
        response = HttpResponse::failure(kExitingText);
    } else if (!finished) {
        response = HttpResponse::failure(QStringLiteral("The network transfer did not finish"));
    } else if (code != CURLE_OK) {
        // The buffer usually holds more detail than the general text for the code, so it goes
        // first.
        const QString text = QString::fromUtf8(hop.errorBuffer.data()).trimmed();
        response = HttpResponse::failure(text.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : text);
    } else {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        response.status = int(status);
        response.headers = std::move(hop.headers);
        response.body = std::move(hop.body);
    }

    // The easy handle leaves the multi handle before either is cleaned up. The header list is
    // freed last because libcurl uses it without copying it.
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    curl_slist_free_all(list);
    return response;
}

// Covers just the statuses that send() follows; others in the 3xx range, such as 304, go back to
// the caller.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// ---------------------------------------------------------------- installed transport

std::mutex g_transportMutex;
HttpTransport* g_transport = nullptr;

// The lock protects the choice, not the send that follows, so a slow transfer does not hold up
// other requests. An installed transport must stay alive until its sends have returned.
HttpTransport& transport() {
    static CurlTransport curl;
    std::lock_guard lock(g_transportMutex);
    return g_transport ? *g_transport : curl;
}

}  // namespace

// -------------------------------------------------------------------- requests

QByteArray HttpRequest::header(const QByteArray& name) const { return firstHeader(headers, name); }

bool HttpRequest::hasHeader(const QByteArray& name) const {
    for (const auto& h : headers) {
        if (sameName(h.first, name)) return true;
    }
    return false;
}

// send() asks this before it follows a redirect. A request with one of these headers gets the
// redirect reply back instead, so its credentials are not repeated to another address.
bool HttpRequest::carriesCredentials() const {
    return hasHeader("x-amz-access-token") || hasHeader("api_key") || hasHeader("Authorization");
}

QByteArray HttpResponse::header(const QByteArray& name) const { return firstHeader(headers, name); }

HttpResponse HttpResponse::failure(const QString& text) {
    HttpResponse r;
    r.status = Http::kTransportFailure;
    r.error = text;
    return r;
}

// -------------------------------------------------------------------- libcurl

HttpResponse CurlTransport::send(const HttpRequest& request) {
    using namespace std::chrono;
    // Zero or a negative timeout means 300 seconds.
    const int seconds = request.timeoutSeconds > 0 ? request.timeoutSeconds : 300;
    // One deadline covers all hops together: with 30 seconds allowed and 12 used by the first hop,
    // the second gets 18.
    const auto deadline = steady_clock::now() + std::chrono::seconds(seconds);

    QUrl url = request.url;
    QByteArray method = request.method.isEmpty() ? QByteArrayLiteral("GET") : request.method.toUpper();
    QByteArray body = request.body;
    HttpHeaders headers = request.headers;

    // Header values never appear in these lines, nor does the query.
    auto fail = [&](const QString& text) {
        Log::write(QStringLiteral("HTTP %1 %2 failed: %3").arg(QString::fromLatin1(method), Http::loggableUrl(url), text));
        return HttpResponse::failure(text);
    };

    for (int hop = 0;; ++hop) {
        if (!url.isValid() || url.host().isEmpty()) return fail(QStringLiteral("Invalid address"));
#ifdef ORV_TEST_BUILD
        if (!Http::isLoopbackHost(url)) return fail(QStringLiteral("Test builds reach loopback only"));
#endif
        // Runs for every hop, so an https address cannot redirect to plain http on a host other
        // than loopback.
        if (!Http::isAllowedAddress(url)) {
            return fail(hop == 0 ? QStringLiteral("Only https addresses are allowed")
                                 : QStringLiteral("Redirect refused: only https addresses are allowed"));
        }
        const long remaining = long(duration_cast<milliseconds>(deadline - steady_clock::now()).count());
        // Must stop here at zero, because libcurl takes a timeout of 0 as no limit.
        if (remaining <= 0) return fail(QStringLiteral("Operation timed out after %1 seconds").arg(seconds));

        HttpResponse response = performHop(url, method, body, headers, remaining);
        if (response.isTransportFailure()) return fail(response.error);
        const QByteArray location = response.header("Location");
        // A redirect status without a Location gives nowhere to go and is returned as the reply.
        if (!isRedirect(response.status) || location.isEmpty() || request.carriesCredentials()) return response;
        // hop counts the redirects already followed. With a limit of 5, hops 0 to 5 are sent, and
        // a redirect in answer to hop 5 fails.
        if (hop >= Http::kMaxRedirects) {
            return fail(QStringLiteral("Too many redirects (more than %1)").arg(Http::kMaxRedirects));
        }

        url = url.resolved(QUrl::fromEncoded(location));
        // A 303 turns every method but HEAD into GET, while 301 and 302 do so for POST only. A PUT
        // answered with 302 is repeated as a PUT with its body, and 307 and 308 keep method and
        // body for all.
        const bool toGet = (response.status == 303 && method != "HEAD") ||
                           ((response.status == 301 || response.status == 302) && method == "POST");
        if (toGet) {
            method = "GET";
            body.clear();
            // These two describe the body that was just dropped; the other headers go along to the
            // next hop.
            headers.removeIf([](const auto& h) { return sameName(h.first, "Content-Type") || sameName(h.first, "Content-Length"); });
        }
    }
}

// -------------------------------------------------------------------- Http

HttpResponse Http::request(const HttpRequest& request) {
    // The label has the method and path but not the query, for example "GET /orders". Both steps
    // use the label of the original request, and redirects inside the transport add no steps of
    // their own.
    const QByteArray step = (request.method.isEmpty() ? QByteArrayLiteral("GET") : request.method.toUpper()) + ' ' +
                            request.url.path().toUtf8();
    DurableSteps::reached(DurableSteps::Kind::RequestSent, step);
    HttpResponse response = transport().send(request);
    // Any HTTP status counts as a reply, even 500. After a transport failure the send step stands
    // alone.
    if (!response.isTransportFailure()) DurableSteps::reached(DurableSteps::Kind::ReplyRead, step);
    return response;
}

HttpResponse Http::get(const QUrl& url, const HttpHeaders& headers, int timeoutSeconds) {
    HttpRequest r;
    r.url = url;
    r.headers = headers;
    r.timeoutSeconds = timeoutSeconds;
    return request(r);
}

HttpResponse Http::post(const QUrl& url, const QByteArray& body, const HttpHeaders& headers, int timeoutSeconds) {
    HttpRequest r;
    r.method = "POST";
    r.url = url;
    r.headers = headers;
    r.body = body;
    r.timeoutSeconds = timeoutSeconds;
    return request(r);
}

// Passing nullptr brings back the libcurl transport. The swap does not wait for sends already
// running on the old one.
void Http::install(HttpTransport* t) {
    std::lock_guard lock(g_transportMutex);
    g_transport = t;
}

bool Http::isLoopbackHost(const QUrl& url) {
    const QString host = url.host().toLower();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

bool Http::isAllowedAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return !url.host().isEmpty();
    return scheme == QLatin1String("http") && isLoopbackHost(url);
}

QString Http::loggableUrl(const QUrl& url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

// -------------------------------------------------------------------- test double

ScriptedHttpTransport::ScriptedHttpTransport() { Http::install(this); }
// Restores the libcurl transport, not one that was installed before this object.
ScriptedHttpTransport::~ScriptedHttpTransport() { Http::install(nullptr); }

void ScriptedHttpTransport::reply(int status, const QByteArray& body, const HttpHeaders& headers) {
    HttpResponse r;
    r.status = status;
    r.body = body;
    r.headers = headers;
    reply(r);
}

void ScriptedHttpTransport::reply(const HttpResponse& response) {
    std::lock_guard lock(m_mutex);
    m_replies.push_back(response);
}

void ScriptedHttpTransport::setHandler(Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

// Records every request, then prefers the handler; while one is set, queued replies stay
// untouched. The handler is copied and called outside the lock, so it may itself call reply() or
// requests() without a deadlock.
HttpResponse ScriptedHttpTransport::send(const HttpRequest& request) {
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        handler = m_handler;
        if (!handler) {
            // An empty queue answers as a transport failure, so Http::request() reports no reply
            // step for it.
            if (m_replies.empty()) return HttpResponse::failure(QStringLiteral("No scripted reply"));
            HttpResponse r = m_replies.front();
            m_replies.pop_front();
            return r;
        }
    }
    return handler(request);
}

std::vector<HttpRequest> ScriptedHttpTransport::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}
