#include "platform/SteadyWindows.h"

#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

namespace {

// The frame a window was shown in, as a depth (1 for the first frame). A
// window without it belongs to the base.
const char* const kHomeProperty = "_orvanta_home_frame";
// Set on a window that holds the focus for its scan field while its screen
// is busy (FocusKeeper).
const char* const kHoldsFocusProperty = "_orvanta_holds_focus_for_its_field";
// Set on a dialog once its closes are judged by DialogCloseJudge.
const char* const kCloseJudgedProperty = "_orvanta_close_judged";

struct FrameRecord {
    SteadyWindows::FrameKind kind;
    // Windows shown while this frame was the top one; they move down a frame
    // when it ends.
    QList<QPointer<QWidget>> shown;
};

struct Parked {
    QPointer<QWidget> window;
    std::function<void()> job;
};

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

// Frames opened or ended, a window given its focus back: kept input may
// be delivered now (the hold filter, below).
void heldInputMayMove();

class SteadyFilter;
SteadyFilter* g_filter = nullptr;

// Judges the closes of one dialog. It sees a close after the dialog's own
// filters, so a close made by the dialog's own done() (which Qt eats with a
// filter of its own for that call) never reaches it: only a close() from
// elsewhere, and the window system's, are judged.
class DialogCloseJudge : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class SteadyFilter : public QObject {
public:
    std::vector<FrameRecord> frames;
    QList<QPointer<QWidget>> deferredCloses;
    std::vector<Parked> parked;
    SteadyWindows::FrameObserver observer;
    bool inObserver = false;
    QList<SteadyWindows::StopOnClose*> stoppers;
    DialogCloseJudge dialogCloses;

    static SteadyFilter& instance() {
        if (!g_filter) {
            // Lives as long as the program: close requests can come until the end.
            g_filter = new SteadyFilter;
            if (qApp) {
                qApp->installEventFilter(g_filter);
                // Dialogs made before: their closes are judged too.
                for (QWidget* window : QApplication::topLevelWidgets()) g_filter->judgeClosesOf(window);
            }
        }
        return *g_filter;
    }

    void judgeClosesOf(QWidget* window) {
        if (!qobject_cast<QDialog*>(window) || window->property(kCloseJudgedProperty).toBool()) return;
        window->setProperty(kCloseJudgedProperty, true);
        window->installEventFilter(&dialogCloses);
    }

    int depth() const { return int(frames.size()); }

    static int homeOf(const QWidget* window) {
        const QVariant home = window->property(kHomeProperty);
        return home.isValid() ? home.toInt() : 0;
    }

