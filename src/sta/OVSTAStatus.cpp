/*
 * Follows one feed and keeps a small window in step with it. When the window first shows, the row
 * is looked up and, if it exists, two worker polls and a GUI refresh that reschedules itself are
 * started. The marketplace poll writes what it learns to the store, the stored-feed poll finds the
 * row again, and showStatus turns that row into text and pictures. The jobs hold the shared block
 * and not the window, so they can outlive it, and its atomic flags carry closing, completion and a
 * vanished row between threads. The feed id must be set before the window is shown.
 */
#include "sta/OVSTAStatus.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "feeds/FeedAPI.h"
#include "feeds/FeedUtils.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Lifecycle.h"
#include "platform/Log.h"
#include "platform/ProgressSpinner.h"
#include "spapi/SPAPIClient.h"
#include "sta/FeedStatusPoll.h"
#include "sta/OVSTAStatusDelegate.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <exception>

// What the jobs share with the window. The window link is read on the GUI
// thread only.
struct OVSTAStatus::Shared {
    // A plain string that the workers read without a lock, so it must not change once the polls
    // have started.
    QString feedId;
    // Raised by showStatus and handed back to FeedStatusMessage::build at the next refresh, so the
    // message can depend on completion having been shown before.
    std::atomic<bool> hasBeenDONE{false};
    std::atomic<bool> finish{false};
    std::atomic<bool> isClosed{false};
    std::atomic<bool> feedGone{false};  // the feed's row was deleted: both polls stop
    // When the last call found the marketplace out of reach (ms since the
    // epoch; 0 when it answered).
    std::atomic<qint64> unreachableAtMs{0};
    // Turns null when the window is destroyed; a job that still holds this block then finds no
    // window instead of a dangling pointer.
    QPointer<OVSTAStatus> window;
};

namespace {

// The feed's row as a snapshot, looked up on the GUI thread.
FeedSnapshot storedFeed(const QString& feedId) {
    return Dispatch::syncMainValue<FeedSnapshot>([feedId] { return OVSTAStatus::snapshotOf(FeedUtils::getFeed(feedId)); },
                                                 FeedSnapshot());
}

// The strings go into one arg() call, which fills the places in a single pass, so a status that
// itself contains "%1" is not expanded again.
QString describeFeed(const FeedSnapshot& f) {
    return QStringLiteral("Feed %1: status %2, skus %3, ready %4, failed %5")
        .arg(f.batchid, f.status.value_or(QStringLiteral("(none)")), QString::number(f.skucount),
             QString::number(f.readycount), QString::number(f.failedcount));
}

}  // namespace

