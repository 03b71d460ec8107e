#include "printing/PDFAPI.h"

#include "spapi/json/ReplyModels.h"
#include "platform/Log.h"
#include "spapi/HttpReasonPhrase.h"
#include "spapi/MakerServer.h"
#include "spapi/SPAPIUtils.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <exception>

QString PDFAPI::unreadableReplyText() {
    return QStringLiteral("ERROR: The maker's server sent a reply that could not be read");
}

QString PDFAPI::unreadableFileText(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot read the file %1: %2").arg(path, reason);
}

QString PDFAPI::makerErrorText(int status, const QByteArray& body) {
    // The maker's server words its refusals as {"error": "..."}.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue error = document.isObject() ? document.object().value(QLatin1String("error")) : QJsonValue();
    if (error.isString() && !error.toString().isEmpty()) return error.toString();
    const QString text = SPAPIUtils::createError(body);
    return text.isEmpty() ? HttpReasonPhrase::forStatus(status) : text;
}

QString PDFAPI::base64Lines(const QByteArray& bytes) {
    const QByteArray encoded = bytes.toBase64();
    constexpr qsizetype kLine = 64;
    QByteArray lines;
    lines.reserve(encoded.size() + (encoded.size() / kLine) * 2);
    for (qsizetype at = 0; at < encoded.size(); at += kLine) {
        if (at > 0) lines.append("\r\n");
        lines.append(encoded.mid(at, kLine));
    }
    return QString::fromLatin1(lines);
}

ExtractProductsFromPDFResult PDFAPI::ExtractProducts(const QString& path) {
    ExtractProductsFromPDFResult result;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            result.status = unreadableFileText(path, file.errorString());
            Log::write(result.status);
            return result;
        }
        const QByteArray pdf = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            result.status = unreadableFileText(path, file.errorString());
            Log::write(result.status);
            return result;
        }
        file.close();

        PDFModel model;
        model.based64data = base64Lines(pdf);
        MakerServerRequest request;
        request.method = "POST";
        request.path = QLatin1String(kPath);
        request.body = model.toJsonText();
        request.clientInfo = false;  // the four headers alone
        const HttpResponse reply = MakerServer::send(request);

        if (reply.isTransportFailure()) {
            result.status = reply.error;
            Log::write(reply.error);
        } else if (reply.status == 200) {
            QString readError;
            std::optional<ExtractProductsFromPDFResult> read;
            if (ReplyModels::shared().reads(QStringLiteral("extractProductsFromPDF"), reply.status, reply.body,
                                            QStringLiteral("ExtractProducts"))) {
                read = ExtractProductsFromPDFResult::fromJson(reply.body, &readError);
            }
            if (read) {
                result = std::move(*read);
                result.replied = true;
                Log::write(QStringLiteral("ExtractProducts: %1").arg(QString::fromUtf8(reply.body)));
            } else {
                result.status = unreadableReplyText();
                Log::write(QStringLiteral("ExtractProducts: the reply does not read: %1").arg(readError));
            }
        } else if (reply.status == 429) {
            result.status = QStringLiteral("RETRY");
        } else {
            result.status = makerErrorText(reply.status, reply.body);
        }
    } catch (const std::exception& e) {
        result = ExtractProductsFromPDFResult();
        result.status = QString::fromUtf8(e.what());
    }
    return result;
}
