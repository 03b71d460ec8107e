// The dialogs of a listing session: feed labels, SKU errors with their
// workbook read back, and the summary.
#include "ListingManagerTestSupport.h"
#include "listingmanager/frmLabelsOptions.h"
#include "listingmanager/frmListingError.h"
#include "listingmanager/frmSummary.h"
#include "platform/FileDialogs.h"
#include "printing/PrintingSettings.h"
#include "sta/STAUtilities.h"
#include "support/XlsxReadBack.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>

#include <stdexcept>

using namespace lmtest;
using xlsxtest::cells;
using xlsxtest::zipMember;

namespace {

// Builds a row in memory without storing a feed. The edit runs after the default id is set, so a
// test may replace the id too.
FeedManagerRowPtr feedRow(std::function<void(FeedManagerRow&)> edit) {
    auto row = std::make_shared<FeedManagerRow>();
    row->batchid = QStringLiteral("50012000001");
    edit(*row);
    return row;
}

}  // namespace

using ListingDialogsTest = ListingManagerTest;

// A row with a batch takes its labels from the batch lines, and one without takes them from the
// list file. SKUS() holds one entry per label, not per SKU, so its count follows the quantities.
TEST_F(ListingDialogsTest, LabelsFromWorkflowLinesOrTheListFile) {
    addBatch("B1", "Spring", 6);
    addLine("B1", "S1", 3, "X001", true, "UsedLikeNew");
    // This line and the next two give no labels: S2 has quantity 0, S3 has no barcode, and S4 has
    // its flag set to false.
    addLine("B1", "S2", 0, "X002");
    addLine("B1", "S3", 2, "");
    addLine("B1", "S4", 2, "X004", false);
    addLine("B1", "S5", 1, "X005", true, "CollectibleGood");
    save();

    frmLabelsOptions fromBatch;
    fromBatch.setFeed(feedRow([](FeedManagerRow& r) { r.STAID = "B1"; r.shipmentCount = 0; }));
    fromBatch.loadData();
    // Three entries for S1 at indexes 0 to 2 and one for S5 at index 3, so 3 + 1 = 4.
    ASSERT_EQ(fromBatch.SKUS().count(), 4);
    EXPECT_EQ(fromBatch.SKUS().at(0).barcode, "X001");
    EXPECT_EQ(fromBatch.SKUS().at(2).condition, "USED - Like New");
    // A condition with no display text of its own is passed through unchanged, while UsedLikeNew
    // above is turned into words.
    EXPECT_EQ(fromBatch.SKUS().at(3).condition, "CollectibleGood");
    EXPECT_EQ(fromBatch.lblNumberLabels->text(), "Number of labels: 4");
    // The shipping button follows the shipment count: disabled at 0 here, enabled at 1 for the
    // file-based dialog below.
    EXPECT_FALSE(fromBatch.cmdShipping->isEnabled());

    const QString list = writeListFile("sent-labels.txt", {{.sku = "A", .condition = "1", .qty = "2", .fnsku = "X100"},
                                                           {.sku = "B", .qty = "5"},
                                                           {.sku = "C", .condition = "11", .qty = "1", .fnsku = "X300"}});
    frmLabelsOptions fromFile;
    fromFile.setFeed(feedRow([&](FeedManagerRow& r) { r.listfile = list; r.shipmentCount = 1; }));
    fromFile.loadData();
    // A gives 2 entries and C gives 1. B has quantity 5 but no FNSKU, so it adds none. Index 2 is
    // therefore C, whose condition code 11 reads as NEW.
    ASSERT_EQ(fromFile.SKUS().count(), 3);
    EXPECT_EQ(fromFile.SKUS().at(0).condition, "USED - Like New");
    EXPECT_EQ(fromFile.SKUS().at(2).condition, "NEW");
    EXPECT_EQ(fromFile.SKUS().at(2).name, "Warehouse Birds");
    EXPECT_TRUE(fromFile.cmdShipping->isEnabled());
    EXPECT_EQ(alerts.count(), 0u);

    frmLabelsOptions missing;
    missing.setFeed(feedRow([](FeedManagerRow& r) { r.listfile = "sent-none.txt"; }));
    missing.loadData();
    // Must be an ASSERT, because the next line indexes two from the end and an unsigned count
    // below 2 would wrap. The missing file is reported first, then the lack of labels.
    ASSERT_GE(alerts.count(), 2u);
    EXPECT_EQ(alerts.shown()[alerts.count() - 2].request.message, "File not found: sent-none.txt");
    EXPECT_EQ(alerts.last().message, "There is no label to print");
    EXPECT_EQ(missing.lblNumberLabels->text(), "Number of labels: 0");
    EXPECT_FALSE(missing.cmdFNSKU->isEnabled());
    EXPECT_FALSE(missing.cmd30Up->isEnabled());
}

