// The print paths against a real CUPS daemon: one job per list of labels,
// with the label's paper and orientation or none, read back from the PDF the
// printer wrote.
#include "PrintTestSupport.h"

#include "platform/Log.h"
#include "platform/Printing.h"
#include "printing/PrinBoxIdUtils.h"
#include "printing/PrintFNSKUUtils.h"
#include "printing/PrintProductIdUtils.h"

#include <QComboBox>
#include <QDialog>

using namespace printtest;

namespace {

class PrintJobs : public PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        ORV_REQUIRE_CUPS();
    }
};

}  // namespace

TEST_F(PrintJobs, ThreeFNSKULabelsAreOneJobOnTheLabelsPaperAndScanInOrder) {
    const QList<int> before = CupsSandbox::jobIds();
    PrintFNSKUUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(
        false, QStringLiteral("2 \u00BC x 1 \u00BC"), CupsSandbox::printer(),
        {item("X004OUUOSV"), item("X00SBXT001", "TV"), item("X0000000AB", "Lantern")}, nullptr);
    EXPECT_EQ(alerts.count(), 0u);
    const QList<int> jobs = jobsAfter(before);
    ASSERT_EQ(jobs.size(), 1);
    // The 2 ¼ x 1 ¼ label lies on upright label stock, turned.
    EXPECT_EQ(CupsSandbox::jobAttribute(jobs[0], "media"), "Custom.90x162");
    EXPECT_EQ(CupsSandbox::jobAttribute(jobs[0], "orientation-requested"), "landscape");
    const QString file = CupsSandbox::waitForOutput(jobs[0]);
    const PrintedDocument printed = PrintedDocument::fromFile(file);
    ASSERT_EQ(printed.pageCount(), 3);
    EXPECT_EQ(printed.pageSize(0), QSizeF(90, 162));
    EXPECT_EQ(printed.symbols(0), QStringList{"X004OUUOSV"});
    EXPECT_EQ(printed.symbols(1), QStringList{"X00SBXT001"});
    EXPECT_EQ(printed.symbols(2), QStringList{"X0000000AB"});
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("Template: 2 \u00BC x 1 \u00BC; Printer: Orvanta_PDF")));
}

TEST_F(PrintJobs, EachSizeSendsItsPaperOrLeavesItToThePrinter) {
    struct Case {
        const char* size;
        const char* media;        // "" when the job carries none
        const char* orientation;  // "" when the job carries none
    };
    const Case cases[] = {
        {"1 \u215B x 3 \u00BD", "Custom.80.64x252", "portrait"},
        {"Brother (2.4 x 1.1)", "Custom.79.2x172.8", "landscape"},
        // The paper of these sizes is the printer's: no media, no orientation.
        {"Rollo (2 \u00BC x 1 \u00BC)", "", ""},
        {"Zebra (2 \u00BC x 1 \u00BC)", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const QList<int> before = CupsSandbox::jobIds();
        PrintFNSKUUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(
            false, QString::fromUtf8(c.size), CupsSandbox::printer(), {item("X004OUUOSV")}, nullptr);
        const QList<int> jobs = jobsAfter(before);
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(CupsSandbox::jobAttribute(jobs[0], "media"), QString::fromUtf8(c.media));
        EXPECT_EQ(CupsSandbox::jobAttribute(jobs[0], "orientation-requested"), QString::fromUtf8(c.orientation));
        EXPECT_EQ(printedSymbols(jobs[0]), (QList<QStringList>{{"X004OUUOSV"}}));
    }
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(PrintJobs, AJobTheSystemRefusesIsShownAndNotCrashReported) {
    const QList<int> before = CupsSandbox::jobIds();
    PrintFNSKUUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(
        false, QStringLiteral("2 x 1"), CupsSandbox::refusingPrinter(), {item("X004OUUOSV")}, nullptr);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(alerts.last().message.startsWith(QStringLiteral("The printer did not accept the job: ")))
        << alerts.last().message.toStdString();
    EXPECT_TRUE(alerts.last().message.contains(QStringLiteral("not accepting jobs")));
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("The printer did not accept the job")));
    EXPECT_TRUE(jobsAfter(before).isEmpty());
    EXPECT_FALSE(crashReported());
}

