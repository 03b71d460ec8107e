// A ticket number names one item, over the sandbox's ticket service, in
// advanced mode with automatic ticket printing: a row scanned again prints
// its numbers as they are and never queues them again (what the server did
// to a ticket meanwhile, a sale, a deletion or a move, stays), and a new
// number is never one that a row, the outbox or the server already holds
// (after the inventory map's purge set the counters back, or a ticket the
// server was read to hold). Labels go to the private CUPS daemon.
#include "GridCellSupport.h"
#include "ScanRoadTestSupport.h"

#include "mftickets/MFTicketAPI.h"
#include "mftickets/ShelfLocationUtils.h"
#include "mftickets/ShelfCounterUploader.h"
#include "mftickets/TicketFollowUps.h"
#include "mftickets/TicketUploader.h"
#include "mfwarehouse/MFInventoryMap.h"
#include "mfwarehouse/MFMoveTicket.h"
#include "support/print/CupsSandbox.h"

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>

using namespace scanroad;

namespace {

constexpr long long kOnceYes = 1000;
const QString kOnceTeapot = QStringLiteral("B0TICKET01");
const QString kOnceKettle = QStringLiteral("B0TICKET02");
const QString kOnceTicketPath = QStringLiteral("/OrvantaClientAPI/MFTicket/");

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

