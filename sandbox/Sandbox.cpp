#include "SandboxState.h"

#include "platform/Clock.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>

// --- text helpers ------------------------------------------------------------

namespace SandboxText {

// The details key is written even when it is empty, and the errors array holds exactly one entry.
std::string errorBody(const QString& code, const QString& message, const QString& details) {
    const QJsonObject error{{"code", code}, {"message", message}, {"details", details}};
    return QJsonDocument(QJsonObject{{"errors", QJsonArray{error}}}).toJson(QJsonDocument::Compact).toStdString();
}

// Replaces the status and body of an answer already written, which answerAfterServing relies on.
// Headers set earlier stay.
void answerError(httplib::Response& res, int status, const QString& code, const QString& message,
                 const QString& details) {
    res.status = status;
    res.set_content(errorBody(code, message, details), "application/json");
}

void answerJson(httplib::Response& res, int status, const QJsonObject& body) {
    res.status = status;
    res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

void answerHtml(httplib::Response& res, int status, const QString& html) {
    res.status = status;
    res.set_content(html.toStdString(), "text/html; charset=utf-8");
}

// Double quotes are escaped too, so the result also fits inside a double-quoted attribute.
QString htmlEscape(const QString& text) { return text.toHtmlEscaped(); }

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

// Decodes the keys but leaves the values raw, so that a caller can split a list before decoding
// it. "?a=1,2&b&&c=x%3Dy" gives a with "1,2", b with an empty value and c with "x%3Dy"; the empty
// part between the two ampersands is dropped.
QList<QPair<QString, QByteArray>> rawQueryItems(const std::string& target) {
    QList<QPair<QString, QByteArray>> items;
    const auto mark = target.find('?');
    if (mark == std::string::npos) return items;
    const QByteArray query = QByteArray::fromStdString(target.substr(mark + 1));
    for (const QByteArray& part : query.split('&')) {
        if (part.isEmpty()) continue;
        // Only the first equals sign separates, so a value may contain more of them.
        const qsizetype eq = part.indexOf('=');
        const QByteArray key = eq < 0 ? part : part.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        items.append({decoded(key), value});
    }
    return items;
}

// The first of several equal keys wins. nullopt means the key is absent, an empty value that it
// was sent without one.
std::optional<QByteArray> rawQueryValue(const std::string& target, const QString& key) {
    for (const auto& item : rawQueryItems(target)) {
        if (item.first == key) return item.second;
    }
    return std::nullopt;
}

// Undoes percent-encoding only: a plus sign stays a plus sign and does not become a space.
QString decoded(const QByteArray& raw) { return QUrl::fromPercentEncoding(raw); }

// Rounds to two decimals, halves away from zero: 12.346 becomes 1234.6, then 1235, then 12.35.
double cents(double amount) { return std::round(amount * 100.0) / 100.0; }

QJsonObject money(const QString& currency, double amount) {
    return {{"CurrencyCode", currency}, {"Amount", cents(amount)}};
}

// Only the message is escaped; code goes into the XML as it is, so it must hold no markup
// characters.
void answerStorageError(httplib::Response& res, int status, const char* code, const QString& message) {
    res.status = status;
    res.set_content(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>%1</Code>"
                                   "<Message>%2</Message></Error>")
                        .arg(QLatin1String(code), message.toHtmlEscaped())
                        .toStdString(),
                    "application/xml");
}

// The token is the Base64 form of the prefix followed by the offset: prefix "p:" and offset 20
// give "p:20", sent as "cDoyMA==".
QString pageToken(const QByteArray& prefix, int offset) {
    return QString::fromLatin1(QByteArray(prefix + QByteArray::number(offset)).toBase64());
}

// Reverses pageToken. "cDoyMA==" gives 20 with the prefix "p:" and nullopt with "q:", so
// operations with different prefixes do not take each other's tokens. Text that is not Base64
// decodes to nothing and fails the prefix test; a missing, non-numeric or negative offset is
// refused as well.
std::optional<int> pageOffset(const QByteArray& prefix, const QString& token) {
    const QByteArray plain = QByteArray::fromBase64(token.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!plain.startsWith(prefix)) return std::nullopt;
    bool ok = false;
    const int offset = plain.mid(prefix.size()).toInt(&ok);
    if (!ok || offset < 0) return std::nullopt;
    return offset;
}

// A missing part, one that is not an array and an empty array all give an empty object, so callers
// can read on without checks.
QJsonObject firstEntry(const QJsonObject& item, const char* part) {
    return item.value(QLatin1String(part)).toArray().first().toObject();
}

QString reasonPhrase(int status) {
    switch (status) {
        case 200:
            return QStringLiteral("OK");
        case 400:
            return QStringLiteral("Bad Request");
        case 403:
            return QStringLiteral("Forbidden");
        case 404:
            return QStringLiteral("Not Found");
        case 429:
            return QStringLiteral("Too Many Requests");
        case 500:
            return QStringLiteral("Internal Server Error");
        case 503:
            return QStringLiteral("Service Unavailable");
        default:
            return QStringLiteral("Unknown");
    }
}

// 503 has to be tested before the general 5xx case, or it would be worded as InternalFailure. So
// 500 and 502 give InternalFailure, and a status below 500 other than 429 gives InvalidInput.
FailureAnswer failureAnswerOf(int status) {
    if (status == 429) {
        return {QStringLiteral("QuotaExceeded"), QStringLiteral("You exceeded your quota for the requested resource.")};
    }
    if (status == 503) {
        return {QStringLiteral("ServiceUnavailable"),
                QStringLiteral("Service temporarily unavailable. Please try again.")};
    }
    if (status >= 500) {
        return {QStringLiteral("InternalFailure"),
                QStringLiteral("We encountered an internal error. Please try again.")};
    }
    return {QStringLiteral("InvalidInput"), QStringLiteral("The request could not be processed.")};
}

// Splits before decoding, so an encoded comma stays inside its item: "a,b%2Cc" gives "a" and
// "b,c". Empty input gives no items, where split() alone would give one empty item; empty items
// between commas are kept.
QStringList decodedList(const QByteArray& raw) {
    QStringList items;
    if (raw.isEmpty()) return items;
    for (const QByteArray& item : raw.split(',')) items.append(decoded(item));
    return items;
}

}  // namespace SandboxText

using namespace SandboxText;

