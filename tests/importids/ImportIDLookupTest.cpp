// The Import IDs window's lookup over the sandbox on the test clock: catalog
// searches in batches of 20 distinct identifiers, pricing of every record of
// an ASIN, listing restrictions, the seller's own listings, a stop, and the
// window's intake and controls.
#include "ImportIDsTestSupport.h"

#include "feeds/ListingAPI.h"
#include "importids/ImportIDLookup.h"
#include "importids/ImportIDTableModel.h"
#include "spapi/SPAPIClient.h"
#include "support/LaterPageFaults.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>

#include <QBrush>
#include <QColor>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <atomic>

using namespace importids;

namespace {

// 24 distinct codes of 24 fixture products, in the forms a supplier sends:
// ISBN-13, ISBN-10, UPC, EAN, JAN.
const QStringList kCodes = {
    "9780306406157", "012345678905", "4006381333931", "006017336X",   "1843560283",   "084215001175",
    "9781843560296", "1843560313",   "0199535566",    "0571091105",   "1861972717",   "0143039431",
    "5701234567899", "084215002332", "4901234567894", "084215003414", "084215004558", "084215005623",
    "084215006781", "084215007818", "084215008990", "084215009003", "4012345678901", "084215010016"};

// Fixture for the tests below. It adds a temporary directory and a file-picking helper to
// ImportIDsTest; the calls the tests make without an object, such as open(), add(), process() and
// catalogCalls(), come from the support header.
class ImportIDLookupTest : public ImportIDsTest {
protected:
    // The seller picks an identifier file holding `bytes` with "From File".
    void pickFile(const QByteArray& bytes) {
        // The name is fixed and the file is opened with Truncate, so a second call within one test
        // replaces the earlier contents instead of adding to them.
        const QString path = m_files.filePath(QStringLiteral("ids.txt"));
        QFile file(path);
        // A failed ASSERT leaves just this helper, because GoogleTest returns from the current
        // function. The calling test carries on, so its next check on the row count or the alerts
        // is what stops it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Closed before the button is pressed, so the buffered bytes are on disk when the window
        // reads the path.
        file.close();
        // The panel's answer has to be in place before the press that asks for it.
        files.answer(path);
        press("cmdFromFile");
    }
    // GoogleTest builds a new fixture for each test and QTemporaryDir deletes its folder when
    // destroyed, so no test sees a file written by another.
    QTemporaryDir m_files;
};

TEST_F(ImportIDLookupTest, TwentyFiveCodesWithADuplicateTakeTwoSearchesAndAllArePriced) {
    ImportIDController& w = open();
    QStringList codes = kCodes;
    // Inserting at index 3 pushes the original from index 5 to 6, which is why the duplicate pair
    // is read below as records[3] and records[6], and 006017336X as records[4].
    codes.insert(3, QStringLiteral("084215001175"));  // the same UPC as the sixth code
    add(codes);
    ASSERT_EQ(w.numberOfRowsInTableView(), 25);

    process();

    // 24 distinct identifiers: 20, then 4, each batch searched by identifier
    // type; the duplicate is sent once.
    const QStringList calls = catalogCalls();
    // The first 20 distinct codes split into 9 ASINs, 8 UPCs and 3 EANs, the last 4 into 3 UPCs
    // and 1 EAN: five calls for two batches. No ISBN call appears because the ASIN search already
    // finds every book. Order matters too, both of the calls and of the codes within each.
    EXPECT_EQ(calls,
              (QStringList{"ASIN:0306406152,006017336X,1843560283,1843560291,1843560313,0199535566,0571091105,"
                           "1861972717,0143039431",
                           "UPC:012345678905,084215001175,084215002332,084215003414,084215004558,084215005623,"
                           "084215006781,084215007818",
                           "EAN:4006381333931,5701234567899,4901234567894",
                           "UPC:084215008990,084215009003,084215010016", "EAN:4012345678901"}));
    EXPECT_EQ(w.findChild<QLabel*>("lblProcess")->text(), QStringLiteral("Processing 24/25"));

    // Taken once after the run has ended, so the loop and the index checks below look at the same
    // state.
    const QList<OVProductDetails> records = w.records();
    for (int i = 0; i < records.size(); ++i) {
        const OVProductDetails& r = records[i];
        SCOPED_TRACE(r.sourceid.toStdString());
        EXPECT_TRUE(r.isvalid);
        EXPECT_FALSE(r.ASIN.isEmpty());
        EXPECT_FALSE(r.title.isEmpty());
        EXPECT_EQ(w.tableView_viewForTableColumn_row("colvalid", i), "Y");
    }
    // An ISBN-13 starting with 978 becomes an ISBN-10: 9780306406157 drops 978 and its check
    // digit, leaving 030640615. The weights 10 down to 2 give 130, which leaves 9 modulo 11, so
    // the new check digit is 2 and the result 0306406152.
    EXPECT_EQ(records[0].ASIN, QStringLiteral("0306406152"));
    EXPECT_EQ(records[2].ASIN, QStringLiteral("B0SBX00002")) << "an EAN that is no ISBN is looked up whole";
    EXPECT_EQ(records[1].ASIN, QStringLiteral("B0SBX00001"));
    EXPECT_EQ(records[4].ASIN, QStringLiteral("006017336X"));

    // Both records of the duplicate are priced from the same values.
    const OVProductDetails& first = records[3];
    const OVProductDetails& second = records[6];
    ASSERT_EQ(first.sourceid, second.sourceid);
    EXPECT_EQ(first.ASIN, QStringLiteral("B0SBX00003"));
    // Guards the comparisons that follow: without a price above zero, two unpriced records would
    // pass as equal.
    EXPECT_GT(first.price, 0.0f);
    EXPECT_EQ(first.price, second.price);
    EXPECT_EQ(first.minprice, second.minprice);
    EXPECT_EQ(first.maxprice, second.maxprice);
    // 24 distinct ASINs, each asked once in condition New: a call of 20, one of 4.
    EXPECT_EQ(offerCalls(), 2);
    // A pause after each search, the one-second start included.
    const auto sleeps = clock->sleeps();
    // Pauses go by batch and not by request: one at the start, one after the batch of 20 and one
    // after the batch of 4 make 3, although five catalog calls were sent.
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), std::chrono::milliseconds(1000)), 3);
}

