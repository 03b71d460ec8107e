// definitions/2020-09-01, getDefinitionsProductType:
//   GET /definitions/2020-09-01/productTypes/{productType}?marketplaceIds=..[&sellerId=..]
//       [&requirements=LISTING|LISTING_PRODUCT_ONLY|LISTING_OFFER_ONLY]
//       [&requirementsEnforced=ENFORCED|NOT_ENFORCED][&productTypeVersion=..][&locale=..]
// Only the generic product type PRODUCT is known (404 for any other). The
// answer is a ProductTypeDefinition whose schema link points at a schema
// document served below. That document is a product-type JSON schema in the
// marketplace's vocabulary; its merchant_shipping_group "value" lists the
// seller's shipping templates as "enum" (ids) and "enumNames" (names) when
// the request names the seller (sellerId) and the marketplace has templates;
// otherwise the "value" has neither. marketplaceIds takes exactly one known
// marketplace (400 otherwise); a sellerId other than the seller of the access
// token answers 403.
//
//   GET /definitions-documents/{document}?X-Amz-Algorithm=..&X-Amz-Expires=300&X-Amz-Signature=..
// A pre-signed download address, as object storage hands them out: no
// marketplace token is asked for, and a request that carries one (or an
// Authorization header) is refused (400), as is a wrong signature (403), an
// address used after its 300 s (403) and an unknown document (404), each
// with an XML error body. These requests are recorded and can be faulted
// like the marketplace's.
#include "SandboxState.h"

#include <QCryptographicHash>

using namespace SandboxText;

