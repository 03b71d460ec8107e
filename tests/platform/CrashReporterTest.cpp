/*
 * Checks that a crash report is written to a local log and, when the endpoint allows it, posted to
 * a server. CrashReporter::start takes the configuration, and each notify call then adds one JSON
 * line to the log and hands the post to a background worker. The fixture runs a local HTTP server
 * that records what arrives and a TestClock that fixes the report time. Posts finish on their own
 * schedule, so tests wait for the background work before they look at what was received, while the
 * log can be read as soon as notify returns.
 */
#include "platform/Clock.h"
#include "platform/CrashReporter.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "support/LocalServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

namespace {

const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef");

// One request as the server saw it, with the two headers kept apart from the body so that the key
// can be checked where it belongs.
struct Received {
    std::string body;
    std::string apiKey;
    std::string contentType;
};

// Each test starts with no crash log and its own server, so line and request counts begin at zero.
class CrashReporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::install(&clock);
        crashLog = Paths::dataFolder() + QStringLiteral("/crash.log");
        QFile::remove(crashLog);
        local.server().Post("/notify", [this](const httplib::Request& req, httplib::Response& res) {
            // The handler runs on one of the server's threads while the test thread reads the same
            // vector, hence the lock.
            std::lock_guard lock(mutex);
            received.push_back({req.body, req.get_header_value("api_key"), req.get_header_value("Content-Type")});
            res.set_content("{}", "application/json");
        });
    }
    void TearDown() override {
        // Waiting comes first: a post still under way would reach the handler, which writes into
        // this fixture, and the reporter and clock should not be taken away beneath it.
        Dispatch::waitForBackground(10000);
        CrashReporter::stopForTests();
        Clock::install(nullptr);
    }

    CrashReporterConfig config(bool withEndpoint = true) {
        CrashReporterConfig c;
        c.apiKey = kKey;
        c.appVersion = QStringLiteral("13.May.2026");
        c.crashLogPath = crashLog;
        if (withEndpoint) c.endpoint = local.url("/notify");
        return c;
    }
    // Returns a copy made under the lock, so the caller can go through it without holding the
    // mutex. The wait comes before the lock, as the handler needs the mutex to finish.
    std::vector<Received> receivedAfterWait() {
        EXPECT_TRUE(Dispatch::waitForBackground(10000));
        std::lock_guard lock(mutex);
        return received;
    }
    // Reads the log as one JSON document per line. A missing file gives an empty list, the same as
    // an empty one.
    QList<QJsonObject> crashLogLines() {
        QList<QJsonObject> lines;
        QFile file(crashLog);
        if (!file.open(QIODevice::ReadOnly)) return lines;
        for (const QByteArray& line : file.readAll().split('\n')) {
            // The newline that ends the last report leaves an empty piece after the split.
            if (line.isEmpty()) continue;
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
            lines.append(doc.object());
        }
        return lines;
    }

    TestClock clock;
    LocalServer local;
    QString crashLog;
    std::mutex mutex;
    std::vector<Received> received;
};

}  // namespace

TEST_F(CrashReporterTest, ReportsArePostedAndWrittenWithTheReleaseLabel) {
    CrashReporter::start(config());
    Log::clearCapture();
    CrashReporter::notifyException(QStringLiteral("NSRangeException"), QStringLiteral("index 5 beyond bounds [0 .. 3]"));
    CrashReporter::notifyError(QStringLiteral("The file couldn’t be saved."));

    const auto posted = receivedAfterWait();
    // Asserted and not just expected, because the indexing below needs both reports to exist.
    ASSERT_EQ(posted.size(), 2u);
    const QList<QJsonObject> lines = crashLogLines();
    ASSERT_EQ(lines.size(), 2);

    std::vector<QJsonObject> bodies;
    for (const Received& r : posted) {
        EXPECT_EQ(r.apiKey, kKey.toStdString());
        EXPECT_EQ(r.contentType, "application/json");
        bodies.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object());
    }
    // Posts run on workers, so their order is free; the crash log keeps the calls' order.
    std::sort(bodies.begin(), bodies.end(), [](const QJsonObject& a, const QJsonObject& b) {
        // Greater-than sorts downwards, and "exception" is greater than "error" at the second
        // letter, which matches the order of the two notify calls.
        return a.value("type").toString() > b.value("type").toString();  // "exception" first
    });
    const QJsonObject exception = lines[0];
    EXPECT_EQ(exception, bodies[0]);  // the same report in the log and on the wire
    EXPECT_EQ(lines[1], bodies[1]);

    EXPECT_EQ(exception.value("type").toString(), QStringLiteral("exception"));
    EXPECT_EQ(exception.value("name").toString(), QStringLiteral("NSRangeException"));
    EXPECT_EQ(exception.value("reason").toString(), QStringLiteral("index 5 beyond bounds [0 .. 3]"));
    // Exact to the millisecond because the time comes from the installed TestClock, which no test
    // here advances.
    EXPECT_EQ(exception.value("time").toString(), QStringLiteral("2026-03-05T12:00:00.000Z"));
    EXPECT_EQ(exception.value("app").toObject().value("version").toString(), QStringLiteral("13.May.2026"));
    EXPECT_EQ(exception.value("metaData").toObject(),
              (QJsonObject{{"Custom", QJsonObject{{"version", "13.May.2026"}}}}));

    const QJsonObject error = lines[1];
    EXPECT_EQ(error.value("type").toString(), QStringLiteral("error"));
    EXPECT_EQ(error.value("description").toString(), QStringLiteral("The file couldn’t be saved."));
    EXPECT_EQ(error.value("metaData").toObject().value("Custom").toObject().value("version").toString(),
              QStringLiteral("13.May.2026"));

    // The key travels as a header only: never in a log line or the crash log.
    for (const QString& line : Log::captured()) EXPECT_FALSE(line.contains(kKey)) << line.toStdString();
    QFile file(crashLog);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(kKey.toUtf8()));
}