// The checks run in order: a printer must be set, then the question must be accepted. Each stop
// leaves the dialog open with its result still 0.
TEST_F(ListingDialogsTest, PrintingAsksFirstAndNeedsAPrinter) {
    const QString list = writeListFile("sent-print.txt", {{.sku = "A", .qty = "2", .fnsku = "X100"}});
    frmLabelsOptions dialog;
    dialog.setFeed(feedRow([&](FeedManagerRow& r) { r.listfile = list; }));
    dialog.loadData();

    // No printer: the warning and the printer settings, nothing printed.
    PrintingSettings().setLablePrinter("");
    modal.then([](QDialog& d) { d.reject(); });
    dialog.cmdFNSKU->click();
    ASSERT_EQ(modal.opened().size(), 1u);
    EXPECT_EQ(modal.opened().front(), "OVPrinterSettings");
    EXPECT_EQ(dialog.result(), 0);

    // NO to the question prints nothing and the dialog stays open.
    PrintingSettings().setLablePrinter("Nowhere");
    PrintingSettings().setFNSKULabel("2.25 x 1.25");
    alerts.answer(1001);
    const size_t before = alerts.count();
    dialog.cmdFNSKU->click();
    EXPECT_EQ(alerts.count(), before + 1);
    EXPECT_EQ(alerts.last().message, "Are you sure want to print 2 labels?");
    // The action is -1 until something is chosen. The distinction matters because 0 is a real
    // choice, the shipping labels.
    EXPECT_EQ(dialog.selectedAction(), -1);
    EXPECT_EQ(dialog.result(), 0);

    alerts.answer(1001);
    dialog.cmd30Up->click();
    EXPECT_EQ(alerts.last().message, "Are you sure want to print 2 labels using '30up Labels'?");

    // The shipping labels hand back 0.
    dialog.cmdShipping->setEnabled(true);
    dialog.cmdShipping->click();
    EXPECT_EQ(dialog.selectedAction(), 0);
}

TEST_F(ListingDialogsTest, AProductCodeInASentQuantityIsCountedAndAskedBeforeAnyLabelIsMade) {
    // A UPC read into the quantity of a sent line: the line the program
    // listed stays, held at the largest quantity a line can carry, and the
    // seller is asked before any label is made (below).
    const QString upc = writeListFile("sent-upc.txt", {{.sku = "A", .qty = "012345678905", .fnsku = "X100"},
                                                       {.sku = "B", .qty = "2", .fnsku = "X200"}});
    frmLabelsOptions upcDialog;
    upcDialog.setFeed(feedRow([&](FeedManagerRow& r) { r.listfile = upc; }));
    upcDialog.loadData();
    // 012345678905 is far above 2147483647, so the line is held at that limit, and B's 2 bring the
    // total to 2147483649. That no longer fits a signed 32-bit integer, where it would wrap to
    // -2147483647.
    EXPECT_EQ(upcDialog.lblNumberLabels->text(), "Number of labels: 2147483649");
    // The largest quantity a line holds, beside another: counted in full.
    const QString list = writeListFile("sent-most.txt", {{.sku = "A", .qty = "2147483647", .fnsku = "X100"},
                                                         {.sku = "B", .qty = "2", .fnsku = "X200"}});
    frmLabelsOptions dialog;
    dialog.setFeed(feedRow([&](FeedManagerRow& r) { r.listfile = list; }));
    dialog.loadData();
    // Only the total is read in this test. SKUS() is left alone, as it would mean one entry for
    // each of two billion labels.
    EXPECT_EQ(dialog.lblNumberLabels->text(), "Number of labels: 2147483649");
    PrintingSettings().setLablePrinter("Nowhere");
    PrintingSettings().setFNSKULabel("2 x 1");
    alerts.answer(1001);
    dialog.cmdFNSKU->click();
    EXPECT_EQ(alerts.last().message, "Are you sure want to print 2147483649 labels?");
    alerts.answer(1001);
    dialog.cmd30Up->click();
    EXPECT_EQ(alerts.last().message, "Are you sure want to print 2147483649 labels using '30up Labels'?");
    // Two alerts are the two questions, so loading either dialog raised none, not even for the
    // oversized quantity.
    EXPECT_EQ(alerts.count(), 2u);
    EXPECT_EQ(dialog.result(), 0);
}

