// Box-content labels printed to the private CUPS daemon and read back: the
// PDF417 symbol of every box decodes to its exact text, "[ALL]" prints the
// selected shipment's boxes as the pages of one job (asked first above a
// thousand), and a label whose symbol fails never stops the others.
#include "LabelTestSupport.h"

#include "app/Settings.h"
#include "platform/CrashReporter.h"
#include "printing/PrintingSettings.h"
#include "printing/LabelRenderer.h"
#include "printing/LabelView.h"
#include "printing/PrintingUtils.h"
#include "shipping/ShipmentBoxContentLabels.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedModal.h"
#include "support/print/CupsSandbox.h"
#include "support/print/PrintedDocument.h"

#include <QComboBox>
#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace labeltest;

namespace {

// The print step takes the size as this exact text: with the inch mark left off, or with a capital
// X, nothing prints and nothing is said. The two strings are also the size list's entries, in this
// order.
const QString kBoxLabel850 = QStringLiteral("8.5 x 5.5\"");
const QString kBoxLabel400 = QStringLiteral("4 x 6\"");

// Each test fills the combo boxes through load(), notes the job ids, calls doPrint2DBarcode and
// then looks at what is new: jobs, printed pages, alerts. The combo boxes are the only way a test
// chooses size, printer and box; the shipment and the box list go in as arguments.
class BoxContentPrint : public ::testing::Test {
protected:
    void SetUp() override {
        PrintingUtils::resetForTests();
        ORV_REQUIRE_CUPS();
        // The three combo boxes belong to the window, which deletes them; the fixture's own
        // pointers to them are plain and must not be deleted.
        cboBoxes = new QComboBox(&window);
        cboBoxLabels = new QComboBox(&window);
        cboBoxPrinter = new QComboBox(&window);
        labels = std::make_unique<ShipmentBoxContentLabels>(cboBoxes, cboBoxLabels, cboBoxPrinter, &window);
        // Shipment sh-1 has three boxes, sh-2 one, interleaved as the plan listed them.
        listed = {
            boxOf("sh-1", "FBA15ABCU000001", {{"x00sbxb001", 3, "12/31/25"}, {"X00SBXT001", 1, "2025-12-31"}}),
            boxOf("sh-2", "FBA15XYZU000001", {{"X00SBXL001", 2}}),
            boxOf("sh-1", "FBA15ABCU000002", {{"X00SBXT001", 6}, {"X00SBXB001", 234}}, 1),
            boxOf("sh-1", "FBA15ABCU000003", {{"X00SBXL001", 1, "06/01/27"}}),
        };
    }

    // Size and printer set in the settings, loaded as the wizard loads them.
    void load(const QString& size, const QString& printer) {
        // The settings are stored first because loadBox2dLabels() fills the size and printer
        // choices from them. Loading the boxes afterwards leaves "[ALL]" chosen, so a test that
        // wants a single box has to choose it after this call.
        PrintingSettings settings;
        settings.setBoxContentBoxLabel(size);
        settings.setBoxPrinter(printer);
        labels->loadBox2dLabels();
        labels->loadBoxes(listed, QStringLiteral("sh-1"));
    }
    // Job ids present now but not in the earlier list, in the order the daemon lists them: with 4
    // and 5 before and 4, 5 and 6 now, the result is 6. Jobs left by earlier prints therefore do
    // not count.
    static QList<int> jobsAfter(const QList<int>& before) {
        QList<int> added;
        for (int id : CupsSandbox::jobIds()) {
            if (!before.contains(id)) added << id;
        }
        return added;
    }

