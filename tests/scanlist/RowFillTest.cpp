// A priced product becoming a row of the scan list: the merge rules, every
// field of a new row, the SKU counter and the 40-character cut, the rows
// of existing listings, and the UPC-to-ASIN pairs recorded before a list is sent.
#include "app/store/PersistentStore.h"
#include "RowsTestSupport.h"

#include "app/store/StoreTableModel.h"
#include "mftickets/PrintTicketUtils.h"
#include "scanlist/ScanRowTickets.h"
#include "scanlist/ScanListTable.h"
#include "support/NoCountTexts.h"

#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>

namespace {

const char* const kBook = "0306406152";
const char* const kTelevision = "B0SBX00001";

ReplishmentProduct listing(const QString& sku, const QString& condition, const QString& channel,
                           qint64 replishQty = 0) {
    ReplishmentProduct p;
    p.sku = sku;
    p.asin = QString::fromLatin1(kTelevision);
    p.condition = condition;
    p.fulfillmentby = channel;
    p.isfba = channel == QLatin1String("Amazon");
    p.fnsku = p.isfba ? QStringLiteral("X00FNSKU01") : QString();
    p.note = QStringLiteral("note of ") + sku;
    p.replishQty = replishQty;
    return p;
}

}  // namespace

// ---------------------------------------------------------------- merging

TEST_F(RowsTest, AddToExistingSKUMergesTheSameASINAndCondition) {
    store({{"addexistingsku", "1"}, {"skuNumber", "7"}});
    OVScanListController& w = open();
    w.addNewRow_replishProduct_listMode(product(kTelevision, "UsedGood", 3), nullptr, "Bulk");
    ASSERT_EQ(w.productsToList().size(), 1);
    EXPECT_EQ(setting("skuNumber"), "8");

    w.findChild<QLineEdit*>("barCodeTextField")->setText("B0SBX00001");
    w.addNewRow_replishProduct_listMode(product(kTelevision, "UsedGood", 2), nullptr, "Bulk");
    EXPECT_EQ(column("quantity"), QStringList{"5"});
    // The counter does not move, the field is emptied, the merged row is saved and selected.
    EXPECT_EQ(setting("skuNumber"), "8");
    EXPECT_TRUE(w.findChild<QLineEdit*>("barCodeTextField")->text().isEmpty());
    EXPECT_FALSE(context()->hasChanges());
    ASSERT_EQ(w.findChild<ScanListTable*>("theTable")->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(w.findChild<ScanListTable*>("theTable")->selectionModel()->selectedRows().first().row(), 0);
    EXPECT_EQ(beeps(), 2);
    const std::vector<std::chrono::milliseconds> sleeps = clock.sleeps();
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), std::chrono::milliseconds(1000)), 2);

    // Another condition of the same product is a row of its own.
    w.addNewRow_replishProduct_listMode(product(kTelevision, "UsedVeryGood", 1), nullptr, "Bulk");
    EXPECT_EQ(column("conditionMessage"), (QStringList{"UsedGood", "UsedVeryGood"}));
    // So is a product without condition: rows without one never match.
    w.addNewRow_replishProduct_listMode(product(kTelevision, "", 1), nullptr, "Bulk");
    w.addNewRow_replishProduct_listMode(product(kTelevision, "", 1), nullptr, "Bulk");
    EXPECT_EQ(w.productsToList().size(), 4);
    EXPECT_TRUE(alerts.shown().empty());
}