// The table and the workbook are built from the same errors but differ in one point: where a SKU
// has no ASIN, the table leaves the cell empty and the workbook falls back to the seller's own id.
TEST_F(ListingDialogsTest, SkuErrorsTableAndWorkbook) {
    addFeedSKU("F:1", "SKU-1", "first line\nsecond line", "B00ASIN001");
    addFeedSKU("F:1", "SKU-2", "only yourid", QString(), "9780446675539");
    addFeedSKU("F:1", "SKU-3", "neither");
    addFeedSKU("F:1", "SKU-4", "");
    // Long text followed by 40 line breaks would make a very tall row, which puts the height limit
    // checked below to use.
    addFeedSKU("F:1", "SKU-5", QString(200, 'x') + QString(40, '\n'));
    addFeedSKU("OTHER", "SKU-6", "elsewhere");
    save();

    frmListingError dialog;
    dialog.setFeed(feedRow([](FeedManagerRow& r) { r.batchid = "F:1"; }));
    dialog.LoadData();
    // SKU-4 has no error text and SKU-6 belongs to another feed, which leaves SKU-1, 2, 3 and 5.
    // It is an ASSERT because item() returns null for a row that isn't there.
    ASSERT_EQ(dialog.tbTable->rowCount(), 4);
    EXPECT_EQ(dialog.tbTable->item(0, 0)->text(), "SKU-1");
    EXPECT_EQ(dialog.tbTable->item(0, 1)->text(), "B00ASIN001");
    EXPECT_EQ(dialog.tbTable->item(1, 1)->text(), "");
    for (int i = 0; i < 4; ++i) EXPECT_LE(dialog.tbTable->rowHeight(i), frmListingError::kMaxRowHeight);
    EXPECT_EQ(FeedUtils::skuReportSheetName("F:1"), "F_1_errors");
    // Excel allows at most 31 characters in a sheet name, so an id of 40 digits is cut to 31 and
    // the suffix is lost entirely. Characters such as the colon become underscores.
    EXPECT_EQ(FeedUtils::skuReportSheetName(QString(40, '7')), QString(31, '7'));
    EXPECT_EQ(FeedUtils::skuReportFileName("F:1/x"), "F_1_x_errors.xlsx");

    QTemporaryDir dir;
    const QString path = dir.filePath("errors.xlsx");
    ASSERT_TRUE(dialog.exportFile(path));
    EXPECT_TRUE(zipMember(path, "xl/workbook.xml").contains("name=\"F_1_errors\""));
    const QMap<QString, QString> c = cells(path);
    EXPECT_EQ(c.value("A2"), "SKU-1");
    EXPECT_EQ(c.value("B2"), "B00ASIN001");
    // A bare line feed in the stored error comes back from the workbook as a carriage return and
    // line feed.
    EXPECT_EQ(c.value("C2"), "first line\r\nsecond line");
    EXPECT_EQ(c.value("B3"), "9780446675539");
    EXPECT_EQ(c.value("A4"), "SKU-3");
    EXPECT_EQ(c.value("B4"), "");
    EXPECT_EQ(c.value("A5"), "SKU-5");
    // The first error is on row 2, so four of them end at row 5.
    EXPECT_FALSE(c.contains("A6"));

    // Cancelling the save panel writes nothing and asks nothing; a chosen
    // file is written and offered to open.
    ScriptedFileDialogs panels;
    const size_t before = alerts.count();
    dialog.cmdExportClicked();
    EXPECT_EQ(alerts.count(), before);
    ASSERT_EQ(panels.requests().size(), 1u);
    EXPECT_EQ(panels.requests()[0].fileName, "F_1_errors.xlsx");
    panels.answer(dir.filePath("chosen.xlsx"));
    // Accepts the offer to open the file, which then reaches the browser stub as a local file
    // address.
    alerts.answer(1000);
    dialog.cmdExportClicked();
    EXPECT_EQ(alerts.last().message, "SKU Errors have been exported successfully!\n\nWould you like to open this file?");
    ASSERT_EQ(browser.opened().size(), 1);
    EXPECT_EQ(browser.opened().first().toLocalFile(), dir.filePath("chosen.xlsx"));

    // A workbook that cannot be written says so.
    EXPECT_FALSE(dialog.exportFile(dir.filePath("missing/folder/errors.xlsx")));
    EXPECT_TRUE(alerts.last().message.startsWith("The SKU errors could not be written to "));

    frmListingError empty;
    empty.setFeed(feedRow([](FeedManagerRow& r) { r.batchid = "NONE"; }));
    empty.LoadData();
    EXPECT_EQ(alerts.last().message, "There is no errror to show");
    // A feed without errors gets a message, and the table stays without rows.
    EXPECT_EQ(empty.tbTable->rowCount(), 0);
}

