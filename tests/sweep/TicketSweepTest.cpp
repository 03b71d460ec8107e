// The ticket roads, tried at every durable step: rows scanned with ticket
// numbers (shelf A1), whose tickets the ticket loop uploads, then deleted
// from the main screen (Delete Row, Clear All), sold (Scan Sold's Commit),
// deleted, moved or purged from the inventory map, or its MSKU edited in the
// grid and then moved on the map. However the road was
// stopped, the seller finishes it from the same window as before (scans
// again when no row came, deletes again the rows still listed, scans the
// sold ticket again, deletes or moves again what the map still lists) and
// the ticket loop runs its next cycle. Then no ticket number names two
// items, a ticket deleted, sold or moved stays so on the server, and no
// row is lost, doubled or saved half-filled.
#include "TicketSweepSupport.h"

#include "scanlist/GridCellSupport.h"

#include "mftickets/TicketUploader.h"
#include "mfwarehouse/MFImportTickets.h"
#include "mfwarehouse/MFScanSold.h"
#include "scanlist/ScanListTable.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableView>

using namespace ticketsweep;

namespace {

// The MSKU the seller types over the first row's after its ticket was uploaded.
const QString kEditedSku = QStringLiteral("TEAPOT-EDITED");

class TicketSweepChild : public TicketSweepTest {
protected:
    void TearDown() override {
        sold.reset();
        TicketSweepTest::TearDown();
    }

    ScanListTable* table() { return screen->findChild<ScanListTable*>("theTable"); }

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
    // The first row's MSKU typed in the grid, as the seller edits a cell,
    // unless the row has it already.
    void editFirstSku(const QString& sku) {
        const QList<ScanListObject*> listed = rows();
        ASSERT_FALSE(listed.isEmpty());
        if (listed.first()->mSKU() == sku) return;
        ASSERT_TRUE(typeIntoCell(*screen, 0, "colsku", sku));
        ASSERT_TRUE(standsStill());
        settle();
        ASSERT_EQ(rows().first()->mSKU(), sku);
    }
    // What the seller finds on the map for `number`: "sku@shelf", "" when it lists none.
    QString onTheMap(const QString& number) {
        listAllOnTheMap();
        for (const ServerMFTicket& t : map->shownTickets()) {
            if (t.ticket_number != number) continue;
            return t.sku.value_or(QString()) + QLatin1Char('@') + t.locationid.value_or(QString());
        }
        return QString();
    }
    // The moves left stored for after an upload.
    int movesLeft() {
        int n = 0;
        for (const TicketFollowUp* step : context()->fetchObjects<TicketFollowUp>(TicketFollowUp::fetchRequest())) {
            n += !step->tolocationid().isEmpty();
        }
        return n;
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
        } else if (road == QLatin1String("MapMoveEdited")) {
            editFirstSku(kEditedSku);
            moveOnTheMap(number, QStringLiteral("B2"));
        }
    }

    // The number of the first row (the ticket the roads sell, delete or move).
    QString firstNumber() {
        const QList<ScanListObject*> listed = rows();
        return listed.isEmpty() ? QString() : listed.first()->ticket_number();
    }

    std::unique_ptr<MFScanSold> sold;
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
        endRoad();
    } else {
        ASSERT_NO_FATAL_FAILURE(startAgain());
    }
    if (!sweep::runsFinish()) return;
    sweep::Outcome more;
    if (road == QLatin1String("MapMoveEdited")) {
        // Before the seller does anything: a move the program stored to be
        // made after the edited record's upload is on the server once the
        // ticket loop ran its cycle.
        more.insert("movesLeft", QString::number(movesLeft()));
        uploadCycle();
        more.insert("beforeTheSeller", onTheMap(firstNumber()));
        map.reset();
    }
    // The seller finishes from the same window, doing again what may not
    // have been done; the ticket loop runs its next cycle.
    const QString number = firstNumber();
    ASSERT_NO_FATAL_FAILURE(act(road, number));
    endRoad();
    // The seller goes on: the next item scanned gets a number of its own, uploaded by the loop.
    if (!scanRoad && !importRoad) {
        scan(kItem1);
        ASSERT_TRUE(standsStill());
        uploadCycle();
    }

    more.insert("number", number);
    writeOutcome(more);
}

