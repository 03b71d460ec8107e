// The list-file reader's work done once per file: the rows the screen shows
// matched by product id and condition name ("addexistingsku"), and the one
// short log line of a read, over the real store and real files.
#include "app/AppDelegate.h"
#include "app/Settings.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "importexport/ImportExportFunctions.h"
#include "mftickets/TicketNumbersHeld.h"
#include "platform/Log.h"
#include "scanlist/ListFileWriter.h"
#include "support/ScriptedAlerts.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString matchLine(const char* sku, const char* productId, const char* condition) {
    return QStringLiteral("1\t%1\tTitle\t1.00\t100\t%2\t1\t9.99\t4\t\t%3\t5.00\t19.99\t\t\t\t\t\t0.0\t0.0\t0.0\tBulk\t\t\t\t0\t")
        .arg(QString::fromLatin1(sku), QString::fromLatin1(productId), QString::fromLatin1(condition));
}

class ListFileMatch : public ::testing::Test {
protected:
    StoreContext* context() { return app.managedObjectContext(); }
    ScanListObject* addRow(quint32 rowno, const char* productId, const char* condition) {
        auto* row = context()->insertNewObject<ScanListObject>();
        row->setRowno(rowno);
        row->setMSKU(QStringLiteral("OLD-%1").arg(rowno));
        row->setProductID(QString::fromLatin1(productId));
        row->setConditionMessage(QString::fromLatin1(condition));
        row->setQuantity(QStringLiteral("1"));
        return row;
    }
    // A ticket waiting in the outbox for `sku`.
    void addOutboxRecord(const char* number, const char* sku) {
        auto* waiting = context()->insertNewObject<Tickets>();
        waiting->setTicket_number(QString::fromLatin1(number));
        waiting->setSku(QString::fromLatin1(sku));
    }
    // The stored rows, "SKU=tickets", by row number.
    QStringList storedRows() {
        context()->reset();
        QStringList rows;
        for (const ScanListObject* row : context()->fetchObjects<ScanListObject>(FetchRequest().sortedBy("rowno"))) {
            rows << row->mSKU() + "=" + row->ticket_number();
        }
        return rows;
    }
    QString write(const QStringList& lines) {
        const QString path = dir.filePath(QStringLiteral("list.txt"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((ListFileWriter::listFileHeader() + "\n" + lines.join("\n")).toUtf8());
        return path;
    }

    QTemporaryDir dir;
    ScriptedAlerts alerts;
    AppDelegate app;
};

}  // namespace

TEST_F(ListFileMatch, EveryMatchingRecordAddsItsQuantityToTheFirstShownRow) {
    // Two shown rows share a product and condition; a third shares only the
    // product; the shown order, not the row numbers, picks the first.
    ScanListObject* later = addRow(1, "B00000000A", "UsedGood");
    ScanListObject* first = addRow(2, "B00000000A", "UsedGood");
    ScanListObject* otherCondition = addRow(3, "B00000000A", "New");
    ASSERT_TRUE(context()->save());
    Settings::shared().setValue("addexistingsku", "1");
    const QList<ScanListObject*> shown{first, later, otherCondition};

    // A record adds to the first shown row of its product, condition and
    // SKU; one of another SKU is a row of its own.
    const QString path = write({matchLine("OLD-2", "B00000000A", "3"), matchLine("OLD-2", "B00000000A", "UsedGood"),
                                matchLine("N1", "B00000000B", "3"), matchLine("OLD-3", "B00000000A", "11"),
                                matchLine("OLD-1", "B00000000A", "3"), matchLine("OTHER", "B00000000A", "3")});
    ASSERT_TRUE(ImportExportFunctions().importFile_currentList(path, &shown));
    context()->reset();
    const auto rows = context()->fetchObjects<ScanListObject>(FetchRequest().sortedBy("rowno"));
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0]->quantity(), "5");  // shown second: its own SKU's line
    EXPECT_EQ(rows[1]->quantity(), "9");  // 1, and the file's 4 for each of its lines
    EXPECT_EQ(rows[1]->mSKU(), "OLD-2");
    EXPECT_EQ(rows[2]->quantity(), "5");  // the New record's 4
    EXPECT_EQ(rows[3]->mSKU(), "N1");
    EXPECT_EQ(rows[3]->rowno(), 4u);
    EXPECT_EQ(rows[4]->mSKU(), "OTHER");
    EXPECT_EQ(rows[4]->quantity(), "4");
}

