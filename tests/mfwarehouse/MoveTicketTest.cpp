// The move-tickets dialog over the sandbox's ticket service and the real store.
#include "mfwarehouse/MFMoveTicket.h"

#include "WarehouseTestSupport.h"

#include <QComboBox>
#include <QPushButton>

using namespace warehousetest;

namespace {

// Tests the move dialog on its own, without the inventory window. Tickets and shelves are put on
// the sandbox server, and the dialog gets a list of tickets and the shelves to offer; a click on
// OK then runs the move at once. Each test checks three places: the dialog's result, the ticket's
// shelf on the server, and the balances in the local store. Server shelves come from the setup,
// while local ones exist only where a test adds them.
class MoveTickets : public WarehouseTest {
protected:
    void SetUp() override {
        WarehouseTest::SetUp();
        for (const char* code : {"A1", "B2"}) {
            fx.sandbox.addServerShelf({{"id", QStringLiteral("S-") + code}, {"code", code}, {"maxcounter", 500}});
        }
    }
    // Creates the ticket on the server and returns a matching row as the window would hand it to
    // the dialog.
    ServerMFTicket onServer(const QString& number, const QString& shelf) {
        serverTicket(number, "SKU-" + number, shelf, 5);
        ServerMFTicket t;
        t.ticketid = "TID-" + number;
        t.ticket_number = number;
        t.locationid = shelf;
        return t;
    }
    // Builds loose shelves that carry just a code and belong to the returned vector. They are not
    // the stored ones, so balances have to be checked through storedShelf.
    std::vector<std::unique_ptr<ShelfLocation>> offered(const QStringList& codes) {
        std::vector<std::unique_ptr<ShelfLocation>> shelves;
        for (const QString& code : codes) {
            auto s = std::make_unique<ShelfLocation>();
            s->setCode(code);
            shelves.push_back(std::move(s));
        }
        return shelves;
    }
    // Returns 1 after a successful move and 0 if the dialog did not finish. A target missing from
    // the codes gives index -1, which means no shelf is chosen.
    int move(const QList<ServerMFTicket>& tickets, const QString& to, const QStringList& codes = {"A1", "B2"}) {
        MFMoveTicket dialog(tickets, offered(codes));
        auto* box = dialog.findChild<QComboBox*>("cboLocation");
        box->setCurrentIndex(box->findText(to));
        dialog.findChild<QPushButton*>("cmdOK")->click();
        return dialog.action();
    }
    // An empty string means that the server has no such ticket.
    QString locationOnServer(const QString& number) const {
        for (const QJsonObject& t : fx.sandbox.serverTickets()) {
            if (t.value("ticket_number").toString() == number) return t.value("locationid").toString();
        }
        return {};
    }
};

}  // namespace

TEST_F(MoveTickets, BalancesFollowTheTicketsAndCountersStay) {
    struct Case {
        const char* what;
        qint64 fromBalance, toBalance;
        const char* target;
        qint64 fromAfter, toAfter;
    };
    // Three tickets move in each case. First 5 - 3 = 2 and 1 + 3 = 4. In the second, 1 - 3 would
    // be negative and stops at 0, while B2 still gains the full 3. In the third, A1 loses and
    // regains 3 and stays at 5.
    const Case cases[] = {
        {"three tickets from A1 to B2", 5, 1, "B2", 2, 4},
        {"a former shelf runs dry at 0", 1, 0, "B2", 0, 3},
        {"to the shelf they are on: as it was, but marked", 5, 5, "A1", 5, 5},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the shelves of the previous case, which would otherwise be stored twice under the
        // same codes.
        for (ShelfLocation* s : context()->fetchObjects<ShelfLocation>(ShelfLocation::fetchRequest())) context()->deleteObject(s);
        addShelf("A1", c.fromBalance, 40);
        addShelf("B2", c.toBalance, 70);
        save();
        QList<ServerMFTicket> tickets;
        // The number runs on across the cases (A2001 to A2003, then A2004 to A2006), because the
        // server keeps the tickets of earlier cases.
        for (int i = 0; i < 3; ++i) tickets << onServer(QStringLiteral("A%1").arg(2000 + (++n)), "A1");
        alerts.answer(1000);
        EXPECT_EQ(move(tickets, c.target), 1);
        EXPECT_EQ(alerts.last().message, "Tickets moved successfully!");
        EXPECT_EQ(alerts.last().windowTitle, "Import Ticket");
        for (const ServerMFTicket& t : tickets) EXPECT_EQ(locationOnServer(*t.ticket_number), c.target);
        const ShelfLocation* a = storedShelf("A1");
        const ShelfLocation* b = storedShelf("B2");
        // When A1 is the target as well as the source, its expected balance is the target's.
        const qint64 aAfter = QString(c.target) == "A1" ? c.toAfter : c.fromAfter;
        EXPECT_EQ(a->balance(), aAfter);
        if (QString(c.target) == "B2") {
            EXPECT_EQ(b->balance(), c.toAfter);
        }
        // Marked as changed even in the third case, where the balance ends where it began.
        EXPECT_TRUE(a->countingchanged());
        EXPECT_EQ(a->currentcounter(), 40);  // a counter is the last number issued: it never moves
        EXPECT_EQ(b->currentcounter(), 70);
        EXPECT_FALSE(context()->hasChanges());
    }
}

// The server decides the move. A shelf that is not stored locally has no balance to adjust, and
// none is created for it.
TEST_F(MoveTickets, ShelvesMissingLocallyAreLeftAlone) {
    const QList<ServerMFTicket> tickets{onServer("A3001", "A1")};
    EXPECT_EQ(move(tickets, "B2"), 1);  // neither shelf is stored here
    EXPECT_EQ(locationOnServer("A3001"), "B2");
    EXPECT_EQ(alerts.last().message, "Tickets moved successfully!");
    EXPECT_TRUE(context()->fetchObjects<ShelfLocation>(ShelfLocation::fetchRequest()).isEmpty());
}

TEST_F(MoveTickets, NoShelfToChooseOrARefusalKeepsTheDialogOpen) {
    const QList<ServerMFTicket> tickets{onServer("A3001", "A1")};
    {
        // With no shelves on offer nothing can be selected, so OK only shows the request to choose
        // one.
        MFMoveTicket dialog(tickets, offered({}));
        EXPECT_EQ(dialog.windowTitle(), "Move 1 Tickets");
        dialog.findChild<QPushButton*>("cmdOK")->click();
        EXPECT_EQ(alerts.last().message, "Please select the new location to move");
        EXPECT_EQ(dialog.action(), 0);
    }
    addShelf("A1", 3);
    save();
    // A shelf the server does not know: refused, nothing moved here either.
    EXPECT_EQ(move(tickets, "Z9", {"Z9"}), 0);
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_EQ(locationOnServer("A3001"), "A1");
    // Balance and mark stay untouched after a refusal, so local counts never run ahead of the
    // server.
    EXPECT_EQ(storedShelf("A1")->balance(), 3);
    EXPECT_FALSE(storedShelf("A1")->countingchanged());
    EXPECT_FALSE(context()->hasChanges());
}