namespace {

// One row, scanned once, its ticket on the server with its SKU on A1.
void scannedOnce(const sweep::Outcome& outcome, const Sandbox& sandbox) {
    noNumberTwice(outcome, sandbox);
    const QStringList listed = rowsOf(outcome);
    ASSERT_EQ(listed.size(), 1) << outcome.value("rows").toStdString();
    const QStringList row = listed[0].split(QLatin1Char('|'));
    EXPECT_EQ(onServer(sandbox), QStringList{row[1] + QLatin1Char('|') + row[0] + QStringLiteral("|A1")});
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

// The ticket whose MSKU was edited after its upload and that was moved then
// is on B2 under the new MSKU, once; no upload of it reached the server on
// A1 after the last move (a resend never undoes the move); a move the
// program stored to be made after the edited record's upload was made by
// the ticket loop before the seller looked again.
void editedThenMovedToB2(const sweep::Outcome& outcome, const Sandbox& sandbox) {
    noNumberTwice(outcome, sandbox);
    EXPECT_EQ(outcome.value("number"), "A1001");
    ASSERT_EQ(rowsOf(outcome).size(), 2) << outcome.value("rows").toStdString();
    EXPECT_TRUE(rowsOf(outcome).first().startsWith(kEditedSku + QStringLiteral("|A1001|")))
        << outcome.value("rows").toStdString();
    nextScanOnTheServer(outcome, sandbox, {QStringLiteral("A1001|") + kEditedSku + QStringLiteral("|B2")});
    if (outcome.value("movesLeft", "0") != "0") {
        EXPECT_EQ(outcome.value("beforeTheSeller"), kEditedSku + QStringLiteral("@B2"))
            << "a stored move was not on the server after the start again";
    }
    bool moved = false;
    for (const SandboxRequest& request : sandbox.requests(QStringLiteral("/OrvantaClientAPI/MFTicket/"))) {
        if (request.path.endsWith(QLatin1String("/moveTickets/")) && request.status == 200) moved = true;
        if (!moved || !request.path.endsWith(QLatin1String("/SaveTickets/"))) continue;
        const QJsonArray sent = QJsonDocument::fromJson(request.body).object().value("tickets").toArray();
        for (const QJsonValue& t : sent) {
            if (t.toObject().value("ticket_number").toString() != QLatin1String("A1001")) continue;
            EXPECT_EQ(t.toObject().value("locationid").toString(), "B2")
                << "an upload after the move sent A1001 back: " << request.body.toStdString();
        }
    }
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

// As shelvesAndProducts, and the ticket the first scan makes (A1001 of
// SKU A1001-001 on A1) already on the server: its upload's answer was lost.
void firstTicketAlreadyUploaded(Sandbox& sandbox) {
    shelvesAndProducts(sandbox);
    sandbox.addServerTicket({{"id", "TID-A1001"}, {"ticket_number", "A1001"}, {"sku", "A1001-001"},
                             {"locationid", "A1"}, {"asin", kItem1}, {"productname", "Ticketed teapot"},
                             {"condition", "New"}, {"generated_date", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
}

// A road's row. `restartSweptAfter`: the kill steps whose start again is
// itself killed at each of its (at most `restartSteps`) steps.
sweep::Road road(const char* name, int steps, int acting, std::function<void(const sweep::Outcome&, const Sandbox&)> check,
                 std::vector<int> restartSweptAfter = {}, int restartSteps = 0) {
    sweep::Road row{name, steps, acting, "TicketSweepChild.Run", std::move(check)};
    row.prepare = QByteArray(name).endsWith("Outbox") ? firstTicketAlreadyUploaded : shelvesAndProducts;
    row.restartSweptAfter = std::move(restartSweptAfter);
    row.restartSteps = restartSteps;
    return row;
}

// The starts again killed in turn are those after a kill that left the
// server and the store apart, so that the start again settles what was
// half done: the outbox turn resends a ticket the server stored (TicketScan
// after the row's save and after the upload's answer; TicketImport after
// the server stored the import), the rows are deleted again after their
// tickets left the server (DeleteRow, ClearAll), and a ticket whose outbox
// record was settled before the server sold, deleted, moved or purged it
// is sold, deleted, moved or purged again, the held numbers and the shelf
// counters saved after (the roads over the outbox, MapPurge); the record
// of an edited MSKU is uploaded and the move stored with it made again,
// before the move was sent and after its answer (MapMoveEdited).
const std::vector<sweep::Road> kTicketRoads = {
    road("TicketScan", 9, 1, scannedOnce, {6, 8}, 4),
    road("DeleteRow", 3, 1, deletedWithTheirTickets, {2}, 4),
    road("ClearAll", 3, 1, deletedWithTheirTickets, {2}, 4),
    road("ScanSold", 6, 2, goneFromTheServer),
    road("MapDelete", 8, 3, goneFromTheServer),
    road("MapMove", 9, 4, movedToB2),
    road("MapPurge", 11, 4, purged, {7}, 11),
    road("TicketImport", 13, 2, importedThenScanned, {3}, 12),
    road("ScanSoldOutbox", 7, 2, goneFromTheServer, {3}, 7),
    road("MapDeleteOutbox", 9, 3, goneFromTheServer, {5}, 9),
    road("MapMoveOutbox", 10, 4, movedToB2, {5}, 10),
    road("MapMoveEdited", 14, 6, editedThenMovedToB2, {6, 8}, 15),
};

}  // namespace

using sweep::SweepCase;
INSTANTIATE_TEST_SUITE_P(Tickets, SweepCase, ::testing::ValuesIn(sweep::casesOf(kTicketRoads)), sweep::caseName);
