// The ticket-server client over the sandbox: what each call sends, how each
// reply is read, and the sandbox's ticket service behind it.
#include "TicketTestSupport.h"

#include "app/SettingsRegistry.h"
#include "mftickets/MFTicketAPI.h"
#include "platform/Http.h"
#include "support/LocalZone.h"
#include "support/ReplyMutations.h"
#include "spapi/SPAPIUpgrade.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <functional>

using namespace tickettest;

namespace {

// A body that is not a JSON object parses to an empty object, so a malformed request shows up as
// failed key checks in the callers and not as a crash.
QJsonObject bodyOf(const SandboxRequest& request) { return QJsonDocument::fromJson(request.body).object(); }

// Comparing the sorted keys with a literal list checks the exact set: a key too many fails just as
// a missing one does. The sort is case-sensitive, so "MarketplaceId" comes before "active", and
// the expected lists must be written in that order.
QStringList sortedKeys(const QJsonObject& o) {
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}

// Adds builders for clients, tickets and shelves to the shared ticket fixture. The builders fill
// in harmless defaults, and each test overrides the values it is about.
class TicketClient : public TicketTest {
protected:
    // Builds a new client for the account active at this moment, so a test that changes settings
    // first calls this afterwards.
    MFTicketAPI api() { return MFTicketAPI(SPAPIUpgrade::getActiveAccount()); }

