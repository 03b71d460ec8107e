// The ticket and shelf-counter upload loops on the test clock, over the real
// store and the sandbox: batches, refusals, the stop and pause tests, changes
// made while a call is in flight, and a row deleted during an upload.
#include "TicketTestSupport.h"

#include "mftickets/PrintTicketUtils.h"
#include "mftickets/ShelfCounterUploader.h"
#include "mftickets/TicketOutboxTurn.h"
#include "mftickets/TicketUploader.h"
#include "app/store/PersistentStore.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <atomic>

using namespace tickettest;

namespace {

class UploadLoops : public TicketTest {
protected:
    void SetUp() override {
        TicketTest::SetUp();
        clock = &fx.useTestClock();
    }
    void TearDown() override {
        exiting = true;
        tickets.reset();
        counters.reset();
        TicketTest::TearDown();
    }

    // The loops, started as the main screen starts them: a cycle at once.
    void startTickets() {
        tickets = std::make_unique<TicketUploader>(context(), [this] { return exiting.load(); });
        const int before = tickets->completedCycles();
        tickets->sendTickets();
        waitForCycle([&] { return tickets->completedCycles(); }, before);
    }
    void startCounters() {
        counters = std::make_unique<ShelfCounterUploader>(context(), [this] { return exiting.load(); });
        const int before = counters->completedCycles();
        counters->sendTicketCounting();
        waitForCycle([&] { return counters->completedCycles(); }, before);
    }
    static void waitForCycle(const std::function<int()>& cycles, int before) {
        QElapsedTimer waited;
        waited.start();
        Dispatch::waitUntil([&] { return cycles() > before || waited.elapsed() > 60000; });
        ASSERT_GT(cycles(), before);
    }
    static void waitUntilArmed(const std::function<bool()>& armed) {
        QElapsedTimer waited;
        waited.start();
        Dispatch::waitUntil([&] { return armed() || waited.elapsed() > 10000; });
        ASSERT_TRUE(armed());
    }
    // Lets the armed cycle's time come and waits for the cycle to end.
    void nextTicketCycle() {
        const int before = tickets->completedCycles();
        // The cycle counts itself done a moment before its job arms the next
        // one: advancing the clock before that would leave the next cycle
        // armed a whole interval after the advance.
        waitUntilArmed([&] { return tickets->isArmed(); });
        clock->advance(TicketUploader::kInterval);
        waitForCycle([&] { return tickets->completedCycles(); }, before);
    }
    void nextCounterCycle() {
        const int before = counters->completedCycles();
        waitUntilArmed([&] { return counters->isArmed(); });
        clock->advance(ShelfCounterUploader::kInterval);
        waitForCycle([&] { return counters->completedCycles(); }, before);
    }
    int calls(const char* operation) const { return fx.sandbox.requestCount(kTicketPath + QLatin1String(operation)); }
    // Waits until the log shows `line` (a cycle in flight).
    static void waitForLog(const QString& line) {
        QElapsedTimer waited;
        waited.start();
        Dispatch::waitUntil([&] { return Log::capturedContains(line) || waited.elapsed() > 30000; });
        ASSERT_TRUE(Log::capturedContains(line)) << line.toStdString();
    }
    qint64 storedOutbox() const {
        return fx.app->managedObjectContext()->count(Tickets::fetchRequest());
    }

