/*
 * Drives the message and error helpers of Utilities and the OVMessage window with nobody at the
 * screen. In the fixture's tests, answers are queued in ScriptedAlerts before a call, and the
 * requests it recorded are read back afterwards. The fixture also starts the crash reporter on a
 * log in the data folder, so a test can tell an error that was reported from one that was merely
 * logged or shown. The window tests do without the fixture: they queue steps in a ScriptedModal,
 * which press the dialog's buttons while Modal::run has it open.
 */
#include "app/OVMessage.h"
#include "app/Utilities.h"
#include "platform/Clock.h"
#include "platform/CrashReporter.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedModal.h"

#include <QFile>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

QString crashLogPath() { return Paths::dataFolder() + "/crash.log"; }

// A log that cannot be opened reads as empty text, so "nothing was reported" holds both for an
// empty file and for one that was never made.
QString crashLog() {
    QFile f(crashLogPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class Messages : public ::testing::Test {
protected:
    void SetUp() override {
        CrashReporterConfig config;
        config.appVersion = "13.May.2026";
        config.crashLogPath = crashLogPath();
        CrashReporter::start(config);
        // The capture is reached through static calls and so outlives a single test; without this,
        // text logged by an earlier test could satisfy capturedContains.
        Log::clearCapture();
    }
    ScriptedAlerts alerts;
};

}  // namespace

TEST_F(Messages, QuestionAnswersOneThousandForYesAndOneThousandOneForNo) {
    // The answer must be queued before the question, since the call returns only with an answer.
    // YES is the first button and gives 1000, NO the second and gives 1001.
    alerts.answer(kAlertSecondButton);
    EXPECT_EQ(Utilities::AskYesNo_title_isWarning("Delete the list?", "Delete", true), 1001);
    alerts.answer(kAlertFirstButton);
    EXPECT_EQ(Utilities::AskYesNo_title_isWarning("Delete the list?", "Delete", false), 1000);
    const auto shown = alerts.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].request.buttons, (QStringList{"YES", "NO"}));
    EXPECT_TRUE(shown[0].request.warning);
    EXPECT_FALSE(shown[1].request.warning);
    EXPECT_EQ(shown[0].request.windowTitle, "Delete");  // the question's window is titled
    EXPECT_EQ(shown[0].request.informative, QString());
}

TEST_F(Messages, MessageWithoutTextShowsError) {
    // A null text is replaced by "Error" in the message alone; the title and the warning flag are
    // passed on as given.
    Utilities::ShowMessage_title_isError(QString(), "Title", false);
    Utilities::ShowMessage_title_isError("Saved.", "Done", true);
    const auto shown = alerts.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].request.message, "Error");
    EXPECT_EQ(shown[0].request.windowTitle, "Title");
    EXPECT_FALSE(shown[0].request.warning);
    EXPECT_EQ(shown[1].request.buttons, QStringList{"OK"});
    EXPECT_TRUE(shown[1].request.warning);
}

TEST_F(Messages, AlertFromWorkerShowsOnGuiThreadAndWorkerGoesOnOnlyAfterOK) {
    std::atomic<int> stage{0};
    std::thread worker([&] {
        stage = 1;
        Utilities::ShowMessage_title_isError("Scan finished", "Done", false);
        stage = 2;
    });
    // The wait comes before the join because the alert has to be shown on the GUI thread while the
    // worker is still inside ShowMessage. Stage becomes 2 only once that call has returned.
    Dispatch::waitUntil([&] { return stage.load() == 2; });
    worker.join();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(alerts.shown()[0].onGuiThread);
}

TEST_F(Messages, IgnoredTextIsLoggedAndShownButNeverReported) {
    const QString text = "Print failed: selected PRINTER is NOT found on this machine";
    EXPECT_TRUE(Utilities::shouldIgnoreErrorText(text));
    // The cast picks the overload that takes a pointer, where null means there is no text to
    // judge.
    EXPECT_FALSE(Utilities::shouldIgnoreErrorText(static_cast<const QString*>(nullptr)));
    // Naming the selected printer is not enough for a text to be ignored.
    EXPECT_FALSE(Utilities::shouldIgnoreErrorText(QString("Selected Printer")));

    Utilities::LogErrorText_showMsg(text, true);
    Utilities::LogError_showMsg(text, true);
    Utilities::LogException_showMsg(ExceptionInfo{"PrinterException", text}, true);
    EXPECT_TRUE(Log::capturedContains(text));
    EXPECT_EQ(alerts.count(), 3u);
    // All three ways of logging, as text, error and exception, must keep the ignored text out of
    // the crash log, though each of them showed an alert.
    EXPECT_FALSE(crashLog().contains("PRINTER")) << crashLog().toStdString();

    // An ordinary text does reach the crash log, which proves that the reporter was running when
    // the ignored one stayed out.
    Utilities::LogErrorText_showMsg(QString("Feed upload failed"), false);
    EXPECT_TRUE(crashLog().contains("Feed upload failed"));
    EXPECT_EQ(alerts.count(), 3u);  // not shown when not asked
}

