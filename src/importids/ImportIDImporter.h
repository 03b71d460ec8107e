#pragma once
// The found records of the Import IDs window made into rows of the scan
// list, without a window: each row gets the next number after the highest
// stored one, a SKU from the seller's SKU pattern (or the SKU of the
// existing listing it replenishes) with its ticket number when the pattern
// carries one, the looked-up prices and the defaults of the main screen's
// settings. GUI thread (it works in the main store context).
#include "app/UtilitiesSKU.h"
#include "catalog/OVProductDetails.h"

#include <QList>
#include <QString>

#include <optional>

class Condition;
class ScanListObject;
class ShelfLocation;
class StoreContext;
struct StoreError;

class ImportIDImporter {
public:
    struct Inputs {
        QList<OVProductDetails> records;  // the window's list, in order
        Condition* condition = nullptr;   // the list condition (may be null)
        QString note;                     // the condition note (may be null)
        ShelfLocation* shelf = nullptr;   // the main screen's shelf (advanced ticket mode)
        bool restrict = false;            // the restriction box is checked now
    };

    static constexpr int kMaxSKULength = UtilitiesSKU::kMaxSKULength;

    explicit ImportIDImporter(StoreContext& context) : m_context(context) {}

    // The valid records; of those, the restricted ones (a restriction text),
    // counted only when `restrict`.
    static int validCount(const QList<OVProductDetails>& records);
    static int restrictedCount(const QList<OVProductDetails>& records, bool restrict);

    // The valid records that could not be priced (a priceError): never imported.
    static int unpricedCount(const QList<OVProductDetails>& records);

    // The number of scan-list rows stored (a count, nothing loaded); 0 when
    // the count fails.
    quint32 getRowCount();
    // The highest row number stored; 0 for an empty list; nothing (and the
    // error) when the list cannot be read.
    std::optional<quint32> highestRowNumber(StoreError* error);

    // Inserts a row per valid, priced record (restricted ones left out when
    // `restrict` and `exclude`) into the context, without saving; the SKU
    // counter setting ends at its value at the start plus the rows made. A
    // row whose filling fails is shown, taken out again and does not move
    // the counter. A row whose SKU carries the ticket number gets its number
    // last, with its outbox record; the shelf counter and the records wait
    // for the caller's save. Answers the rows made, in order; nothing (the
    // error shown, nothing inserted) when the stored row numbers cannot be
    // read, or when the stored quantity of new rows is not a count (its
    // reason shown, titled "Invalid").
    std::optional<QList<ScanListObject*>> insertRows(const Inputs& inputs, bool exclude);

    // The rows of the last insertRows whose SKU lost characters to the limit.
    int cutSKUs() const { return m_cutSKUs; }

private:
    // Fills one row; throws on a failure of the SKU or ticket step.
    void fillRow(ScanListObject& row, const OVProductDetails& record, const Inputs& inputs, quint32 rowno);
    // The SKU with the ticket number in its place, within kMaxSKULength
    // characters (SKULimit::fit); a cut one is counted.
    void setSKU(ScanListObject& row, const QString& sku, const QString& ticket);

    // The settings every row takes, read once per import.
    struct Defaults;

    StoreContext& m_context;
    const Defaults* m_defaults = nullptr;
    int m_cutSKUs = 0;
};
