// Ticket modes and numbering over the real store: the numbers, the counters,
// a row's tickets with their outbox records, and the tickets a deleted row
// gives back to the ticket server (the sandbox).
#include "TicketTestSupport.h"

#include "mftickets/MFTicketSettings.h"
#include "mftickets/PrintTicketUtils.h"
#include "mftickets/ShelfLocationUtils.h"
#include "support/NoCountTexts.h"

#include <QJsonDocument>

#include <limits>

using namespace tickettest;

namespace {

constexpr long long kYes = 1000;
constexpr long long kNo = 1001;

class Numbering : public TicketTest {
protected:
    void SetUp() override {
        TicketTest::SetUp();
        for (const char* key : {"MF_UseMFTicket", "TKIsPrintTicketLabel", "TKIsAutoPrint", "MF_AutoPrint",
                                "TKIsPrintPreview", "MF_PrintPreview", "MF_SequenceLenght"}) {
            settings().remove(QLatin1String(key));
        }
    }
    static QStringList numbersOf(const QList<TicketRef>& tickets) {
        QStringList numbers;
        for (const TicketRef& t : tickets) numbers << t->ticket_number();
        return numbers;
    }
};

TEST_F(Numbering, AShelfIssuesItsStartThenCountsUp) {
    store({{"MF_SequenceLenght", "3"}});
    ShelfLocation* a1 = addShelf("A1", 1);
    save();
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(a1, std::nullopt), QString("A1001"));
    EXPECT_EQ(a1->currentcounter(), 1);
    EXPECT_EQ(a1->balance(), 1);
    EXPECT_TRUE(a1->countingchanged());
    EXPECT_FALSE(context()->hasChanges());  // stored at once
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(a1, QStringLiteral("ignored")), QString("A1002"));

    // A start raised above the counter makes the next number jump to it;
    // lowering it has no effect until the counter is reset.
    ShelfLocation* b = addShelf("B", 1, 3, 3);
    save();
    b->setStartat(50);
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(b, std::nullopt), QString("B050"));
    b->setStartat(1);
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(b, std::nullopt), QString("B051"));
    // More digits than the width are written in full.
    ShelfLocation* c = addShelf("C", 1, 1233);
    save();
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(c, std::nullopt), QString("C1234"));
}

TEST_F(Numbering, TheSimpleCounterAndTheWidthInBothModes) {
    struct Case {
        const char* width;  // nullptr: missing
        const char* prefix;
        const char* startAt;
        std::optional<QString> number;
        const char* storedCounter;
    };
    const Case cases[] = {
        {nullptr, "AAA", "1", QString("AAA2"), "2"},
        {"3", "AAA", "1", QString("AAA002"), "2"},
        {"0", "AAA", "7", QString("AAA8"), "8"},
        {"", "AAA", "7", QString("AAA8"), "8"},
        {"12", "T", "7", QString("T000000000008"), "8"},
        {" 4 ", "T", "41", QString("T0042"), "42"},
        // Without a prefix there is no number, yet the counter moves.
        {"3", "", "5", std::nullopt, "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width ? c.width : "missing") + " " + c.prefix);
        // Each case starts with no number held (cases issue the same numbers).
        TicketNumbersHeld::forgetServerNumbers();
        if (c.width) store({{"MF_SequenceLenght", c.width}});
        else settings().remove("MF_SequenceLenght");
        store({{"TKPrefix", c.prefix}, {"TKStartAt", c.startAt}});
        const QString prefix = MFTicketSettings().prefix();
        EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(nullptr, prefix), c.number);
        EXPECT_EQ(setting("TKStartAt"), c.storedCounter);
    }
    // No prefix at all: none, the counter moves all the same.
    store({{"TKStartAt", "9"}});
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(nullptr, std::nullopt), std::nullopt);
    EXPECT_EQ(setting("TKStartAt"), "10");
}