    bool isSteady(const QWidget* widget) const {
        if (!widget) return false;
        const QWidget* window = widget->window();
        return depth() <= homeOf(window);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Close && type != QEvent::Show) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->isWindow()) return false;
        if (type == QEvent::Show) {
            // A window shown inside a frame belongs to it; one that already
            // belongs to a lower frame (or to the base) stays there.
            const QVariant home = widget->property(kHomeProperty);
            if (!frames.empty() && (!home.isValid() || home.toInt() > depth())) {
                widget->setProperty(kHomeProperty, depth());
                frames.back().shown.append(widget);
            }
            judgeClosesOf(widget);
            return false;
        }
        // A dialog's closes are judged after its own filters (DialogCloseJudge).
        if (qobject_cast<QDialog*>(widget)) return false;
        return holdsBackClose(widget, event);
    }

    // A close of `window` while it is not steady is not made now: the code
    // of a frame above the window still stands on it.
    bool holdsBackClose(QWidget* window, QEvent* close) {
        if (isSteady(window)) return false;
        close->ignore();
        markStopped(window);
        if (!deferredCloses.contains(window)) deferredCloses.append(window);
        Log::write(QStringLiteral("The close of %1 waits until its operation has returned")
                       .arg(window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                            : window->objectName()));
        return true;
    }

    void markStopped(const QWidget* window);

    void push(SteadyWindows::FrameKind kind) {
        frames.push_back(FrameRecord{kind, {}});
        heldInputMayMove();
    }

    void adopt(QWidget* window) {
        if (frames.empty() || !window) return;
        window->setProperty(kHomeProperty, depth());
        frames.back().shown.append(window);
    }

    void notifyOpened(SteadyWindows::FrameKind kind) {
        if (!observer || inObserver) return;
        inObserver = true;
        const SteadyWindows::FrameObserver current = observer;
        current(kind, depth());
        inObserver = false;
    }

    void pop() {
        if (frames.empty()) return;
        FrameRecord ended = std::move(frames.back());
        frames.pop_back();
        for (const QPointer<QWidget>& window : ended.shown) {
            if (!window) continue;
            if (frames.empty()) {
                window->setProperty(kHomeProperty, QVariant());
            } else {
                window->setProperty(kHomeProperty, depth());
                frames.back().shown.append(window);
            }
        }
        releaseSteady();
        heldInputMayMove();
    }

    // Makes again the closes and runs the jobs whose windows are steady now.
    void releaseSteady() {
        for (qsizetype i = 0; i < deferredCloses.size();) {
            QPointer<QWidget> window = deferredCloses.at(i);
            if (!window) {
                deferredCloses.removeAt(i);
                continue;
            }
            if (!isSteady(window)) {
                ++i;
                continue;
            }
            deferredCloses.removeAt(i);
            // From the event loop, after the operation that waited has
            // returned; a window that closed itself meanwhile stays closed.
            QMetaObject::invokeMethod(
                qApp,
                [window] {
                    if (window && window->isVisible()) window->close();
                },
                Qt::QueuedConnection);
        }
        for (size_t i = 0; i < parked.size();) {
            if (!parked[i].window) {
                parked.erase(parked.begin() + qsizetype(i));
                continue;
            }
            if (!isSteady(parked[i].window)) {
                ++i;
                continue;
            }
            Parked ready = std::move(parked[i]);
            parked.erase(parked.begin() + qsizetype(i));
            post(std::move(ready));
        }
    }

    void post(Parked item) {
        QMetaObject::invokeMethod(
            qApp, [item = std::move(item)]() mutable { SteadyFilter::instance().runOrPark(std::move(item)); },
            Qt::QueuedConnection);
    }

    void runOrPark(Parked item) {
        if (!item.window) return;
        if (!isSteady(item.window)) {
            parked.push_back(std::move(item));
            return;
        }
        Dispatch::runGuarded(item.job, "main queue");
    }
};

bool onGuiThread() { return QCoreApplication::instance() && Dispatch::isMainThread(); }

}  // namespace

bool DialogCloseJudge::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Close || !g_filter) return false;
    auto* dialog = qobject_cast<QWidget*>(watched);
    return dialog && g_filter->holdsBackClose(dialog, event);
}

void SteadyFilter::markStopped(const QWidget* window) {
    for (SteadyWindows::StopOnClose* stopper : std::as_const(stoppers)) {
        if (stopper->window() == window) stopper->stop();
    }
}

SteadyWindows::StopOnClose::StopOnClose(QWidget* window) {
    if (!onGuiThread() || !window) return;
    m_window = window->window();
    SteadyFilter::instance().stoppers.append(this);
}

SteadyWindows::StopOnClose::~StopOnClose() {
    if (g_filter) g_filter->stoppers.removeAll(this);
}

// ---------------------------------------------------------------- frames

SteadyWindows::Frame::Frame(FrameKind kind) {
    if (!onGuiThread()) return;
    m_open = true;
    SteadyFilter& filter = SteadyFilter::instance();
    filter.push(kind);
    filter.notifyOpened(kind);
}

void SteadyWindows::Frame::adopt(QWidget* window) {
    if (m_open && g_filter) g_filter->adopt(window->window());
}

SteadyWindows::Frame::~Frame() {
    if (m_open && g_filter) g_filter->pop();
}

int SteadyWindows::depth() { return g_filter && onGuiThread() ? g_filter->depth() : 0; }

bool SteadyWindows::isSteady(const QWidget* window) {
    if (!window) return false;
    if (!g_filter) return true;
    return g_filter->isSteady(window);
}

void SteadyWindows::whenSteady(QWidget* window, std::function<void()> job) {
    if (!QCoreApplication::instance()) return;
    QPointer<QWidget> guarded(window);
    Dispatch::asyncMain([guarded, job = std::move(job)]() mutable {
        SteadyFilter::instance().runOrPark(Parked{guarded, std::move(job)});
    });
}

