#pragma once
// Keys as the window system gives them: sent to a window, they go to the
// widget that has its focus at that moment, as a keyboard-wedge scanner's
// keys do.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QString>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QWindow>

// Types `text` (letters, digits, blanks) through `window`, then Return when asked.
inline void typeThrough(QWindow* window, const QString& text, bool withReturn = false) {
    for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
    if (withReturn) QTest::keyClick(window, Qt::Key_Return);
}

namespace typethrough {
// Sends `key` to `window`; as the window system's own input when asked (a
// sent event is the program's own, which no hold keeps).
inline void send(QWindow* window, QKeyEvent* key, bool fromTheWindowSystem) {
    if (!fromTheWindowSystem) {
        QCoreApplication::sendEvent(window, key);
        return;
    }
    QSpontaneKeyEvent::setSpontaneous(key);
    QCoreApplication::instance()->notify(window, key);
}
}  // namespace typethrough

// Types `text` through `window` with the window system's time stamps: the
// first key at `firstMs`, each next one `stepMs` later ('\r' is Return), so
// that a scanner's pace does not depend on how fast the test runs. Answers
// the stamp the next key would get.
// `fromTheWindowSystem`: the keys come as the window system's own
// (spontaneous) input, which a sound hold keeps and delivers after it.
inline quint64 typeStamped(QWindow* window, const QString& text, quint64 firstMs, quint64 stepMs = 10,
                           bool fromTheWindowSystem = false) {
    quint64 stamp = firstMs;
    for (const QChar c : text) {
        const bool isReturn = c == QLatin1Char('\r');
        const int key = isReturn ? int(Qt::Key_Return) : int(c.toUpper().unicode());
        const QString typed = isReturn ? QStringLiteral("\r") : QString(c);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
        press.setTimestamp(stamp);
        typethrough::send(window, &press, fromTheWindowSystem);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
        release.setTimestamp(stamp + 2);
        typethrough::send(window, &release, fromTheWindowSystem);
        stamp += stepMs;
    }
    return stamp;
}