    // The teapot scanned onto A1: its row, numbered A1001 (null, with the
    // failure added, otherwise).
    ScanListObject* scanTeapotOntoA1() {
        scan(kOnceTeapot);
        ScanListObject* row = rowOf(kOnceTeapot);
        if (!row || row->ticket_number() != QLatin1String("A1001")) {
            ADD_FAILURE() << "the teapot's row is not numbered A1001";
            return nullptr;
        }
        return row;
    }
    // Another computer's ticket on the server (of "OTHER-SKU"), read by the
    // inventory map's search, which lists every ticket.
    void readOtherComputersTicket(const char* number, const char* shelf) {
        fx.sandbox.addServerTicket({{"id", QStringLiteral("ELSEWHERE-") + QLatin1String(number)},
                                    {"sku", "OTHER-SKU"},
                                    {"ticket_number", number},
                                    {"generated_date", "2026-05-01T10:00:00+0000"},
                                    {"locationid", shelf}});
        alerts.answer(kOnceYes);
        inventoryMap().findChild<QPushButton*>("cmdSearch")->click();
    }
    // The outbox as "number@shelf sku", sorted, read from the store.
    QStringList outbox() {
        QStringList records;
        for (const Tickets* t : context()->fetchObjects<Tickets>(Tickets::fetchRequest())) {
            records << t->ticket_number() + QLatin1Char('@') + t->locationid() + QLatin1Char(' ') + t->sku();
        }
        records.sort();
        return records;
    }
    // The server's ticket `number` as "sku", or "" when it holds none.
    QString serverSkuOf(const QString& number) const {
        for (const QJsonObject& t : fx.sandbox.serverTickets()) {
            if (t["ticket_number"].toString() == number) return t["sku"].toString();
        }
        return {};
    }
    // The server's ticket `number` as the inventory map lists it.
    ServerMFTicket listedOnServer(const QString& number) const {
        ServerMFTicket listed;
        for (const QJsonObject& t : fx.sandbox.serverTickets()) {
            if (t["ticket_number"].toString() != number) continue;
            listed.ticketid = t["id"].toString();
            listed.ticket_number = number;
            listed.locationid = t["locationid"].toString();
            listed.sku = t["sku"].toString();
        }
        return listed;
    }
    bool isHeldInStore(const QString& number) {
        return context()->count(TicketNumberHeld::fetchRequest().where(
                   Predicate::equal(QStringLiteral("ticket_number"), number))) > 0;
    }
    // The seller deletes `row` with Delete Row, or every row with Clear All
    // (`row` null), answering YES.
    void deleteFromTheScreen(ScanListObject* row) {
        alerts.answer(kOnceYes);
        if (!row) {
            screen->findChild<QPushButton*>("cmdClearAll")->click();
        } else {
            screen->findChild<ScanListTable*>("theTable")->selectRow(rows().indexOf(row));
            screen->findChild<QPushButton*>("cmdDeleteRow")->click();
        }
        settle();
    }
    // Print Ticket for the grid's row `position`, one ticket asked for.
    void printOneTicketFor(int position) {
        screen->findChild<ScanListTable*>("theTable")->selectRow(position);
        modal.then([](QDialog& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("txtQty"))->setText(QStringLiteral("1"));
            dialog.findChild<QPushButton*>(QStringLiteral("cmdPrint"))->click();
        });
        screen->findChild<QPushButton*>("cmdPrintTicket")->click();
        settle();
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
    ScanListObject* row = scanTeapotOntoA1();
    ASSERT_NE(row, nullptr);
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
    readOtherComputersTicket("A1002", "A1");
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


// ---------------------------------------------------------------- the seller's own edits of a row

// A ticket number typed into the grid follows the numbering's rules: a
// number another item holds, or another shelf's form, is refused and the
// row keeps its list; a free number is held, and the outbox record of the
// number it replaces gives way to its own in the edit's save, so the server
// gets the typed number and never the replaced one.
TEST_F(TicketNumbersOnce, ATicketNumberTypedIntoTheGridIsCheckedHeldAndQueuedInTheSameSave) {
    ONCE_REQUIRE_CUPS();
    openAdvanced();
    scan(kOnceTeapot);
    scan(kOnceKettle);
    ScanListObject* teapot = rowOf(kOnceTeapot);
    ScanListObject* kettle = rowOf(kOnceKettle);
    ASSERT_NE(teapot, nullptr);
    ASSERT_NE(kettle, nullptr);
    ASSERT_EQ(teapot->ticket_number(), "A1001");
    ASSERT_EQ(kettle->ticket_number(), "A1002");
    const int teapotAt = rows().indexOf(teapot);

    struct Refused {
        const char* typed;
        const char* message;
    };
    const Refused refused[] = {
        {"A1002", "Ticket number A1002 is held by another item."},
        {"A1001,A1002", "Ticket number A1002 is held by another item."},
        {"C3005", "Ticket number C3005 is a number of C3, not of A1."},
        {"X77", "Ticket number X77 is not a number of A1."},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.typed);
        const size_t before = alerts.count();
        ASSERT_TRUE(typeIntoCell(*screen, teapotAt, "colTicket", QString::fromLatin1(c.typed)));
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().message, QLatin1String(c.message));
        EXPECT_EQ(alerts.last().windowTitle, "Ticket Number");
        EXPECT_EQ(teapot->ticket_number(), "A1001");
    }
    const QString teapotSku = teapot->mSKU();
    const QString kettleSku = kettle->mSKU();
    EXPECT_EQ(outbox(), (QStringList{"A1001@A1 " + teapotSku, "A1002@A1 " + kettleSku}));

    // A free number of the row's shelf replaces A1001, stored in one save.
    const size_t before = alerts.count();
    ASSERT_TRUE(typeIntoCell(*screen, teapotAt, "colTicket", "A1050"));
    EXPECT_EQ(alerts.count(), before);
    EXPECT_EQ(teapot->ticket_number(), "A1050");
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_EQ(outbox(), (QStringList{"A1002@A1 " + kettleSku, "A1050@A1 " + teapotSku}));
    EXPECT_TRUE(isHeldInStore("A1050"));
    EXPECT_TRUE(isHeldInStore("A1001"));  // the server may have had it: never issued again

    nextTicketCycle();
    EXPECT_EQ(serverTickets(), (QStringList{"A1002@A1", "A1050@A1"}));
    EXPECT_EQ(serverSkuOf("A1050"), teapotSku);
    EXPECT_TRUE(outbox().isEmpty());

    // The typed number is held: the kettle's row cannot take it either.
    const int kettleAt = rows().indexOf(kettle);
    ASSERT_TRUE(typeIntoCell(*screen, kettleAt, "colTicket", "A1002,A1050"));
    EXPECT_EQ(alerts.last().message, "Ticket number A1050 is held by another item.");
    EXPECT_EQ(kettle->ticket_number(), "A1002");
}

