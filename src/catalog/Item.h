#pragma once
// One product of the marketplace catalog (catalog/2022-04-01), read by hand
// from the parsed JSON of one item.
//
// Each part of the reply is a list with one entry per marketplace; the reader
// takes the first entry of each whatever its marketplace, since the catalog
// client always asks for exactly one marketplace. Texts that the reply does
// not carry stay null (QString::isNull); parts stay std::nullopt.
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

struct ValueWithUnit {
    float value = 0;
    QString unit;  // as the reply names it; null when missing
    bool operator==(const ValueWithUnit&) const = default;
};

struct ItemDimension {
    std::optional<ValueWithUnit> length;
    std::optional<ValueWithUnit> width;
    std::optional<ValueWithUnit> height;
    std::optional<ValueWithUnit> weight;
};

struct ItemDimensionsByMarketplace {
    ItemDimension item;
    ItemDimension package;
};

struct ItemAttributes {
    QString item_type_name;
    QString binding;
};

// The summary values, each as the reply gives it (undefined when missing).
struct ItemSummaryByMarketplace {
    QJsonValue color{QJsonValue::Undefined};
    QJsonValue itemName{QJsonValue::Undefined};
    QJsonValue manufacturer{QJsonValue::Undefined};
    QJsonValue modelNumber{QJsonValue::Undefined};
    QJsonValue packageQuantity{QJsonValue::Undefined};
    QJsonValue partNumber{QJsonValue::Undefined};
    QJsonValue size{QJsonValue::Undefined};
    QJsonValue websiteDisplayGroup{QJsonValue::Undefined};
};

struct ItemDisplayGroupSalesRank {
    QString title;
    qint32 rank = 0;
};

struct ItemSalesRanksByMarketplace {
    // The first display-group rank only.
    std::optional<ItemDisplayGroupSalesRank> displayGroupRanks;
};

struct ItemImage {
    QString variant;
    QString link;
};

struct ItemImagesByMarketplace {
    QList<ItemImage> images;  // in reply order
};

struct ItemIdentifier {
    QString identifier;
    QString identifierType;
};

struct ItemRelationship {
    QList<QString> parentAsins;
};

class Item {
public:
    QString error;  // set only by the catalog client's connection test
    QString asin;
    std::optional<ItemAttributes> attributes;
    std::optional<ItemDimensionsByMarketplace> dimension;
    std::optional<QList<ItemIdentifier>> identifiers;
    std::optional<ItemImagesByMarketplace> images;
    std::optional<QList<ItemRelationship>> relationships;
    std::optional<ItemSalesRanksByMarketplace> salesRanks;
    std::optional<ItemSummaryByMarketplace> summaries;
    QString ProductType;

    // A new item read from the parsed JSON object of one item; an absent
    // object (undefined, null or not an object) leaves every field absent.
    // Never fails: a part of the wrong shape leaves its fields absent.
    static Item initFromDictionary(const QJsonValue& object);
    static Item initFromDictionary(const QJsonObject& object) { return initFromDictionary(QJsonValue(object)); }

    // ---- derived values, computed on every call
    QString Name() const;
    QString ImageURL() const;
    QString Binding() const;
    QString Publisher() const;
    QString Author() const;
    QString ProductGroup() const;
    qint32 SalesRank() const;
    // The package member when the reply had a package, else the item member.
    std::optional<ValueWithUnit> Weight() const;
    std::optional<ValueWithUnit> Height() const;
    std::optional<ValueWithUnit> Length() const;
    std::optional<ValueWithUnit> Width() const;
    QString ISBN() const;
    QString EAN() const;
    QString UPC() const;

    // Yes when any identifier equals `code`, letter case ignored.
    bool containID(const QString& code) const;
    // Yes unless the package, or else the item, has a height, width or
    // length above 0.
    bool isMissingDimension() const;

    // ---- the reading steps, each with the value of its key
    void parseImages(const QJsonValue& value);
    void parseDimensions(const QJsonValue& value);
    void parseSaleRanks(const QJsonValue& value);
    void parseSummaries(const QJsonValue& value);
    void parseIdentifiers(const QJsonValue& value);
    void parseRelationships(const QJsonValue& value);
    void parseAttributes(const QJsonValue& value);
    void parseProductTypes(const QJsonValue& value);
    void parseOthers(const QJsonObject& object);

private:
    std::optional<ValueWithUnit> sizeMember(std::optional<ValueWithUnit> ItemDimension::*member) const;
    QString identifierOfType(const QString& type) const;
};
