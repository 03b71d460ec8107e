// The marketplace's order search (orders/2026-01-01 searchOrders) over the
// seller's orders of sandbox/data/orders.json, for whichever seller the
// access token is for:
//
//   GET /orders/2026-01-01/orders?createdAfter=..&fulfilledBy=..&fulfillmentStatuses=..
//       &marketplaceIds=..&maxResultsPerPage=..&paginationToken=..
//
// createdAfter (ISO 8601) is required; fulfilledBy (MERCHANT, AMAZON) and
// fulfillmentStatuses (the FulfillmentStatus values) are comma-separated
// lists whose values must be known; marketplaceIds, when sent, narrows to
// those marketplaces (every fixture order is a US order unless it names
// another). Refusals are 400 with {"errors":[...]}. Orders come newest
// first; a page holds maxResultsPerPage orders (1 to 100, default 100) or
// the size set with setOrdersPageSize; a page that is not the last carries
// pagination.nextToken, a Base64 text that holds "+", "/" and "=".
//
// Each order carries the model's required keys (orderId, createdTime,
// lastUpdatedTime, salesChannel, orderItems; each item orderItemId,
// quantityOrdered, product with asin, title, sellerSku and its unit price,
// whose amount is a decimal text). createdTime is written with or without
// milliseconds as the fixture says.
#include "SandboxState.h"

#include <QLocale>

#include <algorithm>

using namespace SandboxText;

struct Sandbox::State::OrderBook {
    QList<QJsonObject> orders;    // fixture format
    QList<QJsonObject> tickets;   // the demo tickets, fixture format
    int pageSize = 0;
};