    TestClock* clock = nullptr;
    std::atomic<bool> exiting{false};
    std::unique_ptr<TicketUploader> tickets;
    std::unique_ptr<ShelfCounterUploader> counters;
};

TEST_F(UploadLoops, FortyFiveRecordsGoTwentyTwentyAndFiveThirtySecondsApart) {
    for (int i = 0; i < 45; ++i) addOutbox(QStringLiteral("A1%1").arg(100 + i), QStringLiteral("SKU-%1").arg(i), "A1", 100 - i);
    save();
    startTickets();
    EXPECT_EQ(storedOutbox(), 25);
    EXPECT_EQ(calls("SaveTickets"), 1);
    EXPECT_TRUE(tickets->isArmed());
    // Nothing more before the 30 s are up.
    clock->advance(std::chrono::seconds(29));
    QTest::qWait(50);
    EXPECT_EQ(calls("SaveTickets"), 1);
    clock->advance(std::chrono::seconds(1));
    waitForCycle([&] { return tickets->completedCycles(); }, 1);
    EXPECT_EQ(storedOutbox(), 5);
    nextTicketCycle();
    EXPECT_EQ(storedOutbox(), 0);
    // The oldest went first, each once, with overwrite on.
    const QList<SandboxRequest> sent = fx.sandbox.requests(kTicketPath + "SaveTickets");
    ASSERT_EQ(sent.size(), 3);
    QList<int> sizes;
    for (const SandboxRequest& r : sent) {
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        sizes << body["tickets"].toArray().size();
        EXPECT_TRUE(body["overwrite"].toBool());
    }
    EXPECT_EQ(sizes, (QList<int>{20, 20, 5}));
    EXPECT_EQ(serverNumbers().size(), 45);
    EXPECT_EQ(serverNumbers().first(), "A1100");
    // Written to the file, not only to the main context.
    EXPECT_FALSE(context()->hasChanges());

    // An idle outbox calls nothing, and the loop goes on.
    fx.sandbox.clearRequests();
    nextTicketCycle();
    nextTicketCycle();
    EXPECT_EQ(fx.sandbox.requestCount(), 0);
    EXPECT_TRUE(tickets->isArmed());
}

TEST_F(UploadLoops, ACycleWritesItsStepsInOrder) {
    addOutbox("A1001", "SKU-1", "A1");
    save();
    startTickets();
    QStringList steps;
    for (const QString& line : Log::captured()) {
        if (line.contains("sendTickets_internal") || line.startsWith("Send : ") || line.startsWith("Delete LOCAL"))
            steps << line;
    }
    EXPECT_EQ(steps, (QStringList{"START sendTickets_internal ....", "Send : 1 tickets ...",
                                  "Delete LOCAL ticket: A1001", "END sendTickets_internal ...."}));
}

TEST_F(UploadLoops, WhatTheServerDoesNotTakeStaysForALaterCycle) {
    addOutbox("A1001", "SKU-1", "A1", 30);
    addOutbox("A1002", "SKU-2", "A1", 20);
    addOutbox("A1003", "SKU-3", "A1", 10);
    save();
    // A refused batch stays whole.
    fx.sandbox.failNext(1, 500, kTicketPath + "SaveTickets");
    startTickets();
    EXPECT_EQ(storedOutbox(), 3);
    EXPECT_TRUE(Log::capturedContains("sendTickets: We encountered an internal error. Please try again."));
    // Ids the server lists as errors stay; the rest go.
    fx.sandbox.answerNext(1, 200, R"({"status":"","errorids":["ID-A1002"]})", kTicketPath + "SaveTickets");
    nextTicketCycle();
    EXPECT_EQ(outbox(), QStringList{"A1002"});
    EXPECT_TRUE(Log::capturedContains("sendTickets: not taken ID-A1002"));
    // The next cycle sends it again.
    nextTicketCycle();
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_EQ(serverNumbers(), QStringList{"A1002"});
}

TEST_F(UploadLoops, RecordsWithoutAShelfHoldNothingBack) {
    for (int i = 0; i < 20; ++i) addOutbox(QStringLiteral("X%1").arg(i), "SKU-X", "", 1000 - i);
    addOutbox("A1001", "SKU-1", "A1", 10);
    addOutbox("A1002", "SKU-2", "A1", 5);
    save();
    startTickets();
    EXPECT_EQ(serverNumbers(), (QStringList{"A1001", "A1002"}));
    EXPECT_EQ(storedOutbox(), 20);
}

TEST_F(UploadLoops, TheExitDuringAnUploadLetsItEndAndArmsNothing) {
    addOutbox("A1001", "SKU-1", "A1");
    save();
    startTickets();  // empty after this one
    addOutbox("A1002", "SKU-2", "A1");
    save();
    fx.sandbox.delayNext(1, 800, kTicketPath + "SaveTickets");
    Log::clearCapture();
    clock->advance(TicketUploader::kInterval);
    waitForLog("Send : 1 tickets ...");
    exiting = true;
    waitForCycle([&] { return tickets->completedCycles(); }, 1);
    QElapsedTimer waited;
    waited.start();
    Dispatch::waitUntil([&] { return tickets->isStopped() || waited.elapsed() > 10000; });
    EXPECT_TRUE(outbox().isEmpty());  // the upload in flight completed
    EXPECT_TRUE(tickets->isStopped());
    EXPECT_FALSE(tickets->isArmed());
    EXPECT_EQ(clock->pendingJobs(), 0u);
}

TEST_F(UploadLoops, ARestorePausesBothLoopsAndTheyGoOnAfterIt) {
    addOutbox("A1001", "SKU-1", "A1");
    addShelf("A1", 1, 4, 4)->setCountingchanged(true);
    save();
    AppState::shared().setIsInRestoreMode(true);
    startTickets();
    startCounters();
    nextTicketCycle();
    nextCounterCycle();
    EXPECT_EQ(fx.sandbox.requestCount(), 0);
    EXPECT_TRUE(tickets->isArmed());
    EXPECT_TRUE(counters->isArmed());
    // The restore failed and cleared its flag: the loops work again.
    AppState::shared().setIsInRestoreMode(false);
    nextTicketCycle();
    nextCounterCycle();
    EXPECT_EQ(serverNumbers(), QStringList{"A1001"});
    EXPECT_EQ(calls("UpdateCounting"), 1);
}

TEST_F(UploadLoops, CountersAreSentAndTheirMarksCleared) {
    fx.sandbox.addServerShelf({{"id", "SHELF-A1"}, {"code", "A1"}});
    ShelfLocation* a1 = addShelf("A1", 1, 7, 3);
    a1->setCountingchanged(true);
    addShelf("B2", 1, 2, 2);  // unchanged: not sent
    save();
    startCounters();
    EXPECT_FALSE(a1->countingchanged());
    EXPECT_FALSE(context()->hasChanges());
    const auto sent = fx.sandbox.lastRequest(kTicketPath + "UpdateCounting");
    ASSERT_TRUE(sent);
    EXPECT_EQ(QJsonDocument::fromJson(sent->body).object()["countings"].toArray(),
              (QJsonArray{QJsonObject{{"code", "A1"}, {"CurrentCounter", 7}, {"balance", 3}}}));
    EXPECT_EQ(fx.sandbox.serverShelves()[0]["currentcounter"].toInt(), 7);
    // 0.2 s after the call.
    EXPECT_EQ(clock->sleeps(), (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(200)}));
    QStringList steps;
    for (const QString& line : Log::captured()) {
        if (line.contains("sendTicketCounting_internal") || line.startsWith("Dirty locations")) steps << line;
    }
    EXPECT_EQ(steps, (QStringList{"START sendTicketCounting_internal ....", "Dirty locations: 1",
                                  "END sendTicketCounting_internal ...."}));