namespace {

// Sets both the stored expiry and the X-Amz-Expires value in the link, so the address always
// states the lifetime that is enforced.
constexpr int kDocumentLifetimeSeconds = 300;
// Compared exactly, in upper case. The chosen value is echoed in the answer and in the schema's
// $comment; productSchema builds the same properties and required list for each of the three.
const QStringList kRequirements = {"LISTING", "LISTING_PRODUCT_ONLY", "LISTING_OFFER_ONLY"};
// The value is checked and echoed, and has no effect on the schema document.
const QStringList kRequirementsEnforced = {"ENFORCED", "NOT_ENFORCED"};

using Templates = QList<QPair<QString, QString>>;

// The fixture templates of the seller, per marketplace.
std::map<QString, Templates> fixtureTemplates() {
    // Shared by most marketplaces below; A1PA6795UKMFR9 uses the same id under a different name. A
    // marketplace without an entry in this map has no templates until setShippingTemplates adds
    // some.
    const QPair<QString, QString> migrated{QStringLiteral("legacy-template-id"), QStringLiteral("Migrated Template")};
    return {
        {QStringLiteral("ATVPDKIKX0DER"),
         {migrated,
          {QStringLiteral("4a7d1c2e-93b5-4f0e-8c61-2b9e5d3f7a10"), QStringLiteral("Prime Template")},
          {QStringLiteral("b58e0f3a-1c2d-4e6f-9a87-65c4d3b2a190"), QStringLiteral("Free Economy")}}},
        {QStringLiteral("A2EUQ1WTGCTBG2"), {migrated}},
        {QStringLiteral("A1F83G8C2ARO7P"),
         {migrated, {QStringLiteral("c31f9e7d-5a40-4b2c-8e16-0d9a7b6c5e42"), QStringLiteral("Royal Mail 48")}}},
        {QStringLiteral("A1PA6795UKMFR9"),
         {{QStringLiteral("legacy-template-id"), QStringLiteral("Standardvorlage")},
          {QStringLiteral("e82a4b6c-7d19-4f3e-a5b0-c1d2e3f4a5b6"), QStringLiteral("Versand nach Österreich")}}},
        {QStringLiteral("A13V1IB3VIYZZH"), {migrated}},
        {QStringLiteral("A1RKKUPIHCS9HS"), {migrated}},
        {QStringLiteral("APJ6JRA9NG5V4"), {migrated}},
    };
}

// Used when the request gives no locale or says DEFAULT. A marketplace that is not in the table
// falls back to en_US.
QString localeOf(const QString& marketplaceId) {
    static const std::map<QString, QString> locales{
        {"ATVPDKIKX0DER", "en_US"},  {"A2EUQ1WTGCTBG2", "en_CA"}, {"A1AM78C64UM0Y8", "es_MX"},
        {"A1F83G8C2ARO7P", "en_GB"}, {"A1PA6795UKMFR9", "de_DE"}, {"A13V1IB3VIYZZH", "fr_FR"},
        {"A1RKKUPIHCS9HS", "es_ES"}, {"APJ6JRA9NG5V4", "it_IT"},  {"A1805IZSGTT6HS", "nl_NL"},
        {"A39IBJ37TRP1C6", "en_AU"}, {"A1VC38T7YXB528", "ja_JP"}, {"A2Q3Y263D00KWC", "pt_BR"}};
    const auto found = locales.find(marketplaceId);
    return found == locales.end() ? QStringLiteral("en_US") : found->second;
}

// The property is hidden and not editable, and its default carries the marketplace id, so a form
// built from the schema can fill it in without asking the user.
QJsonObject marketplaceIdProperty(const QString& marketplaceId) {
    return {{"title", "Marketplace Id"},
            {"type", "string"},
            {"editable", false},
            {"hidden", true},
            {"default", marketplaceId}};
}

// One attribute of the schema: an array of objects holding `value`.
QJsonObject attribute(const QString& title, const QJsonObject& value, const QString& marketplaceId) {
    // Each item must hold "value", may hold "marketplace_id", and nothing else, because
    // additionalProperties is false. The item limits of 1 together with the marketplace_id
    // selector allow one value per marketplace.
    return {
        {"title", title},
        {"type", "array"},
        {"minItems", 1},
        {"minUniqueItems", 1},
        {"maxUniqueItems", 1},
        {"selectors", QJsonArray{"marketplace_id"}},
        {"items", QJsonObject{{"type", "object"},
                              {"required", QJsonArray{"value"}},
                              {"additionalProperties", false},
                              {"properties", QJsonObject{{"value", value},
                                                         {"marketplace_id", marketplaceIdProperty(marketplaceId)}}}}}};
}

// Builds the generated document for one marketplace. The templates passed in decide whether the
// shipping group is a free string or a choice from a list; the caller passes an empty list when
// the request named no seller.
QJsonObject productSchema(const QString& marketplaceId, const Templates& templates, const QString& requirements) {
    QJsonObject shippingValue{{"title", "Merchant Shipping Group"},
                              {"description",
                               "The ship configuration group for an offer. The ship configuration group is created "
                               "and managed by the seller through the ship setting UI."},
                              {"editable", true},
                              {"hidden", false},
                              {"type", "string"}};
    // The keys are left out when there are no templates, since an empty "enum" in JSON Schema
    // would accept no value at all.
    if (!templates.isEmpty()) {
        // The two arrays run in parallel: the name at position i belongs to the id at position i.
        // Both are filled in the same loop to keep them aligned.
        QJsonArray ids;
        QJsonArray names;
        for (const auto& t : templates) {
            ids.append(t.first);
            names.append(t.second);
        }
        shippingValue["enum"] = ids;
        shippingValue["enumNames"] = names;
    }
    const QJsonObject conditionValue{
        {"title", "Item Condition"},
        {"type", "string"},
        {"enum",
         QJsonArray{"new_new", "used_like_new", "used_very_good", "used_good", "used_acceptable",
                    "collectible_like_new", "collectible_very_good", "collectible_good", "collectible_acceptable"}}};
    // Equal minimum and maximum lengths make the value exactly 10 characters long.
    const QJsonObject asinValue{
        {"title", "Merchant Suggested ASIN"}, {"type", "string"}, {"minLength", 10}, {"maxLength", 10}};
    // merchant_shipping_group is a property but not in the required list, so a listing without a
    // shipping template still fits this schema.
    return {
        {"$schema", "https://schemas.amazon.com/selling-partners/definitions/product-types/meta-schema/v1"},
        {"$id", "https://schemas.amazon.com/selling-partners/definitions/product-types/schema/v1/PRODUCT"},
        {"$comment", QStringLiteral("Amazon product type definition for PRODUCT product type (%1)").arg(requirements)},
        {"type", "object"},
        {"required", QJsonArray{"condition_type", "merchant_suggested_asin"}},
        {"properties",
         QJsonObject{{"condition_type", attribute("Item Condition", conditionValue, marketplaceId)},
                     {"merchant_suggested_asin", attribute("Merchant Suggested ASIN", asinValue, marketplaceId)},
                     {"merchant_shipping_group", attribute("Merchant Shipping Group", shippingValue, marketplaceId)}}}};
}

}  // namespace

