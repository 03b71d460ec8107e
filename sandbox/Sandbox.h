#pragma once
// The local simulator of the remote servers the program talks to, over real
// HTTP on 127.0.0.1. Written from the marketplace's published API models; it
// shares nothing with the program's clients.
//
//   Sandbox sb;
//   sb.start();                    // a free port
//   sb.makerBaseUrl();             // http://127.0.0.1:PORT/OrvantaClientAPI
//   sb.spApiEndpoint();            // http://127.0.0.1:PORT/  (every region)
//   sb.throttleNext(2, "/catalog");
//
// Surfaces served:
// - the maker's server under /OrvantaClientAPI: token exchange and refresh,
//   usage upload, the box-content spreadsheet /BoxContent/FillBoxContent
//   (MakerService.cpp), the label-PDF extraction /PDF/ExtractProducts, which
//   reads the PDF's barcodes (LabelExtractionService.cpp), and the
//   warehouse-ticket service under /OrvantaClientAPI/MFTicket/
//   (TicketService.cpp); each checks the api_key header;
// - the marketplace's consent page under /sellercentral/<site>/apps/authorize/consent
//   and the maker's redirect page /authorize/accept;
// - the Selling Partner API over the fixture catalog (sandbox/data/catalog.json):
//     GET  /catalog/2022-04-01/items                        searchCatalogItems
//     GET  /catalog/2022-04-01/items/{asin}                 getCatalogItem
//     GET  /products/pricing/v0/items/{Asin}/offers         getItemOffers
//     POST /batches/products/pricing/v0/itemOffers          getItemOffersBatch
//     POST /products/fees/v0/items/{Asin}/feesEstimate      getMyFeesEstimateForASIN
//     GET  /listings/2021-08-01/restrictions                getListingsRestrictions
//     GET  /listings/2021-08-01/items/{sellerId}            searchListingsItems
//     GET  /fba/inventory/v1/summaries                      getInventorySummaries
//     GET  /orders/2026-01-01/orders                        searchOrders (OrdersService.cpp)
//     GET  /definitions/2020-09-01/productTypes/{type}      getDefinitionsProductType
//   and the schema documents a definition links to (pre-signed, no token:
//     GET  /definitions-documents/{document}?X-Amz-...).
//     POST /feeds/2021-06-30/documents                      createFeedDocument
//     GET  /feeds/2021-06-30/documents/{feedDocumentId}     getFeedDocument
//     POST /feeds/2021-06-30/feeds                          createFeed
//     GET  /feeds/2021-06-30/feeds/{feedId}                 getFeed
//     GET  /feeds/2021-06-30/feeds?feedTypes=..             getFeeds
//   and the pre-signed document addresses those hand out (PUT and GET
//   /feed-storage/{feedDocumentId}?X-Amz-...; no token, see FeedsService.cpp);
//     the inbound-plan API (InboundService.cpp, InboundWorld.h), each request
//     checked against the published models (ModelSchema.h):
//     GET  /inbound/fba/2024-03-20/inboundPlans                                  listInboundPlans
//     POST /inbound/fba/2024-03-20/inboundPlans                                  createInboundPlan
//     GET  .../inboundPlans/{id}/items                                           listInboundPlanItems
//     PUT  .../inboundPlans/{id}/name                                            updateInboundPlanName
//     PUT  .../inboundPlans/{id}/cancellation                                    cancelInboundPlan
//     GET  /inbound/fba/2024-03-20/items/prepDetails                             listPrepDetails
//     POST /inbound/fba/2024-03-20/items/prepDetails                             setPrepDetails
//     POST .../inboundPlans/{id}/packingOptions                                  generatePackingOptions
//     GET  .../inboundPlans/{id}/packingOptions                                  listPackingOptions
//     POST .../inboundPlans/{id}/packingOptions/{option}/confirmation            confirmPackingOption
//     GET  .../inboundPlans/{id}/packingGroups/{group}/items                     listPackingGroupItems
//     GET  .../inboundPlans/{id}/packingGroups/{group}/boxes                     listPackingGroupBoxes
//     POST .../inboundPlans/{id}/packingInformation                              setPackingInformation
//     POST .../inboundPlans/{id}/placementOptions                                generatePlacementOptions
//     GET  .../inboundPlans/{id}/placementOptions                                listPlacementOptions
//     POST .../inboundPlans/{id}/placementOptions/{option}/confirmation          confirmPlacementOption
//     POST .../inboundPlans/{id}/transportationOptions                           generateTransportationOptions
//     GET  .../inboundPlans/{id}/transportationOptions                           listTransportationOptions
//     POST .../inboundPlans/{id}/transportationOptions/confirmation              confirmTransportationOptions
//     GET  .../inboundPlans/{id}/shipments/{shipment}                            getShipment
//     GET  .../inboundPlans/{id}/shipments/{shipment}/boxes                      listShipmentBoxes
//     PUT  .../inboundPlans/{id}/shipments/{shipment}/name                       updateShipmentName
//     POST .../shipments/{shipment}/deliveryWindowOptions                        generateDeliveryWindowOptions
//     GET  .../shipments/{shipment}/deliveryWindowOptions                        listDeliveryWindowOptions
//     POST .../shipments/{shipment}/deliveryWindowOptions/{option}/confirmation  confirmDeliveryWindowOptions
//     GET  /inbound/fba/2024-03-20/operations/{operationId}                      getInboundOperationStatus
//     GET  /fba/inbound/v0/shipments/{shipmentConfirmationId}/labels             getLabels
//     GET  /fba/inbound/v0/shipments/{shipmentId}/items                          getShipmentItemsByShipmentId
//     GET  /fba/inbound/v0/shipmentItems?QueryType=NEXT_TOKEN                    getShipmentItems
//     (the v0 shipment items over sandbox/data/shipments.json: ShipmentItemsService.cpp)
//   and the label documents getLabels hands out (GET /label-storage/{id}.pdf?X-Amz-...;
//   no token, valid 15 s);
//   every inbound-plan reply carries a Date header on the plans' clock
//   (setMarketplaceClockOffset);
//   Every marketplace request must carry a token the sandbox issued and has
//   not expired (x-amz-access-token; refused as the marketplace refuses it:
//   403 "Unauthorized", "Access to requested resource is denied.", with the
//   reason in details), an x-amz-date of the form
//   yyyyMMdd'T'HHmmss'Z' and, with a body, x-amz-content-sha256 equal to the
//   body's SHA-256 in lower-case hex;
// - the approval page a restriction links to, under /sellercentral/<site>/hz/approvalrequest/;
// - the Keepa price-history service under /keepa: GET /keepa/graphimage, a PNG
//   per fixture product, and GET /keepa/product, the ASIN of two fixture UPCs
//   known only there (885909950805, 036000291452); both check the access key `key`;
// - Google's Address Validation API under /google/addressvalidation:
//   POST /google/addressvalidation/v1:validateAddress (checks the API key;
//   GoogleService.cpp lists its fixtures);
// - Google's sign-in page and token service under /google/accounts and
//   /google/oauth2, and the Drive API under /google/apis
//   (GoogleAccountsService.cpp and GoogleDriveService.cpp list what they take);
// - the maker's help desk (a Zendesk API v2 account) under /helpdesk
//   (HelpDeskService.cpp);
// - /_sandbox/...: fault injection, access tokens and the request record for a standalone run
//   (POST /_sandbox/inbound/nextPlanReply {"reply": "lost"|"cut"|"withoutId", "creationSeconds": n}
//   and POST /_sandbox/inbound/clock {"offsetSeconds": n} for the inbound plans).
//
// Token expiry is read from the process clock (Clock::instance()), so a test
// clock moves it too. Every method may be called from any thread.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// One request as the sandbox received it.
struct SandboxRequest {
    QString method;
    QString path;      // percent-decoded
    QString rawPath;   // as sent (percent-encoded)
    QString rawQuery;  // as sent, without "?"
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int status = 0;  // what the sandbox answered

