#pragma once
// Keys as the window system gives them: sent to a window, they go to the
// widget that has its focus at that moment, as a keyboard-wedge scanner's
// keys do.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QString>
#include <QTest>
#include <QWindow>

// Types `text` (letters, digits, blanks) through `window`, then Return when asked.
inline void typeThrough(QWindow* window, const QString& text, bool withReturn = false) {
    for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
    if (withReturn) QTest::keyClick(window, Qt::Key_Return);
}

// Types `text` through `window` with the window system's time stamps: the
// first key at `firstMs`, each next one `stepMs` later ('\r' is Return), so
// that a scanner's pace does not depend on how fast the test runs. Answers
// the stamp the next key would get.
inline quint64 typeStamped(QWindow* window, const QString& text, quint64 firstMs, quint64 stepMs = 10) {
    quint64 stamp = firstMs;
    for (const QChar c : text) {
        const bool isReturn = c == QLatin1Char('\r');
        const int key = isReturn ? int(Qt::Key_Return) : int(c.toUpper().unicode());
        const QString typed = isReturn ? QStringLiteral("\r") : QString(c);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
        press.setTimestamp(stamp);
        QCoreApplication::sendEvent(window, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
        release.setTimestamp(stamp + 2);
        QCoreApplication::sendEvent(window, &release);
        stamp += stepMs;
    }
    return stamp;
}
