#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>

class QKeyEvent;
class QLineEdit;
class QWidget;

// Keeps the tail of a scanned code out of a window's scan field. A wedge
// scanner types a code as a burst of keys (under 50 ms apart) ending with
// Return. When a burst begins while the window is busy, its keys are lost
// one by one while the window waits (they are swallowed), and those after
// the wait would land in the free field and be searched as a fragment of
// the code. So every key of such a burst is dropped, up to and including its
// Return, and the not-found sound plays once so that the seller scans the
// code again. Keys typed at a person's pace (50 ms apart or more) each start
// a burst of their own and are never held back once the window is free; a
// Return always ends a burst. Keys held by a sound hold are not lost: they
// come after it, whole, and are judged then.
//
// A code can also be cut in two: its first keys reach the field and the
// rest is lost (a wait or a dialog began in the middle of it, or, for keys
// a hold delivered late, the rest was typed into a dialog or a wait before
// them). What its first keys made is then taken back: the field is given
// the text (and selection) it had before the code began, as if none of it
// had been typed, the rest of the burst is dropped, and the not-found sound
// plays once. The next code is never joined to a fragment of it. A code
// begun while the window was busy whose rest goes on in another window (the
// message its wait ended with) is lost too: the sound plays once for it.
//
// The rest of a code begun in the window (its first keys typed there, or
// kept for it by a sound hold) that lands in another window shown meanwhile
// (a dialog the code before it opened: the missing dimensions, the approval,
// a choice of matches) is dropped there too, up to and including its Return:
// it never fills that window's fields nor presses its default button.
//
// Made by each window with a scan field (the main screen, the packing
// window, the scan-sold window, the inventory map) for its own keys; it watches the
// application's keys, and the swallowed ones through InputSwallower. GUI
// thread only.
class ScannerBurstGuard : public QObject {
public:
    static constexpr qint64 kBurstGapMs = 50;

    // `window`: whose keys are watched; `isBusy`: whether it is busy now.
    ScannerBurstGuard(QWidget* window, std::function<bool()> isBusy, QObject* parent = nullptr);
    ~ScannerBurstGuard() override;

    // Bursts dropped so far (each with its sound).
    int droppedBursts() const { return m_droppedBursts; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Follows one key press; answers whether it is dropped.
    bool onKey(const QKeyEvent& event, QWidget* target, bool swallowed);
    // The current burst lost part of its code: what it typed is taken back.
    // `heardAfter`: the rest was already dropped with its sound.
    void cutBurst(bool heardAfter = false);
    // The current burst's code is lost: the not-found sound, once for it.
    void soundDropped();
    // A key of the code that went elsewhere (swallowed, dropped, another window's).
    void noteLost(qint64 stampMs);
    // Whether a key lost since came right after a key stamped `stampMs`.
    bool lostRightAfter(qint64 stampMs) const;
    // Whether a burst dropped with its sound began right after it.
    bool heardRightAfter(qint64 stampMs) const;

    QPointer<QWidget> m_window;
    std::function<bool()> m_isBusy;
    int m_observer = 0;
    QElapsedTimer m_clock;       // for keys that carry no time stamp
    bool m_haveLast = false;     // a key of the current burst was seen
    qint64 m_lastKeyMs = 0;
    bool m_dropping = false;     // the current burst began while busy, or was cut
    bool m_restElsewhere = false;  // the current burst goes on in another window: dropped there
    qint64 m_restFirstMs = 0;      // the first key of it that went there
    int m_keysInBurst = 0;
    int m_deliveredInBurst = 0;  // keys of the current burst that went on to the window
    bool m_burstSounded = false;
    // The field the current burst began in, and what it held then.
    QPointer<QLineEdit> m_field;
    QString m_fieldText;
    int m_fieldCursor = 0;
    int m_fieldSelectionStart = -1;
    int m_fieldSelectionLength = 0;
    // Time stamps (from the window system) of the last keys that went elsewhere.
    std::deque<qint64> m_lostStamps;
    qint64 m_burstFirstMs = 0;
    std::deque<qint64> m_heardBurstStarts;  // first stamps of bursts dropped with their sound
    int m_droppedBursts = 0;
    // The key event judged last, to know it again as it goes to the parents.
    const QKeyEvent* m_lastEvent = nullptr;
    int m_lastEventKey = 0;
    quint64 m_lastEventStamp = 0;
    bool m_lastDropped = false;
};
