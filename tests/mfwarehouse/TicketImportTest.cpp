// The ticket import file and dialog over the sandbox's ticket service.
#include "importexport/ImportExportFunctions.h"
#include "mfwarehouse/MFImportTickets.h"
#include "mfwarehouse/TicketImportFile.h"
#include "mftickets/PrintTicketUtils.h"
#include "mftickets/ShelfCounterUploader.h"
#include "scanlist/ListFileWriter.h"

#include "WarehouseTestSupport.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>

#include <sys/resource.h>
#include <sqlite3.h>

#include "support/StoreTableAway.h"

using namespace warehousetest;

TEST(TicketImportFile, HeaderCells) {
    using P = TicketImportFile::Problem;
    const struct {
        const char* header;
        P problem;
    } cases[] = {
        {"Shelf Location\tTicket#\tSKU", P::None},
        {"  shelf LOCATION \tTICKET#\tsku\r", P::None},
        {"Location ID\tTicket Number\tSku\tASIN\tName\tProduct Condition", P::None},
        {"Location\tTicket No\tSKU", P::NoTicket},
        {"Shelf\tTicket\tSKU", P::NoLocation},
        {"Location\tTicket\tSKUs", P::NoSku},
        {"SKU", P::NoLocation},  // the location is looked for first
        {"", P::NoLocation},     // an empty file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(TicketImportFile::read(QByteArray(c.header) + "\nA1\tA1001\tSKU-1").problem, c.problem);
    }
    EXPECT_EQ(TicketImportFile::message(P::NoLocation, {}), "'Shelf Location' column is not found");
    EXPECT_EQ(TicketImportFile::message(P::NoTicket, {}), "'Ticket' column is not found");
    EXPECT_EQ(TicketImportFile::message(P::NoSku, {}), "'SKU' column is not found");
}

TEST(TicketImportFile, LinesBomCarriageReturnsAndDuplicateColumns) {
    // A byte-order mark, CRLF line ends, a later "Title" column winning over "Name".
    const QByteArray text = "\xEF\xBB\xBFTicket\tSKU\tName\tLocation\tTitle\tCondition\r\n"
                            "A1001\tSKU-1\tfirst\tA1\tLantern\tUsedGood\r\n"
                            "A1002\tSKU-2\r\n"              // fewer than 3 cells
                            "\tSKU-3\tx\tA1\r\n"            // no number
                            "A1004\t\tx\tA1\r\n"            // no SKU
                            "A1005\tSKU-5\tx\r\n"           // no location cell: still a ticket
                            "\r\n";
    const TicketImportFile::Result r = TicketImportFile::read(text);
    ASSERT_EQ(r.problem, TicketImportFile::Problem::None);
    ASSERT_EQ(r.lines.size(), 2);
    EXPECT_EQ(r.lines[0].ticket_number, "A1001");
    EXPECT_EQ(r.lines[0].productname, "Lantern");
    EXPECT_EQ(r.lines[0].condition, "UsedGood");  // no carriage return left in the last cell
    EXPECT_EQ(r.lines[0].locationid, "A1");
    EXPECT_EQ(r.lines[1].ticket_number, "A1005");
    EXPECT_EQ(r.lines[1].locationid, "");
    EXPECT_EQ(r.lines[1].productname, "");
    // Every line after the header is counted; those that are no ticket are named.
    EXPECT_EQ(r.linesRead, 6);
    EXPECT_EQ(r.lines[0].lineNumber, 2);
    EXPECT_EQ(r.lines[1].lineNumber, 6);
    QStringList skipped;
    for (const TicketImportFile::Skipped& line : r.skipped) skipped << QString::number(line.lineNumber) + ": " + line.reason;
    EXPECT_EQ(skipped, (QStringList{"3: fewer than 3 cells", "4: no ticket number", "5: no SKU", "7: the line is empty"}));

    EXPECT_EQ(TicketImportFile::read("Location\tTicket\tSKU\nA1\tA\xE9\tS").problem, TicketImportFile::Problem::NotUtf8);
    const auto accents = TicketImportFile::read("Location\tTicket\tSKU\tTitle\nA1\tA1\tS\tCrème");
    ASSERT_EQ(accents.lines.size(), 1);
    EXPECT_EQ(accents.lines[0].productname, QStringLiteral("Crème"));
}

