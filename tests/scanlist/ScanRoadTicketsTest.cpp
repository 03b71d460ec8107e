// The ticket step of a scan, in both ticket modes, over the sandbox and its
// ticket service: the number in the SKU, the outbox record, the ticket on the
// server after the ticket loop's next cycle; and a row deleted first, whose
// ticket never gets there.
#include "ScanRoadTestSupport.h"

#include "mftickets/ShelfCounterUploader.h"
#include "mftickets/TicketUploader.h"
#include "scanlist/ScanListTable.h"
#include "support/StoreWritesRefused.h"
#include "support/print/CupsSandbox.h"
#include "support/print/PrintedDocument.h"

#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>

using namespace scanroad;

namespace {

constexpr long long kYes = 1000;

struct TicketMode {
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings;
    bool advanced;
    const char* number;    // the first scan's ticket number
    const char* location;  // the outbox record's location
};

const TicketMode kSimple{"simple",
                         {{"TKIsPrintTicketLabel", "1"}, {"TKPrefix", "AAA"}, {"TKStartAt", "1"}},
                         false,
                         "AAA002",
                         "AAA"};
const TicketMode kAdvanced{"advanced", {{"MF_UseMFTicket", "1"}}, true, "A1001", "A1"};

class ScanRoadTickets : public ScanRoadTest {
protected:
    void openIn(const TicketMode& mode) {
        store({{"hasTicketNumber", "1"}, {"MF_SequenceLenght", "3"}, {"SKUPattern", "[TICKETNUMBER]-[SEQUENCE:3]"},
               {"skuNumber", "1"}});
        store(mode.settings);
        if (mode.advanced) {
            fx.sandbox.addServerShelf({{"id", "SHELF-A1"}, {"code", "A1"}, {"startat", 1}, {"maxcounter", 100}});
            auto* shelf = context()->insertNewObject<ShelfLocation>();
            shelf->setId("SHELF-A1");
            shelf->setCode("A1");
            shelf->setName("AISLE A");
            shelf->setStartat(1);
            shelf->setMaxcounter(100);
            shelf->setCountingchanged(false);
            ASSERT_TRUE(context()->save());
        }
        fx.sandbox.addProduct(product(QStringLiteral("B0TICKET01"), QStringLiteral("Ticketed teapot"), 900, 18.50));
        open();
        // The loops as the start-up starts them: a first cycle of each at once.
        screen->sendMFTickets2Server();
        waitFor([&] { return screen->ticketUploader()->completedCycles() > 0; });
        waitFor([&] { return screen->shelfCounterUploader()->completedCycles() > 0; });
    }
    static void waitFor(const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        Dispatch::waitUntil([&] { return done() || waited.elapsed() > 60000; });
        ASSERT_TRUE(done());
    }
    // The ticket loop's next cycle, 30 s later (the counter loop's comes due on the way).
    void nextTicketCycle() {
        const int tickets = screen->ticketUploader()->completedCycles();
        const int counters = screen->shelfCounterUploader()->completedCycles();
        // A cycle counts itself done a moment before its job arms the next one.
        waitFor([&] { return screen->ticketUploader()->isArmed() && screen->shelfCounterUploader()->isArmed(); });
        clock->advance(TicketUploader::kInterval);
        waitFor([&] { return screen->ticketUploader()->completedCycles() > tickets; });
        waitFor([&] { return screen->shelfCounterUploader()->completedCycles() > counters; });
    }
    QStringList outbox() {
        QStringList numbers;
        for (Tickets* t : context()->fetchObjects<Tickets>(Tickets::fetchRequest())) {
            numbers << t->ticket_number() + QLatin1Char('@') + t->locationid();
        }
        return numbers;
    }
    QStringList serverTickets() const {
        QStringList numbers;
        for (const QJsonObject& t : fx.sandbox.serverTickets()) {
            numbers << t["ticket_number"].toString() + QLatin1Char('/') + t["sku"].toString();
        }
        return numbers;
    }
    ShelfLocation* shelf() {
        const QList<ShelfLocation*> shelves = context()->fetchObjects<ShelfLocation>(ShelfLocation::fetchRequest());
        return shelves.value(0);
    }

