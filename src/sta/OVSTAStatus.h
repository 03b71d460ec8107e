#pragma once
// The feed-status window: a small floating window that follows one listing
// feed the main screen has just sent for FBA items until the marketplace has
// processed it and its SKUs are ready for a shipment, then offers to go on
// with box packing ('Continue Scan, Box & Ship').
//
// Three jobs run while it is open, all started when it first shows and only
// when the feed's row exists: the screen refresh every 5 s on the GUI thread
// (until a final state); the marketplace poll, which asks for the feed's
// processing status every 10 s and stores it through FeedUtils; and the
// stored-feed poll, which reads the feed's row every 5 s (the listing-status
// watcher keeps its counts). Both polls run on workers and read the row only
// as a snapshot taken on the GUI thread; no store object leaves it. A poll
// ends on its own conditions, when the feed's row is gone, within one cycle
// of the window's closing, and at the program's exit.
//
// A call that may succeed later (no reply, a transport failure, a 5xx, a
// rate limit past the retries, a refused token, a reply without a status or
// one that cannot be read) leaves the stored status as it is: the window says
// when the marketplace could not be reached and the feed is asked again at
// the next cycle. Only a refusal of the request itself (a 4xx other than
// 429) is stored as its "ERROR: ..." status. A failed status ("ERROR: ...",
// CANCELLED, FATAL) is shown as a failure and ends the polls.
//
// The opener sets the delegate and the feed id, then shows it. Closing it
// (Cancel, the title bar, or after Continue) stops the jobs and tells the
// delegate; the window then deletes itself. Outlets (object names):
// prProgress, lblMsg, lblSummary, cmdContinue, imgDONE, cmdCancel. GUI thread.
#include "sta/FeedStatusMessage.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

class Feed;
class FeedStatusPoll;
class OVSTAStatus_Delegate;
class ProgressSpinner;
class QLabel;
class QPushButton;
struct GetFeedResponse;

class OVSTAStatus : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRefreshInterval{5000};
    static constexpr std::chrono::milliseconds kMarketplaceInterval{10000};
    static constexpr std::chrono::milliseconds kStoredInterval{5000};

    explicit OVSTAStatus(QWidget* parent = nullptr);
    ~OVSTAStatus() override;

    void set_feedId(const QString& feedId);
    QString _feedId() const;
    void setDelegate(std::shared_ptr<OVSTAStatus_Delegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<OVSTAStatus_Delegate> delegate() const { return m_delegate; }
    Feed* _feed() const;
    bool _hasBeenDONE() const;
    bool _finish() const;
    bool _isClosed() const;

    // Set-up, the lookup, one refresh and the start of the jobs (at the first showing).
    void windowDidLoad();
    void getFeed();
    void showStatus();
    void scheduleRepeatingFunction();
    void loadFeedStatusFromAPI();
    void loadStatus();

    void cmdContinueClicked();
    void cmdCancelClick();
    void closeMe();

    // The polls, for those who watch them (null before they start).
    FeedStatusPoll* marketplacePoll() const { return m_marketplacePoll.get(); }
    FeedStatusPoll* storedFeedPoll() const { return m_storedPoll.get(); }
    // Refreshes done so far.
    int refreshes() const { return m_refreshes; }

    // The row of the main context as a snapshot (GUI thread).
    static FeedSnapshot snapshotOf(const Feed* feed);
    // True when the marketplace's answer (or its absence) may be different
    // at the next call: the stored status is kept.
    static bool isPassingFailure(const std::optional<GetFeedResponse>& reply);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Shared;  // what the jobs share with the window
    void stopJobs();
    void fitMessage();

    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<OVSTAStatus_Delegate> m_delegate;
    QPointer<Feed> m_feed;
    std::unique_ptr<FeedStatusPoll> m_marketplacePoll;
    std::unique_ptr<FeedStatusPoll> m_storedPoll;
    bool m_loaded = false;
    int m_refreshes = 0;

    ProgressSpinner* prProgress = nullptr;
    QLabel* lblMsg = nullptr;
    QLabel* lblSummary = nullptr;
    QPushButton* cmdContinue = nullptr;
    QPushButton* cmdCancel = nullptr;
    QLabel* imgDONE = nullptr;
};
