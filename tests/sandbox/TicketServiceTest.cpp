// The sandbox's ticket service on its own, over plain HTTP: what it refuses,
// how it reads a ticket's date, its record for a standalone run and its part
// of the state file.
#include "SandboxClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const std::string kPath = "/OrvantaClientAPI/MFTicket/";

class TicketService : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sb.start()); }

    httplib::Headers headers() const {
        return {{"api_key", sb.makerApiKey().toStdString()}, {"Accept", "application/json"}};
    }
    HttpReply call(const std::string& operation, QJsonObject body, const QString& seller = QStringLiteral("S1")) {
        body.insert("SellerId", seller);
        body.insert("MarketplaceId", "ATVPDKIKX0DER");
        SandboxClient client(sb);
        return client.post(kPath + operation + "/", QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                           headers());
    }
    static QJsonObject ticket(const QString& number, const QString& date) {
        return {{"id", "ID-" + number},  {"sku", "SKU"},       {"ticket_number", number}, {"generated_date", date},
                {"productname", ""},     {"condition", ""},    {"locationid", "A1"},      {"asin", ""}};
    }

    Sandbox sb;
};

TEST_F(TicketService, RequestsItCannotPlaceAreRefused) {
    SandboxClient client(sb);
    struct Case {
        const char* name;
        httplib::Headers headers;
        std::string body;
        const char* contentType;
        int status;
        QString message;
    };
    const std::string counted = R"({"MarketplaceId":"ATVPDKIKX0DER","SellerId":"S1"})";
    const Case cases[] = {
        {"no key", {{"Accept", "application/json"}}, counted, "application/json", 401,
         "The api_key header is missing or not valid"},
        {"another Content-Type", headers(), counted, "text/plain", 415, "Content-Type must be application/json"},
        {"not JSON", headers(), "count please", "application/json", 400, "The body is not a JSON object"},
        {"no seller key", headers(), R"({"MarketplaceId":"ATVPDKIKX0DER"})", "application/json", 400,
         "The key SellerId is missing"},
        {"an empty seller", headers(), R"({"MarketplaceId":"ATVPDKIKX0DER","SellerId":""})", "application/json", 400,
         "SellerId is required"},
        {"ov_os is not asked for", headers(), counted, "application/json", 200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpReply reply = client.post(kPath + "countMF/", c.body, c.headers, c.contentType);
        EXPECT_EQ(reply.status, c.status);
        if (c.status != 200) {
            EXPECT_EQ(reply.firstError()["message"].toString(), c.message);
        }
    }
    // Each call's own keys, present and of their type.
    HttpReply missing = call("DeleteTicket", {{"ticket_number", "A1"}});
    EXPECT_EQ(missing.status, 400);
    EXPECT_EQ(missing.firstError()["message"].toString(), "The key sku is missing");
    HttpReply wrongType = call("SaveTickets", {{"tickets", QJsonArray{}}, {"overwrite", "yes"}});
    EXPECT_EQ(wrongType.status, 400);
    HttpReply oneKeyShort = call("SaveTickets", {{"tickets", QJsonArray{QJsonObject{{"id", "X"}}}}, {"overwrite", true}});
    EXPECT_EQ(oneKeyShort.firstError()["message"].toString(), "The key sku is missing in tickets[0]");
}

TEST_F(TicketService, ADatesZoneIsReadAndAnsweredInUTC) {
    const HttpReply saved = call("SaveTickets", {{"tickets", QJsonArray{ticket("A1", "2025-05-17T14:03:09+0000"),
                                                                        ticket("A2", "2025-05-17T10:03:09-0400"),
                                                                        ticket("A3", "2025-05-17T14:03:08Z")}},
                                                 {"overwrite", false}});
    ASSERT_EQ(saved.status, 200);
    EXPECT_EQ(saved.json()["errorids"].toArray(), QJsonArray());
    const HttpReply found = call("searchTickets", {{"searchField", "Matching"}, {"searchValue", ""}});
    QStringList dates;
    for (const QJsonValue& t : found.json()["tickets"].toArray()) {
        dates << t["ticket_number"].toString() + ' ' + t["generated_date"].toString();
    }
    EXPECT_EQ(dates, (QStringList{"A3 2025-05-17T14:03:08.000", "A1 2025-05-17T14:03:09.000",
                                  "A2 2025-05-17T14:03:09.000"}));
    const HttpReply badDate = call("SaveTickets", {{"tickets", QJsonArray{ticket("B1", "17/05/2025")}}, {"overwrite", true}});
    EXPECT_EQ(badDate.status, 400);
}

TEST_F(TicketService, AStandaloneRunListsItsTicketsAndKeepsThemInItsStateFile) {
    QTemporaryDir dir;
    const QString stateFile = dir.filePath("state.json");
    sb.setStateFile(stateFile);
    sb.seedTicketShelves("S1");
    ASSERT_EQ(call("SaveTickets", {{"tickets", QJsonArray{ticket("A1001", "2025-05-17T14:03:09+0000")}}, {"overwrite", true}})
                  .status,
              200);
    SandboxClient client(sb);
    const HttpReply listed = client.get("/_sandbox/tickets");
    ASSERT_EQ(listed.status, 200);
    const QJsonArray tickets = listed.json()["tickets"].toArray();
    ASSERT_EQ(tickets.size(), 1);
    EXPECT_EQ(tickets[0]["ticket_number"].toString(), "A1001");
    EXPECT_EQ(tickets[0]["SellerId"].toString(), "S1");
    EXPECT_EQ(tickets[0]["MarketplaceId"].toString(), "ATVPDKIKX0DER");
    EXPECT_EQ(client.get("/_sandbox/tickets?seller=OTHER").json()["tickets"].toArray().size(), 0);
    // The seeded shelves, with the new ticket on A1.
    const QJsonArray shelves = client.get("/_sandbox/shelves?seller=S1").json()["locations"].toArray();
    ASSERT_EQ(shelves.size(), 2);
    EXPECT_EQ(shelves[0]["code"].toString(), "A1");
    EXPECT_EQ(shelves[0]["balance"].toInt(), 1);
    EXPECT_EQ(shelves[1]["code"].toString(), "B2");
    // The control channel is not in the record.
    EXPECT_EQ(sb.requestCount("/_sandbox"), 0);

    Sandbox again;
    again.setStateFile(stateFile);
    ASSERT_EQ(again.serverTickets("S1").size(), 1);
    EXPECT_EQ(again.serverTickets("S1")[0]["generated_date"].toString(), "2025-05-17T14:03:09.000");
    EXPECT_EQ(again.serverShelves("S1").size(), 2u);
}

// A shelf's balance has one writer, the service, counting the tickets it
// holds; the balance of a counter upload is not taken, so an upload that
// arrives before the ticket it counts does not count that ticket twice.
TEST_F(TicketService, TheServiceAloneWritesAShelfsBalance) {
    sb.seedTicketShelves("S1");
    auto balances = [&] {
        QStringList out;
        for (const QJsonObject& shelf : sb.serverShelves("S1")) {
            out << shelf["code"].toString() + '=' + QString::number(shelf["balance"].toInt()) + '/' +
                       QString::number(shelf["currentcounter"].toInt());
        }
        return out;
    };
    auto counting = [&](int a1Counter, int a1Balance) {
        return call("UpdateCounting",
                    {{"countings", QJsonArray{QJsonObject{{"code", "A1"}, {"CurrentCounter", a1Counter}, {"balance", a1Balance}}}}})
            .status;
    };
    // The counters of A1001 arrive first (balance 1, counting it), then the ticket.
    ASSERT_EQ(counting(1, 1), 200);
    EXPECT_EQ(balances(), (QStringList{"A1=0/1", "B2=0/0"}));
    ASSERT_EQ(call("SaveTickets", {{"tickets", QJsonArray{ticket("A1001", "2025-05-17T14:03:09+0000")}}, {"overwrite", true}})
                  .status,
              200);
    EXPECT_EQ(balances(), (QStringList{"A1=1/1", "B2=0/0"}));
    // The same counters again after the ticket: still one.
    ASSERT_EQ(counting(1, 1), 200);
    EXPECT_EQ(balances(), (QStringList{"A1=1/1", "B2=0/0"}));
    // Replaced on another shelf, moved back, deleted: the service keeps count.
    QJsonObject elsewhere = ticket("A1001", "2025-05-17T14:03:09+0000");
    elsewhere["locationid"] = "B2";
    ASSERT_EQ(call("SaveTickets", {{"tickets", QJsonArray{elsewhere}}, {"overwrite", true}}).status, 200);
    EXPECT_EQ(balances(), (QStringList{"A1=0/1", "B2=1/0"}));
    ASSERT_EQ(call("moveTickets", {{"tickets", QJsonArray{QJsonObject{{"id", "ID-A1001"}, {"tolocationid", "A1"}}}}}).status,
              200);
    EXPECT_EQ(balances(), (QStringList{"A1=1/1", "B2=0/0"}));
    ASSERT_EQ(call("DeleteTicket", {{"sku", "SKU"}, {"ticket_number", "A1001"}}).status, 200);
    EXPECT_EQ(balances(), (QStringList{"A1=0/1", "B2=0/0"}));
    ASSERT_EQ(counting(2, 5), 200);
    EXPECT_EQ(balances(), (QStringList{"A1=0/2", "B2=0/0"}));
}

}  // namespace