TEST_F(ImportIDLookupTest, WithoutOffersFoundRecordsKeepTheDefaultsOfTheRules) {
    pricing.rule = PriceMode{QStringLiteral("Default Price"), 12.5f, 0};
    pricing.minRule = MinMaxConfig{QStringLiteral("FixedPrice"), 0, 5.0f, 0};
    pricing.maxRule = MinMaxConfig{QStringLiteral("FixedPrice"), 0, 50.0f, 0};
    // With both kinds of offer switched off there is nothing to ask the pricing service, so the
    // price, minimum and maximum have to come from the three rules above.
    pricing.wantNew = false;
    pricing.wantUsed = false;
    ImportIDController& w = open();
    // One code the catalog holds and one it lacks, so the same run shows that defaults go to found
    // records and not to unfound ones.
    add({"9780306406157", "99999999"});
    process();
    EXPECT_EQ(offerCalls(), 0);
    const QList<OVProductDetails> records = w.records();
    EXPECT_FLOAT_EQ(records[0].price, 12.5f);
    EXPECT_FLOAT_EQ(records[0].minprice, 5.0f);
    EXPECT_FLOAT_EQ(records[0].maxprice, 50.0f);
    // The grid shows the price with two decimals, 12.5 as 12.50, while the record keeps the
    // number.
    EXPECT_EQ(w.tableView_viewForTableColumn_row("price", 0), "12.50");
    EXPECT_FLOAT_EQ(records[1].price, 0.0f) << "an unfound record takes no default";
    EXPECT_EQ(w.tableView_viewForTableColumn_row("colvalid", 1), "N");
    // The found item's texts, its weight in pounds and its rank in the user's locale.
    EXPECT_EQ(records[0].title, QStringLiteral("Warehouse Birds: A Field Guide"));
    EXPECT_FALSE(records[0].weight.isEmpty());
    // section('.', 1) returns what follows the first point, so 1.250000 gives 250000, which has
    // six characters. A weight written without a point would give an empty string and fail.
    EXPECT_EQ(records[0].weight.section('.', 1).size(), 6) << "written with six decimals";
    // saleRank is kept as text, so it is turned into a number before formatting. With a US English
    // locale 12345 becomes 12,345; the test uses the machine's own locale and so does not depend
    // on one separator.
    EXPECT_EQ(records[0].saleRankformated, QLocale().toString(records[0].saleRank.toLongLong()));
}

TEST_F(ImportIDLookupTest, TheFeePreviewIsAskedOncePerProductAndSharedByItsRecords) {
    pricing.feePreview = true;
    pricing.fba = true;
    ImportIDController& w = open();
    // The same UPC stands first and last with another product between them, so sharing has to work
    // by product and not just between neighbouring rows.
    add({"084215001175", "9780306406157", "084215001175"});
    process();
    // Three records but two distinct products, hence two requests.
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/products/fees/v0/items")), 2);
    const QList<OVProductDetails> records = w.records();
    // The fees of the first record must be above zero, otherwise the equality checks on the third
    // would also hold for fees that were not filled in.
    EXPECT_GT(records[0].feepreviewPercent, 0.0f);
    EXPECT_GT(records[0].fbafee, 0.0f);
    EXPECT_EQ(records[0].fee, records[0].fbafee) << "the FBA fee is the fee of an FBA listing";
    EXPECT_EQ(records[2].feepreviewPercent, records[0].feepreviewPercent);
    EXPECT_EQ(records[2].fbafee, records[0].fbafee);
    EXPECT_EQ(records[2].price, records[0].price);
}

