// The maker's help desk: a Zendesk account's REST API v2, the two calls a
// support ticket makes, and its help-centre page.
//
//   POST /helpdesk/api/v2/uploads?filename=NAME      the file's bytes as the body
//        -> 201 {"upload":{"token","expires_at","attachments":[a],"attachment":a}}
//           a = {"id","file_name","content_url","content_type","size"}
//   POST /helpdesk/api/v2/tickets                    {"ticket":{"subject","comment":{"body","uploads":[tokens]},
//                                                     "requester":{"name","email"},"priority","custom_fields":[{"id","value"}]}}
//        -> 201 {"ticket":{"id":<number>,"url","subject","description","status":"new",
//                "priority","custom_fields"},"audit":{...}}
//        -> 422 {"error":"RecordInvalid","description":"Record validation errors","details":{..}}
//           for a ticket without a comment body, a requester without an
//           e-mail address, or an upload token it did not hand out;
//           400 {"error":"InvalidEndpoint"...} for a body that is not JSON.
//   GET  /helpdesk/hc/en-us                          the help centre's page
// API calls need HTTP Basic "<account e-mail>/token:<API token>" of the
// configured account (else 401 {"error":"Couldn't authenticate you"}). The
// uploads and the ticket bodies are kept as received. Faults that a real help
// desk may answer (a 200, a text id) come from Sandbox::answerNext.
#include "SandboxState.h"

#include "platform/Clock.h"

#include <QUrl>

using namespace SandboxText;

struct Sandbox::State::HelpDesk {
    QString email = QString::fromLatin1(Sandbox::kDefaultHelpDeskEmail);
    QString token = QString::fromLatin1(Sandbox::kDefaultHelpDeskToken);
    QList<Sandbox::HelpDeskUpload> uploads;
    QList<QByteArray> ticketBodies;
    int serial = 0;
    qint64 nextTicketId = 4711;
};

namespace {

void recordInvalid(httplib::Response& res, const QString& field, const QString& description) {
    const QJsonObject detail{{"description", description}, {"error", "BlankValue"}};
    answerJson(res, 422,
               QJsonObject{{"error", "RecordInvalid"},
                           {"description", "Record validation errors"},
                           {"details", QJsonObject{{field, QJsonArray{detail}}}}});
}

}  // namespace

