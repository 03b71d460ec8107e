#pragma once
// What the packing window completes about a batch's products before
// scanning: the listings search by SKU fills the SKU lines (BatchDetails)
// that have no FNSKU, 20 SKUs a search with a 0.2 s pause after each full
// one; then the product lines take what the store knows, and the catalog
// search by ASIN (20 a search, duplicates kept, 2.0 s pause after each full
// one) fills the lines that still lack a picture or a weight, and their
// pack-group items. Nothing known is erased: a reply without a text or a
// weight leaves the stored one. GUI thread; the searches wait as G1 says.
#include "boxpacking/records/ShipmentRowData.h"

#include <QList>
#include <QString>
#include <QStringList>

class BatchDetails;
class StoreContext;

// The window as the lookups see it.
class PackingLookupsHost {
public:
    virtual ~PackingLookupsHost() = default;
    virtual void setProcessStatus(const QString& text) = 0;
    virtual void controlStatus(bool busy) = 0;
    virtual void runLoopSlice(int ms) = 0;
};

class PackingLookups {
public:
    static constexpr int kIdsPerSearch = 20;
    static constexpr int kListingPauseMs = 200;
    static constexpr int kCatalogPauseMs = 2000;
    static constexpr int kSliceMs = 500;

    PackingLookups(PackingLookupsHost& host, const QString& staid, const QList<ShipmentRowDataPtr>& shipments)
        : m_host(host), m_staid(staid), m_shipments(shipments) {}

    void LookupProductDetails_listing();
    void processOneBatch_batchDetails(const QStringList& skus, const QList<BatchDetails*>& lines);
    void LookupProductDetails_catalog();
    bool performLookupProductInfo(const QStringList& asins);
    static void savePatchDetail_moc(const ShipmentItem& line, StoreContext* moc);

private:
    PackingLookupsHost& m_host;
    QString m_staid;
    const QList<ShipmentRowDataPtr>& m_shipments;
};
