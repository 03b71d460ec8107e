#pragma once
// The child's side of the roads with ticket numbers (the ticket roads and
// the list import): the main screen over the parent's sandbox, ticket
// numbers of the shelf A1 in the SKU, the shelves A1 and B2 stored as the
// server holds them; and the invariants every such road ends with.
#include "SweepSupport.h"

#include "scanlist/ScanRoadTestSupport.h"

#include "mftickets/ShelfLocationUtils.h"
#include "mfwarehouse/MFInventoryMap.h"

#include <QComboBox>
#include <QPushButton>
#include <QSet>

#include <memory>

namespace ticketsweep {

using namespace scanroad;

constexpr long long kYes = 1000;
inline const QString kItem1 = QStringLiteral("B0TICKET01");
inline const QString kItem2 = QStringLiteral("B0TICKET02");

class TicketSweepTest : public ScanRoadTest {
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
        ScanRoadTest::TearDown();
    }

    bool standsStill() {
        return sweep::waitFor([&] {
            return (!screen || !screen->mIsProcessing.load()) && Dispatch::activeBackgroundJobs() == 0;
        });
    }
    void uploadCycle() { ASSERT_TRUE(runTicketUploadCycle()); }

    // The road's end: the ticket loop's next cycle, then the count stops.
    void endRoad() {
        uploadCycle();
        sweep::roadStandsStill();
    }
    // The program started again over the profile, its start-up settled.
    void startAgain() {
        sweep::armRestart();
        sweep::keepClockWithRealTime();
        open();
        ASSERT_TRUE(standsStill());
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

    // What the finished road shows: the rows ("sku|numbers|quantity"), the
    // outbox ("number@shelf"), the server steps left, what was said, and `more`.
    void writeOutcome(sweep::Outcome more) {
        QStringList listed;
        for (ScanListObject* row : rows()) {
            listed << QStringLiteral("%1|%2|%3").arg(row->mSKU(), row->ticket_number(), row->quantity());
        }
        QStringList outbox;
        for (Tickets* t :
             context()->fetchObjects<Tickets>(Tickets::fetchRequest().sortedBy(QStringLiteral("ticket_number")))) {
            outbox << t->ticket_number() + QLatin1Char('@') + t->locationid();
        }
        QStringList said;
        for (const auto& shown : alerts.shown()) said << shown.request.message;
        more.insert("rows", listed.join(QLatin1Char(';')));
        more.insert("outbox", outbox.join(QLatin1Char(',')));
        more.insert("followups", QString::number(context()->count(TicketFollowUp::fetchRequest())));
        more.insert("said", said.join(QStringLiteral(" | ")));
        sweep::writeOutcome(more);
    }

    std::unique_ptr<MFInventoryMap> map;
};

// ---------------------------------------------------------------- the parent's side

// The server's tickets, "number|sku|shelf", in the server's order.
inline QStringList onServer(const Sandbox& sandbox) {
    QStringList tickets;
    for (const QJsonObject& t : sandbox.serverTickets()) {
        tickets << QStringLiteral("%1|%2|%3").arg(t.value("ticket_number").toString(), t.value("sku").toString(),
                                                  t.value("locationid").toString());
    }
    return tickets;
}

// The rows, "sku|numbers|quantity".
inline QStringList rowsOf(const sweep::Outcome& outcome) {
    return outcome.value("rows").split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// No ticket number names two items: not two rows, not two tickets on the
// server, and a row's number on the server names the row's SKU. No row is
// half-filled; the outbox is empty after the loop's cycle, and no server
// step is left for later.
inline void noNumberTwice(const sweep::Outcome& outcome, const Sandbox& sandbox) {
    QMap<QString, QString> skuOf;
    for (const QString& row : rowsOf(outcome)) {
        const QStringList parts = row.split(QLatin1Char('|'));
        ASSERT_EQ(parts.size(), 3) << row.toStdString();
        EXPECT_FALSE(parts[0].isEmpty() || parts[1].isEmpty() || parts[2].isEmpty()) << "half-filled: " << row.toStdString();
        for (const QString& number : parts[1].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            EXPECT_FALSE(skuOf.contains(number)) << "two rows have " << number.toStdString();
            skuOf.insert(number, parts[0]);
        }
    }
    QSet<QString> seen;
    for (const QString& t : onServer(sandbox)) {
        const QString number = t.section(QLatin1Char('|'), 0, 0);
        EXPECT_FALSE(seen.contains(number)) << "two tickets on the server are " << number.toStdString();
        seen.insert(number);
        if (skuOf.contains(number)) {
            EXPECT_EQ(t.section(QLatin1Char('|'), 1, 1), skuOf.value(number))
                << "a row's number names another item on the server: " << t.toStdString();
        }
    }
    EXPECT_EQ(outcome.value("outbox"), QString()) << "left in the outbox";
    EXPECT_EQ(outcome.value("followups"), "0") << "server steps left for later";
}

// The server's tickets besides `before`: one, of the row scanned after the road (the last row).
inline void nextScanOnTheServer(const sweep::Outcome& outcome, const Sandbox& sandbox, const QStringList& before) {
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

// The server's shelves and the two products the roads scan.
inline void shelvesAndProducts(Sandbox& sandbox) {
    sandbox.addServerShelf({{"id", "SHELF-A1"}, {"code", "A1"}, {"name", "SHELF A1"}, {"startat", 1}, {"maxcounter", 1000}});
    sandbox.addServerShelf({{"id", "SHELF-B2"}, {"code", "B2"}, {"name", "SHELF B2"}, {"startat", 1}, {"maxcounter", 1000}});
    sandbox.addProduct(product(kItem1, QStringLiteral("Ticketed teapot"), 900, 18.50));
    sandbox.addProduct(product(kItem2, QStringLiteral("Ticketed kettle"), 950, 21.00));
}

}  // namespace ticketsweep
