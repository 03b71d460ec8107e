/*
 * Turns the parsed JSON of one catalog item into an Item and derives display values from it.
 * initFromDictionary() hands each part's value to its own parse method; each of these fills a
 * field of its own, so none depends on another having run. Apart from the plain asin text, the
 * parts are narrowed to one entry by marketplaceEntry(), and small helpers turn missing or wrongly
 * typed members into null texts, zeros or empty objects instead of failing. The getters read only
 * the filled fields and allow for parts left at std::nullopt.
 */
#include "catalog/Item.h"

#include "spapi/json/JsonWalk.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

// The marketplace entry of one part: the first element of a list, or a
// value that is not a list taken as the entry itself. Absent for an empty
// list and for a missing value.
std::optional<QJsonValue> marketplaceEntry(const QJsonValue& value) { return JsonWalk::firstOfListOrSingle(value); }

bool isEmptyList(const QJsonValue& value) { return value.isArray() && value.toArray().isEmpty(); }

// A lookup gives Undefined for a missing key and Null for an explicit null; both count as absent.
bool isAbsent(const QJsonValue& value) { return value.isUndefined() || value.isNull(); }

// Lets callers look up keys without a check of their own: anything but an object becomes an empty
// one, in which every lookup is Undefined.
QJsonObject asObject(const std::optional<QJsonValue>& value) {
    return value && value->isObject() ? value->toObject() : QJsonObject();
}

// A text as the reply gives it; null when missing or not a text.
QString text(const QJsonObject& object, const char* key) {
    return JsonWalk::string(object, QLatin1StringView(key)).value_or(QString());
}

// A number, or a text that holds one (C locale); absent otherwise.
std::optional<double> numberOf(const QJsonValue& value) {
    if (const std::optional<double> number = JsonWalk::number(value)) return number;
    if (!value.isString()) return std::nullopt;
    bool ok = false;
    // The C locale fixes '.' as the decimal point whatever the system's settings, and blanks
    // around the number are dropped, so " 12.5 " gives 12.5.
    const double parsed = QLocale::c().toDouble(value.toString().trimmed(), &ok);
    return ok ? std::optional<double>(parsed) : std::nullopt;
}

// A number's integer part within the 32-bit range; 0 when missing.
qint32 integerValue(const QJsonValue& value) {
    const std::optional<double> number = numberOf(value);
    // NaN would fail both range tests below and reach the cast, so values that are not finite are
    // turned away here.
    if (!number || !std::isfinite(*number)) return 0;
    const double whole = std::trunc(*number);
    // Casting a double outside the integer's range is undefined behaviour, hence the clamping
    // first: 3000000000 becomes 2147483647, while 12.9 simply becomes 12.
    if (whole <= double(std::numeric_limits<qint32>::min())) return std::numeric_limits<qint32>::min();
    if (whole >= double(std::numeric_limits<qint32>::max())) return std::numeric_limits<qint32>::max();
    return qint32(whole);
}

// Gives a result for any input: a missing or misshapen member becomes 0 with a null unit.
ValueWithUnit valueWithUnit(const QJsonValue& member) {
    const QJsonObject object = member.isObject() ? member.toObject() : QJsonObject();
    ValueWithUnit out;
    out.value = float(numberOf(object.value(QLatin1StringView("value"))).value_or(0.0));
    out.unit = text(object, "unit");
    return out;
}

// If the reply has the part, all four members are set, those it lacks as 0 with a null unit. If it
// does not, all four stay std::nullopt, which is how sizeMember() and hasPositiveSize() recognise
// a missing part.
ItemDimension dimensionPart(const QJsonObject& entry, const char* key) {
    ItemDimension part;
    const std::optional<QJsonObject> object = JsonWalk::object(entry, QLatin1StringView(key));
    if (!object) return part;
    part.height = valueWithUnit(object->value(QLatin1StringView("height")));
    part.width = valueWithUnit(object->value(QLatin1StringView("width")));
    part.length = valueWithUnit(object->value(QLatin1StringView("length")));
    part.weight = valueWithUnit(object->value(QLatin1StringView("weight")));
    return part;
}

// The "value" of an attribute: of its first element when it is a list (an
// empty list gives nothing), else of the attribute itself.
QString attributeValue(const QJsonObject& attributes, const char* name) {
    const QJsonValue attribute = attributes.value(QLatin1StringView(name));
    if (isAbsent(attribute)) return QString();
    QJsonValue holder = attribute;
    if (attribute.isArray()) {
        const QJsonArray list = attribute.toArray();
        if (list.isEmpty()) return QString();
        holder = list.first();
    }
    // A holder that is not an object converts to an empty one, so the result is then a null text.
    return text(holder.toObject(), "value");
}

// False for a part the reply lacked. One side above 0 is enough: height 0, width 0 and length 4
// count as a size. Weight plays no role.
bool hasPositiveSize(const ItemDimension& part) {
    if (!part.height || !part.length || !part.width) return false;
    return part.height->value > 0 || part.width->value > 0 || part.length->value > 0;
}

}  // namespace