    // A failure keeps the mark for the next cycle.
    a1->setCurrentcounter(8);
    a1->setCountingchanged(true);
    save();
    fx.sandbox.failNext(1, 503, kTicketPath + "UpdateCounting");
    nextCounterCycle();
    EXPECT_TRUE(a1->countingchanged());
    EXPECT_TRUE(Log::capturedContains("sendTicketCounting: Service temporarily unavailable. Please try again."));
    nextCounterCycle();
    EXPECT_FALSE(a1->countingchanged());
    EXPECT_EQ(fx.sandbox.serverShelves()[0]["currentcounter"].toInt(), 8);
    // Nothing changed: no call.
    fx.sandbox.clearRequests();
    nextCounterCycle();
    EXPECT_EQ(fx.sandbox.requestCount(), 0);
}

TEST_F(UploadLoops, ACounterChangedWhileItWasSentStaysMarked) {
    store({{"MF_SequenceLenght", "3"}});
    ShelfLocation* a1 = addShelf("A1", 1, 7, 7);
    a1->setCountingchanged(true);
    save();
    fx.sandbox.delayNext(1, 800, kTicketPath + "UpdateCounting");
    counters = std::make_unique<ShelfCounterUploader>(context(), [this] { return exiting.load(); });
    counters->sendTicketCounting();
    waitForLog("Dirty locations: 1");
    // The seller scans meanwhile: a new number moves the shelf's counters.
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(a1, std::nullopt), QString("A1008"));
    waitForCycle([&] { return counters->completedCycles(); }, 0);
    EXPECT_TRUE(a1->countingchanged());
    EXPECT_EQ(fx.sandbox.serverShelves().size(), 0u);  // no shelf there: counters let go
    // The newer counters go in the next cycle.
    nextCounterCycle();
    EXPECT_FALSE(a1->countingchanged());
    const auto sent = fx.sandbox.lastRequest(kTicketPath + "UpdateCounting");
    EXPECT_EQ(QJsonDocument::fromJson(sent->body).object()["countings"].toArray()[0].toObject()["CurrentCounter"].toInt(), 8);
}