    void scanNumbersTheRowAndUploadsItsTicket(const TicketMode& mode) {
        SCOPED_TRACE(mode.name);
        openIn(mode);
        scan(QStringLiteral("B0TICKET01"));
        ASSERT_EQ(rows().size(), 1);
        ScanListObject* row = rows().first();
        EXPECT_EQ(row->ticket_number(), mode.number);
        EXPECT_EQ(row->mSKU(), QString::fromLatin1(mode.number) + "-001");
        EXPECT_EQ(outbox(), QStringList{QString::fromLatin1(mode.number) + '@' + mode.location});
        EXPECT_EQ(alerts.count(), 0u);
        if (mode.advanced) {
            EXPECT_EQ(shelf()->currentcounter(), 1);
            EXPECT_EQ(shelf()->balance(), 1);
            EXPECT_TRUE(shelf()->countingchanged());
        } else {
            EXPECT_EQ(Settings::shared().stringValue("TKStartAt"), "2");
        }
        EXPECT_TRUE(serverTickets().isEmpty());

        nextTicketCycle();
        EXPECT_EQ(serverTickets(), QStringList{QString::fromLatin1(mode.number) + '/' + row->mSKU()});
        EXPECT_TRUE(outbox().isEmpty());
        const QJsonObject sent = fx.sandbox.serverTickets().first();
        EXPECT_EQ(sent["locationid"].toString(), mode.location);
        EXPECT_EQ(sent["asin"].toString(), "B0TICKET01");
        EXPECT_EQ(sent["productname"].toString(), "Ticketed teapot");
        EXPECT_EQ(sent["condition"].toString(), "New");
        if (mode.advanced) {
            // The shelf's counters went too.
            EXPECT_FALSE(shelf()->countingchanged());
            EXPECT_EQ(fx.sandbox.serverShelves()[0]["currentcounter"].toInt(), 1);
        }
    }

