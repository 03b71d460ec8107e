#pragma once
#include "printing/FulfillmentInboundAPI.h"
#include "printing/PrintLabelRows.h"

#include <QString>

#include <functional>

// Reads every page of an inbound shipment's lines into Print Labels rows:
// the first page by shipment id, then page after page by next-page token,
// with a pause of 1 s before each further page. No widget; GUI thread.
//
// The rows are made only once every page has been read: a page that fails,
// the first or a later one, is shown and leaves no row, so a shipment is
// never printed short. Paging ends when a token comes back a second time or
// after 1,000 pages.
class ShipmentItemsPager {
public:
    using ShowError = std::function<void(const QString& text)>;
    using Pause = std::function<void()>;

    ShipmentItemsPager(FulfillmentInboundAPI& api, ShowError showError, Pause pause);

    enum class Outcome {
        Failed,  // a page failed: its error shown; no rows
        Read,    // every page read: look the rows up
    };
    // Appends the lines of every page to `rows`, or nothing when a page failed.
    Outcome load(const QString& shipmentId, PrintLabelRowList& rows);

    // Appends one row per line of the page, in order (sku = SellerSKU, fnsku
    // = FulfillmentNetworkSKU, units = QuantityShipped as decimal text, print
    // quantity = QuantityShipped, 0 when below 0); answers the page's
    // NextToken, or "".
    static QString ExtractDetails(const GetShipmentItemsResult& page, PrintLabelRowList& rows);

    static constexpr int kPagePauseMs = 1000;

private:
    FulfillmentInboundAPI& m_api;
    ShowError m_showError;
    Pause m_pause;
};
