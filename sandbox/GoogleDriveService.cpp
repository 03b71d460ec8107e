// Google Drive API v3, the calls a backup makes (the drive.file scope: the
// files the app made):
//
//   GET  /google/apis/drive/v3/files?q=..&pageSize=..&pageToken=..&fields=..&spaces=drive
//        q: terms joined by "and": name = '..', name != '..', mimeType = '..',
//        mimeType != '..', '<id>' in parents, trashed = false|true (without
//        a trashed term, files in the trash are listed too, as Drive does)
//        -> 200 {"kind":"drive#fileList","incompleteSearch":false,
//                "files":[{"kind":"drive#file","id","name","mimeType"}],"nextPageToken"}
//        (pageSize 1 to 1000, 100 when left out)
//   POST /google/apis/drive/v3/files                  JSON metadata: a file without content (a folder)
//   POST /google/apis/upload/drive/v3/files?uploadType=multipart
//        Content-Type: multipart/related; boundary=..; the JSON metadata part,
//        then the content part with its own Content-Type
//   POST /google/apis/upload/drive/v3/files?uploadType=resumable
//        JSON metadata, X-Upload-Content-Type, X-Upload-Content-Length
//        -> 200, the session's address in Location
//   PUT  <Location>                                   the whole content
//   POST /google/apis/upload/drive/v3/files?uploadType=media   the content alone ("Untitled")
//        -> 200 {"kind":"drive#file","id","name","mimeType"}
// Every call needs "Authorization: Bearer <access token>" of a grant with the
// Drive scope (else 401 UNAUTHENTICATED, or 403 for a missing scope); errors
// in Google's shape {"error":{"code","message","errors":[..],"status"}}.
#include "GoogleSandboxState.h"

#include <QRegularExpression>

using namespace SandboxText;
using namespace SandboxGoogle;

