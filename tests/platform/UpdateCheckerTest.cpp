/*
 * Runs UpdateChecker against a local HTTP server, with scripted alerts and a recording browser in
 * place of the real ones. The fixture's handler answers with whatever serve() stored last and
 * counts the requests. A test stores a feed, sets the answer to an expected alert, runs a check to
 * its end, then reads the alerts, opened pages, captured log or hit count. Version comparison and
 * feed parsing are called directly, without the server.
 */
#include "platform/Browser.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/UpdateChecker.h"
#include "support/LocalServer.h"
#include "support/ScriptedAlerts.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace std::chrono_literals;

namespace {

// Items go in verbatim, so item() output and handwritten elements can be mixed. The sparkle prefix
// is declared on the root, which the prefixed names inside the items rely on.
std::string feedWith(const std::string& items) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle" xmlns:dc="http://purl.org/dc/elements/1.1/">
  <channel>
    <title>Orvanta Changelog</title>
    <link>https://example.com/appcast.xml</link>
)" + items + R"(
  </channel>
</rss>
)";
}

// Both versions are written only as attributes of the enclosure. Without a link, the enclosure's
// address is the only one in the item.
std::string item(const std::string& shortVersion, const std::string& version, const std::string& link = {}) {
    std::string out = "<item><title>Version " + shortVersion + "</title>";
    if (!link.empty()) out += "<link>" + link + "</link>";
    out += R"(<pubDate>Wed, 13 May 2026 10:00:00 +0000</pubDate>
      <enclosure url="https://example.com/Orvanta-)" + shortVersion + R"(.tar.gz" sparkle:version=")" + version +
           R"(" sparkle:shortVersionString=")" + shortVersion + R"(" length="1234" type="application/octet-stream"/></item>)";
    return out;
}

class UpdateCheckerTest : public ::testing::Test {
protected:
    void SetUp() override {
        local.server().Get("/appcast.xml", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            // Body and status are read under the lock that serve() writes them under, so a reply
            // never pairs one call's body with another's status.
            std::lock_guard lock(mutex);
            res.status = status;
            res.set_content(feed, "application/rss+xml");
        });
    }
    void serve(const std::string& body, int code = 200) {
        std::lock_guard lock(mutex);
        feed = body;
        status = code;
    }
    void checkAndWait(UpdateChecker& checker, bool ui) {
        checker.checkForUpdates(ui);
        // The check goes on in the background after the call returns, so its results are read only
        // after this wait.
        ASSERT_TRUE(Dispatch::waitForBackground(10000));
    }

    LocalServer local;
    ScriptedAlerts alerts;
    RecordingBrowser browser;
    std::atomic<int> hits{0};
    std::mutex mutex;
    std::string feed;
    int status = 200;
};

}  // namespace

TEST(UpdateCheckerVersions, CompareVersions) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Missing parts count as zero (1.0 equals 1.0.0) and parts compare as numbers (1.10 is above
    // 1.9). A letter suffix ranks below the plain version (1.0b1 is under 1.0), while a build
    // number in brackets ranks above it. An empty version is below 0.9.
    const Case cases[] = {
        {"1.0.0", "1.0.0", 0},   {"1.0", "1.0.0", 0},    {"1.0.1", "1.0", 1},   {"1.10", "1.9", 1},
        {"2", "10", -1},         {"1.0b1", "1.0", -1},   {"1.0b2", "1.0b1", 1}, {"1.0.1", "1.0b", 1},
        {"1.2 (45)", "1.2", 1},  {"", "", 0},            {"0.9", "", 1},        {"v2.0", "V2.0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(UpdateChecker::compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.expected);
        // Swapping the arguments must flip the sign, and equal versions stay 0 both ways.
        EXPECT_EQ(UpdateChecker::compareVersions(QString::fromLatin1(c.b), QString::fromLatin1(c.a)), -c.expected);
    }
}

TEST(UpdateCheckerFeed, NewestItemOfAFeed) {
    // Items in any order; a version as an element (newer feeds) or an attribute.
    const std::string feed = feedWith(item("1.2.0", "120") + R"(
      <item><title>Version 1.10.0</title><sparkle:version>1100</sparkle:version>
        <sparkle:shortVersionString>1.10.0</sparkle:shortVersionString>
        <link>https://example.com/releases/1.10.0</link></item>
      <item><title>No version at all</title></item>)" + item("1.9.5", "195"));
    QString error;
    // The newest item stands in the middle, so taking the first or last one would fail here.
    // Compared as text, 1.9.5 would also beat 1.10.0. The item without a version is passed over.
    const auto newest = UpdateChecker::newestItem(QByteArray::fromStdString(feed), &error);
    EXPECT_TRUE(error.isEmpty());
    ASSERT_TRUE(newest.has_value());
    EXPECT_EQ(newest->displayVersion(), QStringLiteral("1.10.0"));
    EXPECT_EQ(newest->version, QStringLiteral("1100"));
    EXPECT_EQ(newest->title, QStringLiteral("Version 1.10.0"));
    EXPECT_EQ(newest->downloadPage(), QUrl(QStringLiteral("https://example.com/releases/1.10.0")));

    // With no link element, the download page falls back to the enclosure's address.
    const auto onlyEnclosure = UpdateChecker::newestItem(QByteArray::fromStdString(feedWith(item("1.2.0", "120"))));
    ASSERT_TRUE(onlyEnclosure.has_value());
    EXPECT_EQ(onlyEnclosure->downloadPage(), QUrl(QStringLiteral("https://example.com/Orvanta-1.2.0.tar.gz")));

    // A well-formed feed without items yields nothing, as does a truncated one, but the truncated
    // one must also fill in the error.
    EXPECT_FALSE(UpdateChecker::newestItem(QByteArray::fromStdString(feedWith(""))).has_value());
    EXPECT_FALSE(UpdateChecker::newestItem("<rss><channel><item>", &error).has_value());
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(UpdateCheckerTest, NewerVersionOffersTheDownloadPage) {
    serve(feedWith(item("1.0.0", "100") + item("1.1.0", "110", "https://example.com/releases/1.1.0")));
    UpdateChecker checker(local.url("/appcast.xml"), QStringLiteral("1.0.0"));

    // The answer is set first because the alert comes up while the check is being waited for.
    alerts.answer(kAlertFirstButton);
    checkAndWait(checker, false);  // an update is offered even to a background check
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, QStringLiteral("A new version of Orvanta is available!"));
    EXPECT_TRUE(alerts.last().informative.contains(QLatin1String("Orvanta 1.1.0 is now available")));
    EXPECT_TRUE(alerts.shown()[0].onGuiThread);
    EXPECT_EQ(browser.opened(), QList<QUrl>{QUrl(QStringLiteral("https://example.com/releases/1.1.0"))});

    alerts.answer(kAlertSecondButton);  // "later"
    checkAndWait(checker, true);
    EXPECT_EQ(alerts.count(), 2u);
    // The alert came a second time, but the page count stays at the one opened by the first
    // answer.
    EXPECT_EQ(browser.opened().size(), 1);
}

TEST_F(UpdateCheckerTest, UpToDateIsToldOnlyWithTheUserInterface) {
    // The highest version offered equals the running one, and equal does not count as newer.
    serve(feedWith(item("1.0.0", "100") + item("0.9", "90")));
    UpdateChecker checker(local.url("/appcast.xml"), QStringLiteral("1.0.0"));

    checkAndWait(checker, false);
    // One hit shows that the silent check did fetch the feed, so the absence of an alert is not
    // due to a check that never ran.
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(alerts.count(), 0u);

    checkAndWait(checker, true);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, QStringLiteral("You're up to date!"));
    EXPECT_EQ(alerts.last().informative, QStringLiteral("Orvanta 1.0.0 is currently the newest version available."));
    EXPECT_TRUE(browser.opened().isEmpty());
}

