// orvanta-sandbox as a program of its own: started from an unrelated folder,
// it serves the compiled-in fixture catalog.
#include "FixtureCodes.h"

#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <httplib.h>

namespace {

TEST(StandaloneProgram, AnswersACatalogSearchForEveryFixtureCode) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    QProcess program;
    program.setWorkingDirectory(elsewhere.path());
    program.start(QStringLiteral(ORV_SANDBOX_PROGRAM), {QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_TRUE(program.waitForStarted(10000));

    static const QRegularExpression listening(QStringLiteral("Sandbox listening on http://127\\.0\\.0\\.1:(\\d+)"));
    QByteArray out;
    int port = 0;
    while (port == 0 && program.waitForReadyRead(20000)) {
        out += program.readAllStandardOutput();
        if (const auto m = listening.match(QString::fromUtf8(out)); m.hasMatch()) port = m.captured(1).toInt();
    }
    ASSERT_GT(port, 0) << out.toStdString();

    httplib::Client http("127.0.0.1", port);
    http.set_url_encode(false);
    const auto issued = http.Post("/_sandbox/tokens", "", "application/json");
    ASSERT_TRUE(issued);
    ASSERT_EQ(issued->status, 200);
    const std::string token = QJsonDocument::fromJson(QByteArray::fromStdString(issued->body))
                                  .object()["access_token"]
                                  .toString()
                                  .toStdString();

    for (const FixtureCode& c : kFixtureCodes) {
        const httplib::Headers headers{{"x-amz-access-token", token}, {"x-amz-date", "20260305T120000Z"}};
        const auto reply =
            http.Get("/catalog/2022-04-01/items?marketplaceIds=ATVPDKIKX0DER&identifiers=" + std::string(c.code) +
                         "&identifiersType=" + c.type,
                     headers);
        ASSERT_TRUE(reply) << c.code;
        EXPECT_EQ(reply->status, 200) << c.code;
        const QJsonArray items =
            QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object()["items"].toArray();
        ASSERT_EQ(items.size(), 1) << c.code;
        EXPECT_EQ(items.first().toObject()["asin"].toString(), c.asin) << c.code;
    }

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
