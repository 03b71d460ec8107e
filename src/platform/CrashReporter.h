#pragma once
#include <QJsonObject>
#include <QString>
#include <QUrl>

struct CrashReporterConfig {
    QString apiKey;        // the crash-reporter API key setting; sent as a header, never logged
    QString appVersion;    // the release label
    QString crashLogPath;  // every report is appended here as one JSON line
    QUrl endpoint;         // where reports are posted; empty keeps them in the crash log only
};

// Error and exception reports. Each report carries the metadata
// {"version": <release label>} in its tab "Custom", is appended to the crash
// log, and is posted (JSON, from a background worker) when an endpoint is
// configured. Which texts to leave out is the caller's decision.
class CrashReporter {
public:
    static void start(const CrashReporterConfig& config);
    static bool isStarted();

    // Reports made before start() are dropped.
    static void notifyError(const QString& description);
    static void notifyException(const QString& name, const QString& reason);

    // The metadata tab every report carries, and its key.
    static QString metadataTab() { return QStringLiteral("Custom"); }

    // Tests: forget the configuration.
    static void stopForTests();
};