// A stored counter or width is read by the count reader: a text that is no
// count ("12abc" between two keystrokes, "-1", a number above its bound)
// draws no number and moves nothing, with the reader's message; never its
// leading digits, a wrapped or a held value.
TEST_F(Numbering, AStoredCounterOrWidthThatIsNoCountDrawsNothing) {
    struct Case {
        const char* key;
        QString text;
        QString refusal;  // "": the number below is drawn
        const char* number;
    };
    std::vector<Case> cases;
    for (const nocount::NoCount& n : nocount::texts(std::numeric_limits<qint64>::max())) {
        cases.push_back({"TKStartAt", n.text, n.refusal, ""});
    }
    cases.insert(cases.end(),
                 {
                     {"TKStartAt", " 7 ", "", "AAA8"},
                     {"TKStartAt", "4294967303", "", "AAA4294967304"},
                     {"MF_SequenceLenght", "abc", "The quantity must be a whole number", ""},
                     {"MF_SequenceLenght", "3abc", "The quantity must be a whole number", ""},
                     {"MF_SequenceLenght", "-1", "The quantity cannot be below 0", ""},
                     {"MF_SequenceLenght", "1e3", "The quantity must be a whole number", ""},
                     {"MF_SequenceLenght", "3.5", "The quantity must be a whole number", ""},
                     {"MF_SequenceLenght", "4294967303", "The quantity cannot be more than 64", ""},
                     {"MF_SequenceLenght", "99999999999999999999", "The quantity cannot be more than 64", ""},
                     {"MF_SequenceLenght", " 3 ", "", "AAA002"},
                 });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " \"" + c.text.toStdString() + "\"");
        TicketNumbersHeld::forgetServerNumbers();
        settings().remove("MF_SequenceLenght");
        store({{"TKPrefix", "AAA"}, {"TKStartAt", "1"}, {c.key, qUtf8Printable(c.text)}});
        const size_t before = alerts.count();
        const std::optional<QString> number = PrintTicketUtils::generateNewTicketNumber_locationId(nullptr, QStringLiteral("AAA"));
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(number, std::nullopt);
            ASSERT_EQ(alerts.count(), before + 1);
            EXPECT_TRUE(alerts.last().message.startsWith(c.refusal)) << alerts.last().message.toStdString();
            EXPECT_TRUE(alerts.last().message.contains(QStringLiteral("\u201C%1\u201D").arg(c.text)));
            EXPECT_EQ(alerts.last().windowTitle, "MF Ticket");
            EXPECT_EQ(setting(c.key), c.text);  // nothing moved
            if (QLatin1String(c.key) != QLatin1String("TKStartAt")) EXPECT_EQ(setting("TKStartAt"), "1");
        } else {
            EXPECT_EQ(number, QString::fromLatin1(c.number));
            EXPECT_EQ(alerts.count(), before);
        }
    }

    // A row's tickets end at the first number not drawn: none is made.
    store({{"TKPrefix", "AAA"}, {"TKStartAt", "12abc"}});
    ScanListObject* row = addRow("SKU-1");
    save();
    EXPECT_TRUE(numbersOf(PrintTicketUtils::generateNewMFTickets_printQty_countExistingTicket_location_locationId(
                              row, 2, false, nullptr, QStringLiteral("AAA")))
                    .isEmpty());
    EXPECT_TRUE(row->ticket_number().isEmpty());
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_EQ(setting("TKStartAt"), "12abc");
}

TEST_F(Numbering, ModesFollowTheirSettings) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> settings;
        bool advanced, single, allow, autoPrint, preview;
    };
    const Case cases[] = {
        {{}, false, false, false, false, false},
        {{{"TKIsPrintTicketLabel", "1"}, {"TKIsAutoPrint", "1"}, {"TKIsPrintPreview", "1"}}, false, true, true, true, true},
        {{{"TKIsPrintTicketLabel", "YES"}, {"TKIsAutoPrint", "1"}}, false, false, false, false, false},
        // Advanced mode wins over the simple settings.
        {{{"MF_UseMFTicket", "1"}, {"TKIsPrintTicketLabel", "1"}, {"TKIsAutoPrint", "1"}, {"MF_AutoPrint", "0"},
          {"TKIsPrintPreview", "1"}},
         true, false, true, false, false},
        {{{"MF_UseMFTicket", "1"}, {"MF_AutoPrint", "1"}, {"MF_PrintPreview", "1"}}, true, false, true, true, true},
        {{{"MF_UseMFTicket", "0"}, {"MF_AutoPrint", "1"}}, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SetUp();
        for (const auto& [key, value] : c.settings) settings().setValue(QLatin1String(key), QString::fromLatin1(value));
        SCOPED_TRACE(c.settings.empty() ? "none" : c.settings.front().first);
        EXPECT_EQ(PrintTicketUtils::isAdvancedMode(), c.advanced);
        EXPECT_EQ(PrintTicketUtils::isSingleMode(), c.single);
        EXPECT_EQ(PrintTicketUtils::isAllowPrintTicket(), c.allow);
        EXPECT_EQ(PrintTicketUtils::isAutoPrintTicket(), c.autoPrint);
        EXPECT_EQ(PrintTicketUtils::isPrintTicketPreview(), c.preview);
    }
}