    ScriptedAlerts alerts;
    ScriptedModal modal;
    QWidget window;
    QComboBox* cboBoxes = nullptr;
    QComboBox* cboBoxLabels = nullptr;
    QComboBox* cboBoxPrinter = nullptr;
    // Declared after the window, so it is destroyed before the window and the combo boxes it works
    // on.
    std::unique_ptr<ShipmentBoxContentLabels> labels;
    QList<Box> listed;
    // The id is the one load() passes to loadBoxes(). "FBA15ABC" comes back as the PO field of
    // each symbol, and "PHX7" as text on the label.
    const ScanBoxShipShipment shipment = confirmedShipment("sh-1", "FBA15ABC", "PHX7");
};

TEST_F(BoxContentPrint, AllPrintsEachBoxOfTheShipmentAsOneJobAtBothSizes) {
    struct Case {
        QString size;
        QSizeF page;  // as the page lies in the printed file
        const char* media;
        int turn;  // of the symbol on the printed page, modulo 180
    };
    // Sizes are in points, 72 to the inch: 8.5 x 5.5 inches is 612 x 396 and lies upright in the
    // file as 396 x 612, while 4 x 6 inches is 288 x 432.
    const Case cases[] = {
        {kBoxLabel850, QSizeF(396, 612), "Custom.396x612", 90},
        {kBoxLabel400, QSizeF(288, 432), "Custom.288x432", 90},
    };
    // One text per sh-1 box in list order, with the sh-2 box between them left out. The first
    // shows the clean-up: "x00sbxb001" becomes capitals, and both "12/31/25" and "2025-12-31"
    // become 251231. An item without a date gets no EXP field, as in the second text.
    const QStringList texts{
        "AMZN,PO:FBA15ABC,FNSKU:X00SBXB001,QTY:3,EXP:251231,FNSKU:X00SBXT001,QTY:1,EXP:251231",
        "AMZN,PO:FBA15ABC,FNSKU:X00SBXT001,QTY:6,FNSKU:X00SBXB001,QTY:234",
        "AMZN,PO:FBA15ABC,FNSKU:X00SBXL001,QTY:1,EXP:270601",
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.toStdString());
        load(c.size, CupsSandbox::printer());
        ASSERT_EQ(cboBoxLabels->currentText(), c.size);
        ASSERT_EQ(cboBoxPrinter->currentText(), CupsSandbox::printer());
        ASSERT_EQ(cboBoxes->currentText(), ShipmentBoxContentLabels::kAllBoxes);
        // Taken anew for each size; otherwise the job of the first size would be counted again in
        // the second round.
        const QList<int> before = CupsSandbox::jobIds();
        labels->doPrint2DBarcode(false, &shipment, listed);
        EXPECT_EQ(alerts.count(), 0u);
        const QList<int> jobs = jobsAfter(before);
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(CupsSandbox::jobAttribute(jobs[0], "media"), QString::fromUtf8(c.media));
        // The daemon writes its output on its own time, so the file can be read only after waiting
        // for this job.
        const PrintedDocument printed = PrintedDocument::fromFile(CupsSandbox::waitForOutput(jobs[0]));
        ASSERT_EQ(printed.pageCount(), 3);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(printed.pageSize(i), c.page);
            const QList<FoundSymbol> symbols = findSymbols(printed.render(i, 300));
            ASSERT_EQ(symbols.size(), 1);
            EXPECT_EQ(symbols[0].text, texts[i]);
            // A symbol turned by 90 or by 270 degrees passes, since both leave 90 modulo 180; the
            // message shows the full turn.
            EXPECT_EQ(symbols[0].turn % 180, c.turn) << symbols[0].turn;
        }
    }
}

