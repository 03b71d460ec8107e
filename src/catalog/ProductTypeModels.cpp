/*
 * Reads two JSON documents into models: the product type definition, of which only the schema link
 * is kept, and the schema itself, of which only the shipping templates are kept. ProductTypeAPI
 * follows the link from the first to obtain the second. A missing part leaves an optional member
 * unset, while a malformed template list makes the schema reader return nothing.
 */
#include "catalog/ProductTypeModels.h"

#include "platform/Log.h"
#include "spapi/json/JsonWalk.h"

#include <QJsonArray>
#include <QJsonDocument>

ProductTypeDefinition ProductTypeDefinition::initFromDictionary(const QJsonObject& reply) {
    ProductTypeDefinition definition;
    const auto schema = JsonWalk::object(reply, "schema");
    if (!schema) return definition;
    // The schema is set even when it has no link, so a reader must test both levels before using
    // the resource.
    definition.schema = SchemaLink{};
    if (const auto link = JsonWalk::object(*schema, "link")) {
        definition.schema->link = URLlink{JsonWalk::string(*link, "resource").value_or(QString())};
    }
    return definition;
}

std::optional<ProductTypeDefinition> ProductTypeDefinition::fromJson(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) return std::nullopt;
    Log::write(QString::fromUtf8(document.toJson(QJsonDocument::Compact)));
    return initFromDictionary(document.object());
}

std::optional<ProductTypeSchema> ProductTypeSchema::initFromDictionary(const QJsonObject& document) {
    std::optional<QJsonObject> step = document;
    for (const char* key : {"properties", "merchant_shipping_group", "items", "properties"}) {
        step = JsonWalk::object(*step, key);
        // A break in the path is no error: it gives an empty schema, for which shippingTemplates
        // returns nothing.
        if (!step) return ProductTypeSchema{};
    }

    ShippingTemplates templates;
    if (const auto value = JsonWalk::object(*step, "value")) {
        if (const auto names = JsonWalk::array(*value, "enumNames")) {
            const QJsonArray ids = JsonWalk::array(*value, "enum").value_or(QJsonArray());
            // Ids and names pair up by position, so each name needs an id. Three ids with two
            // names give two pairs and the third id is ignored; one id with two names rejects the
            // whole schema.
            if (ids.size() < names->size()) return std::nullopt;
            for (qsizetype i = 0; i < names->size(); ++i) {
                const QJsonValue id = ids.at(i);
                const QJsonValue name = names->at(i);
                // One entry that is not text rejects the schema as a whole, so a partial list
                // never reaches the cache.
                if (!id.isString() || !name.isString()) return std::nullopt;
                templates.insert(id.toString(), name.toString());
            }
        }
    }

    // The chain, built from its end.
    ProductTypeSchemaItemsProperties itemsProperties{ProductTypeSchemaItemsPropertiesValue{std::move(templates)}};
    ProductTypeSchemaItems items{std::move(itemsProperties)};
    ProductTypeSchemaProperty shippingGroup{std::move(items)};
    ProductTypeSchemaProperties properties{std::move(shippingGroup)};
    return ProductTypeSchema{std::move(properties)};
}

std::optional<ShippingTemplates> ProductTypeSchema::shippingTemplates() const {
    // The order follows the nesting, since a level may be looked into only once the one above it
    // is known to be set.
    if (!properties || !properties->merchant_shipping_group || !properties->merchant_shipping_group->items ||
        !properties->merchant_shipping_group->items->properties ||
        !properties->merchant_shipping_group->items->properties->value) {
        return std::nullopt;
    }
    return properties->merchant_shipping_group->items->properties->value->shippingTemplates;
}