namespace {

// Checked on Drive calls as well as at sign-in, because a grant from issueGoogleRefreshToken may
// carry another scope.
const QString kDriveFileScope = QStringLiteral("https://www.googleapis.com/auth/drive.file");

// The answer has these four members whatever the "fields" parameter asks for. Parents, the trashed
// flag and the content are left out.
QJsonObject fileResource(const Sandbox::DriveFile& file) {
    return {{"kind", "drive#file"}, {"id", file.id}, {"name", file.name}, {"mimeType", file.mimeType}};
}

// One term of a search expression, and whether a file meets it.
struct Term {
    QString field;  // "name", "mimeType", "parents", "trashed"
    QString op;     // "=", "!=", "in"
    QString value;
};

// The terms of `q`; absent when it holds one the sandbox does not take.
std::optional<QList<Term>> parseQuery(const QString& q) {
    // The quoted part accepts ordinary characters or a backslash with the character after it, so
    // an escaped quote does not end the value: 'it\'s' is one value and is stored as it's. The
    // anchors make the pattern cover the whole term.
    static const QRegularExpression compare(
        QStringLiteral("^\\s*(name|mimeType)\\s*(=|!=)\\s*'((?:[^'\\\\]|\\\\.)*)'\\s*$"));
    static const QRegularExpression inParents(QStringLiteral("^\\s*'((?:[^'\\\\]|\\\\.)*)'\\s+in\\s+parents\\s*$"));
    // Takes '=' and no other operator, so "trashed != true" makes the query unacceptable.
    static const QRegularExpression trashed(QStringLiteral("^\\s*trashed\\s*=\\s*(true|false)\\s*$"));
    QList<Term> terms;
    if (q.trimmed().isEmpty()) return terms;
    for (const QString& part : q.split(QRegularExpression(QStringLiteral("\\s+and\\s+")))) {
        auto unescape = [](QString v) { return v.replace(QStringLiteral("\\'"), QStringLiteral("'")).replace(QStringLiteral("\\\\"), QStringLiteral("\\")); };
        if (const auto m = compare.match(part); m.hasMatch()) {
            terms.append({m.captured(1), m.captured(2), unescape(m.captured(3))});
        } else if (const auto m2 = inParents.match(part); m2.hasMatch()) {
            terms.append({QStringLiteral("parents"), QStringLiteral("in"), unescape(m2.captured(1))});
        } else if (const auto m3 = trashed.match(part); m3.hasMatch()) {
            terms.append({QStringLiteral("trashed"), QStringLiteral("="), m3.captured(1)});
        } else {
            // One unknown term refuses the whole query. Skipping it would widen the result, and
            // the client would take files it had excluded for matches.
            return std::nullopt;
        }
    }
    return terms;
}

// Parents are compared by id with the file's direct parents; a file deeper in the folder tree does
// not match.
bool meets(const Sandbox::DriveFile& file, const Term& term) {
    if (term.field == QLatin1String("parents")) return file.parents.contains(term.value);
    if (term.field == QLatin1String("trashed")) return file.trashed == (term.value == QLatin1String("true"));
    // Relies on parseQuery: past the two tests above the field is "name" or "mimeType", and the
    // operator "=" or "!=". A new field needs its own branch before this line, or it would be
    // compared with the MIME type.
    const QString& actual = term.field == QLatin1String("name") ? file.name : file.mimeType;
    return term.op == QLatin1String("=") ? actual == term.value : actual != term.value;
}

// The parts of a multipart/related body: each part's headers (lower-case names) and content.
struct Part {
    std::map<QByteArray, QByteArray> headers;
    QByteArray content;
};
// Walks from delimiter to delimiter. At the top of each round `at` stands on "--boundary"; what
// follows it tells whether the body ends ("--") or a part begins (CRLF). The result is absent when
// the first delimiter, the blank line after the headers or a following delimiter is missing, so a
// truncated body is refused and not half used.
std::optional<QList<Part>> multipartParts(const QByteArray& body, const QByteArray& boundary) {
    const QByteArray delimiter = "--" + boundary;
    QList<Part> parts;
    // Text before the first delimiter is skipped, as MIME allows a preamble.
    qsizetype at = body.indexOf(delimiter);
    if (at < 0) return std::nullopt;
    for (;;) {
        at += delimiter.size();
        if (body.mid(at, 2) == "--") return parts;  // the closing delimiter
        if (body.mid(at, 2) != "\r\n") return std::nullopt;
        at += 2;
        // The blank line ends the headers. The content after it is not searched for further
        // headers, so it may hold blank lines of its own.
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", at);
        if (headersEnd < 0) return std::nullopt;
        Part part;
        for (const QByteArray& line : body.mid(at, headersEnd - at).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const qsizetype colon = trimmed.indexOf(':');
            // trimmed() also removes the '\r' that the split at '\n' leaves behind. Lines without
            // a colon or without a name before it are passed over, and a repeated header keeps its
            // last value. Lower-case keys let callers look up "content-type" however it was sent.
            if (colon > 0) part.headers[trimmed.left(colon).trimmed().toLower()] = trimmed.mid(colon + 1).trimmed();
        }
        const qsizetype contentStart = headersEnd + 4;
        // The CRLF before a delimiter belongs to the delimiter, not to the content. Searching for
        // both together keeps the stored bytes exact: for "abc\r\n--b--" with boundary "b" the
        // content is "abc".
        const qsizetype next = body.indexOf("\r\n" + delimiter, contentStart);
        if (next < 0) return std::nullopt;
        part.content = body.mid(contentStart, next - contentStart);
        parts.append(part);
        // Steps over the CRLF alone, so `at` is back on "--boundary" as the top of the loop
        // expects.
        at = next + 2;
    }
}

// Takes the value with or without quotes and stops at a quote or semicolon: both boundary=abc and
// boundary="abc"; charset=x give "abc". An empty result means there is none, which the upload
// handler refuses.
QByteArray boundaryOf(const std::string& contentType) {
    static const QRegularExpression pattern(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    const auto m = pattern.match(QString::fromStdString(contentType));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

}  // namespace

// The caller must hold the mutex. The reference points into the list and may dangle after the next
// append, so it is to be used at once and under the same lock. Content and upload type are left
// for the caller to fill in.
Sandbox::DriveFile& Sandbox::State::Google::addFile(const QString& name, const QString& mimeType, const QStringList& parents) {
    Sandbox::DriveFile file;
    // The number is padded to six digits: with the serial at 11, the id becomes "1sbxDrive000012".
    file.id = QStringLiteral("1sbxDrive%1").arg(++serial, 6, 10, QLatin1Char('0'));
    file.name = name;
    file.mimeType = mimeType;
    file.parents = parents;
    files.append(file);
    return files.last();
}

void Sandbox::State::installGoogleDriveService() {
    // The bearer token of a call: false (and the answer given) when it may not use Drive.
    auto authorized = [this](const httplib::Request& req, httplib::Response& res) {
        const QString header = fromStd(req.get_header_value("Authorization"));
        // The seven characters cut off are "Bearer " with its space. Another scheme or a missing
        // header gives an empty token and so the 401 answer.
        const QString token = header.startsWith(QLatin1String("Bearer ")) ? header.mid(7).trimmed() : QString();
        std::lock_guard lock(mutex);
        const int grant = token.isEmpty() ? 0 : google->grantOf(token);
        if (!grant) {
            apiError(res, 401, QStringLiteral("UNAUTHENTICATED"), QStringLiteral("authError"),
                     QStringLiteral("Request had invalid authentication credentials. Expected OAuth 2 access token, "
                                    "login cookie or other valid authentication credential."));
            return false;
        }
        // A non-zero id from grantOf belongs to an existing grant, and the lock is still held, so
        // the [] here finds that grant and does not insert a new one.
        if (!google->grants[grant].scope.split(QLatin1Char(' ')).contains(kDriveFileScope)) {
            apiError(res, 403, QStringLiteral("PERMISSION_DENIED"), QStringLiteral("insufficientPermissions"),
                     QStringLiteral("Request had insufficient authentication scopes."));
            return false;
        }
        return true;
    };
    auto invalid = [](httplib::Response& res, const QString& message) {
        apiError(res, 400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("invalid"), message);
    };
    // A file made from JSON metadata; empty metadata is refused.
    auto create = [this, invalid](httplib::Response& res, const QByteArray& metadataJson, const QString& defaultType,
                                  const QByteArray& content, const QString& uploadType) {
        const QJsonDocument document = QJsonDocument::fromJson(metadataJson);
        // Empty bytes pass and act as an object without members, which the media upload relies on.
        // Non-empty bytes have to be a JSON object; an array such as [1] or broken JSON is
        // refused.
        if (!metadataJson.isEmpty() && !document.isObject()) {
            invalid(res, QStringLiteral("Invalid JSON payload received."));
            return;
        }
        const QJsonObject metadata = document.object();
        QStringList parents;
        // A "parents" that is missing or not an array gives an empty list, and the file is then
        // created without a parent.
        for (const QJsonValue& p : metadata.value(QLatin1String("parents")).toArray()) parents.append(p.toString());
        std::lock_guard lock(mutex);
        // The parents are checked before anything is added, so a refused call leaves no file
        // behind. A parent must be the id of an existing entry of the folder type; the id of an
        // ordinary file gets the same 404 as an unknown one.
        for (const QString& parent : parents) {
            const bool known = std::any_of(google->files.cbegin(), google->files.cend(), [&](const DriveFile& f) {
                return f.id == parent && f.mimeType == QLatin1String("application/vnd.google-apps.folder");
            });
            if (!known) {
                apiError(res, 404, QStringLiteral("NOT_FOUND"), QStringLiteral("notFound"),
                         QStringLiteral("File not found: %1.").arg(parent));
                return;
            }
        }
        // The defaults apply when the member is missing or not a string; an empty name that was
        // sent is kept.
        const QString name = metadata.value(QLatin1String("name")).toString(QStringLiteral("Untitled"));
        const QString type = metadata.value(QLatin1String("mimeType")).toString(defaultType);
        // The reference is filled in and read while the lock from above is still held, so no other
        // call can append to the list in between or see the file without its content.
        DriveFile& file = google->addFile(name, type, parents);
        file.content = content;
        file.uploadType = uploadType;
        answerJson(res, 200, fileResource(file));
    };

    serve("GET", "/google/apis/drive/v3/files", [this, authorized, invalid](const httplib::Request& req, httplib::Response& res) {
        if (!authorized(req, res)) return;
        auto param = [&](const char* key) -> std::optional<QString> {
            const auto raw = rawQueryValue(req.target, QLatin1String(key));
            if (!raw) return std::nullopt;
            return formValue(*raw);
        };
        // A missing "q" counts as an empty query and lists all files, those in the trash included.
        const auto terms = parseQuery(param("q").value_or(QString()));
        if (!terms) {
            invalid(res, QStringLiteral("Invalid Value"));
            return;
        }
        // Starts as true because toInt is not called when the parameter is left out. Text that is
        // not a number sets it to false, so "abc" and an empty pageSize are refused just like 0 or
        // 1001.
        bool sizeOk = true;
        const int pageSize = param("pageSize") ? param("pageSize")->toInt(&sizeOk) : 100;
        if (!sizeOk || pageSize < 1 || pageSize > 1000) {
            invalid(res, QStringLiteral("Invalid value for pageSize"));
            return;
        }
        int offset = 0;
        // An empty token asks for the first page. The "drive:" prefix must be the same here and
        // where the token is made below.
        if (const auto token = param("pageToken"); token && !token->isEmpty()) {
            const auto page = pageOffset("drive:", *token);
            if (!page) {
                invalid(res, QStringLiteral("Invalid Value"));
                return;
            }
            offset = *page;
        }
        // The offset counts matching files, not positions in the list, so a client has to repeat
        // the same "q" with the next page's token.
        QJsonArray files;
        int matched = 0;
        bool more = false;
        {
            std::lock_guard lock(mutex);
            for (const DriveFile& file : google->files) {
                if (!std::all_of(terms->cbegin(), terms->cend(), [&](const Term& t) { return meets(file, t); })) continue;
                // With five matches, pageSize 2 and offset 2, the first two are passed over, the
                // third and fourth are added, and the fifth finds the page full. That sets `more`,
                // and the next token stands for offset 4.
                if (matched++ < offset) continue;
                // Tested when a further match turns up, not when the page fills. A last page that
                // is exactly full therefore gets no nextPageToken.
                if (files.size() == pageSize) {
                    more = true;
                    break;
                }
                files.append(fileResource(file));
            }
        }
        QJsonObject body{{"kind", "drive#fileList"}, {"incompleteSearch", false}, {"files", files}};
        if (more) body.insert("nextPageToken", pageToken("drive:", offset + pageSize));
        answerJson(res, 200, body);
    });

    // No content is stored here, and the type is the general binary one unless the metadata names
    // another. A folder is created by sending the folder MIME type.
    serve("POST", "/google/apis/drive/v3/files", [authorized, create](const httplib::Request& req, httplib::Response& res) {
        if (!authorized(req, res)) return;
        create(res, QByteArray::fromStdString(req.body), QStringLiteral("application/octet-stream"), QByteArray(), QString());
    });

    serve("POST", "/google/apis/upload/drive/v3/files", [this, authorized, create, invalid](const httplib::Request& req,
                                                                                               httplib::Response& res) {
        if (!authorized(req, res)) return;
        const auto rawType = rawQueryValue(req.target, QStringLiteral("uploadType"));
        const QString uploadType = rawType ? formValue(*rawType) : QString();
        const QByteArray body = QByteArray::fromStdString(req.body);
        if (uploadType == QLatin1String("multipart")) {
            const QByteArray boundary = boundaryOf(req.get_header_value("Content-Type"));
            // The type is tested as well as the boundary, since other multipart kinds, such as
            // form-data, have a boundary too.
            if (!QByteArray::fromStdString(req.get_header_value("Content-Type")).startsWith("multipart/related") ||
                boundary.isEmpty()) {
                invalid(res, QStringLiteral("Multipart uploads need a multipart/related body with a boundary."));
                return;
            }
            const auto parts = multipartParts(body, boundary);
            // Exactly two parts, told apart by their order: metadata first, then media.
            if (!parts || parts->size() != 2) {
                invalid(res, QStringLiteral("The multipart body must hold the metadata and the media."));
                return;
            }
            // A media part without a Content-Type leaves the type empty, unless the metadata names
            // one.
            const QString mediaType = QString::fromLatin1(parts->at(1).headers.count("content-type")
                                                              ? parts->at(1).headers.at("content-type")
                                                              : QByteArray());
            create(res, parts->at(0).content, mediaType, parts->at(1).content, uploadType);
            return;
        }
        if (uploadType == QLatin1String("resumable")) {
            // Checks that the metadata is an object but creates no file yet. An unknown parent is
            // thus reported by the later PUT, when `create` runs.
            const QJsonDocument metadata = QJsonDocument::fromJson(body);
            if (!body.isEmpty() && !metadata.isObject()) {
                invalid(res, QStringLiteral("Invalid JSON payload received."));
                return;
            }
            Google::Session session;
            session.metadata = metadata.object();
            session.contentType = fromStd(req.get_header_value("X-Upload-Content-Type"));
            bool ok = false;
            session.length = fromStd(req.get_header_value("X-Upload-Content-Length")).toLongLong(&ok);
            // Stands for "no length announced". A missing or unreadable header ends here, and the
            // PUT then accepts content of whatever size.
            if (!ok) session.length = -1;
            QString id;
            {
                // Narrow scope: the lock is needed for the serial and the session map, not for
                // writing the answer.
                std::lock_guard lock(mutex);
                id = QStringLiteral("sbxUpload%1").arg(++google->serial);
                google->sessions[id] = session;
            }
            res.status = 200;
            // The session id travels in this address alone, so the client has to send its PUT to
            // exactly this location.
            res.set_header("Location", QStringLiteral("%1/google/apis/upload/drive/v3/files?uploadType=resumable&upload_id=%2")
                                           .arg(baseUrl(), id)
                                           .toStdString());
            res.set_content("", "text/plain");
            return;
        }
        if (uploadType == QLatin1String("media")) {
            // There is no metadata in this kind of upload, so the name falls back to "Untitled"
            // and the type to the request's Content-Type.
            create(res, QByteArray(), fromStd(req.get_header_value("Content-Type")), body, uploadType);
            return;
        }
        invalid(res, QStringLiteral("Invalid upload type: %1").arg(uploadType));
    });

    serve("PUT", "/google/apis/upload/drive/v3/files", [this, create, invalid](const httplib::Request& req, httplib::Response& res) {
        const auto rawId = rawQueryValue(req.target, QStringLiteral("upload_id"));
        Google::Session session;
        {
            std::lock_guard lock(mutex);
            const auto found = rawId ? google->sessions.find(formValue(*rawId)) : google->sessions.end();
            if (found == google->sessions.end()) {
                apiError(res, 404, QStringLiteral("NOT_FOUND"), QStringLiteral("notFound"),
                         QStringLiteral("No upload session."));
                return;
            }
            // The session is copied out and removed before the content is checked. A PUT with the
            // wrong length therefore uses the session up, and the client has to open a new one.
            session = found->second;
            google->sessions.erase(found);
        }
        // A negative length means none was announced. With 10 announced, a body of 9 or 11 bytes
        // is refused and no file is made.
        if (session.length >= 0 && qint64(req.body.size()) != session.length) {
            invalid(res, QStringLiteral("The content does not have the announced length."));
            return;
        }
        // The type announced when the session was opened comes before that of the PUT. A mimeType
        // in the metadata still overrides both inside `create`.
        const QString type = session.contentType.isEmpty() ? fromStd(req.get_header_value("Content-Type")) : session.contentType;
        // `create` takes bytes, so the stored object is written out as JSON again; an object
        // without members becomes "{}" and passes its check.
        create(res, QJsonDocument(session.metadata).toJson(QJsonDocument::Compact), type,
               QByteArray::fromStdString(req.body), QStringLiteral("resumable"));
    });
}

// Returns a copy made under the lock, so the caller can walk through it while further uploads
// arrive. Later changes do not show in it, and changing it leaves the sandbox as it is.
QList<Sandbox::DriveFile> Sandbox::driveFiles() const {
    std::lock_guard lock(d->mutex);
    return d->google->files;
}

// The folder has no parents. Its id can be sent as a parent in an upload, because the type set
// here is the one `create` looks for.
QString Sandbox::addDriveFolder(const QString& name) {
    std::lock_guard lock(d->mutex);
    return d->google->addFile(name, QStringLiteral("application/vnd.google-apps.folder"), {}).id;
}

// Sets the flag and keeps the file in the list, so driveFiles() still returns it and a query
// without a trashed term still lists it. False means the id is unknown; trashing the same file
// twice gives true both times.
bool Sandbox::trashDriveFile(const QString& id) {
    std::lock_guard lock(d->mutex);
    for (DriveFile& file : d->google->files) {
        if (file.id != id) continue;
        file.trashed = true;
        return true;
    }
    return false;
}