// How the marketplace words its refusal of an access token.
const QString SandboxText::kAccessDenied = QStringLiteral("Access to requested resource is denied.");
// Sent as the details beside kAccessDenied. Status and code are the same as for an unknown token,
// so only this text tells the two apart.
const QString SandboxText::kTokenExpired = QStringLiteral("The access token you provided has expired.");
// Answered for a token that accessTokens does not hold.
const QString SandboxText::kTokenInvalid = QStringLiteral("The access token you provided is revoked, malformed or invalid.");

// --- recorded requests -------------------------------------------------------

QByteArray SandboxRequest::header(const QByteArray& name) const {
    // Header names are compared without regard to case, as HTTP defines them, and the first match
    // wins. An absent header and an empty one look alike here; hasHeader tells them apart.
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    }
    return {};
}

bool SandboxRequest::hasHeader(const QByteArray& name) const {
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

std::optional<QString> SandboxRequest::queryValue(const QString& key) const {
    // rawQuery is stored without its question mark, which rawQueryValue needs to find where the
    // query starts.
    const auto raw = rawQueryValue("?" + rawQuery.toStdString(), key);
    if (!raw) return std::nullopt;
    return decoded(*raw);
}

// The surface decides how serve treats a request and how installFallbacks words a 404. Marketplace
// is what remains when no prefix fits, so an unknown path there needs a valid access token before
// it gets its 404.
SandboxSurface sandboxSurfaceOf(const std::string& path) {
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    auto startsWith = [&](const char* prefix) { return path.rfind(prefix, 0) == 0; };
    if (startsWith("/OrvantaClientAPI/") || path == "/OrvantaClientAPI") return SandboxSurface::Maker;
    if (startsWith("/sellercentral/") || startsWith("/authorize/") || startsWith("/keepa/") ||
        startsWith("/images/")) {
        return SandboxSurface::Pages;
    }
    if (startsWith("/_sandbox/")) return SandboxSurface::Control;
    if (startsWith("/feed-storage/") || startsWith("/label-storage/")) return SandboxSurface::Storage;
    if (startsWith("/google/")) return SandboxSurface::Google;
    if (startsWith("/helpdesk/")) return SandboxSurface::HelpDesk;
    return SandboxSurface::Marketplace;
}

// --- state -------------------------------------------------------------------

QString Sandbox::State::newAccessToken(int expiresInSeconds, const QString& seller) {
    // The caller must hold the mutex, since serial, accessTokens and the token file are used here
    // without locking. The counter is shared with refresh tokens, codes and request ids. A
    // negative lifetime gives a token that is already expired: it is known in memory but not
    // written to the file.
    const QString token = QStringLiteral("Atza|sandbox-access-%1").arg(++serial);
    accessTokens[token] = {Clock::instance().now().addSecs(expiresInSeconds), seller};
    saveTokens();
    return token;
}

QString Sandbox::State::newRefreshToken(const QString& seller) {
    // Needs the mutex held, like newAccessToken. A refresh token stores only its seller and has no
    // expiry.
    const QString token = QStringLiteral("Atzr|sandbox-refresh-%1").arg(++serial);
    refreshTokens[token] = seller;
    saveTokens();
    return token;
}

// The token file: {"serial": n, "refresh": {token: seller}, "access": {token: {"seller", "expiry"}}}.
void Sandbox::State::loadTokens() {
    // An empty path means that tokens live in memory only.
    if (tokenFile.isEmpty()) return;
    QFile file(tokenFile);
    // A file that is missing or cannot be opened leaves the tokens in memory as they are, so a
    // first run simply starts without any.
    if (!file.open(QIODevice::ReadOnly)) return;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    // The counter never goes back, so new tokens cannot repeat those in the file: with 5 in memory
    // and 12 in the file, the next token gets 13.
    serial = std::max(serial, root.value(QLatin1String("serial")).toInt());
    const QJsonObject refresh = root.value(QLatin1String("refresh")).toObject();
    // The file is merged into the tokens already in memory; a token found in both takes the file's
    // value.
    for (auto it = refresh.begin(); it != refresh.end(); ++it) refreshTokens[it.key()] = it.value().toString();
    const QJsonObject access = root.value(QLatin1String("access")).toObject();
    for (auto it = access.begin(); it != access.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        const QDateTime expiry =
            QDateTime::fromString(entry.value(QLatin1String("expiry")).toString(), Qt::ISODate);
        // An entry whose expiry cannot be read is passed over, and the token then counts as
        // unknown.
        if (expiry.isValid()) accessTokens[it.key()] = {expiry, entry.value(QLatin1String("seller")).toString()};
    }
}

// Writes the whole file anew from memory; the caller must hold the mutex.
void Sandbox::State::saveTokens() const {
    if (tokenFile.isEmpty()) return;
    QJsonObject refresh, access;
    for (const auto& [token, seller] : refreshTokens) refresh.insert(token, seller);
    const QDateTime now = Clock::instance().now();
    for (const auto& [token, info] : accessTokens) {
        // Expired tokens are left out of the file but stay in memory. This process goes on
        // answering that they have expired, while one that loads the file later finds them
        // unknown.
        if (info.expiry <= now) continue;
        // Converted to UTC so that the text names its zone and reads back as the same instant
        // whatever the local time zone.
        access.insert(token, QJsonObject{{QStringLiteral("seller"), info.sellerId},
                                         {QStringLiteral("expiry"), info.expiry.toUTC().toString(Qt::ISODate)}});
    }
    const QJsonObject root{{QStringLiteral("serial"), serial},
                           {QStringLiteral("refresh"), refresh},
                           {QStringLiteral("access"), access}};
    // QSaveFile replaces the old file only at commit(), so an interrupted write leaves the
    // previous tokens intact.
    QSaveFile file(tokenFile);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    file.commit();
}

QString Sandbox::State::newCode(const QString& seller) {
    const QString code = QStringLiteral("ANsandboxcode%1").arg(++serial);
    // A code is good for 300 seconds and is not part of the token file, so it does not outlive the
    // process. The caller holds the mutex.
    codes[code] = {Clock::instance().now().addSecs(300), seller};
    return code;
}

QString Sandbox::State::sellerOf(const httplib::Request& req) const {
    // Takes the mutex itself, so a handler must not hold it when calling this. An unknown token
    // gives an empty string. Expiry is not looked at here; checkMarketplaceRequest has done that
    // before a marketplace handler runs.
    std::lock_guard lock(mutex);
    const auto known = accessTokens.find(fromStd(req.get_header_value("x-amz-access-token")));
    return known == accessTokens.end() ? QString() : known->second.sellerId;
}

QString Sandbox::State::newRequestId() {
    std::lock_guard lock(mutex);
    // The counter is padded with zeros to twelve digits to fill the last UUID group: 42 gives
    // 5a4d8b10-0000-4000-8000-000000000042.
    return QStringLiteral("5a4d8b10-0000-4000-8000-%1").arg(++serial, 12, 10, QLatin1Char('0'));
}

void Sandbox::State::serve(const char* method, const std::string& pattern, Handler handler) {
    // Looked up once, at registration, by the exact text of method and pattern. A pattern that
    // differs from the plan table in a single character gets the default RateLimit.
    const RateLimit limit = usagePlanOf(method, pattern);
    // The bucket belongs to the pattern and not to the path, so requests for two different items
    // of one operation spend from the same bucket.
    const std::string operation = std::string(method) + " " + pattern;
    auto wrapped = [this, handler = std::move(handler), limit, operation](const httplib::Request& req,
                                                                          httplib::Response& res) {
        const SandboxSurface surface = sandboxSurfaceOf(req.path);
        if (surface == SandboxSurface::Control) {  // the test's own channel: never faulted or recorded
            handler(req, res);
            return;
        }
        SandboxRequest record;
        record.method = fromStd(req.method);
        record.path = fromStd(req.path);
        // rawPath keeps the percent-encoding that the library has decoded in path: for
        // "/a%20b?x=1" path is "/a b", rawPath "/a%20b" and rawQuery "x=1". Without a question
        // mark substr takes the whole target.
        const auto mark = req.target.find('?');
        record.rawPath = fromStd(req.target.substr(0, mark));
        if (mark != std::string::npos) record.rawQuery = fromStd(req.target.substr(mark + 1));
        for (const auto& [name, value] : req.headers) {
            record.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
        }
        record.body = QByteArray::fromStdString(req.body);
        {
            // Stored before any fault can hold the request up. This copy does not get the status
            // of the answer; the one added to records at the end does.
            std::lock_guard lock(mutex);
            arrived.append(record);
        }

        // Set by applyFault for faults that let the request be served first and change its answer
        // afterwards.
        bool repeatToken = false;
        bool dropAnswer = false;
        std::optional<SandboxFault> afterServing;
        // True means that the fault has written the whole answer: the checks, the rate limit and
        // the handler are all passed over, and no rate-limit token is spent.
        if (!applyFault(req, res, repeatToken, dropAnswer, afterServing)) {
            // The checks come before the rate limit, so a request refused for its token or headers
            // spends nothing from the bucket.
            if (surface != SandboxSurface::Marketplace || checkMarketplaceRequest(req, res)) {
                if (limit.perSecond > 0 && !withinRateLimit(operation, limit)) {
                    const FailureAnswer quota = failureAnswerOf(429);
                    answerError(res, 429, quota.code, quota.message);
                } else {
                    handler(req, res);
                    // Done only when the handler ran. If the checks or the rate limit refused the
                    // request, its fault has still been used up but changes nothing here.
                    if (repeatToken) repeatRequestPageToken(req, res);
                    if (afterServing) answerAfterServing(*afterServing, res);
                }
            }
        }
        // Set outside the branches above, so refused and faulted answers carry the rate too.
        if (limit.perSecond > 0) res.set_header("x-amzn-RateLimit-Limit", QByteArray::number(limit.perSecond).toStdString());
        if (dropAnswer) {
            // The headers go out, then the connection closes before the body.
            const size_t length = std::max<size_t>(res.body.size(), 1);
            // The body gives way to a provider that fails at once. The length above is at least 1,
            // so even an answer with an empty body promises a byte that never comes. If the
            // handler ran, its effects stand although the client gets no complete reply.
            res.body.clear();
            res.set_content_provider(length, "application/json",
                                     [](size_t, size_t, httplib::DataSink&) { return false; });
        }
        {
            std::unique_lock lock(mutex);
            if (replyLatencyMs > 0) {
                // Waiting gives up the mutex, so other requests go on meanwhile, and stop() ends
                // the wait early through stopping.
                wake.wait_for(lock, std::chrono::milliseconds(replyLatencyMs), [this] { return stopping; });
            }
        }
        // Recorded before the answer leaves, so a client that has its reply
        // always finds its request here.
        record.status = res.status;
        // Records are in the order of answering and arrivals in the order of coming in, so a
        // delayed request can stand at different places in the two lists.
        std::lock_guard lock(mutex);
        records.append(record);
    };
    const std::string m = method;
    // A method other than these five registers no route.
    if (m == "GET") {
        server.Get(pattern, wrapped);
    } else if (m == "POST") {
        server.Post(pattern, wrapped);
    } else if (m == "PUT") {
        server.Put(pattern, wrapped);
    } else if (m == "PATCH") {
        server.Patch(pattern, wrapped);
    } else if (m == "DELETE") {
        server.Delete(pattern, wrapped);
    }
}

namespace {
// The page token a request carries (pageToken; nextToken in the FBA inventory
// API; paginationToken in the inbound-plan API and the order search; NextToken in the v0 inbound API).
std::optional<QByteArray> requestPageToken(const httplib::Request& req) {
    // The names are tried in this order and the first one with a value wins. An empty value counts
    // as no token.
    for (const char* key : {"pageToken", "nextToken", "paginationToken", "NextToken"}) {
        const auto raw = rawQueryValue(req.target, QLatin1String(key));
        if (raw && !raw->isEmpty()) return raw;
    }
    return std::nullopt;
}
}  // namespace

void Sandbox::State::repeatRequestPageToken(const httplib::Request& req, httplib::Response& res) {
    // Makes the answer's next-page token equal to the one the request came with, so a client that
    // follows it asks for the same page again. Two answer shapes are handled: payload.NextToken
    // and pagination.nextToken.
    const auto token = requestPageToken(req);
    QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(res.body)).object();
    // This shape is changed only if the answer already has a NextToken, so a last page without one
    // stays a last page.
    if (token && res.status == 200 && body.value("payload").toObject().contains("NextToken")) {
        QJsonObject payload = body.value("payload").toObject();
        payload["NextToken"] = decoded(*token);
        // payload is a copy of the nested object, so the change shows only once it is put back
        // into body.
        body["payload"] = payload;
        answerJson(res, res.status, body);
        return;
    }
    // Here the pagination object is enough: nextToken is written even if the page had none.
    // Answers other than 200, or without the object, pass unchanged.
    if (!token || res.status != 200 || !body.contains("pagination")) return;
    QJsonObject pagination = body.value("pagination").toObject();
    pagination["nextToken"] = decoded(*token);
    body["pagination"] = pagination;
    answerJson(res, res.status, body);
}

