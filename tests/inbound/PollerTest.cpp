// OperationStatus: the wait for an asynchronous operation over the
// sandbox's scripted operations, with the message window and the delegate
// recorded.
#include "InboundTestSupport.h"

#include "app/OVMessage.h"
#include "support/ScriptedAlerts.h"

#include <algorithm>
#include <memory>

using namespace inboundtest;

namespace {

// Checks how OperationStatus waits for an asynchronous operation: its yes or no, how often it
// polls and pauses, and what it tells the user. The fixture scripts the sandbox's answers, starts
// an operation with generatePackingOptions and clears the request log, so polls() counts status
// reads of the wait alone. A reply to an expected message window must be queued with answerMessage
// before the wait starts, because the wait opens the window and returns only after it is closed.
// Progress reports land in the delegate below, message windows in the fixture's shown list.
struct RecordingDelegate : OperationStatusDelegate {
    std::vector<std::pair<bool, QString>> reports;
    std::function<void(const QString&)> onReport;
    // The report is stored before the callback runs, so a callback that asks count() already sees
    // the current one.
    void doControlStatus_title(bool busy, const QString& title) override {
        reports.push_back({busy, title});
        if (onReport) onReport(title);
    }
    int count(const QString& title) const {
        return int(std::count_if(reports.begin(), reports.end(), [&](const auto& r) { return r.second == title; }));
    }
};

// Values copied out of a message window while it is open, so the checks can run after it has
// closed.
struct ShownMessage {
    QString title, text;
    bool goBackShown = false;
    bool warning = false;
};

const QString kStep = QStringLiteral("Create Workflow");

class Poller : public InboundTest {
protected:
    // An operation of a created plan that answers as `script` says.
    QString operationScripted(const Sandbox::InboundOperationScript& script) {
        const QString plan = activePlan();
        // The script has to be in place before the next line starts the operation it describes.
        sb.scriptInboundOperation(QStringLiteral("generatePackingOptions"), script);
        const GeneralResponse started = client().generatePackingOptions(plan);
        // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void. If
        // the start fails, the id below falls back to an empty string.
        EXPECT_EQ(started.errorText(), "");
        // Making the plan and starting the operation sent requests of their own; they must not
        // count as polls.
        sb.clearRequests();
        return started.operationId.value_or(QString());
    }
    // The next message window: recorded, then closed with OK or Go back.
    void answerMessage(bool goBack) {
        modal.then([this, goBack](QDialog& dialog) {
            // The cast is unchecked, so use this only where the next dialog is an OVMessage. The
            // fields are read before a button command closes it.
            auto& message = static_cast<OVMessage&>(dialog);
            shown.push_back({message.title(), message.msg(), message.allowGoBack(), message.iswarning()});
            if (goBack) {
                message.cmdGoBack();
            } else {
                message.cmdOKClicked();
            }
        });
    }
    int polls() const { return sb.requestCount(kApi + "/operations"); }
    // The poller's own 2 s pauses since markSleeps() (the request pacing's waits are not counted).
    size_t pauses() const {
        const auto& all = clock->sleeps();
        // Counts only sleeps of exactly 2000 ms from index sleepsBefore on. Without a markSleeps()
        // call that index is 0 and the sleeps of the setup are counted too.
        return size_t(std::count(all.begin() + long(sleepsBefore), all.end(), std::chrono::milliseconds(2000)));
    }
    void markSleeps() { sleepsBefore = clock->sleeps().size(); }