TEST_F(BoxContentPrint, TheLabelsTextsReadBackFromItsPage) {
    // The printing system's PDF carries glyphs without their characters;
    // the same view drawn into a PDF of our own reads back as text.
    for (const auto& [layout, page] : {std::pair{"BoxLabel_850by850", QSizeF(612, 396)},
                                       std::pair{"BoxLabel_400by600", QSizeF(288, 432)}}) {
        SCOPED_TRACE(layout);
        std::unique_ptr<LabelView> view = LabelView::create(QString::fromUtf8(layout));
        ASSERT_TRUE(view);
        // listed[2] is the second sh-1 box. Its quantities, 6 and 234, add up to the 240 looked
        // for in the words below.
        view->setBarcodedata(ShipmentBoxContentLabels::labelRecord(shipment, listed[2]));
        // The record is already set on the view, so the callback for the single page has nothing
        // to do. The page is given as the label is read, 612 x 396 for the wide one, not upright
        // as in the printed job.
        const PrintedDocument printed = PrintedDocument::fromBytes(LabelRenderer::pdf(*view, page, 1, [](int) {}));
        // Line breaks and runs of spaces become single spaces, so the layout of the text does not
        // matter to the search.
        const QString words = printed.text(0).simplified();
        // The narrow label may shorten a long box name at its end.
        for (const char* expected : {"FBA15ABCU00", "PHX7", "FBA15ABC", "240"}) {
            EXPECT_TRUE(words.contains(QLatin1String(expected))) << expected << " in " << words.toStdString();
        }
        EXPECT_EQ(printed.symbols(0), QStringList{"AMZN,PO:FBA15ABC,FNSKU:X00SBXT001,QTY:6,FNSKU:X00SBXB001,QTY:234"});
    }
}