// Runs after the handler, so whatever the request changed stays changed; only the reply is
// replaced or altered.
void Sandbox::State::answerAfterServing(const SandboxFault& fault, httplib::Response& res) {
    if (fault.kind == SandboxFault::Kind::ServerErrorAfterServing) {
        // answerError replaces the status and body but not the headers, so a Location set by the
        // handler would otherwise go out with the failure.
        res.headers.erase("Location");
        const FailureAnswer answer = failureAnswerOf(fault.status);
        answerError(res, fault.status, answer.code, answer.message);
        return;
    }
    // Reshape and ErrorsInSuccess alter successful answers only; a refusal by the handler goes out
    // as it is.
    if (res.status < 200 || res.status > 299) return;
    if (fault.kind == SandboxFault::Kind::Reshape) {
        // Calling an empty std::function would throw, so without one the answer is left alone.
        if (fault.reshape) {
            res.set_content(fault.reshape(QByteArray::fromStdString(res.body)).toStdString(), "application/json");
        }
        return;
    }
    QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(res.body)).object();
    const QJsonObject merged = QJsonDocument::fromJson(fault.body).object();
    // Merges at the top level only, replacing whole values: {"a":1,"b":2} with {"b":3,"c":4}
    // becomes {"a":1,"b":3,"c":4}. An answer that is not a JSON object counts as empty and ends up
    // as the merged keys alone.
    for (auto it = merged.begin(); it != merged.end(); ++it) body.insert(it.key(), it.value());
    answerJson(res, res.status, body);
}

