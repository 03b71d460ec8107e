// The listing submission on its own, without the main window: what it hands
// its host and in which order, one submission at a time, and nothing for a
// host that has gone.
#include "MissingDimensionTestSupport.h"

#include "feeds/ListingFeedUtils.h"
#include "scanlist/ListingSubmitter.h"

#include <QElapsedTimer>

using namespace dimtest;

namespace {

// A host that writes down what reaches it, on which thread.
class RecordingHost : public ListingSubmissionHost {
public:
    QStringList calls;
    bool allOnGui = true;

    void showWarningEUNumberFormat() override { note(QStringLiteral("warning")); }
    void showProgressMessage(const QString& text) override { note(QStringLiteral("status: ") + text); }
    void endListingBusyState() override { note(QStringLiteral("free")); }
    void completeListing(bool isFBA, bool isSTA, const QString& feedId) override {
        note(QStringLiteral("complete %1 %2 %3").arg(isFBA).arg(isSTA).arg(feedId.isEmpty() ? "-" : "feed"));
    }

private:
    void note(const QString& call) {
        allOnGui = allOnGui && Dispatch::isMainThread();
        calls << call;
    }
};

ListingFeedRow feedRow(const QString& sku) {
    ListingFeedRow r;
    r.mSKU = sku;
    r.productID = QStringLiteral("0306406152");
    r.conditionMessage = QStringLiteral("New");
    r.quantity = QStringLiteral("1");
    r.priceTotal = QStringLiteral("12.50");
    r.weight = 1.0f;
    return r;
}

class ListingSubmitterTest : public MissingDimensionTest {
protected:
    int feedsCreated() {
        int n = 0;
        for (const SandboxRequest& r : fx.sandbox.requests(QStringLiteral("/feeds/2021-06-30/feeds"))) {
            n += r.method == QLatin1String("POST");
        }
        return n;
    }
};

}  // namespace

TEST_F(ListingSubmitterTest, AnAcceptedFeedReachesTheHostInOrderOnTheGuiThread) {
    RecordingHost host;
    ListingSubmitter submitter(host);
    ASSERT_TRUE(submitter.start(false, false, QStringLiteral("MF"), {feedRow("SUB-1"), feedRow("SUB-2")}));
    // One submission at a time.
    EXPECT_FALSE(submitter.start(false, false, QStringLiteral("MF"), {feedRow("SUB-3")}));
    EXPECT_TRUE(submitter.waitForFinalStep(20000));
    QElapsedTimer timer;
    timer.start();
    Dispatch::waitUntil([&] { return host.calls.size() >= 5 || timer.elapsed() > 5000; });
    EXPECT_EQ(host.calls, (QStringList{"warning", "status: Waiting for Amazon to upload file ...",
                                       "status: File sent, Batch ID: " + host.calls.value(2).mid(29),
                                       "status: DONE", "complete 0 0 feed"}));
    EXPECT_TRUE(host.calls.value(2).startsWith("status: File sent, Batch ID: "));
    EXPECT_TRUE(host.allOnGui);
    EXPECT_EQ(feedsCreated(), 1);
    EXPECT_EQ(submitter.started(), 1);
    // Free again: the next one starts.
    EXPECT_TRUE(submitter.start(false, false, QStringLiteral("MF"), {feedRow("SUB-3")}));
    EXPECT_TRUE(submitter.waitForFinalStep(20000));
    EXPECT_EQ(feedsCreated(), 2);
}

TEST_F(ListingSubmitterTest, NothingReachesAHostThatWentMidSubmission) {
    RecordingHost host;
    fx.sandbox.delayNext(1, 800, QStringLiteral("/feeds/2021-06-30/feeds"));
    {
        ListingSubmitter submitter(host);
        ASSERT_TRUE(submitter.start(false, false, QStringLiteral("MF"), {feedRow("SUB-GONE")}));
        QElapsedTimer timer;
        timer.start();
        Dispatch::waitUntil([&] { return host.calls.contains("warning") || timer.elapsed() > 5000; });
        ASSERT_TRUE(host.calls.contains("warning"));
        // The submitter (and with it the screen that owns it) goes while the feed is created.
    }
    const QStringList before = host.calls;
    Dispatch::waitForBackground(10000);
    QTest::qWait(50);
    EXPECT_EQ(host.calls, before);
    EXPECT_FALSE(host.calls.join(' ').contains("complete"));
}