// An MSKU typed into the grid goes into the outbox records of the row's
// numbers in the edit's save: the server's ticket names the new SKU.
TEST_F(TicketNumbersOnce, AnMSKUTypedIntoTheGridRewritesTheRowsOutboxRecords) {
    ONCE_REQUIRE_CUPS();
    openAdvanced();
    ScanListObject* teapot = scanTeapotOntoA1();
    ASSERT_NE(teapot, nullptr);
    ASSERT_EQ(outbox(), QStringList{"A1001@A1 " + teapot->mSKU()});

    ASSERT_TRUE(typeIntoCell(*screen, rows().indexOf(teapot), "colsku", "TEAPOT-BLUE"));
    EXPECT_EQ(teapot->mSKU(), "TEAPOT-BLUE");
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_EQ(outbox(), QStringList{"A1001@A1 TEAPOT-BLUE"});

    nextTicketCycle();
    EXPECT_EQ(serverTickets(), QStringList{"A1001@A1"});
    EXPECT_EQ(serverSkuOf("A1001"), "TEAPOT-BLUE");
    EXPECT_EQ(alerts.count(), 0u);
}

// A row whose ticket already reached the server (its outbox record gone
// with the upload's answer): a number or MSKU typed into the grid then
// reaches the server too. The number the row gives up is deleted there and
// the new one stored; a new MSKU replaces the server ticket's SKU.
TEST_F(TicketNumbersOnce, AGridEditOfARowWhoseTicketWasUploadedReachesTheServer) {
    ONCE_REQUIRE_CUPS();
    openAdvanced();
    ScanListObject* teapot = scanTeapotOntoA1();
    ASSERT_NE(teapot, nullptr);
    const QString teapotSku = teapot->mSKU();
    nextTicketCycle();
    ASSERT_EQ(serverTickets(), QStringList{"A1001@A1"});
    ASSERT_TRUE(outbox().isEmpty());

    ASSERT_TRUE(typeIntoCell(*screen, rows().indexOf(teapot), "colTicket", "A1050"));
    ASSERT_EQ(teapot->ticket_number(), "A1050");
    nextTicketCycle();
    EXPECT_EQ(serverTickets(), QStringList{"A1050@A1"});

    ASSERT_TRUE(typeIntoCell(*screen, rows().indexOf(teapot), "colsku", "TEAPOT-BLUE"));
    ASSERT_EQ(teapot->mSKU(), "TEAPOT-BLUE");
    nextTicketCycle();
    EXPECT_EQ(serverSkuOf("A1050"), "TEAPOT-BLUE");
    EXPECT_EQ(alerts.count(), 0u);
}

// Two rows of one SKU are two items: a ticket printed for one goes on that
// row only, and each row's numbers reach the server as its own.
TEST_F(TicketNumbersOnce, RowsOfOneSKUEachKeepTheirOwnTickets) {
    ONCE_REQUIRE_CUPS();
    openAdvanced();
    addBookRows({QStringLiteral("BOOK-1"), QStringLiteral("BOOK-1")});
    ASSERT_TRUE(context()->save());
    const QList<ScanListObject*> books = rows();
    ASSERT_EQ(books.size(), 2);

    printOneTicketFor(1);
    EXPECT_EQ(books[1]->ticket_number(), "A1001");
    EXPECT_EQ(books[0]->ticket_number(), "");
    printOneTicketFor(0);
    EXPECT_EQ(books[0]->ticket_number(), "A1002");
    EXPECT_EQ(books[1]->ticket_number(), "A1001");

    // The first row printed again: its own number only.
    const QList<int> before = CupsSandbox::jobIds();
    printOneTicketFor(0);
    EXPECT_EQ(labelsSince(before), 1);
    EXPECT_EQ(books[0]->ticket_number(), "A1002");

    nextTicketCycle();
    EXPECT_EQ(serverTickets(), (QStringList{"A1001@A1", "A1002@A1"}));
    EXPECT_EQ(alerts.count(), 0u);
}

