// orvanta-sandbox --state-file: a plan, its operations and the listings an
// accepted feed made are still there after the program is restarted.
#include "support/QtPrinters.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>

namespace {

// One run of the standalone program, with a marketplace token of its own.
class SandboxRun {
public:
    explicit SandboxRun(const QString& stateFile) {
        m_program.start(QStringLiteral(ORV_SANDBOX_PROGRAM),
                        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--state-file"), stateFile});
        if (!m_program.waitForStarted(10000)) return;
        static const QRegularExpression listening(QStringLiteral("Sandbox listening on http://127\\.0\\.0\\.1:(\\d+)"));
        QByteArray out;
        while (m_port == 0 && m_program.waitForReadyRead(20000)) {
            out += m_program.readAllStandardOutput();
            if (const auto m = listening.match(QString::fromUtf8(out)); m.hasMatch()) m_port = m.captured(1).toInt();
        }
        if (m_port == 0) return;
        m_http = std::make_unique<httplib::Client>("127.0.0.1", m_port);
        m_http->set_url_encode(false);
        const auto issued = m_http->Post("/_sandbox/tokens", "", "application/json");
        if (issued && issued->status == 200) {
            m_token = QJsonDocument::fromJson(QByteArray::fromStdString(issued->body)).object()["access_token"].toString();
        }
    }
    ~SandboxRun() {
        m_program.terminate();
        m_program.waitForFinished(10000);
    }
    bool ready() const { return !m_token.isEmpty(); }
    int port() const { return m_port; }

    std::pair<int, QJsonObject> call(const std::string& method, const std::string& target, const QByteArray& body = {}) {
        httplib::Headers h{{"x-amz-access-token", m_token.toStdString()},
                           {"x-amz-date", QLocale::c()
                                              .toString(QDateTime::currentDateTimeUtc(), "yyyyMMdd'T'HHmmss'Z'")
                                              .toStdString()}};
        if (!body.isEmpty()) {
            h.emplace("x-amz-content-sha256",
                      QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().toStdString());
        }
        httplib::Result r = method == "GET" ? m_http->Get(target, h)
                                            : m_http->Post(target, h, body.toStdString(), "application/json");
        if (!r) return {0, {}};
        return {r->status, QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object()};
    }
    httplib::Client& http() { return *m_http; }
    // Polls an operation until it leaves IN_PROGRESS.
    QString settle(const QString& operationId) {
        for (int i = 0; i < 10; ++i) {
            const QString status =
                call("GET", "/inbound/fba/2024-03-20/operations/" + operationId.toStdString()).second["operationStatus"].toString();
            if (status != QLatin1String("IN_PROGRESS")) return status;
        }
        return QString();
    }

private:
    QProcess m_program;
    int m_port = 0;
    std::unique_ptr<httplib::Client> m_http;
    QString m_token;
};

QByteArray listingsFeed(const QString& sellerId, const QString& sku) {
    const QJsonObject message{
        {"messageId", 1},
        {"sku", sku},
        {"operationType", "UPDATE"},
        {"productType", "PRODUCT"},
        {"attributes",
         QJsonObject{{"condition_type", QJsonArray{QJsonObject{{"value", "new_new"}}}},
                     {"merchant_suggested_asin", QJsonArray{QJsonObject{{"value", "B0SBX00004"}}}},
                     {"fulfillment_availability",
                      QJsonArray{QJsonObject{{"fulfillment_channel_code", "AMAZON_NA"}, {"quantity", 3}}}}}}};
    return QJsonDocument(QJsonObject{{"header", QJsonObject{{"sellerId", sellerId}, {"version", "2.0"}}},
                                     {"messages", QJsonArray{message}}})
        .toJson(QJsonDocument::Compact);
}

TEST(InboundStateFile, PlansAndTheListingsFeedsMadeSurviveARestart) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString stateFile = folder.filePath(QStringLiteral("sandbox-state.json"));
    const QString sku = QStringLiteral("SBX-RESTART-1");
    QString plan;
    {
        SandboxRun run(stateFile);
        ASSERT_TRUE(run.ready());
        // A listings feed that the marketplace accepts makes the seller's listing.
        const QByteArray contentType = "application/json; charset=UTF-8";
        const auto [docStatus, document] = run.call("POST", "/feeds/2021-06-30/documents",
                                                    R"({"contentType":"application/json; charset=UTF-8"})");
        ASSERT_EQ(docStatus, 201);
        const std::string url = document["url"].toString().toStdString();
        const std::string target = url.substr(url.find("/feed-storage/"));
        const auto upload = run.http().Put(target, listingsFeed("A1SBXSELLER001", sku).toStdString(), contentType.toStdString());
        ASSERT_TRUE(upload);
        ASSERT_EQ(upload->status, 200);
        const QByteArray feedRequest = QJsonDocument(QJsonObject{{"feedType", "JSON_LISTINGS_FEED"},
                                                                 {"marketplaceIds", QJsonArray{"ATVPDKIKX0DER"}},
                                                                 {"inputFeedDocumentId", document["feedDocumentId"]}})
                                           .toJson(QJsonDocument::Compact);
        const auto [feedStatus, feed] = run.call("POST", "/feeds/2021-06-30/feeds", feedRequest);
        ASSERT_EQ(feedStatus, 202);
        QString processing;
        for (int i = 0; i < 5 && processing != QLatin1String("DONE"); ++i) {
            processing = run.call("GET", "/feeds/2021-06-30/feeds/" + feed["feedId"].toString().toStdString())
                             .second["processingStatus"]
                             .toString();
        }
        ASSERT_EQ(processing, "DONE");

        // A plan, created.
        const QByteArray create = R"({"destinationMarketplaces":["ATVPDKIKX0DER"],"name":"Kept","items":[)"
                                  R"({"msku":"SBX-BIRDS-01","quantity":2,"labelOwner":"SELLER","prepOwner":"NONE"}],)"
                                  R"("sourceAddress":{"name":"Pat","addressLine1":"1 Main St","city":"Springfield",)"
                                  R"("countryCode":"US","postalCode":"62701","phoneNumber":"5550100"}})";
        const auto [createStatus, created] = run.call("POST", "/inbound/fba/2024-03-20/inboundPlans", create);
        ASSERT_EQ(createStatus, 202);
        plan = created["inboundPlanId"].toString();
        ASSERT_EQ(run.settle(created["operationId"].toString()), "SUCCESS");
    }
    {
        SandboxRun again(stateFile);
        ASSERT_TRUE(again.ready());
        const auto [status, listed] = again.call("GET", "/inbound/fba/2024-03-20/inboundPlans?status=ACTIVE");
        ASSERT_EQ(status, 200);
        const QJsonArray plans = listed["inboundPlans"].toArray();
        ASSERT_EQ(plans.size(), 1);
        EXPECT_EQ(plans[0].toObject()["inboundPlanId"].toString(), plan);
        EXPECT_EQ(plans[0].toObject()["name"].toString(), "Kept");

        // The road goes on where it stopped.
        const auto [generateStatus, generated] =
            again.call("POST", "/inbound/fba/2024-03-20/inboundPlans/" + plan.toStdString() + "/packingOptions");
        ASSERT_TRUE(generateStatus == 200 || generateStatus == 202) << generateStatus;
        EXPECT_EQ(again.settle(generated["operationId"].toString()), "SUCCESS");
        const auto [optionsStatus, options] =
            again.call("GET", "/inbound/fba/2024-03-20/inboundPlans/" + plan.toStdString() + "/packingOptions");
        EXPECT_EQ(options["packingOptions"].toArray().size(), 1);

        // The feed's listing is still the seller's.
        const auto [prepStatus, prep] = again.call(
            "GET", "/inbound/fba/2024-03-20/items/prepDetails?marketplaceId=ATVPDKIKX0DER&mskus=" + sku.toStdString());
        EXPECT_EQ(prepStatus, 200);
        EXPECT_EQ(prep["mskuPrepDetails"].toArray().first().toObject()["msku"].toString(), sku);
    }
}

}  // namespace
