// The sandbox's merchant orders and the demo seller's tickets: every line and
// ticket is of a listing the seller has, and the demo tickets are seeded once.
#include "sandbox/Sandbox.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

namespace {

QJsonObject fixture(const char* name) {
    QFile file(Sandbox::dataFolder() + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QJsonDocument::fromJson(file.readAll()).object();
}

}  // namespace

TEST(OrdersFixture, LinesAndTicketsAreOfTheSellersListings) {
    QSet<QString> skus;
    for (const QJsonValue& l : fixture("listings.json").value("listings").toArray()) {
        skus.insert(l.toObject().value("sku").toString());
    }
    const QJsonObject orders = fixture("orders.json");
    QSet<QString> lines;
    int withoutMilliseconds = 0;
    for (const QJsonValue& o : orders.value("orders").toArray()) {
        const QJsonObject order = o.toObject();
        EXPECT_FALSE(order.value("orderId").toString().isEmpty());
        if (order.contains("milliseconds") && !order.value("milliseconds").toBool()) ++withoutMilliseconds;
        for (const QJsonValue& i : order.value("items").toArray()) {
            const QJsonObject item = i.toObject();
            EXPECT_TRUE(skus.contains(item.value("sku").toString())) << item.value("sku").toString().toStdString();
            EXPECT_FALSE(lines.contains(item.value("orderItemId").toString()));
            lines.insert(item.value("orderItemId").toString());
        }
    }
    EXPECT_GT(withoutMilliseconds, 0);
    int bound = 0;
    for (const QJsonValue& t : orders.value("tickets").toArray()) {
        const QJsonObject ticket = t.toObject();
        EXPECT_TRUE(skus.contains(ticket.value("sku").toString()));
        if (ticket.contains("orderitemid")) {
            ++bound;
            EXPECT_TRUE(lines.contains(ticket.value("orderitemid").toString()));
        }
    }
    EXPECT_EQ(bound, 1);
}

TEST(OrdersFixture, TheDemoTicketsAreSeededOnce) {
    Sandbox sb;
    sb.seedTicketShelves();
    sb.seedDemoTickets();
    const int count = int(sb.serverTickets().size());
    EXPECT_EQ(count, fixture("orders.json").value("tickets").toArray().size());
    sb.seedDemoTickets();
    EXPECT_EQ(sb.serverTickets().size(), count);
    for (const QJsonObject& t : sb.serverTickets()) {
        EXPECT_FALSE(t.value("productname").toString().isEmpty()) << t.value("sku").toString().toStdString();
        EXPECT_FALSE(t.value("asin").toString().isEmpty());
        // The condition as the program's rows write it.
        if (t.value("sku") == "SBX-BIRDS-UG") {
            EXPECT_EQ(t.value("condition").toString(), "UsedGood");
        }
        if (t.value("sku") == "SBX-BLOCKS-40") {
            EXPECT_EQ(t.value("condition").toString(), "New");
        }
    }
    // Their shelves count them.
    qint64 balance = 0;
    for (const QJsonObject& s : sb.serverShelves()) balance += qint64(s.value("balance").toDouble());
    EXPECT_EQ(balance, count);
}