// A merge reads the row's own quantity as a count: one that is no count, or
// a sum above the largest count, takes nothing and says why; the row keeps
// what it holds, never its leading digits plus the scan, nor a held sum.
TEST_F(RowsTest, AMergeIntoARowWhoseQuantityIsNoCountTakesNothing) {
    // The row's quantity held, and the row's quantity after the merge when
    // it takes the scan.
    const auto cases =
        nocount::cases(CountText::kLargestCount, "",
                       {
                           {"2147483646", "The quantity cannot be more than 2147483647", ""},  // plus the scan's 2
                           {" 7 ", "", "9"},
                       });
    store({{"addexistingsku", "1"}});
    OVScanListController& w = open();
    w.addNewRow_replishProduct_listMode(product(kTelevision, "UsedGood", 3), nullptr, "Bulk");
    ASSERT_EQ(w.productsToList().size(), 1);
    ScanListObject* row = w.productsToList().first();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        row->setQuantity(c.text);
        ASSERT_TRUE(context()->save());
        const size_t before = alerts.count();
        const int beeped = beeps();
        w.addNewRow_replishProduct_listMode(product(kTelevision, "UsedGood", 2), nullptr, "Bulk");
        EXPECT_EQ(w.productsToList().size(), 1);
        if (!c.refusal.isEmpty()) {
            ASSERT_EQ(alerts.count(), before + 1);
            EXPECT_EQ(alerts.last().message, c.refusal);
            EXPECT_EQ(alerts.last().windowTitle, "Invalid");
            EXPECT_EQ(row->quantity(), c.text);
            EXPECT_EQ(beeps(), beeped);
        } else {
            EXPECT_EQ(alerts.count(), before);
            EXPECT_EQ(row->quantity(), QLatin1String(c.result));
            EXPECT_EQ(beeps(), beeped + 1);
        }
        EXPECT_FALSE(context()->hasChanges());
    }
}

TEST_F(RowsTest, WithoutAddToExistingSKUEveryScanIsANewRow) {
    for (const char* value : {"0", ""}) {
        SCOPED_TRACE(value);
        store({{"addexistingsku", value}});
        OVScanListController& w = open();
        const int before = int(w.productsToList().size());
        w.addNewRow_replishProduct_listMode(product(kTelevision, "New", 2), nullptr, "Bulk");
        w.addNewRow_replishProduct_listMode(product(kTelevision, "New", 2), nullptr, "Bulk");
        EXPECT_EQ(int(w.productsToList().size()), before + 2);
    }
    EXPECT_EQ(column("quantity"), (QStringList{"2", "2", "2", "2"}));
    EXPECT_EQ(column("rowno"), (QStringList{"1", "2", "3", "4"}));
}

TEST_F(RowsTest, AReplenishmentOfASKUInTheListMergesWhateverAddToExistingSKUSays) {
    store({{"addexistingsku", "0"}});
    OVScanListController& w = open();
    ReplishmentProduct existing = listing("SBX-TV-32-MF", "New", "Merchant");
    w.addNewRow_replishProduct_listMode(product(kTelevision, "New", 3), &existing, "Bulk");
    ASSERT_EQ(column("mSKU"), QStringList{"SBX-TV-32-MF"});

    w.findChild<QLineEdit*>("barCodeTextField")->setText("typed meanwhile");
    w.addNewRow_replishProduct_listMode(product(kTelevision, "New", 2), &existing, "Bulk");
    EXPECT_EQ(column("quantity"), QStringList{"5"});
    // A replenishment merge leaves the barcode field alone.
    EXPECT_EQ(w.findChild<QLineEdit*>("barCodeTextField")->text(), "typed meanwhile");
    EXPECT_FALSE(context()->hasChanges());

    // Another SKU of the same product is another row.
    ReplishmentProduct other = listing("SBX-TV-32-FBA", "New", "Amazon");
    w.addNewRow_replishProduct_listMode(product(kTelevision, "New", 1), &other, "Bulk");
    EXPECT_EQ(column("mSKU"), (QStringList{"SBX-TV-32-MF", "SBX-TV-32-FBA"}));
}

// ---------------------------------------------------------------- a new row

