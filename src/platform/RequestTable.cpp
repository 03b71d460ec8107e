/*
 * Keeps one fixed table of HTTP requests, each with its service, method, path and whether it may
 * be sent twice, and answers questions about it. A request is looked up by its name, through
 * find(), or by the method and path it was sent with, through at(), which compares the ends of
 * paths segment by segment. isRepeatable() builds on find(), so a name the table does not hold
 * counts as not repeatable. The table does not change once it is built and is read without a lock;
 * the list of names that find() missed does change, and a mutex guards it.
 */
#include "platform/RequestTable.h"

#include <mutex>

namespace {

using S = RequestTable::Service;

// These two names stand for true and false in the table's repeatable column, so that a row can be
// read without knowing what a bare bool there means. kOnce marks a request whose second sending
// could have an effect of its own.
constexpr bool kRepeatable = true;
constexpr bool kOnce = false;

// The reason shared by plain reads. A row that needs more explaining carries its own text, as
// getItemOffersBatch does, which reads although it is a POST.
const char* const kRead = "a read: a second one changes nothing";
const char* const kDownload = "a download: a second one changes nothing";

}  // namespace

// The table is built on the first call, and later calls return the same object; if several threads
// make the first call together, the language lets one build it while the others wait. Nothing is
// added or removed afterwards, so the pointers into it that find() and at() hand out stay valid
// until the program's static objects are destroyed.
const std::vector<RequestTable::Entry>& RequestTable::all() {
    // Names must be unique, because find() stops at the first match. Rows may share a method and
    // path, as getCatalogItem and testConnection do, and at() then returns them all. In a path, a
    // segment in braces is a placeholder whose inner text is not compared, and a slash at the end
    // is significant. The repeat flag follows from the effect of a second sending, not from the
    // method: updateInboundPlanName and cancelInboundPlan are both PUTs, but only the first may be
    // repeated.
    static const std::vector<Entry> table{
        // ---- the marketplace: catalog, prices, fees, restrictions, listings, orders, inventory
        {"searchCatalogItemsUsingKeyword", S::Marketplace, "GET", "/catalog/2022-04-01/items", "searchCatalogItems",
         kRepeatable, kRead},
        {"searchCatalogItemsByItemType", S::Marketplace, "GET", "/catalog/2022-04-01/items", "searchCatalogItems",
         kRepeatable, kRead},
        {"getCatalogItem", S::Marketplace, "GET", "/catalog/2022-04-01/items/{asin}", "getCatalogItem", kRepeatable,
         kRead},
        {"testConnection", S::Marketplace, "GET", "/catalog/2022-04-01/items/{asin}", "getCatalogItem", kRepeatable,
         kRead},
        {"getItemOffers", S::Marketplace, "GET", "/products/pricing/v0/items/{Asin}/offers", "getItemOffers",
         kRepeatable, kRead},
        {"getItemOffersBatch", S::Marketplace, "POST", "/batches/products/pricing/v0/itemOffers", "getItemOffersBatch",
         kRepeatable, "a read sent as a POST: a second one changes nothing"},
        {"getMyFeesEstimateForASIN", S::Marketplace, "POST", "/products/fees/v0/items/{Asin}/feesEstimate",
         "getMyFeesEstimateForASIN", kRepeatable, "an estimate: a second one changes nothing"},
        {"getListingsRestrictions", S::Marketplace, "GET", "/listings/2021-08-01/restrictions",
         "getListingsRestrictions", kRepeatable, kRead},
        {"getDefinitionsProductType", S::Marketplace, "GET", "/definitions/2020-09-01/productTypes/{productType}",
         "getDefinitionsProductType", kRepeatable, kRead},
        {"downloadProductTypeSchema", S::Marketplace, "GET", "", "", kRepeatable, kDownload},
        {"searchListingsItemByIdentifier", S::Marketplace, "GET", "/listings/2021-08-01/items/{sellerId}",
         "searchListingsItems", kRepeatable, kRead},
        {"searchOrders", S::Marketplace, "GET", "/orders/2026-01-01/orders", "searchOrders", kRepeatable, kRead},
        {"getInventorySummaries", S::Marketplace, "GET", "/fba/inventory/v1/summaries", "getInventorySummaries",
         kRepeatable, kRead},
        // ---- the marketplace: feeds
        {"createFeedDocument", S::Marketplace, "POST", "/feeds/2021-06-30/documents", "createFeedDocument", kRepeatable,
         "a document address that nothing uses until a feed names it: a second one only expires unused"},
        {"uploadFeed", S::Marketplace, "PUT", "", "", kRepeatable,
         "the upload to the address the marketplace gave: a second one replaces the same document"},
        {"createFeed", S::Marketplace, "POST", "/feeds/2021-06-30/feeds", "createFeed", kOnce,
         "a second feed would list the rows twice"},
        {"getFeed", S::Marketplace, "GET", "/feeds/2021-06-30/feeds/{feedId}", "getFeed", kRepeatable, kRead},
        {"getFeeds", S::Marketplace, "GET", "/feeds/2021-06-30/feeds", "getFeeds", kRepeatable, kRead},
        {"getFeedDocument", S::Marketplace, "GET", "/feeds/2021-06-30/documents/{feedDocumentId}", "getFeedDocument",
         kRepeatable, kRead},
        {"downloadFeedDocument", S::Marketplace, "GET", "", "", kRepeatable, kDownload},
        // ---- the marketplace: inbound plans
        {"createInboundPlan", S::Marketplace, "POST", "/inbound/fba/2024-03-20/inboundPlans", "createInboundPlan",
         kOnce, "a second plan of the same shipment"},
        {"getInboundOperationStatus", S::Marketplace, "GET", "/inbound/fba/2024-03-20/operations/{operationId}",
         "getInboundOperationStatus", kRepeatable, kRead},
        {"listInboundPlans", S::Marketplace, "GET", "/inbound/fba/2024-03-20/inboundPlans", "listInboundPlans",
         kRepeatable, kRead},
        {"listInboundPlanItems", S::Marketplace, "GET", "/inbound/fba/2024-03-20/inboundPlans/{inboundPlanId}/items",
         "listInboundPlanItems", kRepeatable, kRead},
        {"updateInboundPlanName", S::Marketplace, "PUT", "/inbound/fba/2024-03-20/inboundPlans/{inboundPlanId}/name",
         "updateInboundPlanName", kRepeatable, "the same name set again changes nothing"},
        {"getInboundPlan", S::Marketplace, "GET", "/inbound/fba/2024-03-20/inboundPlans/{inboundPlanId}",
         "getInboundPlan", kRepeatable, kRead},
        {"cancelInboundPlan", S::Marketplace, "PUT",
         "/inbound/fba/2024-03-20/inboundPlans/{inboundPlanId}/cancellation", "cancelInboundPlan", kOnce,
         "a cancellation started twice, the second refused"},
        {"listPrepDetails", S::Marketplace, "GET", "/inbound/fba/2024-03-20/items/prepDetails", "listPrepDetails",
         kRepeatable, kRead},
        {"setPrepDetails", S::Marketplace, "POST", "/inbound/fba/2024-03-20/items/prepDetails", "setPrepDetails", kOnce,
         "a second operation over the same items"},
        {"generatePackingOptions", S::Marketplace, "POST",
         "/inbound/fba/2024-03-20/inboundPlans/{inboundPlanId}/packingOptions", "generatePackingOptions", kOnce,
         "a second generation replaces the options the first one made"},
        {"listPackingOptions", S::Marketplace, "GET",
         "/inbound/fba/2024-03-20/inboundPlans/{inboundPlanId}/packingOptions", "listPackingOptions", kRepeatable,
         kRead},
        {"confirmPackingOption", S::Marketplace, "POST",
         "/inbound/fba/2024-03-20/inboundPlans/{inboundPlanId}/packingOptions/{packingOptionId}/confirmation",
         "confirmPackingOption", kOnce, "a second confirmation of a confirmed option"},
        {"listPackingGroupItems", S::Marketplace, "GET",
         "/inbound/fba/2024-03-20/inboundPlans/{inboundPlanId}/packingGroups/{packingGroupId}/items",
         "listPackingGroupItems", kRepeatable, kRead},
        {"listPackingGroupBoxes", S::Marketplace, "GET",
         "/inbound/fba/2024-03-20/inboundPlans/{inboundPlanId}/packingGroups/{packingGroupId}/boxes",
         "listPackingGroupBoxes", kRepeatable, kRead},
        {"setPackingInformation", S::Marketplace, "POST",
         "/inbound/fba/2024-03-20/inboundPlans/{inboundPlanId}/packingInformation", "setPackingInformation", kOnce,
         "packing sent again after the placement it led to may have been accepted"},
        {"generatePlacementOptions", S::Marketplace, "POST",
         "/inbound/fba/2024-03-20/inboundPlans/{inboundPlanId}/placementOptions", "generatePlacementOptions", kOnce,
         "a second generation replaces the options the first one made"},
        {"listPlacementOptions", S::Marketplace, "GET",
         "/inbound/fba/2024-03-20/inboundPlans/{inboundPlanId}/placementOptions", "listPlacementOptions", kRepeatable,
         kRead},
        {"confirmPlacementOption", S::Marketplace, "POST",
         "/inbound/fba/2024-03-20/inboundPlans/{inboundPlanId}/placementOptions/{placementOptionId}/confirmation",
         "confirmPlacementOption", kOnce, "a second confirmation of a confirmed placement"},
        {"generateTransportationOptions", S::Marketplace, "POST",
         "/inbound/fba/2024-03-20/inboundPlans/{inboundPlanId}/transportationOptions", "generateTransportationOptions",
         kOnce, "a second generation replaces the options the first one made"},
        {"listTransportationOptions", S::Marketplace, "GET",
         "/inbound/fba/2024-03-20/inboundPlans/{inboundPlanId}/transportationOptions", "listTransportationOptions",
         kRepeatable, kRead},
        {"confirmTransportationOptions", S::Marketplace, "POST",
         "/inbound/fba/2024-03-20/inboundPlans/{inboundPlanId}/transportationOptions/confirmation",
         "confirmTransportationOptions", kOnce, "a carrier bought twice"},
        {"generateDeliveryWindowOptions", S::Marketplace, "POST",
         "/inbound/fba/2024-03-20/inboundPlans/{inboundPlanId}/shipments/{shipmentId}/deliveryWindowOptions",
         "generateDeliveryWindowOptions", kOnce, "a second generation replaces the options the first one made"},
        {"listDeliveryWindowOptions", S::Marketplace, "GET",
         "/inbound/fba/2024-03-20/inboundPlans/{inboundPlanId}/shipments/{shipmentId}/deliveryWindowOptions",
         "listDeliveryWindowOptions", kRepeatable, kRead},
        {"confirmDeliveryWindowOptions", S::Marketplace, "POST",
         "/inbound/fba/2024-03-20/inboundPlans/{inboundPlanId}/shipments/{shipmentId}/deliveryWindowOptions/"
         "{deliveryWindowOptionId}/confirmation",
         "confirmDeliveryWindowOptions", kOnce, "a second confirmation of a confirmed window"},
        {"getShipment", S::Marketplace, "GET",
         "/inbound/fba/2024-03-20/inboundPlans/{inboundPlanId}/shipments/{shipmentId}", "getShipment", kRepeatable,
         kRead},
        {"listShipmentBoxes", S::Marketplace, "GET",
         "/inbound/fba/2024-03-20/inboundPlans/{inboundPlanId}/shipments/{shipmentId}/boxes", "listShipmentBoxes",
         kRepeatable, kRead},
        {"updateShipmentName", S::Marketplace, "PUT",
         "/inbound/fba/2024-03-20/inboundPlans/{inboundPlanId}/shipments/{shipmentId}/name", "updateShipmentName",
         kRepeatable, "the same name set again changes nothing"},
        {"getLabels", S::Marketplace, "GET", "/fba/inbound/v0/shipments/{shipmentId}/labels", "getLabels", kRepeatable,
         kRead},
        {"downloadLabels", S::Marketplace, "GET", "", "", kRepeatable, kDownload},
        {"getShipmentItemsByShipmentId", S::Marketplace, "GET", "/fba/inbound/v0/shipments/{shipmentId}/items",
         "getShipmentItemsByShipmentId", kRepeatable, kRead},
        {"getShipmentItemsByNextToken", S::Marketplace, "GET", "/fba/inbound/v0/shipmentItems", "getShipmentItems",
         kRepeatable, kRead},
        // ---- the maker's server
        {"exchangeToken", S::MakerServer, "GET", "/Token/ExchangeToken/", "exchangeToken", kRepeatable,
         "a token: a second one replaces the first"},
        {"refreshToken", S::MakerServer, "GET", "/Token/RefreshToken/", "refreshToken", kRepeatable,
         "a token: a second one replaces the first"},
        {"uploadUsage", S::MakerServer, "POST", "/APIUsage/usage/", "", kOnce, "the same usage counted twice"},
        {"fillBoxContent", S::MakerServer, "POST", "/BoxContent/FillBoxContent", "fillBoxContent", kRepeatable,
         "a spreadsheet filled in: a second one is the same"},
        {"extractProducts", S::MakerServer, "POST", "/PDF/ExtractProducts", "extractProductsFromPDF", kRepeatable,
         "a label file read: a second one is the same"},
        // ---- the ticket server (the ticket outbox keeps its own rule for given numbers)
        {"MFTicket/Locations", S::TicketServer, "POST", "/MFTicket/Locations/", "getShelfLocations", kRepeatable,
         kRead},
        {"MFTicket/searchTickets", S::TicketServer, "POST", "/MFTicket/searchTickets/", "searchTickets", kRepeatable,
         kRead},
        {"MFTicket/countMF", S::TicketServer, "POST", "/MFTicket/countMF/", "countMFTickets", kRepeatable, kRead},
        {"MFTicket/UpdateLocations", S::TicketServer, "POST", "/MFTicket/UpdateLocations/", "updateShelfLocations",
         kOnce, "a second shelf of the same name"},
        {"MFTicket/SaveTickets", S::TicketServer, "POST", "/MFTicket/SaveTickets/", "saveTickets", kOnce,
         "ticket numbers given twice"},
        {"MFTicket/DeleteRows", S::TicketServer, "POST", "/MFTicket/DeleteRows/", "deleteShelfRows", kOnce,
         "a deletion sent again after the rows changed"},
        {"MFTicket/DeleteTicket", S::TicketServer, "POST", "/MFTicket/DeleteTicket/", "deleteTicket", kOnce,
         "a deletion sent again after the ticket changed"},
        {"MFTicket/UpdateCounting", S::TicketServer, "POST", "/MFTicket/UpdateCounting/", "updateCounting", kOnce,
         "a count changed twice"},
        {"MFTicket/Purge", S::TicketServer, "POST", "/MFTicket/Purge/", "purgeTickets", kOnce,
         "a purge sent again after new tickets came"},
        {"MFTicket/moveTickets", S::TicketServer, "POST", "/MFTicket/moveTickets/", "moveTickets", kOnce,
         "tickets moved again after they changed"},
        {"MFTicket/updatePickList", S::TicketServer, "POST", "/MFTicket/updatePickList/", "updatePickList", kOnce,
         "a pick list changed twice"},
        // ---- Google Drive
        {"driveToken", S::GoogleDrive, "POST", "/token", "refreshGoogleToken", kRepeatable,
         "a token: a second one replaces the first"},
        {"driveFindFiles", S::GoogleDrive, "GET", "/drive/v3/files", "listDriveFiles", kRepeatable, kRead},
        {"driveCreateFolder", S::GoogleDrive, "POST", "/drive/v3/files", "createDriveFolder", kOnce,
         "a second backup folder"},
        {"driveUpload", S::GoogleDrive, "POST", "/upload/drive/v3/files", "uploadDriveFile", kOnce, "a second archive"},
        // ---- the help desk
        {"helpDeskUpload", S::HelpDesk, "POST", "/api/v2/uploads", "uploadHelpDeskFile", kRepeatable,
         "an attachment that no ticket names: a second one only expires unused"},
        {"helpDeskCreateTicket", S::HelpDesk, "POST", "/api/v2/tickets", "createHelpDeskTicket", kOnce,
         "a second support ticket"},
        // ---- Keepa
        {"keepaProduct", S::Keepa, "GET", "/product", "", kRepeatable, kRead},
        {"keepaGraphImage", S::Keepa, "GET", "/graphimage", "", kRepeatable, kDownload},
        // ---- Google's address validation
        {"validateAddress", S::Google, "POST", "/v1:validateAddress", "", kRepeatable,
         "a check of an address: a second one changes nothing"},
        // ---- the program's update feed (a setting holds its whole address)
        {"checkForUpdates", S::Program, "GET", "", "", kRepeatable, kRead},
        // ---- images at the addresses the marketplace's replies name
        {"downloadImage", S::Marketplace, "GET", "", "", kRepeatable, kDownload},
    };
    return table;
}

