// The Print Labels window driven by its controls' names over the sandbox:
// opening, a shipment's rows completed from the FBA inventory, failing pages
// and batches, search, sort, quantities and printing.
#include "PrintLabelsTestSupport.h"
#include "support/LaterPageFaults.h"

#include "platform/ProgressSpinner.h"
#include "printing/PrintLabelTableModel.h"

#include <QFrame>
#include <QHeaderView>

using namespace printlabelstest;

namespace {

const QString kWindowFirstPage = QStringLiteral("/fba/inbound/v0/shipments/");
const QString kWindowTokenPage = QStringLiteral("/fba/inbound/v0/shipmentItems");
const QString kWindowInventory = QStringLiteral("/fba/inventory/v1/summaries");

class PrintLabelWindow : public PrintLabelsWindowTest {
protected:
    // The SKU count of each inventory request, in order.
    QList<int> inventoryBatches() const {
        QList<int> sizes;
        for (const SandboxRequest& r : sb.requests(kWindowInventory)) {
            const QString skus = r.queryValue(QStringLiteral("sellerSkus")).value_or(QString());
            sizes << int(skus.split(QLatin1Char(','), Qt::SkipEmptyParts).size());
        }
        return sizes;
    }
    QStringList alertTexts() const {
        QStringList texts;
        for (const auto& shown : alerts.shown()) texts << shown.request.windowTitle + ": " + shown.request.message;
        return texts;
    }
    QStringList namedRows() const {
        QStringList named;
        for (const PrintLabelRow& row : window->full_products()) {
            if (!row->name.isEmpty()) named << row->sku;
        }
        return named;
    }
};

}  // namespace

TEST_F(PrintLabelWindow, OpeningWarnsOnceWhenThePrinterOrTheLabelSizeIsMissing) {
    struct Case {
        const char* printer;
        const char* size;
        bool ready;
    };
    for (const Case& c : {Case{"Orvanta_PDF", "2 x 1", true}, Case{"", "2 x 1", false}, Case{"Orvanta_PDF", "", false},
                          Case{"", "", false}}) {
        SCOPED_TRACE(std::string(c.printer) + " / " + c.size);
        setPrinter(QString::fromUtf8(c.printer), QString::fromUtf8(c.size));
        const size_t before = alerts.count();
        open();
        EXPECT_EQ(alerts.count() - before, c.ready ? 0u : 1u);
        if (!c.ready) {
            EXPECT_EQ(alerts.last().windowTitle, "Not ready");
        }
        EXPECT_EQ(control<QPushButton>("cmdPrint")->isEnabled(), c.ready);
        EXPECT_EQ(control<QPushButton>("cmdPrintSelectedRow")->isEnabled(), c.ready);
        EXPECT_EQ(rowCountText(), "0");
        EXPECT_FALSE(control<QFrame>("boxWait")->isVisible());
        EXPECT_EQ(control<QLineEdit>("txtShipmentID")->text(), "");
        EXPECT_EQ(table()->model()->rowCount(), 0);
        EXPECT_EQ(table()->model()->columnCount(), 8);
    }
    // The columns by their identifiers.
    QStringList ids;
    for (int c = 0; c < 8; ++c) ids << table()->model()->headerData(c, Qt::Horizontal, PrintLabelTableModel::IdentifierRole).toString();
    EXPECT_EQ(ids, (QStringList{"colrow", "colsku", "colfnsku", "colasin", "colproductname", "colcondition", "colunits",
                                "coldprintqty"}));
}

