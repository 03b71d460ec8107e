#pragma once
#include <QString>

class QLabel;

// Pictures fetched from an address into an image view: the product picture
// of the main screen and the price-history graph of the detailed listing.
namespace RemoteImage {

// Clears the view at once, then downloads the address in the background and
// shows the picture when it forms one. Only the latest request of a view
// fills it, so a slow picture of an earlier product never lands on the next
// one, and a request replaced before its download started is skipped.
// Downloads never hold up the program's other background work. A failed
// download writes "Image download failed: %1" with the reason (never the
// address: it may carry an access key); data that forms no image leaves the
// view empty. `fit` scales the picture into the view.
void show(QLabel* view, const QString& address, int timeoutSeconds, bool fit);

// Empties the view now; a picture still on its way for it never lands.
void clear(QLabel* view);

}  // namespace RemoteImage