// A row deleted while the ticket server fails its delete: the outbox
// record goes with the row, and a stored follow-up deletes the ticket once
// the server answers (here an upload had reached the server, its answer lost).
TEST_F(TicketNumbersOnce, ARowDeletedWhileTheServerFailsItsDeleteHasItsTicketDeletedLater) {
    ONCE_REQUIRE_CUPS();
    openAdvanced();
    ScanListObject* teapot = scanTeapotOntoA1();
    ASSERT_NE(teapot, nullptr);
    // The upload lands and its answer fails: the record stays in the outbox.
    fx.sandbox.failAfterServingNext(1, 500, kOnceTicketPath + QLatin1String("SaveTickets"));
    nextTicketCycle();
    ASSERT_EQ(serverTickets(), QStringList{"A1001@A1"});
    ASSERT_EQ(outbox(), QStringList{"A1001@A1 " + teapot->mSKU()});

    fx.sandbox.failNext(1, 500, kOnceTicketPath + QLatin1String("DeleteTicket"));
    deleteFromTheScreen(teapot);
    ASSERT_TRUE(rows().isEmpty());
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_EQ(context()->count(TicketFollowUp::fetchRequest()), 1);
    EXPECT_TRUE(isHeldInStore("A1001"));
    EXPECT_FALSE(context()->hasChanges());

    nextTicketCycle();
    EXPECT_TRUE(serverTickets().isEmpty());
    EXPECT_EQ(context()->count(TicketFollowUp::fetchRequest()), 0);
    EXPECT_FALSE(isHeldInStore("A1001"));
}

// Rows with a ticket deleted while the ticket server's delete goes astray:
// failed before the server acted, its answer lost after it acted (the
// connection dropped once the server had served it), or not sent because an
// upload carries the ticket at that moment. The row
// and its outbox record go in one save; the number stays held until the
// server is known to have deleted it (a number let go while a deletion of
// it is still to be sent could name another item by the time it is sent);
// the stored follow-up leaves the server without the ticket, and the next
// item gets a number of its own, which the server keeps.
enum class DeleteAstray { FailedBeforeTheServerActs, AnswerLostAfterItActed, WhileAnUploadCarriesIt };

struct DeleteAstrayCase {
    const char* name;
    DeleteAstray astray;
    bool clearAll;
};

class RowDeletedWhileItsDeleteGoesAstray : public TicketNumbersOnce,
                                           public ::testing::WithParamInterface<DeleteAstrayCase> {};

