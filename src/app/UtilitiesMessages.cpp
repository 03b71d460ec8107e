/*
 * Shows alerts and questions, and sends errors to the log, the crash reporter and, on request, the
 * screen. The logging methods share one path: write to the log, report unless
 * shouldIgnoreErrorText matches, then show an alert if showMsg is set. Failures while logging or
 * reporting are caught, so that handling one error does not raise another. The fixed warnings go
 * through the same alert method, and the sound call also holds the calling thread.
 */
#include "app/UtilitiesMessages.h"

#include "app/ExceptionDelegate.h"
#include "app/OVApplication.h"
#include "platform/Alerts.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/CrashReporter.h"
#include "platform/Log.h"
#include "platform/Sound.h"

namespace {
const QString kIgnoredText = QStringLiteral("Selected Printer is not found");
}

void UtilitiesMessages::ShowMessage_title_isError(const QString& message, const QString& title, bool isError) {
    try {
        AlertRequest alert;
        // Only a null text is replaced; an empty but non-null message is shown as it is.
        alert.message = message.isNull() ? QStringLiteral("Error") : message;
        alert.windowTitle = title;
        alert.warning = isError;
        alert.buttons = {QStringLiteral("OK")};
        Alerts::run(alert);
    } catch (...) {
        // An alert that cannot be shown is dropped.
    }
}

// Has no catch, unlike ShowMessage_title_isError: there is no answer to make up when the question
// cannot be shown, so an exception reaches the caller.
long long UtilitiesMessages::AskYesNo_title_isWarning(const QString& message, const QString& title, bool isWarning) {
    AlertRequest alert;
    alert.message = message;
    alert.windowTitle = title;
    alert.warning = isWarning;
    alert.buttons = {QStringLiteral("YES"), QStringLiteral("NO")};
    return Alerts::run(alert);
}

bool UtilitiesMessages::shouldIgnoreErrorText(const QString* text) {
    if (!text || text->isNull()) return false;
    // Matches anywhere in the text and in any letter case, so "Error: selected printer is not
    // found (2)" is ignored as well.
    return text->toLower().contains(kIgnoredText.toLower());
}

void UtilitiesMessages::LogError_showMsg(const QString* errorDescription, bool showMsg) {
    if (!errorDescription) return;
    try {
        Log::write(*errorDescription);
        // Ignoring a text stops the report only; it has been logged already and can still be
        // shown.
        if (!shouldIgnoreErrorText(errorDescription)) CrashReporter::notifyError(*errorDescription);
    } catch (...) {
    }
    // Stands outside the try block, so the user sees the message even when logging or reporting
    // threw.
    if (showMsg) ShowMessage_title_isError(*errorDescription, QStringLiteral("Error"), true);
}

void UtilitiesMessages::LogException_showMsg(const ExceptionInfo* exception, bool showMsg) {
    if (!exception) return;
    // The two-argument form of arg fills both places in one pass, so a "%2" inside the name is not
    // mistaken for a placeholder.
    const QString text = QStringLiteral("%1 %2").arg(exception->name, exception->reason);
    try {
        Log::write(text);
        if (!shouldIgnoreErrorText(&text)) OVApplication::reportException(*exception);
    } catch (const std::exception& e) {
        Log::write(QStringLiteral("Failed to log exception: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        Log::write(QStringLiteral("Failed to log exception: %1").arg(text));
    }
    if (showMsg) {
        ShowMessage_title_isError(QStringLiteral("Exception: %1\nReason: %2").arg(exception->name, exception->reason),
                                  QStringLiteral("Error"), true);
    }
}

void UtilitiesMessages::LogException_showMsg(const std::exception& exception, bool showMsg) {
    const ExceptionInfo info = ExceptionDelegate::describe(exception);
    // Passing the address selects the ExceptionInfo pointer overload, which does the actual work;
    // info lives until that call returns.
    LogException_showMsg(&info, showMsg);
}

void UtilitiesMessages::LogErrorText_showMsg(const QString* text, bool showMsg) {
    // A null string stops here just like a null pointer, while LogError_showMsg checks the pointer
    // alone.
    if (!text || text->isNull()) return;
    try {
        Log::write(*text);
        if (!shouldIgnoreErrorText(text)) OVApplication::reportException({QStringLiteral("Error"), *text});
    } catch (const std::exception& e) {
        Log::write(QStringLiteral("Failed to log exception: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        Log::write(QStringLiteral("Failed to log exception: %1").arg(*text));
    }
    if (showMsg) ShowMessage_title_isError(*text, QStringLiteral("Error"), true);
}

void UtilitiesMessages::warningMWSAccount() {
    ShowMessage_title_isError(
        QStringLiteral("Please connect Orvanta with your Amazon account in Setting->Amazon Account screen"),
        QStringLiteral("Invalid"), true);
}

void UtilitiesMessages::warningPrinterNotReady() {
    ShowMessage_title_isError(QStringLiteral("There is NO printer or label selected.\nPlease select a printer & label "
                                             "in\nSettings->'Printer Settings' screen"),
                              QStringLiteral("Not ready"), true);
}

void UtilitiesMessages::playSoundOK() {
    try {
        Sound::play(QStringLiteral("beep"));
    } catch (const std::exception& e) {
        Log::write(QString::fromUtf8(e.what()));
    } catch (...) {
        Log::write(QStringLiteral("The sound could not be played"));
    }
    // The screen holds for a second, drawn; what the seller types meanwhile
    // is read after it.
    Dispatch::holdFor(std::chrono::seconds(1));
}