// No fixture is needed, since the sum works on a plain list and touches neither the store nor a
// window.
TEST(ListingSummary, SumsIn64BitsAndDoublePrecision) {
    QList<OrvantaProduct> rows;
    for (int i = 0; i < 1000; ++i) {
        OrvantaProduct p;
        p.quantity = "3";
        p.rank = "5000000";
        p.pricePerUnit = "4.00";
        p.profit = "12.50";
        rows << p;
    }
    frmSummary::Totals t = frmSummary::sum(rows);
    EXPECT_EQ(t.skus, 1000);
    EXPECT_EQ(t.units, 3000);
    // 1000 rows of 5000000 make 5000000000, more than 32 bits can hold. The average divides by the
    // 1000 SKUs and not by the 3000 units, while cost and profit are weighted by units: 3000 x
    // 4.00 and 3000 x 12.50.
    EXPECT_EQ(t.rankSum, 5000000000LL);
    EXPECT_EQ(t.averageRank(), 5000000);
    EXPECT_DOUBLE_EQ(t.cost, 12000.0);
    EXPECT_DOUBLE_EQ(t.profit, 37500.0);

    // A profit of 0 or below, or none, is worked out from the row.
    QList<OrvantaProduct> two(2);
    two[0].quantity = "2";
    two[0].pricePerUnit = "$4.00";
    // Not above 0, so the profit is worked out anew: 10.00 - 4.00 - 3.00 + 0.50 = 3.50 per unit.
    // The second row has only a cost of 5, which gives -5.00.
    two[0].profit = "-1";
    two[0].priceTotal = "10.00";
    two[0].fee = "3.00";
    two[0].markup = "0.50";
    two[0].rank = "100";
    two[1].quantity = "3";
    two[1].pricePerUnit = "5";
    two[1].rank = "101";
    t = frmSummary::sum(two);
    EXPECT_EQ(t.units, 5);
    EXPECT_DOUBLE_EQ(t.cost, 23.0);
    // The sum writes the computed profit back into the caller's row, so the list must be
    // modifiable and is changed afterwards.
    EXPECT_EQ(two[0].profit, "3.50");
    EXPECT_NEAR(t.profit, 2 * 3.5 + 3 * -5.0, 1e-9);
    // 201 over 2 rows is 100.5, and the fraction is dropped.
    EXPECT_EQ(t.averageRank(), 100);
    QLocale plain;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // Seven significant digits and no group separators, so 123456.78 is shown as 123456.8 in the
    // locale's own notation.
    EXPECT_EQ(frmSummary::moneyText(123456.78), plain.toString(123456.8, 'g', 7));
    EXPECT_FALSE(frmSummary::moneyText(1234567.5).contains(plain.groupSeparator()));
}

