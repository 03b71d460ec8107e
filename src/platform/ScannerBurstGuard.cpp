#include "platform/ScannerBurstGuard.h"

#include "platform/Dispatch.h"
#include "platform/Sound.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

ScannerBurstGuard::ScannerBurstGuard(QWidget* window, std::function<bool()> isBusy, QObject* parent)
    : QObject(parent), m_window(window), m_isBusy(std::move(isBusy)) {
    m_clock.start();
    if (qApp) qApp->installEventFilter(this);
    m_observer = InputSwallower::addSwallowedKeyObserver([this](const QKeyEvent& event, QWidget* target) {
        onKey(event, target, true);
    });
}

ScannerBurstGuard::~ScannerBurstGuard() {
    InputSwallower::removeSwallowedKeyObserver(m_observer);
    if (qApp) qApp->removeEventFilter(this);
}

bool ScannerBurstGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // A key a widget ignored goes on to its parents: it is judged once.
    if (key == m_lastEvent && key->key() == m_lastEventKey && key->timestamp() == m_lastEventStamp) return m_lastDropped;
    m_lastEvent = key;
    m_lastEventKey = key->key();
    m_lastEventStamp = key->timestamp();
    m_lastDropped = onKey(*key, widget, false);
    return m_lastDropped;
}

bool ScannerBurstGuard::onKey(const QKeyEvent& event, QWidget* target, bool swallowed) {
    // Only the window's own keys; another window's (a dialog) end any burst.
    if (!m_window || !target || target->window() != m_window) {
        m_haveLast = false;
        m_dropping = false;
        return false;
    }
    // The key's own time when the window system gave one, so that keys queued
    // behind a busy moment keep their real spacing.
    const qint64 now = event.timestamp() ? qint64(event.timestamp()) : m_clock.elapsed();
    const qint64 gap = now - m_lastKeyMs;
    if (!m_haveLast || gap < 0 || gap >= kBurstGapMs) {
        // A new burst: dropped whole when it begins while the screen is busy.
        m_dropping = swallowed || (m_isBusy && m_isBusy());
        m_keysInBurst = 0;
    }
    m_haveLast = true;
    m_lastKeyMs = now;
    ++m_keysInBurst;
    const bool isReturn = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    if (isReturn) m_haveLast = false;  // a Return ends its burst
    if (!m_dropping) return false;
    if (isReturn) {
        m_dropping = false;
        // A code lost to the busy screen (not a lone key a person pressed): the
        // seller hears that it has to be scanned again.
        if (m_keysInBurst > 1) {
            ++m_droppedBursts;
            Sound::play(QStringLiteral("notfound"));
        }
    }
    return true;
}