namespace {

class TicketImport : public WarehouseTest {
protected:
    QString writeFile(const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("tickets-%1.txt").arg(++files_));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    static QByteArray lines(int count, int from = 1) {
        QByteArray text = "Location\tTicket\tSKU\tASIN\tTitle";
        for (int i = from; i < from + count; ++i) {
            text += "\nA1\tA" + QByteArray::number(5000 + i) + "\tSKU-" + QByteArray::number(i) + "\tB0SBX00002\tBlocks";
        }
        return text;
    }
    // The seller's shelf A1, stored here as the shelf list loads it.
    void haveShelfA1() {
        addShelf("A1", 0);
        save();
    }
    int importFile(const QString& path, bool overwrite = false) {
        MFImportTickets dialog;
        dialog.findChild<QLineEdit*>("txtFile")->setText(path);
        dialog.findChild<QCheckBox*>("chkOverwrite")->setChecked(overwrite);
        dialog.findChild<QPushButton*>("cmdImport")->click();
        return dialog.action();
    }
    QList<int> groupSizes() const {
        QList<int> sizes;
        for (const SandboxRequest& r : fx.sandbox.requests(kTicketPath + "SaveTickets/")) {
            sizes << int(QJsonDocument::fromJson(r.body).object().value("tickets").toArray().size());
        }
        return sizes;
    }

    QTemporaryDir dir;
    int files_ = 0;
};

}  // namespace

TEST_F(TicketImport, OneHundredTwentyLinesGoInGroupsOfFifty) {
    haveShelfA1();
    EXPECT_EQ(importFile(writeFile(lines(120) + "\n")), 1);
    EXPECT_EQ(groupSizes(), (QList<int>{50, 50, 20}));
    EXPECT_EQ(serverNumbers().size(), 120);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, MFImportTickets::successText() +
                                         "\n\nLines read after the header: 120; tickets taken from them: 120.");
    EXPECT_EQ(alerts.last().windowTitle, "Import Ticket");
    // Each ticket has an id of its own and the import's time.
    const auto sent = QJsonDocument::fromJson(fx.sandbox.requests(kTicketPath + "SaveTickets/")[0].body).object();
    const QJsonObject first = sent.value("tickets").toArray()[0].toObject();
    EXPECT_EQ(first.value("id").toString().size(), 36);
    EXPECT_NE(first.value("id"), sent.value("tickets").toArray()[1].toObject().value("id"));
    EXPECT_EQ(first.value("locationid").toString(), "A1");
    EXPECT_FALSE(sent.value("overwrite").toBool());
    EXPECT_TRUE(context()->fetchObjects<Tickets>(Tickets::fetchRequest()).isEmpty());  // nothing stored locally
}

TEST_F(TicketImport, ARefusedGroupStopsTheImport) {
    haveShelfA1();
    fx.sandbox.answerNext(1, 200, R"({"status":"Ticket server busy"})", kTicketPath + "SaveTickets/");
    // The first group is refused: nothing imported, nothing resent.
    EXPECT_EQ(importFile(writeFile(lines(120))), 1);
    EXPECT_EQ(groupSizes(), QList<int>{50});
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "Ticket server busy\n\n0 of 120 tickets were imported before the server refused the rest."
                                     "\n\nLines read after the header: 120; tickets taken from them: 120.");
}

TEST_F(TicketImport, TicketsTheServerHoldsAreCountedAsRefused) {
    haveShelfA1();
    serverTicket("A5002", "OLD", "A1", 5);
    EXPECT_EQ(importFile(writeFile(lines(3))), 1);
    EXPECT_TRUE(alerts.last().message.startsWith("2 of 3 tickets were imported into the server. The server refused 1 "))
        << alerts.last().message.toStdString();
    // With the overwrite box the server replaces it.
    EXPECT_EQ(importFile(writeFile(lines(3)), true), 1);
    EXPECT_TRUE(alerts.last().message.startsWith(MFImportTickets::successText() + "\n\n"));
}

