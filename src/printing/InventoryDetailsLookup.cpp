#include "printing/InventoryDetailsLookup.h"

#include "app/Utilities.h"
#include "platform/Log.h"
#include "spapi/PageTokenGuard.h"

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
    std::optional<GetInventorySummariesResponse> response = api.getInventorySummaries_nextToken(skus, QString());
    if (response && response->hasError()) {
        m_showError(response->errorText());
        return false;
    }
    if (!response || !response->payload) return true;
    PageTokenGuard guard;
    QString token = InventorySupplyListExtractDetails(*response);
    while (guard.follow(token)) {
        response = api.getInventorySummaries_nextToken(skus, guard.current());
        if (response && response->hasError()) {
            m_showError(response->errorText());
            return false;
        }
        if (!response) break;
        token = InventorySupplyListExtractDetails(*response);
    }
    if (guard.stoppedOnRepeat()) Log::write(QStringLiteral("FBA inventory: a page token came back again; paging ended"));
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
