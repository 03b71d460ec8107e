// The print paths against a real CUPS daemon: one job per list of labels,
// with the label's paper and orientation or none, read back from the PDF the
// printer wrote.
#include "PrintTestSupport.h"

#include "platform/Log.h"
#include "platform/Printing.h"
#include "printing/LabelView.h"
#include "printing/PrinBoxIdUtils.h"
#include "printing/PrintFNSKUUtils.h"
#include "printing/PrintProductIdUtils.h"

#include <QComboBox>
#include <QDialog>
#include <QPainter>
#include <QThread>
#include <QTimer>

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

TEST_F(PrintJobs, EveryPathShowsAJobTheSystemRefuses) {
    // The label view path carries the previews, the ticket labels and the
    // box-content labels; with the dialog the job goes to the printer chosen there.
    struct Case {
        const char* what;
        std::function<void()> print;
        ScriptedModal::Step dialog;  // what the print dialog is given; none when no dialog opens
    };
    const auto labelView = [](const QString& printer, bool preview) {
        std::unique_ptr<LabelView> view = LabelView::create(QStringLiteral("Rollo_2by1"));
        view->setBarcodedata(item("X004OUUOSV"));
        view->initme();
        PrintingUtils::Print_pagesize_printerName_window_preview_orientation_printInfo_expectedPaperName_handlePaper(
            *view, QSizeF(144, 72), printer, nullptr, preview, 1, nullptr, QString(), true);
    };
    const ScriptedModal::Step accept = [](QDialog& dialog) { dialog.accept(); };
    const Case cases[] = {
        {"a label view without the dialog", [&] { labelView(CupsSandbox::refusingPrinter(), false); }, {}},
        {"a label view through the dialog", [&] { labelView(CupsSandbox::refusingPrinter(), true); }, accept},
        {"a preview of FNSKU labels",
         [] {
             PrintFNSKUUtils::Print_displayTemplateName_printerName_barcodeDataObjects_window(
                 true, QStringLiteral("2 x 1"), CupsSandbox::refusingPrinter(), {item("X004OUUOSV")}, nullptr);
         },
         accept},
        {"the refusing printer chosen in the dialog", [&] { labelView(CupsSandbox::printer(), true); },
         [](QDialog& dialog) {
             auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
             ASSERT_NE(printers, nullptr);
             printers->setCurrentIndex(printers->findText(CupsSandbox::refusingPrinter()));
             dialog.accept();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<int> before = CupsSandbox::jobIds();
        const size_t shown = alerts.count();
        if (c.dialog) modal.then(c.dialog);
        c.print();
        ASSERT_EQ(alerts.count(), shown + 1);
        EXPECT_TRUE(alerts.last().message.startsWith(QStringLiteral("The printer did not accept the job: ")))
            << alerts.last().message.toStdString();
        EXPECT_TRUE(alerts.last().message.contains(QStringLiteral("not accepting jobs")));
        EXPECT_EQ(alerts.last().windowTitle, "Error");
        EXPECT_TRUE(jobsAfter(before).isEmpty());
    }
    EXPECT_EQ(modal.opened().size(), 3u);
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("(printer Orvanta_Refusing)")));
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
    // The paper and orientation the dialog settled on: the label's.
    EXPECT_EQ(CupsSandbox::jobAttribute(jobs[0], "media"), "Custom.72x144");
    EXPECT_EQ(CupsSandbox::jobAttribute(jobs[0], "orientation-requested"), "landscape");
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

TEST(PrintDocument, ADocumentThatTakesLongGivesTheWindowsTheirTurnsWhileItIsDrawn) {
    // A timer of the GUI thread counts the turns it gets while 40 pages of
    // 10 ms each are drawn.
    int turns = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
    ticker.start();
    int drawn = 0;
    const QByteArray pdf = Printing::pdfDocument(QSizeF(144, 72), 40, [&drawn](QPainter& painter, qint64 page) {
        QThread::msleep(10);
        painter.drawText(QPointF(10, 40), QString::number(page));
        ++drawn;
    });
    ticker.stop();
    EXPECT_EQ(drawn, 40);
    EXPECT_EQ(PrintedDocument::fromBytes(pdf).pageCount(), 40);
    EXPECT_GE(turns, 400 / Printing::kDrawingSliceMs - 1);
}
