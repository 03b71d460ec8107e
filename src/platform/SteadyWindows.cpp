#include "platform/SteadyWindows.h"

#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <memory>
#include <vector>

namespace {

// The frame a window was shown in, as a depth (1 for the first frame). A
// window without it belongs to the base.
const char* const kHomeProperty = "_orvanta_home_frame";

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

class SteadyFilter;
SteadyFilter* g_filter = nullptr;

class SteadyFilter : public QObject {
public:
    std::vector<FrameRecord> frames;
    QList<QPointer<QWidget>> deferredCloses;
    std::vector<Parked> parked;
    SteadyWindows::FrameObserver observer;
    bool inObserver = false;
    QList<SteadyWindows::StopOnClose*> stoppers;
    QWidget* remade = nullptr;  // the window whose held close is being made again

    static SteadyFilter& instance() {
        if (!g_filter) {
            // Lives as long as the program: close requests can come until the end.
            g_filter = new SteadyFilter;
            if (qApp) qApp->installEventFilter(g_filter);
        }
        return *g_filter;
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
            return false;
        }
        if (isSteady(widget)) return false;
        // A dialog's own done() closes it without the window system: that is
        // the dialog's code ending itself, which it may do at any time.
        if (!event->spontaneous() && qobject_cast<QDialog*>(widget) && widget != remade) return false;
        // Not now: the code of a frame above the window still stands on it.
        event->ignore();
        markStopped(widget);
        if (!deferredCloses.contains(widget)) deferredCloses.append(widget);
        Log::write(QStringLiteral("The close of %1 waits until its operation has returned")
                       .arg(widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                            : widget->objectName()));
        return true;
    }

    void markStopped(const QWidget* window);

    void push(SteadyWindows::FrameKind kind) { frames.push_back(FrameRecord{kind, {}}); }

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
                    if (!window || !window->isVisible()) return;
                    // The close made again is the held one, not the window's own.
                    SteadyFilter& filter = SteadyFilter::instance();
                    filter.remade = window;
                    window->close();
                    filter.remade = nullptr;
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
    QPointer<QObject> target;
    std::unique_ptr<QEvent> event;
};

class HoldFilter;
HoldFilter* g_hold = nullptr;

// Keeps input while a hold is open and until what it kept has been
// delivered; installed only for that time, in front of the other filters
// of the moment (a wait that begins later still swallows in front of it).
class HoldFilter : public QObject {
public:
    int holds = 0;
    bool installed = false;
    bool delivering = false;
    bool deliveryPosted = false;
    const QEvent* replaying = nullptr;
    QList<QPointer<QWidget>> windowsAtStart;
    std::deque<HeldEvent> queue;

    static HoldFilter& instance() {
        if (!g_hold) g_hold = new HoldFilter;
        return *g_hold;
    }

    void begin() {
        if (holds++ == 0 && !installed) {
            windowsAtStart.clear();
            installed = true;
            qApp->installEventFilter(this);
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!windowsAtStart.contains(w)) windowsAtStart.append(w);
        }
    }

    void end() {
        --holds;
        // Nothing kept: input goes its usual way again at once.
        if (holds == 0 && queue.empty() && !delivering) {
            finishIfDone();
            return;
        }
        scheduleDelivery();
    }

    bool keeps(QWidget* widget) const {
        QWidget* top = widget->window();
        if (top && top->isModal() && !windowsAtStart.contains(top)) return false;  // a dialog opened since
        return true;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event == replaying) return false;
        const QEvent::Type type = event->type();
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        if (type == QEvent::ShortcutOverride) {
            if (!keeps(widget)) return false;
            // The key is wanted as a key: it is kept and delivered later.
            event->accept();
            return true;
        }
        if (type == QEvent::Shortcut || type == QEvent::ContextMenu || type == QEvent::TouchBegin ||
            type == QEvent::TouchUpdate || type == QEvent::TouchEnd) {
            return keeps(widget);
        }
        if (!isInput(type) || !keeps(widget)) return false;
        queue.push_back(HeldEvent{widget, std::unique_ptr<QEvent>(event->clone())});
        return true;
    }

    void scheduleDelivery() {
        if (deliveryPosted) return;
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

    void finishIfDone() {
        if (holds == 0 && queue.empty() && !delivering && installed) {
            installed = false;
            windowsAtStart.clear();
            qApp->removeEventFilter(this);
        }
    }

    void deliver() {
        if (delivering || holds > 0) return;  // a delivery under way goes on; a hold delivers when it ends
        while (!queue.empty()) {
            QObject* target = queue.front().target;
            auto* widget = qobject_cast<QWidget*>(target);
            if (!widget) {
                queue.pop_front();
                continue;
            }
            if (!SteadyWindows::isSteady(widget)) {
                // Its window's operation is still running: after it.
                SteadyWindows::whenSteady(widget, [] { HoldFilter::instance().scheduleDelivery(); });
                return;
            }
            HeldEvent next = std::move(queue.front());
            queue.pop_front();
            delivering = true;
            replaying = next.event.get();
            // What the event starts (a scan) runs to its end here, as it
            // would have after a blocked thread; what comes in meanwhile
            // waits behind the rest of the queue.
            QCoreApplication::sendEvent(next.target, next.event.get());
            replaying = nullptr;
            delivering = false;
            if (holds > 0) return;  // a hold opened by that input delivers when it ends
        }
        finishIfDone();
    }
};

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
