#pragma once
// The models of the marketplace's order search (orders/2026-01-01): one page
// of orders, each with its lines. Property names are the reply's JSON keys.
// Every key is optional except `orders` and `orderItems`: a page without
// either does not read.
#include "spapi/Pagination.h"
#include "spapi/SPAPIResponse.h"
#include "spapi/json/JsonModel.h"

#include <QList>
#include <QString>

#include <optional>

// An amount of money; the marketplace sends `amount` as a decimal text.
struct Pricev26 : JsonModel<Pricev26> {
    std::optional<QString> currencyCode;
    std::optional<JsonDecimal> amount;
    static auto fields() {
        return std::tuple{opt("currencyCode", &Pricev26::currencyCode), opt("amount", &Pricev26::amount)};
    }
};

struct ProductPricev26 : JsonModel<ProductPricev26> {
    std::optional<Pricev26> unitPrice;  // the price of one unit
    static auto fields() { return std::tuple{opt("unitPrice", &ProductPricev26::unitPrice)}; }
};

struct Productv26 : JsonModel<Productv26> {
    std::optional<QString> asin;
    std::optional<QString> sellerSku;
    std::optional<QString> title;
    std::optional<ProductPricev26> price;
    static auto fields() {
        return std::tuple{opt("asin", &Productv26::asin), opt("sellerSku", &Productv26::sellerSku),
                          opt("title", &Productv26::title), opt("price", &Productv26::price)};
    }
};

// One order line.
struct OrderItem2026 : JsonModel<OrderItem2026> {
    std::optional<QString> orderItemId;  // unique: the pick list keys its rows by it
    std::optional<qint64> quantityOrdered;
    std::optional<Productv26> product;
    static auto fields() {
        return std::tuple{opt("orderItemId", &OrderItem2026::orderItemId),
                          opt("quantityOrdered", &OrderItem2026::quantityOrdered),
                          opt("product", &OrderItem2026::product)};
    }
};

struct salesChannel : JsonModel<salesChannel> {
    std::optional<QString> marketplaceId;
    std::optional<QString> marketplaceName;
    std::optional<QString> channelName;
    static auto fields() {
        return std::tuple{opt("marketplaceId", &salesChannel::marketplaceId),
                          opt("marketplaceName", &salesChannel::marketplaceName),
                          opt("channelName", &salesChannel::channelName)};
    }
};

struct Order2026 : JsonModel<Order2026> {
    std::optional<QString> orderId;
    std::optional<QString> createdTime;  // ISO 8601, UTC
    std::optional<QString> lastUpdatedTime;
    std::optional<salesChannel> salesChannel_;
    QList<OrderItem2026> orderItems;
    static auto fields() {
        return std::tuple{opt("orderId", &Order2026::orderId), opt("createdTime", &Order2026::createdTime),
                          opt("lastUpdatedTime", &Order2026::lastUpdatedTime),
                          opt("salesChannel", &Order2026::salesChannel_), req("orderItems", &Order2026::orderItems)};
    }
};

// One page of the search. `error` is set by the client: empty on success.
struct searchOrdersRespose : SPAPIResponse, JsonModel<searchOrdersRespose> {
    QList<Order2026> orders;
    std::optional<Pagination> pagination;

    // pagination.nextToken, or "" on the last page.
    QString nextToken() const { return pagination && pagination->nextToken ? *pagination->nextToken : QString(); }

    static auto fields() {
        return std::tuple{req("orders", &searchOrdersRespose::orders),
                          opt("pagination", &searchOrdersRespose::pagination),
                          opt("error", &searchOrdersRespose::error)};
    }
};
