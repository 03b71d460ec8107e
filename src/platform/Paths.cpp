#include "platform/Paths.h"

#include <QDir>
#include <QStandardPaths>

#include <mutex>
#include <optional>

namespace {
std::mutex g_pathsMutex;
std::optional<Paths::Roots> g_roots;

QString envOr(const char* name, const QString& fallback) {
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? fallback : QDir::cleanPath(QString::fromLocal8Bit(value));
}
}  // namespace

Paths::Roots Paths::rootsFromEnvironment() {
    const QString home = QDir::homePath();
    Roots r;
    r.dataHome = envOr("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    r.configHome = envOr("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    r.cacheHome = envOr("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty()) docs = home + QStringLiteral("/Documents");
    r.documents = envOr("ORVANTA_DOCUMENTS_DIR", docs);
    return r;
}

void Paths::setRoots(const Roots& roots) {
    std::lock_guard lock(g_pathsMutex);
    g_roots = roots;
}

Paths::Roots Paths::roots() {
    std::lock_guard lock(g_pathsMutex);
    if (!g_roots) g_roots = rootsFromEnvironment();
    return *g_roots;
}

QString Paths::applicationSupport() { return roots().dataHome; }
QString Paths::dataFolder() { return roots().dataHome + QStringLiteral("/com.Nimbrel.Orvanta"); }
QString Paths::productFolder() { return roots().dataHome + QStringLiteral("/Orvanta"); }
QString Paths::cacheHome() { return roots().cacheHome; }
QString Paths::documents() { return roots().documents; }
QString Paths::settingsFile() { return roots().configHome + QStringLiteral("/Nimbrel/Orvanta.conf"); }
