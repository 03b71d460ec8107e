#include "scanlist/RemoteImage.h"

#include "platform/Dispatch.h"
#include "platform/Http.h"
#include "platform/Log.h"

#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QUrl>

#include <mutex>

namespace {

// The latest request of each view: the download lane skips requests a newer
// one has replaced before their turn came, and a picture lands only when its
// request is still the latest. Keyed by the view's address, never
// dereferenced off the GUI thread.
std::mutex g_latestMutex;
QHash<const QLabel*, int> g_latest;

// A new request of `view`: answers its serial.
int nextRequest(QLabel* view) {
    std::lock_guard lock(g_latestMutex);
    const auto known = g_latest.find(view);
    if (known != g_latest.end()) return ++known.value();
    g_latest.insert(view, 1);
    QObject::connect(view, &QObject::destroyed, [view] {
        std::lock_guard inner(g_latestMutex);
        g_latest.remove(view);
    });
    return 1;
}

bool isLatest(const QLabel* view, int serial) {
    std::lock_guard lock(g_latestMutex);
    return g_latest.value(view, -1) == serial;
}

}  // namespace

void RemoteImage::show(QLabel* view, const QString& address, int timeoutSeconds, bool fit) {
    if (!view) return;
    const int serial = nextRequest(view);
    QPointer<QLabel> target(view);
    Dispatch::asyncMain([target] {
        if (target) target->clear();
    });

    const QUrl url(address, QUrl::StrictMode);
    if (address.isEmpty() || !url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return;

    // Pictures wait for a server that may be slow or unreachable for minutes:
    // they go through a lane of their own, so the program's own calls never
    // wait behind them.
    const QLabel* key = view;
    const QSize box = view->size();
    Dispatch::asyncSlowLane([target, key, box, url, serial, timeoutSeconds, fit] {
        if (!isLatest(key, serial)) return;
        const HttpResponse reply = Http::get(url, {}, timeoutSeconds);
        if (reply.isTransportFailure() || reply.status / 100 != 2 || reply.body.isEmpty()) {
            const QString error = reply.isTransportFailure()  ? reply.error
                                  : reply.status / 100 == 2 ? QStringLiteral("no data")
                                                            : QStringLiteral("HTTP status %1").arg(reply.status);
            Log::write(QStringLiteral("Image download failed: %1").arg(error));
            return;
        }
        QImage image;
        if (!image.loadFromData(reply.body)) return;
        // Scaled here rather than on the GUI thread; again there only when
        // the view changed its size meanwhile.
        if (fit && !box.isEmpty()) image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        Dispatch::asyncMain([target, image, box, serial, fit] {
            if (!target || !isLatest(target, serial)) return;
            QPixmap pixmap = QPixmap::fromImage(image);
            if (fit && target->size() != box) {
                pixmap = pixmap.scaled(target->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            }
            target->setPixmap(pixmap);
        });
    });
}

void RemoteImage::clear(QLabel* view) {
    if (!view) return;
    nextRequest(view);
    view->clear();
}