TEST_F(Numbering, ARowsListedNumbersAreReusedAndTheRestIsMadeUp) {
    store({{"MF_SequenceLenght", "3"}});
    ShelfLocation* a1 = addShelf("A1", 1, 2, 2);
    ScanListObject* row = addRow("SKU-1", "A1001, ,A1002", "3");
    Tickets* waiting = addOutbox("A1001", "SKU-1", "A1");
    save();
    const QList<TicketRef> tickets =
        PrintTicketUtils::generateNewMFTickets_printQty_countExistingTicket_location_locationId(row, 3, true, a1, {});
    EXPECT_EQ(numbersOf(tickets), (QStringList{"A1001", "A1002", "A1003"}));
    EXPECT_EQ(tickets[0]->id(), waiting->id());                 // the outbox record's id
    EXPECT_EQ(tickets[0]->generated_date(), waiting->generated_date());
    EXPECT_EQ(tickets[1]->id().size(), 36);                     // a new one
    for (const TicketRef& t : tickets) {
        EXPECT_EQ(t->locationid(), "A1");
        EXPECT_EQ(t->sku(), "SKU-1");
        EXPECT_EQ(t->asin(), "B0SBX00001");
        EXPECT_EQ(t->productname(), "Title of SKU-1");
        EXPECT_EQ(t->condition(), "UsedGood");
        EXPECT_EQ(t->managedObjectContext(), nullptr);
    }
    // The stored list is extended unchanged. A1002, which has left the outbox
    // (uploaded or given back), is printed again but never queued again.
    EXPECT_EQ(row->ticket_number(), "A1001, ,A1002,A1003");
    QStringList queued = outbox();
    queued.sort();
    EXPECT_EQ(queued, (QStringList{"A1001", "A1003"}));
    EXPECT_EQ(a1->currentcounter(), 3);
    EXPECT_EQ(a1->balance(), 3);
    EXPECT_FALSE(context()->hasChanges());

    // Five listed and two asked: all five, none made.
    ScanListObject* five = addRow("SKU-5", "B1,B2,B3,B4,B5", "2");
    save();
    EXPECT_EQ(numbersOf(PrintTicketUtils::generateNewMFTickets_printQty_countExistingTicket_location_locationId(
                  five, 2, true, a1, {})),
              (QStringList{"B1", "B2", "B3", "B4", "B5"}));
    EXPECT_EQ(a1->currentcounter(), 3);

    // Without reuse the row's list is replaced by the new numbers.
    EXPECT_EQ(numbersOf(PrintTicketUtils::generateNewMFTickets_printQty_countExistingTicket_location_locationId(
                  five, 2, false, a1, {})),
              (QStringList{"A1004", "A1005"}));
    EXPECT_EQ(five->ticket_number(), "A1004,A1005");
}

TEST_F(Numbering, EachNumberIsCommittedShelfRowOutboxBeforeTheNext) {
    ShelfLocation* a1 = addShelf("A1", 1);
    ScanListObject* row = addRow("SKU-1");
    save();
    // What each save of the main context wrote: the shelf's counter, the row's list, the records.
    QStringList saves;
    QObject::connect(context(), &StoreContext::didSave, context(), [&] {
        saves << QStringLiteral("%1|%2|%3").arg(a1->currentcounter()).arg(row->ticket_number()).arg(
                     context()->count(Tickets::fetchRequest()));
    });
    PrintTicketUtils::generateNewMFTickets_printQty_countExistingTicket_location_locationId(row, 2, true, a1, {});
    // One save per number: its shelf's counter, the row's list and its record together.
    EXPECT_EQ(saves, (QStringList{"1|A11|1", "2|A11,A12|2"}));
}

