#pragma once
// Pieces of the road of one scan shared by its two source files
// (OVScanListControllerScan.cpp and OVScanListControllerSteps.cpp), and the
// seam of its waits.
#include <QJsonObject>
#include <QList>
#include <QString>

class OVScanListController;
struct OVProductDetails;

// The waits a scan makes on the GUI thread: the slice the run loop runs
// after a progress or status text is posted (so that it is drawn; the
// replenishment steps use it too) and the delay before the barcode field
// gets the focus back. Tests and the benchmark set them to 0; the sound
// holds go through the Clock.
class ScanRoadWaits {
public:
    static constexpr int kProgressSliceMs = 500;
    static constexpr int kRefocusDelayMs = 500;

    static int progressSliceMs();
    static int refocusDelayMs();
    static void set(int progressSliceMs, int refocusDelayMs);
    static void reset() { set(kProgressSliceMs, kRefocusDelayMs); }
};

namespace ScanRoad {

// The scanned text cleaned: only the letters and digits "0"-"9", "a"-"z",
// "A"-"Z" and the blank kept, then trimmed.
QString cleanBarcode(const QString& text);

// The position of the match with the lowest positive sales rank: the first
// item stands until a later one has a positive rank lower than the best so
// far (or the best so far is not positive). Equal ranks keep the earlier
// item. -1 for an empty list.
int lowestRankIndex(const QList<qint32>& ranks);

// "Cannot reach the marketplace: <reason>"
QString cannotReachText(const QString& reason);
// What the seller is shown when the catalog lookups ended with `error` and
// the status of their last request: "" for nothing found (no error, or the
// catalog's "STOP"); cannotReachText() with the transport or status text
// when the marketplace could not be reached (a transport failure, a 5xx, a
// 429 that outlasted the retries); the error itself otherwise (an account
// error, a reply that could not be read).
QString lookupErrorText(const QString& error, int lastStatus);

// The listing-restriction check of a looked-up product. True: the scan goes
// on; false: it ended here (busy state left, field refocused).
bool checkListingRestriction(OVScanListController& screen, const OVProductDetails& product);

// The pricing step: offers, list price, minimum and maximum, fee preview,
// fees, markup and profit set on the product, the extended price panel
// filled; leaves the busy state at its end.
void priceProduct(OVScanListController& screen, OVProductDetails& product);

}  // namespace ScanRoad