TEST_P(RowDeletedWhileItsDeleteGoesAstray, LeavesTheServerWithoutTheTicketAndTheNumberHeldUntilThen) {
    ONCE_REQUIRE_CUPS();
    const DeleteAstrayCase& c = GetParam();
    openAdvanced();
    ScanListObject* teapot = scanTeapotOntoA1();
    ASSERT_NE(teapot, nullptr);
    const QString sku = teapot->mSKU();
    const int cyclesBefore = screen->ticketUploader()->completedCycles();
    if (c.astray == DeleteAstray::WhileAnUploadCarriesIt) {
        // The loop's next upload takes the record and is held at the server.
        fx.sandbox.delayNext(1, 1500, kOnceTicketPath + QLatin1String("SaveTickets"));
        Log::clearCapture();
        waitFor([&] { return screen->ticketUploader()->isArmed(); });
        clock->advance(TicketUploader::kInterval);
        waitFor([] { return Log::capturedContains(QStringLiteral("Send : 1 tickets ...")); });
    } else {
        // The upload lands and its answer fails: the server holds the
        // ticket, and its record stays in the outbox.
        fx.sandbox.failAfterServingNext(1, 500, kOnceTicketPath + QLatin1String("SaveTickets"));
        nextTicketCycle();
        ASSERT_EQ(serverTickets(), QStringList{"A1001@A1"});
        ASSERT_EQ(outbox(), QStringList{"A1001@A1 " + sku});
        if (c.astray == DeleteAstray::FailedBeforeTheServerActs) {
            fx.sandbox.failNext(1, 503, kOnceTicketPath + QLatin1String("DeleteTicket"));
        } else {
            fx.sandbox.dropConnectionNext(1, kOnceTicketPath + QLatin1String("DeleteTicket"));
        }
    }

    deleteFromTheScreen(c.clearAll ? nullptr : teapot);
    ASSERT_TRUE(rows().isEmpty());
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_EQ(context()->count(TicketFollowUp::fetchRequest()), 1);
    EXPECT_TRUE(isHeldInStore("A1001"));
    EXPECT_FALSE(context()->hasChanges());
    if (c.astray == DeleteAstray::FailedBeforeTheServerActs) {
        EXPECT_EQ(serverTickets(), QStringList{"A1001@A1"});
    } else if (c.astray == DeleteAstray::AnswerLostAfterItActed) {
        EXPECT_TRUE(serverTickets().isEmpty());
    }

    if (c.astray == DeleteAstray::WhileAnUploadCarriesIt) {
        waitFor([&] { return screen->ticketUploader()->completedCycles() > cyclesBefore; });
    } else {
        nextTicketCycle();
    }
    EXPECT_TRUE(serverTickets().isEmpty());
    EXPECT_EQ(context()->count(TicketFollowUp::fetchRequest()), 0);

    scan(kOnceKettle);
    ScanListObject* kettle = rowOf(kOnceKettle);
    ASSERT_NE(kettle, nullptr);
    EXPECT_EQ(kettle->ticket_number(), "A1002");
    nextTicketCycle();
    EXPECT_EQ(serverTickets(), QStringList{"A1002@A1"});
    EXPECT_EQ(serverSkuOf("A1002"), kettle->mSKU());
}

INSTANTIATE_TEST_SUITE_P(
    TicketNumbersOnce, RowDeletedWhileItsDeleteGoesAstray,
    ::testing::Values(DeleteAstrayCase{"DeleteRowFailedBeforeTheServerActs", DeleteAstray::FailedBeforeTheServerActs, false},
                      DeleteAstrayCase{"ClearAllFailedBeforeTheServerActs", DeleteAstray::FailedBeforeTheServerActs, true},
                      DeleteAstrayCase{"DeleteRowAnswerLostAfterItActed", DeleteAstray::AnswerLostAfterItActed, false},
                      DeleteAstrayCase{"ClearAllAnswerLostAfterItActed", DeleteAstray::AnswerLostAfterItActed, true},
                      DeleteAstrayCase{"DeleteRowWhileAnUploadCarriesIt", DeleteAstray::WhileAnUploadCarriesIt, false},
                      DeleteAstrayCase{"ClearAllWhileAnUploadCarriesIt", DeleteAstray::WhileAnUploadCarriesIt, true}),
    [](const ::testing::TestParamInfo<DeleteAstrayCase>& info) { return std::string(info.param.name); });

// A ticket whose outbox record holds more than the server's ticket (an MSKU
// typed into the grid after the upload) moved on the inventory map's move
// dialog: the record's SKU still reaches the server, on the shelf the
// server moved the ticket to, or on its own when the server refused.
class MovedWithANewerRecord : public TicketNumbersOnce, public ::testing::WithParamInterface<bool> {};

