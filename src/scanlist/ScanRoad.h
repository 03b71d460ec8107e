#pragma once
// Pieces of the road of one scan shared by its two source files
// (OVScanListControllerScan.cpp and OVScanListControllerSteps.cpp), and the
// seam of its waits.
#include "catalog/MinMaxConfig.h"
#include "catalog/PriceMode.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

struct PriceValues;
class QWidget;
struct OVProductDetails;

// What the listing-restriction step needs of the screen that scans: its busy
// state, the barcode field, and the window the restriction runs over.
// GUI thread.
class ScanRestrictionHost {
public:
    virtual ~ScanRestrictionHost() = default;
    // The window the restriction is shown modally over.
    virtual QWidget* hostWindow() = 0;
    // The busy state with its status text; and free again.
    virtual void IAmBusy(const QString& text) = 0;
    virtual void IAmFree() = 0;
    // The barcode field takes the focus back (after a short delay).
    virtual void focusBarcode() = 0;
};

// What the pricing step needs of the screen that scans: its busy state, its
// price rules and switches (each read when the step comes to it), and the
// extended price panel. GUI thread.
class ScanPricingHost {
public:
    virtual ~ScanPricingHost() = default;
    virtual void IAmBusy(const QString& text) = 0;
    virtual void IAmFree() = 0;
    // The list-price rule of the screen's price controls.
    virtual PriceMode getPriceMode() = 0;
    // The backup, minimum and maximum rules; none when not loaded.
    virtual std::optional<PriceMode> getBackupPrice() = 0;
    virtual std::optional<MinMaxConfig> getMinPriceMode() = 0;
    virtual std::optional<MinMaxConfig> getMaxPriceMode() = 0;
    // True while the screen is in its FBA scan-label mode.
    virtual bool isScanLabelMode() = 0;
    // Which offers are asked for, and whether the fee preview is.
    virtual bool shouldGetNewOffer() const = 0;
    virtual bool shouldGetUsedOffer() const = 0;
    virtual bool shouldGetFeePreview() const = 0;
    // The extended price panel shows the offer prices of this scan (none
    // asked: null).
    virtual void showExtendedPrice_product(const QList<PriceValues>* summaries, const OVProductDetails& product) = 0;
};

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
bool checkListingRestriction(ScanRestrictionHost& screen, const OVProductDetails& product);

// The pricing step: offers, list price, minimum and maximum, fee preview,
// fees, markup and profit set on the product, the extended price panel
// filled; leaves the busy state at its end. False when the fee estimate the
// rules need failed (shown by the fees call): the product is not priced and
// the scan ends without a row.
bool priceProduct(ScanPricingHost& screen, OVProductDetails& product);

}  // namespace ScanRoad