TEST_F(RowsTest, ANewScannedRowTakesEveryField) {
    store({{"SKUPattern", "[PREFIX]-[SEQUENCE:3]-[CONDITION]-[SALESRANK]"},
           {"skuPrefix", "SB"},
           {"skuNumber", "41"},
           {"ListPrice", "24.99"},
           {"taxCode", "A_GEN_TAX"},
           {"supplier", "Acme"},
           {"CountryOfOrigin", "DE"},
           {"marketplaceIndex", "AMAZON.COM"}});
    for (int i = 1; i <= 7; ++i) addRow(quint32(i), {{"mSKU", qPrintable(QStringLiteral("OLD-%1").arg(i))}});
    saveStore();
    OVScanListController& w = open();
    w.findChild<QCheckBox*>("chkDatePurchase")->setChecked(true);
    w.findChild<QDateEdit*>("dtDatePurchased")->setDate(QDate(2026, 2, 3));
    w.findChild<QCheckBox*>("chkExpiry")->setChecked(false);

    auto p = product(kBook, "UsedGood", 2);
    p->searchID = "9780306406157";
    p->publisher = "Birdhouse Press";
    p->fbafee = 3.25f;
    p->mffee = 1.5f;
    p->feepreviewPercent = 15;
    p->markup = 1;
    p->minprice = 0;
    p->maxprice = 12.5f;
    p->price = 11.0f;  // within the maximum with the markup: no price window
    w.findChild<QLineEdit*>("barCodeTextField")->setText("9780306406157");
    w.addNewRow_replishProduct_listMode(p, nullptr, "Bulk");

    ASSERT_EQ(w.productsToList().size(), 8);
    ScanListObject* row = w.productsToList().last();
    EXPECT_EQ(row->rowno(), 8u);
    EXPECT_EQ(row->yourid(), "9780306406157");
    EXPECT_TRUE(row->fnsku().isNull());
    EXPECT_EQ(row->fee(), "3.25");
    EXPECT_EQ(row->markup(), "1.00");
    // The profit is worked out again before the fill: 11 + 1 - 4.5 - 3.25.
    EXPECT_EQ(row->profit(), "4.25");
    EXPECT_EQ(row->mffee(), "1.50");
    EXPECT_EQ(row->fbafee(), "3.25");
    EXPECT_EQ(row->feepreview(), "15.00");
    EXPECT_EQ(row->listmode(), "Bulk");
    EXPECT_EQ(row->title(), "Title of 0306406152");
    EXPECT_EQ(row->rank(), "1234");
    EXPECT_EQ(row->productID(), kBook);
    EXPECT_EQ(row->productType(), "1");
    EXPECT_EQ(row->productTypeMessage(), "ASIN");
    EXPECT_EQ(row->pricePerUnit(), "4.50");
    EXPECT_EQ(row->priceTotal(), "11.00");
    EXPECT_FALSE(row->isdiscard());
    EXPECT_FALSE(row->isreplist());
    EXPECT_TRUE(row->isAllowEdit());
    EXPECT_EQ(row->listprice(), "24.99");
    EXPECT_EQ(row->mSKU(), "SB-041-G-1234");
    EXPECT_TRUE(row->ticket_number().isEmpty());
    EXPECT_EQ(row->quantity(), "2");
    EXPECT_EQ(row->note(), "");
    EXPECT_EQ(row->fulFillBy(), "");
    EXPECT_EQ(row->condition(), "3");
    EXPECT_EQ(row->conditionMessage(), "UsedGood");
    EXPECT_EQ(row->min(), "");
    EXPECT_EQ(row->max(), "12.50");
    EXPECT_EQ(row->taxCode(), "A_GEN_TAX");
    EXPECT_EQ(row->supplier(), "Acme");
    EXPECT_EQ(row->datepurchased(), "02/03/2026");
    EXPECT_EQ(row->expdate(), "");
    EXPECT_EQ(row->publisher(), "Birdhouse Press");
    EXPECT_FLOAT_EQ(row->weight(), 1.2f);
    EXPECT_EQ(row->countryoforigin(), "DE");
    EXPECT_EQ(setting("skuNumber"), "42");
    // Saved, selected as the last row, the field emptied, no message.
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_EQ(w.findChild<ScanListTable*>("theTable")->selectionModel()->selectedRows().first().row(), 7);
    EXPECT_TRUE(w.findChild<QLineEdit*>("barCodeTextField")->text().isEmpty());
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_EQ(beeps(), 1);
}

