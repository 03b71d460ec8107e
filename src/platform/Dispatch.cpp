#include "platform/Dispatch.h"

#include "platform/Clock.h"
#include "platform/Lifecycle.h"
#include "platform/SteadyWindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>
#include <cxxabi.h>
#include <cstdlib>

namespace {

std::mutex g_handlerMutex;
Dispatch::ExceptionHandler g_handler;
std::atomic<int> g_active{0};

QThreadPool* newPool(int maxThreads) {
    auto* tp = new QThreadPool;
    tp->setMaxThreadCount(maxThreads);
    tp->setExpiryTimeout(30000);
    return tp;
}

// The shared background queue.
QThreadPool& pool() {
    static QThreadPool* p = newPool(std::max(8, QThread::idealThreadCount()));
    return *p;
}

// Jobs the GUI thread waits for. Waits nest (a window opened during a wait
// may wait in turn), one thread per level; more levels than threads would
// queue, never deadlock, since an inner wait's job needs no outer one.
QThreadPool& waitedOnPool() {
    static QThreadPool* p = newPool(8);
    return *p;
}

QThreadPool& slowLanePool() {
    static QThreadPool* p = newPool(2);
    return *p;
}

void startCounted(QThreadPool& target, Dispatch::Job job) {
    ++g_active;
    target.start([job = std::move(job)] {
        Dispatch::runGuarded(job, "background queue");
        --g_active;
    });
}

void report(const QString& name, const QString& reason) {
    Dispatch::ExceptionHandler handler;
    {
        std::lock_guard lock(g_handlerMutex);
        handler = g_handler;
    }
    if (handler) {
        handler(name, reason);
    } else {
        qCritical("Exception: %s\nReason: %s", qPrintable(name), qPrintable(reason));
    }
}

struct SyncCall {
    std::mutex mutex;
    std::condition_variable cv;
    bool cancelled = false;
    bool started = false;
    bool done = false;
    Dispatch::Job job;
};

}  // namespace

bool Dispatch::isMainThread() {
    auto* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

bool Dispatch::syncMain(const Job& job) {
    if (isMainThread()) {
        job();
        return true;
    }
    if (Lifecycle::isExiting()) return false;
    auto call = std::make_shared<SyncCall>();
    call->job = job;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [call] {
            {
                std::lock_guard lock(call->mutex);
                if (call->cancelled) return;
                if (Lifecycle::isExiting()) {
                    // Once the program exits, a worker's hop runs nothing.
                    call->cancelled = true;
                    call->cv.notify_all();
                    return;
                }
                call->started = true;
            }
            runGuarded(call->job, "main queue");
            {
                std::lock_guard lock(call->mutex);
                call->done = true;
                call->job = nullptr;
            }
            call->cv.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(call->mutex);
    for (;;) {
        if (call->done) return true;
        if (call->cancelled || (!call->started && Lifecycle::isExiting())) {
            call->cancelled = true;
            return false;
        }
        call->cv.wait_for(lock, std::chrono::milliseconds(10));
    }
}

void Dispatch::asyncMain(Job job) {
    auto* app = QCoreApplication::instance();
    if (!app) {
        runGuarded(job, "main queue");
        return;
    }
    QMetaObject::invokeMethod(app, [job = std::move(job)] { runGuarded(job, "main queue"); }, Qt::QueuedConnection);
}

void Dispatch::asyncBackground(Job job) { startCounted(pool(), std::move(job)); }

void Dispatch::asyncSlowLane(Job job) { startCounted(slowLanePool(), std::move(job)); }

void Dispatch::startWaitedOn(Job job) { startCounted(waitedOnPool(), std::move(job)); }

void Dispatch::limitPaintHelpers() { QThreadPool::globalInstance()->setMaxThreadCount(1); }

void Dispatch::after(std::chrono::milliseconds delay, Job job) {
    Clock::instance().schedule(delay, [job = std::move(job)] {
        if (Lifecycle::isExiting()) return;
        asyncBackground(job);
    });
}

void Dispatch::pumpFor(int ms) {
    if (!isMainThread() || !QCoreApplication::instance()) {
        Lifecycle::sleepUnlessExiting(std::chrono::milliseconds(ms));
        return;
    }
    InputSwallower swallow;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void Dispatch::waitUntil(const std::function<bool()>& done) {
    if (done()) return;
    if (!isMainThread() || !QCoreApplication::instance()) {
        while (!done() && !Lifecycle::isExiting()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return;
    }
    InputSwallower swallow;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || Lifecycle::isExiting()) loop.quit();
    });
    poll.start();
    loop.exec();
}

struct Dispatch::Wakeup {
    // Set only while the GUI thread waits; read and cleared on the GUI thread only.
    std::function<void()> check;
};

std::shared_ptr<Dispatch::Wakeup> Dispatch::newWakeup() { return std::make_shared<Wakeup>(); }

void Dispatch::wake(const std::shared_ptr<Wakeup>& wakeup) {
    auto* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [wakeup] {
            if (wakeup->check) wakeup->check();
        },
        Qt::QueuedConnection);
}

