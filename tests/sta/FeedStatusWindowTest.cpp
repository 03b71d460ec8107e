// The feed-status window on the test clock: what it shows for each state of
// the feed, its two polls and their ends, the buttons, and the main screen
// that opens it after a workflow listing.
#include "STATestSupport.h"

#include "platform/Dispatch.h"
#include "platform/Lifecycle.h"
#include "sta/FeedStatusMessage.h"
#include "sta/FeedStatusPoll.h"
#include "sta/OVSTAStatus.h"
#include "sta/OVSTAStatusDelegate.h"
#include "support/InsideWaits.h"

#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

using namespace statest;

namespace {

// A real status window is run over the test store and a scripted marketplace, with a clock that
// moves only when a test advances it. A test stores a feed row and queues the marketplace's
// answers or faults before opening the window, because opening an unfinished feed starts a call.
// From then on the stored row is the meeting point: the marketplace poll writes the status into
// it, and the window's refresh turns it into text and controls. Tests advance time, then compare
// the labels, the row, the request count and the recorded delegate calls. The message table skips
// all this and builds its texts from plain snapshots.
const QString kFeedId = QStringLiteral("50012000077");
const QString kFeedPath = QStringLiteral("/feeds/2021-06-30/feeds/50012000077");

// Both callbacks write to one list, so a test can check their order as well as their presence:
// Continue must give "continue 50012000077" and then "exit".
class RecordingDelegate : public OVSTAStatus_Delegate {
public:
    QStringList calls;
    // Runs inside the Continue callback, so a test can look at the window at the very moment the
    // screen is told. It may stay empty; calling an empty std::function would throw, hence the
    // check before the call.
    std::function<void()> onContinue;
    void startScanBoxProcessClicked(const QString& feedId) override {
        calls << QStringLiteral("continue ") + feedId;
        if (onContinue) onContinue();
    }
    void OVSTAStatusExit() override { calls << QStringLiteral("exit"); }
};

class FeedStatus : public WorkflowTest {
protected:
    // A window the test left open goes with it, its polls stopped.
    void TearDown() override { delete window.data(); }
    // A null status leaves the attribute unset, which differs from storing an empty text. Call it
    // before open(), which looks for the row. Tests keep the returned object to read back what the
    // polls stored.
    Feed* addFeed(const QString& status, qint64 skus, qint64 ready, qint64 failed = 0) {
        auto* feed = ctx()->insertNewObject<Feed>();
        feed->setBatchid(kFeedId);
        if (!status.isNull()) feed->setStatus(status);
        feed->setSkucount(skus);
        feed->setReadycount(ready);
        feed->setFailedcount(failed);
        save();
        return feed;
    }
    // The delegate and the feed ID are set before show(), since the message for that ID is
    // expected as soon as show() returns. It doesn't settle, so a test can act while the first
    // call is still under way.
    OVSTAStatus& open() {
        window = new OVSTAStatus;
        window->setDelegate(delegate);
        window->set_feedId(kFeedId);
        window->show();
        return *window;
    }
    // Waits until the polls have done what they are at.
    void settle() {
        // A finished job may post its result to this thread, and handling that may start another
        // job, so one round could return too early. Four rounds follow such a chain and still end
        // if work keeps coming.
        for (int i = 0; i < 4; ++i) {
            // A timeout fails the test but leaves only settle(); the caller carries on.
            ASSERT_TRUE(waitFor([] { return Dispatch::activeBackgroundJobs() == 0; }));
            QCoreApplication::processEvents();
        }
    }
    // Moves the clock on in steps of a second, letting each due cycle run.
    void pass(int seconds) {
        // pass(5) makes five advances with a settle() after each, so a timer started by one cycle
        // can come due later in the same call. A single jump of 5 s would leave it no further
        // tick.
        for (int i = 0; i < seconds; ++i) {
            clock->advance(std::chrono::seconds(1));
            settle();
        }
    }
    // Moves the clock on a second at a time until the message holds `text`
    // (false when `seconds` went by without it). A message the next refresh
    // replaces is looked at right after the refresh that shows it, whichever
    // of two cycles due at the same moment ran first.
    bool passUntilMessage(const char* text, int seconds) {
        // The text is looked for before each step, so a message already shown costs no time and
        // the clock stops at the second it appears.
        for (int i = 0; i < seconds && !message().contains(QLatin1String(text)); ++i) pass(1);
        return message().contains(QLatin1String(text));
    }
    int feedCalls() const { return sb.requestCount(kFeedPath); }
    // Moves the clock on until the marketplace poll has made its next call.
    void nextCall() {
        // The count must rise, not rise by one, because a call that is retried makes several
        // requests. The loop ends after pass() has settled, so the caller can check the stored
        // result at once; 30 s without a request fails instead of looping on.
        const int before = feedCalls();
        for (int i = 0; i < 30 && feedCalls() == before; ++i) pass(1);
        ASSERT_GT(feedCalls(), before);
    }
    QString message() { return window->findChild<QLabel*>("lblMsg")->text(); }
    // isHidden() reads the control's own state, so the answer doesn't depend on whether the window
    // itself is on screen.
    bool shown(const char* name) { return !window->findChild<QWidget*>(QLatin1String(name))->isHidden(); }

    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    // Becomes null when the window is destroyed, which is how tests tell a deleted window from a
    // closed one. It also makes the delete in TearDown() harmless after the window has gone.
    QPointer<OVSTAStatus> window;
};

}  // namespace