TEST_F(BoxContentPrint, ABoxChosenByNamePrintsThatBoxAlone) {
    load(kBoxLabel400, CupsSandbox::printer());
    // The box list holds "[ALL]" and sh-1's boxes only, in list order.
    QStringList entries;
    for (int i = 0; i < cboBoxes->count(); ++i) entries << cboBoxes->itemText(i);
    EXPECT_EQ(entries, (QStringList{"[ALL]", "FBA15ABCU000001", "FBA15ABCU000002", "FBA15ABCU000003"}));
    // Entry 0 is "[ALL]", so entry 2 is the second sh-1 box, FBA15ABCU000002.
    cboBoxes->setCurrentIndex(2);
    const QList<int> before = CupsSandbox::jobIds();
    labels->doPrint2DBarcode(false, &shipment, listed);
    const QList<int> jobs = jobsAfter(before);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(PrintedDocument::fromFile(CupsSandbox::waitForOutput(jobs[0])).symbols(0),
              QStringList{"AMZN,PO:FBA15ABC,FNSKU:X00SBXT001,QTY:6,FNSKU:X00SBXB001,QTY:234"});
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(BoxContentPrint, RefusalsAndWhatPrintsNothing) {
    struct Case {
        const char* what;
        QString size;
        QString printer;
        QString box;          // the box choice as typed
        const char* message;  // "" when nothing is shown
        const char* focus;    // the combo box given the focus
    };
    // The first two rows are refused with an alert and the focus moves to the empty choice. The
    // others pass those checks but match no size or no box of the shipment, and end without a job
    // or a message.
    const Case cases[] = {
        {"no size", "", CupsSandbox::printer(), "[ALL]", "Please select a label type", "cboBoxLabels"},
        {"no printer", kBoxLabel850, "", "[ALL]", "Please select a printer", "cboBoxPrinter"},
        {"a size that is neither entry", "8.5 x 5.5", CupsSandbox::printer(), "[ALL]", "", ""},
        {"the size in other letters", "4 X 6\"", CupsSandbox::printer(), "[ALL]", "", ""},
        {"a box of another shipment", kBoxLabel850, CupsSandbox::printer(), "FBA15XYZU000001", "", ""},
        {"a box name in other letters", kBoxLabel850, CupsSandbox::printer(), "fba15abcu000001", "", ""},
        {"no box", kBoxLabel850, CupsSandbox::printer(), "", "", ""},
    };
    // The names let the focused widget be compared with the one the row expects.
    cboBoxes->setObjectName("cboBoxes");
    cboBoxLabels->setObjectName("cboBoxLabels");
    cboBoxPrinter->setObjectName("cboBoxPrinter");
    // Only an editable combo box takes text that is not among its entries, which most of these
    // rows need.
    for (QComboBox* combo : {cboBoxes, cboBoxLabels, cboBoxPrinter}) combo->setEditable(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t shownBefore = alerts.count();
        cboBoxLabels->setEditText(c.size);
        cboBoxPrinter->setEditText(c.printer);
        cboBoxes->setEditText(c.box);
        // Takes the focus off the combo boxes, so that the focus checked below comes from this row
        // and not from the one before.
        window.setFocus();
        const QList<int> before = CupsSandbox::jobIds();
        labels->doPrint2DBarcode(false, &shipment, listed);
        EXPECT_TRUE(jobsAfter(before).isEmpty());
        if (*c.message) {
            ASSERT_EQ(alerts.count(), shownBefore + 1);
            EXPECT_EQ(alerts.last().message, QString::fromUtf8(c.message));
            EXPECT_EQ(alerts.last().windowTitle, "Invalid");
            ASSERT_TRUE(window.focusWidget());
            EXPECT_EQ(window.focusWidget()->objectName(), QString::fromUtf8(c.focus));
        } else {
            EXPECT_EQ(alerts.count(), shownBefore);
        }
    }
    // Without a selected shipment nothing happens at all.
    cboBoxLabels->setEditText(QString());
    labels->doPrint2DBarcode(false, nullptr, listed);
    // The two alerts are those of the missing size and the missing printer; the call without a
    // shipment adds none.
    EXPECT_EQ(alerts.count(), 2u);
}

TEST_F(BoxContentPrint, TheStoredSizeIsShownEvenWhenItIsNoEntryAndAGonePrinterLeavesTheListEmpty) {
    load(QStringLiteral("Zebra (2 \u00BC x 1 \u00BC)"), QStringLiteral("Gone"));
    // The stored size is shown as text only; it is not added to the list, which keeps its two
    // entries.
    EXPECT_EQ(cboBoxLabels->count(), 2);
    EXPECT_EQ(cboBoxLabels->itemText(0), kBoxLabel850);
    EXPECT_EQ(cboBoxLabels->itemText(1), kBoxLabel400);
    EXPECT_EQ(cboBoxLabels->currentText(), QStringLiteral("Zebra (2 \u00BC x 1 \u00BC)"));
    EXPECT_EQ(cboBoxPrinter->currentText(), QString());
    // The printer named in another letter case is still found.
    load(kBoxLabel850, QStringLiteral("orvanta_pdf"));
    EXPECT_EQ(cboBoxLabels->currentText(), kBoxLabel850);
    EXPECT_EQ(cboBoxPrinter->currentText(), CupsSandbox::printer());
    // Loading never writes the settings.
    EXPECT_EQ(PrintingSettings().boxPrinter(), QStringLiteral("orvanta_pdf"));
}

TEST_F(BoxContentPrint, AllGoesOnPastAFailingBox) {
    // The middle box holds more than one PDF417 symbol can carry.
    QList<ItemSpec> many;
    // The item specs are built from pointers into these byte arrays, so the arrays have to outlive
    // them. The list is filled completely before the first pointer is taken.
    static QList<QByteArray> fnskus;
    for (int i = 0; i < 160; ++i) fnskus << QStringLiteral("X00LONG%1").arg(i, 3, 10, QLatin1Char('0')).toUtf8();
    // Each item adds 35 characters, such as ",FNSKU:X00LONG000,QTY:12,EXP:251231", so 160 items
    // make 5600 and the header 16 more. A PDF417 symbol holds at most about 1850 characters of
    // text.
    for (const QByteArray& f : fnskus) many.append({f.constData(), 12, "12/31/25"});
    listed[2] = boxOf("sh-1", "FBA15ABCU000002", many);
    load(kBoxLabel850, CupsSandbox::printer());
    const QList<int> before = CupsSandbox::jobIds();
    labels->doPrint2DBarcode(false, &shipment, listed);
    const QList<int> jobs = jobsAfter(before);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_GE(alerts.count(), 1u);
    const PrintedDocument printed = PrintedDocument::fromFile(CupsSandbox::waitForOutput(jobs[0]));
    // The failing box keeps its page, only without a symbol, so the third box is still on page
    // index 2.
    ASSERT_EQ(printed.pageCount(), 3);
    EXPECT_EQ(printed.symbols(0).size(), 1);
    EXPECT_EQ(printed.symbols(1), QStringList());
    EXPECT_EQ(printed.symbols(2), QStringList{"AMZN,PO:FBA15ABC,FNSKU:X00SBXL001,QTY:1,EXP:270601"});
}

TEST_F(BoxContentPrint, APrinterRemovedAfterItWasChosenIsShownOnce) {
    load(kBoxLabel400, CupsSandbox::printer());
    cboBoxPrinter->setEditable(true);
    // The name is not empty, so it passes the "Please select a printer" check and fails only when
    // the printer is looked up.
    cboBoxPrinter->setEditText(QStringLiteral("Gone"));
    const QList<int> before = CupsSandbox::jobIds();
    labels->doPrint2DBarcode(false, &shipment, listed);
    EXPECT_TRUE(jobsAfter(before).isEmpty());
    // One alert for the whole run, although "[ALL]" stands for three boxes.
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message,
              QStringLiteral("Exception: PrinterNotFound\nReason: Selected Printer is not found"));
}