    std::vector<ShownMessage> shown;
    size_t sleepsBefore = 0;
};

// A null code, message or details leaves the key out of the JSON, while an empty string is written
// as an empty value. The tests use both forms.
QJsonObject problemOf(const char* code, const char* message, const char* details, const char* severity) {
    QJsonObject p{{"severity", severity}};
    if (code) p["code"] = code;
    if (message) p["message"] = message;
    if (details) p["details"] = details;
    return p;
}

TEST_F(Poller, ThreeInProgressThenSuccessPollsFourTimesWithThreePauses) {
    // Three answers in progress and then SUCCESS: 3 + 1 = 4 polls, with a pause after each of the
    // first three.
    const QString op = operationScripted(Sandbox::InboundOperationScript::after(3, "SUCCESS"));
    markSleeps();
    RecordingDelegate window;
    OperationStatus wait;
    wait.setDelegate(&window);
    EXPECT_TRUE(wait.getOperationStatus_stepTitle(op, kStep));
    EXPECT_EQ(polls(), 4);
    ASSERT_EQ(pauses(), 3u);
    // Stricter than the count above: any sleep of another length since markSleeps() fails here.
    for (size_t i = sleepsBefore; i < clock->sleeps().size(); ++i) EXPECT_EQ(clock->sleeps()[i].count(), 2000);
    // The awaiting text is reported once per poll, the last one included, hence 4 and not 3.
    EXPECT_EQ(window.count(OperationStatus::awaitingText()), 4);
    EXPECT_EQ(window.reports.back(), std::make_pair(true, QStringLiteral("DONE")));
    EXPECT_EQ(window.count("DONE"), 1);
    EXPECT_TRUE(modal.opened().empty());
    EXPECT_EQ(OperationStatus::awaitingText(), "Awaiting Amazon response ....");
}

TEST_F(Poller, WarningsOfASuccessAreShownWithGoBack) {
    // Only W1 and W2 may reach the window. W3 is dropped for its unverified-address text, E1 for
    // its severity and W4 for its empty message. W1 is written in lower case to show that the
    // severity is compared without regard to case.
    const QJsonArray problems{problemOf("W1", "Check the carton count", "Box 2 looks light", "warning"),
                              problemOf("W2", "Second warning", nullptr, "WARNING"),
                              problemOf("W3", "Address was unable to be verified. Please check it.", nullptr, "WARNING"),
                              problemOf("E1", "An error is not a warning", nullptr, "ERROR"),
                              // The message is a required part of a problem: an empty one says nothing.
                              problemOf("W4", "", "A warning without a message", "WARNING")};
    // Message and details are on lines of their own, with a blank line between problems. The codes
    // are left out here, unlike in the window of a failed operation.
    const QString text = QStringLiteral("Check the carton count\nBox 2 looks light\n\nSecond warning");
    for (bool goBack : {false, true}) {
        SCOPED_TRACE(goBack);
        shown.clear();
        const QString op = operationScripted(Sandbox::InboundOperationScript::after(0, "SUCCESS", problems));
        answerMessage(goBack);
        OperationStatus wait;
        // Go back turns the success into a no, so the caller does not move on; OK keeps the yes.
        EXPECT_EQ(wait.getOperationStatus_stepTitle(op, kStep), !goBack);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, kStep);
        EXPECT_EQ(shown[0].text, text);
        EXPECT_TRUE(shown[0].goBackShown);
        EXPECT_TRUE(shown[0].warning);
    }

    // With the warnings flag off: no window, yes.
    shown.clear();
    const QString op = operationScripted(Sandbox::InboundOperationScript::after(0, "SUCCESS", problems));
    OperationStatus quiet;
    // No reply is queued for this wait, since none of the warnings may open a window.
    EXPECT_TRUE(quiet.getOperationStatus_stepTitle_showwarning(op, kStep, false));
    EXPECT_TRUE(shown.empty());
}

TEST_F(Poller, AnUnverifiedAddressAloneIsNoWarning) {
    // The wording differs from W3 above by a prefix and a small letter, so the address warning is
    // recognised by part of its text, without regard to case.
    const QString op = operationScripted(Sandbox::InboundOperationScript::after(
        1, "SUCCESS", {problemOf("BadRequest", "WARNING: address was unable to be verified.", nullptr, "WARNING")}));
    OperationStatus wait;
    EXPECT_TRUE(wait.getOperationStatus_stepTitle(op, kStep));
    EXPECT_TRUE(modal.opened().empty());
}

