/*
 * Turns a spreadsheet file and the scanned lines into one POST to the maker's server and folds the
 * outcome into a BoxContentResult. FillBoxContent_items reads the file, has
 * BoxContentModel::toJsonText write the body, and hands a 200 reply that passes the reply model to
 * BoxContentResult::fromJson. File, transport, HTTP and standard-exception failures all end as
 * text in `status`, so a caller tests that first and only then gives based64data to
 * decodeSpreadsheet.
 */
#include "boxpacking/BoxContentAPI.h"

#include "spapi/json/ReplyModels.h"
#include "platform/Log.h"
#include "printing/PDFAPI.h"
#include "spapi/MakerServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <exception>

QByteArray BoxContentModel::toJsonText() const {
    QJsonArray lines;
    for (const BoxContentData& item : items) {
        lines.append(QJsonObject{{QStringLiteral("sku"), item.sku},
                                 {QStringLiteral("qty"), QJsonValue(item.qty)},
                                 {QStringLiteral("box"), QJsonValue(item.box)}});
    }
    const QJsonObject body{{QStringLiteral("based64data"), based64data}, {QStringLiteral("items"), lines}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

std::optional<BoxContentResult> BoxContentResult::fromJson(const QByteArray& body) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    // value() gives Undefined for a missing key, which is neither a string nor null. So
    // {"based64data": "QUJD"} is refused below, while the same body with "status": null passes and
    // toString() makes it the empty, successful status.
    const QJsonValue status = object.value(QLatin1String("status"));
    const QJsonValue data = object.value(QLatin1String("based64data"));
    // A missing status counts as none only when it is explicitly null.
    if (!(status.isString() || status.isNull()) || !data.isString()) return std::nullopt;
    BoxContentResult result;
    result.status = status.toString();
    result.based64data = data.toString();
    return result;
}

std::optional<QByteArray> BoxContentAPI::decodeSpreadsheet(const QString& based64data) {
    if (based64data.isEmpty()) return std::nullopt;
    // Only unbroken Base64 passes: a space or a CR LF is refused. Where '=' may stand is left to
    // the strict decoding below. "QUJD" gives the three bytes "ABC".
    for (const QChar c : based64data) {
        const char16_t u = c.unicode();
        const bool alphabet = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' ||
                              u == '/' || u == '=';
        if (!alphabet) return std::nullopt;
    }
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        based64data.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
    return decoded.decoded;
}

BoxContentResult BoxContentAPI::FillBoxContent_items(const QString& path, const QList<ShipmentItemPtr>& items) const {
    BoxContentResult result;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            result.status = PDFAPI::unreadableFileText(path, file.errorString());
            Log::write(result.status);
            return result;
        }
        const QByteArray spreadsheet = file.readAll();
        // readAll() returns whatever it got even when reading broke off, so the error is checked
        // before a truncated spreadsheet can be sent.
        if (file.error() != QFileDevice::NoError) {
            result.status = PDFAPI::unreadableFileText(path, file.errorString());
            Log::write(result.status);
            return result;
        }
        file.close();

        BoxContentModel model;
        model.based64data = PDFAPI::base64Lines(spreadsheet);
        for (const ShipmentItemPtr& line : items) {
            if (!line) continue;
            model.items.append({line->SKU, line->Scanned, line->BoxNumber});
        }
        MakerServerRequest request;
        request.method = "POST";
        request.path = QLatin1String(kPath);
        request.body = model.toJsonText();
        request.clientInfo = false;  // api_key, Accept, Content-Type and Content-Length alone
        request.timeoutSeconds = MakerServer::kTimeoutSeconds;
        const HttpResponse reply = MakerServer::send(request);

        if (reply.isTransportFailure()) {
            result.status = reply.error;
            Log::write(QStringLiteral("FillBoxContent: %1").arg(reply.error));
        } else if (reply.status == 200) {
            Log::write(QStringLiteral("FillBoxContent: status 200, %1 bytes").arg(reply.body.size()));
            // Stays empty both when the reply model refuses the body and when fromJson does, so
            // the two cases share one failure text.
            std::optional<BoxContentResult> read;
            if (ReplyModels::shared().reads(QStringLiteral("fillBoxContent"), reply.status, reply.body,
                                            QStringLiteral("FillBoxContent"))) {
                read = BoxContentResult::fromJson(reply.body);
            }
            if (read) {
                // The server's own status comes along, so a 200 can still be a failure: a
                // non-empty status makes the last step below drop the data.
                result = std::move(*read);
            } else {
                result.status = PDFAPI::unreadableReplyText();
            }
        } else if (reply.status == 429) {
            Log::write(QStringLiteral("FillBoxContent: status 429"));
            result.status = QStringLiteral("RETRY");
        } else {
            Log::write(QStringLiteral("FillBoxContent: status %1, %2 bytes").arg(reply.status).arg(reply.body.size()));
            result.status = PDFAPI::makerErrorText(reply.status, reply.body);
        }
    } catch (const std::exception& e) {
        // Starts afresh so that nothing filled in before the exception reaches the caller.
        result = BoxContentResult();
        result.status = QString::fromUtf8(e.what());
    }
    // Keeps the rule that a result has either a failure text or data, not both, whichever branch
    // filled it.
    if (!result.status.isEmpty()) result.based64data.clear();
    return result;
}