TEST_F(PrintLabelWindow, AShipmentLoadsASecondLaterWithItsProductsFromTheInventory) {
    open();
    auto* id = control<QLineEdit>("txtShipmentID");
    id->setText(QStringLiteral("  FBA15SBXSMALL\n "));
    control<QPushButton>("cmdShowProduct")->click();
    // Trimmed and written back; busy for the second before the first request.
    EXPECT_EQ(id->text(), "FBA15SBXSMALL");
    EXPECT_EQ(rowCountText(), "Count: 0");
    EXPECT_TRUE(window->isBusy());
    EXPECT_TRUE(control<QFrame>("boxWait")->isVisible());
    EXPECT_TRUE(control<ProgressSpinner>("progressBar")->isAnimating());
    EXPECT_FALSE(id->isEnabled());
    for (const char* name : {"cmdLoadFromFile", "cmdRsetLabels", "cmdNumberPrintEqualUnit", "cmdClose",
                             "cmdPrintSelectedRow", "cmdPrint", "cmdShowProduct"}) {
        EXPECT_FALSE(control<QPushButton>(name)->isEnabled()) << name;
    }
    EXPECT_EQ(sb.requestCount(QStringLiteral("/fba/")), 0);
    clock->advance(std::chrono::milliseconds(900));
    Dispatch::waitForBackground(5000);
    QApplication::processEvents();
    EXPECT_EQ(sb.requestCount(QStringLiteral("/fba/")), 0);
    settle();

    EXPECT_FALSE(window->isBusy());
    EXPECT_FALSE(control<QFrame>("boxWait")->isVisible());
    EXPECT_FALSE(control<ProgressSpinner>("progressBar")->isAnimating());
    for (const char* name : {"cmdLoadFromFile", "cmdPrint", "cmdShowProduct", "cmdClose"}) {
        EXPECT_TRUE(control<QPushButton>(name)->isEnabled()) << name;
    }
    EXPECT_EQ(rowCountText(), "Row count = 5");
    EXPECT_EQ(columnTexts("colrow"), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(columnTexts("colsku"),
              (QStringList{"SBX-BIRDS-01", "SBX-BIRDS-UVG", "SBX-SPEAKER-BLK", "SBX-TV-32-FBA", "SBX-BIRDS-CVG"}));
    EXPECT_EQ(columnTexts("colfnsku"), (QStringList{"X00SBXB001", "X00SBXB002", "X00SBXS001", "X00SBXT001", "X00SBXB003"}));
    EXPECT_EQ(columnTexts("colasin"), (QStringList{"0306406152", "0306406152", "B0SBX00012", "B0SBX00001", "0306406152"}));
    EXPECT_EQ(cell(0, "colproductname"), "Warehouse Birds: A Field Guide");
    EXPECT_EQ(cell(3, "colproductname"), "Sandtronic 32-Inch HD Smart Television");
    EXPECT_EQ(columnTexts("colcondition"),
              (QStringList{"New", "Used, Very Good", "New", "New", "Collectible, Very Good"}));
    EXPECT_EQ(columnTexts("colunits"), (QStringList{"12", "3", "5", "2", "1"}));
    EXPECT_EQ(columnTexts("coldprintqty"), (QStringList{"12", "3", "5", "2", "1"}));
    EXPECT_FALSE(table()->isColumnHidden(column("colsku")));
    EXPECT_FALSE(table()->isColumnHidden(column("colasin")));
    // One inventory request for the five SKUs; the first row is selected.
    EXPECT_EQ(inventoryBatches(), QList<int>{5});
    EXPECT_EQ(table()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table()->selectionModel()->selectedRows().first().row(), 0);
    EXPECT_EQ(alerts.count(), 0u);
    EXPECT_TRUE(sleepsMs().empty());  // one page: no pause
}

TEST_F(PrintLabelWindow, AnIdOfBlanksDoesNothing) {
    open();
    loadShipment(QStringLiteral("   \t"));
    EXPECT_EQ(control<QLineEdit>("txtShipmentID")->text(), "");
    EXPECT_EQ(sb.requestCount(), 0);
    EXPECT_EQ(rowCountText(), "0");
    EXPECT_FALSE(window->isBusy());
}

// The items' model holds a list of lines: a line answered as the object
// itself is not the model's shape, so the reply does not read and is shown as
// a failed call; no row is made of it.
TEST_F(PrintLabelWindow, ALineAnsweredAsAnObjectIsAnUnreadableReply) {
    open();
    loadShipment(QStringLiteral("FBA15SBXSINGLE"));
    EXPECT_EQ(rowCountText(), "Row count = 0");
    EXPECT_TRUE(window->full_products().isEmpty());
    EXPECT_EQ(alertTexts(), QStringList{"Error: ERROR: The marketplace sent a reply that could not be read"});
    EXPECT_FALSE(window->isBusy());
}

TEST_F(PrintLabelWindow, AHundredAndTwentyLinesGoToTheInventoryFiftyAtATime) {
    sb.addShipmentListings();
    open();
    loadShipment(QStringLiteral("FBA15SBXBULK"));
    EXPECT_EQ(rowCountText(), "Row count = 120");
    EXPECT_EQ(inventoryBatches(), (QList<int>{50, 50, 20}));
    EXPECT_EQ(namedRows().size(), 120);
    EXPECT_EQ(cell(3, "colcondition"), "Used, Very Good");
    // A pause of 1 s before each of the two further pages; the third
    // inventory batch then waits for the inventory's published rate (2 a
    // second, burst 2).
    EXPECT_EQ(sleepsMs(), (std::vector<qint64>{1000, 1000, 550}));
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(PrintLabelWindow, AFailedInventoryBatchStopsTheLookup) {
    sb.addShipmentListings();
    // The first batch passes; the second fails, also when it is tried again.
    sb.delayNext(1, 0, kWindowInventory);
    sb.failNext(2, 500, kWindowInventory);
    open();
    loadShipment(QStringLiteral("FBA15SBXBULK"));
    EXPECT_EQ(rowCountText(), "Row count = 120");
    EXPECT_EQ(inventoryBatches(), (QList<int>{50, 50, 50}));  // the second batch and its one retry; no third
    const QStringList named = namedRows();
    ASSERT_EQ(named.size(), 50);
    EXPECT_EQ(named.last(), "SBX-BULK-050");
    EXPECT_EQ(cell(119, "colasin"), "");
    EXPECT_EQ(cell(119, "colcondition"), "");
    EXPECT_EQ(alertTexts(), QStringList{"Error: We encountered an internal error. Please try again."});
}

// A later page that fails is no end of the shipment: no row of the pages
// read before it is shown, printed or looked up, and the failure is shown
// once. An inventory batch whose later page fails completes none of its
// rows.
class PrintLabelLaterPage : public PrintLabelWindow, public ::testing::WithParamInterface<LaterPageFault> {};

TEST_P(PrintLabelLaterPage, AFailedLaterShipmentPageLeavesNoRows) {
    sb.addShipmentListings();
    sb.delayNext(1, 0, kWindowTokenPage);  // page 2 passes
    GetParam().arm(sb, kWindowTokenPage, "{}");  // page 3 fails
    open();
    loadShipment(QStringLiteral("FBA15SBXBULK"));
    sb.clearFaults();
    EXPECT_EQ(alerts.count(), 1u) << alertTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rowCountText(), "Row count = 0");
    EXPECT_TRUE(window->full_products().isEmpty());
    EXPECT_EQ(sb.requestCount(kWindowInventory), 0);
    EXPECT_FALSE(window->isBusy());
}

TEST_P(PrintLabelLaterPage, AFailedLaterInventoryPageCompletesNoRowOfItsBatch) {
    sb.reshapeNext(1, kWindowInventory, announceNextPage(QStringLiteral("pagination.nextToken")));
    GetParam().arm(sb, kWindowInventory, R"({"pagination":{}})");
    open();
    loadShipment(QStringLiteral("FBA15SBXSMALL"));
    sb.clearFaults();
    EXPECT_EQ(alerts.count(), 1u) << alertTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rowCountText(), "Row count = 5");
    EXPECT_TRUE(namedRows().isEmpty());
    EXPECT_EQ(columnTexts("colasin"), (QStringList{"", "", "", "", ""}));
    EXPECT_GE(sb.requestCount(kWindowInventory), 2);
}

