// Matching order lines to warehouse tickets, without a window or a server.
#include "mfwarehouse/PickListRows.h"
#include "mfwarehouse/PickMatching.h"

#include <QSet>

#include <gtest/gtest.h>

#include <utility>

namespace {

// Checks, on hand-built rows and tickets, how order lines are paired with tickets and how the
// resulting rows are committed, filtered, sorted and exported. Two small builders make the input.
// Matching changes both lists in place: a row gets its ticket text, locations, remaining count and
// selection, and a free ticket that is taken gets the line's id. The commit list is then built
// from those rows, so matching has to run first. Filtering and sorting leave the rows where they
// are and work on a list of row indexes, which the export follows.
PickModel line(const QString& id, const QString& sku, qint64 quantity) {
    PickModel row;
    row.orderid = QStringLiteral("O-") + id;
    row.orderitemid = id;
    row.sku = sku;
    row.quantity = quantity;
    row.remainquantity = quantity;
    return row;
}

// Null and empty differ here: a null date or binding leaves that field unset, while "not a date"
// is stored and tests text that does not parse. The location is the first two characters of the
// number, so "B2001" lies on "B2".
ServerMFTicket ticket(const QString& number, const QString& sku, const QString& date, const QString& boundTo = {}) {
    ServerMFTicket t;
    t.ticketid = QStringLiteral("ID-") + number;
    t.ticket_number = number;
    t.sku = sku;
    t.locationid = number.left(2);
    if (!date.isNull()) t.generated_date = date;
    if (!boundTo.isNull()) t.orderitemid = boundTo;
    return t;
}

// What one row must hold after matching. The remaining count is the quantity less the tickets
// found, but not below 0: 3 units with 2 tickets leave 1, and 1 unit with 2 bound tickets leaves
// 0.
struct Expected {
    QString tickets;
    QString locations;
    qint64 remain;
    bool selected;
};

// The expected entries stand in the order of the rows, one for each row.
struct Case {
    const char* what;
    QList<PickModel> rows;
    QList<ServerMFTicket> tickets;
    QList<Expected> expected;
};

}  // namespace