TEST_F(RowsTest, DatesFollowTheMarketplacesFormatAndAProductWithoutConditionLeavesItEmpty) {
    store({{"marketplaceIndex", "AMAZON.CO.UK"}});
    OVScanListController& w = open();
    w.findChild<QCheckBox*>("chkDatePurchase")->setChecked(true);
    w.findChild<QDateEdit*>("dtDatePurchased")->setDate(QDate(2026, 2, 3));
    w.findChild<QCheckBox*>("chkExpiry")->setChecked(true);
    w.findChild<QDateEdit*>("dtExpiryDate")->setDate(QDate(2027, 12, 31));
    auto p = product(kTelevision, "", 1);
    p->minprice = 5;
    p->maxprice = 30;
    w.addNewRow_replishProduct_listMode(p, nullptr, "Detailed");
    ScanListObject* row = w.productsToList().first();
    EXPECT_EQ(row->datepurchased(), "03/02/2026");
    EXPECT_EQ(row->expdate(), "31/12/2027");
    EXPECT_TRUE(row->condition().isNull());
    EXPECT_EQ(row->conditionMessage(), "");
    EXPECT_EQ(row->min(), "5.00");
    EXPECT_EQ(row->max(), "30.00");
    EXPECT_EQ(row->listmode(), "Detailed");
    EXPECT_EQ(row->taxCode(), "");
    EXPECT_TRUE(modal.opened().empty());

    // A price outside the product's bounds opens the price window; cancelling it does not stop the row.
    auto outside = product(kTelevision, "New", 1);
    outside->minprice = 25;
    outside->maxprice = 30;
    w.addNewRow_replishProduct_listMode(outside, nullptr, "Bulk");
    EXPECT_EQ(modal.opened().size(), 1u);
    EXPECT_EQ(w.productsToList().size(), 2);
    EXPECT_EQ(w.productsToList().last()->priceTotal(), "19.99");
}

TEST_F(RowsTest, TheSKUCounterStartsAtOneAndMovesOncePerNewScannedRow) {
    struct Case {
        const char* stored;  // nullptr: missing
        const char* after;
    };
    for (const Case& c : {Case{nullptr, "2"}, Case{"0", "2"}, Case{"-4", "2"}, Case{"abc", "2"}, Case{"9", "10"}}) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        if (c.stored) store({{"skuNumber", c.stored}});
        else settings().remove("skuNumber");
        store({{"SKUPattern", "T-[SEQUENCE:2]"}});
        OVScanListController& w = open();
        // The counter is in the settings file on disk by the time the row is
        // saved: a crash after the save never brings back a used number. The
        // file's bytes are read, not a QSettings object, which would share
        // the program's unwritten changes.
        QByteArray fileAtSave;
        const QMetaObject::Connection watch = QObject::connect(context(), &StoreContext::didSave, [&] {
            QFile file(settings().fileName());
            if (file.open(QIODevice::ReadOnly)) fileAtSave = file.readAll();
        });
        w.addNewRow_replishProduct_listMode(product(kTelevision, "New", 1), nullptr, "Bulk");
        QObject::disconnect(watch);
        EXPECT_EQ(setting("skuNumber"), c.after);
        EXPECT_TRUE(fileAtSave.split('\n').contains("skuNumber=" + QByteArray(c.after))) << fileAtSave.toStdString();
    }
    EXPECT_EQ(column("mSKU"), (QStringList{"T-01", "T-01", "T-01", "T-01", "T-09"}));

    // The counter moves also when the pattern does not use it, and never for a replenishment row.
    store({{"SKUPattern", "FIXED"}, {"skuNumber", "5"}});
    OVScanListController& w = open();
    w.addNewRow_replishProduct_listMode(product(kTelevision, "New", 1), nullptr, "Bulk");
    EXPECT_EQ(setting("skuNumber"), "6");
    ReplishmentProduct existing = listing("SBX-TV-32-MF", "New", "Merchant");
    w.addNewRow_replishProduct_listMode(product(kTelevision, "New", 1), &existing, "Bulk");
    EXPECT_EQ(setting("skuNumber"), "6");
}