TEST(FeedStatusMessages, EachStateShowsItsMessageAndControls) {
    struct Case {
        const char* what;
        // nullopt stands for a row without a status, which is expected to read as CANCELLED.
        std::optional<QString> status;
        qint64 skus, ready;
        bool hasBeenDone;
        // Only the start is compared, because a waiting text goes on with the time of the last
        // update.
        const char* begins;
        // In this table Continue goes with a ready count above 0, and finish is the opposite of
        // the spinner: the refresh goes on exactly while the spinner turns.
        bool cont, spinner, picture, finish;
    };
    // DONE is matched in either letter case, but the error prefix only in capitals, so "error:
    // later" counts as still waiting. 0 ready of 0 SKUs is complete, yet offers no Continue. With
    // fewer ready than listed, hasBeenDone picks the text: false gives the one-time success
    // message, true the one about FBA processing.
    const std::vector<Case> cases = {
        {"in queue", QString("IN_QUEUE"), 3, 0, false, "Waiting for Amazon to process the feed: IN_QUEUE<br>(Last update: ",
         false, true, false, false},
        {"done, all ready", QString("DONE"), 3, 3, false, "<font color=\"green\"><b>FBA Listings Complete!</b></font>", true,
         false, true, true},
        {"done in small letters", QString("done"), 3, 3, false, "<font color=\"green\"><b>FBA Listings Complete!", true,
         false, true, true},
        {"done, no SKUs", QString("DONE"), 0, 0, false, "<font color=\"green\"><b>FBA Listings Complete!", false, false,
         true, true},
        {"first done, fewer ready", QString("DONE"), 3, 1, false,
         "<font color=\"green\"><b>Listing feed has been proccessed successfully</b></font>", true, true, false, false},
        {"later done, fewer ready", QString("DONE"), 3, 0, true, "<b>Amazon is processing these listings for FBA</b>",
         false, true, false, false},
        {"cancelled with a ready SKU", QString("Cancelled"), 3, 1, false,
         "<font color=\"red\"><b>Feed Status: Cancelled</b></font>", true, false, false, true},
        {"fatal", QString("FATAL"), 3, 0, false, "<font color=\"red\"><b>Feed Status: FATAL</b></font>", false, false,
         false, true},
        {"no status at all", std::nullopt, 3, 0, false, "<font color=\"red\"><b>Feed Status: CANCELLED", false, false,
         false, true},
        {"an error, escaped", QString("ERROR: <b>Service Unavailable</b> & more"), 3, 0, false,
         "<font color=\"red\"><b>Feed Status: ERROR: &lt;b&gt;Service Unavailable&lt;/b&gt; &amp; more</b></font>", false,
         false, false, true},
        {"an error prefix in small letters waits", QString("error: later"), 3, 0, false,
         "Waiting for Amazon to process the feed: error: later", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FeedSnapshot feed;
        feed.found = true;
        feed.status = c.status;
        feed.skucount = c.skus;
        feed.readycount = c.ready;
        // One failure in every case shows that failures don't hold back completion: 3 ready of 3
        // with 1 failed is still complete.
        feed.failedcount = 1;
        const FeedStatusView view = FeedStatusMessage::build(feed, c.hasBeenDone, QDateTime::currentDateTimeUtc());
        EXPECT_TRUE(view.html.startsWith(QLatin1String(c.begins))) << view.html.toStdString();
        EXPECT_EQ(view.summary, QStringLiteral("SKU #: %1, Ready #: %2, Failed #: 1").arg(c.skus).arg(c.ready));
        EXPECT_EQ(view.showContinue, c.cont);
        EXPECT_EQ(view.showSpinner, c.spinner);
        EXPECT_EQ(view.showPicture, c.picture);
        EXPECT_EQ(view.finish, c.finish);
    }
    // A default snapshot has no row behind it and gives no text; the window words that case
    // itself.
    EXPECT_TRUE(FeedStatusMessage::build({}, false, QDateTime::currentDateTimeUtc()).html.isEmpty());
}

TEST_F(FeedStatus, AFeedIdWithoutARowSaysSoAndStartsNothing) {
    open();
    EXPECT_EQ(message(), "Invalid Feed ID: " + kFeedId);
    EXPECT_FALSE(shown("prProgress"));
    EXPECT_FALSE(shown("cmdContinue"));
    // The polls are null here, not merely stopped. Tests that store a row first can use these
    // pointers without a check.
    EXPECT_FALSE(window->marketplacePoll());
    EXPECT_FALSE(window->storedFeedPoll());
    window->findChild<QPushButton*>("cmdCancel")->click();
    EXPECT_EQ(delegate->calls, QStringList{"exit"});
}

TEST_F(FeedStatus, AFeedDoneAndReadyAtOpeningIsCompleteAtOnceWithoutAMarketplaceCall) {
    addFeed(QStringLiteral("DONE"), 2, 2);
    open();
    settle();
    EXPECT_TRUE(message().contains("FBA Listings Complete!"));
    EXPECT_TRUE(shown("cmdContinue"));
    EXPECT_TRUE(shown("imgDONE"));
    EXPECT_FALSE(shown("prProgress"));
    EXPECT_EQ(window->findChild<QLabel*>("lblSummary")->text(), "SKU #: 2, Ready #: 2, Failed #: 0");
    EXPECT_EQ(feedCalls(), 0);
    EXPECT_TRUE(window->marketplacePoll()->isStopped());
    EXPECT_TRUE(window->storedFeedPoll()->isStopped());
    // One cycle is enough: it reads 2 ready of 2 from the store and stops.
    EXPECT_EQ(window->storedFeedPoll()->cyclesFinished(), 1);
    EXPECT_TRUE(window->_finish());
    // The refresh has ended: no further refresh however long it stays open.
    const int refreshes = window->refreshes();
    // 12 s covers two refresh intervals of 5 s, so a refresh still running would raise the count.
    pass(12);
    EXPECT_EQ(window->refreshes(), refreshes);
}

TEST_F(FeedStatus, TheFeedIsFollowedUntilItsSkusAreReadyAndContinueAsksTheScreen) {
    Feed* feed = addFeed(QStringLiteral("IN_QUEUE"), 2, 0);
    sb.answerNext(1, 200, R"({"feedId":"50012000077","feedType":"JSON_LISTINGS_FEED","processingStatus":"IN_PROGRESS",
                             "marketplaceIds":["ATVPDKIKX0DER"],"createdTime":"2026-03-05T12:00:00Z"})", kFeedPath);
    open();
    settle();
    EXPECT_EQ(feedCalls(), 1);
    // The poll stores the status as soon as the call is answered, but the label changes only at
    // the next refresh, so 5 s pass before the message is checked.
    EXPECT_EQ(feed->status(), "IN_PROGRESS");
    pass(5);
    EXPECT_TRUE(message().startsWith("Waiting for Amazon to process the feed: IN_PROGRESS"));
    EXPECT_FALSE(shown("cmdContinue"));

    // The marketplace has processed it: the first refresh says so.
    sb.answerNext(1, 200, R"({"feedId":"50012000077","feedType":"JSON_LISTINGS_FEED","processingStatus":"DONE",
                             "marketplaceIds":["ATVPDKIKX0DER"],"createdTime":"2026-03-05T12:00:00Z"})", kFeedPath);
    ASSERT_TRUE(passUntilMessage("Listing feed has been proccessed successfully", 15)) << message().toStdString();
    EXPECT_EQ(feed->status(), "DONE");
    // One call at opening and one that brought DONE. The count is still 2 at the end, so the ready
    // SKUs were learned from the store alone.
    EXPECT_EQ(feedCalls(), 2);
    EXPECT_TRUE(window->marketplacePoll()->isStopped());
    // The next refresh, 5 s on, says what follows.
    ASSERT_TRUE(passUntilMessage("Amazon is processing these listings for FBA", 5)) << message().toStdString();
    // The longest message is shown whole: the window is as high as it needs.
    EXPECT_GE(window->height(), window->layout()->totalHeightForWidth(window->width()));

    // The watcher marks one SKU ready, then the other.
    feed->setReadycount(1);
    save();
    pass(5);
    EXPECT_TRUE(shown("cmdContinue"));
    feed->setReadycount(2);
    save();
    pass(5);
    EXPECT_TRUE(message().contains("FBA Listings Complete!"));
    EXPECT_EQ(feedCalls(), 2);

    // The button's title shows its ampersand (no shortcut letter).
    auto* continueButton = window->findChild<QPushButton*>("cmdContinue");
    // Qt takes a single ampersand as the mark of a shortcut letter and draws a doubled one as a
    // plain ampersand. Folding the pairs gives the title as the seller reads it.
    EXPECT_TRUE(QKeySequence::mnemonic(continueButton->text()).isEmpty());
    EXPECT_EQ(QString(continueButton->text()).replace(QStringLiteral("&&"), QStringLiteral("&")),
              "Continue Scan, Box & Ship");

    // Continue tells the screen first, then the window closes.
    bool openWhenAsked = false;
    delegate->onContinue = [&] { openWhenAsked = window && window->isVisible(); };
    window->findChild<QPushButton*>("cmdContinue")->click();
    EXPECT_TRUE(openWhenAsked);
    EXPECT_EQ(delegate->calls, (QStringList{"continue " + kFeedId, "exit"}));
    // The closed window waits for a deferred-delete event, so that event is sent by hand here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(FeedStatus, AFailureThatMayPassKeepsTheStoredStatusAndTheFeedIsAskedAgain) {
    Feed* feed = addFeed(QStringLiteral("IN_PROGRESS"), 1, 0);
    const QByteArray inProgress = R"({"feedId":"50012000077","feedType":"JSON_LISTINGS_FEED",)"
                                  R"("processingStatus":"IN_PROGRESS","createdTime":"2026-03-05T12:00:00Z"})";
    struct Case {
        const char* what;
        // The number armed covers the first attempt and its retries: 4 for a rate limit, 1 for an
        // unreadable body, 2 for the others.
        std::function<void()> arm;  // the fault of every attempt of one call
    };
    const std::vector<Case> cases = {
        {"a 503 past the retry", [this] { sb.failNext(2, 503, kFeedPath); }},
        {"a 500 past the retry", [this] { sb.failNext(2, 500, kFeedPath); }},
        {"a dropped connection", [this] { sb.dropConnectionNext(2, kFeedPath); }},
        {"a rate limit past the retries", [this] { sb.throttleNext(4, kFeedPath); }},
        {"a token refused after its renewal", [this] { sb.expireTokenNext(2, kFeedPath); }},
        {"a body that does not read", [this] { sb.malformedNext(1, kFeedPath); }},
    };
    sb.answerNext(1, 200, inProgress, kFeedPath);
    open();
    settle();
    ASSERT_EQ(feedCalls(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stored afresh in each round, so the check that a failed call leaves it alone doesn't
        // depend on what the previous good answer did to it.
        feed->setResultFeedDocumentId(QStringLiteral("doc-1"));
        save();
        c.arm();
        nextCall();
        // Nothing pending means the retries ran to their end; a leftover fault would hit the good
        // call that follows.
        EXPECT_EQ(sb.pendingFaults(), 0);
        sb.clearFaults();
        EXPECT_EQ(feed->status(), "IN_PROGRESS");
        EXPECT_EQ(feed->resultFeedDocumentId(), "doc-1");
        EXPECT_FALSE(window->marketplacePoll()->isStopped());
        EXPECT_FALSE(window->storedFeedPoll()->isStopped());
        pass(5);
        // Still waiting, with the time of the call that could not reach the marketplace.
        EXPECT_TRUE(message().startsWith("Waiting for Amazon to process the feed: IN_PROGRESS")) << message().toStdString();
        EXPECT_TRUE(message().contains("Amazon could not be reached at ")) << message().toStdString();
        EXPECT_TRUE(shown("prProgress"));
        EXPECT_FALSE(window->_finish());

        // The next cycle asks again; an answer clears the note.
        sb.answerNext(1, 200, inProgress, kFeedPath);
        nextCall();
        pass(5);
        EXPECT_FALSE(message().contains("could not be reached")) << message().toStdString();
    }
    // A status other than the one kept so far proves that answers are still stored after six
    // failures.
    sb.answerNext(1, 200,
                  R"({"feedId":"50012000077","feedType":"JSON_LISTINGS_FEED","processingStatus":"IN_QUEUE",)"
                  R"("createdTime":"2026-03-05T12:00:00Z"})",
                  kFeedPath);
    nextCall();
    EXPECT_EQ(feed->status(), "IN_QUEUE");
    sb.answerNext(20, 200, inProgress, kFeedPath);
}