// Takes at most one fault per request, the first in the queue that fits. Returns true when res
// already holds the final answer, and false when the request is still to be served, with the three
// output arguments saying what serve has to do to the answer.
bool Sandbox::State::applyFault(const httplib::Request& req, httplib::Response& res, bool& repeatToken,
                                bool& dropAnswer, std::optional<SandboxFault>& afterServing) {
    std::optional<SandboxFault> fault;
    {
        // Held only while a fault is chosen. The fault is copied out, so the rest works without
        // the mutex.
        std::lock_guard lock(mutex);
        const QString path = fromStd(req.path);
        const bool carriesPageToken = requestPageToken(req).has_value();
        for (qsizetype i = 0; i < faults.size(); ++i) {
            if (faults[i].kind == SandboxFault::Kind::BatchEntry) continue;  // taken by the batch's entries
            if (!path.startsWith(faults[i].pathPrefix)) continue;
            // A request without a page token, such as one for a first page, does not use this
            // fault up.
            if (faults[i].kind == SandboxFault::Kind::RepeatPageToken && !carriesPageToken) continue;
            if (faults[i].actingOnly && (req.method == "GET" || req.method == "HEAD")) continue;
            // Counts only requests that passed the tests above. With skip 2 and count 1, two
            // fitting requests pass and the third gets the fault. A skipped request goes on to the
            // next fault in the queue, which may apply to it.
            if (faults[i].skip > 0) {
                --faults[i].skip;
                continue;
            }
            // Copied before the count goes down, because a fault on its last use is removed from
            // the list on the next line.
            fault = faults[i];
            if (--faults[i].count <= 0) faults.removeAt(i);
            break;
        }
    }
    if (!fault) return false;
    switch (fault->kind) {
        case SandboxFault::Kind::Throttle:
        case SandboxFault::Kind::ServerError: {
            // A throttle is answered with 429 whatever status the fault holds.
            const int status = fault->kind == SandboxFault::Kind::Throttle ? 429 : fault->status;
            const FailureAnswer answer = failureAnswerOf(status);
            answerError(res, status, answer.code, answer.message);
            return true;
        }
        case SandboxFault::Kind::ExpiredToken:
            answerError(res, 403, "Unauthorized", kAccessDenied, kTokenExpired);
            return true;
        case SandboxFault::Kind::ExpiredTokenInMessage:
            // The expiry stands in the message here, where the case above puts it in the details.
            answerError(res, 403, "Unauthorized", "The security token included in the request is expired");
            return true;
        case SandboxFault::Kind::MalformedBody:
            // Claims success and JSON but carries cut-off HTML, so the status looks fine and
            // parsing the body fails.
            res.status = 200;
            res.set_content("<html><body>Bad gateway: upstream reply cut short", "application/json");
            return true;
        case SandboxFault::Kind::ScriptedReply:
            // The body is sent exactly as given, without checking that it is JSON.
            res.status = fault->status;
            res.set_content(fault->body.toStdString(), "application/json");
            return true;
        case SandboxFault::Kind::RepeatPageToken:
            // Only a flag: the request has to be served before there is a token to replace. The
            // cases below pass their work on to serve in the same way.
            repeatToken = true;
            return false;
        case SandboxFault::Kind::DropConnection:
            dropAnswer = true;
            return false;
        case SandboxFault::Kind::ServerErrorAfterServing:
        case SandboxFault::Kind::ErrorsInSuccess:
        case SandboxFault::Kind::Reshape:
            afterServing = fault;
            return false;
        case SandboxFault::Kind::Delay: {
            // The mutex was released after the choice, so it is taken again for the wait, which
            // gives it up while sleeping. Afterwards, or as soon as stop() sets stopping, the
            // request is served as usual.
            std::unique_lock lock(mutex);
            wake.wait_for(lock, std::chrono::milliseconds(fault->delayMs), [this] { return stopping; });
            return false;
        }
        // Not reached, since the loop above passes over this kind; the case keeps the switch
        // complete.
        case SandboxFault::Kind::BatchEntry:
            return false;
    }
    return false;
}

// The counterpart of applyFault for one entry inside a batch: the prefix is compared with the
// entry's own target, not with the path of the batch request. Gives the status for that entry, or
// nullopt if no such fault is waiting.
std::optional<int> Sandbox::State::takeBatchEntryFault(const QString& target) {
    std::lock_guard lock(mutex);
    for (qsizetype i = 0; i < faults.size(); ++i) {
        if (faults[i].kind != SandboxFault::Kind::BatchEntry || !target.startsWith(faults[i].pathPrefix)) continue;
        const int status = faults[i].status;
        if (--faults[i].count <= 0) faults.removeAt(i);
        return status;
    }
    return std::nullopt;
}