    // Case-insensitive; empty when not sent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // The first value of a query item, percent-decoded; absent when not sent.
    std::optional<QString> queryValue(const QString& key) const;
};

// What the next `count` requests whose path starts with `pathPrefix` (every
// path when empty) meet instead of the normal answer.
struct SandboxFault {
    enum class Kind {
        Throttle,       // 429 with the marketplace's quota error body
        ServerError,    // `status` (5xx) with the marketplace's error body
        Delay,          // waits `delayMs`, then answers normally
        // 403 as the marketplace refuses an expired access token: code
        // "Unauthorized", message "Access to requested resource is denied.",
        // details "The access token you provided has expired."
        ExpiredToken,
        // 403 with the older wording in the message alone: "The security
        // token included in the request is expired" (no details).
        ExpiredTokenInMessage,
        MalformedBody,  // 200 with a body that is not JSON
        ScriptedReply,  // `status` with `body` (JSON) exactly as given: replies the real service may send
                        // but the simulation never does (a key missing, a page token that repeats)
        // The normal answer to a request that carries a page token, but with
        // that same token as its next-page token (paging that never advances);
        // requests without a page token pass it by.
        RepeatPageToken,
        // The request is served (its effect lands), then the connection is
        // closed before the answer is complete: the client sees a transport
        // failure for a request the marketplace acted on.
        DropConnection,
        // The request is served (its effect lands), then answered `status`
        // (5xx) with the marketplace's error body in place of its answer.
        ServerErrorAfterServing,
        // The request is served (its effect lands); a success answer then
        // also carries `body` (a JSON object) merged into its own object, key
        // by key: `errors` beside the answer, as a server may send them. An
        // answer that is no success is left as it is.
        ErrorsInSuccess,
        // Not the request but entries of a batch (getItemOffersBatch): the
        // next `count` entries whose target starts with `pathPrefix` are
        // answered `status` inside a batch that itself answers 200, each with
        // the marketplace's error body for that status (429 QuotaExceeded,
        // 503 ServiceUnavailable, other 5xx InternalFailure, any other
        // InvalidInput, a 200 included). An entry's target is its "uri",
        // "?ItemCondition=" and its condition:
        // "/products/pricing/v0/items/B0SBX00012/offers?ItemCondition=Used".
        // The entries after them are answered normally.
        BatchEntry,
        // The request is served (its effect lands) and its answer, when a
        // success, leaves with its status and the body `reshape` makes of
        // the normal one: a reply with a part taken out, nulled or of
        // another type, as a real server may send it.
        Reshape,
    };
    Kind kind = Kind::Throttle;
    int count = 1;
    QString pathPrefix{};
    int status = 500;
    int delayMs = 0;
    QByteArray body{};  // ScriptedReply
    // The fault takes only requests that may change the marketplace (any
    // method but GET and HEAD).
    bool actingOnly = false;
    // The first `skip` requests the fault would take pass it by, answered
    // normally: a fault of the n-th matching request skips n - 1.
    int skip = 0;
    std::function<QByteArray(const QByteArray&)> reshape{};  // Reshape
};