Item Item::initFromDictionary(const QJsonValue& value) {
    Item item;
    // Leaving here keeps ProductType null, whereas any real object gets at least an empty text
    // from parseProductTypes().
    if (!value.isObject()) return item;
    const QJsonObject object = value.toObject();
    item.parseImages(object.value(QLatin1StringView("images")));
    item.parseDimensions(object.value(QLatin1StringView("dimensions")));
    item.parseSaleRanks(object.value(QLatin1StringView("salesRanks")));
    item.parseSummaries(object.value(QLatin1StringView("summaries")));
    item.parseIdentifiers(object.value(QLatin1StringView("identifiers")));
    item.parseRelationships(object.value(QLatin1StringView("relationships")));
    item.parseAttributes(object.value(QLatin1StringView("attributes")));
    item.parseProductTypes(object.value(QLatin1StringView("productTypes")));
    item.parseOthers(object);
    return item;
}

void Item::parseImages(const QJsonValue& value) {
    if (isAbsent(value)) return;
    const std::optional<QJsonValue> entry = marketplaceEntry(value);
    if (!entry) return;
    ItemImagesByMarketplace set;
    for (const QJsonValue& element : JsonWalk::listOrSingle(asObject(entry), QLatin1StringView("images"))) {
        const QJsonObject image = element.toObject();
        // An element that is not an object still adds an image, with both of its texts null.
        set.images.append(ItemImage{text(image, "variant"), text(image, "link")});
    }
    images = std::move(set);
}

void Item::parseDimensions(const QJsonValue& value) {
    if (isAbsent(value)) return;
    const std::optional<QJsonValue> entry = marketplaceEntry(value);
    if (!entry) return;
    const QJsonObject object = asObject(entry);
    dimension = ItemDimensionsByMarketplace{dimensionPart(object, "item"), dimensionPart(object, "package")};
}

void Item::parseSaleRanks(const QJsonValue& value) {
    if (isAbsent(value)) return;
    const std::optional<QJsonValue> entry = marketplaceEntry(value);
    if (!entry) return;
    const std::optional<QJsonValue> rank =
        JsonWalk::firstOfListOrSingle(asObject(entry), QLatin1StringView("displayGroupRanks"));
    // Without a rank salesRanks stays std::nullopt, so SalesRank() gives 0 and ProductGroup()
    // falls back to the attributes.
    if (!rank) return;
    const QJsonObject object = rank->toObject();
    ItemSalesRanksByMarketplace ranks;
    ranks.displayGroupRanks =
        ItemDisplayGroupSalesRank{text(object, "title"), integerValue(object.value(QLatin1StringView("rank")))};
    salesRanks = std::move(ranks);
}

void Item::parseSummaries(const QJsonValue& value) {
    if (isAbsent(value)) return;
    const std::optional<QJsonValue> entry = marketplaceEntry(value);
    if (!entry) return;
    const QJsonObject object = asObject(entry);
    // Folds an explicit null into Undefined, so that the summary has a single state for a missing
    // value. Other values keep their JSON type; the getters convert them to text.
    auto take = [&](const char* key) {
        const QJsonValue v = object.value(QLatin1StringView(key));
        return v.isNull() ? QJsonValue(QJsonValue::Undefined) : v;
    };
    ItemSummaryByMarketplace summary;
    summary.color = take("color");
    summary.itemName = take("itemName");
    summary.manufacturer = take("manufacturer");
    summary.modelNumber = take("modelNumber");
    summary.packageQuantity = take("packageQuantity");
    summary.partNumber = take("partNumber");
    summary.size = take("size");
    summary.websiteDisplayGroup = take("websiteDisplayGroup");
    summaries = std::move(summary);
}

void Item::parseIdentifiers(const QJsonValue& value) {
    // Only an empty list leaves the field at std::nullopt. A missing value goes on as an empty
    // object, so `identifiers` ends up set all the same.
    if (isEmptyList(value)) return;
    const std::optional<QJsonValue> entry = marketplaceEntry(value);
    QList<ItemIdentifier> list;
    for (const QJsonValue& element : JsonWalk::listOrSingle(asObject(entry), QLatin1StringView("identifiers"))) {
        const QJsonObject identifier = element.toObject();
        list.append(ItemIdentifier{text(identifier, "identifier"), text(identifier, "identifierType")});
    }
    identifiers = std::move(list);
}

