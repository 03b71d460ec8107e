#pragma once
// Inside the sandbox: the shared state and the helpers its services use.
#include <httplib.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "Sandbox.h"
#include "platform/Clock.h"

class InboundWorld;

namespace SandboxText {
// The marketplace's refusal of an access token: the message, and the
// details of an expired and of an unknown or revoked token.
extern const QString kAccessDenied;
extern const QString kTokenExpired;
extern const QString kTokenInvalid;
// Marketplace error body: {"errors":[{"code":..,"message":..,"details":..}]}
std::string errorBody(const QString& code, const QString& message, const QString& details = {});
void answerError(httplib::Response& res, int status, const QString& code, const QString& message,
                 const QString& details = {});
// The storage service's XML error: <Error><Code>..</Code><Message>..</Message></Error>
void answerStorageError(httplib::Response& res, int status, const char* code, const QString& message);
void answerJson(httplib::Response& res, int status, const QJsonObject& body);
void answerHtml(httplib::Response& res, int status, const QString& html);
QString htmlEscape(const QString& text);
QString fromStd(const std::string& text);
// The query of a raw request target as (key, raw value) pairs, in order.
QList<QPair<QString, QByteArray>> rawQueryItems(const std::string& target);
// The first raw value of `key`, absent when not sent.
std::optional<QByteArray> rawQueryValue(const std::string& target, const QString& key);
// A comma-separated list value: split on literal commas, each item percent-decoded.
QStringList decodedList(const QByteArray& raw);
QString decoded(const QByteArray& raw);
// Money amounts the way the marketplace sends them: rounded to cents, halves away from zero.
double cents(double amount);
QJsonObject money(const QString& currency, double amount);
// The reason phrase of an HTTP status ("OK", "Bad Request", ...).
QString reasonPhrase(int status);
// The marketplace's error answer to a failing status: 429 QuotaExceeded,
// 503 ServiceUnavailable, other 5xx InternalFailure, any other InvalidInput.
struct FailureAnswer {
    QString code;
    QString message;
};
FailureAnswer failureAnswerOf(int status);
// A page token: the offset of the page's first item behind a prefix of the
// API's own ("page:", "listings:"), Base64-encoded so that the token holds
// characters a client must encode.
QString pageToken(const QByteArray& prefix, int offset);
// The offset a page token of `prefix` carries; absent when the token is not one.
std::optional<int> pageOffset(const QByteArray& prefix, const QString& token);
// The first entry of the per-marketplace list `part` of a catalog item or listing.
QJsonObject firstEntry(const QJsonObject& item, const char* part);
inline QString text(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).toString(); }
// The marketplace's condition types, as listings, feeds and restrictions take them.
inline const QStringList kConditionTypes = {"new_new",         "new_open_box",          "new_oem",
                                            "refurbished_refurbished", "used_like_new", "used_very_good",
                                            "used_good",       "used_acceptable",       "collectible_like_new",
                                            "collectible_very_good", "collectible_good", "collectible_acceptable",
                                            "club_club"};
}  // namespace SandboxText

struct Sandbox::State {
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    mutable std::mutex mutex;
    std::condition_variable wake;  // delays end early when the sandbox stops
    bool stopping = false;

    httplib::Server server;
    std::thread listener;
    quint16 port = 0;
    bool running = false;

    QString makerApiKey = QString::fromLatin1(kDefaultMakerApiKey);
    QString sellerId = QString::fromLatin1(kDefaultSellerId);
    QString applicationId;
    QString redirectPageUrl;  // empty: ours
    QString keepaAccessKey = QString::fromLatin1(kDefaultKeepaAccessKey);
    QString googleApiKey = QString::fromLatin1(kDefaultGoogleApiKey);
    int accessTokenLifetime = kDefaultAccessTokenLifetime;

    struct AccessToken {
        QDateTime expiry;
        QString sellerId;
    };
    struct AuthorizationCode {
        QDateTime expiry;
        QString sellerId;
    };
    std::map<QString, AccessToken> accessTokens;
    std::map<QString, QString> refreshTokens;  // token -> seller id
    std::map<QString, AuthorizationCode> codes;
    int serial = 0;
    // Where issued tokens are kept between runs of the program (empty: nowhere).
    QString tokenFile;
    void loadTokens();         // call with the mutex held
    void saveTokens() const;   // call with the mutex held