class Sandbox {
public:
    static constexpr const char* kDefaultMakerApiKey = "sbx-key-1";
    static constexpr const char* kDefaultSellerId = "A1SBXSELLER001";
    static constexpr int kDefaultAccessTokenLifetime = 3600;
    // 39 characters, as Google's API keys are.
    static constexpr const char* kDefaultGoogleApiKey = "AIzaSyS4NDB0X0000000000000000000000beef";
    // 64 lower-case letters and digits, as the Keepa service's keys are.
    static constexpr const char* kDefaultKeepaAccessKey =
        "sbxkeepa0000000000000000000000000000000000000000000000000000beef";

    Sandbox();
    ~Sandbox();  // stops
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // Listens on 127.0.0.1:`port` (0: a free port). False when the port cannot be bound.
    bool start(quint16 port = 0);
    void stop();
    bool isRunning() const;
    quint16 port() const;

    // --- addresses (valid once started) ---
    QString baseUrl() const;        // "http://127.0.0.1:PORT"
    QString spApiEndpoint() const;  // baseUrl + "/", the regional endpoint of every region
    QString makerBaseUrl() const;   // baseUrl + "/OrvantaClientAPI", no trailing "/"
    // The seller site of a marketplace, ending in "/" (the site of the
    // marketplace's country, or the shared European one); empty for an unknown id.
    QString sellerCentralUrl(const QString& marketplaceId = QStringLiteral("ATVPDKIKX0DER")) const;
    // Where the consent page sends the seller; baseUrl + "/authorize/accept" unless set.
    QString redirectPageUrl() const;
    void setRedirectPageUrl(const QString& url);

