#pragma once
// Keeps looking, in the background, for the plans that creates of unknown
// outcome (UnknownCreates) may still make, whenever one stands: from the
// program's start, and once a Create Workflow window that sent one has
// closed. The marketplace lists a plan only once its creation has run, which
// can take minutes. Every 30 s (from the end of the last look) the active
// plans are read back to the oldest send, and matched to every standing
// create together (the workflow's name, made since its send, held by no
// batch). A plan found for a create whose batch holds no plan is stored on
// that batch; any other is held by nothing the seller can reach, so it is
// cancelled as an earlier plan of a workflow is (the cancellation is waited
// for). The seller is told either way. A plan matched by name and time with
// any doubt (another plan of the name since the send, another create it may
// be) is the seller's call (UnknownCreates::askSeller). A plan being
// cancelled keeps its create's mark until the cancellation has landed or the
// plan is no longer active; a failed cancellation is told once and tried
// again at the next look. The watch ends when nothing is written down any
// more: each create stands ten minutes after its send at most, unless its
// plan is being cancelled.
//
// At start-up the first look runs at once, and the creates of the run that
// ended whose ten minutes ran out meanwhile are looked for in it too, once.
// Notes that cannot be read are shown, then dropped.
//
// While a Create Workflow window of a workflow is open, the watch leaves the
// workflow's creates to that window, which looks for them before each create
// of its own (hold()).
//
// One watch per application delegate (a child of it); it ends with the
// program. GUI thread.
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class BackgroundJob;

class LostPlanWatch : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInterval{30000};
    // The cancellation's operation is asked this often, this many times.
    static constexpr std::chrono::milliseconds kCancelPollPause{2000};
    static constexpr int kCancelPolls = 30;

    ~LostPlanWatch() override;

    // Starts the watch when creates stand and it is not running: its first
    // look kInterval from now.
    static void start();
    // At the program's start: the watch's first look at once, the creates
    // whose ten minutes ran out while the program was not running included.
    static void startAtLaunch();
    // While the answered hold lives, the watch leaves the workflow's creates alone.
    static std::shared_ptr<void> hold(const QString& workflowId);
    static bool isHeld(const QString& workflowId);
    // The running watch, or nothing.
    static LostPlanWatch* current();
    // Looks that ran to their end (tests).
    int looksFinished() const;

    // What the seller is told about a plan found so.
    static QString cancelledText(const QString& planId, const QString& workflowName);
    static QString storedText(const QString& planId, const QString& workflowName);
    static QString notCancelledText(const QString& planId, const QString& workflowName, const QString& error);

private:
    explicit LostPlanWatch(QObject* parent);
    static void start(std::chrono::milliseconds firstDelay, bool firstLookAtLaunch);
    static bool anythingWritten();
    bool isWatching() const;

    std::unique_ptr<BackgroundJob> m_job;
};