// Checks the token, then the date, then the body digest. The first failure writes its answer and
// returns false; on true res is untouched. It takes the mutex itself, so the caller must not hold
// it.
bool Sandbox::State::checkMarketplaceRequest(const httplib::Request& req, httplib::Response& res) {
    const QString token = fromStd(req.get_header_value("x-amz-access-token"));
    if (token.isEmpty()) {
        answerError(res, 403, "Unauthorized", kAccessDenied);
        return false;
    }
    {
        // Covers only the look at the token table; the body is hashed later without the mutex.
        std::lock_guard lock(mutex);
        const auto known = accessTokens.find(token);
        if (known == accessTokens.end()) {
            answerError(res, 403, "Unauthorized", kAccessDenied, kTokenInvalid);
            return false;
        }
        // A token is already expired at the very instant of its expiry, which agrees with
        // isAccessTokenValid.
        if (known->second.expiry <= Clock::instance().now()) {
            answerError(res, 403, "Unauthorized", kAccessDenied, kTokenExpired);
            return false;
        }
    }

    // Checks the shape only: 20240230T101500Z fits it and is refused further down, because 30
    // February is not a date.
    static const QRegularExpression dateForm(QStringLiteral("^[0-9]{8}T[0-9]{6}Z$"));
    const QString date = fromStd(req.get_header_value("x-amz-date"));
    if (date.isEmpty()) {
        answerError(res, 400, "InvalidInput", "The x-amz-date header is missing");
        return false;
    }
    // Date and time checked apart: a UTC time never falls into a local clock change.
    if (!dateForm.match(date).hasMatch() || !QDate::fromString(date.left(8), QStringLiteral("yyyyMMdd")).isValid() ||
        !QTime::fromString(date.mid(9, 6), QStringLiteral("HHmmss")).isValid()) {
        answerError(res, 400, "InvalidInput", "The x-amz-date header is not of the form yyyyMMdd'T'HHmmss'Z'", date);
        return false;
    }

    // A request without a body may leave the digest header out. If it sends the header anyway, the
    // value must match the SHA-256 of empty input.
    if (!req.body.empty() || req.has_header("x-amz-content-sha256")) {
        const QString sent = fromStd(req.get_header_value("x-amz-content-sha256"));
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(QByteArray::fromStdString(req.body), QCryptographicHash::Sha256).toHex());
        if (sent.isEmpty()) {
            answerError(res, 400, "InvalidInput", "The x-amz-content-sha256 header is missing");
            return false;
        }
        // toHex() gives lower-case digits and the comparison is exact, so a digest in upper case
        // is refused.
        if (sent != digest) {
            answerError(res, 400, "InvalidInput",
                        "The x-amz-content-sha256 header does not match the SHA-256 of the request body");
            return false;
        }
    }
    return true;
}

void Sandbox::State::installFallbacks() {
    // Goes through serve like other routes, so a request to an unknown path is recorded and can
    // use up a fault too.
    auto unknown = [](const httplib::Request& req, httplib::Response& res) {
        switch (sandboxSurfaceOf(req.path)) {
            case SandboxSurface::Maker:
                answerJson(res, 404, QJsonObject{{"error", "Not Found"}});
                return;
            case SandboxSurface::Pages:
            case SandboxSurface::Control:
                answerHtml(res, 404, QStringLiteral("<html><body><h1>Page not found</h1></body></html>"));
                return;
            case SandboxSurface::Marketplace:
                answerError(res, 404, "NotFound", "Resource not found");
                return;
            case SandboxSurface::Google:
                answerJson(res, 404,
                           QJsonObject{{"error", QJsonObject{{"code", 404},
                                                             {"message", "The requested URL was not found on this server."},
                                                             {"status", "NOT_FOUND"}}}});
                return;
            case SandboxSurface::HelpDesk:
                answerJson(res, 404, QJsonObject{{"error", "InvalidEndpoint"}, {"description", "Not found"}});
                return;
            case SandboxSurface::Storage:
                res.status = 404;
                res.set_content("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>NoSuchKey</Code>"
                                "<Message>The specified key does not exist.</Message></Error>",
                                "application/xml");
                return;
        }
    };
    for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) serve(method, ".*", unknown);
}

