// The ticket roads, tried at every durable step: rows scanned with ticket
// numbers (shelf A1), whose tickets the ticket loop uploads, then deleted
// from the main screen (Delete Row, Clear All), sold (Scan Sold's Commit),
// deleted, moved or purged from the inventory map. However the road was
// stopped, the seller finishes it from the same window as before (scans
// again when no row came, deletes again the rows still listed, scans the
// sold ticket again, deletes or moves again what the map still lists) and
// the ticket loop runs its next cycle. Then no ticket number names two
// items, a ticket deleted, sold or moved stays so on the server, and no
// row is lost, doubled or saved half-filled.
#include "SweepSupport.h"

#include "scanlist/ScanRoadTestSupport.h"

#include "app/SettingsRegistry.h"
#include "mftickets/ShelfLocationUtils.h"
#include "mftickets/TicketUploader.h"
#include "mfwarehouse/MFImportTickets.h"
#include "mfwarehouse/MFInventoryMap.h"
#include "mfwarehouse/MFScanSold.h"
#include "scanlist/ScanListTable.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>

#include <atomic>
#include <thread>

using namespace scanroad;

namespace {

constexpr long long kYes = 1000;
const QString kItem1 = QStringLiteral("B0TICKET01");
const QString kItem2 = QStringLiteral("B0TICKET02");

class TicketSweepChild : public ScanRoadTest {
protected:
    void SetUp() override {
        if (sweep::childRoad().isEmpty()) GTEST_SKIP() << "a child of the sweep";
        ScanRoadTest::SetUp();
        useSandboxAt(sweep::parentSandbox(), sweep::parentRefreshToken(), sweep::parentAccessToken());
        // The test clock stands at the real time, the sandbox's clock, and follows it in the waits.
        clock->setNow(QDateTime::currentDateTimeUtc());
        // Ticket numbers of the shelf A1 in the SKU, from the ticket server.
        store({{"hasTicketNumber", "1"},
               {"MF_SequenceLenght", "3"},
               {"SKUPattern", "[TICKETNUMBER]-[SEQUENCE:3]"},
               {"MF_UseMFTicket", "1"}});
        // The shelves, stored once (the first child makes them), as the server holds them.
        for (const char* code : {"A1", "B2"}) {
            if (ShelfLocationUtils::getShelfLocationByCode_context(QLatin1String(code))) continue;
            auto* shelf = context()->insertNewObject<ShelfLocation>();
            shelf->setId(QStringLiteral("SHELF-") + QLatin1String(code));
            shelf->setCode(QLatin1String(code));
            shelf->setName(QStringLiteral("SHELF ") + QLatin1String(code));
            shelf->setStartat(1);
            shelf->setMaxcounter(1000);
            shelf->setIsactive(true);
            shelf->setCountingchanged(false);
        }
        StoreError error;
        ASSERT_TRUE(context()->save(&error)) << error.description.toStdString();
        // Every dialog the roads open is answered by the step that opens it; others close.
    }
    void TearDown() override {
        map.reset();
        sold.reset();
        ScanRoadTest::TearDown();
    }

    bool standsStill() {
        return sweep::waitFor([&] {
            return (!screen || !screen->mIsProcessing.load()) && Dispatch::activeBackgroundJobs() == 0;
        });
    }
    ScanListTable* table() { return screen->findChild<ScanListTable*>("theTable"); }

    void uploadCycle() { ASSERT_TRUE(runTicketUploadCycle()); }

    // The main screen's rows with tickets deleted: the rows selected and
    // Delete Row, or Clear All; each question answered YES.
    void deleteRows(bool clearAll) {
        if (rows().isEmpty()) return;
        alerts.answer(kYes);
        if (clearAll) {
            screen->findChild<QPushButton*>("cmdClearAll")->click();
        } else {
            table()->selectAll();
            screen->findChild<QPushButton*>("cmdDeleteRow")->click();
        }
        ASSERT_TRUE(standsStill());
        settle();
    }