void Dispatch::waitForWake(const std::function<bool()>& done, const std::shared_ptr<Wakeup>& wakeup,
                           bool swallowInput) {
    if (done()) return;
    if (!isMainThread() || !QCoreApplication::instance()) {
        waitUntil(done);
        return;
    }
    std::optional<InputSwallower> swallow;
    if (swallowInput) swallow.emplace();
    QEventLoop loop;
    // A wake posted by the worker (or by the exit) reaches this loop, or an
    // outer one when it arrives during a nested wait: the nested wait ends
    // first, then this one.
    wakeup->check = [&] {
        if (done() || Lifecycle::isExiting()) loop.quit();
    };
    const int exitHook = Lifecycle::addExitHook([wakeup] { wake(wakeup); });
    if (!done() && !Lifecycle::isExiting()) loop.exec();
    Lifecycle::removeExitHook(exitHook);
    wakeup->check = nullptr;
}

bool Dispatch::sleepFor(std::chrono::milliseconds duration) {
    if (duration.count() <= 0) return !Lifecycle::isExiting();
    if (!isMainThread() || !QCoreApplication::instance()) return Clock::instance().sleepFor(duration);
    return runWaiting<bool>([duration] { return Clock::instance().sleepFor(duration); });
}

bool Dispatch::holdFor(std::chrono::milliseconds duration) {
    if (duration.count() <= 0) return !Lifecycle::isExiting();
    if (!isMainThread() || !QCoreApplication::instance()) return Clock::instance().sleepFor(duration);
    InputHold hold;
    auto state = std::make_shared<WaitState<bool>>();
    auto wakeup = newWakeup();
    startWaitedOn([state, wakeup, duration] {
        state->set(Clock::instance().sleepFor(duration));
        wake(wakeup);
    });
    waitForWake([state] { return state->ready(); }, wakeup, /*swallowInput=*/false);
    return state->ready() ? state->take() : false;
}

void Dispatch::runWaiting(const Job& work) {
    runWaiting<bool>([work] {
        work();
        return true;
    });
}

void Dispatch::setExceptionHandler(ExceptionHandler handler) {
    std::lock_guard lock(g_handlerMutex);
    g_handler = std::move(handler);
}

void Dispatch::runGuarded(const Job& job, const char* where) {
    try {
        if (job) job();
    } catch (const std::exception& e) {
        report(Dispatch::readableTypeName(typeid(e).name()), QString::fromUtf8(e.what()));
    } catch (...) {
        report(QStringLiteral("UnknownException"), QStringLiteral("An unknown exception escaped the %1").arg(QLatin1String(where)));
    }
}

QString Dispatch::readableTypeName(const char* mangled) {
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString out = QString::fromLatin1(status == 0 && readable ? readable : mangled);
    std::free(readable);
    return out;
}

bool Dispatch::waitForBackground(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    bool onMain = isMainThread() && QCoreApplication::instance();
    while (g_active.load() > 0 && timer.elapsed() < timeoutMs) {
        if (onMain) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return g_active.load() == 0;
}

int Dispatch::activeBackgroundJobs() { return g_active.load(); }

// --------------------------------------------------------------- InputSwallower

namespace {

class SwallowFilter : public QObject {
public:
    int depth = 0;
    int nextObserverId = 1;
    std::vector<std::pair<int, InputSwallower::KeyObserver>> keyObservers;
    QList<QPointer<QWidget>> windowsAtStart;

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
            break;
        default:
            return false;
        }
        QWidget* widget = qobject_cast<QWidget*>(watched);
        if (!widget) {
            // A window-level event: let it reach its widgets, where it is judged.
            return false;
        }
        QWidget* top = widget->window();
        if (top && top->isModal()) {
            bool existedBefore = false;
            for (const auto& w : windowsAtStart) {
                if (w == top) existedBefore = true;
            }
            if (!existedBefore) return false;
        }
        if (event->type() == QEvent::KeyPress) {
            // A copy: an observer may come or go meanwhile.
            const auto observers = keyObservers;
            for (const auto& [id, observe] : observers) observe(*static_cast<QKeyEvent*>(event), widget);
        }
        return true;  // swallowed, never deferred
    }
};

SwallowFilter* g_filter = nullptr;

}  // namespace

struct InputSwallower::Frame {
    SteadyWindows::Frame frame{SteadyWindows::FrameKind::Wait};
};

InputSwallower::InputSwallower() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || !Dispatch::isMainThread()) return;
    if (!g_filter) g_filter = new SwallowFilter;
    if (g_filter->depth++ == 0) {
        g_filter->windowsAtStart.clear();
        // Windows on screen now; a modal window shown later (one made before and
        // kept hidden too) takes its own input.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible()) g_filter->windowsAtStart.append(w);
        }
        app->installEventFilter(g_filter);
    }
    // Opened once the filter is in place, so what its observer does happens inside the wait.
    m_frame = std::make_unique<Frame>();
}

InputSwallower::~InputSwallower() {
    m_frame.reset();
    auto* app = QCoreApplication::instance();
    if (!app || !g_filter || !Dispatch::isMainThread() || g_filter->depth == 0) return;
    if (--g_filter->depth == 0) {
        app->removeEventFilter(g_filter);
        g_filter->windowsAtStart.clear();
    }
}

bool InputSwallower::isActive() { return g_filter && g_filter->depth > 0; }

int InputSwallower::addSwallowedKeyObserver(KeyObserver observer) {
    if (!g_filter) g_filter = new SwallowFilter;
    const int id = g_filter->nextObserverId++;
    g_filter->keyObservers.emplace_back(id, std::move(observer));
    return id;
}

void InputSwallower::removeSwallowedKeyObserver(int id) {
    if (!g_filter) return;
    auto& observers = g_filter->keyObservers;
    observers.erase(std::remove_if(observers.begin(), observers.end(), [id](const auto& entry) { return entry.first == id; }),
                    observers.end());
}