TEST_F(Numbering, AShelfOverItsLimitAsksFirst) {
    ShelfLocation* a1 = addShelf("A1", 1, 9, 9, 10);
    ScanListObject* row = addRow("SKU-1");
    save();
    alerts.answer(kNo);
    EXPECT_TRUE(PrintTicketUtils::generateNewMFTickets_printQty_countExistingTicket_location_locationId(row, 3, true, a1, {})
                    .isEmpty());
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message,
              "Shelf location: A1\nStorage limit: 10\nCurrent number of ticket: 9\n\nPrinting this MF ticket will over "
              "the limit.\nDo you want to continue to print the MF Ticket in this location?");
    EXPECT_TRUE(alerts.last().warning);
    EXPECT_EQ(a1->currentcounter(), 9);
    EXPECT_EQ(a1->balance(), 9);
    EXPECT_TRUE(outbox().isEmpty());

    alerts.answer(kYes);
    EXPECT_EQ(numbersOf(PrintTicketUtils::generateNewMFTickets_printQty_countExistingTicket_location_locationId(
                  row, 3, true, a1, {})),
              (QStringList{"A110", "A111", "A112"}));
    EXPECT_EQ(a1->balance(), 12);

    // Simple mode has no limit to ask about.
    store({{"TKPrefix", "AAA"}, {"TKStartAt", "1"}});
    const size_t before = alerts.count();
    ScanListObject* simple = addRow("SKU-S");
    save();
    EXPECT_EQ(numbersOf(PrintTicketUtils::generateNewMFTickets_printQty_countExistingTicket_location_locationId(
                  simple, 2, true, nullptr, QStringLiteral("AAA"))),
              (QStringList{"AAA2", "AAA3"}));
    EXPECT_EQ(alerts.count(), before);
    const QStringList waiting = outbox();
    EXPECT_EQ(waiting.size(), 5);
    EXPECT_TRUE(waiting.contains("AAA2") && waiting.contains("AAA3"));
}

TEST_F(Numbering, AReprintListsTheRowsNumbersWithoutStoringAnything) {
    ScanListObject* row = addRow("SKU-1", " A1001 ,,A1002");
    ScanListObject* none = addRow("SKU-2");
    save();
    const QList<TicketRef> tickets = PrintTicketUtils::parseTickets_LocationId(row, "A1");
    EXPECT_EQ(numbersOf(tickets), (QStringList{"A1001", "A1002"}));
    EXPECT_EQ(tickets[0]->id(), "");
    EXPECT_EQ(tickets[0]->locationid(), "A1");
    EXPECT_TRUE(PrintTicketUtils::parseTickets_LocationId(none, "A1").isEmpty());
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_TRUE(outbox().isEmpty());
    // A row without a SKU stores nothing; a record is added once per number and SKU.
    ScanListObject* noSku = addRow("");
    PrintTicketUtils::saveTicket_LocationId_product("Z1", "A1", noSku);
    PrintTicketUtils::saveTicket_LocationId_product("Z2", "A1", row);
    PrintTicketUtils::saveTicket_LocationId_product("Z2", "A1", row);
    EXPECT_EQ(outbox(), QStringList{"Z2"});
    PrintTicketUtils::purgeTickets();
    EXPECT_TRUE(outbox().isEmpty());
}

TEST_F(Numbering, ADeletedRowGivesBackOnlyTheTicketsStillInTheOutbox) {
    fx.sandbox.addServerShelf({{"id", "SHELF-A1"}, {"code", "A1"}, {"balance", 2}});
    fx.sandbox.addServerTicket({{"id", "ID-A1002"}, {"ticket_number", "A1002"}, {"sku", "SKU-1"}, {"locationid", "A1"}});
    fx.sandbox.addServerTicket({{"id", "ID-A1001"}, {"ticket_number", "A1001"}, {"sku", "SKU-1"}, {"locationid", "A1"}});
    ShelfLocation* a1 = addShelf("A1", 1, 2, 2);
    addOutbox("A1002", "SKU-1", "A1");
    save();
    fx.sandbox.clearRequests();
    PrintTicketUtils::deleteTicket_sku("A1001,A1002", "SKU-1");
    // One server call, for the number still waiting; A1001 left the outbox before.
    ASSERT_EQ(fx.sandbox.requestCount(kTicketPath + "DeleteTicket/"), 1);
    EXPECT_EQ(QJsonDocument::fromJson(fx.sandbox.lastRequest()->body).object()["ticket_number"].toString(), "A1002");
    EXPECT_EQ(serverNumbers(), QStringList{"A1001"});
    EXPECT_EQ(a1->balance(), 1);
    EXPECT_TRUE(a1->countingchanged());
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_FALSE(context()->hasChanges());  // one save

    // Refused by the server (it never had it): the record goes and the balance drops all the same.
    addOutbox("A1003", "SKU-1", "A1");
    save();
    PrintTicketUtils::deleteTicket_sku(" A1003 ", "SKU-1");
    EXPECT_TRUE(Log::capturedContains("Delete Ticket Ticket not found"));
    EXPECT_EQ(a1->balance(), 0);
    EXPECT_TRUE(outbox().isEmpty());

    // A record without a location takes the one the server names.
    fx.sandbox.addServerTicket({{"id", "ID-B"}, {"ticket_number", "A1009"}, {"sku", "SKU-1"}, {"locationid", "A1"}});
    addOutbox("A1009", "SKU-1", "");
    a1->setBalance(5);
    save();
    PrintTicketUtils::deleteTicket_sku("A1009", "SKU-1");
    EXPECT_EQ(a1->balance(), 4);

    // Nothing listed, or nothing waiting: no call at all.
    fx.sandbox.clearRequests();
    PrintTicketUtils::deleteTicket_sku("  ", "SKU-1");
    PrintTicketUtils::deleteTicket_sku("A1001", "SKU-1");
    EXPECT_EQ(fx.sandbox.requestCount(), 0);
}

}  // namespace