TEST_F(UpdateCheckerTest, FailuresAreLoggedAndShownOnlyWithTheUserInterface) {
    // One reply fails by its HTTP status, the other arrives with 200 but holds truncated XML.
    const std::pair<std::string, int> replies[] = {{"Internal error", 500}, {"<rss><channel><item>", 200}};
    for (const auto& [body, code] : replies) {
        SCOPED_TRACE(code);
        serve(body, code);
        UpdateChecker checker(local.url("/appcast.xml"), QStringLiteral("1.0.0"));
        // The alerts add up over both passes of the loop, so each pass compares with the count it
        // started from.
        const size_t before = alerts.count();
        // Emptied so that the message found below comes from this pass and not from the previous
        // one.
        Log::clearCapture();
        checkAndWait(checker, false);
        EXPECT_EQ(alerts.count(), before);
        EXPECT_TRUE(Log::capturedContains(QStringLiteral("Update check failed")));
        checkAndWait(checker, true);
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().message, QStringLiteral("Update Error!"));
    }
}

TEST_F(UpdateCheckerTest, NoFeedAddressDoesNothing) {
    UpdateChecker checker(QUrl(), QStringLiteral("1.0.0"));
    Log::clearCapture();
    checkAndWait(checker, true);
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("No update feed address is configured")));
    EXPECT_EQ(alerts.count(), 0u);
    EXPECT_EQ(hits, 0);
    EXPECT_EQ(checker.checkNow(false), UpdateChecker::Outcome::NoFeed);
}

TEST_F(UpdateCheckerTest, ScheduledChecksRunOnTheClockUntilStopped) {
    TestClock clock;
    // Installed before the schedule starts, so that the 24 hours pass only through advance().
    Clock::install(&clock);
    serve(feedWith(item("1.0.0", "100")));
    {
        UpdateChecker checker(local.url("/appcast.xml"), QStringLiteral("1.0.0"));
        checker.startScheduledChecks(24h);
        // No check is made at the start: at 23 hours there is none, the next hour completes the
        // first interval, and another 24 hours bring the second check.
        clock.advance(23h);
        Dispatch::waitForBackground(10000);
        EXPECT_EQ(hits, 0);
        clock.advance(1h);
        Dispatch::waitForBackground(10000);
        EXPECT_EQ(hits, 1);
        clock.advance(24h);
        Dispatch::waitForBackground(10000);
        EXPECT_EQ(hits, 2);
        EXPECT_EQ(alerts.count(), 0u);  // up to date, told nobody
    }
    // The checker is gone: its schedule with it.
    clock.advance(72h);
    // The 72 hours would cover three more intervals, so an unchanged count shows that no scheduled
    // check outlived the checker.
    Dispatch::waitForBackground(10000);
    EXPECT_EQ(hits, 2);
    // The test clock is a local object, so it is uninstalled before it goes out of scope.
    Clock::install(nullptr);
}