    // The Keepa service's API address: baseUrl + "/keepa", no trailing "/".
    QString keepaApiUrl() const;
    // The access key the Keepa service accepts.
    void setKeepaAccessKey(const QString& key);
    QString keepaAccessKey() const;

    // The Google address validation service's base address:
    // baseUrl + "/google/addressvalidation", no trailing "/".
    QString googleAddressValidationUrl() const;
    // The API key the Google services accept.
    void setGoogleApiKey(const QString& key);
    QString googleApiKey() const;
    // --- Google's sign-in, token service and Drive ---
    // The application's Google registration the sandbox knows, and the account that signs in.
    static constexpr const char* kDefaultGoogleClientId = "100000000001-sandbox.apps.googleusercontent.com";
    static constexpr const char* kDefaultGoogleClientSecret = "GOCSPX-sandbox-client-secret-0001";
    static constexpr const char* kDefaultGoogleAccount = "demo.seller@sandbox.example";
    QString googleAccountsUrl() const;  // baseUrl + "/google/accounts" (the sign-in page's host)
    QString googleOAuthUrl() const;     // baseUrl + "/google/oauth2" (the token service)
    QString googleApisUrl() const;      // baseUrl + "/google/apis" (Drive)
    void setGoogleClient(const QString& clientId, const QString& clientSecret);
    QString googleClientId() const;
    QString googleClientSecret() const;
    QString googleAccount() const;
    // One file of the Drive, a folder included.
    struct DriveFile {
        QString id;
        QString name;
        QString mimeType;
        QStringList parents;
        QByteArray content;
        QString uploadType;  // "multipart", "resumable" or "media"; empty for a metadata-only file
        bool trashed = false;  // in the trash: still listed unless a search asks "trashed = false"
    };
    // The Drive's files in the order they were made.
    QList<DriveFile> driveFiles() const;
    // A folder made as if by the app (answers its id).
    QString addDriveFolder(const QString& name);
    // The account moves the file or folder to the trash (false: no such id).
    bool trashDriveFile(const QString& id);
    // The account takes back every access it gave: every token issued so far is refused.
    void revokeGoogleAccess();
    // A refresh token of a consent the account gave the application (as its
    // sign-in would have made), for a test that starts signed in.
    QString issueGoogleRefreshToken(const QString& scope = QStringLiteral("https://www.googleapis.com/auth/drive.file"));

    // --- the maker's help desk ---
    static constexpr const char* kDefaultHelpDeskEmail = "orvanta-app@sandbox.example";
    static constexpr const char* kDefaultHelpDeskToken = "sbxHelpDeskToken0000000000000000000beef";
    QString helpDeskUrl() const;  // baseUrl + "/helpdesk"
    void setHelpDeskCredentials(const QString& email, const QString& token);
    QString helpDeskEmail() const;
    QString helpDeskToken() const;
    // One upload as the help desk kept it.
    struct HelpDeskUpload {
        QString fileName;
        QString token;
        QString contentType;
        QByteArray content;
    };
    QList<HelpDeskUpload> helpDeskUploads() const;
    // The bodies of the tickets created, as received, in order.
    QList<QByteArray> helpDeskTicketBodies() const;

    // --- the maker's server ---
    void setMakerApiKey(const QString& key);
    QString makerApiKey() const;
    // expires_in of the tokens the maker's server hands out.
    void setAccessTokenLifetime(int seconds);
    // Bodies of the usage summaries received, in order.
    QList<QJsonObject> usageUploads() const;

    // --- accounts and tokens ---
    // The seller the consent page grants access for.
    void setSellerId(const QString& sellerId);
    QString sellerId() const;
    // Keeps the issued tokens in this file and takes up those it holds, so a
    // program that stays connected across restarts of the sandbox still finds
    // its account (orvanta-sandbox --token-file, as `make run` starts it).
    void setTokenFile(const QString& path);
    // When set, the consent page accepts only this application id.
    void setApplicationId(const QString& applicationId);
    // An access token the marketplace accepts until now + `expiresInSeconds`.
    QString issueAccessToken(int expiresInSeconds = kDefaultAccessTokenLifetime);
    // A refresh token the maker's refresh accepts (for the configured seller when empty).
    QString issueRefreshToken(const QString& sellerId = {});
    // An authorisation code the maker's exchange accepts once, within 5 minutes.
    QString issueAuthorizationCode(const QString& sellerId = {});
    void expireAccessToken(const QString& token);
    void expireAllAccessTokens();
    void revokeRefreshToken(const QString& token);
    bool isAccessTokenValid(const QString& token) const;