TEST_F(FeedStatus, ARequestTheMarketplaceRefusesIsStoredAsAnErrorAndEndsThePolls) {
    Feed* feed = addFeed(QStringLiteral("IN_PROGRESS"), 1, 0);
    sb.failNext(2, 400, kFeedPath);
    open();
    settle();
    // The stored text starts with the prefix the message builder matches, so the next refresh
    // shows it in red and ends.
    EXPECT_TRUE(feed->status().startsWith("ERROR: ")) << feed->status().toStdString();
    pass(10);
    EXPECT_TRUE(message().startsWith("<font color=\"red\"><b>Feed Status: ERROR: ")) << message().toStdString();
    EXPECT_FALSE(shown("prProgress"));
    EXPECT_TRUE(window->marketplacePoll()->isStopped());
    EXPECT_TRUE(window->storedFeedPoll()->isStopped());
    EXPECT_TRUE(window->_finish());
    const int calls = feedCalls();
    // A running poll is expected to ask again within 30 s, as in nextCall(), so an unchanged count
    // means it has ended.
    pass(30);
    EXPECT_EQ(feedCalls(), calls);
    sb.clearFaults();
}

TEST_F(FeedStatus, AFeedRowDeletedWhileOpenStopsBothPolls) {
    Feed* feed = addFeed(QStringLiteral("IN_QUEUE"), 1, 0);
    sb.answerNext(20, 200, R"({"feedId":"50012000077","processingStatus":"IN_QUEUE"})", kFeedPath);
    open();
    settle();
    ctx()->deleteObject(feed);
    save();
    pass(10);
    EXPECT_TRUE(window->marketplacePoll()->isStopped());
    EXPECT_TRUE(window->storedFeedPoll()->isStopped());
    // Counted after the polls have stopped, since a call could still fall due before they noticed
    // that the row was gone.
    const int calls = feedCalls();
    pass(20);
    EXPECT_EQ(feedCalls(), calls);
    sb.clearFaults();
}