// Fault injection and the record for a standalone run (never recorded or faulted).
void Sandbox::State::installControl() {
    // Registered on the server directly, so the wrapper that serve builds never runs for the
    // control routes.
    server.Post("/_sandbox/faults", [this](const httplib::Request& req, httplib::Response& res) {
        // A body that is not a JSON object parses to an empty one, has no known kind and gets the
        // 400 below.
        const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        // Reshape has no name here because it needs a function, which JSON cannot carry;
        // reshapeNext injects it from C++.
        static const std::map<QString, SandboxFault::Kind> kinds{{"throttle", SandboxFault::Kind::Throttle},
                                                                 {"serverError", SandboxFault::Kind::ServerError},
                                                                 {"delay", SandboxFault::Kind::Delay},
                                                                 {"expiredToken", SandboxFault::Kind::ExpiredToken},
                                                                 {"expiredTokenInMessage", SandboxFault::Kind::ExpiredTokenInMessage},
                                                                 {"malformedBody", SandboxFault::Kind::MalformedBody},
                                                                 {"scriptedReply", SandboxFault::Kind::ScriptedReply},
                                                                 {"repeatPageToken", SandboxFault::Kind::RepeatPageToken},
                                                                 {"dropConnection", SandboxFault::Kind::DropConnection},
                                                                 {"serverErrorAfterServing", SandboxFault::Kind::ServerErrorAfterServing},
                                                                 {"errorsInSuccess", SandboxFault::Kind::ErrorsInSuccess},
                                                                 {"batchEntry", SandboxFault::Kind::BatchEntry}};
        const auto kind = kinds.find(body["kind"].toString());
        if (kind == kinds.end()) {
            answerJson(res, 400,
                       {{"error", "kind must be throttle, serverError, delay, expiredToken, expiredTokenInMessage, "
                                  "malformedBody, dropConnection, serverErrorAfterServing, errorsInSuccess, "
                                  "scriptedReply, repeatPageToken or batchEntry"}});
            return;
        }
        SandboxFault fault;
        fault.kind = kind->second;
        // Missing fields fall back to one use, any path, status 500 and no delay.
        fault.count = body["count"].toInt(1);
        fault.pathPrefix = body["pathPrefix"].toString();
        fault.status = body["status"].toInt(500);
        fault.delayMs = body["delayMs"].toInt(0);
        fault.actingOnly = body["actingOnly"].toBool(false);
        fault.skip = body["skip"].toInt(0);
        // A scripted reply defaults to 200 instead of 500. A string body is sent as it is, which
        // allows text that is not JSON; an array or object is serialised, and anything else, or no
        // body, becomes {}.
        if (fault.kind == SandboxFault::Kind::ScriptedReply) {
            fault.status = body["status"].toInt(200);
            const QJsonValue reply = body["body"];
            fault.body = reply.isString() ? reply.toString().toUtf8()
                         : reply.isArray()
                             ? QJsonDocument(reply.toArray()).toJson(QJsonDocument::Compact)
                             : QJsonDocument(reply.toObject()).toJson(QJsonDocument::Compact);
        } else if (fault.kind == SandboxFault::Kind::ErrorsInSuccess) {
            // Must be an object, since answerAfterServing merges it key by key.
            fault.body = QJsonDocument(body["body"].toObject()).toJson(QJsonDocument::Compact);
        }
        std::lock_guard lock(mutex);
        faults.append(fault);
        // Counts the queued faults, while pendingFaults() adds up their remaining uses: two faults
        // with count 3 are 2 here and 6 there.
        answerJson(res, 200, {{"pending", int(faults.size())}});
    });
    server.Delete("/_sandbox/faults", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        faults.clear();
        answerJson(res, 200, {{"pending", 0}});
    });
    // Rate limits on or off: body {"enforced": true|false}.
    server.Post("/_sandbox/rateLimits", [this](const httplib::Request& req, httplib::Response& res) {
        const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        // Insists on a JSON boolean: a missing value or the string "true" gets 400 and changes
        // nothing.
        if (!body.value("enforced").isBool()) {
            answerJson(res, 400, {{"error", "enforced must be true or false"}});
            return;
        }
        std::lock_guard lock(mutex);
        rateLimitsEnforced = body.value("enforced").toBool();
        // Drops what was spent so far, so each operation starts again with a full bucket.
        rateBuckets.clear();
        answerJson(res, 200, {{"enforced", rateLimitsEnforced}});
    });
    // An access token the marketplace accepts, for a standalone run:
    // body {"expires_in": seconds} (optional) -> {"access_token", "expires_in", "seller_id"}.
    server.Post("/_sandbox/tokens", [this](const httplib::Request& req, httplib::Response& res) {
        const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        // Locked before accessTokenLifetime and sellerId are read, and kept for newAccessToken,
        // which needs the mutex held.
        std::lock_guard lock(mutex);
        const int lifetime = body["expires_in"].toInt(accessTokenLifetime);
        answerJson(
            res, 200,
            {{"access_token", newAccessToken(lifetime, sellerId)}, {"expires_in", lifetime}, {"seller_id", sellerId}});
    });
    // The record of answered requests, and of requests as they arrived (one
    // still held by a delay is among the latter: a child program waits there
    // for its own request to reach the server).
    const auto recordList = [this](const QList<SandboxRequest> State::*log) {
        // log points to a member of State, so one handler serves both lists. It is captured by
        // value, because the handler outlives the call that creates it.
        return [this, log](const httplib::Request&, httplib::Response& res) {
            QJsonArray list;
            std::lock_guard lock(mutex);
            for (const SandboxRequest& r : this->*log) {
            QJsonObject headers;
            // A JSON object holds a name once, so of repeated headers with the same spelling the
            // last one is shown.
            for (const auto& h : r.headers) headers.insert(QString::fromLatin1(h.first), QString::fromUtf8(h.second));
                list.append(QJsonObject{{"method", r.method},
                                        {"path", r.path},
                                        {"query", r.rawQuery},
                                        {"headers", headers},
                                        {"body", QString::fromUtf8(r.body)},
                                        {"status", r.status}});
            }
            res.status = 200;
            // Written by hand because the answer is an array and answerJson takes an object.
            res.set_content(QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString(), "application/json");
        };
    };
    server.Get("/_sandbox/requests", recordList(&State::records));
    server.Get("/_sandbox/arrivals", recordList(&State::arrived));
}

// --- Sandbox -----------------------------------------------------------------

Sandbox::Sandbox() : d(std::make_unique<State>()) {
    d->catalog = State::catalogFixtures();
    d->listings = State::listingFixtures();
    d->shipments = State::shipmentFixtures();
    // Each connection serves one request: no worker lingers on an idle
    // keep-alive connection when the sandbox stops.
    d->server.set_keep_alive_max_count(1);
    // SO_REUSEADDR only: two sandboxes must never share a port.
    d->server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    d->installControl();
    d->installMakerService();
    d->installConsentPages();
    d->installCatalogService();
    d->installPricingService();
    d->installFeesService();
    d->installRestrictionsService();
    d->installListingsService();
    d->installInventoryService();
    d->installProductTypeService();
    d->installKeepaService();
    d->installFeedsService();
    d->installGoogleService();
    d->installInboundService();
    d->installGoogleAccountsService();
    d->installGoogleDriveService();
    d->installHelpDeskService();
    d->installShipmentItemsService();
    d->installLabelExtraction();
    d->installTicketService();
    d->installOrdersService();
    // Has to come last: its pattern matches any path, and the server uses the first registered
    // route that fits.
    d->installFallbacks();
}

// The listener thread uses the state, so it must be joined before the state goes; destroying a
// thread that is still joinable would end the program.
Sandbox::~Sandbox() { stop(); }