TEST_F(TicketImport, EmptyAndUnreadableFiles) {
    EXPECT_EQ(importFile(writeFile("Location\tTicket\tSKU\n")), 1);
    EXPECT_EQ(alerts.last().message, "No ticket to import\n\nLines read after the header: 0; tickets taken from them: 0.");
    EXPECT_TRUE(groupSizes().isEmpty());

    const QString latin1 = writeFile("Location\tTicket\tSKU\nA1\tA1\tCr\xe8me");
    EXPECT_EQ(importFile(latin1), 0);  // the dialog stays open
    EXPECT_EQ(alerts.last().message, "The file is not a UTF-8 text file: " + latin1);

    EXPECT_EQ(importFile(writeFile("Ticket No\tSKU\tLocation\nA1\tS\tA1")), 0);
    EXPECT_EQ(alerts.last().message, "'Ticket' column is not found");
    EXPECT_EQ(alerts.last().windowTitle, "Invalid");

    MFImportTickets dialog;
    dialog.findChild<QPushButton*>("cmdImport")->click();
    EXPECT_EQ(alerts.last().message, "Please select a text-tab-separated file to import");
    EXPECT_TRUE(groupSizes().isEmpty());
}

TEST_F(TicketImport, TheFileComesFromTheOpenPanel) {
    const QString path = writeFile(lines(1));
    files.answer(path);
    MFImportTickets dialog;
    dialog.findChild<QPushButton*>("cmdSelectFile")->click();
    EXPECT_EQ(dialog.findChild<QLineEdit*>("txtFile")->text(), path);
    ASSERT_EQ(files.requests().size(), 1u);
    EXPECT_EQ(files.requests()[0].title, "Select a Text File");
}

TEST_F(TicketImport, TheShelfCountersMovePastTheImportedNumbersAndGoToTheServer) {
    Settings::shared().setValue(QStringLiteral("MF_SequenceLenght"), QStringLiteral("3"));
    for (const char* code : {"A1", "B2"}) {
        fx.sandbox.addServerShelf({{"id", QStringLiteral("SHELF-") + QLatin1String(code)}, {"code", code}, {"name", code},
                                   {"startat", 1}, {"maxcounter", 1000}});
    }
    addShelf("A1", 1, 3);  // A1012 is on it
    addShelf("B2", 0, 0)->setStartat(100);
    save();
    // The server holds A1012 already (the import replaces it: it adds no ticket to A1).
    serverTicket("A1012", "OLD", "A1", 5);
    const QByteArray file = "Location\tTicket\tSKU\n"
                            "A1\tA1007\tSKU-1\n"
                            "A1\tA1012\tSKU-2\n"
                            "B2\tB2105\tSKU-3\n"
                            "A1\tA1-SPARE\tSKU-4\n";  // not of the shelf's number form: counted, no counter
    EXPECT_EQ(importFile(writeFile(file), true), 1);
    ASSERT_EQ(alerts.count(), 1u);
    const QString closing = alerts.last().message;
    EXPECT_TRUE(closing.startsWith(MFImportTickets::successText() + "\n\n")) << closing.toStdString();
    EXPECT_FALSE(closing.contains("Settings -> Tickets")) << closing.toStdString();
    EXPECT_TRUE(closing.contains("'Current Ticket #' of each location was raised")) << closing.toStdString();

    ShelfLocation* a1 = storedShelf("A1");
    ShelfLocation* b2 = storedShelf("B2");
    EXPECT_EQ(a1->currentcounter(), 12);
    EXPECT_EQ(a1->balance(), 3);  // A1012, A1007 and A1-SPARE
    EXPECT_TRUE(a1->countingchanged());
    EXPECT_EQ(b2->currentcounter(), 105);
    EXPECT_EQ(b2->balance(), 1);
    EXPECT_FALSE(context()->hasChanges());

    // The shelf-counter upload takes the counters to the server (which counts
    // the tickets it holds itself).
    std::atomic<bool> exiting{false};
    ShelfCounterUploader counters(context(), [&exiting] { return exiting.load(); });
    counters.sendTicketCounting();
    QElapsedTimer waited;
    waited.start();
    Dispatch::waitUntil([&] { return counters.completedCycles() > 0 || waited.elapsed() > 60000; });
    ASSERT_GT(counters.completedCycles(), 0);
    exiting = true;
    QMap<QString, QPair<int, int>> onServer;
    for (const QJsonObject& shelf : fx.sandbox.serverShelves()) {
        onServer[shelf["code"].toString()] = {shelf["currentcounter"].toInt(), shelf["balance"].toInt()};
    }
    EXPECT_EQ(onServer["A1"], qMakePair(12, 3));
    EXPECT_EQ(onServer["B2"], qMakePair(105, 1));
    EXPECT_FALSE(storedShelf("A1")->countingchanged());

    // The next tickets follow the imported ones.
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(storedShelf("A1"), QStringLiteral("A1")), "A1013");
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(storedShelf("B2"), QStringLiteral("B2")), "B2106");
}