int SteadyWindows::deferredCloses() { return g_filter ? int(g_filter->deferredCloses.size()) : 0; }

void SteadyWindows::setFrameObserver(FrameObserver observer) { SteadyFilter::instance().observer = std::move(observer); }

// ---------------------------------------------------------------- held input

namespace {

struct HeldEvent {
    QPointer<QWidget> window;  // the window it was made in
    std::unique_ptr<QEvent> event;
    // Kept in a hold of the window's own screen (or behind such input): it
    // waits for the screen's scan field, as the screen's own input would.
    bool own = true;
    QPointF global;  // a click's (or a wheel turn's) place on the screen
    // A press made before its screen gave its scan field the focus back
    // (FocusKeeper::returnTo): it acts in its turn, but the focus stays
    // where that return put it.
    bool focusReturnedAfter = false;
    // A press the window system followed with a double click: the double
    // click stands for it (it is not a press of its own for the widget).
    bool doubleClickPress = false;
};

// A kept click delivered where it was made, with what the window system
// marked on it. The kept event itself cannot go: its point is shared with the
// pointer's, which Qt moves after every event.
class KeptClick : public QMouseEvent {
public:
    KeptClick(const QMouseEvent& kept, const QPointF& local, const QPointF& global, bool doubleClickPress)
        : QMouseEvent(kept.type(), local, local, global, kept.button(), kept.buttons(), kept.modifiers(),
                      kept.pointingDevice()) {
        setTimestamp(kept.timestamp());
        m_doubleClick = doubleClickPress;
    }
};

bool isMouseInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

// The top-level widget a window of the window system shows.
QWidget* widgetOf(const QWindow* handle) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->windowHandle() == handle) return window;
    }
    return nullptr;
}

// Whether a click (or a wheel turn) gives `widget` the focus: its policy,
// and that of the widget it hands the focus to.
bool takesFocusBy(const QWidget* widget, Qt::FocusPolicy policy) {
    const QWidget* proxy = widget;
    while (proxy->focusProxy()) proxy = proxy->focusProxy();
    if ((widget->focusPolicy() & policy) != policy) return false;
    return widget == proxy || (proxy->focusPolicy() & policy) == policy;
}

// Gives the focus as a click of the window system at `local` in `window`
// gives it, before the click is delivered: to the first enabled widget from
// the one under the pointer outwards that takes the focus by `policy`,
// unless a widget on the way already has it.
void giveFocusAsAClickWould(QWidget* window, const QPoint& local, Qt::FocusPolicy policy) {
    QWidget* widget = window->childAt(local);
    if (!widget) widget = window;
    QPoint pos = widget->mapFrom(window, local);
    while (widget) {
        if (widget->isEnabled() && widget->rect().contains(pos) && takesFocusBy(widget, policy)) {
            widget->setFocus(Qt::MouseFocusReason);
            return;
        }
        if (widget->isWindow()) return;
        const QWidget* holder = widget->focusProxy() ? widget->focusProxy() : widget;
        if (holder->hasFocus()) return;
        pos += widget->pos();
        widget = widget->parentWidget();
    }
}

// A press outside the open pop-ups (a combo box's list, a menu) closes them
// first, as the window system's press does; it then goes where it was made.
void closePopupsOutside(const QPointF& global) {
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (popup->geometry().contains(global.toPoint())) return;
        popup->close();
        if (QApplication::activePopupWidget() == popup) popup->hide();
    }
}

class HoldFilter;
HoldFilter* g_hold = nullptr;

// Keeps input while a hold is open and until what it kept has been
// delivered; installed only for that time. A hold puts it in front of the
// other filters of the moment (a wait that begins later still swallows in
// front of it).
class HoldFilter : public QObject {
public:
    int holds = 0;
    bool installed = false;
    bool deliveryPosted = false;
    // The frame depth an event is being delivered at (-1: none): what it
    // sends on its way there (its shortcut, its parents' turn) is that
    // event, not new input.
    int replayDepth = -1;
    // Windows whose delivered event is still being handled: their next
    // event waits for it, as it would behind a blocked thread.
    QList<QPointer<QWidget>> handling;
    QList<QPointer<QWidget>> onScreenAtStart;
    // The screens whose own holds are open: the window the seller works in
    // when a hold begins (with the windows a dialog of it stands on). Input
    // they keep waits for their scan field; input kept for any other window
    // goes to it as soon as the hold has ended, busy or not. With no active
    // window known, every window's input is its own.
    QList<QPointer<QWidget>> owners;
    bool anyOwner = false;
    std::deque<HeldEvent> queue;

