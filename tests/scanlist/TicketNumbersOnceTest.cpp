// A ticket number names one item, over the sandbox's ticket service, in
// advanced mode with automatic ticket printing: a row scanned again prints
// its numbers as they are and never queues them again (what the server did
// to a ticket meanwhile, a sale, a deletion or a move, stays), and a new
// number is never one that a row, the outbox or the server already holds
// (after the inventory map's purge set the counters back, or a ticket the
// server was read to hold). Labels go to the private CUPS daemon.
#include "ScanRoadTestSupport.h"

#include "mftickets/MFTicketAPI.h"
#include "mftickets/ShelfLocationUtils.h"
#include "mftickets/ShelfCounterUploader.h"
#include "mftickets/TicketUploader.h"
#include "mfwarehouse/MFInventoryMap.h"
#include "support/print/CupsSandbox.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>

using namespace scanroad;

namespace {

constexpr long long kOnceYes = 1000;
const QString kOnceTeapot = QStringLiteral("B0TICKET01");
const QString kOnceKettle = QStringLiteral("B0TICKET02");

class TicketNumbersOnce : public ScanRoadTest {
protected:
    void SetUp() override {
        ScanRoadTest::SetUp();
        cupsReason = CupsSandbox::attach();
    }
    void TearDown() override {
        delete map.data();
        ScanRoadTest::TearDown();
    }

    // Shelves A1 and C3 here and on the server; SKUs carry the ticket
    // number; a scan of a listed product adds to its row, and the row's
    // tickets print at once.
    void openAdvanced() {
        store({{"hasTicketNumber", "1"},
               {"MF_SequenceLenght", "3"},
               {"SKUPattern", "[TICKETNUMBER]-[SEQUENCE:3]"},
               {"skuNumber", "1"},
               {"MF_UseMFTicket", "1"},
               {"MF_AutoPrint", "1"},
               {"MF_PrintPreview", "0"},
               {"addexistingsku", "1"},
               {"TKLabelSize", "2 1/4\" x 1 1/4\""},
               {"TKPrinter", "Orvanta_PDF"}});
        for (const char* code : {"A1", "C3"}) {
            const QString id = QStringLiteral("SHELF-") + QLatin1String(code);
            fx.sandbox.addServerShelf({{"id", id}, {"code", code}, {"name", code}, {"startat", 1}, {"maxcounter", 100}});
            auto* shelf = context()->insertNewObject<ShelfLocation>();
            shelf->setId(id);
            shelf->setCode(QString::fromLatin1(code));
            shelf->setName(QString::fromLatin1(code));
            shelf->setStartat(1);
            shelf->setMaxcounter(100);
            shelf->setIsactive(true);
            shelf->setCountingchanged(false);
        }
        ASSERT_TRUE(context()->save());
        fx.sandbox.addProduct(product(kOnceTeapot, QStringLiteral("Ticketed teapot"), 900, 18.50));
        fx.sandbox.addProduct(product(kOnceKettle, QStringLiteral("Ticketed kettle"), 800, 21.00));
        open();
        choose("A1");
        screen->sendMFTickets2Server();
        waitFor([&] { return screen->ticketUploader()->completedCycles() > 0; });
        waitFor([&] { return screen->shelfCounterUploader()->completedCycles() > 0; });
    }
    void choose(const char* code) {
        auto* shelves = screen->findChild<QComboBox*>("cboShelfLocation");
        const int index = shelves->findText(QString::fromLatin1(code));
        ASSERT_GE(index, 0);
        shelves->setCurrentIndex(index);
    }
    static void waitFor(const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        Dispatch::waitUntil([&] { return done() || waited.elapsed() > 60000; });
        ASSERT_TRUE(done());
    }
    // The ticket loop's next cycle, 30 s later, and the counter loop's with it.
    void nextTicketCycle() {
        const int tickets = screen->ticketUploader()->completedCycles();
        const int counters = screen->shelfCounterUploader()->completedCycles();
        waitFor([&] { return screen->ticketUploader()->isArmed() && screen->shelfCounterUploader()->isArmed(); });
        clock->advance(TicketUploader::kInterval);
        waitFor([&] { return screen->ticketUploader()->completedCycles() > tickets; });
        waitFor([&] { return screen->shelfCounterUploader()->completedCycles() > counters; });
    }
    ScanListObject* rowOf(const QString& asin) {
        for (ScanListObject* row : rows()) {
            if (row->productID() == asin) return row;
        }
        return nullptr;
    }
    // The server's tickets as "number@shelf", sorted.
    QStringList serverTickets() const {
        QStringList tickets;
        for (const QJsonObject& t : fx.sandbox.serverTickets()) {
            tickets << t["ticket_number"].toString() + QLatin1Char('@') + t["locationid"].toString();
        }
        tickets.sort();
        return tickets;
    }
    // The server's shelves as "code=balance/currentcounter", sorted.
    QStringList serverCounters() const {
        QStringList shelves;
        for (const QJsonObject& shelf : fx.sandbox.serverShelves()) {
            shelves << QStringLiteral("%1=%2/%3")
                           .arg(shelf["code"].toString())
                           .arg(shelf["balance"].toInt())
                           .arg(shelf["currentcounter"].toInt());
        }
        shelves.sort();
        return shelves;
    }
    QJsonObject serverShelf(const QString& code) const {
        for (const QJsonObject& shelf : fx.sandbox.serverShelves()) {
            if (shelf["code"].toString() == code) return shelf;
        }
        return {};
    }
    QString serverIdOf(const QString& number) const {
        for (const QJsonObject& t : fx.sandbox.serverTickets()) {
            if (t["ticket_number"].toString() == number) return t["id"].toString();
        }
        return {};
    }
    int labelsSince(const QList<int>& before) const {
        int count = 0;
        for (int id : CupsSandbox::jobIds()) count += before.contains(id) ? 0 : 1;
        return count;
    }
    // The inventory map, as the main screen opens it.
    MFInventoryMap& inventoryMap() {
        if (!map) {
            map = new MFInventoryMap;
            map->show();
        }
        return *map;
    }