TEST_F(PrintJobs, APrinterThatIsNotInstalledIsReportedOnBothPathsAndNothingPrints) {
    const QList<int> before = CupsSandbox::jobIds();
    for (bool preview : {false, true}) {
        PrintFNSKUUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(
            preview, QStringLiteral("2 x 1"), QStringLiteral("Gone"), {item("X004OUUOSV")}, nullptr);
        PrintProductIdUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(
            preview, QStringLiteral("2 x 1"), QStringLiteral("Gone"), {item("0974320625")}, nullptr);
        PrinBoxIdUtils::PrintBoxId_displayTemplateName_printerName_data_window(
            preview, QStringLiteral("2 x 1"), QStringLiteral("Gone"), {QStringLiteral("P1 / B1")}, nullptr);
    }
    // A printer's name is looked up as CUPS spells it.
    PrintFNSKUUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(
        false, QStringLiteral("2 x 1"), QStringLiteral("orvanta_pdf"), {item("X004OUUOSV")}, nullptr);
    ASSERT_EQ(alerts.count(), 7u);
    for (const ScriptedAlerts::Shown& shown : alerts.shown()) {
        EXPECT_EQ(shown.request.message, printerNotFoundText());
        EXPECT_EQ(shown.request.windowTitle, "Error");
    }
    EXPECT_TRUE(modal.opened().empty());
    EXPECT_TRUE(jobsAfter(before).isEmpty());
    EXPECT_FALSE(crashReported());
}

TEST_F(PrintJobs, WithPreviewOnlyTheFirstLabelGoesThroughThePrintDialog) {
    QList<int> before = CupsSandbox::jobIds();
    modal.then([](QDialog& dialog) { dialog.accept(); });
    PrintFNSKUUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(
        true, QStringLiteral("2 x 1"), CupsSandbox::printer(), {item("X004OUUOSV"), item("X00SBXT001", "TV")},
        nullptr);
    EXPECT_EQ(modal.opened(), std::vector<QString>{"printDialog"});
    QList<int> jobs = jobsAfter(before);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(printedSymbols(jobs[0]), (QList<QStringList>{{"X004OUUOSV"}}));

    // Cancelling the dialog prints nothing.
    before = CupsSandbox::jobIds();
    modal.then([](QDialog& dialog) { dialog.reject(); });
    PrintProductIdUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(
        true, QStringLiteral("2 x 1"), CupsSandbox::printer(), {item("0974320625")}, nullptr);
    EXPECT_EQ(modal.opened().size(), 2u);
    EXPECT_TRUE(jobsAfter(before).isEmpty());
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(PrintJobs, TheBoxIdsOfAShipmentAreOneJob) {
    const QList<int> before = CupsSandbox::jobIds();
    PrinBoxIdUtils::PrintBoxId_displayTemplateName_printerName_data_window(
        false, QStringLiteral("2 x 1"), CupsSandbox::printer(),
        {QStringLiteral("P1 - B1"), QStringLiteral("P1 - B2"), QStringLiteral("P1 - B3"), QStringLiteral("P1 - B4")},
        nullptr);
    const QList<int> jobs = jobsAfter(before);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(CupsSandbox::jobAttribute(jobs[0], "media"), "Custom.72x144");
    EXPECT_EQ(PrintedDocument::fromFile(CupsSandbox::waitForOutput(jobs[0])).pageCount(), 4);
    EXPECT_FALSE(Log::capturedContains(QStringLiteral("Template:")));
}

TEST_F(PrintJobs, PrinterListsSelectWithoutLetterCaseAndFallBackToTheApplicationsPrinter) {
    QComboBox combo;
    PrintingUtils::LoadPrinters_printer(&combo, QStringLiteral("orvanta_REFUSING"));
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), CupsSandbox::printer());
    EXPECT_EQ(combo.itemText(1), CupsSandbox::refusingPrinter());
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(combo.maxVisibleItems(), 2);

    // No saved printer: the system's default printer.
    PrintingUtils::LoadPrinters_printer(&combo, QString());
    EXPECT_EQ(combo.currentText(), CupsSandbox::printer());
    // A printer that is gone: the list is whole and nothing is selected.
    PrintingUtils::LoadPrinters_printer(&combo, QStringLiteral("Gone"));
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.currentIndex(), -1);

    // After a direct job to another printer, that printer is the application's.
    PrintingUtils::PrintPDF_pagesize_printerName_orientation_handlePaper(QByteArray("%PDF-1.4\n"), QSizeF(144, 72),
                                                                        CupsSandbox::refusingPrinter(), 1, true);
    PrintingUtils::LoadPrinters_printer(&combo, QString());
    EXPECT_EQ(combo.currentText(), CupsSandbox::refusingPrinter());
}
