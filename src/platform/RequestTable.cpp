#include "platform/RequestTable.h"

namespace {

using S = RequestTable::Service;

constexpr bool kRepeatable = true;
constexpr bool kOnce = false;

const char* const kRead = "a read: a second one changes nothing";
const char* const kDownload = "a download: a second one changes nothing";

}  // namespace

const std::vector<RequestTable::Entry>& RequestTable::all() {
    static const std::vector<Entry> table{
        // ---- the marketplace: catalog, prices, fees, restrictions, listings, orders, inventory
        {"searchCatalogItemsUsingKeyword", S::Marketplace, "GET", kRepeatable, kRead},
        {"searchCatalogItemsByItemType", S::Marketplace, "GET", kRepeatable, kRead},
        {"getCatalogItem", S::Marketplace, "GET", kRepeatable, kRead},
        {"testConnection", S::Marketplace, "GET", kRepeatable, kRead},
        {"getItemOffers", S::Marketplace, "GET", kRepeatable, kRead},
        {"getItemOffersBatch", S::Marketplace, "POST", kRepeatable, "a read sent as a POST: a second one changes nothing"},
        {"getMyFeesEstimateForASIN", S::Marketplace, "POST", kRepeatable, "an estimate: a second one changes nothing"},
        {"getListingsRestrictions", S::Marketplace, "GET", kRepeatable, kRead},
        {"getDefinitionsProductType", S::Marketplace, "GET", kRepeatable, kRead},
        {"downloadProductTypeSchema", S::Marketplace, "GET", kRepeatable, kDownload},
        {"searchListingsItemByIdentifier", S::Marketplace, "GET", kRepeatable, kRead},
        {"searchOrders", S::Marketplace, "GET", kRepeatable, kRead},
        {"getInventorySummaries", S::Marketplace, "GET", kRepeatable, kRead},
        // ---- the marketplace: feeds
        {"createFeedDocument", S::Marketplace, "POST", kRepeatable,
         "a document address that nothing uses until a feed names it: a second one only expires unused"},
        {"uploadFeed", S::Marketplace, "PUT", kRepeatable,
         "the upload to the address the marketplace gave: a second one replaces the same document"},
        {"createFeed", S::Marketplace, "POST", kOnce, "a second feed would list the rows twice"},
        {"getFeed", S::Marketplace, "GET", kRepeatable, kRead},
        {"getFeeds", S::Marketplace, "GET", kRepeatable, kRead},
        {"getFeedDocument", S::Marketplace, "GET", kRepeatable, kRead},
        {"downloadFeedDocument", S::Marketplace, "GET", kRepeatable, kDownload},
        // ---- the marketplace: inbound plans
        {"createInboundPlan", S::Marketplace, "POST", kOnce, "a second plan of the same shipment"},
        {"getInboundOperationStatus", S::Marketplace, "GET", kRepeatable, kRead},
        {"listInboundPlans", S::Marketplace, "GET", kRepeatable, kRead},
        {"listInboundPlanItems", S::Marketplace, "GET", kRepeatable, kRead},
        {"updateInboundPlanName", S::Marketplace, "PUT", kRepeatable, "the same name set again changes nothing"},
        {"cancelInboundPlan", S::Marketplace, "PUT", kOnce, "a cancellation started twice, the second refused"},
        {"listPrepDetails", S::Marketplace, "GET", kRepeatable, kRead},
        {"setPrepDetails", S::Marketplace, "POST", kOnce, "a second operation over the same items"},
        {"generatePackingOptions", S::Marketplace, "POST", kOnce,
         "a second generation replaces the options the first one made"},
        {"listPackingOptions", S::Marketplace, "GET", kRepeatable, kRead},
        {"confirmPackingOption", S::Marketplace, "POST", kOnce, "a second confirmation of a confirmed option"},
        {"listPackingGroupItems", S::Marketplace, "GET", kRepeatable, kRead},
        {"listPackingGroupBoxes", S::Marketplace, "GET", kRepeatable, kRead},
        {"setPackingInformation", S::Marketplace, "POST", kOnce,
         "packing sent again after the placement it led to may have been accepted"},
        {"generatePlacementOptions", S::Marketplace, "POST", kOnce,
         "a second generation replaces the options the first one made"},
        {"listPlacementOptions", S::Marketplace, "GET", kRepeatable, kRead},
        {"confirmPlacementOption", S::Marketplace, "POST", kOnce, "a second confirmation of a confirmed placement"},
        {"generateTransportationOptions", S::Marketplace, "POST", kOnce,
         "a second generation replaces the options the first one made"},
        {"listTransportationOptions", S::Marketplace, "GET", kRepeatable, kRead},
        {"confirmTransportationOptions", S::Marketplace, "POST", kOnce, "a carrier bought twice"},
        {"generateDeliveryWindowOptions", S::Marketplace, "POST", kOnce,
         "a second generation replaces the options the first one made"},
        {"listDeliveryWindowOptions", S::Marketplace, "GET", kRepeatable, kRead},
        {"confirmDeliveryWindowOptions", S::Marketplace, "POST", kOnce, "a second confirmation of a confirmed window"},
        {"getShipment", S::Marketplace, "GET", kRepeatable, kRead},
        {"listShipmentBoxes", S::Marketplace, "GET", kRepeatable, kRead},
        {"updateShipmentName", S::Marketplace, "PUT", kRepeatable, "the same name set again changes nothing"},
        {"getLabels", S::Marketplace, "GET", kRepeatable, kRead},
        {"downloadLabels", S::Marketplace, "GET", kRepeatable, kDownload},
        {"getShipmentItemsByShipmentId", S::Marketplace, "GET", kRepeatable, kRead},
        {"getShipmentItemsByNextToken", S::Marketplace, "GET", kRepeatable, kRead},
        // ---- the maker's server
        {"exchangeToken", S::MakerServer, "GET", kRepeatable, "a token: a second one replaces the first"},
        {"refreshToken", S::MakerServer, "GET", kRepeatable, "a token: a second one replaces the first"},
        {"uploadUsage", S::MakerServer, "POST", kOnce, "the same usage counted twice"},
        {"fillBoxContent", S::MakerServer, "POST", kRepeatable, "a spreadsheet filled in: a second one is the same"},
        {"extractProducts", S::MakerServer, "POST", kRepeatable, "a label file read: a second one is the same"},
        // ---- the ticket server (the ticket outbox keeps its own rule for given numbers)
        {"MFTicket/Locations", S::TicketServer, "POST", kRepeatable, kRead},
        {"MFTicket/searchTickets", S::TicketServer, "POST", kRepeatable, kRead},
        {"MFTicket/countMF", S::TicketServer, "POST", kRepeatable, kRead},
        {"MFTicket/UpdateLocations", S::TicketServer, "POST", kOnce, "a second shelf of the same name"},
        {"MFTicket/SaveTickets", S::TicketServer, "POST", kOnce, "ticket numbers given twice"},
        {"MFTicket/DeleteRows", S::TicketServer, "POST", kOnce, "a deletion sent again after the rows changed"},
        {"MFTicket/DeleteTicket", S::TicketServer, "POST", kOnce, "a deletion sent again after the ticket changed"},
        {"MFTicket/UpdateCounting", S::TicketServer, "POST", kOnce, "a count changed twice"},
        {"MFTicket/Purge", S::TicketServer, "POST", kOnce, "a purge sent again after new tickets came"},
        {"MFTicket/moveTickets", S::TicketServer, "POST", kOnce, "tickets moved again after they changed"},
        {"MFTicket/updatePickList", S::TicketServer, "POST", kOnce, "a pick list changed twice"},
        // ---- Google Drive
        {"driveToken", S::GoogleDrive, "POST", kRepeatable, "a token: a second one replaces the first"},
        {"driveFindFiles", S::GoogleDrive, "GET", kRepeatable, kRead},
        {"driveCreateFolder", S::GoogleDrive, "POST", kOnce, "a second backup folder"},
        {"driveUpload", S::GoogleDrive, "POST", kOnce, "a second archive"},
        // ---- the help desk
        {"helpDeskUpload", S::HelpDesk, "POST", kRepeatable,
         "an attachment that no ticket names: a second one only expires unused"},
        {"helpDeskCreateTicket", S::HelpDesk, "POST", kOnce, "a second support ticket"},
    };
    return table;
}

const RequestTable::Entry* RequestTable::find(QStringView name) {
    for (const Entry& entry : all()) {
        if (name == QLatin1StringView(entry.name)) return &entry;
    }
    return nullptr;
}

bool RequestTable::isRepeatable(QStringView name) {
    const Entry* entry = find(name);
    return entry && entry->repeatable;
}

QString RequestTable::serviceName(Service service) {
    switch (service) {
    case Service::Marketplace:
        return QStringLiteral("marketplace");
    case Service::MakerServer:
        return QStringLiteral("maker's server");
    case Service::TicketServer:
        return QStringLiteral("ticket server");
    case Service::GoogleDrive:
        return QStringLiteral("Google Drive");
    case Service::HelpDesk:
        break;
    }
    return QStringLiteral("help desk");
}