// Returns true without doing anything if the sandbox already runs, even when another port is asked
// for. Port 0 takes any free port, which port() then tells. False means that the port could not be
// bound, and nothing was started.
bool Sandbox::start(quint16 port) {
    if (d->running) return true;
    int bound = -1;
    if (port == 0) {
        bound = d->server.bind_to_any_port("127.0.0.1");
    } else if (d->server.bind_to_port("127.0.0.1", port)) {
        bound = port;
    }
    if (bound <= 0) return false;
    {
        std::lock_guard lock(d->mutex);
        // Reset for a start after a stop; otherwise delays and reply latency would end at once.
        d->stopping = false;
        d->port = quint16(bound);
    }
    d->running = true;
    // Tells the wait below that the accept loop has returned, so a loop that fails at once cannot
    // leave start() waiting for is_running(). It is shared because the thread still writes it
    // after start() has returned.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    d->listener = std::thread([this, finished] {
        d->server.listen_after_bind();
        *finished = true;
    });
    // The server takes stop() only once its accept loop runs; wait for it, so
    // a sandbox stopped right after it started never leaves its loop running.
    while (!d->server.is_running() && !*finished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// Handlers are woken before the server is stopped and joined; otherwise one sleeping in a long
// delay would hold up the join for the rest of its time.
void Sandbox::stop() {
    if (!d->running) return;
    {
        // Set under the mutex so that a handler about to wait either sees the flag or is already
        // waiting when the notification comes.
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_all();
    d->server.stop();
    if (d->listener.joinable()) d->listener.join();
    d->running = false;
}

bool Sandbox::isRunning() const { return d->running; }

quint16 Sandbox::port() const {
    // The number stays after stop(), so this alone does not tell whether the server runs.
    std::lock_guard lock(d->mutex);
    return d->port;
}

QString Sandbox::baseUrl() const {
    // The locking form of State's baseUrl(). Code that already holds the mutex has to call
    // d->baseUrl() instead.
    std::lock_guard lock(d->mutex);
    return d->baseUrl();
}

// Ends with a slash, unlike the other service addresses given here.
QString Sandbox::spApiEndpoint() const { return baseUrl() + QLatin1Char('/'); }

QString Sandbox::makerBaseUrl() const { return baseUrl() + QStringLiteral("/OrvantaClientAPI"); }

QString Sandbox::redirectPageUrl() const {
    std::lock_guard lock(d->mutex);
    // Uses d->baseUrl() because the mutex is already held. An empty setting means the sandbox's
    // own accept page.
    return d->redirectPageUrl.isEmpty() ? d->baseUrl() + QStringLiteral("/authorize/accept") : d->redirectPageUrl;
}

void Sandbox::setRedirectPageUrl(const QString& url) {
    std::lock_guard lock(d->mutex);
    d->redirectPageUrl = url;
}

QString Sandbox::keepaApiUrl() const { return baseUrl() + QStringLiteral("/keepa"); }

void Sandbox::setKeepaAccessKey(const QString& key) {
    std::lock_guard lock(d->mutex);
    d->keepaAccessKey = key;
}

QString Sandbox::keepaAccessKey() const {
    std::lock_guard lock(d->mutex);
    return d->keepaAccessKey;
}

QString Sandbox::googleAddressValidationUrl() const { return baseUrl() + QStringLiteral("/google/addressvalidation"); }

void Sandbox::setGoogleApiKey(const QString& key) {
    std::lock_guard lock(d->mutex);
    d->googleApiKey = key;
}

QString Sandbox::googleApiKey() const {
    std::lock_guard lock(d->mutex);
    return d->googleApiKey;
}

void Sandbox::setMakerApiKey(const QString& key) {
    std::lock_guard lock(d->mutex);
    d->makerApiKey = key;
}

QString Sandbox::makerApiKey() const {
    std::lock_guard lock(d->mutex);
    return d->makerApiKey;
}

void Sandbox::setAccessTokenLifetime(int seconds) {
    std::lock_guard lock(d->mutex);
    // Tokens already issued keep their expiry, since each stores its own.
    d->accessTokenLifetime = seconds;
}

QList<QJsonObject> Sandbox::usageUploads() const {
    // Returns a copy made under the mutex, so the caller can go through it while requests come in.
    std::lock_guard lock(d->mutex);
    return d->usageUploads;
}

void Sandbox::setSellerId(const QString& sellerId) {
    std::lock_guard lock(d->mutex);
    // Applies to tokens and codes issued from now on; earlier ones stay with the seller they were
    // issued for.
    d->sellerId = sellerId;
}

void Sandbox::setTokenFile(const QString& path) {
    std::lock_guard lock(d->mutex);
    d->tokenFile = path;
    // Takes in the file's tokens at once. Nothing is written before the next token is issued, and
    // an empty path turns saving off.
    d->loadTokens();
}

QString Sandbox::sellerId() const {
    std::lock_guard lock(d->mutex);
    return d->sellerId;
}

void Sandbox::setApplicationId(const QString& applicationId) {
    std::lock_guard lock(d->mutex);
    d->applicationId = applicationId;
}

QString Sandbox::issueAccessToken(int expiresInSeconds) {
    std::lock_guard lock(d->mutex);
    return d->newAccessToken(expiresInSeconds, d->sellerId);
}

QString Sandbox::issueRefreshToken(const QString& sellerId) {
    std::lock_guard lock(d->mutex);
    // An empty sellerId means the sandbox's current seller, as it does in issueAuthorizationCode.
    return d->newRefreshToken(sellerId.isEmpty() ? d->sellerId : sellerId);
}

QString Sandbox::issueAuthorizationCode(const QString& sellerId) {
    std::lock_guard lock(d->mutex);
    return d->newCode(sellerId.isEmpty() ? d->sellerId : sellerId);
}

void Sandbox::expireAccessToken(const QString& token) {
    std::lock_guard lock(d->mutex);
    const auto found = d->accessTokens.find(token);
    // The token is kept and dated back one second instead of erased, so the marketplace answers
    // that it has expired and not that it is invalid. An unknown token is ignored.
    if (found != d->accessTokens.end()) found->second.expiry = Clock::instance().now().addSecs(-1);
}

void Sandbox::expireAllAccessTokens() {
    std::lock_guard lock(d->mutex);
    const QDateTime past = Clock::instance().now().addSecs(-1);
    for (auto& [token, info] : d->accessTokens) info.expiry = past;
}

void Sandbox::revokeRefreshToken(const QString& token) {
    std::lock_guard lock(d->mutex);
    // Access tokens are a separate table, so those already issued stay valid until their own
    // expiry.
    d->refreshTokens.erase(token);
}

bool Sandbox::isAccessTokenValid(const QString& token) const {
    std::lock_guard lock(d->mutex);
    const auto found = d->accessTokens.find(token);
    return found != d->accessTokens.end() && found->second.expiry > Clock::instance().now();
}

void Sandbox::addCatalogItem(const QJsonObject& item) {
    std::lock_guard lock(d->mutex);
    d->catalog.append({item, false, {}});
}

void Sandbox::addProduct(const QJsonObject& product) {
    std::lock_guard lock(d->mutex);
    d->catalog.append(State::entryOfProduct(product));
}

void Sandbox::clearCatalog() {
    std::lock_guard lock(d->mutex);
    d->catalog.clear();
}

void Sandbox::addListing(const QJsonObject& listing) {
    std::lock_guard lock(d->mutex);
    d->listings.append(listing);
}

void Sandbox::clearListings() {
    std::lock_guard lock(d->mutex);
    d->listings.clear();
}

// The way into the queue for the helpers below. A count of zero or less adds nothing. Faults are
// tried in the order they were injected, so of two that fit a request the older one is taken
// first.
void Sandbox::injectFault(const SandboxFault& fault) {
    if (fault.count <= 0) return;
    std::lock_guard lock(d->mutex);
    d->faults.append(fault);
}

void Sandbox::throttleNext(int count, const QString& pathPrefix) {
    injectFault({.kind = SandboxFault::Kind::Throttle, .count = count, .pathPrefix = pathPrefix});
}

void Sandbox::failNext(int count, int status, const QString& pathPrefix) {
    // The request is refused without reaching its handler. failureAnswerOf chooses the code and
    // message from the status.
    injectFault({.kind = SandboxFault::Kind::ServerError, .count = count, .pathPrefix = pathPrefix, .status = status});
}

void Sandbox::delayNext(int count, int delayMs, const QString& pathPrefix) {
    injectFault({.kind = SandboxFault::Kind::Delay, .count = count, .pathPrefix = pathPrefix, .delayMs = delayMs});
}

void Sandbox::expireTokenNext(int count, const QString& pathPrefix) {
    injectFault({.kind = SandboxFault::Kind::ExpiredToken, .count = count, .pathPrefix = pathPrefix});
}

void Sandbox::expireTokenInMessageNext(int count, const QString& pathPrefix) {
    injectFault({.kind = SandboxFault::Kind::ExpiredTokenInMessage, .count = count, .pathPrefix = pathPrefix});
}

void Sandbox::setReplyLatency(int ms) {
    std::lock_guard lock(d->mutex);
    // Adds to any delay fault and is read when an answer is ready, so requests already under way
    // are affected too. Negative values count as zero.
    d->replyLatencyMs = std::max(0, ms);
}

void Sandbox::malformedNext(int count, const QString& pathPrefix) {
    injectFault({.kind = SandboxFault::Kind::MalformedBody, .count = count, .pathPrefix = pathPrefix});
}

void Sandbox::answerNext(int count, int status, const QByteArray& body, const QString& pathPrefix) {
    // The reply goes out before any token or header check, so even a request without a token gets
    // it.
    injectFault(
        {.kind = SandboxFault::Kind::ScriptedReply, .count = count, .pathPrefix = pathPrefix, .status = status, .body = body});
}

void Sandbox::repeatPageTokenNext(int count, const QString& pathPrefix) {
    injectFault({.kind = SandboxFault::Kind::RepeatPageToken, .count = count, .pathPrefix = pathPrefix});
}

void Sandbox::failAfterServingNext(int count, int status, const QString& pathPrefix) {
    // Unlike failNext, the handler runs first: the client sees a failure although the request took
    // effect.
    injectFault({.kind = SandboxFault::Kind::ServerErrorAfterServing, .count = count, .pathPrefix = pathPrefix,
                 .status = status});
}

void Sandbox::errorsInSuccessNext(int count, const QByteArray& merged, const QString& pathPrefix) {
    // merged has to be a JSON object; anything else parses to an empty one and adds no keys.
    injectFault({.kind = SandboxFault::Kind::ErrorsInSuccess, .count = count, .pathPrefix = pathPrefix, .body = merged});
}

void Sandbox::dropConnectionNext(int count, const QString& pathPrefix) {
    injectFault({.kind = SandboxFault::Kind::DropConnection, .count = count, .pathPrefix = pathPrefix});
}

void Sandbox::dropReplyOfActingRequest(int nth) {
    // nth counts from 1 over requests of any path other than GET and HEAD: 3 gives skip 2, so two
    // are answered normally and the third loses its reply.
    injectFault({.kind = SandboxFault::Kind::DropConnection, .count = 1, .actingOnly = true, .skip = nth - 1});
}

void Sandbox::reshapeNext(int count, const QString& pathPrefix, std::function<QByteArray(const QByteArray&)> reshape) {
    // The function runs later, on the server thread that handles the request, so whatever it
    // refers to must still exist then.
    injectFault({.kind = SandboxFault::Kind::Reshape, .count = count, .pathPrefix = pathPrefix, .reshape = std::move(reshape)});
}

void Sandbox::failBatchEntryNext(int count, int status, const QString& targetPrefix) {
    // targetPrefix is compared with the target of an entry inside a batch, so a prefix of the
    // batch's own path does not select it.
    injectFault(
        {.kind = SandboxFault::Kind::BatchEntry, .count = count, .pathPrefix = targetPrefix, .status = status});
}

void Sandbox::clearFaults() {
    std::lock_guard lock(d->mutex);
    // A fault that a request has already taken still runs its course, because applyFault works on
    // a copy.
    d->faults.clear();
}

int Sandbox::pendingFaults() const {
    std::lock_guard lock(d->mutex);
    int pending = 0;
    for (const SandboxFault& f : d->faults) pending += f.count;
    return pending;
}

QList<SandboxRequest> Sandbox::requests(const QString& pathPrefix) const {
    // Holds answered requests only; one still waiting in a delay is found through arrivals(). The
    // prefix is compared with the decoded path, and an empty one matches everything.
    std::lock_guard lock(d->mutex);
    QList<SandboxRequest> matching;
    for (const SandboxRequest& r : d->records) {
        if (r.path.startsWith(pathPrefix)) matching.append(r);
    }
    return matching;
}

int Sandbox::requestCount(const QString& pathPrefix) const { return int(requests(pathPrefix).size()); }

QList<SandboxRequest> Sandbox::arrivals(const QString& pathPrefix) const {
    std::lock_guard lock(d->mutex);
    QList<SandboxRequest> matching;
    // These copies were made on arrival, so their status says nothing about the answer.
    for (const SandboxRequest& r : d->arrived) {
        if (r.path.startsWith(pathPrefix)) matching.append(r);
    }
    return matching;
}

std::optional<SandboxRequest> Sandbox::lastRequest(const QString& pathPrefix) const {
    // The last request answered, which under delays need not be the last one that arrived.
    const QList<SandboxRequest> matching = requests(pathPrefix);
    if (matching.isEmpty()) return std::nullopt;
    return matching.last();
}

void Sandbox::clearRequests() {
    std::lock_guard lock(d->mutex);
    // A request still under way is added to the records when its answer is ready, although its
    // arrival is gone by then.
    d->records.clear();
    d->arrived.clear();
}