INSTANTIATE_TEST_SUITE_P(Faults, PrintLabelLaterPage, ::testing::ValuesIn(laterPageFaults()), laterPageFaultName);

TEST_F(PrintLabelWindow, APageTokenThatComesBackEndsThePaging) {
    sb.addShipmentListings();
    sb.repeatPageTokenNext(1, kWindowTokenPage);  // page 2 names itself as the next page
    open();
    loadShipment(QStringLiteral("FBA15SBXBULK"));
    EXPECT_EQ(rowCountText(), "Row count = 100");
    EXPECT_EQ(sb.requestCount(kWindowTokenPage), 1);
    EXPECT_EQ(inventoryBatches(), (QList<int>{50, 50}));
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(PrintLabelWindow, AFailedFirstPageShowsWhyAndLooksNothingUp) {
    struct Case {
        const char* what;
        std::function<void(Sandbox&)> fault;
        QString alert;
    };
    const std::vector<Case> cases{
        {"403", [](Sandbox& s) { s.failNext(1, 403, kWindowFirstPage); }, "Error: STOP"},
        {"a reply that does not read", [](Sandbox& s) { s.malformedNext(1, kWindowFirstPage); },
         "Error: " + SPAPIClient::unreadableReplyText()},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sb.clearRequests();
        const size_t before = alerts.count();
        c.fault(sb);
        loadShipment(QStringLiteral("FBA15SBXSMALL"));
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alertTexts().last(), c.alert);
        EXPECT_EQ(rowCountText(), "Row count = 0");
        EXPECT_EQ(sb.requestCount(kWindowInventory), 0);
        EXPECT_FALSE(window->isBusy());
    }
    // A shipment the marketplace does not know: its STOP.
    loadShipment(QStringLiteral("FBA15NOPE"));
    EXPECT_EQ(alertTexts().last(), "Error: STOP");
}

