// The list import, tried at every durable step: a list file whose lines
// carry ticket numbers of the shelf A1 is imported from the main screen's
// Import; one of its numbers, A1002, the ticket server holds for another
// item, and the program read it there when the seller looked at the
// inventory map before. The ticket loop runs its cycle. However the road was
// stopped, the seller, not sure the import went through, imports the same
// file again from the same window; then scans the next item, whose ticket
// the loop uploads. Then no row is lost, doubled or saved half-filled, the
// line of A1002 is refused and named, and no ticket number names two items.
//
// ListImportListed goes on: the imported rows are listed fulfilled by the
// merchant (List again to finish, as the listing roads do; the file is
// imported again only while neither its rows nor the listing are there).
// Once listed, the rows leave the list, and their numbers stay held: the
// next scan never gets one of them.
#include "TicketSweepSupport.h"

#include "app/Utilities.h"
#include "feeds/FeedUtils.h"
#include "importexport/ImportExportFunctions.h"
#include "listingmanager/ListingManagerHooks.h"
#include "platform/FileDialogs.h"

#include <QDialog>
#include <QDir>
#include <QFile>

using namespace ticketsweep;

namespace {

// The header of the program's own list file.
const QString kHeader = QStringLiteral(
    "#\tMSKU\tTitle\tCost Per Unit\tRank\tProduct ID\tProduct Type\tPrice\tQuantity\tTax Code\tCondition\tMin\tMax"
    "\tNote\tSupplier\tDate Purchased\tID\tFNSKU\tMarkup\tFee\tProfit\tListing Mode\tTicket Number\tList Price"
    "\tCountry of Origin\tWeight\tExp. Date");

// One line of the list file: a new book of `sku` with its quantity and ticket numbers.
QString listLine(const char* sku, const char* productId, int quantity, const char* tickets) {
    return QStringLiteral("1\t%1\tWarehouse Birds\t1.00\t100\t%2\t1\t12.50\t%3\t\tNew\t5.00\t19.99\t\t\t\t\t\t0.0\t0.0\t0.0"
                          "\tBulk\t%4\t\t\t0\t")
        .arg(QString::fromLatin1(sku), QString::fromLatin1(productId))
        .arg(quantity)
        .arg(QString::fromLatin1(tickets));
}

class ImportSweepChild : public TicketSweepTest {
protected:
    void SetUp() override {
        TicketSweepTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The main screen's import reads list files as the program wires it.
        ListingManagerHooks::install();
        store({{"ShowFulfilledByAmazon", "0"}, {"ShippingTemplate", ""}});
    }

    // The rows listed fulfilled by the merchant, from the main screen's List.
    void listRows() {
        screen->isStartedProcessMissingDimension.store(true);
        screen->listingButtonClick(OVScanListController::kListMerchantTag);
        ASSERT_TRUE(standsStill());
        settle();
    }
    bool listingMade() { return !FeedUtils::getFeeds().isEmpty(); }