// The closing note says what the import took of its file: every line after
// the header counted, each line left out named by its number with its
// reason, and a line for a shelf the seller does not have refused (nothing
// of it reaches the server).
TEST_F(TicketImport, TheClosingNoteNamesEveryLineLeftOutWithItsReason) {
    addShelf("A1", 0);
    addShelf("B2", 0);
    save();
    const QString path = writeFile("Location\tTicket\tSKU\tTitle\n"
                                   "A1\tA1001\tSKU-1\tLantern\n"  // 2
                                   "A1\tA1002\n"                    // 3: too few cells
                                   "A1\t\tSKU-3\tx\n"               // 4: no number
                                   "B2\tB2004\t\tx\n"               // 5: no SKU
                                   "\n"                              // 6: empty
                                   "B2\tA1001\tSKU-6\tx\n"          // 7: the number of line 2
                                   "C9\tC9001\tSKU-7\tx\n"          // 8: not a shelf of the seller's
                                   "a1\tA1008\tSKU-8\tx\n"          // 9: nor is this
                                   "\tA1009\tSKU-9\tx\n"            // 10: no shelf
                                   "B2\tB2010\tSKU-10\tx\n");       // 11
    files.answer(path);
    MFImportTickets dialog;
    QTest::mouseClick(dialog.findChild<QPushButton*>("cmdSelectFile"), Qt::LeftButton);
    ASSERT_EQ(dialog.findChild<QLineEdit*>("txtFile")->text(), path);
    QTest::mouseClick(dialog.findChild<QPushButton*>("cmdImport"), Qt::LeftButton);
    EXPECT_EQ(dialog.action(), 1);
    EXPECT_EQ(serverNumbers(), (QStringList{"A1001", "B2010"}));
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, MFImportTickets::successText() +
                                         "\n\nLines read after the header: 10; tickets taken from them: 2.\n"
                                         "\nLines skipped: 5\n"
                                         "Line 3: fewer than 3 cells\n"
                                         "Line 4: no ticket number\n"
                                         "Line 5: no SKU\n"
                                         "Line 6: the line is empty\n"
                                         "Line 7: the ticket number A1001 is on line 2 already\n"
                                         "\nLines refused: 3\n"
                                         "Line 8: the shelf location C9 is not one of yours\n"
                                         "Line 9: the shelf location a1 is not one of yours\n"
                                         "Line 10: no shelf location");
}

// An import whose answer was lost: the server may hold its tickets, so their
// numbers stay held and the counters move past them; the closing note says
// the outcome is unknown, never that the server refused.
TEST_F(TicketImport, AnImportWhoseAnswerIsLostHoldsItsNumbersAndRaisesTheCounters) {
    Settings::shared().setValue(QStringLiteral("MF_SequenceLenght"), QStringLiteral("3"));
    addShelf("A1", 0, 0);
    save();
    fx.sandbox.injectFault({SandboxFault::Kind::DropConnection, 1, kTicketPath + "SaveTickets/", 0, 0});
    EXPECT_EQ(importFile(writeFile("Location\tTicket\tSKU\nA1\tA1005\tSKU-1\nA1\tA1007\tSKU-2")), 1);
    ASSERT_EQ(alerts.count(), 1u);
    const QString closing = alerts.last().message;
    EXPECT_TRUE(closing.contains("The server's answer was lost")) << closing.toStdString();
    EXPECT_TRUE(closing.contains("is unknown")) << closing.toStdString();
    EXPECT_FALSE(closing.contains("refused")) << closing.toStdString();
    // The server did store them.
    EXPECT_EQ(serverNumbers(), (QStringList{"A1005", "A1007"}));
    EXPECT_EQ(storedShelf("A1")->currentcounter(), 7);
    EXPECT_TRUE(storedShelf("A1")->countingchanged());
    EXPECT_FALSE(context()->hasChanges());
    // A counter set back by hand still passes over them.
    storedShelf("A1")->setCurrentcounter(4);
    save();
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(storedShelf("A1"), {}), "A1006");
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(storedShelf("A1"), {}), "A1008");
}

