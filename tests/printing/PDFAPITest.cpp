// The label-PDF extraction request as the maker's server receives it, and
// each way its reply can go.
#include "PrintLabelsTestSupport.h"

#include "printing/PDFAPI.h"
#include "spapi/MakerServer.h"

using namespace printlabelstest;

namespace {

const QString kExtractPath = QStringLiteral("/OrvantaClientAPI/PDF/ExtractProducts");

class PDFExtraction : public SandboxPrintTest {
protected:
    // A file of `size` bytes of a PDF-like text in the test's home.
    static QString fileOf(const QByteArray& bytes) {
        const QString path = QDir::homePath() + QStringLiteral("/labels.pdf");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
};

}  // namespace

TEST(PDFBase64, LinesOfSixtyFourJoinedByCarriageReturnAndLineFeed) {
    EXPECT_EQ(PDFAPI::base64Lines(QByteArray()), "");
    EXPECT_EQ(PDFAPI::base64Lines("%PDF"), "JVBERg==");
    QByteArray bytes;
    for (int i = 0; i < 49; ++i) bytes.append(char(i * 5));
    QString text = PDFAPI::base64Lines(bytes);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), 64);
    EXPECT_EQ(lines[1], "8A==");
    EXPECT_FALSE(text.contains(QStringLiteral("\n\r")));
    EXPECT_EQ(QByteArray::fromBase64(text.remove(QStringLiteral("\r\n")).toLatin1()), bytes);
}

TEST_F(PDFExtraction, TheRequestCarriesTheFileWithExactlyFourHeaders) {
    QByteArray pdf("%PDF-1.4\n");
    for (int i = 0; i < 300; ++i) pdf.append(char(i % 256));
    const ExtractProductsFromPDFResult result = PDFAPI::ExtractProducts(fileOf(pdf));
    // Not a PDF the server can read: its 400 text.
    EXPECT_FALSE(result.replied);
    EXPECT_EQ(result.status, "The file is not a readable PDF document");
    ASSERT_EQ(sb.requestCount(kExtractPath), 1);  // no retry
    const SandboxRequest sent = *sb.lastRequest(kExtractPath);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.header("api_key"), sb.makerApiKey().toUtf8());
    EXPECT_EQ(sent.header("Accept"), "application/json");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("Content-Length"), QByteArray::number(sent.body.size()));
    QStringList names;
    for (const auto& h : sent.headers) names << QString::fromLatin1(h.first).toLower();
    // The transport's own, and what the sandbox's server notes of the connection.
    for (const char* own : {"host", "local_addr", "local_port", "remote_addr", "remote_port"}) {
        names.removeAll(QLatin1String(own));
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{"accept", "api_key", "content-length", "content-type"}));
    const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
    EXPECT_EQ(body.keys(), QStringList{"based64data"});
    const QString text = body["based64data"].toString();
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), 1);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 64) << i;
    EXPECT_EQ(QByteArray::fromBase64(lines.join(QString()).toLatin1()), pdf);
    // The maker's server is called once: no usage row.
    SPAPIUtils::saveUsageRows();
    EXPECT_TRUE(usageRows(fx.mainContext()).isEmpty());
}

TEST_F(PDFExtraction, EveryFailureSaysWhatHappened) {
    const QString file = fileOf("%PDF-1.4\n");
    struct Case {
        const char* what;
        std::function<void(Sandbox&)> fault;
        QString status;
    };
    const std::vector<Case> cases{
        {"429 is not repeated", [](Sandbox& s) { s.throttleNext(1, kExtractPath); }, QStringLiteral("RETRY")},
        {"a server error's text", [](Sandbox& s) { s.answerNext(1, 500, R"({"errors":[{"code":"X","message":"Broken"}]})", kExtractPath); },
         QStringLiteral("Broken")},
        {"a server error without a body", [](Sandbox& s) { s.answerNext(1, 502, "", kExtractPath); },
         QStringLiteral("Bad Gateway")},
        {"a reply without invalidfnskus", [](Sandbox& s) { s.answerNext(1, 200, R"({"status":"OK","products":[]})", kExtractPath); },
         PDFAPI::unreadableReplyText()},
        {"a product without its condition",
         [](Sandbox& s) {
             s.answerNext(1, 200, R"({"status":"OK","products":[{"fnsku":"X1","title":"T"}],"invalidfnskus":[]})",
                          kExtractPath);
         },
         PDFAPI::unreadableReplyText()},
        {"no JSON", [](Sandbox& s) { s.malformedNext(1, kExtractPath); }, PDFAPI::unreadableReplyText()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sb.clearRequests();
        c.fault(sb);
        const ExtractProductsFromPDFResult result = PDFAPI::ExtractProducts(file);
        EXPECT_FALSE(result.replied);
        EXPECT_TRUE(result.products.isEmpty());
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(sb.requestCount(kExtractPath), 1);
    }
    // A dropped connection: the system's text.
    sb.dropConnectionNext(1, kExtractPath);
    ExtractProductsFromPDFResult dropped = PDFAPI::ExtractProducts(file);
    EXPECT_FALSE(dropped.replied);
    EXPECT_FALSE(dropped.status.isEmpty());
    // A file that cannot be read: nothing is sent.
    sb.clearRequests();
    const QString missing = QDir::homePath() + QStringLiteral("/gone.pdf");
    const ExtractProductsFromPDFResult unread = PDFAPI::ExtractProducts(missing);
    EXPECT_TRUE(unread.status.startsWith(QStringLiteral("Cannot read the file ") + missing));
    // A maker's server that may not be used (plain http away from this
    // machine): nothing is sent.
    Settings::shared().setValue(QStringLiteral("MakerServerBaseURL"), QStringLiteral("http://maker.example.com/OrvantaClientAPI"));
    const ExtractProductsFromPDFResult refused = PDFAPI::ExtractProducts(file);
    EXPECT_EQ(refused.status, MakerServer::notConfiguredText());
    EXPECT_EQ(sb.requestCount(), 0);
}

TEST_F(PDFExtraction, AReplyThatReadsIsTheServersProducts) {
    sb.answerNext(1, 200,
                  R"({"status":"OK","products":[{"fnsku":"X00A","title":"Café","condition":"Used - Good","extra":1}],)"
                  R"("invalidfnskus":["X00B"]})",
                  kExtractPath);
    const ExtractProductsFromPDFResult result = PDFAPI::ExtractProducts(fileOf("%PDF-1.4\n"));
    EXPECT_TRUE(result.replied);
    EXPECT_EQ(result.status, "OK");
    ASSERT_EQ(result.products.size(), 1);
    EXPECT_EQ(result.products[0].fnsku, "X00A");
    EXPECT_EQ(result.products[0].title, "Café");
    EXPECT_EQ(result.products[0].condition, "Used - Good");
    EXPECT_EQ(result.invalidfnskus, QJsonArray{"X00B"});
}