    // --- catalog (the fixture products, answered for any marketplace) ---
    // Where the compiled-in fixture files live (":/sandbox/"): catalog.json.
    static QString dataFolder();
    // An item as searchCatalogItems returns it with every data set; served as
    // given (its per-marketplace entries are not relabelled). It has no offers,
    // the default fee inputs and no restrictions.
    void addCatalogItem(const QJsonObject& item);
    // A product in the format of the fixture file's "products" entries (see
    // sandbox/data/README.md): its item answered for every marketplace, its
    // offers, fee inputs and restriction rules. Added after the fixture products.
    void addProduct(const QJsonObject& product);
    void clearCatalog();

    // --- the seller's listings and FBA inventory (sandbox/data/listings.json) ---
    // A listing in the format of the fixture file's "listings" entries (see
    // sandbox/data/README.md), added after the fixture listings.
    void addListing(const QJsonObject& listing);
    void clearListings();
    // --- the seller's inbound shipments (v0 shipment items; sandbox/data/shipments.json) ---
    // A shipment in the format of the fixture file's "shipments" entries,
    // added after the fixture shipments.
    void addShipment(const QJsonObject& shipment);
    // Adds an FBA listing for every shipment line that names an "asin" and
    // whose SKU is not a listing yet (the shipment's own products: the
    // 120-line fixture shipment's), so the FBA inventory knows them; answers
    // how many were added. The fixture listings alone leave them out, so
    // the inventory's pages stay as listings.json makes them.
    int addShipmentListings();
    // --- product-type definitions (the seller's shipping templates) ---
    // The shipping templates (id, name) that the PRODUCT schema of a
    // marketplace lists for the seller, replacing the fixture ones; an empty
    // list gives a schema without templates.
    void setShippingTemplates(const QString& marketplaceId, const QList<QPair<QString, QString>>& templates);
    // Serves `document` as the PRODUCT schema of the marketplace, as it
    // stands; an empty object goes back to the built schema.
    void setProductTypeSchema(const QString& marketplaceId, const QJsonObject& document);
    // --- feeds ---
    // How the next feed created ends: `status` (DONE, CANCELLED or FATAL) at
    // its `atGetFeedCall`-th get-feed call (IN_QUEUE before that at the
    // first call, IN_PROGRESS at the others). Queued: each created feed
    // takes one; without any a feed is DONE at its third call.
    void endNextFeed(const QString& status, int atGetFeedCall = 3);
    // Feed ids count up from 50012000001. A sandbox that serves a program
    // whose data outlives it (orvanta-sandbox, as `make run` starts it) moves
    // the start on, so a feed id is never handed out twice to one data folder.
    void setFirstFeedId(qint64 id);
    // The bytes stored for a feed document: an uploaded feed, or a
    // processing report as it is served (gzip). Absent for an unknown id.
    std::optional<QByteArray> feedDocumentContent(const QString& documentId) const;
    // Replaces what a document's address serves (a report cut short, say).
    void setFeedDocumentContent(const QString& documentId, const QByteArray& content);