namespace {

// A number held by a row of the scan list, the outbox or the server (as last
// read) is never issued again: the counter moves past it, in both modes.
TEST_F(Numbering, ANumberSomethingHoldsIsPassedOver) {
    store({{"MF_SequenceLenght", "3"}, {"TKPrefix", "AAA"}, {"TKStartAt", "1"}});
    ShelfLocation* a1 = addShelf("A1", 1);  // counter 0: its start, A1001, comes next
    addRow("SKU-1", "A1001, A1003");
    addOutbox("A1002", "SKU-2", "A1");
    addRow("SKU-9", "A10050");  // holds A10050, not A1005
    addRow("SKU-3", "AAA002");
    save();
    TicketNumbersHeld::noteServerNumber("A1004");

    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(a1, {}), "A1005");
    EXPECT_EQ(a1->currentcounter(), 5);
    EXPECT_EQ(a1->balance(), 1);  // one ticket issued
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(a1, {}), "A1006");

    // Simple mode: the prefix's counter passes AAA002.
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(nullptr, QStringLiteral("AAA")), "AAA003");
    EXPECT_EQ(setting("TKStartAt"), "3");

    // A ticket the program deleted on the server no longer holds its number.
    TicketNumbersHeld::forgetServerNumber("A1004");
    EXPECT_FALSE(TicketNumbersHeld::isHeld("A1004"));
    EXPECT_TRUE(TicketNumbersHeld::isHeld("A1003"));
}

}  // namespace

// A number another shelf's code also makes is passed over: at 3 digits A1's
// 1001st number is A11001, A11's first; at 4 digits A1's first is A10001,
// which A10 issued at 3 digits.
TEST_F(Numbering, ANumberAnotherShelfsCodeMakesIsPassedOver) {
    store({{"MF_SequenceLenght", "3"}});
    ShelfLocation* a1 = addShelf("A1", 1, 1000);
    addShelf("A11", 1, 0);
    ShelfLocation* a10 = addShelf("A10", 1, 5);
    save();
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(a1, {}), "A12000");
    EXPECT_EQ(a1->currentcounter(), 2000);
    // A shorter code's numbers are left to its issued counters: A10's own go on.
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(a10, {}), "A10006");

    store({{"MF_SequenceLenght", "4"}});
    a1->setCurrentcounter(0);
    save();
    // A10 issued counters 1 to 6 at 3 digits: A10001 ... A10006 are its numbers.
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(a1, {}), "A10007");
}

// Counters are 64-bit and never move back: 4294967296 is not read as 0.
TEST_F(Numbering, CountersAre64BitAndNeverMoveBack) {
    store({{"MF_SequenceLenght", "3"}, {"TKStartAt", "4294967296"}});
    ShelfLocation* a1 = addShelf("A1", 1, 4294967296LL, 4294967296LL);
    save();
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(a1, {}), "A14294967297");
    EXPECT_EQ(a1->currentcounter(), 4294967297LL);
    EXPECT_EQ(a1->balance(), 4294967297LL);
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(nullptr, QStringLiteral("S")), "S4294967297");
    EXPECT_EQ(setting("TKStartAt"), "4294967297");
    // Stored as read.
    context()->reset();
    ShelfLocation* stored = ShelfLocationUtils::getShelfLocationByCode_context(QStringLiteral("A1"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->currentcounter(), 4294967297LL);
}

// Simple mode: a "Start at" lowered below numbers already issued never hands
// one out again.
TEST_F(Numbering, ALoweredSimpleCounterPassesOverTheNumbersIssued) {
    store({{"TKIsPrintTicketLabel", "1"}, {"TKPrefix", "TK"}, {"TKStartAt", "0"}, {"MF_SequenceLenght", "3"}});
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(nullptr, QStringLiteral("TK")), "TK001");
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(nullptr, QStringLiteral("TK")), "TK002");
    store({{"TKStartAt", "0"}});
    context()->reset();  // what a restart reads
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(nullptr, QStringLiteral("TK")), "TK003");
    EXPECT_EQ(setting("TKStartAt"), "3");
}