TEST_F(PrintLabelWindow, SearchFiltersBySkuOrNameAndSortingShowsEveryRow) {
    open();
    loadShipment(QStringLiteral("FBA15SBXSMALL"));
    auto* search = control<QLineEdit>("txtSearchText");
    // Letter case and diacritics do not count; the text is trimmed.
    search->setText(QStringLiteral("  WAREHOUSE Bírds "));
    EXPECT_EQ(columnTexts("colsku"), (QStringList{"SBX-BIRDS-01", "SBX-BIRDS-UVG", "SBX-BIRDS-CVG"}));
    EXPECT_EQ(columnTexts("colrow"), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(rowCountText(), "Row count = 5");  // the count is the load's
    search->setText(QStringLiteral("speaker-blk"));
    EXPECT_EQ(columnTexts("colsku"), QStringList{"SBX-SPEAKER-BLK"});
    // Sorting shows every row again, sorted; the text stays.
    table()->sortByColumn(column("colunits"), Qt::AscendingOrder);
    EXPECT_EQ(columnTexts("colunits"), (QStringList{"1", "2", "3", "5", "12"}));
    EXPECT_EQ(search->text(), "speaker-blk");
    table()->sortByColumn(column("colproductname"), Qt::DescendingOrder);
    EXPECT_EQ(cell(0, "colproductname"), "Warehouse Birds: A Field Guide");
    EXPECT_EQ(cell(4, "colproductname"), "Sandbox Audio Portable Bluetooth Speaker, Waterproof, Black");
    // The next change filters again; a load shows every row.
    search->setText(QStringLiteral("tv"));
    EXPECT_EQ(columnTexts("colsku"), QStringList{"SBX-TV-32-FBA"});
    loadShipment(QStringLiteral("FBA15SBXSMALL"));
    EXPECT_EQ(table()->model()->rowCount(), 5);
    EXPECT_EQ(search->text(), "tv");
}

TEST_F(PrintLabelWindow, QuantitiesAreWholeNumbersFromZeroOnShownRowsOnly) {
    open();
    loadShipment(QStringLiteral("FBA15SBXSMALL"));
    // A count the seller types is a whole number from 0 to the most labels a
    // row takes; anything else is refused with a message and the row keeps
    // its quantity.
    struct Case {
        const char* typed;
        const char* shown;
        const char* message;  // "" when taken
    };
    for (const Case& c :
         {Case{"7", "7", ""}, Case{"abc", "7", "The quantity must be a whole number"},
          Case{"-3", "7", "The quantity cannot be below 0"},
          Case{" 12 labels", "7", "The quantity must be a whole number"}, Case{" 12 ", "12", ""},
          Case{"99999999999999", "12", "The quantity cannot be more than 4294967295"},
          Case{"4294967295", "4294967295", ""}, Case{"", "4294967295", "The quantity must be a whole number"},
          Case{"0", "0", ""}}) {
        SCOPED_TRACE(c.typed);
        const size_t before = alerts.count();
        typeQuantity(1, QString::fromUtf8(c.typed));
        EXPECT_EQ(cell(1, "coldprintqty"), QLatin1String(c.shown));
        if (*c.message) {
            ASSERT_EQ(alerts.count(), before + 1);
            EXPECT_EQ(alerts.last().message, QLatin1String(c.message));
        } else {
            EXPECT_EQ(alerts.count(), before);
        }
    }
    typeQuantity(1, QStringLiteral("3"));
    // Hidden by the search: left alone by "= units" and reset.
    control<QLineEdit>("txtSearchText")->setText(QStringLiteral("birds"));
    control<QPushButton>("cmdRsetLabels")->click();
    EXPECT_EQ(columnTexts("coldprintqty"), (QStringList{"0", "0", "0"}));
    control<QLineEdit>("txtSearchText")->clear();
    EXPECT_EQ(columnTexts("coldprintqty"), (QStringList{"0", "0", "5", "2", "0"}));
    control<QLineEdit>("txtSearchText")->setText(QStringLiteral("SBX-TV"));
    control<QPushButton>("cmdNumberPrintEqualUnit")->click();
    control<QLineEdit>("txtSearchText")->clear();
    EXPECT_EQ(columnTexts("coldprintqty"), (QStringList{"0", "0", "5", "2", "0"}));
    control<QLineEdit>("txtSearchText")->setText(QStringLiteral("birds"));
    control<QPushButton>("cmdNumberPrintEqualUnit")->click();
    control<QLineEdit>("txtSearchText")->clear();
    EXPECT_EQ(columnTexts("coldprintqty"), (QStringList{"12", "3", "5", "2", "1"}));
}

TEST_F(PrintLabelWindow, NothingToPrintSaysSo) {
    open();
    loadShipment(QStringLiteral("FBA15SBXSMALL"));
    control<QPushButton>("cmdRsetLabels")->click();
    control<QPushButton>("cmdPrint")->click();
    table()->clearSelection();
    control<QPushButton>("cmdPrintSelectedRow")->click();
    typeQuantity(4, QStringLiteral("2"));
    selectRows({0, 1});
    control<QPushButton>("cmdPrintSelectedRow")->click();
    EXPECT_EQ(alertTexts(), (QStringList{"Invalid: No data to print. You must enter # of labels to print",
                                         "Invalid: Please select a row you want to print.",
                                         "Invalid: No data to print. You must enter # of labels to print"}));
}

TEST_F(PrintLabelWindow, PrintingWithNoPrinterSetSaysSoAndPrintsNothing) {
    open();
    loadShipment(QStringLiteral("FBA15SBXSMALL"));
    setPrinter(QString(), QStringLiteral("2 x 1"));
    control<QPushButton>("cmdPrint")->click();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, "Not ready");
    EXPECT_EQ(alerts.last().message,
              "There is NO printer or label selected.\nPlease select a printer & label in\nSettings->'Printer Settings' screen");
}