    // --- inbound plans (fulfillmentInbound 2024-03-20 and the v0 labels; see InboundWorld.h) ---
    // How one asynchronous operation answers getInboundOperationStatus.
    struct InboundOperationScript {
        // The statuses answered poll by poll, the last one from then on: "IN_PROGRESS",
        // "SUCCESS", "FAILED", or any other text (a lower-case "success", an unknown status).
        QStringList statuses{QStringLiteral("IN_PROGRESS"), QStringLiteral("SUCCESS")};
        // OperationProblem objects ({code, message, details, severity}) answered with the last status.
        QJsonArray problems{};
        // `inProgress` times IN_PROGRESS, then `last`.
        static InboundOperationScript after(int inProgress, const QString& last, const QJsonArray& problems = {});
    };
    // The next operation of this name ("createInboundPlan", "setPrepDetails",
    // "generatePackingOptions", ...) follows `script`; queued per name.
    // Without one an operation is IN_PROGRESS once, then SUCCESS (or FAILED
    // with its problems when the world refused it).
    void scriptInboundOperation(const QString& operation, const InboundOperationScript& script);
    // Caps every page of the inbound lists at `size` entries (0: the
    // request's page size, or the models' default).
    void setInboundPageSize(int size);
    // The number of pack groups the splitting packing option divides a plan's
    // SKUs into (2 unless set; at most one group per SKU).
    void setSplitPackingGroups(int groups);
    // The form of the delivery windows' dates: the models' date-time
    // ("2026-03-08T00:00:00Z"), the minute form ("2026-03-08T00:00Z") or a bare date.
    enum class DeliveryDateForm { DateTime, Minutes, BareDate };
    void setDeliveryWindowDateForm(DeliveryDateForm form);
    // A lost createInboundPlan reply: the next plan created is made, the
    // connection closes before its answer is complete (the next request to
    // the plans' path meets that), and its creation runs `creationSeconds`
    // later on the sandbox's clock: until then its operation is IN_PROGRESS
    // and the seller's plan list leaves it out.
    void loseNextInboundPlanReply(int creationSeconds);
    // As loseNextInboundPlanReply, but the answer arrives whole as a success
    // whose body is cut short, with a Content-Length that matches what is
    // sent (so the client reads a complete reply that is not JSON).
    void cutNextInboundPlanReply(int creationSeconds);
    // As loseNextInboundPlanReply, but the answer arrives as a success
    // without "inboundPlanId" (its operation id only).
    void answerNextInboundPlanWithoutId(int creationSeconds);
    // The next plan is made at once and its success answer names it but
    // carries no "operationId".
    void answerNextInboundPlanWithoutOperation();
    // The inbound plans' clock runs `seconds` ahead of the process clock
    // (behind when negative): plans are dated by it, their delays and the
    // label documents' validity run by it, and every inbound-plan reply
    // carries it in its Date header. 0 unless set.
    void setMarketplaceClockOffset(int seconds);
    // The ids of every plan made so far, created or not, in id order.
    QStringList inboundPlanIds() const;
    // Moves a created plan to another status (SHIPPED, ...); false for an unknown plan.
    bool setInboundPlanStatus(const QString& planId, const QString& status);
    // A plan of the configured seller given whole, as listInboundPlans
    // answers it (the model's InboundPlanSummary: "inboundPlanId" made when
    // absent, "name", "status" (SHIPPED when absent), "marketplaceIds",
    // "sourceAddress", "createdAt", "lastUpdatedAt"), with "items" as
    // listInboundPlanItems answers them. Kept in the state file; a plan whose
    // id is already held stays as it is. Answers its id.
    QString addInboundPlan(const QJsonObject& plan);
    // The plans of sandbox/data/inboundPlans.json (the seller's shipped
    // plans) for the configured seller; orvanta-sandbox adds them at start.
    void addFixtureInboundPlans();

    // --- the maker's ticket service (TicketService.cpp) ---
    // The stored tickets of a seller (the configured one when empty) in a
    // marketplace, in the service's reply form plus "orderid", in arrival order.
    QList<QJsonObject> serverTickets(const QString& sellerId = {},
                                     const QString& marketplaceId = QStringLiteral("ATVPDKIKX0DER")) const;
    // The seller's shelves there, in the service's reply form.
    QList<QJsonObject> serverShelves(const QString& sellerId = {},
                                     const QString& marketplaceId = QStringLiteral("ATVPDKIKX0DER")) const;
    // Stores a shelf ({"id","code","name","maxcounter","currentcounter","startat","balance","ord","active"})
    // or a ticket (the SaveTickets form) for the seller, as the service would.
    void addServerShelf(const QJsonObject& shelf, const QString& sellerId = {},
                        const QString& marketplaceId = QStringLiteral("ATVPDKIKX0DER"));
    void addServerTicket(const QJsonObject& ticket, const QString& sellerId = {},
                         const QString& marketplaceId = QStringLiteral("ATVPDKIKX0DER"));
    // --- the seller's merchant orders (orders/2026-01-01; sandbox/data/orders.json) ---
    // An order in the fixture format of orders.json's "orders" entries (see
    // sandbox/data/README.md), added after the fixture orders.
    void addOrder(const QJsonObject& order);
    void clearOrders();
    // Caps every page of the order search at `size` orders (0: the request's
    // maxResultsPerPage, or 100).
    void setOrdersPageSize(int size);
    // Stores the demo tickets of orders.json ("tickets") for the seller (the
    // configured one when empty) in the US marketplace, unless that seller
    // holds tickets there already (orvanta-sandbox does it for its seller).
    void seedDemoTickets(const QString& sellerId = {});