TEST_F(RowsTest, ASKUOverFortyCharactersIsCutWithOneWarning) {
    const QString pattern41 = QString(41, QLatin1Char('A'));
    const QString pattern40 = QString(40, QLatin1Char('B'));
    store({{"SKUPattern", qPrintable(pattern41)}});
    OVScanListController& w = open();
    w.addNewRow_replishProduct_listMode(product(kTelevision, "New", 1), nullptr, "Bulk");
    ASSERT_EQ(w.productsToList().size(), 1);
    EXPECT_EQ(w.productsToList().first()->mSKU(), QString(40, QLatin1Char('A')));
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, "SKU Limit Warning");
    EXPECT_EQ(alerts.last().message,
              "Warning: the SKU number exceeds the limit of 40 characters. System will cut off these characters.");
    EXPECT_FALSE(context()->hasChanges());

    // Exactly 40 is left alone.
    store({{"SKUPattern", qPrintable(pattern40)}});
    w.addNewRow_replishProduct_listMode(product(kTelevision, "New", 1), nullptr, "Bulk");
    EXPECT_EQ(w.productsToList().last()->mSKU(), pattern40);
    EXPECT_EQ(alerts.count(), 1u);
}

TEST_F(RowsTest, AReplenishmentRowCarriesTheExistingListing) {
    store({{"marketplaceIndex", "AMAZON.DE"}, {"skuNumber", "3"}});
    OVScanListController& w = open();
    auto p = product(kTelevision, "New", 4);
    p->productType = "4";
    p->productTypeMessage = "EAN";
    p->conditionNote = "scanned note";

    struct Case {
        ReplishmentProduct listing;
        const char* quantity;
        const char* fulFillBy;
        const char* conditionMessage;
        const char* condition;
    };
    const Case cases[] = {
        {listing("SBX-A", "UsedGood", "Amazon", 7), "7", "AMAZON_EU", "UsedGood", "3"},
        {listing("SBX-B", "UsedVeryGood", "Merchant", 0), "4", "DEFAULT", "UsedVeryGood", "2"},
        // A condition the screen's list does not have leaves the row without one.
        {listing("SBX-C", "CollectibleGood", "Merchant", 1), "1", "DEFAULT", "", nullptr},
    };
    for (const Case& c : cases) {
        w.addNewRow_replishProduct_listMode(p, &c.listing, "Bulk");
        ScanListObject* row = w.findRowBySKU(c.listing.sku);
        ASSERT_NE(row, nullptr) << c.listing.sku.toStdString();
        SCOPED_TRACE(c.listing.sku.toStdString());
        EXPECT_TRUE(row->isreplist());
        EXPECT_FALSE(row->isAllowEdit());
        EXPECT_EQ(row->fnsku(), c.listing.fnsku);
        EXPECT_EQ(row->quantity(), c.quantity);
        EXPECT_EQ(row->fulFillBy(), c.fulFillBy);
        EXPECT_EQ(row->conditionMessage(), c.conditionMessage);
        if (c.condition) EXPECT_EQ(row->condition(), c.condition);
        else EXPECT_TRUE(row->condition().isNull());
        EXPECT_EQ(row->note(), c.listing.note);
        EXPECT_EQ(row->productType(), "1");
        EXPECT_EQ(row->productTypeMessage(), "ASIN");
        EXPECT_TRUE(row->ticket_number().isNull());
    }
    EXPECT_EQ(setting("skuNumber"), "3");
    EXPECT_EQ(column("rowno"), (QStringList{"1", "2", "3"}));
}

// A counter the settings file cannot hold would let the next start issue
// the new row's number again: the scan is refused with a message, no row is
// stored or left for a later save, and no beep says one was added.
TEST_F(RowsTest, AScanWhoseSKUCounterCannotBeWrittenAddsNoRow) {
    store({{"SKUPattern", "T-[SEQUENCE:2]"}, {"skuNumber", "7"}});
    OVScanListController& w = open();
    const QString path = settings().fileName();
    ASSERT_TRUE(settings().sync());
    // A folder takes the file's place: no write reaches it.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    const size_t before = alerts.count();
    w.addNewRow_replishProduct_listMode(product(kTelevision, "New", 1), nullptr, "Bulk");
    ASSERT_EQ(alerts.count(), before + 1);
    EXPECT_TRUE(alerts.last().message.contains(
        "The SKU counter could not be saved to the settings file, so the item was not added."))
        << alerts.last().message.toStdString();
    EXPECT_EQ(beeps(), 0);
    EXPECT_TRUE(w.productsToList().isEmpty());
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_EQ(context()->count(ScanListObject::fetchRequest()), 0);

    // Once the file can be written, the next scan takes a number past the one refused.
    ASSERT_TRUE(QDir(path).removeRecursively());
    w.addNewRow_replishProduct_listMode(product(kTelevision, "New", 1), nullptr, "Bulk");
    ASSERT_EQ(w.productsToList().size(), 1);
    EXPECT_EQ(beeps(), 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("skuNumber=" + setting("skuNumber").toUtf8()));
}

