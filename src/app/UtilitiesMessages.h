#pragma once
#include <QString>

#include <exception>


// An exception as the program records it: a name and a reason.
struct ExceptionInfo {
    QString name;
    QString reason;
};

// Messages, questions and error logging (class-level operations of Utilities).
class UtilitiesMessages {
public:
    static void ShowMessage_title_isError(const QString& message, const QString& title, bool isError);
    // A question titled `title`: 1000 for "YES", 1001 for "NO".
    static long long AskYesNo_title_isWarning(const QString& message, const QString& title, bool isWarning);

    // Error objects: the description is what is logged, reported and shown.
    static void LogError_showMsg(const QString* errorDescription, bool showMsg);
    static void LogError_showMsg(const QString& errorDescription, bool showMsg) { LogError_showMsg(&errorDescription, showMsg); }
    static void LogException_showMsg(const ExceptionInfo* exception, bool showMsg);
    static void LogException_showMsg(const ExceptionInfo& exception, bool showMsg) { LogException_showMsg(&exception, showMsg); }
    static void LogException_showMsg(const std::exception& exception, bool showMsg);
    static void LogErrorText_showMsg(const QString* text, bool showMsg);
    static void LogErrorText_showMsg(const QString& text, bool showMsg) { LogErrorText_showMsg(&text, showMsg); }
    static bool shouldIgnoreErrorText(const QString* text);
    static bool shouldIgnoreErrorText(const QString& text) { return shouldIgnoreErrorText(&text); }

    static void warningMWSAccount();
    static void warningPrinterNotReady();
    // Plays the "beep" sound and then blocks the calling thread for one second.
    static void playSoundOK();
};