namespace {

// Hold this for every access to g_missing, so that find() and namesAskedButMissing() can run on
// different threads at once.
std::mutex g_missingMutex;
// Each unknown name once, in the order they were first asked for. Nothing here empties the list,
// so it grows with the number of different unknown names.
QStringList g_missing;

// Whether `path` ends with the segments of `pattern`, "{name}" matching any
// one non-empty segment.
bool endsWithPattern(QStringView path, QStringView pattern) {
    // Empty pieces are kept, so a leading slash gives an empty first piece and a trailing slash an
    // empty last one. The path "/Token/RefreshToken" therefore does not match the pattern
    // "/Token/RefreshToken/". A query has to be cut off before the call: "/product?x=1" ends in
    // the segment "product?x=1", which is not "product".
    const QList<QStringView> given = path.split(u'/');
    // The pattern's leading slash is dropped because it would become an empty first segment. That
    // segment would have to equal whatever stands there in the path, and a path with anything in
    // front of the pattern would no longer match.
    const QList<QStringView> wanted = (pattern.startsWith(u'/') ? pattern.mid(1) : pattern).split(u'/');
    // A longer pattern cannot fit, and the offset below would become negative and index outside
    // the list.
    if (wanted.size() > given.size()) return false;
    // Lines up the two ends. The path "/upload/drive/v3/files" has five pieces, the first one
    // empty, and the pattern "/drive/v3/files" has three, so the offset is 2 and the comparison
    // starts at "drive"; what comes before is ignored.
    const qsizetype offset = given.size() - wanted.size();
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const QStringView part = wanted[i];
        const QStringView at = given[offset + i];
        // A placeholder needs something to stand for. "/feeds/2021-06-30/feeds/" ends in an empty
        // piece, so it does not match "/feeds/2021-06-30/feeds/{feedId}" and is not mistaken for a
        // request for one feed. Segments without braces must be equal, including upper and lower
        // case.
        const bool any = part.startsWith(u'{') && part.endsWith(u'}') && !at.isEmpty();
        if (!any && part != at) return false;
    }
    return true;
}

}  // namespace

