// The maker's server: the token service and the usage upload.
//
//   GET  /OrvantaClientAPI/Token/ExchangeToken/   header refresh_token = authorisation code
//   GET  /OrvantaClientAPI/Token/RefreshToken/    header refresh_token = refresh token
//     200 {"access_token":"Atza|...","refresh_token":"Atzr|...","token_type":"bearer","expires_in":3600}
//     400 {"error":"invalid_request"|"invalid_grant","error_description":"..."}
//   POST /OrvantaClientAPI/APIUsage/usage/        body: the usage summary (JSON)
//     200 {"status":"OK"}; 400 {"error":"..."} for a body of another shape;
//     415 when Content-Type is not application/json
//   POST /OrvantaClientAPI/BoxContent/FillBoxContent
//     body {"based64data": "<.xlsx in Base64, 64-character lines joined by CR LF>",
//           "items": [{"sku": text, "qty": integer >= 0, "box": integer >= 1}, ...]}
//     200 {"status": "", "based64data": "<a workbook in Base64, one line>"}: the
//         workbook's sheet "Box Content" lists the sent lines per box (columns
//         Box, SKU, Units; ascending box, lines of a box in the order sent);
//     400 {"error": "..."} for another shape, Base64 that does not decode, lines
//         longer than 64 characters, or bytes that are not a workbook (zip);
//     the api_key, Accept and Content-Type checks as below, but neither ov_os
//     nor ov_version is asked for. Faults (202, 429, a "status" text, Base64
//     that does not decode) come from the fault injections.
// Every other request needs the api_key header equal to the configured key (else
// 401 {"error":"..."}) and the maker's conventions: Accept and Content-Type
// "application/json" (415 for another Content-Type), ov_os and ov_version
// present (else 400 {"error":"The <name> header is missing"}). A trailing "/"
// on the paths is optional.
#include "SandboxState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>

using namespace SandboxText;