    QString cupsReason;
    QPointer<MFInventoryMap> map;
};

#define ONCE_REQUIRE_CUPS() \
    if (!cupsReason.isEmpty()) GTEST_SKIP() << cupsReason.toStdString()

// What happened to A1001 between the two scans of the teapot.
enum class Meanwhile {
    NothingUploadedYet,  // still in the outbox
    SoldOnTheServer,     // scan-sold's commit deleted it there
    MovedOnTheServer,    // the inventory map moved it to C3
};

struct RescanCase {
    const char* name;
    Meanwhile meanwhile;
    const char* shelfAtRescan;
    QStringList serverAtEnd;
    QStringList countersAtEnd;  // "code=balance/currentcounter"
};

class RescannedRow : public TicketNumbersOnce, public ::testing::WithParamInterface<RescanCase> {};

TEST_P(RescannedRow, KeepsItsNumbersAsTheyAreAndLeavesTheServersTicketsAlone) {
    ONCE_REQUIRE_CUPS();
    const RescanCase& c = GetParam();
    openAdvanced();
    QList<int> before = CupsSandbox::jobIds();
    scan(kOnceTeapot);
    ScanListObject* row = rowOf(kOnceTeapot);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->ticket_number(), "A1001");
    EXPECT_EQ(labelsSince(before), 1);

    MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
    if (c.meanwhile != Meanwhile::NothingUploadedYet) {
        nextTicketCycle();
        ASSERT_EQ(serverTickets(), QStringList{"A1001@A1"});
    }
    if (c.meanwhile == Meanwhile::SoldOnTheServer) {
        ASSERT_EQ(api.DeleteTicket_sku(QStringLiteral("A1001"), row->mSKU()).status, "");
    } else if (c.meanwhile == Meanwhile::MovedOnTheServer) {
        ASSERT_EQ(api.moveTickets({MoveTicketModel{serverIdOf("A1001"), QStringLiteral("C3")}}).status, "");
    }

    // The same product again, on the shelf chosen now: one new number for
    // the added unit, and only its label; the row's number is kept as it is.
    choose(c.shelfAtRescan);
    before = CupsSandbox::jobIds();
    scan(kOnceTeapot);
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(row->quantity(), "2");
    EXPECT_EQ(labelsSince(before), 1);
    EXPECT_TRUE(row->ticket_number().startsWith("A1001,")) << row->ticket_number().toStdString();

