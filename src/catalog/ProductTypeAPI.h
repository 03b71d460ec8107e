#pragma once
// The seller's shipping templates. The marketplace publishes them only inside
// the JSON schema of a product type: this client reads the definition of the
// generic product type PRODUCT, downloads the schema document it links to and
// takes the template ids and names out of it. The pairs are kept in one small
// text file per country (ShippingTemplate_<country code>.txt in the program's
// folder), which is used until it is empty, unreadable or a caller asks for a
// refresh.
//
//   auto templates = ProductTypeAPI::InitUsingDefaultAccount().loadShippingTemplate(false);
//
// Everything runs on the caller's thread and blocks it during the two reads.
#include "catalog/ProductTypeModels.h"
#include "spapi/SPAPIClient.h"

#include <chrono>
#include <optional>

class ProductTypeAPI : public SPAPIClient {
public:
    // Attempts of GetProductTypeDefinition, and the pause after each retried one.
    static constexpr int kMaxAttempts = 6;
    static constexpr std::chrono::milliseconds kRetryPause{1000};

    // A client for the active account (SPAPIUpgrade::getActiveAccount).
    static ProductTypeAPI InitUsingDefaultAccount();

    // The definition of PRODUCT for the credential's seller and marketplace,
    // with this client's own retries: up to six attempts, 1.0 s apart, while
    // the reply says "RETRY" or that the token expired (the token is then
    // dropped so that the next attempt renews it; a token the marketplace
    // refuses is renewed once, and refused again ends the call with the
    // account's error). The pauses keep the window drawn on the GUI thread.
    // The error is empty on success; the last attempt's reply otherwise.
    ProductTypeDefinition GetProductTypeDefinition();
    // One attempt (usage rows "getDefinitionsProductType").
    ProductTypeDefinition GetProductTypeDefinition_internal();

    // The templates read from the marketplace, or nothing. A definition error
    // is shown in an "Error" message; a missing link, a failed download or a
    // schema without the templates gives nothing without a message.
    std::optional<ShippingTemplates> getShippingGroup();

    // The cache file of the selected marketplace; empty when no marketplace
    // id is selected.
    static QString getShippingGroupFile();
    // Rewrites the cache file atomically: one "id<TAB>name" line per pair,
    // joined by line feeds, UTF-8. Nothing for absent pairs or no file path;
    // a failed write is ignored.
    static void saveNewGroup(const std::optional<ShippingTemplates>& pairs);
    // The pairs of the cache file (lines of exactly two tab-separated fields);
    // nothing when there is no file path or the file is missing, unreadable
    // or not UTF-8.
    static std::optional<ShippingTemplates> loadExistingShipping();

    // The templates of the selected marketplace: from the cache file unless
    // `refresh` is set or the cache gives no pairs; then from the marketplace,
    // and what it gives (even no pairs) becomes the new cache. Nothing when
    // both fail.
    std::optional<ShippingTemplates> loadShippingTemplate(bool refresh);

    // "definitions/2020-09-01/productTypes/PRODUCT?marketplaceIds=..&requirements=LISTING&sellerId=.."
    static QString definitionPath(const QString& marketplaceId, const QString& sellerId);

private:
    // Drops the credential's access token and its expiry: the next attempt's
    // token gate renews it.
    void forgetAccessToken();
};