TEST_P(MovedWithANewerRecord, KeepsTheSkuTheRecordCarries) {
    ONCE_REQUIRE_CUPS();
    const bool refused = GetParam();
    openAdvanced();
    ScanListObject* teapot = scanTeapotOntoA1();
    ASSERT_NE(teapot, nullptr);
    const QString oldSku = teapot->mSKU();
    nextTicketCycle();
    ASSERT_EQ(serverTickets(), QStringList{"A1001@A1"});
    ASSERT_TRUE(typeIntoCell(*screen, rows().indexOf(teapot), "colsku", "TEAPOT-BLUE"));
    ASSERT_EQ(outbox(), QStringList{"A1001@A1 TEAPOT-BLUE"});

    // The ticket as the map lists it: the server's.
    const ServerMFTicket listed = listedOnServer(QStringLiteral("A1001"));
    ASSERT_EQ(listed.sku, oldSku);
    ASSERT_EQ(listed.locationid, QStringLiteral("A1"));
    std::vector<std::unique_ptr<ShelfLocation>> shelves;
    for (const char* code : {"A1", "C3"}) {
        shelves.push_back(std::make_unique<ShelfLocation>());
        shelves.back()->setCode(QString::fromLatin1(code));
    }
    if (refused) fx.sandbox.failNext(1, 404, kOnceTicketPath + QLatin1String("moveTickets"));
    {
        MFMoveTicket dialog({listed}, shelves);
        auto* box = dialog.findChild<QComboBox*>("cboLocation");
        box->setCurrentIndex(box->findText("C3"));
        dialog.findChild<QPushButton*>("cmdOK")->click();
        settle();
        EXPECT_EQ(dialog.action(), refused ? 0 : 1);
    }
    EXPECT_FALSE(context()->hasChanges());

    nextTicketCycle();
    EXPECT_EQ(serverTickets(), QStringList{refused ? "A1001@A1" : "A1001@C3"});
    EXPECT_EQ(serverSkuOf("A1001"), "TEAPOT-BLUE");
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_EQ(context()->count(TicketFollowUp::fetchRequest()), 0);
}

INSTANTIATE_TEST_SUITE_P(TicketNumbersOnce, MovedWithANewerRecord, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "MoveRefused" : "Moved");
                         });

// The same newer record when the program is killed between the server's
// move or delete and its settlement: the store holds the record and the
// step's follow-up, as the settlement left them before the server was asked.
// The record's next upload is refused, the follow-up runs all the same: the
// record it leaves must not move the ticket back or bring it back.
class KilledBeforeTheSettlementWithANewerRecord : public TicketNumbersOnce,
                                                  public ::testing::WithParamInterface<bool> {};