namespace {

bool checkConventions(Sandbox::State& s, const httplib::Request& req, httplib::Response& res) {
    QString expected;
    {
        std::lock_guard lock(s.mutex);
        expected = s.makerApiKey;
    }
    const QString sent = fromStd(req.get_header_value("api_key"));
    if (sent.isEmpty() || sent != expected) {
        answerJson(res, 401, {{"error", "The api_key header is missing or not valid"}});
        return false;
    }
    for (const char* name : {"Accept", "Content-Type", "ov_os", "ov_version"}) {
        if (req.get_header_value(name).empty()) {
            answerJson(res, 400, {{"error", QStringLiteral("The %1 header is missing").arg(QLatin1String(name))}});
            return false;
        }
    }
    if (fromStd(req.get_header_value("Accept")) != QLatin1String("application/json")) {
        answerJson(res, 400, {{"error", "The Accept header must be application/json"}});
        return false;
    }
    if (fromStd(req.get_header_value("Content-Type")).section(';', 0, 0).trimmed() != "application/json") {
        answerJson(res, 415, {{"error", "Content-Type must be application/json"}});
        return false;
    }
    return true;
}

QJsonObject tokenReply(const QString& access, const QString& refresh, int expiresIn) {
    return {{"access_token", access}, {"refresh_token", refresh}, {"token_type", "bearer"}, {"expires_in", expiresIn}};
}

void badGrant(httplib::Response& res, const QString& error, const QString& description) {
    answerJson(res, 400, {{"error", error}, {"error_description", description}});
}

// The usage summary: three texts and seven lists of texts, all present.
QString usageShapeError(const QJsonObject& body) {
    for (const char* key : {"MarketplaceId", "SellerId", "OrvantaKey"}) {
        if (!body.value(QLatin1String(key)).isString()) return QStringLiteral("%1 must be a text").arg(key);
    }
    for (const char* key :
         {"APINamesOK", "Failed400", "Failed403", "Failed404", "Failed429", "Failed500", "APINamesFailed"}) {
        const QJsonValue list = body.value(QLatin1String(key));
        if (!list.isArray()) return QStringLiteral("%1 must be a list of texts").arg(key);
        for (const QJsonValue& name : list.toArray()) {
            if (!name.isString()) return QStringLiteral("%1 must be a list of texts").arg(key);
        }
    }
    return {};
}

// The box-content spreadsheet's Base64: lines of at most 64 characters of
// the alphabet joined by CR LF; nothing when it does not decode.
std::optional<QByteArray> boxContentSheet(const QString& text) {
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    QByteArray compact;
    for (const QString& line : lines) {
        if (line.size() > 64) return std::nullopt;
        for (const QChar c : line) {
            const char16_t u = c.unicode();
            const bool alphabet = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                                  u == '+' || u == '/' || u == '=';
            if (!alphabet) return std::nullopt;
            compact.append(char(u));
        }
    }
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(compact, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return decoded.decoded;
}

struct SentBoxLine {
    QString sku;
    qint64 qty = 0;
    qint64 box = 0;
};

// The filled workbook: the sent lines per box.
std::optional<QByteArray> boxContentWorkbook(const QList<SentBoxLine>& lines) {
    QTemporaryDir folder;
    if (!folder.isValid()) return std::nullopt;
    const QByteArray path = QDir(folder.path()).filePath(QStringLiteral("filled.xlsx")).toLocal8Bit();
    lxw_workbook* book = workbook_new(path.constData());
    if (!book) return std::nullopt;
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Box Content");
    worksheet_write_string(sheet, 0, 0, "Box", nullptr);
    worksheet_write_string(sheet, 0, 1, "SKU", nullptr);
    worksheet_write_string(sheet, 0, 2, "Units", nullptr);
    QList<SentBoxLine> sorted = lines;
    std::stable_sort(sorted.begin(), sorted.end(), [](const SentBoxLine& a, const SentBoxLine& b) { return a.box < b.box; });
    lxw_row_t row = 1;
    for (const SentBoxLine& line : sorted) {
        worksheet_write_number(sheet, row, 0, double(line.box), nullptr);
        worksheet_write_string(sheet, row, 1, line.sku.toUtf8().constData(), nullptr);
        worksheet_write_number(sheet, row, 2, double(line.qty), nullptr);
        ++row;
    }
    if (workbook_close(book) != LXW_NO_ERROR) return std::nullopt;
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

}  // namespace

void Sandbox::State::installMakerService() {
    serve("POST", "/OrvantaClientAPI/BoxContent/FillBoxContent/?", [this](const httplib::Request& req,
                                                                         httplib::Response& res) {
        QString expectedKey;
        {
            std::lock_guard lock(mutex);
            expectedKey = makerApiKey;
        }
        const QString sentKey = fromStd(req.get_header_value("api_key"));
        if (sentKey.isEmpty() || sentKey != expectedKey) {
            answerJson(res, 401, {{"error", "The api_key header is missing or not valid"}});
            return;
        }
        if (fromStd(req.get_header_value("Accept")) != QLatin1String("application/json")) {
            answerJson(res, 400, {{"error", "The Accept header must be application/json"}});
            return;
        }
        if (fromStd(req.get_header_value("Content-Type")).section(';', 0, 0).trimmed() != "application/json") {
            answerJson(res, 415, {{"error", "Content-Type must be application/json"}});
            return;
        }
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(req.body));
        const QJsonObject body = doc.object();
        if (!doc.isObject() || !body.value("based64data").isString() || !body.value("items").isArray()) {
            answerJson(res, 400, {{"error", "The body must be an object with the text based64data and the list items"}});
            return;
        }
        const std::optional<QByteArray> sheet = boxContentSheet(body.value("based64data").toString());
        if (!sheet) {
            answerJson(res, 400, {{"error", "based64data is not Base64 in lines of 64 characters"}});
            return;
        }
        if (!sheet->startsWith(QByteArray("PK\x03\x04", 4))) {
            answerJson(res, 400, {{"error", "The spreadsheet is not a workbook"}});
            return;
        }
        QList<SentBoxLine> lines;
        for (const QJsonValue& value : body.value("items").toArray()) {
            const QJsonObject item = value.toObject();
            const QJsonValue sku = item.value("sku");
            const QJsonValue qty = item.value("qty");
            const QJsonValue box = item.value("box");
            const bool whole = qty.isDouble() && box.isDouble() && qty.toDouble() == double(qty.toInteger()) &&
                               box.toDouble() == double(box.toInteger());
            if (!value.isObject() || !sku.isString() || !whole || qty.toInteger() < 0 || box.toInteger() < 1) {
                answerJson(res, 400, {{"error", "Every item needs the text sku, the integer qty and a box from 1"}});
                return;
            }
            lines.append({sku.toString(), qty.toInteger(), box.toInteger()});
        }
        const std::optional<QByteArray> filled = boxContentWorkbook(lines);
        if (!filled) {
            answerJson(res, 500, {{"error", "The workbook could not be made"}});
            return;
        }
        answerJson(res, 200, {{"status", ""}, {"based64data", QString::fromLatin1(filled->toBase64())}});
    });

    serve(
        "GET", "/OrvantaClientAPI/Token/ExchangeToken/?", [this](const httplib::Request& req, httplib::Response& res) {
            if (!checkConventions(*this, req, res)) return;
            const QString code = fromStd(req.get_header_value("refresh_token"));
            if (code.isEmpty()) {
                badGrant(res, "invalid_request", "The refresh_token header with the authorization code is missing");
                return;
            }
            std::lock_guard lock(mutex);
            const auto found = codes.find(code);
            if (found == codes.end() || found->second.expiry <= Clock::instance().now()) {
                badGrant(res, "invalid_grant", "The authorization code is not valid, has expired or was already used");
                return;
            }
            const QString seller = found->second.sellerId;
            codes.erase(found);  // one use only
            const QString refresh = newRefreshToken(seller);
            const QString access = newAccessToken(accessTokenLifetime, seller);
            answerJson(res, 200, tokenReply(access, refresh, accessTokenLifetime));
        });

    serve("GET", "/OrvantaClientAPI/Token/RefreshToken/?", [this](const httplib::Request& req, httplib::Response& res) {
        if (!checkConventions(*this, req, res)) return;
        const QString refresh = fromStd(req.get_header_value("refresh_token"));
        if (refresh.isEmpty()) {
            badGrant(res, "invalid_request", "The refresh_token header is missing");
            return;
        }
        std::lock_guard lock(mutex);
        const auto found = refreshTokens.find(refresh);
        if (found == refreshTokens.end()) {
            badGrant(res, "invalid_grant", "The refresh token is not valid or was revoked");
            return;
        }
        const QString access = newAccessToken(accessTokenLifetime, found->second);
        answerJson(res, 200, tokenReply(access, refresh, accessTokenLifetime));
    });

    serve("POST", "/OrvantaClientAPI/APIUsage/usage/?", [this](const httplib::Request& req, httplib::Response& res) {
        if (!checkConventions(*this, req, res)) return;
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &parseError);
        if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
            answerJson(res, 400, {{"error", "The body is not a JSON object"}});
            return;
        }
        const QString shapeError = usageShapeError(doc.object());
        if (!shapeError.isEmpty()) {
            answerJson(res, 400, {{"error", shapeError}});
            return;
        }
        {
            std::lock_guard lock(mutex);
            usageUploads.append(doc.object());
        }
        answerJson(res, 200, {{"status", "OK"}});
    });
}
