// The tickets of a grid row printed from the main screen: Print Ticket with
// and without preview, the automatic print after a row is added or merged,
// the messages that stop a print, and what ends a run of tickets (the count
// put to the seller, a refused job, a failed save). Labels go to the private
// CUPS daemon's PDF printer and are read back.
#include "RowsTestSupport.h"

#include "app/store/PersistentStore.h"
#include "mftickets/AskPrintMF.h"
#include "mftickets/ShelfLocationUtils.h"
#include "mftickets/TicketLabelHistory.h"
#include "platform/Alerts.h"
#include "scanlist/ScanListTable.h"
#include "support/NoCountTexts.h"
#include "support/print/CupsSandbox.h"
#include "support/print/PrintedDocument.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {

const char* const kLamp = "B0SBX00001";

class MainScreenTickets : public RowsTest {
protected:
    void SetUp() override {
        RowsTest::SetUp();
        cupsReason = CupsSandbox::attach();
        store({{"TKLabelSize", "2 1/4\" x 1 1/4\""},
               {"TKPrinter", "Orvanta_PDF"},
               {"MF_SequenceLenght", "3"},
               {"MF_UseMFTicket", "0"},
               {"TKIsPrintTicketLabel", "1"},
               {"TKPrefix", "AAA"},
               {"TKStartAt", "4"},
               {"TKIsPrintPreview", "0"},
               {"TKIsAutoPrint", "0"},
               {"hasTicketNumber", "0"}});
    }
    // The symbols of each page printed since `before`, job by job.
    static QStringList printedSince(const QList<int>& before) {
        QStringList symbols;
        for (int id : CupsSandbox::jobIds()) {
            if (before.contains(id)) continue;
            const PrintedDocument printed = PrintedDocument::fromFile(CupsSandbox::waitForOutput(id));
            for (int p = 0; p < printed.pageCount(); ++p) symbols << printed.symbols(p).join(QLatin1Char('|'));
        }
        return symbols;
    }
    void selectRow(OVScanListController& w, int row) { w.findChild<ScanListTable*>("theTable")->selectRow(row); }
    QStringList outboxNumbers() {
        QStringList numbers;
        for (Tickets* t : context()->fetchObjects<Tickets>(Tickets::fetchRequest())) numbers << t->ticket_number();
        numbers.sort();
        return numbers;
    }

    // The screen over one row of `sku`, selected, with the quantity dialog
    // of Print Ticket to be answered with `quantity`.
    OVScanListController& openToPrint(const char* sku, const char* quantity) {
        addRow(1, {{"mSKU", sku}, {"productID", kLamp}, {"quantity", "1"}});
        saveStore();
        OVScanListController& w = openWithPrinter();
        selectRow(w, 0);
        modal.then([quantity](QDialog& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("txtQty"))->setText(QString::fromLatin1(quantity));
            dialog.findChild<QPushButton*>(QStringLiteral("cmdPrint"))->click();
        });
        return w;
    }

    QString cupsReason;
};

#define REQUIRE_CUPS_HERE() \
    if (!cupsReason.isEmpty()) GTEST_SKIP() << cupsReason.toStdString()