// The simple mode's counter moves past the imported numbers of its prefix,
// and a counter the settings file does not take is shown.
TEST_F(TicketImport, TheSimpleCounterMovesPastImportedNumbersOfItsPrefix) {
    for (const auto& [key, value] : {std::pair{"MF_SequenceLenght", "3"}, {"TKPrefix", "S"}, {"TKStartAt", "0"},
                                     {"TKIsPrintTicketLabel", "1"}, {"MF_UseMFTicket", "0"}}) {
        Settings::shared().setValue(QLatin1String(key), QLatin1String(value));
    }
    EXPECT_EQ(importFile(writeFile("Location\tTicket\tSKU\nS\tS004\tSKU-1\nS\tS002\tSKU-2")), 1);
    EXPECT_TRUE(alerts.last().message.startsWith(MFImportTickets::successText())) << alerts.last().message.toStdString();
    EXPECT_EQ(Settings::shared().stringValue("TKStartAt"), "4");
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(nullptr, QStringLiteral("S")), "S005");

    // The settings file cannot be written (the disk is full): the import
    // stops before sending, and says so.
    const QString path = writeFile("Location\tTicket\tSKU\nS\tS009\tSKU-3");
    struct rlimit original {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit none = original;
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    const int action = importFile(path);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &original), 0);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(action, 1);
    EXPECT_TRUE(alerts.anyMessageContains("The ticket counter 9 could not be written to the settings file"));
    EXPECT_TRUE(alerts.last().message.startsWith("0 of 1 tickets were imported. The rest were not sent"))
        << alerts.last().message.toStdString();
    EXPECT_FALSE(serverNumbers().contains("S009"));
}