TEST_F(Messages, ExceptionIsShownWithNameAndReason) {
    Utilities::LogException_showMsg(ExceptionInfo{"NSRangeException", "index 4 beyond bounds"}, true);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "Exception: NSRangeException\nReason: index 4 beyond bounds");
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_TRUE(crashLog().contains("index 4 beyond bounds"));
    // The version comes from the configuration given in SetUp, so a report carries it along with
    // the reason.
    EXPECT_TRUE(crashLog().contains("13.May.2026"));
}

TEST_F(Messages, MissingErrorRecordsNothing) {
    // Asking for the message to be shown changes nothing when the error itself is null: no alert
    // appears and nothing is reported.
    Utilities::LogError_showMsg(static_cast<const QString*>(nullptr), true);
    Utilities::LogException_showMsg(static_cast<const ExceptionInfo*>(nullptr), true);
    Utilities::LogErrorText_showMsg(static_cast<const QString*>(nullptr), true);
    EXPECT_EQ(alerts.count(), 0u);
    EXPECT_TRUE(crashLog().isEmpty());
}

TEST_F(Messages, SharedWarningsUseTheirTexts) {
    Utilities::warningMWSAccount();
    Utilities::warningPrinterNotReady();
    const auto shown = alerts.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].request.message,
              "Please connect Orvanta with your Amazon account in Setting->Amazon Account screen");
    EXPECT_EQ(shown[0].request.windowTitle, "Invalid");
    EXPECT_EQ(shown[1].request.message,
              "There is NO printer or label selected.\nPlease select a printer & label in\nSettings->'Printer Settings' screen");
    EXPECT_EQ(shown[1].request.windowTitle, "Not ready");
    EXPECT_TRUE(shown[1].request.warning);
}

TEST_F(Messages, PlaySoundOKBlocksOneSecondOnTheClock) {
    TestClock clock;
    Clock::install(&clock);
    Utilities::playSoundOK();
    // The installed clock is a local of this test, so it has to be taken out again before it goes
    // out of scope.
    Clock::install(nullptr);
    ASSERT_EQ(clock.sleeps().size(), 1u);
    EXPECT_EQ(clock.sleeps()[0], std::chrono::milliseconds(1000));
}

TEST(OVMessageWindow, ClosedWithOKHasGobackFalseEvenWithGoBackShown) {
    ScriptedModal modal;
    // Steps are used up in order, one for each Modal::run: the first presses OK on message, the
    // second presses Go Back on second.
    modal.then([](QDialog& d) { d.findChild<QPushButton*>("cmdOK")->click(); });
    modal.then([](QDialog& d) { d.findChild<QPushButton*>("cmdGoBack")->click(); });

    OVMessage message;
    message.setTitle("Missing dimensions");
    message.setMsg("Line one\nLine two");
    message.setAllowGoBack(true);
    message.setIswarning(true);
    Modal::run(message);
    EXPECT_FALSE(message.goback());
    EXPECT_EQ(message.windowTitle(), "Missing dimensions");
    EXPECT_EQ(message.txtMsg()->toPlainText(), "Line one\nLine two");
    EXPECT_FALSE(message.pic()->pixmap().isNull());

    OVMessage second;
    second.setAllowGoBack(true);
    Modal::run(second);
    EXPECT_TRUE(second.goback());
}

TEST(OVMessageWindow, GoBackButtonHiddenWhenNotAllowed) {
    ScriptedModal modal;
    // Starts as true so that the check below also fails if the step never ran.
    bool goBackVisible = true;
    modal.then([&](QDialog& d) {
        goBackVisible = d.findChild<QPushButton*>("cmdGoBack")->isVisible();
        d.reject();  // closed from the title bar
    });
    OVMessage message;
    message.setMsg("Text");
    Modal::run(message);
    EXPECT_FALSE(goBackVisible);
    EXPECT_FALSE(message.goback());
    // The picture stays empty without setIswarning(true), unlike in the test above, where the
    // warning fills it.
    EXPECT_TRUE(message.pic()->pixmap().isNull());
}
