#include "platform/CrashReporter.h"

#include "platform/BuildInfo.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Http.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <mutex>

namespace {
std::mutex g_crashReporterMutex;  // guards the configuration and the crash log
bool g_started = false;
CrashReporterConfig g_config;
bool g_post = false;

// Every report passes through here before it leaves: it gains the release
// label in the metadata tab "Custom", whatever version the caller gave.
void beforeSend(QJsonObject& report) {
    QJsonObject metadata = report.value(QStringLiteral("metaData")).toObject();
    QJsonObject custom = metadata.value(CrashReporter::metadataTab()).toObject();
    custom.insert(QStringLiteral("version"), QStringLiteral(ORV_RELEASE_LABEL));
    metadata.insert(CrashReporter::metadataTab(), custom);
    report.insert(QStringLiteral("metaData"), metadata);
}

void appendToLog(const QString& path, const QByteArray& line) {
    if (path.isEmpty()) return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        Log::write(QStringLiteral("Cannot write the crash log %1: %2").arg(path, file.errorString()));
        return;
    }
    file.write(line);
    file.write("\n");
}

void post(const QUrl& endpoint, const QString& apiKey, const QByteArray& body) {
    HttpRequest request;
    request.method = "POST";
    request.url = endpoint;
    request.body = body;
    request.timeoutSeconds = 60;
    request.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    if (!apiKey.isEmpty()) request.headers.append({QByteArray("api_key"), apiKey.toUtf8()});
    const HttpResponse response = Http::request(request);
    if (response.isTransportFailure()) {
        Log::write(QStringLiteral("The crash report was not sent: %1").arg(response.error));
    } else if (response.status < 200 || response.status > 299) {
        Log::write(QStringLiteral("The crash report was not accepted (HTTP %1)").arg(response.status));
    }
}

// Texts are passed through the log's secret filter first: the crash log may
// travel to support, and a token quoted in an error text must not go with it.
void send(QJsonObject report) {
    CrashReporterConfig config;
    bool shouldPost = false;
    {
        std::lock_guard lock(g_crashReporterMutex);
        if (!g_started) return;
        config = g_config;
        shouldPost = g_post;
    }
    report.insert(QStringLiteral("time"), Clock::instance().now().toString(Qt::ISODateWithMs));
    report.insert(QStringLiteral("app"), QJsonObject{{QStringLiteral("version"), config.appVersion}});
    beforeSend(report);
    const QByteArray line = QJsonDocument(report).toJson(QJsonDocument::Compact);
    {
        std::lock_guard lock(g_crashReporterMutex);
        appendToLog(config.crashLogPath, line);
    }
    if (shouldPost) {
        Dispatch::asyncBackground([endpoint = config.endpoint, key = config.apiKey, line] { post(endpoint, key, line); });
    }
}
}  // namespace

void CrashReporter::start(const CrashReporterConfig& config) {
    std::lock_guard lock(g_crashReporterMutex);
    g_config = config;
    g_started = true;
    g_post = false;
    if (config.endpoint.isEmpty()) return;
    if (Http::isAllowedAddress(config.endpoint)) {
        g_post = true;
    } else {
        Log::write(QStringLiteral("The crash report address %1 is not https; reports stay in the crash log")
                       .arg(Http::loggableUrl(config.endpoint)));
    }
}

bool CrashReporter::isStarted() {
    std::lock_guard lock(g_crashReporterMutex);
    return g_started;
}

void CrashReporter::notifyError(const QString& description) {
    send(QJsonObject{{QStringLiteral("type"), QStringLiteral("error")},
                     {QStringLiteral("description"), Log::redactSecrets(description)}});
}

void CrashReporter::notifyException(const QString& name, const QString& reason) {
    send(QJsonObject{{QStringLiteral("type"), QStringLiteral("exception")},
                     {QStringLiteral("name"), Log::redactSecrets(name)},
                     {QStringLiteral("reason"), Log::redactSecrets(reason)}});
}

void CrashReporter::stopForTests() {
    std::lock_guard lock(g_crashReporterMutex);
    g_started = false;
    g_post = false;
    g_config = {};
}