    // A null id (QString()) leaves the record's id unset, which is how a test asks for a ticket
    // without one; an empty but non-null text would still be set. Every ticket gets the same UTC
    // time, 14:03:09 on 17 May 2025, and the expected wire dates depend on it. The caller owns the
    // record and must keep it alive while its raw pointer is passed to the client.
    std::unique_ptr<Tickets> ticket(const QString& id, const QString& number, const QString& location) {
        auto t = std::make_unique<Tickets>();
        if (!id.isNull()) t->setId(id);
        t->setTicket_number(number);
        t->setSku(QStringLiteral("SKU-") + number);
        t->setLocationid(location);
        t->setGenerated_date(QDateTime(QDate(2025, 5, 17), QTime(14, 3, 9), Qt::UTC));
        t->setProductname(QStringLiteral("Product ") + number);
        t->setCondition(QStringLiteral("New"));
        t->setAsin(QStringLiteral("B0SBX00001"));
        return t;
    }
    // Counter and balance start at 0, so a value seen later comes either from the test's own
    // setter or from the service.
    std::unique_ptr<ShelfLocation> shelf(const QString& id, const QString& code) {
        auto s = std::make_unique<ShelfLocation>();
        s->setId(id);
        s->setCode(code);
        s->setName(QStringLiteral("SHELF ") + code);
        s->setMaxcounter(100);
        s->setCurrentcounter(0);
        s->setIsactive(true);
        s->setStartat(1);
        s->setBalance(0);
        s->setOrd(1);
        return s;
    }
};

// ---------------------------------------------------------------- what each call sends

TEST_F(TicketClient, EveryCallPostsItsKeysWithTheSellerAndTheServiceHeaders) {
    // The case lambdas below capture these two records by reference, so they have to live until
    // the loop at the end has run.
    auto t1 = ticket("T-1", "A1001", "A1");
    auto a1 = shelf("S-A1", "A1");
    // The counter and the balance get different non-zero values, so swapping them or dropping one
    // of them changes the body that is checked.
    a1->setCurrentcounter(7);
    a1->setBalance(3);
    struct Case {
        const char* path;
        std::function<void(MFTicketAPI&)> call;
        QStringList keys;  // besides MarketplaceId and SellerId
        // May be left empty for calls that send nothing beyond the two common keys; the loop tests
        // it before calling.
        std::function<void(const QJsonObject&)> check;
    };
    const Case cases[] = {
        {"Locations/", [](MFTicketAPI& c) { c.getShelfLocations(); }, {}, {}},
        {"UpdateLocations/", [&](MFTicketAPI& c) { c.Save(*a1); }, {"locations"},
         [](const QJsonObject& b) {
             // ASSERT_EQ returns from this lambda only. That is enough to keep list[0] from being
             // read on an empty list, while the outer test goes on with its header and key checks.
             const QJsonArray list = b["locations"].toArray();
             ASSERT_EQ(list.size(), 1);
             const QJsonObject o = list[0].toObject();
             EXPECT_EQ(sortedKeys(o), (QStringList{"active", "balance", "code", "currentcounter", "id", "maxcounter",
                                                   "name", "ord", "startat"}));
             EXPECT_EQ(o["currentcounter"].toInt(), 7);
             EXPECT_EQ(o["balance"].toInt(), 3);
             // The flag is set as a bool on the record but travels as the number 1. toInt()
             // answers 0 for a JSON bool, so this line also fails if the flag is sent as true.
             EXPECT_EQ(o["active"].toInt(), 1);
         }},
        {"SaveTickets/", [&](MFTicketAPI& c) { c.SaveTickets_overwrite({t1.get()}, true); }, {"overwrite", "tickets"},
         [](const QJsonObject& b) {
             // toBool() alone would not tell a wrong type from false, so the type is pinned first.
             EXPECT_TRUE(b["overwrite"].isBool());
             EXPECT_TRUE(b["overwrite"].toBool());
             const QJsonObject o = b["tickets"].toArray()[0].toObject();
             EXPECT_EQ(sortedKeys(o), (QStringList{"asin", "condition", "generated_date", "id", "locationid",
                                                   "productname", "sku", "ticket_number"}));
             // The date is sent to the second, with the UTC offset written as +0000. The service
             // answers in another form, with milliseconds and no offset.
             EXPECT_EQ(o["generated_date"].toString(), "2025-05-17T14:03:09+0000");
         }},
        {"UpdateCounting/", [&](MFTicketAPI& c) { c.updateCountings({a1.get()}); }, {"countings"},
         [](const QJsonObject& b) {
             // Comparing the whole array pins key spelling, value types and the absence of further
             // keys. This call spells the key "CurrentCounter", while UpdateLocations sends
             // "currentcounter"; the two must not be unified.
             EXPECT_EQ(b["countings"].toArray(),
                       (QJsonArray{QJsonObject{{"code", "A1"}, {"CurrentCounter", 7}, {"balance", 3}}}));
         }},
        {"DeleteTicket/", [](MFTicketAPI& c) { c.DeleteTicket_sku("A-001", "X1"); }, {"sku", "ticket_number"},
         [](const QJsonObject& b) {
             // The ticket number is the first argument of the call and the SKU the second. Both
             // are plain texts, so only a check by value catches them being swapped.
             EXPECT_EQ(b["ticket_number"].toString(), "A-001");
             EXPECT_EQ(b["sku"].toString(), "X1");
         }},
        {"searchTickets/", [](MFTicketAPI& c) { c.searchTickets_searchValue("Matching", ""); }, {"searchField", "searchValue"},
         [](const QJsonObject& b) {
             EXPECT_EQ(b["searchField"].toString(), "Matching");
             // An empty search value is still sent. This line would also pass for a missing key,
             // since toString() then gives an empty text; the key list of the case is what proves
             // the key is there.
             EXPECT_EQ(b["searchValue"].toString(), "");
         }},
        {"Purge/", [](MFTicketAPI& c) { c.purgeTicket(); }, {}, {}},
        {"countMF/", [](MFTicketAPI& c) { c.countMFTicket(); }, {}, {}},
        {"moveTickets/", [](MFTicketAPI& c) { c.moveTickets({{"T-9", "A1"}}); }, {"tickets"},
         [](const QJsonObject& b) {
             // The first member of a move is the ticket's id and the second the target shelf's
             // code, sent as "id" and "tolocationid". The reply uses "ticketid" for the former.
             EXPECT_EQ(b["tickets"].toArray(), (QJsonArray{QJsonObject{{"id", "T-9"}, {"tolocationid", "A1"}}}));
         }},
        {"updatePickList/",
         [](MFTicketAPI& c) { c.updatePickList({{"SKU-1", "OI-1", "O-1", "A1001"}, {"SKU-2", "OI-2", "O-2", ""}}); },
         {"tickets"},
         [](const QJsonObject& b) {
             // The item without a ticket number is left out; every id is "".
             EXPECT_EQ(b["tickets"].toArray(),
                       (QJsonArray{QJsonObject{{"id", ""}, {"sku", "SKU-1"}, {"orderitemid", "OI-1"}, {"orderid", "O-1"},
                                               {"ticket_number", "A1001"}}}));
         }},
        {"DeleteRows/", [&](MFTicketAPI& c) { c.DeleteLocation(*a1); }, {"rows"},
         [](const QJsonObject& b) {
             // A shelf is deleted as a generic row: its id together with the table name, not its
             // code.
             EXPECT_EQ(b["rows"].toArray(), (QJsonArray{QJsonObject{{"id", "S-A1"}, {"tablename", "ShelfLocation"}}}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Forgetting earlier requests makes the count of 1 below, and the last request found,
        // belong to this case alone.
        fx.sandbox.clearRequests();
        MFTicketAPI client = api();
        c.call(client);
        const auto sent = fx.sandbox.lastRequest(kTicketPath + QLatin1String(c.path));
        // Has to be an ASSERT, because the result is dereferenced in all the checks that follow.
        ASSERT_TRUE(sent);
        EXPECT_EQ(fx.sandbox.requestCount(), 1);
        EXPECT_EQ(sent->method, "POST");
        // This is the HTTP status, not the status text inside the reply. The move of T-9, a ticket
        // this test never stored, is expected to get 200 as well, because the service reports such
        // refusals in the reply's status.
        EXPECT_EQ(sent->status, 200);
        EXPECT_EQ(sent->header("api_key"), fx.sandbox.makerApiKey().toUtf8());
        EXPECT_EQ(sent->header("Accept"), "application/json");
        EXPECT_EQ(sent->header("Content-Type"), "application/json");
        EXPECT_EQ(sent->header("Content-Length"), QByteArray::number(sent->body.size()));
        EXPECT_FALSE(sent->hasHeader("ov_os"));
        EXPECT_FALSE(sent->hasHeader("ov_version"));
        // Compact JSON: no blank between keys and values.
        EXPECT_FALSE(sent->body.contains("\": ")) << sent->body.toStdString();
        const QJsonObject body = bodyOf(*sent);
        // The case's own keys are joined with the two common ones and sorted like the body's. For
        // DeleteTicket, {"sku", "ticket_number"} becomes {"MarketplaceId", "SellerId", "sku",
        // "ticket_number"}, as capitals sort before small letters.
        QStringList expected = c.keys;
        expected << "MarketplaceId" << "SellerId";
        expected.sort();
        EXPECT_EQ(sortedKeys(body), expected);
        EXPECT_EQ(body["MarketplaceId"].toString(), kUS);
        EXPECT_EQ(body["SellerId"].toString(), fx.sandbox.sellerId());
        // Calling an empty std::function throws std::bad_function_call, hence the test for cases
        // without a check.
        if (c.check) c.check(body);
    }
}

TEST_F(TicketClient, ARequestCarriesExactlyTheFourHeaders) {
    // Answers in place of the sandbox, so the request is seen exactly as the client built it. It
    // has to exist, with its reply scripted, before the call is made.
    ScriptedHttpTransport transport;
    transport.reply(200, R"({"status":"","locationid":"A1"})");
    MFTicketAPI client = api();
    EXPECT_EQ(client.DeleteTicket_sku("A1001", "SKU").status, "");
    ASSERT_EQ(transport.requests().size(), 1u);
    // A named copy keeps the reference taken on the next line valid to the end of the test,
    // whether requests() returns a value or a reference.
    const std::vector<HttpRequest> requests = transport.requests();
    const HttpRequest& sent = requests[0];
    QList<QByteArray> names;
    for (const auto& header : sent.headers) names << header.first;
    // Comparing lists checks names, number and order together: a fifth header or two swapped ones
    // would fail.
    EXPECT_EQ(names, (QList<QByteArray>{"api_key", "Accept", "Content-Type", "Content-Length"}));
    EXPECT_EQ(sent.url.toString(), fx.sandbox.makerBaseUrl() + "/MFTicket/DeleteTicket/");
    // The same 300 seconds that timeoutSeconds() reports when no test value is set.
    EXPECT_EQ(sent.timeoutSeconds, 300);
}

TEST_F(TicketClient, ATicketsDateIsSentInUTCWhateverTheMachinesZone) {
    // Kept in a named variable so that it lasts for the whole test; both the saved ticket and the
    // epoch below are converted under a local zone that differs from UTC.
    const LocalZone zone("America/New_York");
    // 10:03:09 in New York on 17 May 2025 (daylight time) is 14:03:09 UTC.
    auto t = ticket("T-1", "A1001", "A1");
    t->setGenerated_date(QDateTime(QDate(2025, 5, 17), QTime(10, 3, 9), QTimeZone("America/New_York")));
    MFTicketAPI client = api();
    EXPECT_EQ(client.SaveTickets_overwrite({t.get()}, false).status, "");
    const auto sent = fx.sandbox.lastRequest(kTicketPath + "SaveTickets/");
    ASSERT_TRUE(sent);
    EXPECT_EQ(bodyOf(*sent)["tickets"].toArray()[0].toObject()["generated_date"].toString(), "2025-05-17T14:03:09+0000");
    // Second 0 of the epoch is 19:00 on 31 December 1969 in New York. Formatting the local fields
    // without converting them would therefore give a date in the wrong year.
    EXPECT_EQ(MFTicketAPI::wireDate(QDateTime::fromSecsSinceEpoch(0, Qt::LocalTime)), "1970-01-01T00:00:00+0000");
    // The service answers the date in UTC, with milliseconds.
    ASSERT_EQ(fx.sandbox.serverTickets().size(), 1);
    EXPECT_EQ(fx.sandbox.serverTickets()[0]["generated_date"].toString(), "2025-05-17T14:03:09.000");
}

TEST_F(TicketClient, TicketsWithoutAnIdOrAShelfGetANewIdWrittenIntoTheRecord) {
    MFTicketAPI client = api();
    // Nothing to send: no request.
    const SaveTicketResult nothing = client.SaveTickets_overwrite({}, true);
    EXPECT_EQ(nothing.status, "");
    EXPECT_TRUE(nothing.errorids.isEmpty());
    EXPECT_EQ(fx.sandbox.requestCount(), 0);

    // Four kinds of record in one call: complete, with an empty shelf, without an id, and without
    // the descriptive texts. The list's order is kept in the request, which is why the checks
    // below can go by index.
    auto kept = ticket("T-KEPT", "A1001", "A1");
    auto noShelf = ticket("T-OLD", "A1002", "");
    auto noId = ticket(QString(), "A1003", "A1");
    auto bare = std::make_unique<Tickets>();
    bare->setId("T-BARE");
    bare->setTicket_number("A1004");
    bare->setSku("SKU-4");
    bare->setLocationid("A1");
    bare->setGenerated_date(QDateTime(QDate(2025, 5, 17), QTime(14, 3, 9), Qt::UTC));
    EXPECT_EQ(client.SaveTickets_overwrite({kept.get(), noShelf.get(), noId.get(), bare.get()}, true).status, "");
    EXPECT_EQ(kept->id(), "T-KEPT");
    // An empty shelf makes the client drop even an id that was set before. The new id is written
    // through the pointer, so the caller's own record changes during the call.
    EXPECT_NE(noShelf->id(), "T-OLD");
    EXPECT_EQ(noShelf->id().size(), 36);
    EXPECT_EQ(noId->id().size(), 36);
    const QJsonArray sent = bodyOf(*fx.sandbox.lastRequest(kTicketPath + "SaveTickets/"))["tickets"].toArray();
    ASSERT_EQ(sent.size(), 4);
    // The id sent and the id left in the record must be the same one; otherwise an id in the
    // service's reply could not be matched to a local ticket.
    EXPECT_EQ(sent[1].toObject()["id"].toString(), noShelf->id());
    EXPECT_EQ(sent[2].toObject()["id"].toString(), noId->id());
    // A ticket without product name, condition or ASIN sends "" for each.
    const QJsonObject b = sent[3].toObject();
    // Comparing with QJsonValue("") is stricter than toString(): a missing key reads as undefined
    // and a null as null, and neither equals an empty text.
    EXPECT_EQ(b["productname"], QJsonValue(""));
    EXPECT_EQ(b["condition"], QJsonValue(""));
    EXPECT_EQ(b["asin"], QJsonValue(""));

    // A ticket without a shelf gets a fresh id each time it is sent.
    const QString first = noShelf->id();
    client.SaveTickets_overwrite({noShelf.get()}, true);
    EXPECT_NE(noShelf->id(), first);
}

TEST_F(TicketClient, EmptyListsOfCountersAndPickListsGoOrStayAsTheServiceExpects) {
    MFTicketAPI client = api();
    // A pick list with no items is done without a request. One whose items all lack a ticket
    // number is different: the items are filtered out, yet the request still goes, with an empty
    // array. An empty list of counters is sent too.
    EXPECT_EQ(client.updatePickList({}).status, "");
    EXPECT_EQ(fx.sandbox.requestCount(), 0);
    EXPECT_EQ(client.updatePickList({{"SKU-1", "OI-1", "O-1", ""}, {"SKU-2", "OI-2", "O-2", ""}}).status, "");
    ASSERT_TRUE(fx.sandbox.lastRequest(kTicketPath + "updatePickList/"));
    EXPECT_EQ(bodyOf(*fx.sandbox.lastRequest(kTicketPath + "updatePickList/"))["tickets"].toArray(), QJsonArray());
    EXPECT_EQ(client.updateCountings({}).status, "");
    EXPECT_EQ(bodyOf(*fx.sandbox.lastRequest(kTicketPath + "UpdateCounting/"))["countings"].toArray(), QJsonArray());
}

// ---------------------------------------------------------------- how each reply is read

TEST_F(TicketClient, RepliesAreReadAsTheServiceSendsThem) {
    const QString unreadable = MFTicketAPI::unreadableReplyText();
    // One scripted reply and the outcome expected from it. Results of different types are summed
    // up as one text, so that a single loop can compare every call.
    struct Case {
        const char* name;
        const char* path;
        int status;
        QByteArray body;
        std::function<QString(MFTicketAPI&)> read;  // the result, summed up
        QString expected;
    };
    // The arg() overload with two texts fills both places in one pass, so a "%2" inside a server's
    // status text would not be replaced by the error ids.
    auto saveOne = [this](MFTicketAPI& c) {
        auto t = ticket("T-1", "A1001", "A1");
        const SaveTicketResult r = c.SaveTickets_overwrite({t.get()}, true);
        return QStringLiteral("status=%1 errorids=%2").arg(r.status, r.errorids.join(','));
    };
    // "none" stands for a search that gives back no result at all. No case expects it: even the
    // unreadable reply and the refused request must yield a result whose status holds the failure
    // text and whose ticket list is empty.
    auto search = [](MFTicketAPI& c) {
        const auto r = c.searchTickets_searchValue("RemoveSold", "A1001");
        return r ? QStringLiteral("status=%1 tickets=%2").arg(r->status).arg(r->tickets.size()) : QStringLiteral("none");
    };
    // The cases follow a few rules. On HTTP 200 a non-blank status is the failure text, and a
    // reply of the wrong shape gives the unreadable text. On an error code the messages of
    // "errors" are joined by a blank line, a body that is not JSON is shown as it is, and an empty
    // body gives the reason with its code, as in "Service Unavailable (503)". Among error ids,
    // empty elements are dropped, so ["A","","B"] reads as A,B, and a lone text counts as a list
    // of one.
    const Case cases[] = {
        {"errorids with an empty element", "SaveTickets", 200, R"({"status":"","errorids":["A","","B"]})", saveOne,
         "status= errorids=A,B"},
        {"errorids as one text", "SaveTickets", 200, R"({"status":"","errorids":"A"})", saveOne, "status= errorids=A"},
        {"no errorids", "SaveTickets", 200, R"({"status":""})", saveOne, "status= errorids="},
        {"a refusal in status", "SaveTickets", 200, R"({"status":"Seller is suspended"})", saveOne,
         "status=Seller is suspended errorids="},
        {"a reply that is not JSON", "SaveTickets", 200, "<html>upstream cut short", saveOne,
         "status=" + unreadable + " errorids="},
        {"a JSON list", "DeleteTicket", 200, R"(["A1001"])",
         [](MFTicketAPI& c) { return c.DeleteTicket_sku("A1001", "S").status; }, unreadable},
        {"shelf with texts for numbers: not the model's shape", "Locations", 200,
         R"({"locations":[{"id":"S1","code":"A1","name":"AISLE","active":"1","balance":"7","currentcounter":3,"maxcounter":"50","startat":1},"not a shelf"]})",
         [](MFTicketAPI& c) {
             // The number of shelves is added only when there are some. An expected text that ends
             // after the error therefore also proves that no partly read list was handed back.
             const GetShelfLocationResult r = c.getShelfLocations();
             return QStringLiteral("error=%1").arg(r.error) +
                    (r.locations.empty() ? QString() : QStringLiteral(" %1 shelves").arg(r.locations.size()));
         },
         "error=" + unreadable},
        {"search: a status text on 200 is the search's failure", "searchTickets", 200,
         R"({"status":"Nothing matched","tickets":[]})", search, "status=Nothing matched tickets=0"},
        {"search without tickets", "searchTickets", 200, R"({"status":""})", search,
         "status=" + unreadable + " tickets=0"},
        {"search: not JSON", "searchTickets", 200, "oops", search, "status=" + unreadable + " tickets=0"},
        {"search: a refused request", "searchTickets", 400, R"({"errors":[{"code":"InvalidInput","message":"Bad field"}]})",
         search, "status=Bad field tickets=0"},
        {"count", "countMF", 200, R"({"status":"","count":12})",
         [](MFTicketAPI& c) {
             const CountTicketsResult r = c.countMFTicket();
             return QStringLiteral("status=%1 count=%2").arg(r.status).arg(r.count);
         },
         "status= count=12"},
        {"count without count", "countMF", 200, R"({"status":""})",
         [](MFTicketAPI& c) { return c.countMFTicket().status; }, unreadable},
        {"count as a text", "countMF", 200, R"({"status":"","count":"12"})",
         [](MFTicketAPI& c) { return c.countMFTicket().status; }, unreadable},
        {"purge: the status of a 200 reply is the purge's failure", "Purge", 200, R"({"status":"Purge refused"})",
         [](MFTicketAPI& c) { return QStringLiteral("status=") + c.purgeTicket().status; }, "status=Purge refused"},
        {"purge: an empty status is done", "Purge", 200, R"({"status":" "})",
         [](MFTicketAPI& c) { return QStringLiteral("status=") + c.purgeTicket().status; }, "status="},
        {"the shelf list refused in status", "Locations", 200, R"({"status":"Seller is suspended","locations":[]})",
         [](MFTicketAPI& c) { return c.getShelfLocations().error; }, "Seller is suspended"},
        {"the shelf list with an empty status", "Locations", 200, R"({"status":"","locations":[]})",
         [](MFTicketAPI& c) { return QStringLiteral("error=") + c.getShelfLocations().error; }, "error="},
        {"purge without status", "Purge", 200, "{}", [](MFTicketAPI& c) { return c.purgeTicket().status; }, unreadable},
        {"move: an element without tolocationid", "moveTickets", 200, R"({"status":"","tickets":[{"ticketid":"T1"}]})",
         [](MFTicketAPI& c) { return c.moveTickets({{"T1", "B2"}}).status; }, unreadable},
        {"move", "moveTickets", 200, R"({"status":"","tickets":[{"ticketid":"T1","tolocationid":"B2"}]})",
         [](MFTicketAPI& c) {
             // value(0) gives a default element for an empty list, so a reply read without moves
             // fails the comparison and does not index out of range.
             const MoveTicketResults r = c.moveTickets({{"T1", "B2"}});
             return QStringLiteral("status=%1 moved=%2").arg(r.status, r.tickets.value(0).tolocationid);
         },
         "status= moved=B2"},
        {"a shelf refused in status", "UpdateLocations", 200, R"({"status":"The shelf code A1 is already used"})",
         [this](MFTicketAPI& c) { return c.Save(*shelf("S1", "A1")).status; }, "The shelf code A1 is already used"},
        {"404 with two messages", "DeleteTicket", 404,
         R"({"errors":[{"code":"NotFound","message":"First problem"},{"code":"NotFound","message":"Second problem"}]})",
         [](MFTicketAPI& c) { return c.DeleteTicket_sku("A1001", "S").status; }, "First problem\n\nSecond problem"},
        {"500 with a page", "UpdateCounting", 500, "<html><body>Internal Server Error</body></html>",
         [](MFTicketAPI& c) { return c.updateCountings({}).status; }, "<html><body>Internal Server Error</body></html>"},
        {"503 without a body", "DeleteRows", 503, "",
         [this](MFTicketAPI& c) { return c.DeleteLocation(*shelf("S1", "A1")).status; },
         "Service Unavailable (503)"},
        {"the shelf list refused", "Locations", 401, R"({"errors":[{"code":"Unauthorized","message":"No access"}]})",
         [](MFTicketAPI& c) { return c.getShelfLocations().error; }, "No access"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Queues exactly one scripted answer for this path; the service's own reply is not used
        // for the call that takes it.
        fx.sandbox.answerNext(1, c.status, c.body, kTicketPath + QLatin1String(c.path));
        MFTicketAPI client = api();
        EXPECT_EQ(c.read(client), c.expected);
        // Zero left over proves that the call went to the expected path and took its answer. One
        // left behind could be given to a later case on the same path.
        EXPECT_EQ(fx.sandbox.pendingFaults(), 0);
    }
}

TEST_F(TicketClient, AServerThatDoesNotAnswerEndsTheCallAtTheTimeOut) {
    EXPECT_EQ(MFTicketAPI::timeoutSeconds(), 300);
    // The timeout is set on the class and not on a client, so it also holds for clients made
    // later, until it is reset at the end of this test.
    MFTicketAPI::setTimeoutSecondsForTests(1);
    // The three times belong together: the client gives up after 1 second, the sandbox answers
    // after 4, and the limit of 3.5 seconds below lies between them. A client that waited for the
    // answer would take at least 4 seconds and fail.
    fx.sandbox.delayNext(1, 4000, kTicketPath);
    QElapsedTimer elapsed;
    elapsed.start();
    MFTicketAPI client = api();
    const QString status = client.DeleteTicket_sku("A1001", "S").status;
    EXPECT_LT(elapsed.elapsed(), 3500);
    EXPECT_FALSE(status.isEmpty());
    // Only a fragment is compared, in either case, so the check does not depend on the exact
    // wording of the error.
    EXPECT_TRUE(status.contains("time", Qt::CaseInsensitive)) << status.toStdString();
    // Nothing is tried again (the sandbox records the request once its delay is over).
    QElapsedTimer waited;
    waited.start();
    // The 8-second limit ends the wait if the request is never recorded; the count on the next
    // line then fails and the test does not hang.
    Dispatch::waitUntil([&] { return fx.sandbox.requestCount(kTicketPath) > 0 || waited.elapsed() > 8000; });
    EXPECT_EQ(fx.sandbox.requestCount(kTicketPath), 1);
    // Passing 0 brings the default back, as the next line confirms. Without it the following tests
    // would run with a timeout of 1 second.
    MFTicketAPI::setTimeoutSecondsForTests(0);
    EXPECT_EQ(MFTicketAPI::timeoutSeconds(), 300);
}

TEST_F(TicketClient, WithoutTheMakersAddressNothingIsSent) {
    // The address is emptied before the client is built. Both ways of reporting a failure are then
    // checked, status for the deletion and error for the shelf list, and the request count shows
    // that the client refuses by itself.
    settings().setValue(QLatin1String(SettingKeys::MakerServerBaseURL), "");
    MFTicketAPI client = api();
    EXPECT_EQ(client.DeleteTicket_sku("A1001", "S").status, "The maker's server address is not configured");
    EXPECT_EQ(client.getShelfLocations().error, "The maker's server address is not configured");
    EXPECT_EQ(fx.sandbox.requestCount(), 0);
}

// ---------------------------------------------------------------- the sandbox's service

// A shelf list the model cannot read is the call's failure, never an empty
// list (which would empty the stored shelves and their unsent counters).
TEST_F(TicketClient, AShelfListThatIsNotTheModelsShapeIsUnreadable) {
    // A valid shelf that the cases below break in one place each. Two of them do so with replace()
    // on the exact text, such as "balance":7, so a change to the spacing or values here would
    // leave them with a valid reply. The balance of 1e20 is too large because a signed 64-bit
    // number ends near 9.2e18.
    const QString shelf =
        R"({"id":"S1","code":"A1","name":"AISLE","maxcounter":50,"currentcounter":3,"active":1,"startat":1,"balance":7,"ord":0})";
    const struct {
        const char* name;
        QString body;
    } cases[] = {
        {"an empty object", "{}"},
        {"locations null", R"({"locations":null})"},
        {"locations an object", R"({"locations":{"S1":)" + shelf + "}}"},
        {"locations a text", R"({"locations":"A1"})"},
        {"a shelf without its counter", R"({"locations":[{"id":"S1","code":"A1","name":"","maxcounter":50,"active":1,"startat":1,"balance":7,"ord":0}]})"},
        {"a counter as a text", QString(R"({"locations":[)" + shelf + "]}").replace("\"currentcounter\":3", "\"currentcounter\":\"3\"")},
        {"a counter beyond 64 bits", QString(R"({"locations":[)" + shelf + "]}").replace("\"balance\":7", "\"balance\":1e20")},
        {"a shelf that is a text", R"({"locations":["A1"]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fx.sandbox.answerNext(1, 200, c.body.toUtf8(), kTicketPath + QLatin1String("Locations"));
        MFTicketAPI client = api();
        const GetShelfLocationResult r = client.getShelfLocations();
        EXPECT_EQ(r.error, MFTicketAPI::unreadableReplyText());
        // The error alone is not enough: a caller that stored the list regardless must not be
        // handed shelves from a reply that was rejected.
        EXPECT_TRUE(r.locations.empty());
    }
}

// Counts beyond 32 bits are read whole, never cut to their low 32 bits.
TEST_F(TicketClient, CountsBeyond32BitsAreReadWhole) {
    // Each large value is 2^32 plus a small rest, so a cut to 32 bits would give a believable
    // wrong number: 4294967303 would become 7, 4294967400 would become 104 and 4294967296 would
    // become 0.
    fx.sandbox.answerNext(1, 200,
                          R"({"locations":[{"id":"S1","code":"A1","name":"AISLE","maxcounter":4294967400,)"
                          R"("currentcounter":4294967303,"active":1,"startat":4294967296,"balance":4294967297,"ord":2}]})",
                          kTicketPath + QLatin1String("Locations"));
    MFTicketAPI client = api();
    const GetShelfLocationResult r = client.getShelfLocations();
    // The two ASSERTs guard the indexing of the first shelf below.
    ASSERT_EQ(r.error, QString());
    ASSERT_EQ(r.locations.size(), 1u);
    EXPECT_EQ(r.locations[0]->currentcounter(), 4294967303LL);
    EXPECT_EQ(r.locations[0]->maxcounter(), 4294967400LL);
    EXPECT_EQ(r.locations[0]->startat(), 4294967296LL);
    EXPECT_EQ(r.locations[0]->balance(), 4294967297LL);

    fx.sandbox.answerNext(1, 200, R"({"status":"","count":4294967303})", kTicketPath + QLatin1String("countMF"));
    const CountTicketsResult count = client.countMFTicket();
    EXPECT_EQ(count.status, QString());
    EXPECT_EQ(count.count, 4294967303LL);
}

// One long scenario on a single client. Each step relies on the shelves and tickets left by the
// ones before, so steps cannot be moved or removed without working out the later counts again.
TEST_F(TicketClient, TheServiceKeepsShelvesAndTicketsPerSeller) {
    MFTicketAPI client = api();
    // Shelves: one code per seller, upsert by id.
    EXPECT_EQ(client.Save(*shelf("S-A1", "A1")).status, "");
    EXPECT_EQ(client.Save(*shelf("S-B2", "B2")).status, "");
    // A new id with a code already in use is refused and not stored, which is why two shelves are
    // listed below and not three.
    EXPECT_EQ(client.Save(*shelf("S-OTHER", "A1")).status, "The shelf code A1 is already used");
    // Same id and same code as a stored shelf: this is an update, and the shelf's own code does
    // not count as a duplicate. The shelf also keeps its place in the list.
    auto renamed = shelf("S-B2", "B2");
    renamed->setName("RENAMED");
    EXPECT_EQ(client.Save(*renamed).status, "");
    GetShelfLocationResult shelves = client.getShelfLocations();
    ASSERT_EQ(shelves.locations.size(), 2u);
    EXPECT_EQ(shelves.locations[1]->name(), "RENAMED");

    // Tickets: one per number; a number already stored is an error id unless overwritten.
    auto t1 = ticket("T-1", "A1001", "A1");
    auto t2 = ticket("T-2", "A1002", "A1");
    auto t3 = ticket("T-3", "B2100", "B2");
    // One minute earlier, at 14:02:09, puts B2100 in front of the other two wherever a search
    // orders by date.
    t3->setGenerated_date(t3->generated_date().addSecs(-60));  // the oldest
    ASSERT_EQ(client.SaveTickets_overwrite({t1.get(), t2.get(), t3.get()}, false).status, "");
    auto again = ticket("T-1B", "A1001", "A1");
    // The error id is that of the ticket just sent, T-1B, not that of the stored ticket with the
    // same number, T-1.
    EXPECT_EQ(client.SaveTickets_overwrite({again.get()}, false).errorids, QStringList{"T-1B"});
    again->setProductname("REPLACED");
    EXPECT_TRUE(client.SaveTickets_overwrite({again.get()}, true).errorids.isEmpty());
    // Overwriting replaced A1001 and did not add a fourth ticket.
    EXPECT_EQ(client.countMFTicket().count, 3);
    // The shelf was saved with a balance of 0 and the service counted its tickets: A1001 and A1002
    // make 2. Neither the refused nor the overwriting save of A1001 added to it.
    EXPECT_EQ(fx.sandbox.serverShelves()[0]["balance"].toInt(), 2);

    // Sums a search up as its ticket numbers in reply order. A search without a result gives
    // "none", which keeps it apart from one that found nothing.
    auto numbers = [&](const QString& field, const QString& value) {
        QStringList found;
        const auto r = client.searchTickets_searchValue(field, value);
        if (!r) return QStringList{"none"};
        for (const ServerMFTicket& t : r->tickets) found << t.ticket_number.value_or("");
        return found;
    };
    // The fields compare differently. "RemoveSold" wants the exact number in the exact case,
    // "Matching" ignores the value, and the text searches ignore case, so "replaced" finds
    // REPLACED. An empty SKU matches every ticket, and "b21" finds B2100 by a part of its number.
    EXPECT_EQ(numbers("RemoveSold", "A1002"), QStringList{"A1002"});
    EXPECT_EQ(numbers("RemoveSold", "a1002"), QStringList{});
    EXPECT_EQ(numbers("Matching", "ignored"), (QStringList{"B2100", "A1001", "A1002"}));  // oldest first
    EXPECT_EQ(numbers("Location", "A1"), (QStringList{"A1001", "A1002"}));
    EXPECT_EQ(numbers("Product Name", "replaced"), QStringList{"A1001"});
    EXPECT_EQ(numbers("SKU", ""), (QStringList{"B2100", "A1001", "A1002"}));
    const auto one = client.searchTickets_searchValue("Ticket Number", "b21");
    ASSERT_TRUE(one && one->tickets.size() == 1);
    EXPECT_EQ(one->tickets[0].ticketid.value_or(""), "T-3");
    EXPECT_EQ(one->tickets[0].generated_date.value_or(""), "2025-05-17T14:02:09.000");
    // Not assigned yet; the pick-list update further down binds A1002 to an order item, and the
    // same test on that ticket is then true.
    EXPECT_FALSE(one->tickets[0].isasigned());

    // Moves and pick-list bindings.
    const MoveTicketResults moved = client.moveTickets({{"T-3", "A1"}});
    EXPECT_EQ(moved.status, "");
    ASSERT_EQ(moved.tickets.size(), 1);
    EXPECT_EQ(numbers("location", "A1"), (QStringList{"B2100", "A1001", "A1002"}));
    // A move to a code without a shelf is refused in the status, and the message names the code.
    EXPECT_EQ(client.moveTickets({{"T-3", "Z9"}}).status, "Shelf location Z9 not found");
    EXPECT_EQ(client.updatePickList({{"SKU-A1002", "OI-7", "O-7", "A1002"}}).status, "");
    const auto bound = client.searchTickets_searchValue("RemoveSold", "A1002");
    ASSERT_TRUE(bound);
    EXPECT_TRUE(bound->tickets.value(0).isasigned());

    // Deletions tell the ticket's shelf; an unknown number is not found.
    const DeleteTicketResult deleted = client.DeleteTicket_sku("A1001", "SKU-A1001");
    EXPECT_EQ(deleted.status, "");
    EXPECT_EQ(deleted.locationid, "A1");
    EXPECT_EQ(client.DeleteTicket_sku("A1001", "SKU-A1001").status, "Ticket not found");
    EXPECT_EQ(client.countMFTicket().count, 2);

    // Counters, purge, shelf deletion.
    auto counted = shelf("S-A1", "A1");
    // A non-zero counter is set first so that the 0 expected after the purge is a real change:
    // purging removes the tickets and also resets the shelf's counter.
    counted->setCurrentcounter(12);
    counted->setBalance(5);
    EXPECT_EQ(client.updateCountings({counted.get()}).status, "");
    EXPECT_EQ(fx.sandbox.serverShelves()[0]["currentcounter"].toInt(), 12);
    EXPECT_EQ(client.purgeTicket().status, "");
    EXPECT_EQ(client.countMFTicket().count, 0);
    EXPECT_EQ(fx.sandbox.serverShelves()[0]["currentcounter"].toInt(), 0);
    EXPECT_EQ(client.DeleteLocation(*shelf("S-B2", "B2")).status, "");
    EXPECT_EQ(client.getShelfLocations().locations.size(), 1u);

    // Another seller sees none of it.
    auto other = std::make_shared<CredentialData>();
    other->sellerid = "A2OTHERSELLER";
    other->marketplaceid = kUS;
    MFTicketAPI otherClient(other);
    EXPECT_EQ(otherClient.getShelfLocations().locations.size(), 0u);
    EXPECT_EQ(otherClient.countMFTicket().count, 0);
}

TEST_F(TicketClient, TheServiceRefusesRequestsItCannotPlace) {
    // Without a seller id the client still sends the request; the refusal comes from the service
    // as a 400, and its message ends up in the status.
    auto noSeller = std::make_shared<CredentialData>();
    noSeller->marketplaceid = kUS;
    MFTicketAPI anonymous(noSeller);
    EXPECT_EQ(anonymous.countMFTicket().status, "SellerId is required");
    EXPECT_EQ(fx.sandbox.lastRequest()->status, 400);

    // The wrong key is stored before the client is built. The seller is the regular active account
    // here, so the 401 can only be due to the key.
    settings().setValue(QLatin1String(SettingKeys::MakerServerAPIKey), "not-the-key");
    MFTicketAPI client = api();
    EXPECT_EQ(client.countMFTicket().status, "The api_key header is missing or not valid");
    EXPECT_EQ(fx.sandbox.lastRequest()->status, 401);
}

TEST_F(TicketClient, TheServiceSeedsTheShelvesOfTheStandaloneSeller) {
    fx.sandbox.seedTicketShelves();
    MFTicketAPI client = api();
    const GetShelfLocationResult r = client.getShelfLocations();
    ASSERT_EQ(r.locations.size(), 2u);
    EXPECT_EQ(r.locations[0]->code(), "A1");
    EXPECT_EQ(r.locations[1]->code(), "B2");
    // The seeded B2 starts at 100, unlike shelves from this fixture's builder, which start at 1.
    EXPECT_EQ(r.locations[1]->startat(), 100);
}

}  // namespace

// ---------------------------------------------------------------- the replies the model cannot read

namespace {

// One call of the ticket service: its path under kTicketPath, its model's
// operation, and the call, answering the failure text the caller shows
// ("" when it went through).
struct TicketCall {
    const char* path;
    const char* operationId;
    // Makes its own records on every run, so the same entry can be called repeatedly without one
    // call's changes reaching the next.
    std::function<QString(MFTicketAPI&)> call;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TicketCall. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const TicketCall& c, std::ostream* os) { *os << c.operationId; }

// WithParamInterface adds the parameter to a fixture that already derives from the GoogleTest base
// class; TestWithParam would bring in that base a second time.
class TicketReplyTable : public TicketClient, public ::testing::WithParamInterface<TicketCall> {};

// The pointers are borrowed: the vector keeps ownership and must outlive the call they are passed
// to.
QList<ShelfLocation*> rawShelves(const std::vector<std::unique_ptr<ShelfLocation>>& shelves) {
    QList<ShelfLocation*> out;
    for (const auto& s : shelves) out.append(s.get());
    return out;
}

}  // namespace

// Every reply the model of the ticket service cannot read, made from the
// service's own valid one: each is the unreadable-reply failure, never a
// call that went through.
TEST_P(TicketReplyTable, EveryRequiredPartMissingNullOrOfAnotherTypeIsUnreadable) {
    const TicketCall& c = GetParam();
    MFTicketAPI client = api();
    // What the service holds: two shelves, and a ticket on the first.
    ASSERT_EQ(client.Save(*shelf("S1", "A1")).status, "");
    ASSERT_EQ(client.Save(*shelf("S2", "B2")).status, "");
    // The calls in the table refer to these records: the deletion and the pick list need A1001,
    // the move needs ticket T-1 and shelf B2. Without them the service would answer some calls
    // with a refusal and not with a full reply to alter.
    auto t = ticket("T-1", "A1001", "A1");
    ASSERT_EQ(client.SaveTickets_overwrite({t.get()}, true).status, "");

    // The helper returns a number that must be above zero, so a run that tried no altered reply at
    // all cannot pass unnoticed.
    EXPECT_GT(expectEveryMutationUnreadable(fx.sandbox, QLatin1String(c.operationId), kTicketPath + QLatin1String(c.path),
                                            [&] { return c.call(client); }, MFTicketAPI::unreadableReplyText()),
              0);
}

// The operation id is also the test's name suffix, so it must be unique in this list and consist
// of letters, digits or underscores. A new call of the service gets the same checks by adding an
// entry here.
INSTANTIATE_TEST_SUITE_P(
    TicketServer, TicketReplyTable,
    ::testing::Values(
        TicketCall{"Locations", "getShelfLocations", [](MFTicketAPI& c) { return c.getShelfLocations().error; }},
        TicketCall{"UpdateLocations", "updateShelfLocations",
                   [](MFTicketAPI& c) {
                       // Id and code match the stored shelf, so this is an update; with another id
                       // the code A1 would be refused as already used.
                       ShelfLocation s;
                       s.setId("S1");
                       s.setCode("A1");
                       return c.Save(s).status;
                   }},
        TicketCall{"DeleteRows", "deleteShelfRows",
                   [](MFTicketAPI& c) {
                       // The id alone is enough, as a deletion sends only that and the table name.
                       // S2 is the shelf without a ticket.
                       ShelfLocation s;
                       s.setId("S2");
                       return c.DeleteLocation(s).status;
                   }},
        TicketCall{"SaveTickets", "saveTickets",
                   [](MFTicketAPI& c) {
                       // A number that is not stored yet. Id and shelf are both set, so the client
                       // sends T-2 as it is and does not make a new id.
                       Tickets t;
                       t.setId("T-2");
                       t.setTicket_number("A1002");
                       t.setLocationid("A1");
                       t.setGenerated_date(QDateTime(QDate(2025, 5, 17), QTime(14, 3, 9), Qt::UTC));
                       return c.SaveTickets_overwrite({&t}, true).status;
                   }},
        TicketCall{"UpdateCounting", "updateCounting",
                   [](MFTicketAPI& c) {
                       // The vector owns the shelf until the call has returned; only borrowed
                       // pointers go to the client. The code identifies the shelf, so no id is
                       // set.
                       std::vector<std::unique_ptr<ShelfLocation>> shelves;
                       shelves.push_back(std::make_unique<ShelfLocation>());
                       shelves.back()->setCode("A1");
                       return c.updateCountings(rawShelves(shelves)).status;
                   }},
        TicketCall{"DeleteTicket", "deleteTicket", [](MFTicketAPI& c) { return c.DeleteTicket_sku("A1001", "SKU-A1001").status; }},
        TicketCall{"searchTickets", "searchTickets",
                   [](MFTicketAPI& c) { return c.searchTickets_searchValue("Matching", QString())->status; }},
        TicketCall{"countMF", "countMFTickets", [](MFTicketAPI& c) { return c.countMFTicket().status; }},
        TicketCall{"Purge", "purgeTickets", [](MFTicketAPI& c) { return c.purgeTicket().status; }},
        TicketCall{"moveTickets", "moveTickets", [](MFTicketAPI& c) { return c.moveTickets({{"T-1", "B2"}}).status; }},
        TicketCall{"updatePickList", "updatePickList",
                   [](MFTicketAPI& c) {
                       UpdatePickListModel item;
                       item.sku = "SKU-A1001";
                       // The number must not be empty: the client leaves out items without one,
                       // and the service would then get an empty list.
                       item.ticket_number = "A1001";
                       item.orderitemid = "OI-1";
                       item.orderid = "O-1";
                       return c.updatePickList({item}).status;
                   }}),
    [](const auto& info) { return std::string(info.param.operationId); });