void Sandbox::State::installHelpDeskService() {
    helpDesk = std::make_shared<HelpDesk>();

    // False (and 401 answered) unless the request carries the account's API token.
    auto authenticated = [this](const httplib::Request& req, httplib::Response& res) {
        const QByteArray header = QByteArray::fromStdString(req.get_header_value("Authorization"));
        QByteArray expected;
        {
            std::lock_guard lock(mutex);
            expected = "Basic " + QStringLiteral("%1/token:%2").arg(helpDesk->email, helpDesk->token).toUtf8().toBase64();
        }
        if (header != expected) {
            answerJson(res, 401, QJsonObject{{"error", "Couldn't authenticate you"}});
            return false;
        }
        return true;
    };

    serve("POST", "/helpdesk/api/v2/uploads", [this, authenticated](const httplib::Request& req, httplib::Response& res) {
        if (!authenticated(req, res)) return;
        const auto rawName = rawQueryValue(req.target, QStringLiteral("filename"));
        const QString fileName = rawName ? decoded(*rawName) : QString();
        if (fileName.isEmpty()) {
            answerJson(res, 400, QJsonObject{{"error", "InvalidValue"}, {"description", "filename is required"}});
            return;
        }
        Sandbox::HelpDeskUpload upload;
        upload.fileName = fileName;
        upload.contentType = fromStd(req.get_header_value("Content-Type"));
        upload.content = QByteArray::fromStdString(req.body);
        int id = 0;
        {
            std::lock_guard lock(mutex);
            id = ++helpDesk->serial;
            upload.token = QStringLiteral("sbxup%1tok%2").arg(id).arg(QString::number(qHash(upload.content), 36));
            helpDesk->uploads.append(upload);
        }
        const QJsonObject attachment{
            {"id", 360000000 + id},
            {"file_name", fileName},
            {"content_url", QStringLiteral("%1/helpdesk/attachments/token/%2/?name=%3")
                                .arg(baseUrl(), upload.token, QString::fromLatin1(QUrl::toPercentEncoding(fileName)))},
            {"content_type", upload.contentType},
            {"size", upload.content.size()}};
        answerJson(res, 201,
                   QJsonObject{{"upload", QJsonObject{{"token", upload.token},
                                                      {"expires_at", Clock::instance().now().addDays(3).toString(Qt::ISODate)},
                                                      {"attachments", QJsonArray{attachment}},
                                                      {"attachment", attachment}}}});
    });

    serve("POST", "/helpdesk/api/v2/tickets", [this, authenticated](const httplib::Request& req, httplib::Response& res) {
        if (!authenticated(req, res)) return;
        const QByteArray body = QByteArray::fromStdString(req.body);
        const QJsonDocument document = QJsonDocument::fromJson(body);
        const QJsonObject ticket = document.object().value(QLatin1String("ticket")).toObject();
        if (!document.isObject() || ticket.isEmpty()) {
            answerJson(res, 400, QJsonObject{{"error", "InvalidEndpoint"}, {"description", "The body is not a ticket"}});
            return;
        }
        const QJsonObject comment = ticket.value(QLatin1String("comment")).toObject();
        if (comment.value(QLatin1String("body")).toString().trimmed().isEmpty()) {
            recordInvalid(res, QStringLiteral("description"), QStringLiteral("Description: cannot be blank"));
            return;
        }
        if (ticket.value(QLatin1String("requester")).toObject().value(QLatin1String("email")).toString().isEmpty()) {
            recordInvalid(res, QStringLiteral("requester"), QStringLiteral("Requester: Email is invalid"));
            return;
        }
        qint64 id = 0;
        {
            std::lock_guard lock(mutex);
            for (const QJsonValue& token : comment.value(QLatin1String("uploads")).toArray()) {
                const bool known = std::any_of(helpDesk->uploads.cbegin(), helpDesk->uploads.cend(),
                                               [&](const HelpDeskUpload& u) { return u.token == token.toString(); });
                if (!known) {
                    recordInvalid(res, QStringLiteral("base"), QStringLiteral("Upload token %1 is invalid").arg(token.toString()));
                    return;
                }
            }
            id = helpDesk->nextTicketId++;
            helpDesk->ticketBodies.append(body);
        }
        const QJsonObject created{{"id", id},
                                  {"url", QStringLiteral("%1/helpdesk/api/v2/tickets/%2.json").arg(baseUrl()).arg(id)},
                                  {"subject", ticket.value(QLatin1String("subject"))},
                                  {"description", comment.value(QLatin1String("body"))},
                                  {"status", "new"},
                                  {"priority", ticket.value(QLatin1String("priority"))},
                                  {"custom_fields", ticket.value(QLatin1String("custom_fields"))}};
        answerJson(res, 201, QJsonObject{{"ticket", created}, {"audit", QJsonObject{{"ticket_id", id}}}});
    });

    serve("GET", "/helpdesk/hc/en-us", [](const httplib::Request&, httplib::Response& res) {
        answerHtml(res, 200,
                   QStringLiteral("<html><head><title>Orvanta Help Center</title></head><body><h1>Orvanta Help "
                                  "Center (sandbox)</h1><p>Frequently asked questions.</p></body></html>"));
    });
}

// --- Sandbox ------------------------------------------------------------------

QString Sandbox::helpDeskUrl() const { return baseUrl() + QStringLiteral("/helpdesk"); }

void Sandbox::setHelpDeskCredentials(const QString& email, const QString& token) {
    std::lock_guard lock(d->mutex);
    d->helpDesk->email = email;
    d->helpDesk->token = token;
}

QString Sandbox::helpDeskEmail() const {
    std::lock_guard lock(d->mutex);
    return d->helpDesk->email;
}

QString Sandbox::helpDeskToken() const {
    std::lock_guard lock(d->mutex);
    return d->helpDesk->token;
}

QList<Sandbox::HelpDeskUpload> Sandbox::helpDeskUploads() const {
    std::lock_guard lock(d->mutex);
    return d->helpDesk->uploads;
}

QList<QByteArray> Sandbox::helpDeskTicketBodies() const {
    std::lock_guard lock(d->mutex);
    return d->helpDesk->ticketBodies;
}
