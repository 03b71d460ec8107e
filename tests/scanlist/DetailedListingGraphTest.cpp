// The outside views of the detailed listing window over the sandbox: the
// Keepa price-history graph (its key, range buttons and strip), the product
// image, the embedded offer page and the link buttons.
#include "app/SettingsRegistry.h"
#include "platform/Browser.h"
#include "platform/Log.h"
#include "support/QtPrinters.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedModal.h"

#include "DetailedListingTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace DetailedTest;

namespace {

// Shares the wiring of the decision tests, but starts with the graph strip shown and no access
// key. A test that wants a graph calls useKeepaKey first. Members again depend on those above
// them, with the window last.
class DetailedListingGraph : public ::testing::Test {
protected:
    void SetUp() override {
        Settings& s = Settings::shared();
        s.setValue("marketplaceIndex", "AMAZON.COM");
        s.setValue("CalculatorType", "fba");
        s.setValue("ShowKeepaGraph", "1");
        s.setValue("KeepaHeight", "175px");
        // The log capture is shared by the process. Clearing it keeps lines of an earlier test
        // from satisfying or breaking logMentions.
        Log::clearCapture();
    }
    int open(const std::shared_ptr<OVProductDetails>& product, ScriptedModal::Step step) {
        modal.then(std::move(step));
        return window.openFor(&host, product);
    }
    void useKeepaKey() {
        Settings::shared().setValue(QLatin1String(SettingKeys::KeepaAccessKey), fx.sandbox.keepaAccessKey());
    }
    // Runs the event loop until the label has an image, for at most ten seconds. A label that
    // still shows an earlier image passes at once, so clear it before waiting for a new one.
    static bool waitForImage(QLabel* view) {
        return QTest::qWaitFor([view] { return !view->pixmap().isNull(); }, 10000);
    }
    static void close(QDialog& d) { child<QPushButton>(d, "cmdClose")->click(); }
    // Looks for the text inside each captured line, with upper and lower case told apart.
    static bool logMentions(const QString& text) {
        for (const QString& line : Log::captured()) {
            if (line.contains(text)) return true;
        }
        return false;
    }

    SandboxFixture fx;
    ScriptedAlerts alerts;
    ScriptedModal modal;
    RecordingHost host;
    std::shared_ptr<SandboxLookups> lookups = std::make_shared<SandboxLookups>(fx.sandbox);
    OVDetailedListing window{&host, lookups};
};

}  // namespace

TEST_F(DetailedListingGraph, WithoutAnAccessKeyThereIsNoGraphAndNoError) {
    open(fixtureBook(), [&](QDialog& d) {
        EXPECT_TRUE(child<QWidget>(d, "lstGraph")->isVisible());
        // A request that must not happen cannot be waited for, so the test allows it a fixed time
        // to show up before the count is checked.
        QTest::qWait(300);
        EXPECT_TRUE(child<QLabel>(d, "picGraph")->pixmap().isNull());
        child<QRadioButton>(d, "opt9")->click();  // another range asks nothing either
        QTest::qWait(100);
        close(d);
    });
    // Counts what reached the sandbox: neither the opening nor the range button sent a request
    // without a key.
    EXPECT_EQ(fx.sandbox.requestCount("/keepa"), 0);
    EXPECT_EQ(alerts.count(), 0u);
    EXPECT_FALSE(logMentions("Image download failed"));
}