void Item::parseRelationships(const QJsonValue& value) {
    if (isEmptyList(value)) return;
    const std::optional<QJsonValue> entry = marketplaceEntry(value);
    QList<ItemRelationship> list;
    const QJsonValue inner = asObject(entry).value(QLatin1StringView("relationships"));
    // Collects the parents that are texts and skips the rest; order and duplicates are kept.
    auto parentsOf = [](const QJsonObject& element, QList<QString>& into) {
        for (const QJsonValue& parent : JsonWalk::listOrSingle(element, QLatin1StringView("parentAsins"))) {
            if (parent.isString()) into.append(parent.toString());
        }
    };
    // All elements of a list share one relationship: two elements with parents [A] and [B, C] give
    // a single entry holding A, B, C. An empty list still adds one entry, without parents.
    if (inner.isArray()) {
        ItemRelationship relationship;
        for (const QJsonValue& element : inner.toArray()) parentsOf(element.toObject(), relationship.parentAsins);
        list.append(relationship);
    } else if (inner.isObject()) {
        const QJsonObject element = inner.toObject();
        // A lone object adds an entry only when it carries parentAsins, so here `relationships`
        // can be set and yet empty.
        if (!isAbsent(element.value(QLatin1StringView("parentAsins")))) {
            ItemRelationship relationship;
            parentsOf(element, relationship.parentAsins);
            list.append(relationship);
        }
    }
    relationships = std::move(list);
}

void Item::parseAttributes(const QJsonValue& value) {
    if (isEmptyList(value)) return;
    // Missing attributes read as an empty object, which sets the field with both texts null.
    const QJsonObject object = asObject(marketplaceEntry(value));
    attributes = ItemAttributes{attributeValue(object, "item_type_name"), attributeValue(object, "binding")};
}

void Item::parseProductTypes(const QJsonValue& value) {
    // Assigned before the early return, so that an item without a product type reads as empty text
    // rather than null.
    ProductType = QStringLiteral("");
    const std::optional<QJsonValue> entry = marketplaceEntry(value);
    if (!entry) return;
    const QString type = text(asObject(entry), "productType");
    ProductType = type.isNull() ? QStringLiteral("") : type;
}

void Item::parseOthers(const QJsonObject& object) {
    // Anything but a text leaves asin as it was, which is null in a new item.
    if (const std::optional<QString> value = JsonWalk::string(object, QLatin1StringView("asin"))) asin = *value;
}

// ---------------------------------------------------------------- derived values

QString Item::Name() const {
    if (!summaries) return QString();
    return summaries->itemName.toString();
}

QString Item::ImageURL() const {
    if (!images) return QString();
    for (const ItemImage& image : images->images) {
        // Any variant containing "MAIN" in capitals matches. The first one in reply order decides,
        // even if its link is null.
        if (image.variant.contains(QLatin1StringView("MAIN"), Qt::CaseSensitive)) return image.link;
    }
    return QString();
}

QString Item::Binding() const { return attributes ? attributes->binding : QString(); }

QString Item::Publisher() const { return summaries ? summaries->manufacturer.toString() : QString(); }

// No parse method reads an author, so this is null for every item.
QString Item::Author() const { return QString(); }

QString Item::ProductGroup() const {
    // The title of the rank takes precedence whenever a rank was read; item_type_name serves only
    // items without one.
    if (salesRanks && salesRanks->displayGroupRanks) return salesRanks->displayGroupRanks->title;
    return attributes ? attributes->item_type_name : QString();
}

qint32 Item::SalesRank() const {
    if (!salesRanks || !salesRanks->displayGroupRanks) return 0;
    return salesRanks->displayGroupRanks->rank;
}

// The pointer to member lets one method serve all four measures. The choice rests on whether the
// package's member is set, not on its value, so a package value of 0 still comes before the
// item's.
std::optional<ValueWithUnit> Item::sizeMember(std::optional<ValueWithUnit> ItemDimension::*member) const {
    if (!dimension) return std::nullopt;
    if (dimension->package.*member) return dimension->package.*member;
    return dimension->item.*member;
}

std::optional<ValueWithUnit> Item::Weight() const { return sizeMember(&ItemDimension::weight); }
std::optional<ValueWithUnit> Item::Height() const { return sizeMember(&ItemDimension::height); }
std::optional<ValueWithUnit> Item::Length() const { return sizeMember(&ItemDimension::length); }
std::optional<ValueWithUnit> Item::Width() const { return sizeMember(&ItemDimension::width); }

// The type must match in letter case too; with several identifiers of one type the first is
// returned.
QString Item::identifierOfType(const QString& type) const {
    if (!identifiers) return QString();
    for (const ItemIdentifier& identifier : *identifiers) {
        if (identifier.identifierType == type) return identifier.identifier;
    }
    return QString();
}

QString Item::ISBN() const { return identifierOfType(QStringLiteral("ISBN")); }
QString Item::EAN() const { return identifierOfType(QStringLiteral("EAN")); }
QString Item::UPC() const { return identifierOfType(QStringLiteral("UPC")); }

bool Item::containID(const QString& code) const {
    if (!identifiers) return false;
    for (const ItemIdentifier& identifier : *identifiers) {
        // An identifier the reply left out is a null text, which would compare equal to an empty
        // `code`.
        if (identifier.identifier.isEmpty()) continue;
        if (identifier.identifier.compare(code, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

bool Item::isMissingDimension() const {
    if (!dimension) return true;
    if (hasPositiveSize(dimension->package)) return false;
    if (hasPositiveSize(dimension->item)) return false;
    return true;
}
