// Ticket numbers across a restart: the program runs as a child process over
// one profile against this process's sandbox, quits or is killed (SIGKILL)
// at the named moment, and is started again over the same profile and
// sandbox. Whatever the moment, no ticket number names two items, a ticket
// sold or a row deleted stays so on the server, and no row comes back
// half-filled or without its outbox record.
#include "ScanRoadTestSupport.h"

#include "app/SettingsRegistry.h"
#include "mftickets/PrintTicketUtils.h"
#include "mftickets/TicketNumbersHeld.h"
#include "mftickets/TicketOutboxTurn.h"
#include "mftickets/TicketUploader.h"
#include "mfwarehouse/MFImportTickets.h"
#include "mfwarehouse/MFInventoryMap.h"
#include "mfwarehouse/MFScanSold.h"
#include "scanlist/ScanListTable.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrl>

#include <httplib.h>

#include <csignal>
#include <functional>
#include <memory>
#include <thread>

#include <unistd.h>

using namespace scanroad;

namespace ticketrestart {

constexpr long long kYes = 1000;
const QString kTickets = QStringLiteral("/OrvantaClientAPI/MFTicket/");

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Whether the ticket upload has reached the parent's sandbox (it is held there).
bool uploadReachedTheServer() {
    const QUrl base(qEnvironmentVariable("ORV_TK_SANDBOX"));
    httplib::Client control(base.host().toStdString(), base.port());
    const auto reply = control.Get("/_sandbox/arrivals");
    if (!reply || reply->status != 200) return false;
    const QJsonArray arrived = QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).array();
    for (const QJsonValue& r : arrived) {
        if (r[QStringLiteral("path")].toString().startsWith(kTickets + QLatin1String("SaveTickets/"))) return true;
    }
    return false;
}

// The child says where it stands on its output; the parent kills it there.
void say(const char* mark) {
    std::printf("%s\n", mark);
    std::fflush(stdout);
}

