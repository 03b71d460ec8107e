#pragma once
#include <QMargins>
#include <QRect>

class QScreen;
class QWidget;

// Keeps windows within the screen they open on: a window opens no larger
// than the screen's available area (the desktop's panels left out, its frame
// included) and wholly inside it, so a window laid out for a large screen
// still shows all of itself on a small laptop. Content that cannot shrink
// that far scrolls or wraps in the window itself. GUI thread.
class WindowFit {
public:
    // From now on every top-level window of the application is fitted as it
    // is shown (popups and tool tips excepted). The program installs it once.
    static void install();

    // Fits `window` now into its screen's available area: shrinks it to that
    // area at most and moves it inside; a window that already fits keeps its
    // place and size.
    static void fit(QWidget& window);
    // The same within `available` (a screen's area without its panels).
    static void fit(QWidget& window, const QRect& available);

    // The area windows are fitted into on `screen` (the primary one when
    // null): its available geometry, less a panel a test has put along its edges.
    static QRect availableArea(const QScreen* screen);
    // Tests only: a desktop with a panel along the screens' edges and a
    // window manager whose frame is `frame` (the offscreen platform has
    // neither). Empty margins remove both.
    static void setDesktopForTests(const QMargins& panel, const QMargins& frame);

    // The frame a window manager puts around a window (a title bar and thin
    // borders), counted for a window shown for the first time, whose own
    // frame the window manager has not told yet.
    static QMargins assumedFrame() { return {4, 34, 4, 4}; }
    // The frame counted for `window`: its own once known, else assumedFrame()
    // (none for a window without decorations).
    static QMargins frameOf(const QWidget& window);
};
