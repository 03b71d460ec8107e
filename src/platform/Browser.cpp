#include "platform/Browser.h"

#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <QDesktopServices>
#include <QDir>

namespace {
std::mutex g_browserMutex;
BrowserOpener* g_opener = nullptr;

BrowserOpener& opener() {
    static DesktopBrowser desktop;
    std::lock_guard lock(g_browserMutex);
    return g_opener ? *g_opener : desktop;
}
}  // namespace

bool Browser::open(const QUrl& url) {
    if (url.isEmpty() || !url.isValid()) {
        Log::write(QStringLiteral("Cannot open an invalid address in the browser"));
        return false;
    }
    return opener().open(url);
}

bool Browser::openFile(const QString& path) {
    if (open(QUrl::fromLocalFile(path))) return true;
    Log::write(QStringLiteral("No program opened %1").arg(path));
    AlertRequest request;
    request.message = QStringLiteral("The file was saved, but no program could be found to open it.");
    request.informative = QDir::toNativeSeparators(path);
    request.windowTitle = QStringLiteral("Open File");
    Alerts::run(request);
    return false;
}

void Browser::install(BrowserOpener* o) {
    std::lock_guard lock(g_browserMutex);
    g_opener = o;
}

bool DesktopBrowser::open(const QUrl& url) {
    return Dispatch::syncMainValue<bool>([&] { return QDesktopServices::openUrl(url); }, false);
}

RecordingBrowser::RecordingBrowser() { Browser::install(this); }
RecordingBrowser::~RecordingBrowser() { Browser::install(nullptr); }

bool RecordingBrowser::open(const QUrl& url) {
    std::lock_guard lock(m_mutex);
    m_opened.append(url);
    return m_result;
}

QList<QUrl> RecordingBrowser::opened() const {
    std::lock_guard lock(m_mutex);
    return m_opened;
}

void RecordingBrowser::setResult(bool result) {
    std::lock_guard lock(m_mutex);
    m_result = result;
}
