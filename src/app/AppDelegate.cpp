#include "app/AppDelegate.h"

#include "app/AppSettings.h"
#include "app/AppState.h"
#include "app/ExceptionDelegate.h"
#include "app/Utilities.h"
#include "app/store/PersistentStore.h"
#include "app/store/StoreContext.h"
#include "platform/BuildInfo.h"
#include "platform/Browser.h"
#include "platform/CrashReporter.h"
#include "platform/Dispatch.h"
#include "platform/Lifecycle.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/TerminationSignal.h"
#include "platform/UpdateChecker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QSessionManager>
#include <QTextDocument>
#include <QWidget>

namespace {
AppDelegate* g_shared = nullptr;
const QString kMakerWebAddress = QStringLiteral("https://www.nimbrel.com");
}

AppDelegate::AppDelegate() { g_shared = this; }

AppDelegate::~AppDelegate() {
    if (m_window) m_window->removeEventFilter(this);
    if (g_shared == this) g_shared = nullptr;
}

AppDelegate* AppDelegate::shared() { return g_shared; }

bool AppDelegate::onMainContext(const std::function<void(StoreContext*)>& work) {
    bool ran = false;
    const bool hopped = Dispatch::syncMain([&] {
        AppDelegate* delegate = shared();
        StoreContext* context = delegate ? delegate->managedObjectContext() : nullptr;
        if (!context) return;
        ran = context->performAndWait([&] { work(context); });
    });
    return hopped && ran;
}

bool AppDelegate::saveWithRetry(StoreContext* context, QString* error) {
    StoreError failure;
    if (context->saveWithRetry_maxRetries_delay(&failure, 3, 1.0)) return true;
    if (error) *error = failure.toString();
    Log::write(QStringLiteral("Save error, %1").arg(failure.toString()));
    return false;
}

QString AppDelegate::getVersion() { return QStringLiteral(ORV_RELEASE_LABEL); }

void AppDelegate::setWindow(QWidget* window) {
    if (m_window) m_window->removeEventFilter(this);
    m_window = window;
    if (m_window) m_window->installEventFilter(this);
}

QString AppDelegate::windowTitleForVersion(const QString& shortVersion) {
    if (shortVersion.isEmpty()) return QStringLiteral("Orvanta");
    return QStringLiteral("Orvanta v%1").arg(shortVersion);
}

QRect AppDelegate::mainWindowFrame(const QSizeF& screenSize) {
    // Truncated towards zero; a missing screen gives a zero rectangle.
    const int width = screenSize.width() > 0 ? static_cast<int>(screenSize.width()) : 0;
    const int height = screenSize.height() > 0 ? static_cast<int>(screenSize.height()) : 0;
    return QRect(0, 0, width, height);
}

void AppDelegate::applicationDidFinishLaunching() {
    // 1. The software-update client, held for the life of the process.
    const AppSettings settings;
    m_updater = std::make_unique<UpdateChecker>(QUrl(settings.updateFeedURL()), Utilities::appVersion());
    // Scheduled checks run once a day when the build names an update feed.
    if (!m_updater->feedURL().isEmpty()) m_updater->startScheduledChecks(kUpdateCheckInterval);

    // 2. The crash reporter, with its key from the settings and the release label.
    CrashReporterConfig config;
    config.apiKey = settings.crashReporterAPIKey();
    config.appVersion = getVersion();
    // Reports leave the machine only when the service's key is configured.
    if (!config.apiKey.isEmpty()) config.endpoint = QUrl(settings.crashReportEndpoint());
    config.crashLogPath = Paths::dataFolder() + QStringLiteral("/crash.log");
    CrashReporter::start(config);

    // 3. The main window fills the main screen.
    if (m_window) {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect frame = mainWindowFrame(screen ? QSizeF(screen->size()) : QSizeF());
        m_window->setGeometry(frame);
        m_window->update();
        // 4. Its title carries the short version.
        m_window->setWindowTitle(windowTitleForVersion(Utilities::appVersion()));
    }
}

PersistentStore* AppDelegate::persistentStoreCoordinator() {
    if (!m_store) m_store = std::make_unique<PersistentStore>(applicationDocumentsDirectory());
    return m_store.get();
}

StoreContext* AppDelegate::managedObjectContext() { return persistentStoreCoordinator()->mainContext(); }

bool AppDelegate::hasOpenContext() const { return m_store && m_store->isOpen(); }

QString AppDelegate::applicationDocumentsDirectory() const { return Paths::dataFolder(); }

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate() {
    // A listing in flight reaches its final step first (the screen shows it
    // is busy meanwhile); only then is the store saved.
    if (m_quitSteps.finishBeforeQuit) {
        m_deciding = true;
        m_quitSteps.finishBeforeQuit();
        m_deciding = false;
    }
    // 1. A restore is running, or there is no store: quit without saving.
    if (AppState::shared().isInRestoreMode() || !hasOpenContext()) return TerminateNow;
    StoreContext* context = managedObjectContext();

    // 2. End any open edit.
    if (!context->commitEditing()) {
        Log::write(QStringLiteral("%1:%2 unable to commit editing to terminate")
                       .arg(QStringLiteral("AppDelegate"), QStringLiteral("applicationShouldTerminate:")));
        return TerminateCancel;
    }
    // 3. Nothing to save.
    if (!context->hasChanges()) return TerminateNow;

    // 4. One plain save.
    StoreError error;
    if (context->save(&error)) return TerminateNow;

    // 5. Present the error; a recovery keeps the program running.
    if (presentError(error.description, error.failureReason)) return TerminateCancel;

    // 6. Ask whether to quit anyway.
    AlertRequest question;
    question.message = QObject::tr("Could not save changes while quitting. Quit anyway?");
    question.informative = QObject::tr("Quitting now will lose any changes you have made since the last successful save");
    question.buttons = {QObject::tr("Quit anyway"), QObject::tr("Cancel")};
    Dispatch::syncMain([&] { runAlert(question); });
    return AlertResult::value() == kAlertFirstButton ? TerminateNow : TerminateCancel;
}