TEST_F(ImportIDLookupTest, RecordsFoundEarlierAreNotSearchedAgainAndEditsKeepTheirData) {
    ImportIDController& w = open();
    add({"9780306406157", "99999999"});
    process();
    // Both codes have the ten-character form and go out first as ASINs. 0306406152 is found there,
    // so the ISBN search that follows carries just the code still missing.
    EXPECT_EQ(catalogCalls(), (QStringList{"ASIN:0306406152,0099999999", "ISBN:0099999999"}));
    QList<OVProductDetails> records = w.records();
    EXPECT_TRUE(records[0].isvalid);
    EXPECT_FALSE(records[1].isvalid) << "an unknown code stays unfound";
    // The eight characters 99999999 are padded with two leading zeros to ten, and the record keeps
    // that form.
    EXPECT_EQ(records[1].sourceid, QStringLiteral("0099999999"));

    // An edited cell: the record takes the text as typed, and a found record keeps its product.
    auto* table = w.findChild<QTableView*>("tbList");
    auto* model = table->model();
    // The column is looked up by its identifier, since its position depends on which columns the
    // model has. The static_cast is unchecked and relies on the view holding an ImportIDTableModel
    // directly; a proxy model placed between them would make it undefined behaviour.
    const int idColumn = static_cast<ImportIDTableModel*>(model)->columnOf("colsourceid");
    ASSERT_TRUE(model->setData(model->index(1, idColumn), QStringLiteral("1843560283"), Qt::EditRole));
    // Replaces the text of a record that already has its product. The second run must then leave
    // it alone: "edited" may not appear in a search, and the ASIN must stay.
    ASSERT_TRUE(model->setData(model->index(0, idColumn), QStringLiteral("edited"), Qt::EditRole));
    // The title column next to the identifier refuses edits, and setData reports that by returning
    // false.
    EXPECT_FALSE(model->setData(model->index(0, idColumn + 1), QStringLiteral("title"), Qt::EditRole));

    // Forgets the first run's requests, so the calls compared next belong to the second run alone.
    fx.sandbox.clearRequests();
    process();
    EXPECT_EQ(catalogCalls(), QStringList{QStringLiteral("ASIN:1843560283")}) << "only the record without an ASIN";
    records = w.records();
    EXPECT_EQ(records[0].sourceid, QStringLiteral("edited"));
    EXPECT_EQ(records[0].ASIN, QStringLiteral("0306406152"));
    EXPECT_TRUE(records[1].isvalid);
    EXPECT_EQ(records[1].ASIN, QStringLiteral("1843560283"));
}

TEST_F(ImportIDLookupTest, AFailedSearchIsShownAndTheNextBatchGoesOn) {
    ImportIDController& w = open();
    add(kCodes);
    // The first search's reply (the first batch's ASINs) cannot be read: it
    // is shown, and the next type's search finds the books by their ISBN; a
    // refused one ("STOP") says nothing.
    fx.sandbox.malformedNext(1, QStringLiteral("/catalog/"));
    process();
    const QStringList calls = catalogCalls();
    // The usual five calls for these 24 codes plus one: the unreadable ASIN reply leaves the books
    // unfound, so they are searched again by ISBN before the batch goes on to UPC and EAN.
    ASSERT_EQ(calls.size(), 6) << calls.join(" | ").toStdString();
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("ASIN:")));
    EXPECT_TRUE(calls[1].startsWith(QStringLiteral("ISBN:")));
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
    EXPECT_EQ(alerts.last().message, SPAPIClient::unreadableReplyText());
    // One lost reply costs no record its product, since the ISBN search makes up for it.
    for (const OVProductDetails& r : w.records()) EXPECT_TRUE(r.isvalid) << r.sourceid.toStdString();

    // Two more codes: the search of the ASIN is refused, the UPC's is not.
    fx.sandbox.clearRequests();
    add({"B0SBX00012", "084215011129"});
    // The fault is meant for the first catalog call of this run, which is the ASIN search. The 24
    // records found before are not searched again and so cannot use it up.
    fx.sandbox.answerNext(1, 403, R"({"errors":[{"code":"Unauthorized","message":"Access denied"}]})",
                          QStringLiteral("/catalog/"));
    process();
    // No ISBN call follows the refused ASIN search, because B0SBX00012 does not have the form of
    // an ISBN.
    EXPECT_EQ(catalogCalls(), (QStringList{"ASIN:B0SBX00012", "UPC:084215011129"}));
    // The count is still 1 from the unreadable reply of the first run.
    EXPECT_EQ(alerts.count(), 1u) << "a refused search adds no alert";
    const QList<OVProductDetails> records = w.records();
    ASSERT_EQ(records.size(), 26);
    // The new codes follow the 24 earlier records: index 24 is the ASIN whose search was refused,
    // index 25 the UPC found by the next call.
    EXPECT_FALSE(records[24].isvalid);
    EXPECT_TRUE(records[25].isvalid);
}

// A search whose later page fails finds nothing: no record is filled from
// the pages before it, nothing is priced, and the failure is shown once.
class ImportIDLaterPage : public ImportIDLookupTest, public ::testing::WithParamInterface<LaterPageFault> {};