TEST_F(BoxContentPrint, MoreThanAThousandBoxesAreAskedForBeforeAnyLabelIsMade) {
    // The printer refuses every job: past the question nothing could come
    // out of it; what counts is that nothing was made before it.
    load(kBoxLabel400, CupsSandbox::refusingPrinter());
    // SetUp lists three sh-1 boxes and this adds 998, numbered 4 to 1001, which makes 1001; the
    // sh-2 box is not counted. They are added after load(), so the count asked about comes from
    // the list passed to the print call and not from the combo box entries.
    for (int i = 4; i <= 1001; ++i) {
        const QString name = QStringLiteral("FBA15ABCU%1").arg(i, 6, 10, QLatin1Char('0'));
        listed.append(boxOf("sh-1", name, {{"X00SBXT001", 1}}));
    }
    // Queued before the call, because the question is answered while doPrint2DBarcode runs. This
    // 1001 is the code of the second button and has nothing to do with the number of boxes.
    alerts.answer(1001);  // NO
    labels->doPrint2DBarcode(false, &shipment, listed);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "Print 1001 labels?");
    EXPECT_EQ(alerts.last().buttons, (QStringList{"YES", "NO"}));
}

}  // namespace

namespace {

TEST_F(BoxContentPrint, ViewShowsOnePrintDialogForAllTheBoxes) {
    load(kBoxLabel850, CupsSandbox::printer());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("all.pdf"));
    // Set up before the print call, since the dialog opens and closes inside it. Turning the
    // dialog's printer to a PDF file before accepting sends the pages there, which is why no job
    // reaches the daemon.
    modal.then([&](QDialog& dialog) {
        auto* panel = qobject_cast<QPrintDialog*>(&dialog);
        ASSERT_TRUE(panel);
        panel->printer()->setOutputFormat(QPrinter::PdfFormat);
        panel->printer()->setOutputFileName(pdf);
        dialog.done(QDialog::Accepted);
    });
    const QList<int> before = CupsSandbox::jobIds();
    labels->doPrint2DBarcode(true, &shipment, listed);
    EXPECT_EQ(modal.opened(), (std::vector<QString>{"printDialog"}));
    EXPECT_TRUE(jobsAfter(before).isEmpty());
    EXPECT_EQ(alerts.count(), 0u);
    const PrintedDocument printed = PrintedDocument::fromFile(pdf);
    ASSERT_EQ(printed.pageCount(), 3);
    EXPECT_EQ(printed.symbols(2), QStringList{"AMZN,PO:FBA15ABC,FNSKU:X00SBXL001,QTY:1,EXP:270601"});

    // Cancelled: nothing.
    modal.then([](QDialog& dialog) { dialog.done(QDialog::Rejected); });
    labels->doPrint2DBarcode(true, &shipment, listed);
    // The count includes the dialog accepted earlier, so the cancelled print opened exactly one
    // more.
    EXPECT_EQ(modal.opened().size(), 2u);
    // The ids were noted before the first print, so this covers both the accepted and the
    // cancelled one.
    EXPECT_TRUE(jobsAfter(before).isEmpty());
    EXPECT_EQ(alerts.count(), 0u);
}

}  // namespace
