#pragma once
#include "platform/Alerts.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QStringList>
#include <QWidget>

#include <chrono>

#include <functional>
#include <memory>

class PersistentStore;
class StoreContext;
class UpdateChecker;


// The application delegate: owns the object store for the life of the
// process, runs the launch steps, decides whether a quit may proceed, marks
// the process as terminating and shows the About panel.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    enum TerminateReply { TerminateCancel = 0, TerminateNow = 1 };

    AppDelegate();
    ~AppDelegate() override;
    // The process's delegate (the one most recently made).
    static AppDelegate* shared();
    // Runs `work` with the shared delegate's main context on the GUI thread,
    // inside the context's turn, and waits for it; false when it did not run
    // (no store, or the program is exiting).
    static bool onMainContext(const std::function<void(StoreContext*)>& work);
    // Saves `context` with the store's retry (3 tries, 1 s apart); a failure
    // is logged, and described in `*error` when given.
    static bool saveWithRetry(StoreContext* context, QString* error);

    // The release label.
    static QString getVersion();

    void applicationDidFinishLaunching();
    // The quit decision. First the work that must end before any quit (a
    // listing in flight) finishes, then the store is committed and saved.
    TerminateReply applicationShouldTerminate();
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    // Stops the background jobs that must end while the main queue still runs
    // (their last saves included), then marks the process as exiting.
    void applicationWillTerminate();

    // What the main screen asks of every quit: work to finish before the quit
    // decision (GUI thread; it may wait, drawing), and background jobs to stop
    // and join before the exit flag is set. Either may be empty.
    struct QuitSteps {
        std::function<void()> finishBeforeQuit;
        std::function<void()> stopBeforeExit;
    };
    void setQuitSteps(QuitSteps steps) { m_quitSteps = std::move(steps); }

    // A quit asked from outside the window (SIGTERM, the desktop session's
    // end): the same as closing the main window, through the same decision.
    void requestQuit();
    // Routes SIGTERM and the session manager's end of session to the quit
    // decision (GUI thread, once, after the application object exists).
    void installQuitRequests();

    // Checks for updates with the user interface; without a feed address the
    // seller is told that updates are not configured in this build.
    void doCheckForUpdates();
    // The update client (null before launch).
    UpdateChecker* updater() const { return m_updater.get(); }
    // Scheduled update checks, once a day, when a feed address is set.
    static constexpr std::chrono::hours kUpdateCheckInterval{24};
    void openAboutWindow();
    void saveAction();

    // Runs the alert and keeps its response in the process-wide alert result.
    void runAlert(const AlertRequest& alert);

    QWidget* window() const { return m_window; }
    void setWindow(QWidget* window);

    void enterRestoreMode();
    void exitRestoreMode();
    // One ascending sort on "rowno".
    static QStringList mySortDescriptor();

    // The store folder: the application-support folder plus "com.Nimbrel.Orvanta".
    QString applicationDocumentsDirectory() const;
    // The one main context, opened on first use. Never null: while the store
    // cannot be opened its isOpen() is false.
    StoreContext* managedObjectContext();
    // The store behind the main context; created on first use.
    PersistentStore* persistentStoreCoordinator();
    // True once a main context was opened successfully.
    bool hasOpenContext() const;

    // Stops the background work of the process with a time bound: set on exit,
    // sleepers wake, transfers abort, periodic jobs end and are waited for.
    // Answers true when every worker finished within the bound.
    bool shutdownBackgroundWork(int timeoutMs);

    // The main window frame for a screen of this size: origin (0, 0), each
    // side cut to a whole number.
    static QRect mainWindowFrame(const QSizeF& screenSize);
    // "Orvanta v%@" with the short version; "Orvanta" without one.
    static QString windowTitleForVersion(const QString& shortVersion);

    // The presenter of a failed save at quit; answers true when the user
    // chose a recovery.
    bool presentError(const QString& description, const QString& reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<UpdateChecker> m_updater;
    std::unique_ptr<PersistentStore> m_store;
    QPointer<QWidget> m_window;
    bool m_terminating = false;
    bool m_deciding = false;  // a quit decision is running (it may wait)
    QuitSteps m_quitSteps;
};
