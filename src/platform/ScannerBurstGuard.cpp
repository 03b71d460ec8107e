#include "platform/ScannerBurstGuard.h"

#include "platform/Dispatch.h"
#include "platform/Sound.h"
#include "platform/SteadyWindows.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>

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
    // The key's own time when the window system gave one, so that keys queued
    // behind a busy moment (or held by a hold) keep their real spacing.
    const bool stamped = event.timestamp() != 0;
    const qint64 now = stamped ? qint64(event.timestamp()) : m_clock.elapsed();
    const qint64 gap = now - m_lastKeyMs;
    const bool continues = m_haveLast && gap >= 0 && gap < kBurstGapMs;
    const bool isReturn = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;

    // Only the window's own keys; another window's (a dialog) end any burst.
    // A code that goes on there is cut: what it typed here is taken back.
    if (!m_window || !target || target->window() != m_window) {
        // The rest of a code begun here (its first keys here, or kept for
        // this window by a hold) that goes on in a window shown meanwhile
        // (a dialog the code before opened): that window never takes it.
        const bool restOfOurs =
            m_window && target && stamped &&
            (continues || InputHold::keepsKeyRightBefore(m_window, quint64(now), kBurstGapMs));
        if (continues && !m_restElsewhere) cutBurst();
        if (stamped) noteLost(now);
        if (!restOfOurs) {
            m_restElsewhere = false;
            m_haveLast = false;
            m_dropping = false;
            return false;
        }
        if (!m_restElsewhere && !continues) {
            // Its first keys still wait for this window: they are judged
            // (and dropped) once delivered; one sound for the whole code.
            m_burstSounded = false;
        }
        if (!m_restElsewhere) m_restFirstMs = now;
        m_restElsewhere = !isReturn;
        m_haveLast = !isReturn;
        m_lastKeyMs = now;
        m_dropping = !isReturn;
        if (isReturn && !m_burstSounded) {
            m_burstSounded = true;
            ++m_droppedBursts;
            Sound::play(QStringLiteral("notfound"));
            m_heardBurstStarts.push_back(m_restFirstMs);
            if (m_heardBurstStarts.size() > 16) m_heardBurstStarts.pop_front();
        }
        return true;
    }
    m_restElsewhere = false;
    if (!continues) {
        // A new burst: dropped whole when it begins while the screen is busy.
        m_dropping = swallowed || (m_isBusy && m_isBusy());
        m_keysInBurst = 0;
        m_deliveredInBurst = 0;
        m_burstSounded = false;
        m_burstFirstMs = stamped ? now : 0;
        m_field = qobject_cast<QLineEdit*>(target);
        if (m_field) {
            m_fieldText = m_field->text();
            m_fieldCursor = m_field->cursorPosition();
            m_fieldSelectionStart = m_field->selectionStart();
            m_fieldSelectionLength = int(m_field->selectedText().size());
        }
    } else if (!m_dropping && (swallowed || (m_isBusy && m_isBusy()))) {
        // A wait (or the screen's busy state) began in the middle of the code.
        cutBurst();
    }
    // Keys a hold delivered late, whose code went on elsewhere meanwhile.
    if (!m_dropping && !isReturn && stamped && lostRightAfter(now)) cutBurst(heardRightAfter(now));

    m_haveLast = true;
    m_lastKeyMs = now;
    ++m_keysInBurst;
    if (isReturn) m_haveLast = false;  // a Return ends its burst
    if (!m_dropping) {
        ++m_deliveredInBurst;
        return false;
    }
    if (stamped) noteLost(now);
    if (isReturn) {
        m_dropping = false;
        // A code lost to the busy screen (not a lone key a person pressed): the
        // seller hears that it has to be scanned again.
        if (m_keysInBurst > 1 && !m_burstSounded) {
            soundDropped();
            if (m_burstFirstMs != 0) {
                m_heardBurstStarts.push_back(m_burstFirstMs);
                if (m_heardBurstStarts.size() > 16) m_heardBurstStarts.pop_front();
            }
        }
    }
    return true;
}

void ScannerBurstGuard::cutBurst(bool heardAfter) {
    const bool wasDropping = m_dropping;
    m_dropping = true;
    if (heardAfter) m_burstSounded = true;  // one sound for one code
    if (m_deliveredInBurst == 0) {
        // A code begun while the window was busy (its keys all dropped) whose
        // rest went on elsewhere, a message the wait ended with: it is lost
        // to the window, and the seller hears so once, as for one dropped
        // whole with its Return.
        if (wasDropping && m_keysInBurst > 0 && !m_burstSounded) soundDropped();
        return;
    }
    // The field as it was before the code began: a code kept selected stays
    // selected, so the next scan replaces it.
    if (m_field) {
        m_field->setText(m_fieldText);
        if (m_fieldSelectionStart >= 0 && m_fieldSelectionLength > 0) {
            m_field->setSelection(m_fieldSelectionStart, m_fieldSelectionLength);
        } else {
            m_field->setCursorPosition(m_fieldCursor);
        }
    }
    m_deliveredInBurst = 0;
    if (!m_burstSounded) soundDropped();
}

void ScannerBurstGuard::soundDropped() {
    m_burstSounded = true;
    ++m_droppedBursts;
    Sound::play(QStringLiteral("notfound"));
}

void ScannerBurstGuard::noteLost(qint64 stampMs) {
    constexpr size_t kKept = 64;
    m_lostStamps.push_back(stampMs);
    while (m_lostStamps.size() > kKept) m_lostStamps.pop_front();
}

bool ScannerBurstGuard::lostRightAfter(qint64 stampMs) const {
    return std::any_of(m_lostStamps.begin(), m_lostStamps.end(),
                       [stampMs](qint64 lost) { return lost > stampMs && lost - stampMs < kBurstGapMs; });
}

bool ScannerBurstGuard::heardRightAfter(qint64 stampMs) const {
    return std::any_of(m_heardBurstStarts.begin(), m_heardBurstStarts.end(),
                       [stampMs](qint64 first) { return first > stampMs && first - stampMs < kBurstGapMs; });
}
