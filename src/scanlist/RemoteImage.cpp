#include "scanlist/RemoteImage.h"

#include "platform/Dispatch.h"
#include "platform/Http.h"
#include "platform/Log.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QUrl>

void RemoteImage::show(QLabel* view, const QString& address, int timeoutSeconds, bool fit) {
    if (!view) return;
    const int serial = view->property("imageSerial").toInt() + 1;
    view->setProperty("imageSerial", serial);
    QPointer<QLabel> target(view);
    Dispatch::asyncMain([target] {
        if (target) target->clear();
    });

    const QUrl url(address, QUrl::StrictMode);
    if (address.isEmpty() || !url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return;

    Dispatch::asyncBackground([target, url, serial, timeoutSeconds, fit] {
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
        Dispatch::asyncMain([target, image, serial, fit] {
            if (!target || target->property("imageSerial").toInt() != serial) return;
            QPixmap pixmap = QPixmap::fromImage(image);
            if (fit) pixmap = pixmap.scaled(target->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            target->setPixmap(pixmap);
        });
    });
}