    static HoldFilter& instance() {
        if (!g_hold) g_hold = new HoldFilter;
        return *g_hold;
    }

    // Installed, or moved in front when it is already.
    void install() {
        installed = true;
        qApp->installEventFilter(this);
    }

    // Nothing of the hold outlives what it kept.
    void uninstall() {
        if (!installed) return;
        installed = false;
        qApp->removeEventFilter(this);
    }

    void begin() {
        ++holds;
        install();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && !onScreenAtStart.contains(window)) onScreenAtStart.append(window);
        }
        QWidget* active = QApplication::activeWindow();
        if (!active || !active->isVisible()) anyOwner = true;
        // A dialog (or an open list) stands on the window it was opened
        // over: that screen's hold it is too. A window of its own (the
        // packing window) is not.
        for (QWidget* window = active; window;) {
            if (!owners.contains(window)) owners.append(window);
            const bool standsOnParent =
                qobject_cast<QDialog*>(window) || window->isModal() || window->windowType() == Qt::Popup;
            window = standsOnParent && window->parentWidget() ? window->parentWidget()->window() : nullptr;
        }
    }

    void end() {
        if (--holds > 0) return;
        onScreenAtStart.clear();
        owners.clear();
        anyOwner = false;
        if (queue.empty()) {
            uninstall();
            return;
        }
        scheduleDelivery();
    }

    // Whether input kept now for `window` is its screen's own.
    bool ownInput(const QWidget* window) const {
        if (holds > 0) return anyOwner || owners.contains(window);
        // After the hold: as the input it goes behind.
        for (auto it = queue.rbegin(); it != queue.rend(); ++it) {
            if (it->window == window) return it->own;
        }
        return false;
    }

    void keep(QWidget* window, const QEvent* event) {
        connect(window, &QObject::destroyed, this, &HoldFilter::scheduleDelivery, Qt::UniqueConnection);
        const bool own = ownInput(window);
        HeldEvent held;
        held.window = window;
        held.event.reset(event->clone());
        held.own = own;
        // Where the pointer was, as it was then: a pointer event's point is
        // shared with the device's current point, which the next event moves.
        if (const auto* pointer = dynamic_cast<const QSinglePointEvent*>(event)) held.global = pointer->globalPosition();
        if (event->type() == QEvent::MouseButtonDblClick) {
            // Its press came right before it (the pointer's moves aside).
            for (auto it = queue.rbegin(); it != queue.rend(); ++it) {
                if (it->window != window || it->event->type() == QEvent::MouseMove) continue;
                if (it->event->type() == QEvent::MouseButtonPress) it->doubleClickPress = true;
                break;
            }
        }
        queue.push_back(std::move(held));
    }

    bool waitsFor(const QWidget* window) const {
        return std::any_of(queue.begin(), queue.end(), [window](const HeldEvent& held) { return held.window == window; });
    }

    // Whether a press of `window` is kept: the pointer's moves after it
    // belong to it (a drag) and wait with it.
    bool keepsPressOf(const QWidget* window) const {
        return std::any_of(queue.begin(), queue.end(), [window](const HeldEvent& held) {
            return held.window == window && (held.event->type() == QEvent::MouseButtonPress ||
                                             held.event->type() == QEvent::MouseButtonDblClick);
        });
    }

    // `window`'s screen gave its scan field the focus back: the presses
    // kept for it so far were made before that.
    void focusReturned(const QWidget* window) {
        for (HeldEvent& held : queue) {
            if (held.window == window) held.focusReturnedAfter = true;
        }
    }

    bool keeps(QWidget* widget) const {
        QWidget* window = widget->window();
        // During a hold: a modal window that came on screen meanwhile takes its own input.
        if (holds > 0) return !(window->isModal() && !onScreenAtStart.contains(window));
        // After it: input for a window whose kept input still waits goes behind it.
        return waitsFor(window);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::FocusIn) {
            // A window that has its focus back may take its kept input now.
            scheduleDelivery();
            return false;
        }
        if (replayDepth >= 0 && replayDepth == SteadyWindows::depth()) return false;
        // A click is kept where the window system hands it to the window,
        // before the window gives the focus to the widget under the pointer:
        // a held press moves no focus before its turn, and the keys typed
        // before it still go where the focus was.
        if (watched->isWindowType() && isMouseInput(type)) {
            if (!event->spontaneous()) return false;
            QWidget* window = widgetOf(static_cast<QWindow*>(watched));
            if (!window || !keeps(window)) return false;
            // A move alone (the pointer passing over) is not kept; a move
            // after a kept press is that press's drag.
            if (type == QEvent::MouseMove && !keepsPressOf(window)) return false;
            keep(window, event);
            return true;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !keeps(widget)) return false;
        switch (type) {
        case QEvent::ShortcutOverride:
            // Wanted as a key: the key is kept, and acts as its shortcut when delivered.
            event->accept();
            return true;
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            break;
        }
        // Input as it comes from the window system: not an event a widget
        // ignored going on to its parents (no longer spontaneous then: it
        // may be one that began before the hold and started it), nor one the
        // program sends itself.
        if (!isInput(type) || !event->spontaneous()) return false;
        keep(widget->window(), event);
        return true;
    }

    void scheduleDelivery() {
        if (deliveryPosted || holds > 0 || queue.empty()) return;
        deliveryPosted = true;
        QMetaObject::invokeMethod(
            qApp,
            [] {
                HoldFilter& self = HoldFilter::instance();
                self.deliveryPosted = false;
                self.deliver();
            },
            Qt::QueuedConnection);
    }

    // A window takes its kept input once the operation that stood on it has
    // returned and once what its last delivered event started has ended;
    // input of its screen's own hold also once its scan field has the focus
    // back. A screen busy without waiting (its work on a worker) takes the
    // input kept for it in another screen's hold as it takes input while
    // busy: its disabled controls ignore it, its shortcuts and enabled
    // buttons act.
    bool takesInputNow(QWidget* window, bool own) const {
        if (handling.contains(window) || !SteadyWindows::isSteady(window)) return false;
        if (!own) return true;
        return !(window->property(kHoldsFocusProperty).toBool() && window->focusWidget() == window);
    }

    // The first kept event whose window takes input now, with no earlier
    // event of that window left; events of windows gone are dropped.
    std::deque<HeldEvent>::iterator nextReady() {
        QList<const QWidget*> waiting;
        for (auto it = queue.begin(); it != queue.end();) {
            QWidget* window = it->window;
            if (!window || !window->isVisible()) {
                it = queue.erase(it);
                continue;
            }
            if (!waiting.contains(window)) {
                if (takesInputNow(window, it->own)) return it;
                waiting.append(window);
            }
            ++it;
        }
        return queue.end();
    }

    void deliver() {
        while (holds == 0) {
            const auto next = nextReady();
            if (next == queue.end()) break;
            HeldEvent held = std::move(*next);
            queue.erase(next);
            if (queue.empty()) uninstall();
            replay(held);
        }
        if (holds == 0 && queue.empty()) uninstall();
    }

    // Delivers a kept event to its window as the window system would: a
    // key to the widget that has the window's focus now, a click to the
    // widget under the pointer now; what it starts runs to its end here.
    void replay(const HeldEvent& held) {
        QWidget* window = held.window;
        QWindow* handle = window->windowHandle();
        const int outerDepth = replayDepth;
        replayDepth = SteadyWindows::depth();
        handling.append(window);
        QEvent* event = held.event.get();
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            // With what the window system marked on it: the press that a
            // double click follows is not a press of its own for the widget.
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            const QPointF global = held.global;
            const bool press =
                mouse->type() == QEvent::MouseButtonPress || mouse->type() == QEvent::MouseButtonDblClick;
            QPointer<QWidget> focus = window->focusWidget();
            if (press) {
                closePopupsOutside(global);
                if (!QApplication::activePopupWidget() && !held.focusReturnedAfter) {
                    giveFocusAsAClickWould(window, window->mapFromGlobal(global).toPoint(), Qt::ClickFocus);
                }
            }
            KeptClick click(*mouse, window->mapFromGlobal(global), global, held.doubleClickPress);
            if (handle) QCoreApplication::sendEvent(handle, &click);
            // The screen gave its field the focus back after this press was
            // made: the press acted, the focus stays with the field.
            if (press && held.focusReturnedAfter && focus && window->focusWidget() != focus && focus->isEnabled() &&
                focus->isVisible()) {
                focus->setFocus(Qt::OtherFocusReason);
            }
            break;
        }
        case QEvent::Wheel: {
            const auto* wheel = static_cast<const QWheelEvent*>(event);
            const QPointF global = held.global;
            if (!QApplication::activePopupWidget()) {
                giveFocusAsAClickWould(window, window->mapFromGlobal(global).toPoint(), Qt::WheelFocus);
            }
            QWheelEvent turn(window->mapFromGlobal(global), global, wheel->pixelDelta(), wheel->angleDelta(),
                             wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source(),
                             wheel->pointingDevice());
            turn.setTimestamp(wheel->timestamp());
            if (handle) QCoreApplication::sendEvent(handle, &turn);
            break;
        }
        case QEvent::InputMethod:
            QCoreApplication::sendEvent(window->focusWidget() ? window->focusWidget() : window, event);
            break;
        default:
            // A key: through the window to its focus, its shortcut first.
            if (handle) QCoreApplication::sendEvent(handle, event);
            break;
        }
        handling.removeLast();
        replayDepth = outerDepth;
    }
};