TEST_F(ListFileMatch, AReadLogsItsSizeAndHeaderNotTheFile) {
    Log::startCapture();
    const QString path = write({matchLine("S1", "B00000000A", "3"), matchLine("S2", "B00000000B", "3"),
                                matchLine("S3", "9780306406157", "3")});
    const auto records = ImportExportFunctions().importFile(path);
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 3);
    EXPECT_EQ(records->at(2).productID, "0306406152");
    const QStringList lines = Log::captured();
    EXPECT_TRUE(lines.contains("importedRows = 4 lines, header: " + ListFileWriter::listFileHeader()));
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains("S2")) << line.toStdString();
        EXPECT_FALSE(line.startsWith("isbn10 = ")) << line.toStdString();
    }
}

TEST_F(ListFileMatch, RepeatedAndChangingColumnsReadAsTheirOwnLines) {
    // Each line: SKU, supplier, note; a short line in the middle stops
    // before the supplier and keeps it absent.
    const QStringList lines = {
        matchLine("S1", "B00000000A", "3").replace("\t\t\t\t\t\t0.0", "\tnote one\tAcme\t\t\t\t0.0"),
        matchLine("S2", "B00000000B", "3").replace("\t\t\t\t\t\t0.0", "\tnote one\tAcme\t\t\t\t0.0"),
        QStringLiteral("3\tS3\tTitle\t1.00\t100\tB00000000C\t1\t9.99\t4\t\t3\t5.00\t19.99\tnote two"),
        matchLine("S4", "B00000000D", "3").replace("\t\t\t\t\t\t0.0", "\tnote one\tBeta\t\t\t\t0.0"),
        matchLine("S5", "B00000000E", "3").replace("\t\t\t\t\t\t0.0", "\tnote one\tAcme\t\t\t\t0.0"),
    };
    const auto records = ImportExportFunctions().importFile(write(lines));
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 5);
    const QStringList skus = {"S1", "S2", "S3", "S4", "S5"};
    const QStringList suppliers = {"Acme", "Acme", QString(), "Beta", "Acme"};
    const QStringList notes = {"note one", "note one", "note two", "note one", "note one"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records->at(i).mSKU, skus[i]);
        EXPECT_EQ(records->at(i).note, notes[i]);
        EXPECT_EQ(records->at(i).supplier, suppliers[i]);
        EXPECT_EQ(records->at(i).supplier.isNull(), i == 2);
    }
}

namespace {

// A list line of `sku` carrying the ticket numbers `tickets`.
QString ticketLine(const char* sku, const char* productId, const char* tickets) {
    QStringList fields = matchLine(sku, productId, "UsedGood").split(QLatin1Char('\t'));
    fields[22] = QString::fromLatin1(tickets);
    return fields.join(QLatin1Char('\t'));
}

}  // namespace

TEST_F(ListFileMatch, ALinesTicketNumbersNameOneItemAndAreHeldOnceImported) {
    // A row of the list lists A1001; another SKU's ticket A1005 waits in the outbox.
    ScanListObject* shown = addRow(1, "B00000000A", "UsedGood");
    shown->setTicket_number(QStringLiteral("A1001"));
    addOutboxRecord("A1005", "SKU-ELSEWHERE");
    ASSERT_TRUE(context()->save());
    Settings::shared().setValue("addexistingsku", "0");

    const QString path = write({
        ticketLine("NEW-1", "B00000000B", "A1001"),        // another row's number: refused
        ticketLine("NEW-2", "B00000000C", "A1002,A1003"),  // free: taken and held
        ticketLine("NEW-3", "B00000000D", "A1003"),        // the line before took it: refused
        ticketLine("NEW-4", "B00000000E", "A1005"),        // waits in the outbox under another SKU: refused
        ticketLine("SKU-ELSEWHERE", "B00000000F", "A1005"),  // the outbox record's own SKU: taken
    });
    ASSERT_TRUE(ImportExportFunctions().importFile_currentList(path, nullptr));
    const QString summary = alerts.count() ? alerts.last().message + alerts.last().informative : QString();
    EXPECT_TRUE(summary.contains("its ticket number A1001 names another item")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("its ticket number A1003 names another item")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("its ticket number A1005 names another item")) << summary.toStdString();

    EXPECT_EQ(storedRows(), (QStringList{"OLD-1=A1001", "NEW-2=A1002,A1003", "SKU-ELSEWHERE=A1005"}));

    // Once the imported rows are gone, their numbers are still held: the
    // numbering never hands them out again.
    for (ScanListObject* row : context()->fetchObjects<ScanListObject>(FetchRequest())) context()->deleteObject(row);
    ASSERT_TRUE(context()->save());
    for (const char* number : {"A1002", "A1003"}) {
        EXPECT_EQ(context()->count(TicketNumberHeld::fetchRequest().where(
                      Predicate::equal(QStringLiteral("ticket_number"), QString::fromLatin1(number)))),
                  1)
            << number;
    }
}