// Qt::Window makes this a window of its own even when it has a parent. The shared block exists
// from here on, so set_feedId works before the first showing.
OVSTAStatus::OVSTAStatus(QWidget* parent) : QWidget(parent, Qt::Window), m_shared(std::make_shared<Shared>()) {
    setObjectName(QStringLiteral("OVSTAStatus"));
    setWindowTitle(QStringLiteral("Listing Status"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Floating: above ordinary windows.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    m_shared->window = this;

    prProgress = new ProgressSpinner(this);
    prProgress->setObjectName(QStringLiteral("prProgress"));
    imgDONE = new QLabel(this);
    imgDONE->setObjectName(QStringLiteral("imgDONE"));
    imgDONE->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(48, 48));
    lblMsg = new QLabel(this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setWordWrap(true);
    // Rich text means that foreign text has to be escaped before it is put here, as windowDidLoad
    // does with the feed id.
    lblMsg->setTextFormat(Qt::RichText);
    lblMsg->setAlignment(Qt::AlignCenter);
    lblMsg->setTextInteractionFlags(Qt::NoTextInteraction);
    QFont font = lblMsg->font();
    font.setPointSize(15);
    lblMsg->setFont(font);
    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setTextFormat(Qt::PlainText);
    lblSummary->setAlignment(Qt::AlignCenter);
    // "&&" is the ampersand itself: a single one would make "S" a shortcut.
    cmdContinue = new QPushButton(QStringLiteral("Continue Scan, Box && Ship"), this);
    cmdContinue->setObjectName(QStringLiteral("cmdContinue"));
    cmdContinue->setAutoDefault(false);
    cmdCancel = new QPushButton(QStringLiteral("Close"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    connect(cmdContinue, &QPushButton::clicked, this, [this] { cmdContinueClicked(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });

    auto* pictures = new QHBoxLayout;
    pictures->addStretch(1);
    pictures->addWidget(prProgress);
    pictures->addWidget(imgDONE);
    pictures->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdContinue);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pictures);
    layout->addWidget(lblMsg, 1);
    layout->addWidget(lblSummary);
    layout->addLayout(buttons);
    resize(760, 300);
}

// Covers destruction without a close, for instance by the parent. The flag goes up before the
// polls are stopped, so a cycle still at work sees it at its next test; the delegate is not told
// from here.
OVSTAStatus::~OVSTAStatus() {
    m_shared->isClosed.store(true);
    stopJobs();
}

void OVSTAStatus::set_feedId(const QString& feedId) { m_shared->feedId = feedId; }
QString OVSTAStatus::_feedId() const { return m_shared->feedId; }
// Null when no row was found or when the row object has since been destroyed.
Feed* OVSTAStatus::_feed() const { return m_feed.data(); }
bool OVSTAStatus::_hasBeenDONE() const { return m_shared->hasBeenDONE.load(); }
bool OVSTAStatus::_finish() const { return m_shared->finish.load(); }
bool OVSTAStatus::_isClosed() const { return m_shared->isClosed.load(); }

// Set-up runs at the first showing only; hiding the window and showing it again does not start a
// second set of jobs.
void OVSTAStatus::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        windowDidLoad();
    }
}

// ============================================================================ set-up

void OVSTAStatus::windowDidLoad() {
    // Also set here, so that a direct call made before the first showing keeps showEvent from
    // running the set-up again.
    m_loaded = true;
    m_shared->hasBeenDONE.store(false);
    m_shared->finish.store(false);
    m_shared->isClosed.store(false);
    // Centred on its screen.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect frame = screen->geometry();
        // The screen's own origin is added so that a second monitor works: on a 1920x1080 screen
        // starting at x = 1920, a 760x300 window goes to x = 1920 + 960 - 380 = 2500 and y = 540 -
        // 150 = 390.
        move(frame.x() + frame.width() / 2 - width() / 2, frame.y() + frame.height() / 2 - height() / 2);
    }
    lblSummary->setText(QString());
    lblMsg->setText(QString());
    prProgress->startAnimation();
    prProgress->show();
    cmdContinue->hide();
    imgDONE->hide();

    // The lookup comes first because both the first refresh and the decision to start the jobs
    // depend on m_feed.
    getFeed();
    showStatus();
    if (m_feed) {
        loadStatus();
        loadFeedStatusFromAPI();
        scheduleRepeatingFunction();
    } else {
        // Has to follow showStatus, which empties both labels when there is no feed. No job is
        // started on this path, so the text stays until the window is closed.
        lblMsg->setText(QStringLiteral("Invalid Feed ID: %1").arg(m_shared->feedId.toHtmlEscaped()));
        prProgress->stopAnimation();
        prProgress->hide();
    }
}

// Leaves m_feed as it was when there is no store context, no matching row or an exception; callers
// test m_feed rather than a result.
void OVSTAStatus::getFeed() {
    try {
        AppDelegate* app = AppDelegate::shared();
        StoreContext* context = app ? app->managedObjectContext() : nullptr;
        if (!context) return;
        const QList<Feed*> rows = context->fetchObjects<Feed>(
            Feed::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), m_shared->feedId)));
        if (!rows.isEmpty()) m_feed = rows.first();
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

// Copies plain values, so the result can be handed to a worker. A null feed gives a snapshot with
// found unset, and a null status column leaves the optional empty, which keeps "no status yet"
// apart from an empty text.
FeedSnapshot OVSTAStatus::snapshotOf(const Feed* feed) {
    FeedSnapshot s;
    if (!feed) return s;
    s.found = true;
    s.batchid = feed->batchid();
    if (!feed->isNull(QStringLiteral("status"))) s.status = feed->status();
    s.skucount = feed->skucount();
    s.readycount = feed->readycount();
    s.failedcount = feed->failedcount();
    s.resultFeedDocumentId = feed->resultFeedDocumentId();
    return s;
}

bool OVSTAStatus::isPassingFailure(const std::optional<GetFeedResponse>& reply) { return FeedUtils::isPassingFailure(reply); }

// ============================================================================ the screen refresh

void OVSTAStatus::showStatus() {
    try {
        ++m_refreshes;
        const qint64 unreachableAt = m_shared->unreachableAtMs.load();
        // An unreachable time of 0 is passed on as a null QDateTime; converted like the others it
        // would read as 1 January 1970.
        const FeedStatusView view =
            FeedStatusMessage::build(snapshotOf(m_feed.data()), m_shared->hasBeenDONE.load(), Clock::instance().now(),
                                     unreachableAt ? QDateTime::fromMSecsSinceEpoch(unreachableAt, Qt::UTC) : QDateTime());
        // Without a row the flags stay untouched, so finish is not raised from here.
        if (!m_feed) {
            lblSummary->setText(QString());
            lblMsg->setText(QString());
            return;
        }
        lblSummary->setText(view.summary);
        cmdContinue->setVisible(view.showContinue);
        imgDONE->setVisible(view.showPicture);
        prProgress->setVisible(view.showSpinner);
        if (view.showSpinner) {
            prProgress->startAnimation();
        } else {
            prProgress->stopAnimation();
        }
        // Both flags are only raised here, never lowered. finish is read by
        // scheduleRepeatingFunction straight after this call; hasBeenDONE was already read for
        // this view, so it takes effect from the next refresh.
        if (view.finish) m_shared->finish.store(true);
        if (view.markDone) m_shared->hasBeenDONE.store(true);
        // An empty html text means no change: the message already on screen stays.
        if (!view.html.isEmpty()) {
            lblMsg->setText(view.html);
            fitMessage();
        }
    } catch (const std::exception& e) {
        // Logged without a dialog, since this runs again every few seconds and a lasting error
        // would bring the dialog back each time.
        Log::write(QString::fromUtf8(e.what()));
    }
}