TEST_F(MainScreenTickets, WithPreviewListedNumbersAreReprintedAndARowWithoutGetsExactlyOne) {
    REQUIRE_CUPS_HERE();
    store({{"TKIsPrintPreview", "1"}});
    addRow(1, {{"mSKU", "REPRINT-ME"}, {"productID", kLamp}, {"quantity", "5"}, {"ticket_number", "AAA001, AAA002"}});
    addRow(2, {{"mSKU", "NEW-ONE"}, {"productID", kLamp}, {"quantity", "5"}});
    saveStore();
    OVScanListController& w = openWithPrinter();

    // Each label passes the print dialog.
    for (int i = 0; i < 3; ++i) modal.then([](QDialog& dialog) { dialog.accept(); });
    QList<int> before = CupsSandbox::jobIds();
    selectRow(w, 0);
    w.cmdPrintTicketClick();
    EXPECT_EQ(printedSince(before), (QStringList{"REPRINT-ME", "REPRINT-ME"}));
    EXPECT_EQ(setting("TKStartAt"), "4");  // nothing new was drawn
    EXPECT_TRUE(outboxNumbers().isEmpty());

    before = CupsSandbox::jobIds();
    selectRow(w, 1);
    w.cmdPrintTicketClick();
    EXPECT_EQ(printedSince(before), QStringList{"NEW-ONE"});
    EXPECT_EQ(column("ticket_number"), (QStringList{"AAA001, AAA002", "AAA005"}));
    EXPECT_EQ(outboxNumbers(), QStringList{"AAA005"});
    EXPECT_EQ(modal.opened(), (std::vector<QString>{"printDialog", "printDialog", "printDialog"}));
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(MainScreenTickets, WithoutPreviewPrintTicketAsksHowManyAndCancelPrintsNothing) {
    REQUIRE_CUPS_HERE();
    addRow(1, {{"mSKU", "ASKED"}, {"productID", kLamp}, {"quantity", "7"}});
    saveStore();
    OVScanListController& w = openWithPrinter();
    selectRow(w, 0);

    QString preset;
    modal.then([&preset](QDialog& dialog) {
        auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("txtQty"));
        preset = field->text();
        field->setText(QStringLiteral("2"));
        dialog.findChild<QPushButton*>(QStringLiteral("cmdPrint"))->click();
    });
    QList<int> before = CupsSandbox::jobIds();
    w.cmdPrintTicketClick();
    EXPECT_EQ(preset, "7");
    EXPECT_EQ(printedSince(before), (QStringList{"ASKED", "ASKED"}));
    EXPECT_EQ(column("ticket_number"), QStringList{"AAA005,AAA006"});

    // Cancel: no ticket, no number.
    modal.then([](QDialog& dialog) { dialog.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click(); });
    before = CupsSandbox::jobIds();
    w.cmdPrintTicketClick();
    EXPECT_TRUE(printedSince(before).isEmpty());
    EXPECT_EQ(setting("TKStartAt"), "6");
    EXPECT_EQ(alerts.count(), 0u);
}

// The quantity offered is the row's own read as a count: one that is no
// count asks nothing, draws no number and says why; never its leading
// digits, a wrapped or a held count.
TEST_F(MainScreenTickets, ARowQuantityThatIsNoCountAsksNothingAndDrawsNoNumber) {
    // The row's quantity held, and the quantity the dialog offers when it
    // is a count.
    const auto cases = nocount::cases(CountText::kLargestCount, "", {{" 7 ", "", "7"}});
    addRow(1, {{"mSKU", "ASKED"}, {"productID", kLamp}, {"quantity", "1"}});
    saveStore();
    OVScanListController& w = openWithPrinter();
    ScanListObject* row = w.productsToList().first();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        row->setQuantity(c.text);
        saveStore();
        selectRow(w, 0);
        QString offered;
        const size_t opened = modal.opened().size();
        if (c.refusal.isEmpty()) {
            modal.then([&offered](QDialog& dialog) {
                offered = dialog.findChild<QLineEdit*>(QStringLiteral("txtQty"))->text();
                dialog.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
            });
        }
        const size_t before = alerts.count();
        w.cmdPrintTicketClick();
        if (!c.refusal.isEmpty()) {
            ASSERT_EQ(alerts.count(), before + 1);
            EXPECT_EQ(alerts.last().message, c.refusal);
            EXPECT_EQ(alerts.last().windowTitle, "Invalid");
            EXPECT_EQ(modal.opened().size(), opened);
        } else {
            EXPECT_EQ(alerts.count(), before);
            EXPECT_EQ(offered, QLatin1String(c.result));
        }
        EXPECT_EQ(setting("TKStartAt"), "4");
        EXPECT_TRUE(outboxNumbers().isEmpty());
    }
}

