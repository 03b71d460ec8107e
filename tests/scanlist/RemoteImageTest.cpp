// Product pictures fetched into an image view, over the sandbox's picture
// host: fitted into the view, only a view's latest request fetched and shown,
// a cleared view left empty by a picture still on its way, and a failed download leaving the view empty with a log line that never
// carries the address.
#include "platform/Log.h"
#include "sandbox/Sandbox.h"
#include "scanlist/RemoteImage.h"
#include "support/SandboxFixture.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class RemoteImageTest : public ::testing::Test {
protected:
    void SetUp() override { Log::clearCapture(); }

    QString picture(const QString& name) const { return fx.sandbox.baseUrl() + "/images/I/" + name; }
    static bool waitForPicture(QLabel& view) {
        return QTest::qWaitFor([&] { return !view.pixmap().isNull(); }, 10000);
    }
    static QStringList logLines(const QString& containing) {
        QStringList found;
        for (const QString& line : Log::captured()) {
            if (line.contains(containing)) found << line;
        }
        return found;
    }

    SandboxFixture fx;
};

}  // namespace

TEST_F(RemoteImageTest, APictureIsFittedIntoItsView) {
    QLabel view;
    view.resize(120, 120);
    RemoteImage::show(&view, picture("0306406152-main.jpg"), 30, true);
    ASSERT_TRUE(waitForPicture(view));
    // The sandbox draws covers of 300 x 450: kept upright, as tall as the view.
    EXPECT_EQ(view.pixmap().size(), QSize(80, 120));

    QLabel unscaled;
    RemoteImage::show(&unscaled, picture("0306406152-back.jpg"), 30, false);
    ASSERT_TRUE(waitForPicture(unscaled));
    EXPECT_EQ(unscaled.pixmap().size(), QSize(300, 450));
}

TEST_F(RemoteImageTest, OnlyTheLatestRequestOfAViewIsFetchedAndShown) {
    // Two slow pictures hold both download threads; meanwhile a view asks for
    // one picture and then, before its turn came, for another.
    SandboxFault slow;
    slow.kind = SandboxFault::Kind::Delay;
    slow.count = 2;
    slow.pathPrefix = "/images/";
    slow.delayMs = 1500;
    fx.sandbox.injectFault(slow);
    QLabel first, second, view;
    RemoteImage::show(&first, picture("B0SBX00001-main.jpg"), 30, false);
    RemoteImage::show(&second, picture("B0SBX00002-main.jpg"), 30, false);
    RemoteImage::show(&view, picture("006017336X-main.jpg"), 30, false);
    RemoteImage::show(&view, picture("1843560283-main.jpg"), 30, false);

    ASSERT_TRUE(waitForPicture(view));
    ASSERT_TRUE(waitForPicture(first));
    ASSERT_TRUE(waitForPicture(second));
    QStringList fetched;
    for (const SandboxRequest& request : fx.sandbox.requests("/images/")) fetched << request.path;
    fetched.sort();
    EXPECT_EQ(fetched, (QStringList{"/images/I/1843560283-main.jpg", "/images/I/B0SBX00001-main.jpg",
                                    "/images/I/B0SBX00002-main.jpg"}));
}

TEST_F(RemoteImageTest, AFailedDownloadLeavesTheViewEmptyAndNeverLogsTheAddress) {
    QLabel view;
    RemoteImage::show(&view, picture("0306406152-main.jpg"), 30, false);
    ASSERT_TRUE(waitForPicture(view));

    // A product the catalog lacks: 404. The address carries a key that must stay out of the log.
    RemoteImage::show(&view, picture("B0NOSUCH00-main.jpg?key=s3cr3t"), 30, false);
    EXPECT_TRUE(view.pixmap().isNull() || QTest::qWaitFor([&] { return view.pixmap().isNull(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([] { return !logLines("Image download failed").isEmpty(); }, 10000));
    EXPECT_EQ(logLines("Image download failed"), QStringList{"Image download failed: HTTP status 404"});
    EXPECT_TRUE(logLines("s3cr3t").isEmpty());
    QTest::qWait(100);
    EXPECT_TRUE(view.pixmap().isNull());
}

TEST_F(RemoteImageTest, AClearedViewStaysEmptyWhenAPictureOnItsWayArrives) {
    SandboxFault slow;
    slow.kind = SandboxFault::Kind::Delay;
    slow.pathPrefix = "/images/";
    slow.delayMs = 600;
    fx.sandbox.injectFault(slow);
    QLabel view, other;
    RemoteImage::show(&view, picture("0306406152-main.jpg"), 30, false);
    QTest::qWait(100);  // on its way
    RemoteImage::clear(&view);
    // A later picture of another view arrives after the slow one would have.
    RemoteImage::show(&other, picture("0306406152-back.jpg"), 30, false);
    ASSERT_TRUE(waitForPicture(other));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fx.sandbox.requestCount("/images/I/0306406152-main.jpg") == 1; }, 5000));
    QTest::qWait(200);
    EXPECT_TRUE(view.pixmap().isNull());
}