TEST_F(DetailedListingGraph, TheStoredRangesGraphLoadsAndTheRangeButtonsAskAgain) {
    useKeepaKey();
    // The setting named "90" holds the chosen range in days. The value 180 selects opt6, and opt3
    // and opt9 must then be off.
    Settings::shared().setValue("90", "180");
    const QString key = fx.sandbox.keepaAccessKey();
    open(fixtureBook(), [&](QDialog& d) {
        EXPECT_TRUE(child<QRadioButton>(d, "opt6")->isChecked());
        EXPECT_FALSE(child<QRadioButton>(d, "opt3")->isChecked() || child<QRadioButton>(d, "opt9")->isChecked());
        auto* graph = child<QLabel>(d, "picGraph");
        ASSERT_TRUE(waitForImage(graph));
        // The image has the width and height asked for in the request. The strip is two pixels
        // taller than the setting, 175 + 2 = 177.
        EXPECT_EQ(graph->pixmap().size(), QSize(1000, 175));
        EXPECT_EQ(child<QWidget>(d, "lstGraph")->height(), 177);

        // Without this the wait below would succeed on the 180-day image, before the new one had
        // arrived.
        graph->clear();
        child<QRadioButton>(d, "opt3")->click();
        EXPECT_TRUE(child<QRadioButton>(d, "opt3")->isChecked());
        EXPECT_FALSE(child<QRadioButton>(d, "opt6")->isChecked());
        ASSERT_TRUE(waitForImage(graph));
        // Optional: with this variable set, a picture of the window is saved to that directory.
        // The checks are the same either way.
        if (const char* dir = std::getenv("ORV_DETAILED_GRAB_DIR")) {
            d.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("OVDetailedListing.png"));
        }
        child<QPushButton>(d, "cmdList")->click();
    });
    // The requests come in the order sent: the opening asks for the stored 180 days, then opt3
    // asks for 90.
    const QList<SandboxRequest> asked = fx.sandbox.requests("/keepa/graphimage");
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].queryValue("range"), "180");
    EXPECT_EQ(asked[1].queryValue("range"), "90");
    EXPECT_EQ(asked[0].queryValue("asin"), "0306406152");
    EXPECT_EQ(asked[0].queryValue("domain"), "1");
    EXPECT_EQ(asked[0].queryValue("key"), key);
    EXPECT_EQ(asked[0].queryValue("width"), "1000");
    EXPECT_EQ(asked[0].queryValue("height"), "175");
    // The range is kept when the seller lists.
    EXPECT_EQ(Settings::shared().stringValue("90"), "90");
    // The key travels in the request's address, so a logged address would reveal it.
    EXPECT_FALSE(logMentions(key));
}

TEST_F(DetailedListingGraph, ARefusedKeyLeavesTheGraphEmptyWithALogLineThatHidesTheKey) {
    // A key of the usual form that the sandbox did not issue, which it answers with status 401.
    // The marketplace is changed as well, so that the domain number is checked on the same
    // request.
    Settings::shared().setValue(QLatin1String(SettingKeys::KeepaAccessKey), "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    Settings::shared().setValue("marketplaceIndex", "AMAZON.DE");
    open(fixtureBook(), [&](QDialog& d) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return logMentions("Image download failed: HTTP status 401"); }, 10000));
        EXPECT_TRUE(child<QLabel>(d, "picGraph")->pixmap().isNull());
        close(d);
    });
    ASSERT_EQ(fx.sandbox.requestCount("/keepa/graphimage"), 1);
    EXPECT_EQ(fx.sandbox.lastRequest("/keepa")->queryValue("domain"), "3");  // Germany
    EXPECT_EQ(alerts.count(), 0u);
    // Searches for the first 32 of the key's 64 characters, so a shortened key in the log would be
    // noticed too.
    EXPECT_FALSE(logMentions("0123456789abcdef0123456789abcdef"));
}

TEST_F(DetailedListingGraph, TheStripsHeightFollowsTheSettingAndTheWebViewFillsWhatItLeaves) {
    // The three known settings give their number plus 2. An empty setting counts as 150px, and an
    // unknown text such as "tall" gets the largest height, 202.
    const std::pair<const char*, int> cases[] = {{"150px", 152}, {"175px", 177}, {"200px", 202}, {"", 152}, {"tall", 202}};
    for (const auto& [setting, height] : cases) {
        SCOPED_TRACE(setting);
        Settings::shared().setValue("KeepaHeight", setting);
        // The height is copied under its own name because a structured binding cannot be captured
        // by reference in a lambda before C++20.
        open(fixtureBook(), [&, height = height](QDialog& d) {
            auto* strip = child<QWidget>(d, "lstGraph");
            auto* web = child<QWidget>(d, "webViewContainer");
            EXPECT_EQ(strip->height(), height);
            // Both edges are mapped into the window's coordinates, since the two widgets may have
            // different parents. The web view's bottom must not reach below the strip's top.
            EXPECT_LE(web->mapTo(&d, QPoint(0, web->height())).y(), strip->mapTo(&d, QPoint(0, 0)).y());
            close(d);
        });
    }
    Settings::shared().setValue("ShowKeepaGraph", "0");
    open(fixtureBook(), [&](QDialog& d) {
        EXPECT_FALSE(child<QWidget>(d, "lstGraph")->isVisible());
        auto* web = child<QWidget>(d, "webViewContainer");
        // Down to the window's bottom edge (inside its margin).
        EXPECT_GE(web->mapTo(&d, QPoint(0, web->height())).y(), d.height() - 8);
        close(d);
    });
}