TEST_F(MainScreenTickets, AutomaticPrintingMakesTheRowsQuantityAfterAnAddAndTheAddedUnitsAfterAMergeWithoutADialog) {
    REQUIRE_CUPS_HERE();
    store({{"TKIsAutoPrint", "1"}, {"addexistingsku", "1"}, {"SKUPattern", "MF-[SEQUENCE:2]"}, {"skuNumber", "1"}});
    OVScanListController& w = openWithPrinter();
    QList<int> before = CupsSandbox::jobIds();
    w.addNewRow_replishProduct_listMode(product(kLamp, "UsedGood", 3), nullptr, "Bulk");
    ASSERT_EQ(column("mSKU"), QStringList{"MF-01"});
    EXPECT_EQ(printedSince(before), (QStringList{"MF-01", "MF-01", "MF-01"}));
    // The number the row got with its SKU is its first ticket.
    EXPECT_EQ(column("ticket_number"), QStringList{"AAA005,AAA006,AAA007"});
    EXPECT_EQ(outboxNumbers(), (QStringList{"AAA005", "AAA006", "AAA007"}));

    // A merge prints the ticket of the unit it added, and only that one.
    before = CupsSandbox::jobIds();
    w.addNewRow_replishProduct_listMode(product(kLamp, "UsedGood", 1), nullptr, "Bulk");
    EXPECT_EQ(column("quantity"), QStringList{"4"});
    EXPECT_EQ(printedSince(before).size(), 1);
    EXPECT_EQ(column("ticket_number"), QStringList{"AAA005,AAA006,AAA007,AAA008"});
    EXPECT_TRUE(modal.opened().empty());
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(MainScreenTickets, MoreThanAThousandTicketsAreAskedForBeforeAnyNumberIsDrawn) {
    REQUIRE_CUPS_HERE();
    // The printer refuses every job: past the question nothing could come
    // out of it; what counts is that nothing was made before it.
    store({{"TKPrinter", "Orvanta_Refusing"}});
    OVScanListController& w = openToPrint("MANY", "1001");
    alerts.answer(kAlertSecondButton);  // NO
    w.cmdPrintTicketClick();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "Print 1001 labels?");
    EXPECT_EQ(alerts.last().buttons, (QStringList{"YES", "NO"}));
    EXPECT_EQ(setting("TKStartAt"), "4");
    EXPECT_TRUE(outboxNumbers().isEmpty());
    EXPECT_EQ(column("ticket_number"), QStringList{""});
}

TEST_F(MainScreenTickets, ARefusedTicketEndsTheRunWithOneMessageAndItsNumberStaysGiven) {
    REQUIRE_CUPS_HERE();
    store({{"TKPrinter", "Orvanta_Refusing"}});
    OVScanListController& w = openToPrint("REFUSED", "3");
    const QList<int> before = CupsSandbox::jobIds();
    w.cmdPrintTicketClick();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(alerts.last().message.startsWith(QStringLiteral("The printer did not accept the job: ")))
        << alerts.last().message.toStdString();
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_TRUE(printedSince(before).isEmpty());
    // The first number was stored before its label was sent; no other was drawn.
    EXPECT_EQ(setting("TKStartAt"), "5");
    EXPECT_EQ(column("ticket_number"), QStringList{"AAA005"});
    EXPECT_EQ(outboxNumbers(), QStringList{"AAA005"});
    EXPECT_FALSE(context()->hasChanges());
}

TEST_F(MainScreenTickets, AFailedSaveIsShownAndNoLabelPrintsBeforeItsNumberIsStored) {
    REQUIRE_CUPS_HERE();
    OVScanListController& w = openToPrint("UNSAVED", "2");
    app.persistentStoreCoordinator()->failNextSaves(1, StoreError::kSaveFailed);
    const QList<int> before = CupsSandbox::jobIds();
    w.cmdPrintTicketClick();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_TRUE(printedSince(before).isEmpty());
    // The number drawn stays given; the run ended with it.
    EXPECT_EQ(setting("TKStartAt"), "5");
    EXPECT_TRUE(outboxNumbers().isEmpty());
}

TEST_F(MainScreenTickets, PrintTicketWithoutARowOrShelfSaysSoAndPrintsNothing) {
    REQUIRE_CUPS_HERE();
    addRow(1, {{"mSKU", "NO-SHELF"}, {"productID", kLamp}, {"quantity", "1"}});
    saveStore();
    OVScanListController& w = openWithPrinter();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QList<int> before = CupsSandbox::jobIds();
    w.findChild<ScanListTable*>("theTable")->clearSelection();
    w.cmdPrintTicketClick();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "Select an ASIN you want to print.");
    EXPECT_EQ(alerts.last().windowTitle, "Invalid");

    // Advanced mode without a shelf location.
    store({{"MF_UseMFTicket", "1"}});
    w.controlPrintTicketStatus();
    ASSERT_EQ(w.findChild<QComboBox*>("cboShelfLocation")->count(), 0);
    selectRow(w, 0);
    w.cmdPrintTicketClick();
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_EQ(alerts.last().message, "Please select a shelf location to create MF ticket");
    EXPECT_EQ(alerts.last().windowTitle, "Invalid");
    EXPECT_EQ(w.focusWidget(), w.findChild<QComboBox*>("cboShelfLocation"));

    // Simple mode without a prefix.
    store({{"MF_UseMFTicket", "0"}, {"TKPrefix", ""}});
    w.cmdPrintTicketClick();
    ASSERT_EQ(alerts.count(), 3u);
    EXPECT_EQ(alerts.last().message, "Please enter ticket prefix in Setting->Tickets->Simple");
    EXPECT_EQ(w.focusWidget(), w.findChild<QComboBox*>("cboShelfLocation"));
    EXPECT_TRUE(printedSince(before).isEmpty());
    EXPECT_TRUE(modal.opened().empty());
    EXPECT_EQ(column("ticket_number"), QStringList{""});
}