// A number the ticket import sent holds the SKU of its line: a list line of
// that SKU names the same item and takes the number; a line of another SKU
// is refused; a hold an older store kept without a SKU (the upgrade adds the
// column and keeps the hold) takes no line.
TEST_F(TicketImport, AHeldNumberKnowsItsSkuAndTakesOnlyALineOfIt) {
    const struct {
        const char* name;
        const char* number;
        const char* lineSku;
        bool olderStore;  // the hold was kept by a program whose store had no SKU for it
        const char* refusal;  // "" when the line is taken
    } cases[] = {
        {"same SKU", "A1005", "SKU-1", false, ""},
        {"other SKU", "A1006", "OTHER-1", false, "Line 2: its ticket number A1006 names a ticket the ticket import sent to the server"},
        {"older store", "A1007", "SKU-1", true, "Line 2: its ticket number A1007 names a ticket the ticket import sent to the server"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case from an empty list and no hold, with a number of its own.
        for (ScanListObject* row : context()->fetchObjects<ScanListObject>(ScanListObject::fetchRequest())) context()->deleteObject(row);
        for (TicketNumberHeld* held : context()->fetchObjects<TicketNumberHeld>(TicketNumberHeld::fetchRequest())) context()->deleteObject(held);
        save();
        Settings::shared().setValue(QStringLiteral("MF_SequenceLenght"), QStringLiteral("3"));
        if (!storedShelf("A1")) haveShelfA1();
        const QString number = QLatin1String(c.number);
        EXPECT_EQ(importFile(writeFile("Location\tTicket\tSKU\nA1\t" + QByteArray(c.number) + "\tSKU-1")), 1);
        ASSERT_TRUE(serverNumbers().contains(number));
        if (c.olderStore) {
            // The store as the older program left it: the hold without its SKU column.
            fx.app.reset();
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open_v2(StoreTableAway::storePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, "ALTER TABLE TicketNumberHeld DROP COLUMN sku", nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(db);
            sqlite3_close_v2(db);
            fx.app = std::make_unique<AppDelegate>();
            AppState::shared().resetForTests();
        }
        const QList<TicketNumberHeld*> holds = context()->fetchObjects<TicketNumberHeld>(TicketNumberHeld::fetchRequest());
        ASSERT_EQ(holds.size(), 1);
        EXPECT_EQ(holds[0]->ticket_number(), number);
        EXPECT_EQ(holds[0]->sku(), c.olderStore ? QString() : QStringLiteral("SKU-1"));

        // A list line (its 23rd cell the ticket numbers) with the number.
        QStringList cells = QStringLiteral(
                                "1\tSKU\tTitle\t1.00\t100\tB00000000B\t1\t9.99\t4\t\tUsedGood\t5.00\t19.99\t\t\t\t\t\t0.0\t0.0\t0.0"
                                "\tBulk\t\t\t\t0\t")
                                .split(QLatin1Char('\t'));
        cells[1] = QLatin1String(c.lineSku);
        cells[22] = number;
        const QString list = writeFile((ListFileWriter::listFileHeader() + "\n" + cells.join(QLatin1Char('\t'))).toUtf8());
        Settings::shared().setValue(QStringLiteral("addexistingsku"), QStringLiteral("0"));
        const size_t said = alerts.shown().size();
        ImportExportFunctions().importFile_currentList(list, nullptr);
        const QList<ScanListObject*> rows = context()->fetchObjects<ScanListObject>(ScanListObject::fetchRequest());
        if (*c.refusal) {
            EXPECT_TRUE(alerts.anyMessageContains(QLatin1String(c.refusal)));
            EXPECT_TRUE(rows.isEmpty());
        } else {
            for (size_t i = said; i < alerts.shown().size(); ++i) {
                EXPECT_FALSE(alerts.shown()[i].request.message.contains(number)) << alerts.shown()[i].request.message.toStdString();
            }
            ASSERT_EQ(rows.size(), 1);
            EXPECT_EQ(rows[0]->mSKU(), QLatin1String(c.lineSku));
            EXPECT_EQ(rows[0]->ticket_number(), number);
        }
        // The hold stays, and the server still holds the one ticket.
        EXPECT_EQ(context()->count(TicketNumberHeld::fetchRequest()), 1);
        EXPECT_EQ(serverNumbers().count(number), 1);
    }
}

// A number another shelf's code also makes is named in the closing note.
TEST_F(TicketImport, ALineWhoseNumberHasAnotherShelfsFormIsNamed) {
    Settings::shared().setValue(QStringLiteral("MF_SequenceLenght"), QStringLiteral("3"));
    addShelf("A1", 0, 0);
    addShelf("A11", 0, 0);
    save();
    EXPECT_EQ(importFile(writeFile("Location\tTicket\tSKU\nA1\tA11001\tSKU-1\nA1\tA1002\tSKU-2")), 1);
    const QString closing = alerts.last().message;
    EXPECT_TRUE(closing.contains("A11001 (shelf A1) is also a number of A11")) << closing.toStdString();
    EXPECT_FALSE(closing.contains("A1002 (shelf")) << closing.toStdString();
    // A11's first number is held: its next is A11002.
    EXPECT_EQ(PrintTicketUtils::generateNewTicketNumber_locationId(storedShelf("A11"), {}), "A11002");
}

// A number the ticket import sent to the server names that ticket: a list
// line of another SKU bringing it afterwards is refused, or the number would
// name two items.
TEST_F(TicketImport, ANumberTheImportSentIsNotTakenByAListLine) {
    Settings::shared().setValue(QStringLiteral("MF_SequenceLenght"), QStringLiteral("3"));
    haveShelfA1();
    EXPECT_EQ(importFile(writeFile("Location\tTicket\tSKU\nA1\tA1005\tSKU-1")), 1);
    ASSERT_EQ(serverNumbers(), QStringList{"A1005"});

    // A list line (its 23rd cell the ticket numbers) of another item with A1005.
    QStringList cells = QStringLiteral(
                            "1\tOTHER-1\tTitle\t1.00\t100\tB00000000B\t1\t9.99\t4\t\tUsedGood\t5.00\t19.99\t\t\t\t\t\t0.0\t0.0\t0.0"
                            "\tBulk\t\t\t\t0\t")
                            .split(QLatin1Char('\t'));
    cells[22] = QStringLiteral("A1005");
    const QString list = writeFile((ListFileWriter::listFileHeader() + "\n" + cells.join(QLatin1Char('\t'))).toUtf8());
    Settings::shared().setValue(QStringLiteral("addexistingsku"), QStringLiteral("0"));
    ImportExportFunctions().importFile_currentList(list, nullptr);
    EXPECT_TRUE(alerts.anyMessageContains(
        QStringLiteral("Line 2: its ticket number A1005 names a ticket the ticket import sent to the server")));
    EXPECT_EQ(context()->count(ScanListObject::fetchRequest()), 0);
}