    // The main screen's Import: "list file" kept in the Import dialog, the
    // file chosen in the open panel; the summary is recorded.
    void importList() {
        const QString path = QDir::home().filePath(QStringLiteral("supplier-list.txt"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((QStringList{kHeader, listLine("IMP-1", "0306406152", 1, "A1001"),
                                listLine("IMP-2", "0306406153", 1, "A1002"),
                                listLine("IMP-3", "0306406154", 2, "A1003,A1004")}
                        .join(QLatin1Char('\n')) +
                    QLatin1Char('\n'))
                       .toUtf8());
        file.close();
        modal.then([](QDialog& dialog) { dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click(); });
        files.answer(path);
        screen->findChild<QPushButton*>(QStringLiteral("cmdImport"))->click();
        ASSERT_TRUE(standsStill());
        settle();
    }

    ScriptedFileDialogs files;
};

}  // namespace

TEST_F(ImportSweepChild, Run) {
    const bool listed = sweep::childRoad() == QLatin1String("ListImportListed");
    if (sweep::runsRoad()) {
        open();
        // Before the road: the seller looked at the inventory map; the
        // program read the server's tickets, A1002 of another item among them.
        listAllOnTheMap();
        map.reset();
        sweep::keepClockWithRealTime();
        sweep::armRoad();
        ASSERT_NO_FATAL_FAILURE(importList());
        if (listed) ASSERT_NO_FATAL_FAILURE(listRows());
        endRoad();
    } else {
        ASSERT_NO_FATAL_FAILURE(startAgain());
    }
    if (!sweep::runsFinish()) return;
    // The seller, not sure the import went through, imports the file again
    // (once the rows are listed, the listing shows it went through) and
    // lists again; the ticket loop runs its next cycle.
    if (!listed || (rows().isEmpty() && !listingMade())) ASSERT_NO_FATAL_FAILURE(importList());
    if (listed) ASSERT_NO_FATAL_FAILURE(listRows());
    endRoad();
    // The seller goes on: the next item scanned gets a number of its own, uploaded by the loop.
    scan(kItem1);
    ASSERT_TRUE(standsStill());
    uploadCycle();
    // The listings made, and the rows each sent, "sku|numbers", as its sent list holds them.
    QStringList feeds;
    QStringList sent;
    for (Feed* feed : FeedUtils::getFeeds()) {
        feeds << feed->feedtype();
        const auto products = ImportExportFunctions().importFile(Utilities::BuildSentFile(feed->listfile()));
        for (const OrvantaProduct& product : products.value_or(QList<OrvantaProduct>())) {
            sent << product.mSKU + QLatin1Char('|') + product.ticket_number;
        }
    }
    writeOutcome({{"listed", feeds.join(QLatin1Char(','))}, {"sent", sent.join(QLatin1Char(';'))}});
}

namespace {

// The file's rows are listed once each, but the line of A1002, which is
// refused and named; the server's A1002 still names the other item; the row
// scanned after has a number of its own, on the server with its SKU.
void importedOnceThenScanned(const sweep::Outcome& outcome, const Sandbox& sandbox) {
    noNumberTwice(outcome, sandbox);
    const QStringList listed = rowsOf(outcome);
    ASSERT_EQ(listed.size(), 3) << outcome.value("rows").toStdString();
    EXPECT_EQ(listed[0], "IMP-1|A1001|1");
    EXPECT_EQ(listed[1], "IMP-3|A1003,A1004|2");
    nextScanOnTheServer(outcome, sandbox, {QStringLiteral("A1002|OTHER-9|A1")});
    EXPECT_TRUE(outcome.value("said").contains(QStringLiteral("Line 3: its ticket number A1002 names a ticket the server holds for another item")));
}

// The rows imported were listed once, fulfilled by the merchant, and left
// the list; the row scanned after has a number none of them had.
void listedOnceThenScanned(const sweep::Outcome& outcome, const Sandbox& sandbox) {
    noNumberTwice(outcome, sandbox);
    int made = 0;
    for (const SandboxRequest& r : sandbox.requests(QStringLiteral("/feeds/2021-06-30/feeds"))) {
        made += r.method == QLatin1String("POST") && r.path == QLatin1String("/feeds/2021-06-30/feeds") && r.status == 202;
    }
    EXPECT_EQ(made, 1) << "listings made";
    EXPECT_EQ(outcome.value("listed"), "List Fulfilled by Merchant");
    EXPECT_EQ(outcome.value("sent"), "IMP-1|A1001;IMP-3|A1003,A1004") << "the rows the listing sent";
    const QStringList listed = rowsOf(outcome);
    ASSERT_EQ(listed.size(), 1) << outcome.value("rows").toStdString();
    const QStringList scanned = listed[0].split(QLatin1Char('|'));
    EXPECT_FALSE(QStringList({"A1001", "A1002", "A1003", "A1004"}).contains(scanned[1])) << scanned[1].toStdString();
    nextScanOnTheServer(outcome, sandbox, {QStringLiteral("A1002|OTHER-9|A1")});
}

// The shelves and products of the ticket roads, and A1002 on A1 for another item.
void anotherItemsTicket(Sandbox& sandbox) {
    shelvesAndProducts(sandbox);
    sandbox.addServerTicket({{"id", "TID-A1002"}, {"ticket_number", "A1002"}, {"sku", "OTHER-9"},
                             {"locationid", "A1"}, {"asin", "B0OTHER009"}, {"productname", "Another item"},
                             {"condition", "New"}, {"generated_date", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
}

std::vector<sweep::Road> importRoads() {
    sweep::Road listImport{"ListImport", 1, 0, "ImportSweepChild.Run", importedOnceThenScanned};
    listImport.prepare = anotherItemsTicket;
    sweep::Road listed{"ListImportListed", 17, 3, "ImportSweepChild.Run", listedOnceThenScanned};
    listed.prepare = anotherItemsTicket;
    // The start again after the feed was made, its id not yet stored, settles
    // the listing (the rows leave the list) before the next scan: it is
    // killed at each of its steps. The start again after the import's save
    // only imports again, refused line by line: nothing to kill there.
    listed.restartSweptAfter = {11};
    listed.restartSteps = 6;
    return {listImport, listed};
}

}  // namespace

using sweep::SweepCase;
INSTANTIATE_TEST_SUITE_P(Import, SweepCase, ::testing::ValuesIn(sweep::casesOf(importRoads())), sweep::caseName);