TEST_F(Poller, AFailedOperationShowsEveryProblemAndAnswersNo) {
    const QString op = operationScripted(Sandbox::InboundOperationScript::after(
        2, "FAILED",
        {problemOf("FBA_INB_0182", "Prep classification was missing", "Resource 'A-1'", "ERROR"),
         problemOf("FBA_INB_0004", "A warning that comes with the failure", nullptr, "WARNING")}));
    answerMessage(false);
    OperationStatus wait;
    // The flag that silences warnings covers a success only: a failure opens its window even with
    // false, and lists the problem of severity WARNING as well.
    EXPECT_FALSE(wait.getOperationStatus_stepTitle_showwarning(op, kStep, false));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, kStep);
    // Code, message and details each take a line. The second problem has no details and gets no
    // empty line for them.
    EXPECT_EQ(shown[0].text, QStringLiteral("FBA_INB_0182\nPrep classification was missing\nResource 'A-1'\n\n"
                                            "FBA_INB_0004\nA warning that comes with the failure"));
    EXPECT_FALSE(shown[0].goBackShown);
    EXPECT_TRUE(shown[0].warning);
    EXPECT_EQ(polls(), 3);

    // Without problems: the failure is still said, and no.
    const QString silent = operationScripted(Sandbox::InboundOperationScript::after(0, "FAILED"));
    answerMessage(false);
    OperationStatus again;
    EXPECT_FALSE(again.getOperationStatus_stepTitle(silent, kStep));
    // The list was not cleared, so the second failure is entry 1.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, OperationStatus::failedWithoutProblemsText(kStep));
    // The wording is spelled out as well, because the comparison with failedWithoutProblemsText()
    // would follow any change of that function.
    EXPECT_EQ(shown[1].text,
              "Amazon reports that 'Create Workflow' failed, without saying why. Please try again.");
}

// A status reply answered 200 that names no status is no success.
TEST_F(Poller, AStatusReplyWithoutAStatusIsNoSuccess) {
    const QString op = operationScripted({});
    // Replaces one reply under the operations path. It is queued after the operation was started,
    // so the first poll of the wait receives it.
    sb.answerNext(1, 200, R"({"operationId": "x", "operationProblems": []})", kApi + "/operations");
    answerMessage(false);
    OperationStatus wait;
    EXPECT_FALSE(wait.getOperationStatus_stepTitle(op, kStep));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "ERROR: The marketplace sent a reply that could not be read");
}

TEST_F(Poller, StatusesAreComparedWithoutRegardToCaseAndUnknownOnesArePolledAgainAtOnce) {
    const QString lower = operationScripted(Sandbox::InboundOperationScript::after(0, "success"));
    OperationStatus wait;
    EXPECT_TRUE(wait.getOperationStatus_stepTitle(lower, kStep));

    Sandbox::InboundOperationScript unknown;
    // PENDING is polled again without a pause, in_progress after one pause of 2 s, and SUCCESS
    // ends the wait: three polls, one pause.
    unknown.statuses = {"PENDING", "in_progress", "SUCCESS"};
    const QString op = operationScripted(unknown);
    markSleeps();
    OperationStatus second;
    EXPECT_TRUE(second.getOperationStatus_stepTitle(op, kStep));
    EXPECT_EQ(polls(), 3);
    EXPECT_EQ(pauses(), 1u);  // only after IN_PROGRESS
}

TEST_F(Poller, AStatusThatCannotBeReadAnswersNo) {
    const QString op = operationScripted({});
    sb.malformedNext(1, kApi + "/operations");
    answerMessage(false);
    RecordingDelegate window;
    OperationStatus wait;
    wait.setDelegate(&window);
    EXPECT_FALSE(wait.getOperationStatus_stepTitle(op, kStep));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "ERROR: The marketplace sent a reply that could not be read");
    EXPECT_FALSE(shown[0].goBackShown);
    // DONE is reported after a failed read too, so a progress window is not left showing the
    // awaiting text.
    EXPECT_EQ(window.reports.back().second, "DONE");

    // An operation the marketplace does not know: its error text.
    shown.clear();
    answerMessage(false);
    OperationStatus other;
    // An id that was never handed out by the sandbox; the error text of the reply is shown as it
    // came.
    EXPECT_FALSE(other.getOperationStatus_stepTitle("0f0e0d0c-0b0a-4999-8888-777766665555", kStep));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Operation 0f0e0d0c-0b0a-4999-8888-777766665555 was not found");
}