// Goes through the table from the top and returns a pointer into it, which the caller must not
// delete. The name must match exactly, including case. Null means the name is unknown, and asking
// has then also left it in the list that namesAskedButMissing() returns.
const RequestTable::Entry* RequestTable::find(QStringView name) {
    for (const Entry& entry : all()) {
        if (name == QLatin1StringView(entry.name)) return &entry;
    }
    // The lock is taken only after the search has failed, so looking up a known name never waits
    // for another thread.
    std::lock_guard lock(g_missingMutex);
    // The check keeps a name that is asked for again and again from filling the list. It must stay
    // under the same lock as the append, or two threads could both find the name absent and add it
    // twice.
    if (!g_missing.contains(name)) g_missing.append(name.toString());
    return nullptr;
}

QStringList RequestTable::namesAskedButMissing() {
    // The returned list is made while the lock is still held, as the guard is released only after
    // the return value exists. The caller gets its own list, which later misses do not change.
    std::lock_guard lock(g_missingMutex);
    return g_missing;
}

// Returns all entries that fit equally well, in table order, since a method and path alone cannot
// always tell requests apart: a GET of "/catalog/2022-04-01/items" gives both
// searchCatalogItemsUsingKeyword and searchCatalogItemsByItemType. The result is empty when
// nothing matches. Unlike find(), a miss is not recorded.
std::vector<const RequestTable::Entry*> RequestTable::at(QByteArrayView method, QStringView path) {
    // The longest path that matches names the request: "/upload/drive/v3/files"
    // before "/drive/v3/files".
    std::vector<const Entry*> found;
    // The most slashes in a matching pattern so far. The paths in the table begin with a slash, so
    // the first match always exceeds 0.
    qsizetype longest = 0;
    for (const Entry& entry : all()) {
        // Entries with an empty path can be found by name only. Without this test an empty pattern
        // would become a single empty segment and match any path that ends in a slash. The method
        // is compared without regard to case, so "get" finds the GET entries.
        if (*entry.path == 0 || method.compare(QByteArrayView(entry.method), Qt::CaseInsensitive) != 0) continue;
        // Kept in a variable because endsWithPattern() works on views into this text, which must
        // outlive the call.
        const QString pattern = QString::fromLatin1(entry.path);
        if (!endsWithPattern(path, pattern)) continue;
        // Length is counted in slashes, not characters, so a placeholder weighs as much as a
        // written segment and the length of its name has no influence.
        const qsizetype length = pattern.count(QLatin1Char('/'));
        // A longer match throws out the shorter ones found so far, and the test after it drops
        // shorter ones that come later, so the order of the rows does not affect which entries
        // win. For a POST to "/upload/drive/v3/files", driveCreateFolder matches first with 3
        // slashes and is kept; driveUpload then matches with 4, clears the list and is the only
        // answer.
        if (length > longest) {
            found.clear();
            longest = length;
        }
        if (length == longest) found.push_back(&entry);
    }
    return found;
}

// An unknown name answers false, the cautious choice: a request nobody has judged is not reported
// as repeatable. Because the lookup goes through find(), such a name is also added to the missing
// names, so a misspelt one shows up there.
bool RequestTable::isRepeatable(QStringView name) {
    const Entry* entry = find(name);
    return entry && entry->repeatable;
}

QString RequestTable::serviceName(Service service) {
    // There is no default case, so compilers that check switches over enums can warn when a new
    // service has no name here. Without a case of its own, such a service would get the text at
    // the end.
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
        return QStringLiteral("help desk");
    case Service::Keepa:
        return QStringLiteral("Keepa");
    case Service::Google:
        return QStringLiteral("Google");
    case Service::Program:
        // Leaves the switch for the return below, which also gives the function a value on every
        // path.
        break;
    }
    return QStringLiteral("the program's update feed");
}