TEST_P(KilledBeforeTheSettlementWithANewerRecord, TheServerKeepsWhatTheSellerDid) {
    ONCE_REQUIRE_CUPS();
    const bool deleted = GetParam();
    openAdvanced();
    ScanListObject* teapot = scanTeapotOntoA1();
    ASSERT_NE(teapot, nullptr);
    nextTicketCycle();
    ASSERT_EQ(serverTickets(), QStringList{"A1001@A1"});
    ASSERT_TRUE(typeIntoCell(*screen, rows().indexOf(teapot), "colsku", "TEAPOT-BLUE"));
    ASSERT_EQ(outbox(), QStringList{"A1001@A1 TEAPOT-BLUE"});

    // What the map's Move (to C3) or Delete stores before the server is
    // asked, then the server's step; the program is killed before the answer
    // is settled.
    const ServerMFTicket listed = listedOnServer(QStringLiteral("A1001"));
    QList<TicketFollowUps::Guard> guards;
    ASSERT_TRUE(TicketFollowUps::settleListed(context(), {listed}, deleted ? QString() : QStringLiteral("C3"), &guards));
    ASSERT_EQ(context()->count(TicketFollowUp::fetchRequest()), 1);
    MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
    if (deleted) {
        ASSERT_TRUE(api.DeleteTicket_sku(QStringLiteral("A1001"), *listed.sku).answered);
        ASSERT_TRUE(serverTickets().isEmpty());
    } else {
        ASSERT_EQ(api.moveTickets({MoveTicketModel{*listed.ticketid, QStringLiteral("C3")}}).status, "");
        ASSERT_EQ(serverTickets(), QStringList{"A1001@C3"});
    }

    fx.sandbox.failNext(1, 500, kOnceTicketPath + QLatin1String("SaveTickets"));
    nextTicketCycle();
    EXPECT_EQ(context()->count(TicketFollowUp::fetchRequest()), 0);
    nextTicketCycle();
    EXPECT_EQ(serverTickets(), deleted ? QStringList{} : QStringList{"A1001@C3"});
    if (!deleted) {
        EXPECT_EQ(serverSkuOf("A1001"), "TEAPOT-BLUE");  // the record reached the server
    }
    EXPECT_TRUE(outbox().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(TicketNumbersOnce, KilledBeforeTheSettlementWithANewerRecord, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Deleted" : "Moved");
                         });


// ---------------------------------------------------------------- the purge

// The inventory map's Purge is the seller's fresh start: once the server
// confirmed it, the held numbers are let go and every counter is 0. A purge
// the server failed, or whose answer did not come back whole, changes no
// counter and no held number (the server may still hold every ticket).
enum class PurgeAnswer { Confirmed, Failed, ServedThenFailed };

struct PurgeCase {
    const char* name;
    PurgeAnswer answer;
};

class PurgeOutcome : public TicketNumbersOnce, public ::testing::WithParamInterface<PurgeCase> {};

TEST_P(PurgeOutcome, ChangesTheCountersAndHeldNumbersOnlyOnceTheServerConfirmedIt) {
    ONCE_REQUIRE_CUPS();
    const PurgeCase& c = GetParam();
    openAdvanced();
    ASSERT_NE(scanTeapotOntoA1(), nullptr);
    nextTicketCycle();
    ASSERT_EQ(serverTickets(), QStringList{"A1001@A1"});
    readOtherComputersTicket("C3007", "C3");
    ASSERT_TRUE(isHeldInStore("A1001"));
    ASSERT_TRUE(isHeldInStore("C3007"));

    if (c.answer == PurgeAnswer::Failed) fx.sandbox.failNext(1, 500, kOnceTicketPath + QLatin1String("Purge"));
    if (c.answer == PurgeAnswer::ServedThenFailed) {
        fx.sandbox.failAfterServingNext(1, 500, kOnceTicketPath + QLatin1String("Purge"));
    }
    alerts.answer(kOnceYes);
    inventoryMap().findChild<QPushButton*>("cmdPurge")->click();

    ShelfLocation* a1 = ShelfLocationUtils::getShelfLocationByCode_context("A1");
    ASSERT_NE(a1, nullptr);
    if (c.answer == PurgeAnswer::Confirmed) {
        EXPECT_EQ(alerts.last().message, "All tickets were removed successfully!");
        EXPECT_EQ(context()->count(TicketNumberHeld::fetchRequest()), 0);
        EXPECT_EQ(a1->currentcounter(), 0);
        EXPECT_EQ(a1->balance(), 0);
    } else {
        EXPECT_EQ(alerts.last().windowTitle, "MF Ticket");  // the failure, shown
        EXPECT_TRUE(isHeldInStore("A1001"));
        EXPECT_TRUE(isHeldInStore("C3007"));
        EXPECT_EQ(a1->currentcounter(), 1);
        EXPECT_EQ(a1->balance(), 1);
    }
    EXPECT_FALSE(context()->hasChanges());

    // The next scan: A1001 again only after a confirmed purge (the teapot's
    // row still lists it, so the kettle passes over it either way).
    scan(kOnceKettle);
    EXPECT_EQ(rowOf(kOnceKettle)->ticket_number(), "A1002");
}

INSTANTIATE_TEST_SUITE_P(TicketNumbersOnce, PurgeOutcome,
                         ::testing::Values(PurgeCase{"Confirmed", PurgeAnswer::Confirmed},
                                           PurgeCase{"Failed", PurgeAnswer::Failed},
                                           PurgeCase{"ServedThenFailed", PurgeAnswer::ServedThenFailed}),
                         [](const ::testing::TestParamInfo<PurgeCase>& info) { return std::string(info.param.name); });

}  // namespace
