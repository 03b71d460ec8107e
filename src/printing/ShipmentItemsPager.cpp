#include "printing/ShipmentItemsPager.h"

#include "platform/Log.h"
#include "spapi/PageTokenGuard.h"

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
    GetShipmentItemsResponse response = m_api.getShipmentItemsByShipmentId(shipmentId);
    if (response.hasError()) {
        m_showError(response.errorText());
        return Outcome::FirstPageFailed;
    }
    if (!response.payload) return Outcome::NoPayload;

    PageTokenGuard guard;
    QString token = ExtractDetails(*response.payload, rows);
    while (guard.follow(token)) {
        m_pause();
        response = m_api.getShipmentItemsByNextToken(guard.current());
        if (response.hasError()) {
            m_showError(response.errorText());
            break;
        }
        if (!response.payload) break;
        token = ExtractDetails(*response.payload, rows);
    }
    if (guard.stoppedOnRepeat()) {
        Log::write(QStringLiteral("Shipment %1: a page token came back again; paging ended").arg(shipmentId));
    }
    return Outcome::Read;
}
