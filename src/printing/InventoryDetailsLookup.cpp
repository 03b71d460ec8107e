#include "printing/InventoryDetailsLookup.h"

#include "app/Utilities.h"

InventoryDetailsLookup::InventoryDetailsLookup(const PrintLabelRowList& rows, ShowError showError,
                                               MakeClient makeClient)
    : m_rows(rows), m_showError(std::move(showError)), m_makeClient(std::move(makeClient)) {}

QString InventoryDetailsLookup::skuList(const PrintLabelRowList& batch) {
    QStringList skus;
    skus.reserve(batch.size());
    for (const PrintLabelRow& row : batch) skus.append(SPAPIUtils::encodeValue(row->sku));
    return skus.join(QLatin1Char(','));
}

void InventoryDetailsLookup::LookupProduct() {
    if (m_rows.isEmpty()) return;
    m_bySku.clear();
    for (const PrintLabelRow& row : m_rows) m_bySku.insert(row->sku, row.get());

    PrintLabelRowList batch;
    for (const PrintLabelRow& row : m_rows) {
        batch.append(row);
        if (batch.size() == kBatchSize) {
            if (!doLookupProduct(batch)) return;  // later rows keep empty details
            batch.clear();
        }
    }
    if (!batch.isEmpty()) doLookupProduct(batch);
}

bool InventoryDetailsLookup::doLookupProduct(const PrintLabelRowList& batch) {
    const QString skus = skuList(batch);
    FBAInventoryAPI api = m_makeClient();
    const PagesRead<GetInventorySummariesResponse> all = api.getInventorySummaries_allPages(skus);
    if (!all.whole()) {
        m_showError(all.error);
        return false;
    }
    for (const GetInventorySummariesResponse& page : all.pages) InventorySupplyListExtractDetails(page);
    return true;
}

QString InventoryDetailsLookup::InventorySupplyListExtractDetails(const GetInventorySummariesResponse& response) {
    if (m_bySku.isEmpty()) {
        for (const PrintLabelRow& row : m_rows) m_bySku.insert(row->sku, row.get());
    }
    if (response.payload) {
        for (const InventorySummary& summary : response.payload->inventorySummaries) {
            const QString condition = Utilities::mapCondition(summary.condition);
            for (auto it = m_bySku.constFind(summary.sellerSku); it != m_bySku.cend() && it.key() == summary.sellerSku;
                 ++it) {
                PrintLabelDataObject* row = it.value();
                row->asin = summary.asin;
                row->condition = condition;
                row->name = summary.productName;
            }
        }
    }
    return response.nextToken();
}
