// The maker's label-PDF extraction reads the barcodes of the PDF it is sent:
// products of the seller's FNSKUs with their titles and conditions, other
// symbols as invalid, and the requests it refuses.
#include "SandboxClient.h"

#include "platform/Barcode.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

namespace {

const std::string kExtract = "/OrvantaClientAPI/PDF/ExtractProducts";

// A PDF of 2 x 1 inch pages, one list of Code 128 symbols per page, one
// symbol under the other.
QByteArray labelPdf(const QList<QStringList>& pages) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QSizeF(2, 1.0 * 1), QPageSize::Inch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        if (p > 0) writer.newPage();
        const QStringList& codes = pages[p];
        const qreal band = 300.0 / qMax<qsizetype>(1, codes.size());
        for (qsizetype i = 0; i < codes.size(); ++i) {
            const Barcode::Result symbol = Barcode::encode(Barcode::Symbology::Code128, codes[i], QSize(560, 60));
            Barcode::paint(painter, symbol.matrix, QRectF(20, i * band + 10, 560, band - 20));
        }
    }
    painter.end();
    return buffer.data();
}

std::string extractionBody(const QByteArray& pdf) {
    return QJsonDocument(QJsonObject{{"based64data", QString::fromLatin1(pdf.toBase64())}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

httplib::Headers pdfHeaders(const QString& apiKey) {
    return {{"api_key", apiKey.toStdString()}, {"Accept", "application/json"}};
}

class LabelExtraction : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sb.start()); }
    Sandbox sb;
};

}  // namespace

TEST_F(LabelExtraction, ReadsEveryPageAndNamesTheSellersFNSKUs) {
    SandboxClient http(sb);
    const QByteArray pdf =
        labelPdf({{"X00SBXB001", "X00SBXB002"}, {"X00SBXB001", "9780306406157"}, {"X00SBXS001", "x00sbxt001"}});
    // Broken into lines of 64 characters by CR LF, as the program sends it.
    QString lines;
    const QString flat = QString::fromLatin1(pdf.toBase64());
    for (qsizetype at = 0; at < flat.size(); at += 64) lines += (at ? "\r\n" : "") + flat.mid(at, 64);
    const std::string request =
        QJsonDocument(QJsonObject{{"based64data", lines}}).toJson(QJsonDocument::Compact).toStdString();
    const HttpReply r = http.post(kExtract, request, pdfHeaders(sb.makerApiKey()));
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_EQ(r.json()["status"].toString(), "OK");
    const QJsonArray expected{
        QJsonObject{{"fnsku", "X00SBXB001"}, {"title", "Warehouse Birds: A Field Guide"}, {"condition", "New"}},
        QJsonObject{{"fnsku", "X00SBXB002"}, {"title", "Warehouse Birds: A Field Guide"},
                    {"condition", "Used - Very Good"}},
        QJsonObject{{"fnsku", "X00SBXS001"},
                    {"title", "Sandbox Audio Portable Bluetooth Speaker, Waterproof, Black"},
                    {"condition", "New"}},
        QJsonObject{{"fnsku", "X00SBXT001"}, {"title", "Sandtronic 32-Inch HD Smart Television"}, {"condition", "New"}},
    };
    EXPECT_EQ(r.json()["products"].toArray(), expected);
    EXPECT_EQ(r.json()["invalidfnskus"].toArray(), QJsonArray{"9780306406157"});
}

TEST_F(LabelExtraction, APDFWithoutLabelsHasNoProducts) {
    SandboxClient http(sb);
    const HttpReply r = http.post(kExtract + "/", extractionBody(labelPdf({{}})), pdfHeaders(sb.makerApiKey()));
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.json(), (QJsonObject{{"status", "OK"}, {"products", QJsonArray()}, {"invalidfnskus", QJsonArray()}}));
}

TEST_F(LabelExtraction, RefusedRequests) {
    SandboxClient http(sb);
    const std::string good = extractionBody(labelPdf({{"X00SBXB001"}}));
    struct Case {
        const char* what;
        std::string body;
        httplib::Headers headers;
        const char* contentType;
        int status;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"no api_key", good, {{"Accept", "application/json"}}, "application/json", 401},
             {"another api_key", good, pdfHeaders("wrong"), "application/json", 401},
             {"a form", good, pdfHeaders(sb.makerApiKey()), "application/x-www-form-urlencoded", 415},
             {"no based64data", R"({"pdf": "JVBERi0="})", pdfHeaders(sb.makerApiKey()), "application/json", 400},
             {"not Base64", R"({"based64data": "JVBER*i0="})", pdfHeaders(sb.makerApiKey()), "application/json", 400},
             {"no PDF", extractionBody("plain text, not a PDF"), pdfHeaders(sb.makerApiKey()), "application/json", 400},
         }) {
        SCOPED_TRACE(c.what);
        const HttpReply r = http.post(kExtract, c.body, c.headers, c.contentType);
        EXPECT_EQ(r.status, c.status) << r.body.toStdString();
        EXPECT_FALSE(r.json()["error"].toString().isEmpty());
    }
}
