#pragma once
#include "feeds/FBAInventoryAPI.h"
#include "printing/PrintLabelRows.h"

#include <QHash>
#include <QString>

#include <functional>

// Completes Print Labels rows from the seller's FBA inventory: each row
// whose SKU the inventory holds gets its ASIN, product name and condition
// (as a person reads it, "Used, Like New"). Rows go 50 SKUs to a request, in
// list order; a batch is filled only once all its pages have been read,
// before the next batch is sent. A failed page, the first or a later one, is
// shown and stops the walk: rows of earlier batches keep their details, the
// rows of its batch and of later ones stay empty. No widget; GUI thread.
class InventoryDetailsLookup {
public:
    static constexpr int kBatchSize = 50;

    using ShowError = std::function<void(const QString& text)>;
    using MakeClient = std::function<FBAInventoryAPI()>;

    // `rows` is the window's full list; it outlives the lookup.
    InventoryDetailsLookup(const PrintLabelRowList& rows, ShowError showError,
                           MakeClient makeClient = &FBAInventoryAPI::InitUsingDefaultAccount);

    // Every row, batch by batch; nothing for no rows.
    void LookupProduct();
    // One batch: its SKUs, each encoded for a query and joined with ",",
    // through a new client, with every further page the inventory announces
    // (no pause between them). False when a page failed (its error shown;
    // the batch's rows unchanged).
    bool doLookupProduct(const PrintLabelRowList& batch);
    // Copies each summary's details into every row with exactly its SKU;
    // answers the response's next-page token, or "".
    QString InventorySupplyListExtractDetails(const GetInventorySummariesResponse& response);

    // The SKU list of a batch as doLookupProduct sends it.
    static QString skuList(const PrintLabelRowList& batch);

private:
    const PrintLabelRowList& m_rows;
    ShowError m_showError;
    MakeClient m_makeClient;
    QMultiHash<QString, PrintLabelDataObject*> m_bySku;
};
