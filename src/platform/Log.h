#pragma once
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

Q_DECLARE_LOGGING_CATEGORY(lcOrvanta)

// The system log. Every line passes through one message handler, which takes
// secret values (access and refresh tokens, API keys, Authorization) out of
// the text before it is written anywhere.
class Log {
public:
    // Installs the process's message handler: stderr plus syslog.
    static void install(bool toSyslog = true);

    // One line of the system log (the "%@" lines of the program).
    static void write(const QString& line);

    static QString redactSecrets(const QString& text);

    // Tests: keep every line written from now on (already redacted).
    static void startCapture();
    static QStringList captured();
    static void clearCapture();
    static bool capturedContains(const QString& text);
};