TEST_F(DetailedListingGraph, TheProductImageLoadsOverHttpsOrLoopbackAndAFailedOneIsOnlyLogged) {
    auto book = fixtureBook();
    // The sandbox's graph endpoint serves here as a source of a real image, reached over plain
    // HTTP on the loopback address.
    book->productLargeImagePath = fx.sandbox.keepaApiUrl() + "/graphimage?key=" + fx.sandbox.keepaAccessKey() +
                                  "&domain=1&asin=0306406152&range=30&new=1";
    open(book, [&](QDialog& d) {
        auto* picture = child<QLabel>(d, "picProduct");
        ASSERT_TRUE(waitForImage(picture));
        EXPECT_LE(picture->pixmap().width(), picture->width());  // scaled to fit
        close(d);
    });
    // The same window is opened for a second record. Its image fails to load, so an image still on
    // the label could come only from the first record.
    auto other = fixtureBook();
    other->productLargeImagePath = fx.sandbox.baseUrl() + "/images/I/B0NOSUCH00-main.jpg";  // 404
    open(other, [&](QDialog& d) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return logMentions("Image download failed:"); }, 10000));
        // The earlier product's image is gone.
        EXPECT_TRUE(child<QLabel>(d, "picProduct")->pixmap().isNull());
        close(d);
    });
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(DetailedListingGraph, TheOfferPageAndTheLinkButtons) {
    // Collects the addresses the link buttons open, in click order, which the indexes below depend
    // on.
    RecordingBrowser browser;
    Settings& s = Settings::shared();
    s.setValue("ShowPrimeOfferOnly", "1");
    s.setValue("marketplaceIndex", "AMAZON.CO.UK");
    // Each site setting in the sandbox points to this base followed by the setting's own name, so
    // an expected address also tells which setting it was built from.
    const QString base = fx.sandbox.baseUrl() + "/unsimulated/";
    open(fixtureBook(), [&](QDialog& d) {
        EXPECT_EQ(window.webAddress().toString(),
                  base + "AmazonSiteURL_UK/gp/offer-listing/0306406152/ref=olp_f_primeEligible?f_primeEligible=true");
        // Where no embedded web view is available, the same address is offered as a link in a
        // label.
        if (!window.hasEmbeddedWebView()) {
            EXPECT_TRUE(text(d, "lblWebLink").contains("ref=olp_f_primeEligible"));
        }
        for (const char* link : {"keepIcon", "amazonIcon", "restrictedAmazonIcon", "BookCounter"}) {
            child<QPushButton>(d, link)->click();
        }
        close(d);
    });
    const QList<QUrl> opened = browser.opened();
    ASSERT_EQ(opened.size(), 4);
    // The 2 before the hyphen is the Keepa domain number of the British marketplace.
    EXPECT_EQ(opened[0].toString(), base + "KeepaWebsiteURL/#!product/2-0306406152");
    EXPECT_EQ(opened[1].toString(), base + "AmazonSiteURL_UK/gp/offer-listing/0306406152/ref=olp_page_1?ie=UTF8&f_all=true");
    EXPECT_EQ(opened[2].toString(),
              fx.sandbox.sellerCentralUrl("A1F83G8C2ARO7P") + "product-search/search?q=0306406152");
    EXPECT_EQ(opened[3].toString(), base + "BookBuybackURL/sell/0306406152");

    s.setValue("ShowPrimeOfferOnly", "0");
    // This marketplace has no site of its own and falls back to the US one. With the Prime switch
    // off the query disappears, while the ref part of the path stays.
    s.setValue("marketplaceIndex", "AMAZON.MX");
    open(fixtureBook(), [&](QDialog& d) {
        EXPECT_EQ(window.webAddress().toString(), base + "AmazonSiteURL_US/gp/offer-listing/0306406152/ref=olp_f_primeEligible");
        close(d);
    });
}
