#include "platform/Log.h"

#include <QRegularExpression>

#include <mutex>
#include <syslog.h>
#include <cstdio>

Q_LOGGING_CATEGORY(lcOrvanta, "orvanta")

namespace {
std::mutex g_logMutex;
bool g_capturing = false;
bool g_syslog = false;
QStringList g_lines;

void handler(QtMsgType type, const QMessageLogContext&, const QString& raw) {
    const QString msg = Log::redactSecrets(raw);
    {
        std::lock_guard lock(g_logMutex);
        if (g_capturing) g_lines.append(msg);
    }
    const QByteArray bytes = msg.toUtf8();
    std::fprintf(stderr, "orvanta: %s\n", bytes.constData());
    if (g_syslog) {
        int level = LOG_INFO;
        switch (type) {
        case QtDebugMsg: level = LOG_DEBUG; break;
        case QtWarningMsg: level = LOG_WARNING; break;
        case QtCriticalMsg: level = LOG_ERR; break;
        case QtFatalMsg: level = LOG_CRIT; break;
        default: break;
        }
        syslog(level, "%s", bytes.constData());
    }
}
}  // namespace

void Log::install(bool toSyslog) {
    g_syslog = toSyslog;
    if (toSyslog) openlog("orvanta", LOG_PID, LOG_USER);
    qInstallMessageHandler(handler);
}

void Log::write(const QString& line) { qCInfo(lcOrvanta).noquote() << line; }

QString Log::redactSecrets(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("(x-amz-access-token|refresh_token|access_token|api_key|api-key|authorization|client_secret)"
                       "(\"?\\s*[:=]\\s*\"?)((?:bearer\\s+|basic\\s+)?[^\"'&\\s,;}]+)"),
        QRegularExpression::CaseInsensitiveOption);
    if (!text.contains(QLatin1Char(':')) && !text.contains(QLatin1Char('='))) return text;
    QString out = text;
    out.replace(pattern, QStringLiteral("\\1\\2<redacted>"));
    return out;
}

void Log::startCapture() {
    std::lock_guard lock(g_logMutex);
    g_capturing = true;
    g_lines.clear();
}

QStringList Log::captured() {
    std::lock_guard lock(g_logMutex);
    return g_lines;
}

void Log::clearCapture() {
    std::lock_guard lock(g_logMutex);
    g_lines.clear();
}

bool Log::capturedContains(const QString& text) {
    std::lock_guard lock(g_logMutex);
    for (const QString& line : g_lines) {
        if (line.contains(text)) return true;
    }
    return false;
}
