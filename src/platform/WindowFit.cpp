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
        return false;
    }
};

}  // namespace

void WindowFit::install() {
    static ShowFilter* filter = nullptr;
    if (filter || !qApp) return;
    filter = new ShowFilter(qApp);
    qApp->installEventFilter(filter);
}

void WindowFit::fit(QWidget& window) {
    QScreen* shown = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!shown) return;
    const QRect available = shown->availableGeometry();
    const QRect frame = window.frameGeometry();
    if (available.contains(frame)) return;
    // The frame (title bar and borders) counts: the content gets what is left.
    const QSize border = frame.size() - window.size();
    window.resize(window.size().boundedTo(available.size() - border));
    const QRect now = window.frameGeometry();
    QPoint at = now.topLeft();
    at.setX(qBound(available.left(), at.x(), qMax(available.left(), available.right() + 1 - now.width())));
    at.setY(qBound(available.top(), at.y(), qMax(available.top(), available.bottom() + 1 - now.height())));
    window.move(at);
}
