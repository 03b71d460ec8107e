// Rows from an inbound shipment: its lines page by page, completed from the
// FBA inventory.
#include "printing/PrintLabel.h"

#include "app/Utilities.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "printing/FulfillmentInboundAPI.h"
#include "printing/InventoryDetailsLookup.h"
#include "printing/PrintLabelTableModel.h"
#include "printing/ShipmentItemsPager.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

#include <exception>

void PrintLabel::cmdShowProductClick() {
    if (m_busy) return;
    try {
        // The id as typed, without the white space around it.
        const QString shipmentId = Utilities::TrimString(txtShipmentID->text());
        // The field is rewritten before the empty test, so white space alone is cleared from it
        // while the present rows stay.
        txtShipmentID->setText(shipmentId);
        if (shipmentId.isEmpty()) return;
        showShipmentLoadStart();
        // The load is put off by kLoadDelay, so this click handler returns first and the emptied
        // table can be drawn. The id is captured by value because the local is gone when the step
        // runs.
        later(kLoadDelay, [shipmentId](PrintLabel& window) { window.finishShipmentLoad(shipmentId); });
    } catch (const std::exception& e) {
        // Gives back the controls that showShipmentLoadStart took, since finishShipmentLoad will
        // not do it if the start failed.
        controlMode(false);
        Utilities::LogException_showMsg(e, true);
    }
}

void PrintLabel::showShipmentLoadStart() {
    controlMode(true);
    m_rows.clear();
    setRowCountText(QStringLiteral("Count: 0"));
    tbProduct->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    reloadTable();
    // An earlier PDF load may have hidden these columns, and shipment rows have values for them.
    setSkuAndAsinColumnsHidden(false);
}

// The order matters: the items are read into full_products, showAll copies them to the shown list,
// and only then does the table read that list. The controls are released last, when rows and count
// agree.
void PrintLabel::finishShipmentLoad(const QString& shipmentId) {
    getShipmentItems(shipmentId);
    m_rows.showAll();
    reloadTable();
    setRowCountText(QStringLiteral("Row count = %1").arg(m_rows.full_products.size()));
    controlMode(false);
    later(kScrollDelay, [](PrintLabel& window) { window.scrollTop(); });
}

void PrintLabel::getShipmentItems(const QString& shipmentId) {
    FulfillmentInboundAPI api = FulfillmentInboundAPI::InitUsingDefaultAccount();
    // The pager gets what it needs from the window as two functions, one to report errors and one
    // to pause, so it does no waiting of its own on the GUI thread.
    ShipmentItemsPager pager(api, &PrintLabel::showError, [] {
        // The GUI thread waits on the process clock, drawing, input swallowed.
        Dispatch::runWaiting([] {
            Clock::instance().sleepFor(std::chrono::milliseconds(ShipmentItemsPager::kPagePauseMs));
        });
    });
    // The inventory lookup runs only after a reading that ended as Read. After any other outcome
    // finishShipmentLoad still shows whatever rows full_products holds.
    if (pager.load(shipmentId, m_rows.full_products) == ShipmentItemsPager::Outcome::Read) LookupProduct();
}

QString PrintLabel::ExtractDetails(const GetShipmentItemsResult& page) {
    return ShipmentItemsPager::ExtractDetails(page, m_rows.full_products);
}

// A lookup object is made for each call and works on full_products, so it has to run before
// showAll if the rows are to be complete when first shown.
void PrintLabel::LookupProduct() { InventoryDetailsLookup(m_rows.full_products, &PrintLabel::showError).LookupProduct(); }

bool PrintLabel::doLookupProduct(const PrintLabelRowList& batch) {
    return InventoryDetailsLookup(m_rows.full_products, &PrintLabel::showError).doLookupProduct(batch);
}

QString PrintLabel::InventorySupplyListExtractDetails(const GetInventorySummariesResponse& response) {
    return InventoryDetailsLookup(m_rows.full_products, &PrintLabel::showError)
        .InventorySupplyListExtractDetails(response);
}
