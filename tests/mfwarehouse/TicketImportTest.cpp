// The ticket import file and dialog over the sandbox's ticket service.
#include "mfwarehouse/MFImportTickets.h"
#include "mfwarehouse/TicketImportFile.h"

#include "WarehouseTestSupport.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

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
    EXPECT_EQ(importFile(writeFile(lines(120) + "\n")), 1);
    EXPECT_EQ(groupSizes(), (QList<int>{50, 50, 20}));
    EXPECT_EQ(serverNumbers().size(), 120);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, MFImportTickets::successText());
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
    fx.sandbox.answerNext(1, 200, R"({"status":"Ticket server busy"})", kTicketPath + "SaveTickets/");
    // The first group is refused: nothing imported, nothing resent.
    EXPECT_EQ(importFile(writeFile(lines(120))), 1);
    EXPECT_EQ(groupSizes(), QList<int>{50});
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "Ticket server busy\n\n0 of 120 tickets were imported before the server refused the rest.");
}

TEST_F(TicketImport, TicketsTheServerHoldsAreCountedAsRefused) {
    serverTicket("A5002", "OLD", "A1", 5);
    EXPECT_EQ(importFile(writeFile(lines(3))), 1);
    EXPECT_TRUE(alerts.last().message.startsWith("2 of 3 tickets were imported into the server. The server refused 1 "))
        << alerts.last().message.toStdString();
    // With the overwrite box the server replaces it.
    EXPECT_EQ(importFile(writeFile(lines(3)), true), 1);
    EXPECT_EQ(alerts.last().message, MFImportTickets::successText());
}

TEST_F(TicketImport, EmptyAndUnreadableFiles) {
    EXPECT_EQ(importFile(writeFile("Location\tTicket\tSKU\n")), 1);
    EXPECT_EQ(alerts.last().message, "No ticket to import");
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
