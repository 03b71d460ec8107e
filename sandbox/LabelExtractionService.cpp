// The maker's label-PDF extraction:
//   POST /OrvantaClientAPI/PDF/ExtractProducts   body {"based64data": "<a PDF in Base64>"}
//     200 {"status": "OK", "products": [{"fnsku", "title", "condition"}...], "invalidfnskus": [...]}
//     400 {"error": "..."} for a body of another shape, Base64 that does not
//         decode or bytes that are no PDF; 401 without the right api_key;
//         415 when Content-Type is not application/json
// The PDF is really read: every page rendered, every Code 128 symbol decoded
// (LabelReader.h). Each FNSKU of the seller's listings (listings.json and
// Sandbox::addListing, letter case ignored) is a product once, in the order
// first met, with its catalog item's name as title and the condition as a
// label prints it ("Used - Very Good"); every other symbol text is listed
// once in "invalidfnskus". The Base64 may be broken into lines (CR LF); any
// other character outside the Base64 alphabet is refused. A trailing "/" on
// the path is optional.
#include "LabelReader.h"
#include "SandboxState.h"

using namespace SandboxText;

namespace {

QString labelConditionOf(const QString& conditionType) {
    static const std::map<QString, QString> names{
        {"new_new", "New"},
        {"new_open_box", "New - Open Box"},
        {"new_oem", "New - OEM"},
        {"refurbished_refurbished", "Refurbished"},
        {"used_like_new", "Used - Like New"},
        {"used_very_good", "Used - Very Good"},
        {"used_good", "Used - Good"},
        {"used_acceptable", "Used - Acceptable"},
        {"collectible_like_new", "Collectible - Like New"},
        {"collectible_very_good", "Collectible - Very Good"},
        {"collectible_good", "Collectible - Good"},
        {"collectible_acceptable", "Collectible - Acceptable"},
        {"club_club", "Club"},
    };
    const auto found = names.find(conditionType);
    return found == names.end() ? QStringLiteral("New") : found->second;
}

// The Base64 text without its line breaks; nothing when another character
// stands outside the alphabet or the text does not decode.
std::optional<QByteArray> base64Content(const QString& text) {
    QByteArray compact;
    compact.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\r' || u == '\n') continue;
        const bool alphabet = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' ||
                              u == '/' || u == '=';
        if (!alphabet) return std::nullopt;
        compact.append(char(u));
    }
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(compact, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return decoded.decoded;
}

}  // namespace

void Sandbox::State::installLabelExtraction() {
    serve("POST", "/OrvantaClientAPI/PDF/ExtractProducts/?", [this](const httplib::Request& req, httplib::Response& res) {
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
        if (!doc.isObject() || !doc.object().value("based64data").isString()) {
            answerJson(res, 400, {{"error", "The body must be an object with the text based64data"}});
            return;
        }
        const std::optional<QByteArray> pdf = base64Content(doc.object().value("based64data").toString());
        if (!pdf) {
            answerJson(res, 400, {{"error", "based64data is not Base64"}});
            return;
        }
        QString readError;
        const std::optional<QStringList> symbols = LabelReader::readPdf(*pdf, &readError);
        if (!symbols) {
            answerJson(res, 400, {{"error", readError}});
            return;
        }

        const QList<QJsonObject> sellerListings = listingsCopy();
        QJsonArray products;
        QJsonArray invalid;
        QStringList seen;
        for (const QString& symbol : *symbols) {
            if (seen.contains(symbol, Qt::CaseInsensitive)) continue;
            seen.append(symbol);
            const auto listing = std::find_if(sellerListings.cbegin(), sellerListings.cend(), [&](const QJsonObject& l) {
                return !text(l, "fnSku").isEmpty() && text(l, "fnSku").compare(symbol, Qt::CaseInsensitive) == 0;
            });
            if (listing == sellerListings.cend()) {
                invalid.append(symbol);
                continue;
            }
            const auto product = findProduct(text(*listing, "asin"));
            const QString title =
                product ? product->item.value("summaries").toArray().first().toObject().value("itemName").toString()
                        : QString();
            products.append(QJsonObject{{"fnsku", text(*listing, "fnSku")},
                                        {"title", title},
                                        {"condition", labelConditionOf(text(*listing, "conditionType"))}});
        }
        answerJson(res, 200, {{"status", "OK"}, {"products", products}, {"invalidfnskus", invalid}});
    });
}