    QList<SandboxFault> faults;
    int replyLatencyMs = 0;
    QList<SandboxRequest> records;
    QList<SandboxRequest> arrived;  // as they came in, before any fault or answer
    QList<QJsonObject> usageUploads;
    // One product: its catalog item and, for a product of the fixture format
    // (sandbox/data/README.md), its offers, fee inputs and restriction rules.
    struct CatalogEntry {
        QJsonObject item;
        bool forEveryMarketplace = false;  // fixture: answered for the marketplace asked for
        QJsonObject product;               // the fixture entry; empty for an item added as it is
        QString asin() const { return item.value(QLatin1String("asin")).toString(); }
    };
    QList<CatalogEntry> catalog;
    // The seller's listings, in the fixture format of sandbox/data/listings.json.
    QList<QJsonObject> listings;
    // The seller's inbound shipments for the v0 shipment items, in the fixture
    // format of sandbox/data/shipments.json.
    QList<QJsonObject> shipments;
    // Product-type definitions and the schema documents handed out (ProductTypeService.cpp).
    struct ProductTypeData;
    std::shared_ptr<ProductTypeData> productTypes;
    // The feeds API's documents and feeds (FeedsService.cpp); guarded by `mutex`.
    struct Feeds;
    std::shared_ptr<Feeds> feeds;
    // Its part of the state file; the caller holds `mutex`.
    QJsonObject saveFeeds() const;
    void loadFeeds(const QJsonObject& saved);
    // The inbound plans (InboundWorld.h, InboundService.cpp); guarded by `mutex`.
    std::shared_ptr<InboundWorld> inbound;
    // The maker's ticket service: shelves and tickets per seller and
    // marketplace (TicketService.cpp); guarded by `mutex`.
    struct TicketDesk;
    std::shared_ptr<TicketDesk> ticketDesk;
    // Its part of the state file; the caller holds `mutex`.
    QJsonObject saveTicketDesk() const;
    void loadTicketDesk(const QJsonObject& saved);
    // The seller's orders (OrdersService.cpp); guarded by `mutex`.
    struct OrderBook;
    std::shared_ptr<OrderBook> orderBook;

    // Where the inbound world, the feeds API's feeds and documents and the
    // listings accepted feeds made are kept between runs (empty: nowhere);
    // see StateFile.cpp. Both calls expect
    // `mutex` held.
    QString stateFile;
    void loadState();
    void saveState() const;
    // Google's sign-in, token service and Drive (GoogleSandboxState.h), and the help desk (HelpDeskService.cpp).
    struct Google;
    std::shared_ptr<Google> google;
    struct HelpDesk;
    std::shared_ptr<HelpDesk> helpDesk;

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

    // The product with this ASIN (letter case ignored); locks `mutex`.
    std::optional<CatalogEntry> findProduct(const QString& asin) const;
    QList<CatalogEntry> catalogCopy() const;
    // The seller of the request's access token (checked before a handler runs); locks `mutex`.
    QString sellerOf(const httplib::Request& req) const;
    // A request id of the form the marketplace sends in x-amzn-RequestId; locks `mutex`.
    QString newRequestId();

    // Token bookkeeping; the caller holds `mutex`.
    QString newAccessToken(int expiresInSeconds, const QString& seller);
    QString newRefreshToken(const QString& seller);
    QString newCode(const QString& seller);

    // Registers a handler behind the common steps: the request is recorded,
    // a pending fault takes it over, marketplace requests pass the token,
    // date and digest checks and, with limits enforced, the operation's rate
    // limit (RateLimits.cpp) before `handler` runs.
    void serve(const char* method, const std::string& pattern, Handler handler);