TEST_F(ListFileMatch, ANumberReadFromTheServerNamesAnotherItemOneIssuedHereComesBack) {
    // The program read A1007 on the ticket server (another computer's
    // item); it issued A1008 to a row that left the list when it was sent.
    // A2001 of the server waits in the outbox for SKU-OWN: its own item's.
    TicketNumbersHeld::hold(context(), {"A1007", "A2001"}, "A1", TicketNumbersHeld::kServer);
    TicketNumbersHeld::hold(context(), {"A1008"}, "A1", TicketNumbersHeld::kIssued);
    addOutboxRecord("A2001", "SKU-OWN");
    ASSERT_TRUE(context()->save());
    Settings::shared().setValue("addexistingsku", "0");

    const QString path = write({
        ticketLine("NEW-1", "B00000000B", "A1007"),    // the server's ticket of another item: refused
        ticketLine("SENT-1", "B00000000C", "A1008"),   // the sent row's own number comes back: taken
        ticketLine("SKU-OWN", "B00000000D", "A2001"),  // on its way for this SKU: taken
    });
    ASSERT_TRUE(ImportExportFunctions().importFile_currentList(path, nullptr));
    const QString summary = alerts.count() ? alerts.last().message + alerts.last().informative : QString();
    EXPECT_TRUE(summary.contains("Line 2: its ticket number A1007 names a ticket the server holds for another item"))
        << summary.toStdString();

    EXPECT_EQ(storedRows(), (QStringList{"SENT-1=A1008", "SKU-OWN=A2001"}));
}

TEST_F(ListFileMatch, ANumberAnEarlierLineBroughtToTheSameRowRefusesTheLine) {
    // The shown row lists A1001 for its one unit. With "add to existing"
    // every line below adds its units to that row: a number an earlier line
    // of the same file brought would name two units.
    ScanListObject* shown = addRow(1, "B00000000A", "UsedGood");
    shown->setTicket_number(QStringLiteral("A1001"));
    ASSERT_TRUE(context()->save());
    Settings::shared().setValue("addexistingsku", "1");
    const QList<ScanListObject*> arranged{shown};

    const QString path = write({
        ticketLine("OLD-1", "B00000000A", "A1002"),  // free: taken
        ticketLine("OLD-1", "B00000000A", "A1002"),  // the line before took it: refused
        ticketLine("OLD-1", "B00000000A", "A1003"),  // free: taken
    });
    ASSERT_TRUE(ImportExportFunctions().importFile_currentList(path, &arranged));
    const QString summary = alerts.count() ? alerts.last().message + alerts.last().informative : QString();
    EXPECT_TRUE(summary.contains("Line 3: its ticket number A1002 is already on the row it adds to"))
        << summary.toStdString();

    EXPECT_EQ(storedRows(), (QStringList{"OLD-1=A1001,A1002,A1003"}));
    context()->reset();
    const auto rows = context()->fetchObjects<ScanListObject>(FetchRequest());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->quantity(), "9");  // 1, and the file's 4 for each line taken
}

TEST_F(ListFileMatch, ANumberWhoseServerDeletionIsStillToBeMadeIsNotTaken) {
    // A row numbered A1009 was deleted while the ticket server could not be
    // reached: the deletion waits as a follow-up, the number stays held.
    // Taken by a line, its ticket would be uploaded and then deleted.
    TicketNumbersHeld::hold(context(), {"A1009", "A1010"}, "A1", TicketNumbersHeld::kIssued);
    auto* step = context()->insertNewObject<TicketFollowUp>();
    step->setTicket_number(QStringLiteral("A1009"));
    step->setSku(QStringLiteral("GONE-1"));
    ASSERT_TRUE(context()->save());
    Settings::shared().setValue("addexistingsku", "0");

    const QString path = write({
        ticketLine("GONE-1", "B00000000B", "A1009"),  // its deletion is still to be made: refused
        ticketLine("SENT-1", "B00000000C", "A1010"),  // issued here, no row lists it: taken
    });
    ASSERT_TRUE(ImportExportFunctions().importFile_currentList(path, nullptr));
    const QString summary = alerts.count() ? alerts.last().message + alerts.last().informative : QString();
    EXPECT_TRUE(summary.contains("Line 2: its ticket number A1009 is still to be deleted on the ticket server"))
        << summary.toStdString();
    EXPECT_EQ(storedRows(), (QStringList{"SENT-1=A1010"}));
}