TEST_F(PrintLabelWindow, QuantitiesTwoZeroAndThreePrintOneJobOfFiveLabelsInOrder) {
    ORV_REQUIRE_CUPS();
    open();
    loadShipment(QStringLiteral("FBA15SBXSMALL"));
    control<QPushButton>("cmdRsetLabels")->click();
    typeQuantity(0, QStringLiteral("2"));
    typeQuantity(1, QStringLiteral("0"));
    typeQuantity(2, QStringLiteral("3"));
    const QList<int> before = CupsSandbox::jobIds();
    control<QPushButton>("cmdPrint")->click();
    const QList<int> jobs = jobsAfter(before);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(CupsSandbox::jobAttribute(jobs[0], "media"), "Custom.72x144");
    EXPECT_EQ(printedSymbols(jobs[0]), (QList<QStringList>{{"X00SBXB001"}, {"X00SBXB001"}, {"X00SBXS001"},
                                                           {"X00SBXS001"}, {"X00SBXS001"}}));
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(PrintLabelWindow, PrintingLeavesOutRowsTheSearchHidesAndTakesSelectedRowsInRowOrder) {
    ORV_REQUIRE_CUPS();
    open();
    loadShipment(QStringLiteral("FBA15SBXSMALL"));
    control<QPushButton>("cmdRsetLabels")->click();
    for (int row = 0; row < 5; ++row) typeQuantity(row, QStringLiteral("1"));
    control<QLineEdit>("txtSearchText")->setText(QStringLiteral("birds"));
    QList<int> before = CupsSandbox::jobIds();
    control<QPushButton>("cmdPrint")->click();
    QList<int> jobs = jobsAfter(before);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(printedSymbols(jobs[0]), (QList<QStringList>{{"X00SBXB001"}, {"X00SBXB002"}, {"X00SBXB003"}}));

    // Selected rows go in ascending row order, whatever order they were picked in.
    control<QLineEdit>("txtSearchText")->clear();
    selectRows({3, 0});
    before = CupsSandbox::jobIds();
    control<QPushButton>("cmdPrintSelectedRow")->click();
    jobs = jobsAfter(before);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(printedSymbols(jobs[0]), (QList<QStringList>{{"X00SBXB001"}, {"X00SBXT001"}}));
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(PrintLabelWindow, AJobOfMoreThanAThousandLabelsAsksBeforeAnyLabelIsMade) {
    ORV_REQUIRE_CUPS();
    open();
    loadShipment(QStringLiteral("FBA15SBXSMALL"));
    struct Case {
        const char* what;
        QStringList quantities;  // typed into the first rows
        const char* question;
    };
    const Case cases[] = {
        {"a hundred thousand on one row", {"100000"}, "Print 100000 labels?"},
        {"a thousand and one over two rows", {"600", "0", "401"}, "Print 1001 labels?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        control<QPushButton>("cmdRsetLabels")->click();
        for (int row = 0; row < c.quantities.size(); ++row) typeQuantity(row, c.quantities[row]);
        const QList<int> before = CupsSandbox::jobIds();
        const size_t shown = alerts.count();
        alerts.answer(kAlertFirstButton + 1);  // NO
        control<QPushButton>("cmdPrint")->click();
        ASSERT_EQ(alerts.count(), shown + 1);
        EXPECT_EQ(alerts.last().message, QString::fromUtf8(c.question));
        EXPECT_EQ(alerts.last().buttons, (QStringList{"YES", "NO"}));
        EXPECT_TRUE(jobsAfter(before).isEmpty());
    }
}