TEST_F(Poller, AnExceptionOfAnyKindDuringTheWaitIsShownAndAnswersNoAfterDone) {
    struct Case {
        const char* what;
        std::function<void()> raise;
        QString shown;
    };
    // One exception with a text of its own and one that is no std::exception, so a handler for
    // std::exception alone would let the second through.
    const Case cases[] = {
        {"a standard exception", [] { throw std::runtime_error("window gone"); }, "window gone"},
        {"anything else", [] { throw 42; }, "An exception of an unknown kind was raised"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so that its count starts at zero. These errors arrive as alerts
        // and not as an OVMessage, so no answerMessage is queued.
        ScriptedAlerts alerts;
        const QString op = operationScripted({});
        RecordingDelegate window;
        window.onReport = [&](const QString& title) {
            // Raises at the second awaiting report, when one poll is already behind. The title is
            // checked first, so the closing DONE report does not raise again.
            if (title == OperationStatus::awaitingText() && window.count(title) == 2) c.raise();
        };
        OperationStatus wait;
        wait.setDelegate(&window);
        // Starts as true so that the check below proves the wait itself answered no.
        bool answer = true;
        EXPECT_NO_THROW(answer = wait.getOperationStatus_stepTitle(op, kStep));
        EXPECT_FALSE(answer);
        ASSERT_EQ(alerts.count(), 1u);
        EXPECT_TRUE(alerts.last().message.contains(c.shown)) << alerts.last().message.toStdString();
        EXPECT_EQ(alerts.last().windowTitle, "Error");
        ASSERT_FALSE(window.reports.empty());
        EXPECT_EQ(window.reports.back().second, "DONE");
    }
}

TEST_F(Poller, WithoutADelegateOrWithOneGoneTheWaitGoesOn) {
    const QString op = operationScripted(Sandbox::InboundOperationScript::after(2, "SUCCESS"));
    auto window = std::make_unique<RecordingDelegate>();
    OperationStatus wait;
    wait.setDelegate(window.get());
    // The window closes during the first slice of the wait.
    wait.pump = [&](int) { window.reset(); };
    EXPECT_TRUE(wait.getOperationStatus_stepTitle(op, kStep));
    EXPECT_EQ(wait.delegate(), nullptr);
    EXPECT_EQ(polls(), 3);

    const QString second = operationScripted({});
    OperationStatus none;
    EXPECT_TRUE(none.getOperationStatus_stepTitle(second, kStep));
}

TEST_F(Poller, AnOperationStillAtWorkAfterHalfAnHourEndsTheWait) {
    // Far more answers in progress than half an hour of polling can use up, so only the time limit
    // can end this wait.
    const QString op = operationScripted(Sandbox::InboundOperationScript::after(100000, "SUCCESS"));
    const QDateTime started = clock->now();
    answerMessage(false);
    OperationStatus wait;
    // Moves the test clock by the length of each slice instead of really waiting, so the 30
    // minutes pass only on that clock.
    wait.pump = [this](int ms) { clock->advance(std::chrono::milliseconds(ms)); };
    EXPECT_FALSE(wait.getOperationStatus_stepTitle(op, kStep));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, kStep);
    EXPECT_EQ(shown[0].text, "Amazon has not finished 'Create Workflow' after 30 minutes. Please try again later.");
    // A poll every 2.5 s: the first after 0.5 s, the last once 30 minutes have passed.
    EXPECT_EQ(polls(), 721);
    EXPECT_GE(started.secsTo(clock->now()), 30 * 60);
    // The 3 s of room cover one poll interval of 2.5 s beyond the limit.
    EXPECT_LT(started.secsTo(clock->now()), 30 * 60 + 3);
}

}  // namespace