TEST_F(RowsTest, ANewRowWhoseSaveFailsIsReportedWithoutTheBeep) {
    OVScanListController& w = open();
    app.persistentStoreCoordinator()->failNextSaves(1, StoreError::kSaveFailed);
    const size_t before = alerts.count();
    w.addNewRow_replishProduct_listMode(product(kTelevision, "New", 1), nullptr, "Bulk");
    ASSERT_EQ(alerts.count(), before + 1);
    EXPECT_EQ(alerts.last().message, "An error occurred while saving.");
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_EQ(beeps(), 0);
    // The row left the list: no later save stores it.
    EXPECT_TRUE(w.productsToList().isEmpty());
    EXPECT_FALSE(context()->hasChanges());

    // Once saving works again, a new row beeps as ever.
    w.addNewRow_replishProduct_listMode(product(kTelevision, "UsedGood", 1), nullptr, "Bulk");
    EXPECT_EQ(alerts.count(), before + 1);
    EXPECT_EQ(beeps(), 1);
}

// ---------------------------------------------------------------- tickets

// A SKU over the limit keeps its ticket number whole: the other parts lose
// characters from the end, so each row's SKU stays its own, and the row's
// ticket record names the SKU the row holds.
TEST_F(RowsTest, ASKUCutToTheLimitKeepsItsTicketNumber) {
    store({{"hasTicketNumber", "1"}, {"TKIsPrintTicketLabel", "1"}, {"TKPrefix", "AAA"}, {"TKStartAt", "1"},
           {"skuNumber", "12"},
           {"SKUPattern", "[TEXT:ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJ]-[SEQUENCE:2]-[TICKETNUMBER]"}});
    settings().remove("MF_SequenceLenght");
    OVScanListController& w = open();
    w.addNewRow_replishProduct_listMode(product(kTelevision, "New", 1), nullptr, "Bulk");
    w.addNewRow_replishProduct_listMode(product(kTelevision, "New", 1), nullptr, "Bulk");
    EXPECT_EQ(column("ticket_number"), (QStringList{"AAA2", "AAA3"}));
    EXPECT_EQ(column("mSKU"), (QStringList{"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJAAA2",
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJAAA3"}));
    const QList<Tickets*> outbox = context()->fetchObjects<Tickets>(Tickets::fetchRequest().sortedBy("ticket_number"));
    ASSERT_EQ(outbox.size(), 2);
    EXPECT_EQ(outbox[1]->sku(), "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJAAA3");
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_EQ(alerts.last().windowTitle, "SKU Limit Warning");
}

TEST_F(RowsTest, ANewRowWithTheTicketNumberInItsSKUTakesTheNextNumber) {
    // Simple mode with the seeded prefix and counter; the width is missing (1 digit).
    store({{"hasTicketNumber", "1"}, {"TKIsPrintTicketLabel", "1"}, {"TKPrefix", "AAA"}, {"TKStartAt", "1"},
           {"skuNumber", "12"}, {"SKUPattern", "S-[SEQUENCE:2]-[TICKETNUMBER]"}});
    settings().remove("MF_SequenceLenght");
    OVScanListController& w = open();
    w.addNewRow_replishProduct_listMode(product(kTelevision, "New", 1), nullptr, "Bulk");
    w.addNewRow_replishProduct_listMode(product(kTelevision, "New", 1), nullptr, "Bulk");
    EXPECT_EQ(column("ticket_number"), (QStringList{"AAA2", "AAA3"}));
    EXPECT_EQ(column("mSKU"), (QStringList{"S-12-AAA2", "S-13-AAA3"}));
    EXPECT_EQ(setting("TKStartAt"), "3");
    // Each row's ticket waits in the outbox for the upload, with the prefix as its location.
    const QList<Tickets*> outbox = context()->fetchObjects<Tickets>(Tickets::fetchRequest().sortedBy("ticket_number"));
    ASSERT_EQ(outbox.size(), 2);
    EXPECT_EQ(outbox[0]->ticket_number(), "AAA2");
    EXPECT_EQ(outbox[0]->sku(), "S-12-AAA2");
    EXPECT_EQ(outbox[0]->locationid(), "AAA");
    EXPECT_EQ(outbox[0]->asin(), kTelevision);
    EXPECT_EQ(outbox[0]->condition(), "New");
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_EQ(beeps(), 2);
    EXPECT_EQ(alerts.count(), 0u);

    // A replenishment row keeps its listing's SKU and takes no ticket.
    ReplishmentProduct existing = listing("SBX-TV-32-MF", "New", "Merchant");
    w.addNewRow_replishProduct_listMode(product(kTelevision, "New", 1), &existing, "Bulk");
    EXPECT_EQ(column("ticket_number").last(), "");
    EXPECT_EQ(context()->count(Tickets::fetchRequest()), 2);
    EXPECT_EQ(setting("TKStartAt"), "3");
}

TEST_F(RowsTest, ReplenishmentRowsPrintTheirFNSKULabelsInFBAModeWhenSoConfigured) {
    store({{"UseFBAMode", "1"}, {"Replenishment", "1"}, {"ReplenishmentPrintFNSKU", "1"},
           {"FNSKULabel", "30 Up Labels"}, {"LablePrinter", "Zebra"}});
    OVScanListController& w = openWithPrinter();
    ReplishmentProduct fba = listing("SBX-TV-32-FBA", "New", "Amazon", 3);
    w.addNewRow_replishProduct_listMode(product(kTelevision, "New", 3), &fba, "Bulk");
    ASSERT_EQ(printer->jobs.size(), 1u);
    EXPECT_EQ(printer->jobs[0].kind, "FNSKU");
    EXPECT_FALSE(printer->jobs[0].preview);
    EXPECT_EQ(printer->jobs[0].labelSize, "30 Up Labels");
    EXPECT_EQ(printer->jobs[0].printer, "Zebra");
    const BarcodeData expected =
        BarcodeData::InitWithData_productname_ProductCondition_warehouse("X00FNSKU01", "Title of B0SBX00001", "New", "");
    EXPECT_EQ(printer->jobs[0].label, expected);
    EXPECT_EQ(printer->jobs[0].count, 3);
    // A merge prints the units just added.
    w.addNewRow_replishProduct_listMode(product(kTelevision, "New", 2), &fba, "Bulk");
    ASSERT_EQ(printer->jobs.size(), 2u);
    EXPECT_EQ(printer->jobs[1].count, 2);

    // A row without an FNSKU, or a scanned row, prints nothing.
    ReplishmentProduct mf = listing("SBX-TV-32-MF", "New", "Merchant");
    w.addNewRow_replishProduct_listMode(product(kTelevision, "New", 1), &mf, "Bulk");
    w.addNewRow_replishProduct_listMode(product(kTelevision, "New", 1), nullptr, "Bulk");
    EXPECT_EQ(printer->jobs.size(), 2u);
}

TEST_F(RowsTest, NoAutomaticFNSKULabelsOutsideFBAModeOrWithTheSwitchesOff) {
    struct Case {
        const char* fbaMode;
        const char* replenishment;
        const char* printFNSKU;
    };
    for (const Case& c : {Case{"0", "1", "1"}, Case{"1", "0", "1"}, Case{"1", "1", "0"}}) {
        store({{"UseFBAMode", c.fbaMode}, {"Replenishment", c.replenishment}, {"ReplenishmentPrintFNSKU", c.printFNSKU},
               {"FNSKULabel", "30 Up Labels"}, {"LablePrinter", "Zebra"}});
        OVScanListController& w = openWithPrinter();
        ReplishmentProduct fba = listing("SBX-TV-32-FBA", "New", "Amazon", 3);
        w.addNewRow_replishProduct_listMode(product(kTelevision, "New", 3), &fba, "Bulk");
        EXPECT_TRUE(printer->jobs.empty());
    }
}

// ---------------------------------------------------------------- finding rows and conditions

TEST_F(RowsTest, RowsAndConditionsAreFoundByExactValues) {
    addRow(1, {{"mSKU", "A-1"}, {"productID", kTelevision}, {"conditionMessage", "UsedGood"}});
    addRow(2, {{"mSKU", "A-2"}, {"productID", kTelevision}, {"conditionMessage", "New"}});
    addRow(3, {{"mSKU", "A-3"}, {"productID", kTelevision}, {"conditionMessage", "New"}});
    saveStore();
    OVScanListController& w = openShown();
    EXPECT_EQ(w.findRowBySKU("A-2")->mSKU(), "A-2");
    EXPECT_EQ(w.findRowBySKU("a-2"), nullptr);
    EXPECT_EQ(w.findRowBySKU("A-9"), nullptr);

    // The first in the shown order, scrolled to and selected.
    ScanListObject* found = w.findRow_conditioon(kTelevision, "New");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->mSKU(), "A-2");
    ASSERT_EQ(w.findChild<ScanListTable*>("theTable")->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(w.findChild<ScanListTable*>("theTable")->selectionModel()->selectedRows().first().row(), 1);
    EXPECT_EQ(w.findRow_conditioon(kTelevision, "new"), nullptr);
    EXPECT_EQ(w.findRow_conditioon(kBook, "New"), nullptr);
    EXPECT_EQ(w.findRow_conditioon(kTelevision, ""), nullptr);

    ASSERT_NE(w.findConditionByText("UsedGood"), nullptr);
    EXPECT_EQ(w.findConditionByText("UsedGood")->message(), "UsedGood");
    EXPECT_EQ(w.findConditionByText("usedgood"), nullptr);
    EXPECT_EQ(w.findConditionByText(""), nullptr);
}

// ---------------------------------------------------------------- UPC-to-ASIN pairs

TEST_F(RowsTest, MappingPairsAreRecordedForScannedCodesThatAreNotTheASIN) {
    auto* known = context()->insertNewObject<Mapping>();
    known->setUpc("0885909950805");
    known->setAsin("B0OLDASIN1");
    struct Row {
        const char* yourid;
        const char* productID;
        const char* productType;
    };
    const Row rows[] = {
        {"9780306406157", "0306406152", "1"},  // a book's ISBN-13 and its ISBN-10 ASIN: no pair
        {"9780306406157", "B0BOOKKIND", "1"},  // the same code with an ASIN of another form: a pair
        {"0885909950805", "B0SBX00001", "1"},  // already known
        {"B0SBX00002", "B0SBX00002", "1"},     // an ASIN scan
        {"4006381333931", "B0SBX00003", "4"},  // not an ASIN row
        {"", "B0SBX00004", "1"},               // no code
        {"2901234567894", "B0SBX00005", "1"},  // a "290" code is converted too; it differs from its ASIN: a pair
        {"0012345678905", "B0SBX00006", "1"},  // a UPC: a pair
        {"0012345678905", "B0SBX00006", "1"},  // the same code again: only one pair
    };
    quint32 n = 0;
    for (const Row& r : rows) {
        addRow(++n, {{"yourid", r.yourid}, {"productID", r.productID}, {"productType", r.productType}});
    }
    addRow(++n, {{"productID", "B0NOCODE"}});  // no code and no type at all
    saveStore();
    OVScanListController& w = open();
    EXPECT_TRUE(w.isMappingExists("0885909950805"));
    EXPECT_FALSE(w.isMappingExists("0012345678905"));

    w.BuildCatalogFromProductTable();
    EXPECT_FALSE(context()->hasChanges());
    QStringList pairs;
    for (Mapping* m : context()->fetchObjects<Mapping>(FetchRequest("Mapping").sortedBy("upc"))) {
        pairs << m->upc() + "=" + m->asin();
    }
    EXPECT_EQ(pairs, (QStringList{"0012345678905=B0SBX00006", "0885909950805=B0OLDASIN1",
                                  "2901234567894=B0SBX00005", "9780306406157=B0BOOKKIND"}));
    EXPECT_TRUE(w.isMappingExists("9780306406157"));

    // A second run adds nothing.
    w.BuildCatalogFromProductTable();
    EXPECT_EQ(context()->count(FetchRequest("Mapping")), 4);
}