void OVSTAStatus::fitMessage() {
    // The longer messages wrap onto more lines than the first one: the
    // window grows to show them whole (it never shrinks, so it does not jump).
    if (QLayout* box = layout()) {
        // The height the whole layout needs at the present width. If it is 340 in a window 300
        // high, the window grows to 340; if it is 280, nothing changes.
        const int needed = box->totalHeightForWidth(width());
        if (needed > height()) resize(width(), needed);
    }
}

void OVSTAStatus::scheduleRepeatingFunction() {
    // Closed, or the program exits: the refresh ends.
    if (m_shared->isClosed.load() || Lifecycle::isExiting()) return;
    // The blocks below capture the shared block instead of the window, because they may run after
    // the window has been deleted.
    std::shared_ptr<Shared> shared = m_shared;
    Dispatch::asyncMain([shared] {
        OVSTAStatus* window = shared->window.data();
        if (!window || shared->isClosed.load()) return;
        window->showStatus();
        // Tested after showStatus, since that very refresh may have raised the flag.
        if (shared->finish.load()) return;
        // The next refresh is armed only after this one is done, so refreshes do not pile up. The
        // inner asyncMain brings the step back to the GUI thread, where the window link may be
        // read, whatever thread the timer fires on.
        Dispatch::after(kRefreshInterval, [shared] {
            Dispatch::asyncMain([shared] {
                OVSTAStatus* again = shared->window.data();
                if (again && !shared->finish.load()) again->scheduleRepeatingFunction();
            });
        });
    });
}

// ============================================================================ the polls

void OVSTAStatus::loadFeedStatusFromAPI() {
    // The job returns true to be run again at the next cycle and false to end the poll. It runs on
    // a worker and reaches the window's state only through the shared block.
    m_marketplacePoll = std::make_unique<FeedStatusPoll>(QStringLiteral("feed status poll"), kMarketplaceInterval);
    std::shared_ptr<Shared> shared = m_shared;
    m_marketplacePoll->start([shared]() -> bool {
        if (shared->isClosed.load() || shared->feedGone.load()) return false;
        // The stored row is read before the marketplace is asked, so a feed that already has a
        // final status costs no call.
        const FeedSnapshot stored = storedFeed(shared->feedId);
        if (!stored.found) {
            Log::write(QStringLiteral("Feed %1 is no longer stored; its status is not followed").arg(shared->feedId));
            shared->feedGone.store(true);
            return false;
        }
        if (stored.isFinalStatus()) return false;
        bool finalStatus = false;
        try {
            Log::write(QStringLiteral("Call Feed API"));
            FeedAPI api = FeedAPI::InitUsingDefaultAccount();
            const std::optional<GetFeedResponse> reply = api.getFeed(shared->feedId);
            // A missing reply, status or document id becomes an empty string, which the log line
            // and the report test below can use without further checks.
            const QString status = reply ? reply->processingStatus.value_or(QString()) : QString();
            const QString document = reply ? reply->resultFeedDocumentId.value_or(QString()) : QString();
            Log::write(QStringLiteral("Feed APO: status %1, document %2, error %3")
                           .arg(status, document, reply ? reply->errorText() : QStringLiteral("(no reply)")));
            // Closed while the call was out: what it brought is dropped with the window.
            if (shared->isClosed.load()) return false;
            if (isPassingFailure(reply)) {
                // The stored status stays; the feed is asked again at the next cycle.
                Log::write(QStringLiteral("Feed %1 not refreshed (%2); asked again at the next cycle")
                               .arg(shared->feedId, reply ? reply->errorText() : QStringLiteral("no reply")));
                // showStatus picks this time up at its next refresh; the next answer that is not a
                // passing failure sets it back to 0.
                shared->unreachableAtMs.store(Clock::instance().now().toMSecsSinceEpoch());
            } else {
                shared->unreachableAtMs.store(0);
                FeedUtils::Update_status_resultFeedDocumentId(shared->feedId, status, document);
                // A throwaway snapshot that lets isFinalStatus judge the new status by the same
                // rule as a stored one, without reading the row back.
                FeedSnapshot written;
                written.found = true;
                written.status = status;
                // A final status ends the poll now rather than at the next cycle's test.
                if (written.isFinalStatus()) finalStatus = true;
                // The report is fetched here, on the poll's worker: the GUI
                // thread never waits for it (the seller may be scanning).
                if (!document.isEmpty()) {
                    FeedUtils::getProcessingReport_feedId_resultFeedDocumentId_openFile(shared->feedId, document, false);
                }
            }
        } catch (const std::exception& e) {
            // An exception before finalStatus is set lets the feed be asked again next cycle. One
            // from the report fetch comes later, so a final status still ends the poll.
            Log::write(QStringLiteral("loadStatus: %1").arg(QString::fromUtf8(e.what())));
        }
        // The flags are read again because the window may have closed, or the other poll may have
        // found the row gone, while the call was out.
        return !finalStatus && !shared->isClosed.load() && !shared->feedGone.load();
    });
}