TEST_F(UploadLoops, ARowDeletedDuringItsUploadLeavesNoTicketOnTheServer) {
    fx.sandbox.addServerShelf({{"id", "SHELF-A1"}, {"code", "A1"}});
    ShelfLocation* a1 = addShelf("A1", 1, 2, 2);
    save();
    tickets = std::make_unique<TicketUploader>(context(), [this] { return exiting.load(); });
    // A record with its id, and one without (it gets one on its way).
    const struct {
        const char* number;
        const char* sku;
        bool withId;
    } rounds[] = {{"A1001", "SKU-1", true}, {"A1002", "SKU-2", false}};
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.number);
        Tickets* record = addOutbox(round.number, round.sku, "A1");
        if (!round.withId) record->setId(QString());
        save();
        fx.sandbox.clearRequests();
        Log::clearCapture();
        fx.sandbox.delayNext(1, 800, kTicketPath + "SaveTickets");
        const int before = tickets->completedCycles();
        if (before == 0) {
            tickets->sendTickets();
        } else {
            waitUntilArmed([&] { return tickets->isArmed(); });
            clock->advance(TicketUploader::kInterval);
        }
        waitForLog("Send : 1 tickets ...");
        EXPECT_FALSE(TicketOutboxTurn::isTaken());  // not over the server call
        // The seller deletes the row while its ticket is on its way: the
        // deletion is done here at once, and the upload deletes the ticket on
        // the server after its call.
        const qint64 balance = a1->balance();
        PrintTicketUtils::deleteTicket_sku(QString::fromLatin1(round.number), QString::fromLatin1(round.sku));
        EXPECT_EQ(tickets->completedCycles(), before);
        EXPECT_TRUE(outbox().isEmpty());
        EXPECT_EQ(a1->balance(), balance - 1);
        waitForCycle([&] { return tickets->completedCycles(); }, before);
        EXPECT_TRUE(serverNumbers().isEmpty());
        EXPECT_TRUE(outbox().isEmpty());
        EXPECT_EQ(a1->balance(), balance - 1);
        QStringList order;
        for (const SandboxRequest& r : fx.sandbox.requests(kTicketPath)) order << r.path.section('/', 3, 3);
        EXPECT_EQ(order, (QStringList{"SaveTickets", "DeleteTicket"}));
        EXPECT_FALSE(Log::capturedContains("Delete Ticket Ticket not found"));
    }

    // A row deleted before its upload never gets there.
    addOutbox("A1003", "SKU-3", "A1");
    save();
    PrintTicketUtils::deleteTicket_sku("A1003", "SKU-3");
    nextTicketCycle();
    EXPECT_TRUE(serverNumbers().isEmpty());
}

TEST_F(UploadLoops, NumberingDoesNotWaitForAnUploadTheServerHoldsUp) {
    store({{"MF_SequenceLenght", "3"}});
    fx.sandbox.addServerShelf({{"id", "SHELF-A1"}, {"code", "A1"}});
    ShelfLocation* a1 = addShelf("A1", 1, 1, 1);
    ScanListObject* row = addRow("SKU-2");
    addOutbox("A1001", "SKU-1", "A1", 10);
    save();
    // The ticket server holds the upload; the answer comes long after the scan.
    fx.sandbox.delayNext(1, 4000, kTicketPath + "SaveTickets");
    tickets = std::make_unique<TicketUploader>(context(), [this] { return exiting.load(); });
    tickets->sendTickets();
    waitForLog("Send : 1 tickets ...");
    // A scan numbers a ticket meanwhile: it comes back while the upload is
    // still on its way, with its shelf, row and outbox record stored.
    const QList<TicketRef> made =
        PrintTicketUtils::generateNewMFTickets_printQty_countExistingTicket_location_locationId(row, 1, false, a1,
                                                                                               std::nullopt);
    EXPECT_EQ(tickets->completedCycles(), 0);
    EXPECT_EQ(calls("SaveTickets"), 0);  // no answer yet
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made[0]->ticket_number(), "A1002");
    EXPECT_EQ(row->ticket_number(), "A1002");
    EXPECT_EQ(a1->currentcounter(), 2);
    EXPECT_EQ(outbox(), (QStringList{"A1001", "A1002"}));
    // The upload ends with its own batch; the new ticket goes in the next cycle.
    waitForCycle([&] { return tickets->completedCycles(); }, 0);
    EXPECT_EQ(outbox(), QStringList{"A1002"});
    EXPECT_EQ(serverNumbers(), QStringList{"A1001"});
    nextTicketCycle();
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_EQ(serverNumbers(), (QStringList{"A1001", "A1002"}));
}

TEST_F(UploadLoops, ACycleSavesWhileACellIsEdited) {
    addOutbox("A1001", "SKU-1", "A1");
    save();
    AppState::shared().setIsGridEditing(true);
    startTickets();
    // Written to the file: a fresh read of the store finds the outbox empty.
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_TRUE(outbox().isEmpty());
}

TEST_F(UploadLoops, WithoutAnExitTestTheProgramsExitEndsTheLoops) {
    TicketUploader loop(context());
    ShelfCounterUploader counting(context());
    EXPECT_FALSE(loop.shouldExit());
    AppState::shared().setIsInRestoreMode(true);
    EXPECT_FALSE(loop.shouldExit());  // a restore only pauses them
    EXPECT_FALSE(counting.shouldExit());
    loop.ScheduleNext();
    counting.scheduleNextSendingCounting();
    EXPECT_TRUE(loop.isArmed());
    EXPECT_EQ(clock->pendingJobs(), 2u);
    AppState::shared().setIsAppExiting(true);
    EXPECT_TRUE(loop.shouldExit());
    clock->advance(TicketUploader::kInterval);
    EXPECT_TRUE(loop.isStopped());
    EXPECT_TRUE(counting.isStopped());
    EXPECT_EQ(fx.sandbox.requestCount(), 0);
}

}  // namespace
