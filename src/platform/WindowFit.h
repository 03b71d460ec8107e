#pragma once
class QWidget;

// Keeps windows within the screen they open on: a window opens no larger
// than the screen's available area (its frame included) and wholly inside
// it, so a window laid out for a large screen still shows all of itself on a
// small laptop. Content that cannot shrink that far scrolls or wraps in the
// window itself. GUI thread.
class WindowFit {
public:
    // From now on every top-level window of the application is fitted as it
    // is shown (popups and tool tips excepted). The program installs it once.
    static void install();

    // Fits `window` now: shrinks it to the available area at most and moves
    // it inside; a window that already fits keeps its place and size.
    static void fit(QWidget& window);
};