TEST_F(MainScreenTickets, TheShelfShownStaysChosenWhenTheLocalShelvesAreLoadedAnew) {
    REQUIRE_CUPS_HERE();
    addRow(1, {{"mSKU", "SHELVED"}, {"productID", kLamp}, {"quantity", "3"}});
    saveStore();
    auto shelf = std::make_unique<ShelfLocation>();
    shelf->setId(QStringLiteral("SHELF-A1"));
    shelf->setCode(QStringLiteral("A1"));
    shelf->setName(QStringLiteral("Aisle one"));
    shelf->setMaxcounter(999);
    shelf->setStartat(1);
    shelf->setIsactive(true);
    ASSERT_TRUE(ShelfLocationUtils::Save(shelf.get()));
    store({{"MF_UseMFTicket", "1"}});
    OVScanListController& w = openWithPrinter();
    w.controlPrintTicketStatus();
    auto* shelves = w.findChild<QComboBox*>("cboShelfLocation");
    ASSERT_EQ(shelves->count(), 1);
    ASSERT_EQ(shelves->currentText(), "A1");

    // The ticket settings load the shelves from the server again, and
    // Preferences closes without Save: the selector is not filled again.
    ASSERT_TRUE(ShelfLocationUtils::emptyShelfList());
    ASSERT_TRUE(ShelfLocationUtils::Save(shelf.get()));

    // Print Ticket for the row, one ticket: numbered from the shelf shown.
    modal.then([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("txtQty"))->setText(QStringLiteral("1"));
        dialog.findChild<QPushButton*>(QStringLiteral("cmdPrint"))->click();
    });
    const QList<int> before = CupsSandbox::jobIds();
    selectRow(w, 0);
    w.findChild<QPushButton*>("cmdPrintTicket")->click();
    EXPECT_EQ(alerts.count(), 0u);  // not "Please select a shelf location to create MF ticket"
    EXPECT_EQ(modal.opened(), std::vector<QString>{"AskPrintMF"});
    EXPECT_EQ(printedSince(before), QStringList{"SHELVED"});
    EXPECT_EQ(column("ticket_number"), QStringList{"A1001"});
    QStringList outbox;
    for (Tickets* t : context()->fetchObjects<Tickets>(Tickets::fetchRequest())) {
        outbox << t->ticket_number() + QLatin1Char('@') + t->locationid();
    }
    EXPECT_EQ(outbox, QStringList{"A1001@A1"});
    ShelfLocation* stored = ShelfLocationUtils::getShelfLocationByCode_context(QStringLiteral("A1"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->currentcounter(), 1);
}

TEST_F(MainScreenTickets, TheHistoryWindowIsMadeOnceAndKept) {
    OVScanListController& w = open();
    EXPECT_EQ(w.ticketLabelHistory(), nullptr);
    auto* command = w.findChild<QAction*>(MainScreenCommands::TicketLabelHistory);
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->isEnabled());
    EXPECT_TRUE(w.findChild<QPushButton*>("cmdPrintTicket")->isEnabled());
    command->trigger();
    TicketLabelHistory* first = w.ticketLabelHistory();
    ASSERT_NE(first, nullptr);
    w.cmdShowTicketLabelHistoryClick();
    EXPECT_EQ(w.ticketLabelHistory(), first);
    EXPECT_EQ(modal.opened(), (std::vector<QString>{"TicketLabelHistory", "TicketLabelHistory"}));
}

}  // namespace
