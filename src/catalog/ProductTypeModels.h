#pragma once
// The replies of the product-type definitions API that the shipping-template
// lookup reads: the definition (only its link to the schema document) and the
// schema document (only the seller's shipping templates). Both are read by
// hand-written walks, not by the JSON mapper: the schema is a JSON Schema
// document of the marketplace's own vocabulary, of which one chain matters.
#include "spapi/SPAPIResponse.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

// Template id -> template name.
using ShippingTemplates = QMap<QString, QString>;

struct URLlink {
    QString resource;  // the address of the document (a pre-signed download address)
};

struct SchemaLink {
    std::optional<URLlink> link;
};

struct ProductTypeDefinition : SPAPIResponse {
    std::optional<SchemaLink> schema;

    // "schema" makes a SchemaLink; its "link" a URLlink with "resource" (empty
    // when that is missing or not a text). Nothing else of the reply is read.
    static ProductTypeDefinition initFromDictionary(const QJsonObject& reply);
    // A 200 reply's body: the parsed object is written to the system log and
    // read as above; nothing when the body is not a JSON object.
    static std::optional<ProductTypeDefinition> fromJson(const QByteArray& body);
};

struct ProductTypeSchemaItemsPropertiesValue {
    ShippingTemplates shippingTemplates;
};

struct ProductTypeSchemaItemsProperties {
    std::optional<ProductTypeSchemaItemsPropertiesValue> value;
};

struct ProductTypeSchemaItems {
    std::optional<ProductTypeSchemaItemsProperties> properties;
};

struct ProductTypeSchemaProperty {
    std::optional<ProductTypeSchemaItems> items;
};

struct ProductTypeSchemaProperties {
    std::optional<ProductTypeSchemaProperty> merchant_shipping_group;
};

struct ProductTypeSchema {
    std::optional<ProductTypeSchemaProperties> properties;

    // The walk properties -> merchant_shipping_group -> items -> properties:
    // when a step is missing the schema has no properties. Otherwise the chain
    // is built down to `value`, whose templates pair enumNames[i] (the name)
    // with enum[i] (the id) for every index of an "enumNames" array (none when
    // "value" or its "enumNames" array is missing). Nothing at all when
    // "enum" has fewer entries than "enumNames" or an entry is not a text.
    static std::optional<ProductTypeSchema> initFromDictionary(const QJsonObject& document);

    // The templates of the whole chain; nothing when any link is missing.
    std::optional<ShippingTemplates> shippingTemplates() const;
};
