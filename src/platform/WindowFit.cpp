/*
 * Shrinks and moves top-level windows so that they lie within a screen's available area, frame
 * included. An application-wide event filter catches show events and passes plain windows and
 * dialogs to `fit`, which takes the area from `availableArea` and the border from `frameOf`. The
 * margins set for tests are function statics that these two read.
 */
#include "platform/WindowFit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace {

class ShowFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            const Qt::WindowType type = widget->windowType();
            if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog)) WindowFit::fit(*widget);
        }
        // The filter only looks on: returning false lets the show event go on to the widget.
        return false;
    }
};

}  // namespace

void WindowFit::install() {
    static ShowFilter* filter = nullptr;
    // Without an application nothing is recorded, so a later call can still install the filter;
    // once it is installed, further calls do nothing.
    if (filter || !qApp) return;
    filter = new ShowFilter(qApp);
    qApp->installEventFilter(filter);
}

namespace {
QMargins& testPanel() {
    static QMargins panel;
    return panel;
}
QMargins& testFrame() {
    static QMargins frame;
    return frame;
}
}  // namespace

QRect WindowFit::availableArea(const QScreen* screen) {
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    return screen->availableGeometry().marginsRemoved(testPanel());
}

void WindowFit::setDesktopForTests(const QMargins& panel, const QMargins& frame) {
    testPanel() = panel;
    testFrame() = frame;
}

void WindowFit::fit(QWidget& window) {
    QScreen* shown = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!shown) return;
    fit(window, availableArea(shown));
}

QMargins WindowFit::frameOf(const QWidget& window) {
    if (window.windowFlags() & Qt::FramelessWindowHint) return {};
    if (!testFrame().isNull()) return testFrame();
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    const QMargins known(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                         frame.bottom() - inner.bottom());
    if (!known.isNull()) return known;
    // Not decorated yet: the window manager adds its frame once it shows the window.
    return assumedFrame();
}

void WindowFit::fit(QWidget& window, const QRect& available) {
    // The frame (title bar and borders) counts: the content gets what is left.
    // The frame's top left corner is the window's position (move() places it).
    const QMargins border = frameOf(window);
    const QRect frame(window.pos(), window.size().grownBy(border));
    if (available.contains(frame)) return;
    // For a 1400x900 window in a 1280x720 area with a border of 4, 34, 4, 4, the content becomes
    // 1272x682.
    window.resize(window.size().boundedTo(available.size().shrunkBy(border)));
    const QRect now(window.pos(), window.size().grownBy(border));
    QPoint at = now.topLeft();
    // A window whose minimum size exceeds the area stays too large. qMax then keeps the upper
    // bound from falling below the lower one, so the left and top edges stay in view.
    at.setX(qBound(available.left(), at.x(), qMax(available.left(), available.right() + 1 - now.width())));
    at.setY(qBound(available.top(), at.y(), qMax(available.top(), available.bottom() + 1 - now.height())));
    window.move(at);
}
