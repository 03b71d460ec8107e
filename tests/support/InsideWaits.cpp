/*
 * Counts opening frames by kind and runs test code inside them. One-shot actions are keyed by
 * absolute frame number, repeating ones by kind alone. The observer captures this object, so the
 * destructor clears it.
 */
#include "support/InsideWaits.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>
#include <QEventLoop>
#include <QTimer>

InsideWaits::InsideWaits() {
    SteadyWindows::setFrameObserver([this](Kind kind, int) { onFrame(kind); });
}

InsideWaits::~InsideWaits() { SteadyWindows::setFrameObserver(nullptr); }

void InsideWaits::at(Kind kind, int nth, Action action) {
    // After 2 frames of a kind, nth 1 is stored under 3; a second action for that frame replaces
    // the first.
    m_actions[{kind, m_seen[kind] + nth}] = std::move(action);
}

void InsideWaits::every(Kind kind, std::function<void(int)> action) { m_every[kind] = std::move(action); }

int InsideWaits::seen(Kind kind) const {
    const auto it = m_seen.find(kind);
    return it == m_seen.end() ? 0 : it->second;
}

void InsideWaits::onFrame(Kind kind) {
    const int nth = ++m_seen[kind];
    const auto it = m_actions.find({kind, nth});
    if (it != m_actions.end()) {
        // Taken out of the map before it runs, since the action may open further frames or add
        // actions.
        Action action = std::move(it->second);
        m_actions.erase(it);
        action();
    }
    const auto every = m_every.find(kind);
    if (every != m_every.end() && every->second) every->second(nth);
}

void InsideWaits::letEventsRun(int ms) {
    if (ms <= 0) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void InsideWaits::letDeletionsRun() {
    QCoreApplication::sendPostedEvents();
    // Deferred deletions are asked for by type, as the plain call can leave them posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void InsideWaits::titleBarClose(QWidget* window) {
    // Forces the native window to exist; without it windowHandle() can be null.
    window->winId();
    QCloseEvent close;
    QCoreApplication::sendEvent(window->windowHandle(), &close);
}