void OVSTAStatus::loadStatus() {
    m_storedPoll = std::make_unique<FeedStatusPoll>(QStringLiteral("Load Feed Status"), kStoredInterval);
    std::shared_ptr<Shared> shared = m_shared;
    m_storedPoll->start([shared]() -> bool {
        // feedGone is shared, so whichever poll first misses the row ends the other one too.
        if (shared->isClosed.load() || shared->feedGone.load()) return false;
        bool more = true;
        try {
            FeedSnapshot found;
            // The row pointer stays inside this block on the GUI thread and only the snapshot
            // comes out. Capturing by reference works because the worker waits here until the
            // block has run.
            Dispatch::syncMain([&] {
                Feed* feed = FeedUtils::getFeed(shared->feedId);
                found = snapshotOf(feed);
                // Points the window at the row just found, which is what the next showStatus draws
                // from.
                if (feed && shared->window) shared->window->m_feed = feed;
            });
            if (!found.found) {
                Log::write(QStringLiteral("Feed %1 is no longer stored; its status is not followed").arg(shared->feedId));
                shared->feedGone.store(true);
                return false;
            }
            Log::write(describeFeed(found));
            // With 3 SKUs, 2 ready keeps the poll going and 3 ready ends it. The first test
            // matters while both counts are 0, where 0 >= 0 alone would end the poll before
            // anything was ready.
            if (found.readycount > 0 && found.readycount >= found.skucount) more = false;
            if (found.isFinalStatus()) more = false;
        } catch (const std::exception& e) {
            Log::write(QStringLiteral("loadStatus: %1").arg(QString::fromUtf8(e.what())));
        }
        return more && !shared->isClosed.load();
    });
}

void OVSTAStatus::stopJobs() {
    // Closing never waits for a slow marketplace call: a cycle still running
    // ends on its own, finds the window closed and hands nothing back (the
    // polls join their cycles only at the program's exit).
    if (m_marketplacePoll) m_marketplacePoll->stop();
    // Both poll pointers are null when the feed was not found, as they are created only with the
    // jobs.
    if (m_storedPoll) m_storedPoll->stop();
}

// ============================================================================ buttons and closing

void OVSTAStatus::cmdContinueClicked() {
    // Without a row there is nothing to pack, so the click is ignored and the window stays open.
    if (!m_feed) return;
    if (m_delegate) m_delegate->startScanBoxProcessClicked(m_shared->feedId);
    closeMe();
}

void OVSTAStatus::cmdCancelClick() { closeMe(); }

void OVSTAStatus::closeMe() {
    // The exchange lets one caller through, so the delegate hears of the exit once. It also comes
    // before close(), which makes closeEvent skip its own branch.
    if (m_shared->isClosed.exchange(true)) return;
    // Each poll ends within one more cycle; an armed one is dropped.
    if (m_marketplacePoll) m_marketplacePoll->stop();
    if (m_storedPoll) m_storedPoll->stop();
    // A local copy keeps the delegate alive through close() and the call after it, whatever
    // happens to the member meanwhile.
    std::shared_ptr<OVSTAStatus_Delegate> delegate = m_delegate;
    close();
    if (delegate) delegate->OVSTAStatusExit();
}

void OVSTAStatus::closeEvent(QCloseEvent* event) {
    // Closing from the title bar ends the window as Cancel does.
    if (!m_shared->isClosed.load()) {
        m_shared->isClosed.store(true);
        if (m_marketplacePoll) m_marketplacePoll->stop();
        if (m_storedPoll) m_storedPoll->stop();
        if (m_delegate) {
            std::shared_ptr<OVSTAStatus_Delegate> delegate = m_delegate;
            QWidget::closeEvent(event);
            delegate->OVSTAStatusExit();
            return;
        }
    }
    // Reached directly when closeMe started the close, or when there is no delegate to tell.
    QWidget::closeEvent(event);
}