    void aRowDeletedFirstNeverReachesTheServer(const TicketMode& mode) {
        SCOPED_TRACE(mode.name);
        openIn(mode);
        scan(QStringLiteral("B0TICKET01"));
        ASSERT_EQ(rows().size(), 1);
        ASSERT_EQ(outbox().size(), 1);
        screen->findChild<ScanListTable*>("theTable")->selectionModel()->select(screen->findChild<ScanListTable*>("theTable")->model()->index(0, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        alerts.answer(kYes);
        screen->findChild<QPushButton*>("cmdDeleteRow")->click();
        EXPECT_TRUE(outbox().isEmpty());
        if (mode.advanced) {
            EXPECT_EQ(shelf()->balance(), 0);
            EXPECT_TRUE(shelf()->countingchanged());
        }
        nextTicketCycle();
        EXPECT_TRUE(serverTickets().isEmpty());
        EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/OrvantaClientAPI/MFTicket/SaveTickets")), 0);
        if (mode.advanced) {
            EXPECT_EQ(fx.sandbox.serverShelves()[0]["balance"].toInt(), 0);
        }
        // The number is not handed out again.
        scan(QStringLiteral("B0TICKET01"));
        EXPECT_NE(rows().value(0) ? rows().first()->ticket_number() : QString(), QString::fromLatin1(mode.number));
    }
};

TEST_F(ScanRoadTickets, SimpleModeNumbersTheRowAndItsTicketReachesTheServer) {
    scanNumbersTheRowAndUploadsItsTicket(kSimple);
}

TEST_F(ScanRoadTickets, AdvancedModeNumbersTheRowOnTheChosenShelf) { scanNumbersTheRowAndUploadsItsTicket(kAdvanced); }

TEST_F(ScanRoadTickets, SimpleModeRowDeletedBeforeItsUploadLeavesNoTicket) {
    aRowDeletedFirstNeverReachesTheServer(kSimple);
}

TEST_F(ScanRoadTickets, AdvancedModeRowDeletedBeforeItsUploadRestoresTheBalance) {
    aRowDeletedFirstNeverReachesTheServer(kAdvanced);
}

TEST_F(ScanRoadTickets, AdvancedModeWithoutAShelfGivesTheRowNoNumber) {
    store({{"hasTicketNumber", "1"}, {"MF_UseMFTicket", "1"}, {"SKUPattern", "X-[TICKETNUMBER]-[SEQUENCE:3]"},
           {"skuNumber", "1"}});
    fx.sandbox.addProduct(product(QStringLiteral("B0TICKET01"), QStringLiteral("Ticketed teapot"), 900, 18.50));
    open();
    scan(QStringLiteral("B0TICKET01"));
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows().first()->mSKU(), "X--001");
    EXPECT_EQ(rows().first()->ticket_number(), "");
    EXPECT_TRUE(outbox().isEmpty());
}

}  // namespace

// A scan whose ticket outbox record the store refuses: the refusal is shown,
// the record is taken back (no lookup finds it as stored) and no ticket
// label prints; the next scan, with the store taking writes, prints its own.
TEST_F(ScanRoadTickets, ATicketRecordTheStoreRefusesIsShownAndLeavesNoRowNoNumberAndNoPrint) {
    const QString cups = CupsSandbox::attach();
    if (!cups.isEmpty()) GTEST_SKIP() << cups.toStdString();
    store({{"TKLabelSize", "2 1/4\" x 1 1/4\""}, {"TKPrinter", "Orvanta_PDF"}, {"TKIsPrintPreview", "0"},
           {"TKIsAutoPrint", "1"}});
    openIn(kSimple);
    const auto newJobs = [](const QList<int>& before) {
        QList<int> jobs = CupsSandbox::jobIds();
        for (int id : before) jobs.removeAll(id);
        return jobs.size();
    };
    QList<int> before = CupsSandbox::jobIds();
    const size_t alertsBefore = alerts.count();
    {
        const StoreWritesRefused refused(QStringLiteral("Tickets"));
        scan(QStringLiteral("B0TICKET01"));
    }
    // The row, its number and its record go in one save: the refused save
    // leaves no row holding a number the server never gets.
    EXPECT_TRUE(rows().isEmpty());
    ASSERT_EQ(alerts.count(), alertsBefore + 1);
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
    EXPECT_TRUE(outbox().isEmpty());
    for (StoreObject* o : context()->insertedObjects()) {
        EXPECT_EQ(o->as<Tickets>(), nullptr);
        EXPECT_EQ(o->as<ScanListObject>(), nullptr);
    }
    EXPECT_EQ(newJobs(before), 0);

    before = CupsSandbox::jobIds();
    scan(QStringLiteral("B0TICKET01"));
    ASSERT_EQ(rows().size(), 1);
    EXPECT_FALSE(rows().first()->ticket_number().isEmpty());
    EXPECT_EQ(outbox().size(), 1);
    EXPECT_EQ(alerts.count(), alertsBefore + 1);
    EXPECT_EQ(newJobs(before), 1);
}

// A scan that adds a unit to a row (the merge of a rescanned product) draws
// a number for the added unit and prints its label alone, with or without
// the preview; the row's earlier numbers are neither printed again nor
// drawn anew.
class ScanRoadTicketMerge : public ScanRoadTickets, public ::testing::WithParamInterface<bool> {};

TEST_P(ScanRoadTicketMerge, AScanAddingAUnitToARowPrintsOnlyTheNewUnitsTicket) {
    const QString cups = CupsSandbox::attach();
    if (!cups.isEmpty()) GTEST_SKIP() << cups.toStdString();
    const bool preview = GetParam();
    store({{"TKLabelSize", "2 1/4\" x 1 1/4\""}, {"TKPrinter", "Orvanta_PDF"},
           {"TKIsPrintPreview", preview ? "1" : "0"}, {"TKIsAutoPrint", "1"}, {"addexistingsku", "1"}});
    openIn(kSimple);
    store({{"hasTicketNumber", "0"}, {"SKUPattern", "MF-[SEQUENCE:2]"}});
    // The labels printed since `before` (the PDF's text does not give the
    // number back: the row's list and the outbox tell which were drawn).
    const auto labelsPrinted = [](const QList<int>& before) {
        int labels = 0;
        for (int id : CupsSandbox::jobIds()) {
            if (!before.contains(id)) labels += PrintedDocument::fromFile(CupsSandbox::waitForOutput(id)).pageCount();
        }
        return labels;
    };
    // With the preview each label passes the print dialog.
    const auto acceptPrintDialogs = [&](int count) {
        if (!preview) return;
        for (int i = 0; i < count; ++i) modal.then([](QDialog& dialog) { dialog.accept(); });
    };

    QList<int> before = CupsSandbox::jobIds();
    acceptPrintDialogs(1);
    scan(QStringLiteral("B0TICKET01"));
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows().first()->ticket_number(), "AAA002");
    EXPECT_EQ(labelsPrinted(before), 1);

    // Each rescan adds a unit: one number drawn, one label printed.
    for (const char* expected : {"AAA002,AAA003", "AAA002,AAA003,AAA004"}) {
        SCOPED_TRACE(expected);
        before = CupsSandbox::jobIds();
        acceptPrintDialogs(1);
        scan(QStringLiteral("B0TICKET01"));
        ASSERT_EQ(rows().size(), 1);
        EXPECT_EQ(rows().first()->ticket_number(), QLatin1String(expected));
        EXPECT_EQ(labelsPrinted(before), 1);
    }
    EXPECT_EQ(rows().first()->quantity(), "3");
    EXPECT_EQ(rows().first()->ticket_number(), "AAA002,AAA003,AAA004");
    QStringList queued = outbox();
    queued.sort();
    EXPECT_EQ(queued, (QStringList{"AAA002@AAA", "AAA003@AAA", "AAA004@AAA"}));
    EXPECT_EQ(modal.opened().size(), preview ? 3u : 0u);
    EXPECT_EQ(alerts.count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutPreview, ScanRoadTicketMerge, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Previewed") : std::string("Direct");
                         });
