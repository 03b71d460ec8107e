/*
 * Sends files and tickets to the help desk over HTTP and turns each answer into a ZendeskResponse
 * with either a result in extdata or a text in error. A ticket with attachments takes two stages:
 * uploadFile() for each file gives a token, and the tokens go into Ticket::uploads for
 * createTicket(). Both calls read the account from HelpDeskSettings when they run. Neither checks
 * isConfigured(), so that comes first.
 */
#include "support/HelpDeskClient.h"

#include "spapi/json/ReplyModels.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "support/HelpDeskSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <cmath>

namespace {

constexpr int kTimeoutSeconds = 300;

// Both values go into one arg() call, which fills the places in a single pass; a "%2" inside the
// e-mail text is therefore not taken for a placeholder.
HttpHeaders basicAuthorization(const HelpDeskSettings& settings) {
    const QByteArray credentials =
        QStringLiteral("%1/token:%2").arg(settings.helpDeskEmail(), settings.helpDeskAPIToken()).toUtf8();
    return {{QByteArrayLiteral("Authorization"), "Basic " + credentials.toBase64()}};
}

// The base address comes without a trailing slash from HelpDeskSettings, so exactly one joins it
// to the path. The query must already be percent-encoded: strict parsing gives an invalid URL for
// malformed text.
QUrl helpDeskAddress(const HelpDeskSettings& settings, const QString& path, const QByteArray& query = {}) {
    QByteArray text = QStringLiteral("%1/%2").arg(settings.helpDeskBaseURL(), path).toUtf8();
    if (!query.isEmpty()) text += '?' + query;
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

}  // namespace

bool HelpDeskClient::isConfigured() {
    const HelpDeskSettings settings;
    // A base typed without a scheme parses as a path with no host, so a valid QUrl alone is not
    // enough and the host is checked too.
    const QUrl base(settings.helpDeskBaseURL());
    return !settings.helpDeskBaseURL().isEmpty() && base.isValid() && !base.host().isEmpty() &&
           Http::isAllowedAddress(base) && !settings.helpDeskEmail().isEmpty() && !settings.helpDeskAPIToken().isEmpty();
}

// 52428800 divided by 1024 * 1024 gives the 50 in the text. The path is filled in last, so a "%1"
// within a file name stays as it is.
QString HelpDeskClient::tooLargeMessage(const QString& path) {
    return QStringLiteral("The file is larger than the help desk accepts (%1 MB): %2")
        .arg(kAttachmentLimit / (1024 * 1024))
        .arg(path);
}

// A file of exactly the limit is accepted. A missing file has size 0 and is not too large;
// uploadFile() then reports it when opening fails.
bool HelpDeskClient::isTooLarge(const QString& path) { return QFileInfo(path).size() > kAttachmentLimit; }

ZendeskResponse HelpDeskClient::uploadFile(const QString& path) {
    const HelpDeskSettings settings;
    ZendeskResponse response;
    const QString fileName = QFileInfo(path).fileName();
    // Checked before the file is opened, because readAll() below holds the whole content in
    // memory.
    if (isTooLarge(path)) {
        response.error = tooLargeMessage(path);
        return response;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        response.error = file.errorString();
        return response;
    }
    HttpRequest request;
    request.method = "POST";
    // The name is percent-encoded because it stands in the query: "my file.txt" is sent as
    // "my%20file.txt", and an "&" in it cannot start another parameter.
    request.url = helpDeskAddress(settings, QStringLiteral("api/v2/uploads"),
                                  "filename=" + QUrl::toPercentEncoding(fileName));
    request.headers = basicAuthorization(settings);
    request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/binary")});
    request.body = file.readAll();
    request.timeoutSeconds = kTimeoutSeconds;
    const HttpResponse reply = Http::request(request);
    if (reply.isTransportFailure()) {
        response.error = reply.error;
        return response;
    }
    if (reply.status == 201) {
        // A body that fails the model check or lacks any step of the path gives an empty token,
        // which becomes an error below even though the status was 201.
        const QString token =
            ReplyModels::shared().reads(QStringLiteral("uploadHelpDeskFile"), reply.status, reply.body, QStringLiteral("Help desk"))
                ? QJsonDocument::fromJson(reply.body).object().value(QLatin1String("upload")).toObject().value(QLatin1String("token")).toString()
                : QString();
        // The reply's addresses give access to the file: only its name is logged.
        Log::write(QStringLiteral("Help desk upload done: %1").arg(fileName));
        response.extdata = token;
        if (token.isEmpty()) response.error = QStringLiteral("Cannot upload file");
        return response;
    }
    Log::write(QStringLiteral("Help desk upload of %1 answered %2").arg(fileName, QString::number(reply.status)));
    response.error = QStringLiteral("Cannot upload file");
    return response;
}

// Builds the ticket from the typed values and the field ids and values of the settings. The
// description serves as both subject and first comment. Without attachments `uploads` is an empty
// array, not left out.
QByteArray HelpDeskClient::ticketBody(const Ticket& ticket) {
    const HelpDeskSettings settings;
    QJsonArray uploads;
    for (const QString& token : ticket.uploads) uploads.append(token);
    const QJsonArray customFields{
        QJsonObject{{"id", settings.fieldNameID()}, {"value", ticket.name}},
        QJsonObject{{"id", settings.fieldIssueID()}, {"value", settings.fieldIssueValue()}},
        QJsonObject{{"id", settings.fieldPlatformID()}, {"value", settings.fieldPlatformValue()}},
        QJsonObject{{"id", settings.fieldCountryID()}, {"value", ticket.countryCode}},
    };
    const QJsonObject body{
        {"ticket", QJsonObject{{"subject", ticket.description},
                               {"comment", QJsonObject{{"body", ticket.description}, {"uploads", uploads}}},
                               {"requester", QJsonObject{{"name", ticket.name}, {"email", ticket.email}}},
                               {"priority", "normal"},
                               {"custom_fields", customFields}}}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

ZendeskResponse HelpDeskClient::createTicket(const Ticket& ticket) {
    const HelpDeskSettings settings;
    ZendeskResponse response;
    HttpRequest request;
    request.method = "POST";
    request.url = helpDeskAddress(settings, QStringLiteral("api/v2/tickets"));
    // The body is made before the headers because Content-Length needs its size in bytes, which
    // differs from the number of characters once the text is not plain ASCII.
    request.body = ticketBody(ticket);
    request.headers = basicAuthorization(settings);
    request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    request.headers.append({QByteArrayLiteral("Content-Length"), QByteArray::number(request.body.size())});
    request.timeoutSeconds = kTimeoutSeconds;
    const HttpResponse reply = Http::request(request);
    if (reply.isTransportFailure()) {
        response.error = reply.error;
        return response;
    }
    if (reply.status == 201) {
        // The ticket's number as its model has it: a whole number or a text.
        const bool readable = ReplyModels::shared().reads(QStringLiteral("createHelpDeskTicket"), reply.status, reply.body,
                                                          QStringLiteral("Help desk"));
        const QJsonValue id = !readable ? QJsonValue() :
            QJsonDocument::fromJson(reply.body).object().value(QLatin1String("ticket")).toObject().value(QLatin1String("id"));
        if (id.isDouble()) {
            const double number = id.toDouble();
            // JSON numbers arrive as doubles. Below 9.0e15, which is under 2^53, a whole number is
            // held exactly and is written without exponent or decimals: 35436 gives "35436".
            // Anything else keeps 17 significant digits, so 12.5 gives "12.5". The size test also
            // keeps the cast to qint64 in range.
            response.extdata = number == std::floor(number) && std::abs(number) < 9.0e15
                                   ? QString::number(qint64(number))
                                   : QString::number(number, 'g', 17);
        } else if (id.isString()) {
            response.extdata = id.toString();
        }
        Log::write(QStringLiteral("Help desk ticket created: %1").arg(response.extdata));
        // Covers an unreadable reply and an id that is neither number nor text: without an id the
        // call counts as failed despite the 201.
        if (response.extdata.isEmpty()) response.error = QStringLiteral("Cannot Create Ticket");
        return response;
    }
    Log::write(QStringLiteral("Help desk ticket answered %1").arg(reply.status));
    response.error = QStringLiteral("Cannot Create Ticket");
    return response;
}