// State behind the definitions and their downloads. The route handlers run on server threads while
// tests call the setters, so all access to these maps goes through the State's mutex.
struct Sandbox::State::ProductTypeData {
    // Starts from the fixtures; setShippingTemplates then replaces the list of one marketplace at
    // a time.
    std::map<QString, Templates> templates = fixtureTemplates();
    // Holds whole schema documents by marketplace id. When one is present it is served instead of
    // the generated schema, whatever seller or requirements the request names.
    std::map<QString, QJsonObject> schemaOverrides;
    // A snapshot taken when the link is issued. Later changes to templates or overrides do not
    // alter a document that already has an address.
    struct Document {
        QByteArray body;
        QString signature;
        QDateTime expiry;
    };
    // Expired entries stay in the map, which is why an old link answers 403 for its expiry and not
    // 404 as an unknown document.
    std::map<QString, Document> documents;  // by name
};

void Sandbox::State::installProductTypeService() {
    // Must run before any request or setter, since all of them dereference productTypes. Running
    // it again would start from the fixtures and drop issued documents and overrides.
    productTypes = std::make_shared<ProductTypeData>();

    serve("GET", R"(/definitions/2020-09-01/productTypes/([^/]+))",
          [this](const httplib::Request& req, httplib::Response& res) {
              auto invalid = [&](const QString& message) { answerError(res, 400, "InvalidInput", message); };
              // Returns nullopt for an absent parameter, so the value_or defaults below apply only
              // then; a parameter that is present but empty is kept as an empty string.
              auto value = [&](const char* key) -> std::optional<QString> {
                  const auto raw = rawQueryValue(req.target, QLatin1String(key));
                  if (!raw) return std::nullopt;
                  return decoded(*raw);
              };

              const QString productType = decoded(QByteArray::fromStdString(req.matches[1].str()));
              // Absent and empty are both reported as missing here, before the list is split and
              // counted.
              const auto marketplaceRaw = rawQueryValue(req.target, QStringLiteral("marketplaceIds"));
              if (!marketplaceRaw || marketplaceRaw->isEmpty())
                  return invalid("Missing required parameter marketplaceIds");
              const QStringList marketplaceIds = decodedList(*marketplaceRaw);
              // Naming two marketplaces is refused even when both are known, because the schema
              // and its templates belong to a single one.
              if (marketplaceIds.size() != 1) {
                  return invalid("The marketplaceIds parameter is limited to one marketplace identifier");
              }
              const QString marketplaceId = marketplaceIds.first();
              if (!sandboxKnowsMarketplace(marketplaceId)) {
                  return invalid(QStringLiteral("Invalid marketplace identifier: %1").arg(marketplaceId));
              }
              // Leaving the parameter out means LISTING, while "requirements=" gives an empty
              // string and is refused.
              const QString requirements = value("requirements").value_or(QStringLiteral("LISTING"));
              if (!kRequirements.contains(requirements)) {
                  return invalid(QStringLiteral("Invalid requirements: %1").arg(requirements));
              }
              const QString enforced = value("requirementsEnforced").value_or(QStringLiteral("ENFORCED"));
              if (!kRequirementsEnforced.contains(enforced)) {
                  return invalid(QStringLiteral("Invalid requirementsEnforced: %1").arg(enforced));
              }
              const std::optional<QString> sellerId = value("sellerId");
              // This check comes before the product type check, so a foreign sellerId gets 403
              // even for a product type that does not exist.
              if (sellerId && *sellerId != sellerOf(req)) {
                  return answerError(res, 403, "Unauthorized", "Access to requested resource is denied.");
              }
              // Comes last among the checks, so a bad parameter answers 400 even when the product
              // type is unknown. The comparison is exact: "product" is not found.
              if (productType != QLatin1String("PRODUCT")) {
                  return answerError(res, 404, "NotFound",
                                     QStringLiteral("Product type definition not found: %1").arg(productType));
              }
              // DEFAULT and an absent locale mean the same: the marketplace's own. Any other value
              // is echoed as given, and the schema texts stay the same.
              QString locale = value("locale").value_or(QStringLiteral("DEFAULT"));
              if (locale == QLatin1String("DEFAULT")) locale = localeOf(marketplaceId);

              // Declared outside the locked block because the checksum and the answer are built
              // from link and body after the mutex is released.
              QString name;
              QString link;
              QByteArray body;
              {
                  // One lock covers reading the templates, raising the serial and storing the
                  // document, so two simultaneous requests cannot end up with the same name.
                  std::lock_guard lock(mutex);
                  // An override is served as the test gave it, without templates being added to
                  // it.
                  const auto over = productTypes->schemaOverrides.find(marketplaceId);
                  if (over != productTypes->schemaOverrides.end()) {
                      body = QJsonDocument(over->second).toJson(QJsonDocument::Compact);
                  } else {
                      // Uses find() because operator[] would insert an empty list for a
                      // marketplace that has none.
                      const auto known = productTypes->templates.find(marketplaceId);
                      // Seller-specific values (the templates) only for a named seller.
                      const Templates templates =
                          (sellerId && known != productTypes->templates.end()) ? known->second : Templates{};
                      body = QJsonDocument(productSchema(marketplaceId, templates, requirements))
                                 .toJson(QJsonDocument::Compact);
                  }
                  // The number gives every request a document of its own, with its own expiry.
                  // With a serial of 7 the name is PRODUCT-ATVPDKIKX0DER-7.json.
                  ++serial;
                  name = QStringLiteral("PRODUCT-%1-%2.json").arg(marketplaceId, QString::number(serial));
                  // Hashing the name together with the body makes the signature differ between
                  // documents with equal content. The result is 64 hex digits, which need no
                  // escaping in a URL. The download handler compares against the stored copy and
                  // does not compute it again.
                  const QString signature = QString::fromLatin1(
                      QCryptographicHash::hash(name.toUtf8() + body, QCryptographicHash::Sha256).toHex());
                  // Taken once, so that the X-Amz-Date in the link and the stored expiry start
                  // from the same instant. A link issued at 12:00:00 expires at 12:05:00.
                  const QDateTime now = Clock::instance().now();
                  productTypes->documents[name] = {body, signature, now.addSecs(kDocumentLifetimeSeconds)};
                  // The arg() call binds to the last literal alone, so it fills in the 300 without
                  // touching any percent sign in the address before it.
                  link = baseUrl() + QStringLiteral("/definitions-documents/") + name +
                         QStringLiteral("?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Date=") +
                         QLocale::c().toString(now.toUTC(), QStringLiteral("yyyyMMdd'T'HHmmss'Z'")) +
                         QStringLiteral("&X-Amz-Expires=%1&X-Amz-SignedHeaders=host&X-Amz-Signature=")
                             .arg(kDocumentLifetimeSeconds) +
                         signature;
              }
              // Computed over the same bytes the download returns, so a client can compare it with
              // what it received. Changing the JSON format for only one of the two would break
              // that match.
              const QString checksum =
                  QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Md5).toBase64());
              // The property groups are fixed text and are not derived from the schema, so an
              // attribute added to productSchema has to be added to a group here as well.
              answerJson(
                  res, 200,
                  {{"schema",
                    QJsonObject{{"link", QJsonObject{{"resource", link}, {"verb", "GET"}}}, {"checksum", checksum}}},
                   {"requirements", requirements},
                   {"requirementsEnforced", enforced},
                   {"propertyGroups",
                    QJsonObject{
                        {"offer",
                         QJsonObject{{"title", "Offer"},
                                     {"description", "Information about the offer"},
                                     {"propertyNames", QJsonArray{"condition_type", "merchant_shipping_group"}}}},
                        {"product_identity", QJsonObject{{"title", "Product Identity"},
                                                         {"propertyNames", QJsonArray{"merchant_suggested_asin"}}}}}},
                   {"locale", locale},
                   {"marketplaceIds", QJsonArray{marketplaceId}},
                   {"productType", productType},
                   {"displayName", "Product"},
                   {"productTypeVersion",
                    QJsonObject{{"version", "U8Xq2Lm0Pd4s="}, {"latest", true}, {"releaseCandidate", false}}}});
          });

    // The documents are not a marketplace surface: recorded and faulted here,
    // without the token checks.
    server.Get(R"(/definitions-documents/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
        // This route is registered directly on the server and not through serve(), so it has to
        // build its own record. The request side is filled in first and the status once the answer
        // is known.
        SandboxRequest record;
        record.method = fromStd(req.method);
        record.path = fromStd(req.path);
        const auto mark = req.target.find('?');
        // Everything after the first "?" is kept undecoded; without a query rawQuery stays empty.
        if (mark != std::string::npos) record.rawQuery = fromStd(req.target.substr(mark + 1));
        // Each header is appended as its own pair, so a header sent twice appears twice in the
        // record.
        for (const auto& [headerName, headerValue] : req.headers) {
            record.headers.append({QByteArray::fromStdString(headerName), QByteArray::fromStdString(headerValue)});
        }

        // The three variables exist because applyFault takes them as arguments; what it writes
        // into them is not used afterwards.
        bool repeatToken = false;  // documents are not paged
        bool dropAnswer = false;   // nor cut short
        std::function<QByteArray(const QByteArray&)> reshape;  // nor read by a model
        // A true result means the fault has decided the response, so the normal checks are
        // skipped. The request is still recorded below.
        if (!applyFault(req, res, repeatToken, dropAnswer, reshape)) {
            const QString name = decoded(QByteArray::fromStdString(req.matches[1].str()));
            // A missing signature becomes an empty string, which cannot equal the stored 64
            // digits, and so ends as a mismatch.
            const QString signature =
                decoded(rawQueryValue(req.target, QStringLiteral("X-Amz-Signature")).value_or(QByteArray()));
            // The document is copied under the lock and used after it, so no reference into the
            // map outlives the lock. Copying is cheap because QByteArray shares its data.
            std::optional<ProductTypeData::Document> document;
            {
                std::lock_guard lock(mutex);
                const auto found = productTypes->documents.find(name);
                if (found != productTypes->documents.end()) document = found->second;
            }
            // The order decides which error wins: an extra credential first, then an unknown
            // document, a wrong signature and last the expiry. A request with an access token gets
            // 400 even when its link has also expired.
            if (req.has_header("x-amz-access-token") || req.has_header("Authorization")) {
                answerStorageError(res, 400, "InvalidArgument", "Only one auth mechanism allowed");
            } else if (!document) {
                answerStorageError(res, 404, "NoSuchKey", "The specified key does not exist.");
            } else if (signature != document->signature) {
                answerStorageError(res, 403, "SignatureDoesNotMatch",
                                   "The request signature we calculated does not match the signature you provided.");
            } else if (document->expiry <= Clock::instance().now()) {
                // The comparison includes the exact moment: a link issued at 12:00:00 works at
                // 12:04:59 and is refused at 12:05:00.
                answerStorageError(res, 403, "AccessDenied", "Request has expired");
            } else {
                res.status = 200;
                res.set_content(document->body.toStdString(), "application/json");
            }
        }
        // Read after either the fault or the checks have set it. The record is appended last, so a
        // request appears in records only once its answer has been decided.
        record.status = res.status;
        std::lock_guard lock(mutex);
        records.append(record);
    });
}

// Replaces the marketplace's whole list and does not add to it. An empty list makes later schemas
// omit "enum" and "enumNames". The change shows in definitions requested afterwards, while links
// already issued keep their content.
void Sandbox::setShippingTemplates(const QString& marketplaceId, const QList<QPair<QString, QString>>& templates) {
    std::lock_guard lock(d->mutex);
    d->productTypes->templates[marketplaceId] = templates;
}

// Sets the document that takes the place of the generated schema for one marketplace, from the
// next definition request on.
void Sandbox::setProductTypeSchema(const QString& marketplaceId, const QJsonObject& document) {
    std::lock_guard lock(d->mutex);
    // An empty object is the signal to return to the generated schema, so an empty document cannot
    // itself be served as an override. Erasing a marketplace that has no override does nothing.
    if (document.isEmpty()) {
        d->productTypes->schemaOverrides.erase(marketplaceId);
    } else {
        d->productTypes->schemaOverrides[marketplaceId] = document;
    }
}
