#pragma once
// Keys as the window system gives them: sent to a window, they go to the
// widget that has its focus at that moment, as a keyboard-wedge scanner's
// keys do.
#include <QString>
#include <QTest>
#include <QWindow>

// Types `text` (letters, digits, blanks) through `window`, then Return when asked.
inline void typeThrough(QWindow* window, const QString& text, bool withReturn = false) {
    for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
    if (withReturn) QTest::keyClick(window, Qt::Key_Return);
}