// A summary whose third row cannot be summed.
class SummaryFailingAtTheThirdRow : public frmSummary {
protected:
    // Throws before calling the base, so the third row adds nothing to the totals, while the first
    // two are summed in the usual way.
    void summariseRow(Totals& totals, OrvantaProduct& row) override {
        if (++m_rows == 3) throw std::runtime_error("the row could not be read");
        frmSummary::summariseRow(totals, row);
    }

private:
    // Counts calls over the life of the object and is never reset, so one dialog fails once, on
    // its third row.
    int m_rows = 0;
};

// An exception from one row must not escape loadData() or wipe the earlier work. It ends the sum,
// is reported in a single alert, and the totals reached so far are still shown.
TEST_F(ListingDialogsTest, ASumCutShortShowsTheFiguresSummedSoFarAndTheError) {
    const QString list = writeListFile("sent-cut.txt", {{.sku = "A", .qty = "2", .cost = "4.00", .rank = "100"},
                                                        {.sku = "B", .qty = "3", .cost = "5", .rank = "300"},
                                                        {.sku = "C", .qty = "7", .cost = "9", .rank = "900"}});
    SummaryFailingAtTheThirdRow dialog;
    dialog.setFeed(feedRow([&](FeedManagerRow& r) { r.listfile = list; }));
    dialog.loadData();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(alerts.last().message.contains("the row could not be read")) << alerts.last().message.toStdString();
    EXPECT_EQ(dialog.txtItem->text(), "5");
    EXPECT_EQ(dialog.txtSkus->text(), "2");
    // (100 + 300) / 2 = 200: the divisor is the two rows summed, not the three in the file.
    // Likewise 2 x 4 + 3 x 5 = 23 for the cost.
    EXPECT_EQ(dialog.txtRank->text(), "200");
    EXPECT_EQ(dialog.txtCost->text(), "23");
    EXPECT_EQ(dialog.txtProfit->text(), "15");
}

TEST_F(ListingDialogsTest, SummaryWindowShowsTheListFile) {
    const QString list = writeListFile("sent-summary.txt", {{.sku = "A", .qty = "2", .cost = "4.00", .rank = "100"},
                                                            {.sku = "B", .qty = "3", .cost = "5", .rank = ""}});
    frmSummary dialog;
    dialog.setFeed(feedRow([&](FeedManagerRow& r) { r.listfile = list; }));
    dialog.loadData();
    EXPECT_EQ(dialog.txtItem->text(), "5");
    EXPECT_EQ(dialog.txtSkus->text(), "2");
    // A blank rank adds 0 but its row still counts in the divisor: (100 + 0) / 2 = 50.
    EXPECT_EQ(dialog.txtRank->text(), "50");
    EXPECT_EQ(dialog.txtCost->text(), "23");
    EXPECT_EQ(dialog.txtProfit->text(), "15");

    frmSummary gone;
    gone.setFeed(feedRow([](FeedManagerRow& r) { r.listfile = "sent-gone.txt"; }));
    gone.loadData();
    EXPECT_EQ(alerts.last().message, "File not found: sent-gone.txt");
    // When the file is missing the boxes stay empty instead of showing 0, so it can't be mistaken
    // for a feed that sums to nothing.
    EXPECT_EQ(gone.txtItem->text(), "");
}
