#include "printing/ShipmentItemsPager.h"

#include "spapi/PageWalker.h"

ShipmentItemsPager::ShipmentItemsPager(FulfillmentInboundAPI& api, ShowError showError, Pause pause)
    : m_api(api), m_showError(std::move(showError)), m_pause(std::move(pause)) {}

QString ShipmentItemsPager::ExtractDetails(const GetShipmentItemsResult& page, PrintLabelRowList& rows) {
    if (page.ItemData) {
        for (const InboundShipmentItem& line : *page.ItemData) {
            rows.append(std::make_shared<PrintLabelDataObject>(
                PrintLabelDataObject::initData_asin_fnsku_name_condition_units_printqty(
                    line.SellerSKU.value_or(QString()), QString(), line.FulfillmentNetworkSKU.value_or(QString()),
                    QString(), QString(), QString::number(line.QuantityShipped),
                    PrintLabelDataObject::countFrom(line.QuantityShipped))));
        }
    }
    return page.nextToken();
}

ShipmentItemsPager::Outcome ShipmentItemsPager::load(const QString& shipmentId, PrintLabelRowList& rows) {
    const PagesRead<GetShipmentItemsResponse> all = readEveryPage<GetShipmentItemsResponse>({
        .read = [&](const QString& token) -> std::optional<GetShipmentItemsResponse> {
            if (token.isEmpty()) return m_api.getShipmentItemsByShipmentId(shipmentId);
            return m_api.getShipmentItemsByNextToken(token);
        },
        .failure = [](const GetShipmentItemsResponse& page) {
            if (page.hasError()) return page.errorText();
            return page.payload ? QString() : PageWalk::unreadableText();
        },
        .nextToken = [](const GetShipmentItemsResponse& page) { return page.payload->nextToken(); },
        .beforePage = [this](int) { m_pause(); },
        .what = QStringLiteral("Shipment %1").arg(shipmentId),
    });
    if (!all.whole()) {
        m_showError(all.error);
        return Outcome::Failed;
    }
    for (const GetShipmentItemsResponse& page : all.pages) ExtractDetails(*page.payload, rows);
    return Outcome::Read;
}