TEST_P(ImportIDLaterPage, LeavesTheSearchedCodeNotFound) {
    ImportIDController& w = open();
    // This ASIN is in the sandbox catalog, so an empty record at the end comes from the failed
    // page and not from an unknown code.
    add({"B0SBX00012"});
    fx.sandbox.reshapeNext(1, QStringLiteral("/catalog/"), announceNextPage(QStringLiteral("pagination.nextToken")));
    // Works together with the line before: that one makes the first reply announce another page,
    // and this one arms the parameter's fault for the request that fetches it.
    GetParam().arm(fx.sandbox, QStringLiteral("/catalog/"), R"({"numberOfResults":1})");
    process();
    // Faults are taken away once the run is over, so none stays armed.
    fx.sandbox.clearFaults();
    // At least two calls show that the announced page was really requested. The number is left
    // open upwards so that a fault answered by further attempts also passes.
    EXPECT_GE(catalogCalls().size(), 2);
    EXPECT_EQ(catalogCalls().first(), QStringLiteral("ASIN:B0SBX00012"));
    EXPECT_EQ(alerts.count(), 1u);
    const QList<OVProductDetails> records = w.records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_TRUE(records[0].ASIN.isEmpty());
    EXPECT_TRUE(records[0].title.isEmpty());
    EXPECT_FALSE(records[0].isvalid);
    EXPECT_EQ(offerCalls(), 0);
}

// Runs the test once for each fault in laterPageFaults(), with laterPageFaultName supplying the
// readable part of the test's name.
INSTANTIATE_TEST_SUITE_P(Faults, ImportIDLaterPage, ::testing::ValuesIn(laterPageFaults()), laterPageFaultName);