namespace {

const QStringList kFulfillmentStatuses = {"PENDING_AVAILABILITY", "PENDING", "UNSHIPPED", "PARTIALLY_SHIPPED",
                                          "SHIPPED", "CANCELLED", "UNFULFILLABLE"};
const QStringList kFulfilledBy = {"MERCHANT", "AMAZON"};
const QByteArray kOrderTokenPrefix = "orders:";

QJsonObject ordersFixture() {
    QFile file(Sandbox::dataFolder() + QStringLiteral("orders.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("sandbox: the orders fixture %s cannot be read", qPrintable(file.fileName()));
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

QList<QJsonObject> objectsOf(const QJsonArray& list) {
    QList<QJsonObject> objects;
    for (const QJsonValue& v : list) objects.append(v.toObject());
    return objects;
}

QDateTime orderTime(const QJsonObject& order, const QDateTime& now) {
    return now.addSecs(-qint64(order.value("ageHours").toDouble() * 3600.0));
}

QString isoTime(const QDateTime& time, bool milliseconds) {
    return QLocale::c().toString(time.toUTC(), milliseconds ? QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")
                                                           : QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// ISO 8601 with or without milliseconds, "Z" or an offset; invalid otherwise.
QDateTime readIso(const QString& text) {
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) time = QDateTime::fromString(text, Qt::ISODate);
    return time;
}

// The condition as a scan-list row writes it: "used_good" is "UsedGood", "new_new" is "New".
QString conditionName(const QString& conditionType) {
    const QStringList parts = conditionType.split(QLatin1Char('_'));
    QString name;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts[i].isEmpty() || (i > 0 && parts[i] == parts[0])) continue;
        name += parts[i].left(1).toUpper() + parts[i].mid(1);
    }
    return name;
}

}  // namespace

void Sandbox::State::installOrdersService() {
    orderBook = std::make_shared<OrderBook>();
    const QJsonObject fixture = ordersFixture();
    orderBook->orders = objectsOf(fixture.value("orders").toArray());
    orderBook->tickets = objectsOf(fixture.value("tickets").toArray());

    serve("GET", "/orders/2026-01-01/orders", [this](const httplib::Request& req, httplib::Response& res) {
        auto invalid = [&](const QString& message) { answerError(res, 400, "InvalidInput", message); };
        auto list = [&](const char* key) -> std::optional<QStringList> {
            const auto raw = rawQueryValue(req.target, QLatin1String(key));
            if (!raw) return std::nullopt;
            return decodedList(*raw);
        };
        auto single = [&](const char* key) -> std::optional<QString> {
            const auto raw = rawQueryValue(req.target, QLatin1String(key));
            if (!raw) return std::nullopt;
            return decoded(*raw);
        };

        const QString createdAfterText = single("createdAfter").value_or(QString());
        if (createdAfterText.isEmpty()) return invalid("Missing required parameter: createdAfter");
        const QDateTime createdAfter = readIso(createdAfterText);
        if (!createdAfter.isValid()) return invalid(QStringLiteral("Invalid createdAfter: %1").arg(createdAfterText));

        const QStringList statuses = list("fulfillmentStatuses").value_or(QStringList());
        for (const QString& status : statuses) {
            if (!kFulfillmentStatuses.contains(status)) {
                return invalid(QStringLiteral("Invalid fulfillmentStatuses value: %1").arg(status));
            }
        }
        const QStringList fulfilledBy = list("fulfilledBy").value_or(QStringList());
        for (const QString& by : fulfilledBy) {
            if (!kFulfilledBy.contains(by)) return invalid(QStringLiteral("Invalid fulfilledBy value: %1").arg(by));
        }
        const QStringList marketplaces = list("marketplaceIds").value_or(QStringList());
        for (const QString& id : marketplaces) {
            if (!sandboxKnowsMarketplace(id)) {
                return invalid(QStringLiteral("Invalid marketplace identifier: %1").arg(id));
            }
        }
        int perPage = 100;
        if (const auto max = single("maxResultsPerPage")) {
            bool ok = false;
            perPage = max->toInt(&ok);
            if (!ok || perPage < 1 || perPage > 100) return invalid("maxResultsPerPage must be between 1 and 100");
        }
        int offset = 0;
        if (const auto token = single("paginationToken"); token && !token->isEmpty()) {
            const auto at = pageOffset(kOrderTokenPrefix, *token);
            if (!at) return invalid("Invalid paginationToken");
            offset = *at;
        }

        QList<QJsonObject> orders;
        int fixedPageSize = 0;
        {
            std::lock_guard lock(mutex);
            orders = orderBook->orders;
            fixedPageSize = orderBook->pageSize;
        }
        if (fixedPageSize > 0) perPage = fixedPageSize;
        const QDateTime now = Clock::instance().now();
        const QList<QJsonObject> knownListings = listingsCopy();

        QList<QJsonObject> found;
        for (const QJsonObject& order : orders) {
            const QString status = text(order, "fulfillmentStatus");
            const QString by = order.contains("fulfilledBy") ? text(order, "fulfilledBy") : QStringLiteral("MERCHANT");
            const QString marketplace =
                order.contains("marketplaceId") ? text(order, "marketplaceId") : QStringLiteral("ATVPDKIKX0DER");
            if (!statuses.isEmpty() && !statuses.contains(status)) continue;
            if (!fulfilledBy.isEmpty() && !fulfilledBy.contains(by)) continue;
            if (!marketplaces.isEmpty() && !marketplaces.contains(marketplace)) continue;
            if (orderTime(order, now) < createdAfter) continue;
            found.append(order);
        }
        std::stable_sort(found.begin(), found.end(), [&](const QJsonObject& a, const QJsonObject& b) {
            return orderTime(a, now) > orderTime(b, now);
        });

        QJsonArray page;
        for (int i = offset; i < found.size() && i < offset + perPage; ++i) {
            const QJsonObject& order = found[i];
            const QDateTime created = orderTime(order, now);
            const bool ms = !order.contains("milliseconds") || order.value("milliseconds").toBool();
            const QString marketplace =
                order.contains("marketplaceId") ? text(order, "marketplaceId") : QStringLiteral("ATVPDKIKX0DER");
            QJsonArray items;
            for (const QJsonValue& v : order.value("items").toArray()) {
                const QJsonObject item = v.toObject();
                const QString sku = text(item, "sku");
                QString asin = text(item, "asin");
                for (const QJsonObject& listing : knownListings) {
                    if (asin.isEmpty() && text(listing, "sku") == sku) asin = text(listing, "asin");
                }
                QString title = text(item, "title");
                if (title.isEmpty()) {
                    if (const auto product = findProduct(asin)) {
                        title = firstEntry(product->item, "summaries").value("itemName").toString();
                    }
                }
                QJsonObject product{{"asin", asin}, {"sellerSku", sku}, {"title", title}};
                if (item.contains("price")) {
                    product["price"] = QJsonObject{
                        {"unitPrice", QJsonObject{{"amount", text(item, "price")},
                                                  {"currencyCode", sandboxCurrencyOf(marketplace)}}}};
                }
                items.append(QJsonObject{{"orderItemId", text(item, "orderItemId")},
                                         {"quantityOrdered", item.value("quantity").toInt()},
                                         {"product", product}});
            }
            page.append(QJsonObject{
                {"orderId", text(order, "orderId")},
                {"createdTime", isoTime(created, ms)},
                {"lastUpdatedTime", isoTime(created.addSecs(600), true)},
                {"salesChannel", QJsonObject{{"channelName", "AMAZON"},
                                             {"marketplaceId", marketplace},
                                             {"marketplaceName", "Amazon.com"}}},
                {"orderItems", items}});
        }
        QJsonObject reply{{"orders", page}, {"createdAfter", isoTime(createdAfter, true)}};
        if (offset + perPage < found.size()) {
            reply["pagination"] = QJsonObject{{"nextToken", pageToken(kOrderTokenPrefix, offset + perPage)}};
        }
        answerJson(res, 200, reply);
    });
}

// ---- Sandbox

void Sandbox::addOrder(const QJsonObject& order) {
    std::lock_guard lock(d->mutex);
    d->orderBook->orders.append(order);
}

void Sandbox::clearOrders() {
    std::lock_guard lock(d->mutex);
    d->orderBook->orders.clear();
}

void Sandbox::setOrdersPageSize(int size) {
    std::lock_guard lock(d->mutex);
    d->orderBook->pageSize = std::max(0, size);
}

void Sandbox::seedDemoTickets(const QString& sellerId) {
    const QString seller = sellerId.isEmpty() ? this->sellerId() : sellerId;
    if (!serverTickets(seller).isEmpty()) return;
    QList<QJsonObject> tickets;
    {
        std::lock_guard lock(d->mutex);
        tickets = d->orderBook->tickets;
    }
    const QList<QJsonObject> listings = d->listingsCopy();
    const QDateTime now = Clock::instance().now();
    for (QJsonObject ticket : tickets) {
        for (const QJsonObject& listing : listings) {
            if (text(listing, "sku") != text(ticket, "sku")) continue;
            ticket["asin"] = text(listing, "asin");
            ticket["condition"] = conditionName(text(listing, "conditionType"));
            if (const auto product = d->findProduct(text(listing, "asin"))) {
                ticket["productname"] = firstEntry(product->item, "summaries").value("itemName").toString();
            }
        }
        ticket["generated_date"] = QLocale::c().toString(
            now.addSecs(-qint64(ticket.value("ageHours").toDouble() * 3600.0)).toUTC(),
            QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
        addServerTicket(ticket, seller);
    }
}