TEST_F(FeedStatus, CancelStopsThePollsWithinOneMoreCallAndTellsTheScreenOnly) {
    addFeed(QStringLiteral("IN_QUEUE"), 1, 0);
    sb.answerNext(20, 200, R"({"feedId":"50012000077","processingStatus":"IN_QUEUE"})", kFeedPath);
    open();
    settle();
    pass(3);
    const int before = feedCalls();
    window->findChild<QPushButton*>("cmdCancel")->click();
    EXPECT_TRUE(window.isNull() || window->_isClosed());
    pass(30);
    // A cycle already under way may finish its call, hence one more is allowed.
    EXPECT_LE(feedCalls(), before + 1);
    EXPECT_EQ(delegate->calls, QStringList{"exit"});
    sb.clearFaults();
}

TEST_F(FeedStatus, ClosedFromTheTitleBarDuringAStalledCallItGoesAtOnceAndTheLateAnswerIsDropped) {
    Feed* feed = addFeed(QStringLiteral("IN_PROGRESS"), 2, 0);
    sb.delayNext(1, 4000, kFeedPath);  // the marketplace is slow to answer (then refuses the unknown feed)
    open();
    // Closing before the call has begun would test nothing, so the log line is awaited first.
    ASSERT_TRUE(waitFor([] { return Log::capturedContains(QStringLiteral("Call Feed API")); }));
    InsideWaits::titleBarClose(window);
    InsideWaits::letDeletionsRun();
    // Gone before the marketplace answered; the screen was told.
    EXPECT_TRUE(window.isNull());
    // The delayed request isn't counted yet, which shows that the window went before the answer.
    EXPECT_EQ(feedCalls(), 0);
    EXPECT_EQ(delegate->calls, QStringList{"exit"});

    // The call ends on its own; what it brings is not stored, and nothing more is asked.
    ASSERT_TRUE(waitFor([&] { return feedCalls() > 0 && Dispatch::activeBackgroundJobs() == 0; }));
    const int calls = feedCalls();
    pass(30);
    // With the window open, a refusal can be stored as an ERROR text; here the old status stays.
    EXPECT_EQ(feed->status(), "IN_PROGRESS");
    EXPECT_EQ(feedCalls(), calls);
    EXPECT_EQ(delegate->calls, QStringList{"exit"});
}

TEST_F(FeedStatus, AtTheProgramsExitTheRefreshAndBothPollsStop) {
    addFeed(QStringLiteral("IN_QUEUE"), 1, 0);
    sb.answerNext(20, 200, R"({"feedId":"50012000077","processingStatus":"IN_QUEUE"})", kFeedPath);
    open();
    settle();
    pass(3);
    const int calls = feedCalls();
    Lifecycle::beginExit();
    pass(30);
    // Counted only after 30 s, so a refresh already due at the exit doesn't upset the comparison.
    const int refreshes = window->refreshes();
    pass(30);
    EXPECT_LE(feedCalls(), calls + 1);
    EXPECT_TRUE(window->marketplacePoll()->isStopped());
    EXPECT_TRUE(window->storedFeedPoll()->isStopped());
    EXPECT_FALSE(window->marketplacePoll()->isRunning());
    EXPECT_FALSE(window->storedFeedPoll()->isRunning());
    EXPECT_EQ(window->refreshes(), refreshes);
    // The window goes with the screen, its polls already ended.
    delete window.data();
    // The exit state is shared by the whole program, so it is lifted for later tests, and only
    // after the window is gone.
    Lifecycle::resetForTests();
    sb.clearFaults();
}