TEST_F(ImportIDLookupTest, ProcessWithAnEmptyListAsksNothing) {
    ImportIDController& w = open();
    // Idle at load: everything but Stop, and no progress panel.
    for (const char* name : {"cmdProcess", "cmdImportThisResult", "cmdClear", "cmdCancel", "cmdRemoveRow",
                             "cmdFromClipboard", "cmdFromFile"}) {
        EXPECT_TRUE(control(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(control<QCheckBox>("chkHeader")->isEnabled());
    EXPECT_TRUE(control<QCheckBox>("chkShowRestriction")->isEnabled());
    EXPECT_FALSE(control("cmdStop")->isEnabled());
    // isVisibleTo(&w) tells whether the panel would show if the window did, so the check means the
    // same when the window itself is not on screen. isVisible() would be false for a hidden window
    // whatever the panel's own state.
    EXPECT_FALSE(w.findChild<QFrame*>("pnProgress")->isVisibleTo(&w));
    process();
    // Called without a path, so requests of every kind count, not just catalog searches.
    EXPECT_EQ(fx.sandbox.requestCount(), 0);
    EXPECT_TRUE(control("cmdProcess")->isEnabled());
}

TEST_F(ImportIDLookupTest, WithoutAnAccountNothingStarts) {
    ImportIDController& w = open();
    // Changed after the window is open: the account is asked for when Process is pressed, not just
    // at load.
    UtilitiesAccount::setMWSReadyTest([] { return false; });
    add({"9780306406157"});
    press("cmdProcess");
    EXPECT_FALSE(w.isBusy());
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message,
              QStringLiteral("Please connect Orvanta with your Amazon account in Setting->Amazon Account screen"));
    EXPECT_EQ(fx.sandbox.requestCount(), 0);
}

// A host that stops the lookup after its first table reload.
class StopAfterFirstReload : public ImportIDLookupHost {
public:
    // Counting reloads is what triggers the stop: once the count rises above zero, stopRequested()
    // answers true and keeps doing so, because nothing here lowers it.
    void reloadTable() override { ++reloads; }
    void showProgress(const QString& text) override { texts << text; }
    bool stopRequested() const override { return reloads > 0; }
    // Returns at once, so a lookup driven by this host does not wait between its requests.
    void pause(std::chrono::milliseconds) override {}
    // Public so that a test can move the starting point: from -1000 the first thousand reloads do
    // not cause a stop.
    std::atomic<int> reloads{0};
    QStringList texts;
};

TEST_F(ImportIDLookupTest, AStopAfterTheFirstSearchLeavesTheRestUnfoundAndPricesNothing) {
    auto records = std::make_shared<ImportIDRecords>();
    for (const QString& code : kCodes) records->append(ImportIDRecords::newRecord(code));
    StopAfterFirstReload host;
    ImportIDLookup lookup(records, host, ImportIDPricingRules::ofScreen(pricing, false));
    // The three stages run one after the other on the same host, and the stop arises within the
    // first. The other two are still called, so each has to notice the stop by itself and send
    // nothing.
    lookup.findProducts();
    lookup.ProcessPrices();
    lookup.checkRestriction(QStringLiteral("UsedGood"));

    // Only the first batch's searches (one per identifier type).
    const QStringList firstBatch = kCodes.mid(0, ImportIDLookup::kBatchSize);
    const QStringList calls = catalogCalls();
    // Without this check, a lookup that sent nothing would pass the loop below without a single
    // comparison.
    EXPECT_FALSE(calls.isEmpty());
    for (const QString& call : calls) {
        // A call is written as a type, a colon and its codes, so "UPC:012345678905,084215001175"
        // yields two codes to compare.
        for (const QString& code : call.section(QLatin1Char(':'), 1).split(QLatin1Char(','))) {
            EXPECT_TRUE(firstBatch.contains(code)) << call.toStdString();
        }
    }
    EXPECT_EQ(offerCalls(), 0);
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/listings/2021-08-01/restrictions")), 0);
    const QList<OVProductDetails> after = records->snapshot();
    int found = 0;
    for (const OVProductDetails& r : after) found += r.isvalid ? 1 : 0;
    // Exactly 20 and not fewer: the stop takes effect between batches, so the first batch still
    // gets the searches of each of its identifier types.
    EXPECT_EQ(found, 20);
    for (qsizetype i = 20; i < after.size(); ++i) EXPECT_FALSE(after[i].isvalid) << after[i].sourceid.toStdString();
    for (const OVProductDetails& r : after) EXPECT_EQ(r.price, 0.0f) << "no price after the stop";
}

TEST_F(ImportIDLookupTest, StopAsksAndEndsTheRunningLookup) {
    ImportIDController& w = open();
    add(kCodes);
    // The first search is still on its way when Stop is pressed.
    fx.sandbox.delayNext(1, 1500, QStringLiteral("/catalog/"));
    // Pressed directly and followed by waitIdle() further down, because the test has to act while
    // the lookup is still running.
    press("cmdProcess");
    ASSERT_TRUE(w.isBusy());
    EXPECT_FALSE(control("cmdProcess")->isEnabled());
    EXPECT_FALSE(control("cmdImportThisResult")->isEnabled());
    EXPECT_TRUE(w.findChild<QFrame*>("pnProgress")->isVisibleTo(&w));

    // Each answer is set before the press that raises its question. The second press can ask
    // again, which shows that the NO left the lookup running.
    alerts.answer(kAlertSecondButton);  // "NO": the lookup goes on
    press("cmdStop");
    alerts.answer(kAlertFirstButton);
    press("cmdStop");
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_EQ(alerts.last().message, QStringLiteral("Are you sure want to stop?"));
    EXPECT_FALSE(alerts.last().warning);
    // The final state may be read once the lookup has ended; before that the buttons and the
    // progress panel still show a running one.
    waitIdle();

    // At most one, because the stop can come either before or after the first search goes out. No
    // further search may follow it.
    EXPECT_LE(fx.sandbox.requestCount(QStringLiteral("/catalog/")), 1);
    EXPECT_EQ(offerCalls(), 0);
    int found = 0;
    for (const OVProductDetails& r : w.records()) found += r.isvalid ? 1 : 0;
    // An upper bound and not zero: a search already under way when Stop was pressed may still fill
    // some of the 24 records.
    EXPECT_LT(found, kCodes.size());
    EXPECT_TRUE(control("cmdProcess")->isEnabled());
    EXPECT_FALSE(control("cmdStop")->isEnabled());
    EXPECT_FALSE(w.findChild<QFrame*>("pnProgress")->isVisibleTo(&w));
}

TEST_F(ImportIDLookupTest, RestrictionsAreCheckedOnlyWhenTickedAtStart) {
    ImportIDController& w = open(1);  // UsedGood
    auto* restrictionBox = control<QCheckBox>("chkShowRestriction");
    auto* table = w.findChild<QTableView*>("tbList");
    // The column exists in the model even while the view hides it, so it can be looked up before
    // the box is ticked.
    const int column = static_cast<ImportIDTableModel*>(table->model())->columnOf("restriction");
    EXPECT_TRUE(table->isColumnHidden(column)) << "hidden at load";

    add({"B0SBX00001", "9780306406157", "B0SBX00007", "B0SBX00018"});
    process();
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/listings/2021-08-01/restrictions")), 0);

    // click() behaves like the user's click and emits clicked() as well as toggled(), while
    // setChecked() would emit just toggled().
    restrictionBox->click();
    EXPECT_FALSE(table->isColumnHidden(column));
    process();
    // One request for each of the four records, although they were found in the previous run and
    // are not searched again.
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/listings/2021-08-01/restrictions")), 4);
    const QList<OVProductDetails> records = w.records();
    EXPECT_EQ(records[0].restriction, QStringLiteral("You need approval to list used products in the Electronics category."));
    EXPECT_TRUE(records[1].restriction.isEmpty());
    EXPECT_EQ(records[2].restriction, QStringLiteral("Grocery products cannot be listed in used condition."));
    EXPECT_FALSE(records[3].restriction.isEmpty());
    const QModelIndex cell = table->model()->index(0, column);
    // A restricted record shows its reason in red; the model hands over a brush, from which the
    // colour is read.
    EXPECT_EQ(table->model()->data(cell, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    // A second apart: four restriction pauses besides the start and the search.
    const auto sleeps = clock->sleeps();
    // The sleeps of both runs are counted together: 4 restriction pauses, 2 starts and 1 search,
    // at least 7. The second run adds no search pause because its records already have their
    // products.
    EXPECT_GE(std::count(sleeps.begin(), sleeps.end(), std::chrono::milliseconds(1000)), 4 + 2 + 1);

    restrictionBox->click();
    EXPECT_TRUE(table->isColumnHidden(column));
}

// One row of the table: the settings and the seller's listings as input, the SKU and FNSKU
// expected on the records as output. An empty expected SKU means that no listing may be chosen.
struct ListingCase {
    const char* why;
    const char* channel;        // Replenishment_fulfilledby
    const char* showAll;        // ReplenishmentShowAll
    int condition;              // of the window: 0 New, 1 UsedGood
    const char* note;           // of the window
    // Order counts: the listings are added to the sandbox in this order, and where two of the same
    // channel qualify, the first is expected.
    QList<QJsonObject> listings;
    const char* sku;            // expected replist_sku ("" none)
    const char* fnsku;          // expected replist_fnsku
};

// Builds a seller listing for B0SBX00003, the ASIN that the test's records carry. What varies is
// what the match looks at: condition, channel, note and FNSKU.
QJsonObject listing(const char* sku, const char* condition, const char* by, const char* note, const char* fnsku = "") {
    QJsonObject l{{"sku", sku},          {"asin", "B0SBX00003"}, {"conditionType", condition},
                  {"fulfilledBy", by},   {"quantity", 3},        {"conditionNote", note},
                  {"itemWeight", QJsonObject{{"value", 1.0}, {"unit", "pounds"}}}};
    // Without an FNSKU the key is left out altogether instead of being sent as an empty string, as
    // for the merchant listings below.
    if (*fnsku) l["fnSku"] = fnsku;
    return l;
}

TEST_F(ImportIDLookupTest, ExistingListingsTable) {
    // Rules the rows pin down: a named channel filters the listings, ignoring case. With All, a
    // mix of both channels matches nothing, while two from one channel give the first. A used
    // listing needs the window's note, again ignoring case, unless ReplenishmentShowAll is 1; a
    // new one needs no note.
    const ListingCase cases[] = {
        {"FBA and merchant listings with the channel All: none", "All", "0", 0, "",
         {listing("L-FBA", "new_new", "Amazon", "", "X00FBA0001"), listing("L-MF", "new_new", "Merchant", "")}, "", ""},
        {"the channel Amazon takes the FBA listing", "Amazon", "0", 0, "",
         {listing("L-MF", "new_new", "Merchant", ""), listing("L-FBA", "new_new", "Amazon", "", "X00FBA0001")},
         "L-FBA", "X00FBA0001"},
        {"the channel Merchant takes the merchant listing, without an FNSKU", "merchant", "0", 0, "",
         {listing("L-FBA", "new_new", "Amazon", "", "X00FBA0001"), listing("L-MF", "new_new", "Merchant", "")},
         "L-MF", ""},
        {"a used listing with the window's note qualifies", "All", "0", 1, "Good: light wear",
         {listing("L-UG", "used_good", "Merchant", "good: LIGHT wear")}, "L-UG", ""},
        {"a used listing with another note does not", "All", "0", 1, "Good: light wear",
         {listing("L-UG", "used_good", "Merchant", "Acceptable: torn")}, "", ""},
        {"showing all takes it anyway", "All", "1", 1, "Good: light wear",
         {listing("L-UG", "used_good", "Merchant", "Acceptable: torn")}, "L-UG", ""},
        {"a new listing qualifies whatever the note", "All", "0", 1, "Good: light wear",
         {listing("L-NEW", "new_new", "Amazon", "", "X00FBA0002")}, "L-NEW", "X00FBA0002"},
        {"two FBA listings: the first", "All", "0", 0, "",
         {listing("L-A", "new_new", "Amazon", "", "X00FBA000A"), listing("L-B", "new_new", "Amazon", "", "X00FBA000B")},
         "L-A", "X00FBA000A"},
    };
    for (const ListingCase& c : cases) {
        SCOPED_TRACE(c.why);
        // Removes the listings of the previous row as well as those the sandbox starts with, so
        // the match sees just this row's.
        fx.sandbox.clearListings();
        for (const QJsonObject& l : c.listings) fx.sandbox.addListing(l);
        store({{"Replenishment_fulfilledby", c.channel}, {"ReplenishmentShowAll", c.showAll}});

        auto records = std::make_shared<ImportIDRecords>();
        // Two records with the same code, so that a chosen listing has to be written to both and
        // not just to the first.
        for (const char* code : {"084215001175", "084215001175"}) {
            OVProductDetails r = ImportIDRecords::newRecord(QString::fromLatin1(code));
            r.ASIN = QStringLiteral("B0SBX00003");
            // ASIN and validity are set by hand in place of a catalog search, so the test reaches
            // the listing match directly.
            r.isvalid = true;
            records->append(r);
        }
        StopAfterFirstReload never;
        // From this start stopRequested() stays false until reload 1001, so the host lets the
        // match run to its end.
        never.reloads = -1000;
        ImportIDLookup lookup(records, never, ImportIDPricingRules{});
        ListingAPI api = ListingAPI::InitUsingDefaultAccount();
        ImportIDListingMatch match;
        match.conditionMessage = c.condition == 0 ? QStringLiteral("New") : QStringLiteral("UsedGood");
        match.note = QString::fromUtf8(c.note);
        lookup.CheckReplishment(api, match);
        for (const OVProductDetails& r : records->snapshot()) {
            EXPECT_EQ(r.replist_sku, QString::fromLatin1(c.sku));
            EXPECT_EQ(r.replist_fnsku, QString::fromLatin1(c.fnsku));
        }
    }
}

TEST_F(ImportIDLookupTest, ReplenishmentRunsAndShowsItsColumnOnlyWhenAutomatic) {
    ImportIDController& w = open(0);
    auto* table = w.findChild<QTableView*>("tbList");
    // A negative index means that the model has no such column at all, unlike the restriction
    // column, which exists but is hidden.
    EXPECT_LT(static_cast<ImportIDTableModel*>(table->model())->columnOf("replist_sku"), 0);
    add({"084215008990"});  // B0SBX00012, listed by the seller (SBX-SPEAKER-BLK)
    process();
    EXPECT_EQ(fx.sandbox.requestCount(QStringLiteral("/listings/2021-08-01/items")), 0);
    EXPECT_TRUE(w.records()[0].replist_sku.isEmpty());

    // The settings are stored before a new window is opened, because the window already open was
    // built without the column.
    store({{"ReplenishmentAuto", "1"}, {"Replenishment_fulfilledby", "All"}});
    ImportIDController& again = open(0);
    // The view has to be fetched again, as the earlier pointer belongs to the first window.
    table = again.findChild<QTableView*>("tbList");
    const int column = static_cast<ImportIDTableModel*>(table->model())->columnOf("replist_sku");
    ASSERT_GE(column, 0);
    add({"084215008990"});
    process();
    EXPECT_GE(fx.sandbox.requestCount(QStringLiteral("/listings/2021-08-01/items")), 1);
    // The SKU comes from a listing the sandbox holds from the start; this test adds none of its
    // own.
    EXPECT_EQ(again.records()[0].replist_sku, QStringLiteral("SBX-SPEAKER-BLK"));
    EXPECT_EQ(table->model()->data(table->model()->index(0, column)).toString(), QStringLiteral("SBX-SPEAKER-BLK"));
}

TEST_F(ImportIDLookupTest, ClipboardAndFileIntake) {
    ImportIDController& w = open();
    QApplication::clipboard()->setText(QStringLiteral("Order: 978-0-306-40615-7, 0-06-017336-x; 1234567 (qty 12)"));
    press("cmdFromClipboard");
    QStringList ids;
    for (const OVProductDetails& r : w.records()) ids << r.sourceid;
    // The clipboard is searched as free text: dashes are dropped, the ISBN-13 becomes an ISBN-10
    // and the small x a capital one. The seven-digit 1234567 and the quantity 12 fit no code's
    // form and are passed over.
    EXPECT_EQ(ids, (QStringList{"0306406152", "006017336X"}));

    QTemporaryDir dir;
    auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        // EXPECT instead of ASSERT because the lambda returns a value, and GoogleTest's ASSERT
        // macros work just in functions returning void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    // With the header box ticked the first line goes.
    control<QCheckBox>("chkHeader")->setChecked(true);
    // The bytes combine what spreadsheet exports contain: a UTF-8 byte order mark, a header line,
    // tab-separated columns and CRLF line ends. The code is taken from the first column, so the
    // quantities 2 and 1 do not enter.
    files.answer(write("ids.txt", "\xEF\xBB\xBFISBN\tQty\r\n9781843560289\t2\r\n084215001175\t1\r\n"));
    press("cmdFromFile");
    ids.clear();
    for (const OVProductDetails& r : w.records()) ids << r.sourceid;
    // The file's codes are added after the two from the clipboard and replace nothing;
    // 9781843560289 arrives as 1843560283.
    EXPECT_EQ(ids, (QStringList{"0306406152", "006017336X", "1843560283", "084215001175"}));
    EXPECT_EQ(w.numberOfRowsInTableView(), 4);
    EXPECT_EQ(w.findChild<QTableView*>("tbList")->model()->rowCount(), 4);

    // Latin-1 bytes: shown, nothing added.
    files.answer(write("latin1.txt", "0199535566\nEl Ni\xF1o\n"));
    // The byte F1 followed by a plain o is not valid UTF-8, so the file is refused as a whole.
    press("cmdFromFile");
    EXPECT_EQ(w.numberOfRowsInTableView(), 4);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(alerts.last().message.startsWith(QStringLiteral("The file is not a UTF-8 text file: ")));

    // A file that cannot be read: shown, nothing added.
    const QString folder = write("ids.txt", "0199535566\n") + QStringLiteral(".d");
    // A directory bearing the picked path: it exists but cannot be opened as a file, which makes
    // the read fail without depending on file permissions.
    ASSERT_TRUE(QDir().mkpath(folder));
    files.answer(folder);
    press("cmdFromFile");
    EXPECT_EQ(w.numberOfRowsInTableView(), 4);
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_TRUE(alerts.last().message.startsWith(QStringLiteral("The file cannot be read: ") + folder))
        << alerts.last().message.toStdString();

    // A cancelled panel adds nothing and says nothing.
    files.answer(QString());
    press("cmdFromFile");
    EXPECT_EQ(w.numberOfRowsInTableView(), 4);
    EXPECT_EQ(alerts.count(), 2u);
}

// A line in no code's form ("hello", a dashed ISBN-13, a short ASIN) is left
// out of a file and named; a code typed into the grid in no code's form is
// not searched: the catalog holds no identifier of its form.
TEST_F(ImportIDLookupTest, CodesInNoCodesFormNeitherEnterNorSpoilTheirBatch) {
    ImportIDController& w = open();
    pickFile("9780306406157\nhello\n978-0-306-40615-7\n012345678905\nB0123\n4006381333931\n");
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message,
              QString::fromUtf8("These lines hold no ASIN, ISBN, UPC or EAN and were left out (3):\n"
                                "Line 2: \u201Chello\u201D\n"
                                "Line 3: \u201C978-0-306-40615-7\u201D\n"
                                "Line 5: \u201CB0123\u201D"));
    ASSERT_EQ(w.numberOfRowsInTableView(), 3);

    // A word typed into the grid over a fourth record.
    add({QStringLiteral("1843560283")});
    // Row 3 is the record just added. The edit goes straight to the window's handler, which stores
    // the word although it fits no code's form.
    w.handleGridEdit(3, QStringLiteral("hello"));
    process();

    // One batch of three types with one code each; neither "hello" nor the code it replaced is
    // sent.
    EXPECT_EQ(catalogCalls(), (QStringList{"ASIN:0306406152", "UPC:012345678905", "EAN:4006381333931"}));
    const QList<OVProductDetails> records = w.records();
    ASSERT_EQ(records.size(), 4);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(records[i].ASIN.isEmpty()) << records[i].sourceid.toStdString();
    EXPECT_TRUE(records[3].ASIN.isEmpty());
}

TEST_F(ImportIDLookupTest, RemoveAndClearAskFirst) {
    ImportIDController& w = open();
    add({"0306406152", "1843560283", "0199535566"});
    auto* table = w.findChild<QTableView*>("tbList");

    press("cmdRemoveRow");  // nothing selected: no question
    EXPECT_EQ(alerts.count(), 0u);
    table->selectRow(1);
    alerts.answer(kAlertSecondButton);
    // The question is answered with its second button, so the row has to stay.
    press("cmdRemoveRow");
    EXPECT_EQ(w.numberOfRowsInTableView(), 3);
    table->selectRow(1);
    alerts.answer(kAlertFirstButton);
    press("cmdRemoveRow");
    EXPECT_EQ(alerts.last().message, QStringLiteral("Are you sure you want to delete this row?"));
    EXPECT_TRUE(alerts.last().warning);
    ASSERT_EQ(w.numberOfRowsInTableView(), 2);
    // The former third record has moved up to index 1, which shows that the selected row went and
    // not one of its neighbours.
    EXPECT_EQ(w.records()[1].sourceid, QStringLiteral("0199535566"));

    alerts.answer(kAlertSecondButton);
    press("cmdClear");
    EXPECT_EQ(w.numberOfRowsInTableView(), 2);
    alerts.answer(kAlertFirstButton);
    press("cmdClear");
    EXPECT_EQ(alerts.last().message, QStringLiteral("Are you sure want to clear this list?"));
    EXPECT_TRUE(alerts.last().warning);
    EXPECT_EQ(w.numberOfRowsInTableView(), 0);
}

}  // namespace

// Codes of every form that the catalog lacks, read from a file between codes
// it holds, keep none of those from being found: each is searched by its own
// identifier type, which finds every product holding any of the codes.
TEST_F(ImportIDLookupTest, CodesTheCatalogLacksKeepNoCodeBesideThemFromBeingFound) {
    ImportIDController& w = open();
    pickFile("0099999999\n9780306406157\nB0ZZZZZZZZ\nB0SBX00012\n999999999993\n012345678905\n"
             "4000000000006\n4006381333931\n4901234567894\n10000000000007\n10084215003411\n");
    // Every line has the form of some code, including the two 14-digit ones, so all 11 enter even
    // though the catalog lacks five of them.
    ASSERT_EQ(w.numberOfRowsInTableView(), 11);
    process();
    const QMap<QString, QString> expected{{"0099999999", ""},
                                          {"0306406152", "0306406152"},
                                          {"B0ZZZZZZZZ", ""},
                                          {"B0SBX00012", "B0SBX00012"},
                                          {"999999999993", ""},
                                          {"012345678905", "B0SBX00001"},
                                          {"4000000000006", ""},
                                          {"4006381333931", "B0SBX00002"},
                                          {"4901234567894", "B0SBX00006"},
                                          {"10000000000007", ""},
                                          {"10084215003411", "B0SBX00007"}};
    QMap<QString, QString> found;
    // A map would merge records with the same code, but the 11 codes differ, so each record keeps
    // its own entry and a missing or extra one breaks the comparison.
    for (const OVProductDetails& r : w.records()) found.insert(r.sourceid, r.ASIN);
    EXPECT_EQ(found, expected) << catalogCalls().join(" | ").toStdString();
    EXPECT_EQ(alerts.count(), 0u) << "nothing to tell: the codes not found say so in the grid";
}