TEST_F(CrashReporterTest, MetadataSaysTheReleaseLabelWhateverVersionIsGiven) {
    CrashReporterConfig c = config(false);
    c.appVersion = QStringLiteral("1.0.0");
    CrashReporter::start(c);
    CrashReporter::notifyError(QStringLiteral("boom"));
    const QList<QJsonObject> lines = crashLogLines();
    ASSERT_EQ(lines.size(), 1);
    // One report carries two versions: app.version follows the configuration, while the Custom
    // metadata keeps the fixed label.
    EXPECT_EQ(lines[0].value("app").toObject().value("version").toString(), QStringLiteral("1.0.0"));
    EXPECT_EQ(lines[0].value("metaData").toObject().value("Custom").toObject().value("version").toString(),
              QStringLiteral("13.May.2026"));
}

TEST_F(CrashReporterTest, PostsOnlyToAConfiguredSafeEndpoint) {
    // No endpoint: the crash log only.
    CrashReporter::start(config(false));
    CrashReporter::notifyError(QStringLiteral("kept locally"));
    EXPECT_TRUE(receivedAfterWait().empty());
    EXPECT_EQ(crashLogLines().size(), 1);

    // Plain http outside loopback would carry the key in the clear: never posted.
    CrashReporterConfig c = config(false);
    c.endpoint = QUrl(QStringLiteral("http://reports.example.com/notify"));
    Log::clearCapture();
    CrashReporter::start(c);
    CrashReporter::notifyError(QStringLiteral("still local"));
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("is not https; reports stay in the crash log")));
    // Starting again keeps what the log already holds: the first report is still there and the
    // second is added after it.
    EXPECT_EQ(crashLogLines().size(), 2);
    EXPECT_TRUE(receivedAfterWait().empty());
    EXPECT_FALSE(Log::capturedContains(QStringLiteral("failed")));  // nothing was even tried
}

TEST_F(CrashReporterTest, NothingBeforeStartAndFailuresAreOnlyLogged) {
    CrashReporter::notifyError(QStringLiteral("too early"));
    // Without a start the report is dropped, and the log file is not even created.
    EXPECT_FALSE(QFile::exists(crashLog));

    CrashReporter::start(config());
    // Stopped only after config() has taken the server's address, so the post goes to a port where
    // nobody answers and fails.
    local.stop();
    Log::clearCapture();
    CrashReporter::notifyException(QStringLiteral("Error"), QStringLiteral("refresh_token=Atzr|SECRET and more"));
    EXPECT_TRUE(Dispatch::waitForBackground(10000));
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("The crash report was not sent: ")));
    const QList<QJsonObject> lines = crashLogLines();
    // The failed post leaves the report in the log once; the failure itself goes to the ordinary
    // log.
    ASSERT_EQ(lines.size(), 1);
    // A token quoted in a text is taken out before the report is kept.
    EXPECT_FALSE(lines[0].value("reason").toString().contains(QLatin1String("SECRET")));
    // Only the value is removed: the name in front of it stays, so a reader can still tell what
    // kind of text was there.
    EXPECT_TRUE(lines[0].value("reason").toString().startsWith(QLatin1String("refresh_token=")));
}