    // An operation's published usage plan; perSecond 0: not limited.
    struct RateLimit {
        double perSecond = 0;
        int burst = 0;
    };
    struct RateBucket {
        double tokens = 0;
        QDateTime last;
    };
    bool rateLimitsEnforced = false;
    std::map<std::string, RateBucket> rateBuckets;  // by operation (method and pattern); guarded by `mutex`
    // The usage plan of the operation registered as `method` `pattern` (RateLimits.cpp).
    static RateLimit usagePlanOf(const char* method, const std::string& pattern);
    // True when limits are not enforced, or a token was taken from the
    // operation's bucket; false when the bucket is empty. Locks `mutex`.
    bool withinRateLimit(const std::string& operation, RateLimit limit);

    // The status a pending BatchEntry fault gives the batch entry of
    // `target` (taking it); absent when none waits for it. Locks `mutex`.
    std::optional<int> takeBatchEntryFault(const QString& target);

    // Services (one file each).
    void installMakerService();
    void installConsentPages();
    void installCatalogService();
    void installPricingService();
    void installFeesService();
    void installRestrictionsService();
    void installListingsService();
    void installInventoryService();
    void installProductTypeService();
    void installKeepaService();
    void installFeedsService();
    void installGoogleService();
    void installInboundService();
    // The next plan made answers "lost" (the connection closes before the
    // answer is complete), "cut" or "withoutId", and is created
    // `creationSeconds` later; false for another word. With `mutex` held.
    bool spoilNextPlanReply(const QString& reply, int creationSeconds);
    // The inbound world's clock (InboundWorld::now).
    QDateTime inboundNow() const;
    void installGoogleAccountsService();
    void installGoogleDriveService();
    void installHelpDeskService();
    void installShipmentItemsService();
    void installLabelExtraction();
    void installTicketService();
    void installOrdersService();
    void installControl();
    void installFallbacks();
    // The products of the compiled-in catalog (sandbox/data/catalog.json).
    static QList<CatalogEntry> catalogFixtures();
    static CatalogEntry entryOfProduct(const QJsonObject& product);
    // The listings of the compiled-in sandbox/data/listings.json.
    static QList<QJsonObject> listingFixtures();
    // The shipments of the compiled-in sandbox/data/shipments.json.
    static QList<QJsonObject> shipmentFixtures();
    QList<QJsonObject> listingsCopy() const;  // locks `mutex`
    // Counts down a listing that a feed made and answers whether it shows (ListingsService.cpp); locks `mutex`.
    bool listingAppearsNow(const QString& sku);
    // Ends the feeds the marketplace has had long enough, polled or not (FeedsService.cpp); locks `mutex`.
    void settleFeeds();

private:
    // `repeatToken` is set when the answer is to repeat the request's page
    // token, `dropAnswer` when the connection is to close before the answer is complete.
    bool applyFault(const httplib::Request& req, httplib::Response& res, bool& repeatToken, bool& dropAnswer,
                    std::function<QByteArray(const QByteArray&)>& reshape);
    static void repeatRequestPageToken(const httplib::Request& req, httplib::Response& res);
    bool checkMarketplaceRequest(const httplib::Request& req, httplib::Response& res);
};

// Marketplace ids the marketplace knows (exact spelling).
bool sandboxKnowsMarketplace(const QString& marketplaceId);
// The currency of a marketplace ("USD", "GBP", ...); empty for an unknown id.
QString sandboxCurrencyOf(const QString& marketplaceId);
// The seller site of a marketplace ("us", "eu", ...); empty for an unknown id.
QString sandboxSellerSiteOf(const QString& marketplaceId);
// A fixture's picture link (on the placeholder host images.sandbox.invalid)
// as served by the sandbox at `baseUrl`; any other link as it is.
QString sandboxServedPictureLink(const QString& link, const QString& baseUrl);

// Which part of the simulated world a path belongs to.
// Storage: the pre-signed document addresses the feeds API hands out
// (/feed-storage/...), which carry their own signature instead of a token.
// Storage also holds the label documents of the inbound API (/label-storage/...).
// Google: Google's services (/google/...), with keys and tokens of their own.
// HelpDesk: the maker's help desk (/helpdesk/...), with its own account.
enum class SandboxSurface { Maker, Pages, Control, Marketplace, Storage, Google, HelpDesk };
SandboxSurface sandboxSurfaceOf(const std::string& path);