TEST(PickMatching, TheCasesOfTheWarehouse) {
    // The three dates are written differently on purpose: with milliseconds, without a fraction,
    // and with a short fraction and a zone. Each has to be read as a date for the older ticket to
    // go first.
    const QString d1 = "2026-02-01T10:00:00.000";
    const QString d2 = "2026-02-02T10:00:00";
    const QString d3 = "2026-02-03T10:00:00.5Z";
    // In the first case L1 needs 3 units: B2001 is bound to it and comes first although A1001 is
    // older, A1001 fills the second unit, and "X" marks the shortfall without adding a location. A
    // row with no ticket at all gets empty text, not "X".
    const Case cases[] = {
        {"three units: the bound ticket, a free one, then a mark",
         {line("L1", "SKU-A", 3)},
         {ticket("B2001", "SKU-A", d2, "L1"), ticket("A1001", "SKU-A", d1)},
         {{"B2001, A1001, X", "B2, A1", 1, true}}},
        {"no ticket at all: selected, nothing to commit",
         {line("L1", "SKU-A", 2)},
         {ticket("A1001", "SKU-B", d1)},
         {{"", "", 2, true}}},
        {"two lines of one SKU: the older ticket to the first line, never one ticket twice",
         {line("L1", "SKU-A", 1), line("L2", "SKU-A", 2)},
         {ticket("A1002", "SKU-A", d2), ticket("A1001", "SKU-A", d1)},
         {{"A1001", "A1", 0, true}, {"A1002, X", "A1", 1, true}}},
        {"another letter case does not match",
         {line("L1", "sku-a", 1)},
         {ticket("A1001", "SKU-A", d1)},
         {{"", "", 1, true}}},
        {"a ticket bound to a line no longer listed is left alone",
         {line("L1", "SKU-A", 1)},
         {ticket("A1001", "SKU-A", d1, "GONE")},
         {{"", "", 1, true}}},
        {"undated tickets come after the dated ones",
         {line("L1", "SKU-A", 1), line("L2", "SKU-A", 1)},
         {ticket("A1009", "SKU-A", QString()), ticket("A1003", "SKU-A", d3), ticket("A1008", "SKU-A", "not a date")},
         {{"A1003", "A1", 0, true}, {"A1009", "A1", 0, true}}},
        {"two bound tickets join with a bare comma; a fully bound line takes no free ticket",
         {line("L1", "SKU-A", 2), line("L2", "SKU-B", 1)},
         {ticket("A1001", "SKU-A", d1, "L1"), ticket("B2002", "SKU-A", d2, "L1"), ticket("A1003", "SKU-A", d1)},
         {{"A1001,B2002", "A1,B2", 0, true}, {"", "", 1, true}}},
        {"more bound tickets than units keeps the count at 0",
         {line("L1", "SKU-A", 1)},
         {ticket("A1001", "SKU-A", d1, "L1"), ticket("A1002", "SKU-A", d2, "L1")},
         {{"A1001,A1002", "A1,A1", 0, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Matching writes into both lists, so it gets copies and the table stays constant.
        QList<PickModel> rows = c.rows;
        QList<ServerMFTicket> tickets = c.tickets;
        PickMatching::match(rows, tickets);
        // Stops here on a different size, because the loop below indexes the expected list by row.
        ASSERT_EQ(rows.size(), c.expected.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].ticket_number, c.expected[i].tickets) << i;
            EXPECT_EQ(rows[i].locations, c.expected[i].locations) << i;
            EXPECT_EQ(rows[i].remainquantity, c.expected[i].remain) << i;
            EXPECT_EQ(rows[i].isselected, c.expected[i].selected) << i;
        }
    }
}

TEST(PickMatching, TheFreeTicketsTakenAreBoundInMemory) {
    QList<PickModel> rows{line("L1", "SKU-A", 1)};
    QList<ServerMFTicket> tickets{ticket("A1001", "SKU-A", "2026-02-01T10:00:00"),
                                  ticket("A1002", "SKU-A", "2026-02-02T10:00:00")};
    PickMatching::match(rows, tickets);
    // One unit takes one ticket, the older A1001; A1002 must stay free for other lines.
    EXPECT_EQ(tickets[0].orderitemid, "L1");
    EXPECT_FALSE(tickets[1].isasigned());
}

TEST(PickListCommit, OnlyTrimmedTicketNumbersOfSelectedRowsAreSent) {
    QList<PickModel> rows{line("L1", "SKU-A", 3), line("L2", "SKU-B", 1), line("L3", "SKU-C", 2)};
    QList<ServerMFTicket> tickets{ticket("B2001", "SKU-A", "2026-02-02T10:00:00", "L1"),
                                  ticket("A1001", "SKU-A", "2026-02-01T10:00:00"),
                                  ticket("A1005", "SKU-B", "2026-02-01T10:00:00")};
    PickMatching::match(rows, tickets);
    // This has to follow the matching, which selects the rows itself. L2 did get A1005, so only
    // the cleared selection keeps that ticket out of the list.
    rows[1].isselected = false;  // the seller leaves the second line out
    const QList<UpdatePickListModel> list = PickListRows::commitList(rows);
    // L1's text is "B2001, A1001, X", which gives two entries; L3 is still selected but has no
    // ticket text to send.
    ASSERT_EQ(list.size(), 2);  // no "X", nothing of the unselected or the unmatched row
    EXPECT_EQ(list[0].ticket_number, "B2001");
    EXPECT_EQ(list[1].ticket_number, "A1001");  // no leading blank
    EXPECT_EQ(list[1].sku, "SKU-A");
    EXPECT_EQ(list[1].orderitemid, "L1");
    EXPECT_EQ(list[1].orderid, "O-L1");
}

TEST(PickListRows, FilterSortAndExportBytes) {
    QList<PickModel> rows{line("L1", "SKU-B", 2), line("L2", "SKU-A", 1), line("L3", "SKU-C", 3)};
    rows[0].productname = QStringLiteral("Crème brûlée set");
    rows[0].orderdate = "03/02/2026";
    rows[1].productname = "Creme tin";
    rows[1].isselected = true;
    rows[1].ticket_number = "A1001";
    rows[1].locations = "A1";
    rows[2].productname = "Other";
    rows[2].orderdate = "03/05/2026";
    // Without case or accents; never by date or quantity.
    EXPECT_EQ(PickListRows::filter(rows, "  CRÉME "), (QList<int>{0, 1}));
    EXPECT_TRUE(PickListRows::filter(rows, "03/05").isEmpty());
    // The changed quantity also shows up in the export and in the quantity sort below.
    rows[0].quantity = 77;
    EXPECT_TRUE(PickListRows::filter(rows, "77").isEmpty());
    EXPECT_EQ(PickListRows::filter(rows, "a1"), QList<int>{1});
    EXPECT_EQ(PickListRows::filter(rows, ""), (QList<int>{0, 1, 2}));

    QList<int> shown = PickListRows::filter(rows, "creme");
    PickListRows::sort(shown, rows, "sku", true);
    // Only the indexes move: SKU-A is row 1 and SKU-B is row 0.
    EXPECT_EQ(shown, (QList<int>{1, 0}));
    // Rows come in the shown order, not the stored one. Each data row ends with a tab, the header
    // does not, and no line break follows the last row.
    EXPECT_EQ(PickListRows::exportText(rows, shown),
              QByteArray("Select\tOrder\tDate\tASIN\tSKU\tCondition\tQuantity\tTickets\tLocations\tProduct Name\n"
                         "X\tO-L2\t\t\tSKU-A\t\t1\tA1001\tA1\tCreme tin\t\n"
                         "\tO-L1\t03/02/2026\t\tSKU-B\t\t77\t\t\t") +
                  QStringLiteral("Crème brûlée set\t").toUtf8());
    PickListRows::sort(shown, rows, "quantity", false);
    EXPECT_EQ(shown, (QList<int>{0, 1}));
}

// The date column sorts by the order's instant, not by its month-first text;
// an order whose time does not read comes first.
TEST(PickListRows, TheDateSortsByTheInstant) {
    // As month-first text these would sort 01/02/2026, 02/01/2025, 12/30/2025, which is the wrong
    // order in time. The times also mix a plain UTC form, a fraction and an offset.
    const std::pair<const char*, const char*> orders[] = {
        {"O-2026", "2026-01-02T10:00:00Z"},
        {"O-FEB", "2025-02-01T10:00:00.250Z"},
        {"O-DEC", "2025-12-30T10:00:00+02:00"},
        {"O-NONE", "yesterday"},
    };
    QList<PickModel> rows;
    QSet<QString> seen;
    for (const auto& [id, time] : orders) {
        Order2026 order;
        order.orderId = QString::fromLatin1(id);
        order.createdTime = QString::fromLatin1(time);
        OrderItem2026 item;
        item.orderItemId = QStringLiteral("L-") + QString::fromLatin1(id);
        item.quantityOrdered = 1;
        order.orderItems = {item};
        PickListRows::appendOrder(rows, seen, order, QStringLiteral("MM/dd/yyyy"));
    }
    ASSERT_EQ(rows.size(), 4);
    // An unreadable time still gives a row, with an empty date.
    EXPECT_EQ(rows[3].orderdate, QString());
    QList<int> shown{0, 1, 2, 3};
    PickListRows::sort(shown, rows, QStringLiteral("orderdate"), true);
    EXPECT_EQ(shown, (QList<int>{3, 1, 2, 0}));
    PickListRows::sort(shown, rows, QStringLiteral("orderdate"), false);
    // Descending is the full reverse, so the order without a readable time moves to the end.
    EXPECT_EQ(shown, (QList<int>{0, 2, 1, 3}));
}