void heldInputMayMove() {
    if (g_hold) g_hold->scheduleDelivery();
}

}  // namespace

InputHold::InputHold() {
    if (!onGuiThread()) return;
    m_open = true;
    HoldFilter::instance().begin();
    m_frame = new SteadyWindows::Frame(SteadyWindows::FrameKind::Hold);
}

InputHold::~InputHold() {
    if (!m_open) return;
    delete m_frame;
    HoldFilter::instance().end();
}

int InputHold::pendingEvents() { return g_hold ? int(g_hold->queue.size()) : 0; }

bool InputHold::keepsKeyRightBefore(const QWidget* window, quint64 stampMs, qint64 gapMs) {
    if (!g_hold || !window || stampMs == 0) return false;
    return std::any_of(g_hold->queue.begin(), g_hold->queue.end(), [&](const HeldEvent& held) {
        if (held.window != window || held.event->type() != QEvent::KeyPress) return false;
        const quint64 kept = static_cast<const QKeyEvent*>(held.event.get())->timestamp();
        return kept != 0 && kept <= stampMs && qint64(stampMs - kept) < gapMs;
    });
}

// ---------------------------------------------------------------- a scan field's focus

void FocusKeeper::holdWhileBusy(QWidget* field, const QList<QWidget*>& busyControls) {
    if (!field || !onGuiThread()) return;
    QWidget* window = field->window();
    QWidget* focus = window->focusWidget();
    if (!focus || focus == window) return;
    const bool onBusyControl = std::any_of(busyControls.begin(), busyControls.end(), [focus](const QWidget* control) {
        return control && (control == focus || control->isAncestorOf(focus));
    });
    if (!onBusyControl) return;
    window->setProperty(kHoldsFocusProperty, true);
    window->setFocus(Qt::OtherFocusReason);
}

void FocusKeeper::giveBack(QWidget* field) {
    if (!field || !onGuiThread()) return;
    QWidget* window = field->window();
    if (!window->property(kHoldsFocusProperty).toBool()) return;
    window->setProperty(kHoldsFocusProperty, QVariant());
    // Unless something else has taken it meanwhile.
    if (window->focusWidget() == window && field->isEnabled()) {
        field->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
    }
    if (window->focusWidget() == field && g_hold) g_hold->focusReturned(window);
    heldInputMayMove();
}

void FocusKeeper::returnTo(QWidget* field) {
    if (!field || !onGuiThread() || !field->isEnabled()) return;
    QWidget* window = field->window();
    // A field that has the focus already may be taking the next code: it is left alone.
    if (window->focusWidget() != field) {
        field->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
    }
    if (window->focusWidget() == field && g_hold) g_hold->focusReturned(window);
}