// The child's steps. Each talks to the parent's sandbox (ORV_TK_SANDBOX).
class TicketRestartChild : public ScanRoadTest {
protected:
    void SetUp() override {
        ScanRoadTest::SetUp();
        if (step().isEmpty()) GTEST_SKIP() << "a child of TicketNumbersAcrossARestart";
        useSandboxAt(qEnvironmentVariable("ORV_TK_SANDBOX"), qEnvironmentVariable("ORV_TK_REFRESH"),
                     qEnvironmentVariable("ORV_TK_ACCESS"));
        // Ticket numbers in the SKU, 3 digits; the mode as the case says.
        store({{"hasTicketNumber", "1"}, {"MF_SequenceLenght", "3"}, {"SKUPattern", "[TICKETNUMBER]-[SEQUENCE:3]"}});
        if (qEnvironmentVariable("ORV_TK_MODE") == QLatin1String("simple")) {
            store({{"TKIsPrintTicketLabel", "1"}, {"TKPrefix", "S"}, {"MF_UseMFTicket", "0"}});
            // The first program's counter has issued nothing: its next number is S001.
            if (step() != QLatin1String("scan")) store({{"TKStartAt", "0"}});
        } else {
            store({{"MF_UseMFTicket", "1"}});
        }
    }
    static QString step() { return qEnvironmentVariable("ORV_TK_STEP"); }
    static void result(const QString& text) {
        QFile file(QDir::home().filePath(QStringLiteral("child-result.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    // The shelf A1, stored once (the first child makes it).
    void shelfA1() {
        if (ShelfLocationUtils::getShelfLocationByCode_context(QStringLiteral("A1"))) return;
        auto* shelf = context()->insertNewObject<ShelfLocation>();
        shelf->setId("SHELF-A1");
        shelf->setCode("A1");
        shelf->setName("AISLE A");
        shelf->setStartat(1);
        shelf->setMaxcounter(1000);
        shelf->setCountingchanged(false);
        ASSERT_TRUE(context()->save());
    }
    ScanListTable* table() { return screen->findChild<ScanListTable*>("theTable"); }
    void uploadCycle() { runTicketUploadCycle(); }
    QString importFile(const QByteArray& lines) {
        const QString path = QDir::home().filePath(QStringLiteral("tickets.txt"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("Location\tTicket\tSKU\tASIN\tTitle\n" + lines);
        return path;
    }
    void runImport(const QByteArray& lines) {
        MFImportTickets dialog;
        dialog.findChild<QLineEdit*>("txtFile")->setText(importFile(lines));
        dialog.findChild<QPushButton*>("cmdImport")->click();
    }
    void deleteFirstRow() {
        table()->selectRow(0);
        alerts.answer(kYes);
        screen->findChild<QPushButton*>("cmdDeleteRow")->click();
        settle();
    }
};

// A presenter that leaves the "SKU Limit Warning" open until the parent kills.
class WarningLeftOpen : public ScriptedAlerts {
public:
    long long present(const AlertRequest& request) override {
        if (request.windowTitle == QLatin1String("SKU Limit Warning")) {
            say("WARNING OPEN");
            waitFor([] { return false; }, 120000);
        }
        return ScriptedAlerts::present(request);
    }
};

}  // namespace ticketrestart

using namespace ticketrestart;

TEST_F(TicketRestartChild, Step) {
    const QString s = step();
    shelfA1();
    if (s == QLatin1String("search")) {
        // The inventory map lists every ticket the server holds.
        MFInventoryMap map;
        map.show();
        map.findChild<QComboBox*>("cboSearchBy")->setCurrentText("Ticket");
        alerts.answer(ticketrestart::kYes);  // "Are you sure want to list all tickets?"
        map.findChild<QPushButton*>("cmdSearch")->click();
        settle();
        EXPECT_EQ(context()->count(TicketNumberHeld::fetchRequest()), 1);
        EXPECT_FALSE(context()->hasChanges());
        return;  // a normal quit
    }
    if (s == QLatin1String("import")) {
        ticketrestart::say("IMPORTING");
        runImport(qEnvironmentVariable("ORV_TK_IMPORT").toUtf8().replace("|", "\n").replace(",", "\t"));
        return;  // a normal quit, unless killed on the way
    }
    if (s == QLatin1String("upload")) {
        // A ticket in the outbox, on its way when the parent kills.
        ScanListObject* row = context()->insertNewObject<ScanListObject>();
        row->setMSKU("SKU-SOLD");
        row->setTicket_number("A1001");
        row->setQuantity("1");
        ASSERT_TRUE(context()->save());
        ASSERT_TRUE(PrintTicketUtils::saveTicket_LocationId_product("A1001", "A1", row));
        uploadCycle();
        ADD_FAILURE() << "not killed";
        return;
    }
    if (s == QLatin1String("sell")) {
        // Scan Sold: the sold ticket scanned and committed.
        MFScanSold sold;
        sold.show();
        auto* field = sold.findChild<QLineEdit*>("txtTicketNumber");
        field->setText("A1001");
        QTest::keyClick(field, Qt::Key_Return);
        settle();
        alerts.answer(ticketrestart::kYes);
        sold.findChild<QPushButton*>("cmdCommit")->click();
        settle();
        // The ticket loop's next cycle.
        uploadCycle();
        result(QStringLiteral("outbox=%1").arg(context()->count(Tickets::fetchRequest())));
        return;
    }
    open();
    if (s == QLatin1String("scan")) {
        scan(QStringLiteral("B0TICKET01"));
        const QList<ScanListObject*> listed = rows();
        result(listed.isEmpty() ? QString() : listed.last()->ticket_number());
        return;
    }
    if (s == QLatin1String("delete")) {
        scan(QStringLiteral("B0TICKET01"));
        ASSERT_EQ(rows().size(), 1);
        deleteFirstRow();
        ticketrestart::say("DELETED");
        waitFor([] { return false; }, 120000);
        ADD_FAILURE() << "not killed";
        return;
    }
    if (s == QLatin1String("delete-uploading")) {
        scan(QStringLiteral("B0TICKET01"));
        ASSERT_EQ(rows().size(), 1);
        // The upload leaves and is held by the server; the row is deleted meanwhile.
        TicketUploader uploader(context());
        std::thread worker([&] { uploader.sendTickets_internal(); });
        worker.detach();
        ASSERT_TRUE(waitFor([] { return TicketOutboxTurn::isUploading("A1001"); }, 30000));
        // Marked as uploading before it is sent: wait until the server holds it.
        ASSERT_TRUE(waitFor([] { return uploadReachedTheServer(); }, 30000));
        deleteFirstRow();
        ticketrestart::say("DELETED");
        waitFor([] { return false; }, 120000);
        ADD_FAILURE() << "not killed";
        return;
    }
    if (s == QLatin1String("limit")) {
        store({{"SKUPattern", "[TICKETNUMBER]-A-SKU-PATTERN-LONGER-THAN-FORTY-CHARACTERS"}});
        ticketrestart::WarningLeftOpen open;
        scan(QStringLiteral("B0TICKET01"));
        ADD_FAILURE() << "not killed";
        return;
    }
    if (s == QLatin1String("check")) {
        // What the restarted program holds, then a cycle of its ticket loop.
        QStringList seen;
        for (ScanListObject* row : rows()) {
            QStringList records;
            for (Tickets* t : context()->fetchObjects<Tickets>(
                     Tickets::fetchRequest().where(Predicate::equal("ticket_number", row->ticket_number())))) {
                records << t->sku();
            }
            seen << QStringLiteral("%1|%2|%3|%4").arg(row->mSKU(), row->ticket_number(), row->quantity(),
                                                       records.join(QLatin1Char(',')));
        }
        const qint64 outbox = context()->count(Tickets::fetchRequest());
        uploadCycle();
        result(QStringLiteral("rows=%1\noutbox=%2").arg(seen.join(QLatin1Char(';'))).arg(outbox));
        return;
    }
    ADD_FAILURE() << "unknown step " << s.toStdString();
}

namespace {

// One road: the first program's step, where it is killed (an output mark or
// a request that reached the sandbox; none: it quits), then the restarted
// program's step. Answers the second step's result.
struct Road {
    const char* mode;            // "advanced" or "simple"
    const char* first;           // the first program's step
    const char* killAtMark;      // kill once the child printed this; nullptr: see killAtRequest
    const char* killAtRequest;   // kill once this request reached the sandbox (held 3 s, then served)
    const char* then;            // the restarted program's step
    const char* import = "";     // the import's lines (",": tab, "|": new line)
};

class TicketNumbersAcrossARestart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        sandbox.setTokenFile(root.filePath(QStringLiteral("sandbox-tokens.json")));
        ASSERT_TRUE(sandbox.start());
        refresh = sandbox.issueRefreshToken();
        access = sandbox.issueAccessToken(3600);
        sandbox.addProduct(product(QStringLiteral("B0TICKET01"), QStringLiteral("Ticketed teapot"), 900, 18.50));
        sandbox.addServerShelf({{"id", "SHELF-A1"}, {"code", "A1"}, {"startat", 1}, {"maxcounter", 1000}});
    }
    void TearDown() override { sandbox.stop(); }

    void startChild(QProcess& child, const Road& road, const char* step) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORV_TEST_HOME"), root.path());
        env.insert(QStringLiteral("ORV_TK_STEP"), QString::fromLatin1(step));
        env.insert(QStringLiteral("ORV_TK_MODE"), QString::fromLatin1(road.mode));
        env.insert(QStringLiteral("ORV_TK_IMPORT"), QString::fromLatin1(road.import));
        env.insert(QStringLiteral("ORV_TK_SANDBOX"), sandbox.baseUrl());
        env.insert(QStringLiteral("ORV_TK_REFRESH"), refresh);
        env.insert(QStringLiteral("ORV_TK_ACCESS"), access);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=TicketRestartChild.Step")});
        ASSERT_TRUE(child.waitForStarted(10000));
    }
    void runToEnd(const Road& road, const char* step) {
        QProcess child;
        startChild(child, road, step);
        ASSERT_TRUE(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
        ASSERT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
    QString run(const Road& road) {
        if (road.killAtRequest) {
            sandbox.injectFault({SandboxFault::Kind::Delay, 1, kTickets + QLatin1String(road.killAtRequest), 200, 3000});
        }
        if (!road.killAtMark && !road.killAtRequest) {
            runToEnd(road, road.first);
        } else {
            QProcess child;
            startChild(child, road, road.first);
            QByteArray output;
            auto reached = [&] {
                if (road.killAtMark) return output.contains(road.killAtMark);
                return !sandbox.arrivals(kTickets + QLatin1String(road.killAtRequest)).isEmpty();
            };
            QElapsedTimer timer;
            timer.start();
            while (!reached() && timer.elapsed() < 120000 && child.state() == QProcess::Running) {
                child.waitForReadyRead(20);
                output += child.readAll();
            }
            EXPECT_TRUE(reached()) << output.toStdString();
            ::kill(pid_t(child.processId()), SIGKILL);
            EXPECT_TRUE(child.waitForFinished(30000));
            // The held request is served all the same, as the server would.
            EXPECT_TRUE(ticketrestart::waitFor([&] { return sandbox.pendingFaults() == 0; }, 30000));
            // A request the sandbox held (3 s) is stored before the restart.
            EXPECT_TRUE(ticketrestart::waitFor(
                [&] { return sandbox.requests().size() == sandbox.arrivals().size(); }, 30000));
        }
        runToEnd(road, road.then);
        QFile file(root.filePath(QStringLiteral("child-result.txt")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QStringList serverNumbers() const {
        QStringList numbers;
        for (const QJsonObject& t : sandbox.serverTickets()) numbers << t.value("ticket_number").toString();
        return numbers;
    }
    void serverTicket(const QString& number, const QString& sku) {
        sandbox.addServerTicket({{"id", QStringLiteral("TID-") + number}, {"ticket_number", number}, {"sku", sku},
                                 {"locationid", "A1"}, {"generated_date", "2026-01-02T10:00:00Z"}});
    }

    QTemporaryDir root{QDir::tempPath() + QStringLiteral("/orvanta-tickets-XXXXXX")};
    Sandbox sandbox;
    QString refresh;
    QString access;
};

}  // namespace

// Another computer's A1001, read by the inventory map's search: after a quit
// and a start, the scan passes it over.
TEST_F(TicketNumbersAcrossARestart, ANumberTheSearchReadIsNotIssuedAfterAQuit) {
    serverTicket("A1001", "OTHER-COMPUTER");
    EXPECT_EQ(run({"advanced", "search", nullptr, nullptr, "scan"}), "A1002");
    EXPECT_EQ(sandbox.serverTickets().value(0).value("sku").toString(), "OTHER-COMPUTER");
}

// An import killed after the server stored its tickets, before its answer was read.
TEST_F(TicketNumbersAcrossARestart, AnImportKilledAfterTheServerStoredItsTicketsHoldsItsNumbers) {
    EXPECT_EQ(run({"advanced", "import", nullptr, "SaveTickets/", "scan",
                   "A1,A1001,IMP-1,B0SBX00002,Blocks|A1,A1002,IMP-2,B0SBX00002,Blocks"}),
              "A1003");
    EXPECT_EQ(serverNumbers(), (QStringList{"A1001", "A1002"}));
}

// A simple-mode import, a normal quit: the simple counter moved past it.
TEST_F(TicketNumbersAcrossARestart, ASimpleModeImportRaisesTheSimpleCounterAcrossAQuit) {
    EXPECT_EQ(run({"simple", "import", nullptr, nullptr, "scan", "S,S001,IMP-1,B0SBX00002,Blocks"}), "S002");
}

// An upload killed on its way (the server stored it); the restarted
// program's Scan Sold sells the ticket, and the next upload never brings it back.
TEST_F(TicketNumbersAcrossARestart, ATicketSoldAfterAKilledUploadStaysSold) {
    EXPECT_EQ(run({"advanced", "upload", nullptr, "SaveTickets/", "sell"}), "outbox=0");
    EXPECT_TRUE(serverNumbers().isEmpty());
}

// Delete Row, then a kill: the row stays deleted with its outbox record, and
// its ticket never reaches the server.
TEST_F(TicketNumbersAcrossARestart, ADeletedRowStaysDeletedAfterAKill) {
    EXPECT_EQ(run({"advanced", "delete", "DELETED", nullptr, "check"}), "rows=\noutbox=0");
    EXPECT_TRUE(serverNumbers().isEmpty());
}

// Delete Row while the row's ticket is on its way, then a kill: the stored
// follow-up deletion runs in the restarted program.
TEST_F(TicketNumbersAcrossARestart, ARowDeletedDuringItsUploadIsDeletedOnTheServerAfterAKill) {
    // The upload is held until after the kill, then stored by the server.
    sandbox.injectFault({SandboxFault::Kind::Delay, 1, kTickets + QLatin1String("SaveTickets/"), 200, 3000});
    EXPECT_EQ(run({"advanced", "delete-uploading", "DELETED", nullptr, "check"}), "rows=\noutbox=0");
    EXPECT_TRUE(serverNumbers().isEmpty());
}

// A kill while the "SKU Limit Warning" is open leaves no half-filled row:
// the row is stored whole, with its number and its outbox record.
TEST_F(TicketNumbersAcrossARestart, AKillWhileTheSKULimitWarningIsOpenLeavesNoHalfFilledRow) {
    const QString seen = run({"advanced", "limit", "WARNING OPEN", nullptr, "check"});
    const QString sku = QStringLiteral("A1001-A-SKU-PATTERN-LONGER-THAN-FORTY-CHARACTERS").left(40);
    EXPECT_EQ(seen, QStringLiteral("rows=%1|A1001|1|%1\noutbox=1").arg(sku));
}