    nextTicketCycle();
    EXPECT_EQ(serverTickets(), c.serverAtEnd);
    EXPECT_EQ(serverCounters(), c.countersAtEnd);
    EXPECT_EQ(alerts.count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    TicketNumbersOnce, RescannedRow,
    ::testing::Values(RescanCase{"NotUploadedYetGoesWithTheShelfItWasDrawnFor", Meanwhile::NothingUploadedYet, "C3",
                                 {"A1001@A1", "C3001@C3"}, {"A1=1/1", "C3=1/1"}},
                      RescanCase{"SoldStaysGone", Meanwhile::SoldOnTheServer, "C3", {"C3001@C3"}, {"A1=0/1", "C3=1/1"}},
                      RescanCase{"MovedStaysMoved", Meanwhile::MovedOnTheServer, "A1", {"A1001@C3", "A1002@A1"},
                                 {"A1=1/2", "C3=1/0"}}),
    [](const ::testing::TestParamInfo<RescanCase>& info) { return std::string(info.param.name); });

TEST_F(TicketNumbersOnce, ARowWhoseNumberIsNotQueuedKeepsItUnsentWhenAScanAddsAUnit) {
    // As a relisted row ("Send all items to the scan list") carries the
    // numbers of its sent list: on the row, in no outbox record.
    ONCE_REQUIRE_CUPS();
    openAdvanced();
    auto* relisted = context()->insertNewObject<ScanListObject>();
    relisted->setRowno(1);
    relisted->setMSKU(QStringLiteral("A1007-001"));
    relisted->setProductID(kOnceTeapot);
    relisted->setTitle(QStringLiteral("Ticketed teapot"));
    relisted->setConditionMessage(QStringLiteral("New"));
    relisted->setCondition(QStringLiteral("11"));
    relisted->setQuantity(QStringLiteral("1"));
    relisted->setTicket_number(QStringLiteral("A1007"));
    ASSERT_TRUE(context()->save());
    ASSERT_EQ(rows().size(), 1);

    const QList<int> before = CupsSandbox::jobIds();
    scan(kOnceTeapot);
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(relisted->quantity(), "2");
    // The merge prints the added unit's ticket only; A1007 stays on the row, unsent.
    EXPECT_EQ(labelsSince(before), 1);
    EXPECT_EQ(relisted->ticket_number(), "A1007,A1001");
    nextTicketCycle();
    EXPECT_EQ(serverTickets(), QStringList{"A1001@A1"});
    EXPECT_EQ(serverCounters(), (QStringList{"A1=1/1", "C3=0/0"}));
}

TEST_F(TicketNumbersOnce, AfterAPurgeTheNextNumberPassesTheRowsNumbers) {
    ONCE_REQUIRE_CUPS();
    openAdvanced();
    scan(kOnceTeapot);
    ScanListObject* row = rowOf(kOnceTeapot);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->ticket_number(), "A1001");
    nextTicketCycle();
    ASSERT_EQ(serverTickets(), QStringList{"A1001@A1"});
    ASSERT_EQ(serverShelf("A1")["currentcounter"].toInt(), 1);

    // The inventory map's Purge: the server's tickets go, every counter is 0.
    alerts.answer(kOnceYes);
    inventoryMap().findChild<QPushButton*>("cmdPurge")->click();
    ASSERT_EQ(alerts.last().message, "All tickets were removed successfully!");
    ASSERT_TRUE(serverTickets().isEmpty());
    ASSERT_EQ(ShelfLocationUtils::getShelfLocationByCode_context("A1")->currentcounter(), 0);

    // The teapot again: its own A1001 reprinted, and the new number passes it.
    scan(kOnceTeapot);
    EXPECT_EQ(row->ticket_number(), "A1001,A1002");
    // A new row: past both.
    scan(kOnceKettle);
    ScanListObject* kettle = rowOf(kOnceKettle);
    ASSERT_NE(kettle, nullptr);
    EXPECT_EQ(kettle->ticket_number(), "A1003");

    nextTicketCycle();
    EXPECT_EQ(serverTickets(), (QStringList{"A1002@A1", "A1003@A1"}));
    EXPECT_EQ(serverCounters(), (QStringList{"A1=2/3", "C3=0/0"}));
}

TEST_F(TicketNumbersOnce, ANumberTheServerWasReadToHoldIsPassedOver) {
    ONCE_REQUIRE_CUPS();
    openAdvanced();
    scan(kOnceTeapot);
    ASSERT_EQ(rowOf(kOnceTeapot)->ticket_number(), "A1001");
    nextTicketCycle();
    // Another computer's ticket, past this shelf's counter.
    fx.sandbox.addServerTicket({{"id", "ELSEWHERE-2"},
                                {"sku", "OTHER-SKU"},
                                {"ticket_number", "A1002"},
                                {"generated_date", "2026-05-01T10:00:00+0000"},
                                {"locationid", "A1"}});
    // The inventory map lists every ticket.
    alerts.answer(kOnceYes);
    inventoryMap().findChild<QPushButton*>("cmdSearch")->click();
    ASSERT_EQ(inventoryMap().shownTickets().size(), 2);

    scan(kOnceKettle);
    ScanListObject* kettle = rowOf(kOnceKettle);
    ASSERT_NE(kettle, nullptr);
    EXPECT_EQ(kettle->ticket_number(), "A1003");
    nextTicketCycle();
    EXPECT_EQ(serverTickets(), (QStringList{"A1001@A1", "A1002@A1", "A1003@A1"}));
    QString owner;
    for (const QJsonObject& t : fx.sandbox.serverTickets()) {
        if (t["ticket_number"] == "A1002") owner = t["sku"].toString();
    }
    EXPECT_EQ(owner, "OTHER-SKU");  // not overwritten
}

}  // namespace