    // The seller's shelves start, in every marketplace, with A1 and B2
    // (orvanta-sandbox seeds them for its seller, as `make run` starts it).
    void seedTicketShelves(const QString& sellerId = {});

    // --- the state file ---
    // Keeps the inbound plans and operations, the feeds API's feeds and
    // documents, the listings accepted feeds made and the ticket service's
    // shelves and tickets in this file, and takes up what it holds (orvanta-sandbox
    // --state-file, as `make run` starts it), so a workflow survives a restart.
    void setStateFile(const QString& path);

    // --- rate limits ---
    // When enforced, each marketplace operation answers 429 QuotaExceeded
    // beyond its published rate and burst, measured on the process clock
    // (see RateLimits.cpp). Off unless asked for; switching resets every bucket.
    void setRateLimitsEnforced(bool enforced);
    bool rateLimitsEnforced() const;

    // --- latency ---
    // Every answer (control requests aside) leaves `ms` after its request
    // was handled, as over a network with that round trip; 0: at once.
    void setReplyLatency(int ms);

    // --- faults, taken in the order injected ---
    void injectFault(const SandboxFault& fault);
    void throttleNext(int count, const QString& pathPrefix = {});
    void failNext(int count, int status = 500, const QString& pathPrefix = {});
    void delayNext(int count, int delayMs, const QString& pathPrefix = {});
    void expireTokenNext(int count, const QString& pathPrefix = {});
    void expireTokenInMessageNext(int count, const QString& pathPrefix = {});
    void malformedNext(int count, const QString& pathPrefix = {});
    void answerNext(int count, int status, const QByteArray& body, const QString& pathPrefix = {});
    void repeatPageTokenNext(int count, const QString& pathPrefix = {});
    void dropConnectionNext(int count, const QString& pathPrefix = {});
    // The `nth` request (from 1) from now on that may change the marketplace
    // (not GET or HEAD) is served, its effect lands, and its answer is lost
    // on a dropped connection.
    void dropReplyOfActingRequest(int nth);
    void failAfterServingNext(int count, int status = 500, const QString& pathPrefix = {});
    // `merged`: the JSON object merged into the success answer (see ErrorsInSuccess).
    void errorsInSuccessNext(int count, const QByteArray& merged, const QString& pathPrefix = {});
    // The next `count` calls whose path starts with `pathPrefix` are served,
    // and a success among them is answered with `reshape` of its body.
    void reshapeNext(int count, const QString& pathPrefix, std::function<QByteArray(const QByteArray&)> reshape);
    // The next `count` batch entries whose target starts with `targetPrefix`
    // ("/products/pricing/v0/items/{Asin}/offers", with "?ItemCondition=New"
    // for one condition) answer `status` inside a 200 batch; see
    // SandboxFault::Kind::BatchEntry. A 429 twice: throttled twice, then answered.
    void failBatchEntryNext(int count, int status, const QString& targetPrefix);
    void clearFaults();
    int pendingFaults() const;  // calls still to be faulted

    // --- the record of requests (control requests under /_sandbox excluded) ---
    QList<SandboxRequest> requests(const QString& pathPrefix = {}) const;
    int requestCount(const QString& pathPrefix = {}) const;
    std::optional<SandboxRequest> lastRequest(const QString& pathPrefix = {}) const;
    // The requests as they arrived, before a fault, a delay or the handler
    // took them (status 0): one still being answered is among them.
    QList<SandboxRequest> arrivals(const QString& pathPrefix = {}) const;
    void clearRequests();

    struct State;  // shared with the service files

private:
    std::unique_ptr<State> d;
};