    // Scan Sold: the ticket scanned, and the list committed when the server found it.
    void sell(const QString& number) {
        sold = std::make_unique<MFScanSold>();
        sold->show();
        auto* field = sold->findChild<QLineEdit*>("txtTicketNumber");
        field->setText(number);
        QTest::keyClick(field, Qt::Key_Return);
        settle();
        if (sold->tickets().isEmpty()) return;
        alerts.answer(kYes);
        sold->findChild<QPushButton*>("cmdCommit")->click();
        settle();
    }

    // The inventory map opened, its shelves loaded (a map whose shelves did
    // not come is opened again), every ticket listed.
    void listAllOnTheMap() {
        for (int opening = 0; opening < 2; ++opening) {
            map = std::make_unique<MFInventoryMap>();
            map->show();
            clock->advance(std::chrono::milliseconds(2000));
            auto* shelves = map->findChild<QComboBox*>("cboLocation");
            const size_t said = alerts.count();  // a failed load is shown
            if (sweep::waitFor([&] { return shelves->count() >= 2 || alerts.count() > said; }, 30000) &&
                shelves->count() >= 2) {
                break;
            }
        }
        alerts.answer(kYes);  // "Are you sure want to list all tickets?"
        map->findChild<QPushButton*>("cmdSearch")->click();
        settle();
    }
    // The map's rows of `number` selected; false when it lists none.
    bool selectOnTheMap(const QString& number, const QString& notOn = {}) {
        auto* view = map->findChild<QTableView*>("tbTickets");
        QItemSelection pick;
        const QList<ServerMFTicket>& shown = map->shownTickets();
        for (int r = 0; r < shown.size(); ++r) {
            if (shown[r].ticket_number != number || (!notOn.isEmpty() && shown[r].locationid == notOn)) continue;
            pick.select(view->model()->index(r, 0), view->model()->index(r, 0));
        }
        if (pick.isEmpty()) return false;
        view->selectionModel()->select(pick, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return true;
    }
    void deleteOnTheMap(const QString& number) {
        listAllOnTheMap();
        if (!selectOnTheMap(number)) return;
        alerts.answer(kYes);
        map->findChild<QPushButton*>("cmdDelete")->click();
        settle();
    }
    void moveOnTheMap(const QString& number, const QString& to) {
        listAllOnTheMap();
        if (!selectOnTheMap(number, to)) return;
        modal.then([to](QDialog& dialog) {
            dialog.findChild<QComboBox*>("cboLocation")->setCurrentText(to);
            dialog.findChild<QPushButton*>("cmdOK")->click();
        });
        map->findChild<QPushButton*>("cmdMove")->click();
        settle();
    }
    void purgeOnTheMap() {
        listAllOnTheMap();
        if (map->tickets().isEmpty()) return;
        alerts.answer(kYes);
        map->findChild<QPushButton*>("cmdPurge")->click();
        settle();
    }

    // The ticket import: two tickets of shelf A1 from a file.
    void importTickets() {
        const QString path = QDir::home().filePath(QStringLiteral("tickets.txt"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("Location\tTicket\tSKU\tASIN\tTitle\n"
                   "A1\tA1001\tIMP-1\tB0SBX00002\tBlocks\n"
                   "A1\tA1002\tIMP-2\tB0SBX00002\tBlocks\n");
        file.close();
        MFImportTickets dialog;
        dialog.findChild<QLineEdit*>("txtFile")->setText(path);
        dialog.findChild<QPushButton*>("cmdImport")->click();
        settle();
    }

    // The seller's action of the road, as on the road and again to finish
    // it: the item scanned when no row holds it (after the ticket import,
    // which the seller, not sure it went through, imports again), the rows
    // deleted, the ticket `number` sold, deleted, moved, or every ticket purged.
    void act(const QString& road, const QString& number) {
        if (road == QLatin1String("TicketImport")) importTickets();
        if (road == QLatin1String("TicketScan") || road == QLatin1String("TicketImport")) {
            if (!rows().isEmpty()) return;
            scan(kItem1);
            ASSERT_TRUE(standsStill());
        } else if (road == QLatin1String("DeleteRow") || road == QLatin1String("ClearAll")) {
            deleteRows(road == QLatin1String("ClearAll"));
        } else if (road == QLatin1String("ScanSold")) {
            sell(number);
        } else if (road == QLatin1String("MapDelete")) {
            deleteOnTheMap(number);
        } else if (road == QLatin1String("MapMove")) {
            moveOnTheMap(number, QStringLiteral("B2"));
        } else if (road == QLatin1String("MapPurge")) {
            purgeOnTheMap();
        }
    }

    // The number of the first row (the ticket the roads sell, delete or move).
    QString firstNumber() {
        const QList<ScanListObject*> listed = rows();
        return listed.isEmpty() ? QString() : listed.first()->ticket_number();
    }

    std::unique_ptr<MFScanSold> sold;
    std::unique_ptr<MFInventoryMap> map;
};

}  // namespace

TEST_F(TicketSweepChild, Run) {
    QString road = sweep::childRoad();
    // The same roads over a ticket the server holds while its record is
    // still in the outbox (its upload's answer was lost).
    const bool answerLost = road.endsWith(QLatin1String("Outbox"));
    road.chop(answerLost ? 6 : 0);
    const bool scanRoad = road == QLatin1String("TicketScan");
    const bool rowsRoad = road == QLatin1String("DeleteRow") || road == QLatin1String("ClearAll");
    const bool purgeRoad = road == QLatin1String("MapPurge");
    const bool importRoad = road == QLatin1String("TicketImport");
    if (sweep::runsRoad()) {
        open();
        // Before the road: the first row's ticket on the server; the roads
        // that delete rows, or purge, also hold a second row whose ticket
        // is still in the outbox.
        if (!scanRoad && !importRoad) {
            scan(kItem1);
            ASSERT_TRUE(standsStill());
            if (!answerLost) uploadCycle();
            if (rowsRoad || purgeRoad) {
                scan(kItem2);
                ASSERT_TRUE(standsStill());
            }
            ASSERT_EQ(rows().size(), rowsRoad || purgeRoad ? 2 : 1);
        }
        const QString number = firstNumber();
        sweep::keepClockWithRealTime();
        sweep::armRoad();
        ASSERT_NO_FATAL_FAILURE(act(road, number));
        // The ticket loop's next cycle.
        uploadCycle();
        sweep::roadStandsStill();
    } else {
        // The program starts again over the profile.
        sweep::armRestart();
        sweep::keepClockWithRealTime();
        open();
        ASSERT_TRUE(standsStill());
        settle();
    }
    if (!sweep::runsFinish()) return;
    // The seller finishes from the same window, doing again what may not
    // have been done; the ticket loop runs its next cycle.
    const QString number = firstNumber();
    ASSERT_NO_FATAL_FAILURE(act(road, number));
    uploadCycle();
    sweep::roadStandsStill();
    // The seller goes on: the next item scanned gets a number of its own, uploaded by the loop.
    if (!scanRoad && !importRoad) {
        scan(kItem1);
        ASSERT_TRUE(standsStill());
        uploadCycle();
    }

    QStringList listed;
    for (ScanListObject* row : rows()) {
        listed << QStringLiteral("%1|%2|%3").arg(row->mSKU(), row->ticket_number(), row->quantity());
    }
    QStringList outbox;
    for (Tickets* t : context()->fetchObjects<Tickets>(Tickets::fetchRequest().sortedBy(QStringLiteral("ticket_number")))) {
        outbox << t->ticket_number() + QLatin1Char('@') + t->locationid();
    }
    QStringList said;
    for (const auto& shown : alerts.shown()) said << shown.request.message;
    sweep::writeOutcome({{"rows", listed.join(QLatin1Char(';'))},
                         {"outbox", outbox.join(QLatin1Char(','))},
                         {"followups", QString::number(context()->count(TicketFollowUp::fetchRequest()))},
                         {"number", number},
                         {"said", said.join(QStringLiteral(" | "))}});
}

namespace {

// The server's tickets, "number|sku|shelf", in the server's order.
QStringList onServer(const Sandbox& sandbox) {
    QStringList tickets;
    for (const QJsonObject& t : sandbox.serverTickets()) {
        tickets << QStringLiteral("%1|%2|%3").arg(t.value("ticket_number").toString(), t.value("sku").toString(),
                                                  t.value("locationid").toString());
    }
    return tickets;
}

// The rows, "sku|number|quantity".
QStringList rowsOf(const sweep::Outcome& outcome) {
    return outcome.value("rows").split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// No ticket number names two items: not two rows, not two tickets on the
// server, and a row's number on the server names the row's SKU. No row is
// half-filled; the outbox is empty after the loop's cycle, and no server
// step is left for later.
void noNumberTwice(const sweep::Outcome& outcome, const Sandbox& sandbox) {
    QMap<QString, QString> skuOf;
    for (const QString& row : rowsOf(outcome)) {
        const QStringList parts = row.split(QLatin1Char('|'));
        ASSERT_EQ(parts.size(), 3) << row.toStdString();
        EXPECT_FALSE(parts[0].isEmpty() || parts[1].isEmpty() || parts[2].isEmpty()) << "half-filled: " << row.toStdString();
        EXPECT_FALSE(skuOf.contains(parts[1])) << "two rows have " << parts[1].toStdString();
        skuOf.insert(parts[1], parts[0]);
    }
    QSet<QString> seen;
    for (const QString& t : onServer(sandbox)) {
        const QString number = t.section(QLatin1Char('|'), 0, 0);
        EXPECT_FALSE(seen.contains(number)) << "two tickets on the server are " << number.toStdString();
        seen.insert(number);
        if (skuOf.contains(number)) {
            EXPECT_EQ(t.section(QLatin1Char('|'), 1, 1), skuOf.value(number)) << t.toStdString();
        }
    }
    EXPECT_EQ(outcome.value("outbox"), QString()) << "left in the outbox";
    EXPECT_EQ(outcome.value("followups"), "0") << "server steps left for later";
}

// One row, scanned once, its ticket on the server with its SKU on A1.
void scannedOnce(const sweep::Outcome& outcome, const Sandbox& sandbox) {
    noNumberTwice(outcome, sandbox);
    const QStringList listed = rowsOf(outcome);
    ASSERT_EQ(listed.size(), 1) << outcome.value("rows").toStdString();
    const QStringList row = listed[0].split(QLatin1Char('|'));
    EXPECT_EQ(onServer(sandbox), QStringList{row[1] + QLatin1Char('|') + row[0] + QStringLiteral("|A1")});
}

// The server's tickets besides `before`: one, of the row scanned after the road (the last row).
void nextScanOnTheServer(const sweep::Outcome& outcome, const Sandbox& sandbox, const QStringList& before) {
    const QStringList listed = rowsOf(outcome);
    ASSERT_FALSE(listed.isEmpty());
    const QStringList next = listed.last().split(QLatin1Char('|'));
    QStringList expected = before;
    expected << next[1] + QLatin1Char('|') + next[0] + QStringLiteral("|A1");
    QStringList held = onServer(sandbox);
    held.sort();
    expected.sort();
    EXPECT_EQ(held, expected);
}

// The rows left the list; only the row scanned after is listed. The ticket
// still in the outbox never reaches the server; the one the loop uploaded
// before (A1001, the first row's) stays there, for the warehouse windows to
// delete or sell.
void deletedWithTheirTickets(const sweep::Outcome& outcome, const Sandbox& sandbox) {
    noNumberTwice(outcome, sandbox);
    ASSERT_EQ(rowsOf(outcome).size(), 1) << "rows in the list: " << outcome.value("rows").toStdString();
    nextScanOnTheServer(outcome, sandbox, {QStringLiteral("A1001|A1001-001|A1")});
}

// The ticket sold (or deleted on the map) is gone from the server; its row
// stays in the list, and the row scanned after has a number of its own.
void goneFromTheServer(const sweep::Outcome& outcome, const Sandbox& sandbox) {
    noNumberTwice(outcome, sandbox);
    EXPECT_EQ(outcome.value("number"), "A1001");
    EXPECT_EQ(rowsOf(outcome).size(), 2) << outcome.value("rows").toStdString();
    nextScanOnTheServer(outcome, sandbox, {});
}

// The ticket moved is on B2, once; the row scanned after has a number of its own.
void movedToB2(const sweep::Outcome& outcome, const Sandbox& sandbox) {
    noNumberTwice(outcome, sandbox);
    EXPECT_EQ(outcome.value("number"), "A1001");
    EXPECT_EQ(rowsOf(outcome).size(), 2) << outcome.value("rows").toStdString();
    nextScanOnTheServer(outcome, sandbox, {QStringLiteral("A1001|A1001-001|B2")});
}

// The server holds no ticket after the purge, also none the outbox held;
// the row scanned after is the only one there.
void purged(const sweep::Outcome& outcome, const Sandbox& sandbox) {
    EXPECT_EQ(outcome.value("outbox"), QString()) << "left in the outbox";
    nextScanOnTheServer(outcome, sandbox, {});
}

// The imported tickets are on the server once each; the row scanned after
// the import has a number of its own, on the server with its SKU.
void importedThenScanned(const sweep::Outcome& outcome, const Sandbox& sandbox) {
    noNumberTwice(outcome, sandbox);
    const QStringList listed = rowsOf(outcome);
    ASSERT_EQ(listed.size(), 1) << outcome.value("rows").toStdString();
    const QStringList row = listed[0].split(QLatin1Char('|'));
    QStringList expected{QStringLiteral("A1001|IMP-1|A1"), QStringLiteral("A1002|IMP-2|A1"),
                         row[1] + QLatin1Char('|') + row[0] + QStringLiteral("|A1")};
    QStringList held = onServer(sandbox);
    held.sort();
    expected.sort();
    EXPECT_EQ(held, expected);
}

// The server's shelves and the two products the roads scan.
void shelvesAndProducts(Sandbox& sandbox) {
    sandbox.addServerShelf({{"id", "SHELF-A1"}, {"code", "A1"}, {"name", "SHELF A1"}, {"startat", 1}, {"maxcounter", 1000}});
    sandbox.addServerShelf({{"id", "SHELF-B2"}, {"code", "B2"}, {"name", "SHELF B2"}, {"startat", 1}, {"maxcounter", 1000}});
    sandbox.addProduct(product(kItem1, QStringLiteral("Ticketed teapot"), 900, 18.50));
    sandbox.addProduct(product(kItem2, QStringLiteral("Ticketed kettle"), 950, 21.00));
}

// As shelvesAndProducts, and the ticket the first scan makes (A1001 of
// SKU A1001-001 on A1) already on the server: its upload's answer was lost.
void firstTicketAlreadyUploaded(Sandbox& sandbox) {
    shelvesAndProducts(sandbox);
    sandbox.addServerTicket({{"id", "TID-A1001"}, {"ticket_number", "A1001"}, {"sku", "A1001-001"},
                             {"locationid", "A1"}, {"asin", kItem1}, {"productname", "Ticketed teapot"},
                             {"condition", "New"}, {"generated_date", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
}

sweep::Road road(const char* name, int steps, int acting, std::function<void(const sweep::Outcome&, const Sandbox&)> check) {
    sweep::Road row{name, steps, acting, "TicketSweepChild.Run", std::move(check)};
    row.prepare = QByteArray(name).endsWith("Outbox") ? firstTicketAlreadyUploaded : shelvesAndProducts;
    return row;
}

const std::vector<sweep::Road> kTicketRoads = {
    road("TicketScan", 9, 1, scannedOnce),
    road("DeleteRow", 3, 1, deletedWithTheirTickets),
    road("ClearAll", 3, 1, deletedWithTheirTickets),
    road("ScanSold", 6, 2, goneFromTheServer),
    road("MapDelete", 8, 3, goneFromTheServer),
    road("MapMove", 9, 4, movedToB2),
    road("MapPurge", 11, 4, purged),
    road("TicketImport", 13, 2, importedThenScanned),
    road("ScanSoldOutbox", 7, 2, goneFromTheServer),
    road("MapDeleteOutbox", 9, 3, goneFromTheServer),
    road("MapMoveOutbox", 10, 4, movedToB2),
};

}  // namespace

using sweep::SweepCase;
INSTANTIATE_TEST_SUITE_P(Tickets, SweepCase, ::testing::ValuesIn(sweep::casesOf(kTicketRoads)), sweep::caseName);