bool AppDelegate::presentError(const QString& description, const QString& reason) {
    AlertRequest alert;
    alert.message = description;
    alert.informative = reason;
    alert.warning = true;
    alert.buttons = {QStringLiteral("OK")};
    Alerts::run(alert);
    return false;  // the store's errors offer no recovery option
}

void AppDelegate::applicationWillTerminate() {
    Log::write(QStringLiteral("App exit ..."));
    // The periodic jobs end while their hops to the main queue still run, so
    // that what they did (a usage upload's deletions) is saved, not refused.
    if (m_quitSteps.stopBeforeExit) m_quitSteps.stopBeforeExit();
    AppState::shared().setIsAppExiting(true);
}

void AppDelegate::requestQuit() {
    if (m_deciding || m_terminating) return;
    if (m_window) {
        // The window's close runs the quit decision (eventFilter).
        m_window->close();
        return;
    }
    if (applicationShouldTerminate() == TerminateNow) {
        m_terminating = true;
        QCoreApplication::quit();
    }
}

void AppDelegate::installQuitRequests() {
    QPointer<AppDelegate> self(this);
    TerminationSignal::install([self] {
        if (self) self->requestQuit();
    });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            // The session ends: the same decision as the window's, saves included.
            if (m_terminating) return;
            if (applicationShouldTerminate() == TerminateCancel) {
                if (manager.allowsInteraction()) manager.cancel();
                return;
            }
            m_terminating = true;
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        });
    }
}

bool AppDelegate::shutdownBackgroundWork(int timeoutMs) {
    if (!AppState::shared().isAppExiting()) AppState::shared().setIsAppExiting(true);
    const bool finished = Dispatch::waitForBackground(timeoutMs);
    if (!finished) Log::write(QStringLiteral("Background work did not finish within %1 ms at exit").arg(timeoutMs));
    return finished;
}

void AppDelegate::doCheckForUpdates() {
    if (!m_updater || m_updater->feedURL().isEmpty()) {
        AlertRequest alert;
        alert.message = QStringLiteral("Updates are not configured in this build.");
        alert.informative = QStringLiteral("This build of Orvanta names no update feed, so it cannot look for a newer version.");
        alert.windowTitle = QStringLiteral("Software Update");
        Alerts::run(alert);
        return;
    }
    Log::write(QStringLiteral("Update URL %1").arg(m_updater->feedURL().toString()));
    m_updater->checkForUpdates(true);
}

void AppDelegate::openAboutWindow() {
    const QString name = QGuiApplication::applicationDisplayName().isEmpty() ? QStringLiteral("Orvanta")
                                                                            : QGuiApplication::applicationDisplayName();
    const QString credits = QStringLiteral("<html><body><a href=\"%1\">%1</a></body></html>").arg(kMakerWebAddress);
    const QString rights = QStringLiteral("Copyright © 2026 Nimbrel. All rights reserved.");
    QMessageBox about(m_window);
    about.setObjectName(QStringLiteral("AboutPanel"));
    about.setWindowTitle(QStringLiteral("About %1").arg(name));
    about.setTextFormat(Qt::RichText);
    about.setText(QStringLiteral("<b>%1</b><br>Version %2<br>%3<br>%4").arg(name.toHtmlEscaped(), getVersion(), rights, credits));
    about.setIconPixmap(QGuiApplication::windowIcon().pixmap(64, 64));
    // The credits link opens in the browser.
    for (QLabel* label : about.findChildren<QLabel*>()) {
        label->setTextInteractionFlags(Qt::TextBrowserInteraction);
        connect(label, &QLabel::linkActivated, &about, [](const QString& link) { Browser::open(QUrl(link)); });
    }
    about.exec();
}

void AppDelegate::saveAction() {
    StoreContext* context = managedObjectContext();
    if (!context->commitEditing()) {
        Log::write(QStringLiteral("%1:%2 unable to commit editing before saving")
                       .arg(QStringLiteral("AppDelegate"), QStringLiteral("saveAction:")));
    }
    if (!context->hasChanges()) return;
    StoreError error;
    if (!context->save(&error)) presentError(error.description, error.failureReason);
}

void AppDelegate::runAlert(const AlertRequest& alert) { AlertResult::set(Alerts::run(alert)); }

void AppDelegate::enterRestoreMode() { AppState::shared().setIsInRestoreMode(true); }
void AppDelegate::exitRestoreMode() { AppState::shared().setIsInRestoreMode(false); }

QStringList AppDelegate::mySortDescriptor() { return {QStringLiteral("rowno")}; }

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    // Closing the main window is a quit request; one at a time (a decision
    // that waits for a listing ignores further requests meanwhile).
    if (watched == m_window && event->type() == QEvent::Close && m_deciding) {
        event->ignore();
        return true;
    }
    if (watched == m_window && event->type() == QEvent::Close && !m_terminating) {
        if (applicationShouldTerminate() == TerminateCancel) {
            event->ignore();
            return true;
        }
        m_terminating = true;
    }
    return QObject::eventFilter(watched, event);
}
