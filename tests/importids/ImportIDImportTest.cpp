// The import of looked-up records into the scan list, over the real store:
// the fields of each row, the SKU counter, restricted records, ticket
// numbers, replenished listings, the row numbers and a failing save.
#include "ImportIDsTestSupport.h"

#include "app/AppDelegate.h"
#include "app/store/PersistentStore.h"
#include "importids/ImportIDImporter.h"
#include "mftickets/MFTicketSettings.h"
#include "mftickets/PrintTicketUtils.h"
#include "platform/DurableSteps.h"
#include "platform/Sound.h"
#include "support/StoreTableAway.h"
#include "support/StoreWritesRefused.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

using namespace importids;

namespace {

// A found record as the lookup leaves it.
OVProductDetails found(const char* sourceid, const char* asin, float price, const char* restriction = nullptr) {
    OVProductDetails r = ImportIDRecords::newRecord(QString::fromLatin1(sourceid));
    r.ASIN = QString::fromLatin1(asin);
    r.isvalid = true;
    r.title = QStringLiteral("Title of %1").arg(r.ASIN);
    r.saleRank = QStringLiteral("1234");
    r.saleRankformated = QStringLiteral("1,234");
    r.weight = QStringLiteral("1.500000");
    r.price = price;
    r.minprice = 5.5f;
    r.maxprice = 30.25f;
    r.fee = 4.0f;
    r.fbafee = 3.0f;
    r.profit = 9.0f;
    if (restriction) r.restriction = QString::fromLatin1(restriction);
    return r;
}

class ImportIDImportTest : public ImportIDsTest {
protected:
    ImportIDImporter::Inputs inputs(const QList<OVProductDetails>& records, int conditionIndex = 1) {
        ImportIDImporter::Inputs in;
        in.records = records;
        in.condition = conditionIndex >= 0 ? conditions.at(size_t(conditionIndex)) : nullptr;
        in.note = QStringLiteral("Good: light wear");
        return in;
    }
    // The stored shelf "A1" of advanced ticket mode, its counter at 5 and nothing on it.
    ShelfLocation* addShelf() {
        auto* shelf = context()->insertNewObject<ShelfLocation>();
        shelf->setId(QStringLiteral("S1"));
        shelf->setCode(QStringLiteral("A1"));
        shelf->setName(QStringLiteral("Aisle one"));
        shelf->setCurrentcounter(5);
        shelf->setStartat(1);
        shelf->setBalance(0);
        shelf->setIsactive(true);
        StoreError error;
        EXPECT_TRUE(context()->save(&error)) << error.description.toStdString();
        return error.isNull() ? shelf : nullptr;
    }
    QList<ScanListObject*> importAndSave(const ImportIDImporter::Inputs& in, bool exclude = true) {
        ImportIDImporter importer(*context());
        const std::optional<QList<ScanListObject*>> rows = importer.insertRows(in, exclude);
        EXPECT_TRUE(rows.has_value());
        StoreError error;
        EXPECT_TRUE(context()->save(&error)) << error.description.toStdString();
        return rows.value_or(QList<ScanListObject*>());
    }
};

TEST_F(ImportIDImportTest, EveryFieldOfARow) {
    store({{"skuNumber", "41"},
           {"pricePerUnit", "$2.50"},
           {"quantity", "3"},
           {"ListPrice", "24.9"},
           {"taxCode", "A_GEN_TAX"},
           {"datepurchased", "03/01/2026"},
           {"expirydate", "12/31/2027"},
           {"CountryOfOrigin", "DE"},
           {"supplier", ""}});
    OVProductDetails record = found("9780306406157", "0306406152", 19.99f);
    record.author = QStringLiteral("A. Author");
    importAndSave(inputs({record}));

    const QList<ScanListObject*> rows = storedRows();
    ASSERT_EQ(rows.size(), 1);
    const ScanListObject* row = rows[0];
    EXPECT_EQ(row->rowno(), 1u);
    EXPECT_EQ(row->title(), "Title of 0306406152");
    EXPECT_EQ(row->rank(), "1234");
    EXPECT_EQ(row->productID(), "0306406152");
    EXPECT_EQ(row->productType(), "1");
    EXPECT_EQ(row->productTypeMessage(), "ASIN");
    EXPECT_FLOAT_EQ(row->weight(), 1.5f);
    EXPECT_EQ(row->yourid(), "9780306406157");
    EXPECT_EQ(row->supplier(), "");
    EXPECT_EQ(row->mSKU(), "IMP-0041");
    EXPECT_EQ(row->pricePerUnit(), "2.50");
    EXPECT_EQ(row->priceTotal(), "19.99");
    EXPECT_EQ(row->condition(), "1");
    EXPECT_EQ(row->conditionMessage(), "UsedGood");
    EXPECT_EQ(row->note(), "Good: light wear");
    EXPECT_EQ(row->min(), "5.50");
    EXPECT_EQ(row->max(), "30.25");
    EXPECT_EQ(row->taxCode(), "A_GEN_TAX");
    EXPECT_EQ(row->quantity(), "3");
    EXPECT_EQ(row->fulFillBy(), "");
    EXPECT_EQ(row->datepurchased(), "03/01/2026");
    EXPECT_EQ(row->expdate(), "12/31/2027");
    EXPECT_EQ(row->listprice(), "24.90");
    EXPECT_EQ(row->countryoforigin(), "DE");
    // Fees are worked out again at listing time; the profit is price less cost, in cents.
    for (const QString& fee : {row->mffee(), row->fbafee(), row->fee(), row->markup(), row->feepreview()}) {
        EXPECT_EQ(fee, "0");
    }
    EXPECT_EQ(row->profit(), "17.49");
    EXPECT_EQ(row->fnsku(), "");
    EXPECT_FALSE(row->isreplist());
    EXPECT_TRUE(row->ticket_number().isEmpty());
}

TEST_F(ImportIDImportTest, TheCounterGivesEachRowTheNextNumberAndEndsAfterTheLast) {
    struct Case {
        const char* stored;  // nullptr: missing
        QStringList skus;
        const char* after;
    };
    const Case cases[] = {
        {"41", {"IMP-0041", "IMP-0042", "IMP-0043"}, "44"},
        {"0", {"IMP-0001", "IMP-0002", "IMP-0003"}, "4"},
        {nullptr, {"IMP-0001", "IMP-0002", "IMP-0003"}, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        for (ScanListObject* row : storedRows()) context()->deleteObject(row);
        if (c.stored) {
            store({{"skuNumber", c.stored}});
        } else {
            Settings::shared().remove(QStringLiteral("skuNumber"));
        }
        importAndSave(inputs({found("a", "B0SBX00001", 10), found("b", "B0SBX00002", 11), found("c", "B0SBX00003", 12)}));
        QStringList skus;
        for (const ScanListObject* row : storedRows()) skus << row->mSKU();
        EXPECT_EQ(skus, c.skus);
        EXPECT_EQ(setting("skuNumber"), QString::fromLatin1(c.after));
    }
}

TEST_F(ImportIDImportTest, RowsFollowTheHighestStoredRowAndLongSKUsAreCut) {
    for (quint32 n : {3u, 12u, 7u}) {
        auto* row = context()->insertNewObject<ScanListObject>();
        row->setRowno(n);
        row->setMSKU(QStringLiteral("OLD-%1").arg(n));
    }
    StoreError error;
    ASSERT_TRUE(context()->save(&error));
    store({{"SKUPattern", "[TEXT:ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLM]-[SEQUENCE:4]"}});
    importAndSave(inputs({found("a", "B0SBX00001", 10), found("b", "B0SBX00002", 11)}));
    const QList<ScanListObject*> rows = storedRows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(ImportIDController::getRowCount(), 5u);
    EXPECT_EQ(rows[3]->rowno(), 13u);
    EXPECT_EQ(rows[4]->rowno(), 14u);
    EXPECT_EQ(rows[3]->mSKU().size(), 40);
    EXPECT_EQ(rows[3]->mSKU(), rows[4]->mSKU()) << "SKUs that differ only after the 40th character";
}

TEST_F(ImportIDImportTest, ReplenishedListingsKeepTheirSKUAndStillMoveTheCounter) {
    store({{"skuNumber", "7"}});
    OVProductDetails withFnsku = found("a", "B0SBX00001", 10);
    withFnsku.replist_sku = QStringLiteral("SBX-TV-32-FBA");
    withFnsku.replist_fnsku = QStringLiteral("X00TV00032");
    OVProductDetails withoutFnsku = found("b", "B0SBX00012", 11);
    withoutFnsku.replist_sku = QStringLiteral("SBX-SPEAKER-BLK");
    importAndSave(inputs({withFnsku, withoutFnsku, found("c", "B0SBX00003", 12)}));
    const QList<ScanListObject*> rows = storedRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->mSKU(), "SBX-TV-32-FBA");
    EXPECT_EQ(rows[0]->fnsku(), "X00TV00032");
    EXPECT_TRUE(rows[0]->isreplist());
    EXPECT_EQ(rows[1]->mSKU(), "SBX-SPEAKER-BLK");
    EXPECT_EQ(rows[1]->fnsku(), "");
    EXPECT_FALSE(rows[1]->isreplist());
    EXPECT_EQ(rows[2]->mSKU(), "IMP-0009") << "each replenished row used a number too";
    EXPECT_EQ(setting("skuNumber"), "10");
}

TEST_F(ImportIDImportTest, ABadPurchaseDateGivesAnEmptyDate) {
    for (const char* bad : {"2026-03-01", "13/45/2026", "soon"}) {
        SCOPED_TRACE(bad);
        for (ScanListObject* row : storedRows()) context()->deleteObject(row);
        store({{"datepurchased", bad}, {"expirydate", ""}});
        importAndSave(inputs({found("a", "B0SBX00001", 10)}));
        ASSERT_EQ(storedRows().size(), 1);
        EXPECT_EQ(storedRows()[0]->datepurchased(), "");
        EXPECT_EQ(storedRows()[0]->expdate(), "");
    }
}

TEST_F(ImportIDImportTest, SimpleTicketModeNumbersEachRowWithThePrefix) {
    store({{"SKUPattern", "[TICKETNUMBER]-[SEQUENCE:3]"},
           {"hasTicketNumber", "1"},
           {"MF_UseMFTicket", "0"},
           {"TKIsPrintTicketLabel", "1"},
           {"TKPrefix", "SHP"},
           {"TKStartAt", "5"},
           {"MF_SequenceLenght", "3"},
           {"skuNumber", "1"}});
    importAndSave(inputs({found("a", "B0SBX00001", 10), found("b", "B0SBX00002", 11)}));
    const QList<ScanListObject*> rows = storedRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->ticket_number(), "SHP006");
    EXPECT_EQ(rows[0]->mSKU(), "SHP006-001");
    EXPECT_EQ(rows[1]->ticket_number(), "SHP007");
    EXPECT_EQ(rows[1]->mSKU(), "SHP007-002");
    EXPECT_EQ(setting("TKStartAt"), "7");
}

TEST_F(ImportIDImportTest, AdvancedTicketModeNumbersEachRowOnTheWindowsShelf) {
    ShelfLocation* shelf = addShelf();
    ASSERT_NE(shelf, nullptr);
    store({{"SKUPattern", "[TICKETNUMBER]"},
           {"hasTicketNumber", "1"},
           {"MF_UseMFTicket", "1"},
           {"MF_SequenceLenght", "3"},
           {"TKPrefix", "SHP"}});
    ImportIDImporter::Inputs in = inputs({found("a", "B0SBX00001", 10), found("b", "B0SBX00002", 11)});
    in.shelf = shelf;
    importAndSave(in);
    const QList<ScanListObject*> rows = storedRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->ticket_number(), "A1006");
    EXPECT_EQ(rows[0]->mSKU(), "A1006");
    EXPECT_EQ(rows[1]->ticket_number(), "A1007");
    EXPECT_EQ(shelf->currentcounter(), 7);
    EXPECT_EQ(setting("TKStartAt"), "") << "the simple counter stays";
}

TEST_F(ImportIDImportTest, TicketNumbersGoToTheOutboxAndAreSavedOnceWithTheRows) {
    ShelfLocation* shelf = addShelf();
    ASSERT_NE(shelf, nullptr);
    store({{"SKUPattern", "[TICKETNUMBER]-[SEQUENCE:3]"},
           {"hasTicketNumber", "1"},
           {"MF_UseMFTicket", "1"},
           {"MF_SequenceLenght", "3"}});
    ImportIDImporter::Inputs in = inputs({found("a", "B0SBX00001", 10), found("b", "B0SBX00002", 11)});
    in.shelf = shelf;
    int saves = 0;
    const QMetaObject::Connection counting =
        QObject::connect(context(), &StoreContext::didSave, [&saves] { ++saves; });
    importAndSave(in);
    QObject::disconnect(counting);
    EXPECT_EQ(saves, 1) << "the rows, the shelf's counters and the outbox records in one save";

    const QList<ScanListObject*> rows = storedRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(shelf->balance(), 2);
    const QList<Tickets*> outbox = context()->fetchObjects<Tickets>(
        Tickets::fetchRequest().sortedBy(QStringLiteral("ticket_number")));
    ASSERT_EQ(outbox.size(), 2) << "each imported row's ticket waits in the outbox for the ticket server";
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(outbox[i]->ticket_number(), rows[i]->ticket_number());
        EXPECT_EQ(outbox[i]->sku(), rows[i]->mSKU());
        EXPECT_EQ(outbox[i]->asin(), rows[i]->productID());
        EXPECT_EQ(outbox[i]->locationid(), QStringLiteral("A1"));
        EXPECT_FALSE(outbox[i]->issynced());
    }
    EXPECT_EQ(rows[0]->mSKU(), QStringLiteral("A1006-001"));

    // Deleting an imported row gives its ticket back to the shelf.
    PrintTicketUtils::deleteTicket_sku(rows[0]->ticket_number(), rows[0]->mSKU());
    EXPECT_EQ(shelf->balance(), 1);
    EXPECT_EQ(context()->count(Tickets::fetchRequest()), 1);
}

TEST_F(ImportIDImportTest, RowsAreNotNumberedFromOneWhenTheStoredNumbersCannotBeRead) {
    auto* stored = context()->insertNewObject<ScanListObject>();
    stored->setRowno(12);
    StoreError error;
    ASSERT_TRUE(context()->save(&error));
    std::optional<QList<ScanListObject*>> rows;
    {
        const StoreTableAway away(QStringLiteral("ScanListObject"));
        ImportIDImporter importer(*context());
        rows = importer.insertRows(inputs({found("a", "B0SBX00001", 10)}), true);
    }
    EXPECT_FALSE(rows.has_value());
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(context()->insertedObjects().isEmpty());
    EXPECT_EQ(setting("skuNumber"), "1");
}

// The window's Import over a lookup in the sandbox: five found products in
// condition UsedGood, two of them restricted.
class ImportIDWindowImportTest : public ImportIDsTest {
protected:
    void lookUpFive(bool tickRestrictions) {
        open(1);
        if (tickRestrictions) control<QCheckBox>("chkShowRestriction")->click();
        add({"0306406152", "006017336X", "B0SBX00001", "B0SBX00007", "1843560283"});
        process();
    }
};

TEST_F(ImportIDWindowImportTest, RestrictedRecordsIncludedExcludedOrNotAskedAbout) {
    struct Case {
        const char* why;
        bool restrictionsTicked;
        std::optional<long long> answer;  // the restriction question's
        int rows;
    };
    const Case cases[] = {
        {"included", true, kAlertFirstButton, 5},
        {"excluded", true, kAlertSecondButton, 3},
        {"not ticked at import: all, without a question", false, std::nullopt, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        for (ScanListObject* row : storedRows()) context()->deleteObject(row);
        StoreError error;
        ASSERT_TRUE(context()->save(&error));
        lookUpFive(true);
        int restricted = 0;
        for (const OVProductDetails& r : window->records()) restricted += r.restriction.isEmpty() ? 0 : 1;
        ASSERT_EQ(restricted, 2);
        if (!c.restrictionsTicked) control<QCheckBox>("chkShowRestriction")->click();
        const size_t before = alerts.count();
        if (c.answer) alerts.answer(*c.answer);
        press("cmdImportThisResult");
        if (c.answer) {
            ASSERT_EQ(alerts.count(), before + 1);
            EXPECT_EQ(alerts.last().message, QStringLiteral("There are restriction products. What would you like to do?"));
            EXPECT_EQ(alerts.last().buttons, (QStringList{"Include Retriction Products", "Exclude Restriction Products"}));
        } else {
            EXPECT_EQ(alerts.count(), before);
        }
        EXPECT_EQ(window->result(), QDialog::Accepted);
        EXPECT_EQ(storedRows().size(), c.rows);
    }
}

// The quantity every imported row takes is the stored one read as a count:
// text that is no count is refused with its reason and nothing is imported,
// the window staying for another try; a count within bounds is taken whole.
TEST_F(ImportIDWindowImportTest, TheStoredQuantityIsReadAsACountOrRefused) {
    lookUpFive(false);
    struct Case {
        const char* stored;
        QString refusal;
    };
    const Case refused[] = {
        {"12abc", QStringLiteral("The quantity must be a whole number")},
        {"2.5", QStringLiteral("The quantity must be a whole number")},
        {"", QStringLiteral("The quantity must be a whole number")},
        {"-3", QStringLiteral("The quantity cannot be below 0")},
        {"9780306406157123456789", QStringLiteral("The quantity cannot be more than 2147483647")},
        {"2147483648", QStringLiteral("The quantity cannot be more than 2147483647")},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.stored);
        store({{"quantity", c.stored}});
        const size_t before = alerts.count();
        press("cmdImportThisResult");
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().message, c.refusal);
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Invalid"));
        EXPECT_EQ(window->result(), 0);
        EXPECT_TRUE(control("cmdImportThisResult")->isEnabled());
        for (StoreObject* object : context()->insertedObjects()) EXPECT_FALSE(object->as<ScanListObject>());
        EXPECT_TRUE(storedRows().isEmpty());
    }
    store({{"quantity", " 7 "}});
    press("cmdImportThisResult");
    EXPECT_EQ(window->result(), QDialog::Accepted);
    const QList<ScanListObject*> rows = storedRows();
    ASSERT_EQ(rows.size(), 5);
    for (const ScanListObject* row : rows) EXPECT_EQ(row->quantity(), QStringLiteral("7"));
}

// A SKU pattern longer than the marketplace takes keeps every row's ticket
// number whole: the other parts are cut, so each row's SKU stays its own, and
// the seller is warned once for the import.
TEST_F(ImportIDWindowImportTest, ASKUCutToTheLimitKeepsItsTicketNumber) {
    struct Case {
        const char* pattern;
        const char* sku;  // "%1": the row's ticket number (six characters)
    };
    const Case cases[] = {
        {"[TEXT:ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLM]-[TICKETNUMBER]", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGH%1"},
        {"[TICKETNUMBER]-[TEXT:ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLM]", "%1-ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFG"},
        {"[TEXT:ABCDEFGHIJKLMNOPQRSTUVWXYZ]-[TICKETNUMBER]-[TEXT:ABCDEFGHIJKLMNOPQRSTUVWXYZ]",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ-%1-ABCDEF"},
        {"[TEXT:ABC]-[TICKETNUMBER]", "ABC-%1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        for (ScanListObject* row : storedRows()) context()->deleteObject(row);
        StoreError error;
        ASSERT_TRUE(context()->save(&error));
        store({{"SKUPattern", c.pattern},
               {"hasTicketNumber", "1"},
               {"MF_UseMFTicket", "0"},
               {"TKIsPrintTicketLabel", "1"},
               {"TKPrefix", "SHP"},
               {"TKStartAt", "5"},
               {"MF_SequenceLenght", "3"}});
        open(1);
        add({"0306406152", "006017336X"});
        process();
        const size_t before = alerts.count();
        press("cmdImportThisResult");
        EXPECT_EQ(window->result(), QDialog::Accepted);
        const QList<ScanListObject*> rows = storedRows();
        ASSERT_EQ(rows.size(), 2);
        EXPECT_NE(rows[0]->ticket_number(), rows[1]->ticket_number());
        for (const ScanListObject* row : rows) {
            ASSERT_EQ(row->ticket_number().size(), 6) << row->ticket_number().toStdString();
            EXPECT_EQ(row->mSKU(), QString::fromLatin1(c.sku).arg(row->ticket_number()));
        }
        const bool cut = QString::fromLatin1(c.sku).size() + 4 == 40;
        ASSERT_EQ(alerts.count(), before + (cut ? 1 : 0));
        if (cut) {
            EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("SKU Limit Warning"));
        }
    }
}

TEST_F(ImportIDWindowImportTest, AllRestrictedAndExcludedStillClosesWithoutRows) {
    open(1);
    control<QCheckBox>("chkShowRestriction")->click();
    add({"B0SBX00001", "B0SBX00018"});
    process();
    store({{"skuNumber", "41"}});
    alerts.answer(kAlertSecondButton);
    press("cmdImportThisResult");
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_TRUE(storedRows().isEmpty());
    EXPECT_EQ(setting("skuNumber"), "41");
}

// The SKU counter reaches the settings file before the rows holding its
// numbers reach the store: a stop between the two leaves a gap in the
// numbers, never a number the next scan gives a second row.
TEST_F(ImportIDWindowImportTest, TheSKUCounterIsWrittenThroughBeforeTheRowsAreStored) {
    lookUpFive(false);
    store({{"skuNumber", "41"}});
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString stepsFile = folder.filePath("steps.txt");
    qputenv("ORV_DURABLE_STEPS_FILE", stepsFile.toLocal8Bit());
    DurableSteps::arm();
    press("cmdImportThisResult");
    DurableSteps::disarm();
    qunsetenv("ORV_DURABLE_STEPS_FILE");
    ASSERT_EQ(storedRows().size(), 5);
    QFile file(stepsFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList steps = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    qsizetype firstSync = -1;
    qsizetype firstSave = -1;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QString kind = steps[i].section(QLatin1Char(' '), 1, 1);
        if (kind == QLatin1String("settings") && firstSync < 0) firstSync = i;
        if (kind == QLatin1String("save") && firstSave < 0) firstSave = i;
    }
    ASSERT_GE(firstSave, 0) << steps.join(QLatin1Char('\n')).toStdString();
    ASSERT_GE(firstSync, 0) << steps.join(QLatin1Char('\n')).toStdString();
    EXPECT_LT(firstSync, firstSave) << steps.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(setting("skuNumber"), "46");
}

TEST_F(ImportIDWindowImportTest, NothingValidSaysSoAndKeepsTheWindow) {
    open(1);
    add({"99999999"});
    process();
    press("cmdImportThisResult");
    ASSERT_GE(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, QStringLiteral("There is no valid product to import."));
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Invalid"));
    EXPECT_EQ(window->result(), 0);
    EXPECT_TRUE(storedRows().isEmpty());
}

// A save SQLite refuses: the error is shown, and the import is taken back
// whole (rows, ticket numbers, the shelf's counters, outbox records), so no
// later save stores any of it. The window and its list stay; the seller's
// next Import stores each row and ticket once.
TEST_F(ImportIDWindowImportTest, ARefusedSaveIsShownTakenBackAndTheNextImportStoresEachRowOnce) {
    auto* shelf = context()->insertNewObject<ShelfLocation>();
    shelf->setId(QStringLiteral("S1"));
    shelf->setCode(QStringLiteral("A1"));
    shelf->setName(QStringLiteral("Aisle one"));
    shelf->setCurrentcounter(5);
    shelf->setStartat(1);
    shelf->setBalance(0);
    shelf->setIsactive(true);
    StoreError error;
    ASSERT_TRUE(context()->save(&error)) << error.description.toStdString();
    store({{"SKUPattern", "[TICKETNUMBER]-[SEQUENCE:3]"},
           {"hasTicketNumber", "1"},
           {"MF_UseMFTicket", "1"},
           {"MF_SequenceLenght", "3"},
           {"skuNumber", "41"}});
    open(1, QStringLiteral("Good: light wear"), shelf);
    add({"0306406152", "006017336X", "B0SBX00001", "B0SBX00007", "1843560283"});
    process();
    const QList<OVProductDetails> records = window->records();
    const auto outbox = [&] {
        return context()->fetchObjects<Tickets>(Tickets::fetchRequest().sortedBy(QStringLiteral("ticket_number")));
    };
    {
        const StoreWritesRefused refused(QStringLiteral("ScanListObject"));
        const size_t before = alerts.count();
        press("cmdImportThisResult");
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
    }
    EXPECT_TRUE(sounds.played().isEmpty()) << "the error takes the place of the sound";
    // The window and its list stay for another try.
    EXPECT_EQ(window->result(), 0);
    EXPECT_EQ(window->records().size(), records.size());
    EXPECT_TRUE(control("cmdImportThisResult")->isEnabled());
    // Nothing of the import waits for a later save (the lookups' usage
    // records are not the import's).
    for (StoreObject* object : context()->insertedObjects() + context()->updatedObjects() + context()->deletedObjects()) {
        EXPECT_FALSE(object->as<ScanListObject>() || object->as<Tickets>() || object->as<ShelfLocation>())
            << object->entity().name().toStdString();
    }
    EXPECT_TRUE(storedRows().isEmpty());
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_EQ(shelf->currentcounter(), 5);
    EXPECT_EQ(shelf->balance(), 0);

    // Imported again: each row and each ticket once.
    press("cmdImportThisResult");
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(sounds.played(), QStringList{QStringLiteral("beep")});
    ASSERT_TRUE(context()->save(&error)) << error.description.toStdString();
    const QList<ScanListObject*> rows = storedRows();
    ASSERT_EQ(rows.size(), 5);
    QSet<QString> asins;
    QSet<QString> tickets;
    for (const ScanListObject* row : rows) {
        asins.insert(row->productID());
        tickets.insert(row->ticket_number());
    }
    EXPECT_EQ(asins.size(), 5);
    EXPECT_EQ(tickets.size(), 5);
    const QList<Tickets*> records2 = outbox();
    ASSERT_EQ(records2.size(), 5);
    for (const Tickets* record : records2) EXPECT_TRUE(tickets.contains(record->ticket_number())) << record->ticket_number().toStdString();
    EXPECT_EQ(shelf->balance(), 5);
}

TEST_F(ImportIDWindowImportTest, ImportedRowsCarryTheLookedUpPrices) {
    lookUpFive(false);
    const QList<OVProductDetails> records = window->records();
    press("cmdImportThisResult");
    EXPECT_EQ(sounds.played(), QStringList{QStringLiteral("beep")});
    EXPECT_EQ(window->result(), QDialog::Accepted);
    const QList<ScanListObject*> rows = storedRows();
    ASSERT_EQ(rows.size(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i]->productID(), records[i].ASIN);
        EXPECT_EQ(rows[i]->priceTotal(), QString::asprintf("%.2f", double(records[i].price)));
        EXPECT_EQ(rows[i]->yourid(), records[i].sourceid);
    }
}

TEST_F(ImportIDWindowImportTest, FailedOffersAreShownMarkedAndNeverImported) {
    open(1);
    add({"0306406152", "B0SBX00001"});
    // The offers call fails after every retry.
    fx.sandbox.failNext(100, 503, QStringLiteral("/batches/products/pricing"));
    fx.sandbox.failNext(100, 503, QStringLiteral("/products/pricing"));
    process();
    fx.sandbox.clearFaults();
    ASSERT_GE(offerCalls(), 1);

    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, QStringLiteral("Error"));
    EXPECT_TRUE(alerts.last().message.startsWith(
        QStringLiteral("The offers could not be fetched for 0306406152, B0SBX00001:\n")))
        << alerts.last().message.toStdString();
    const QList<OVProductDetails> records = window->records();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(records[i].isvalid);
        EXPECT_FALSE(records[i].priceError.isEmpty());
        EXPECT_EQ(window->tableView_viewForTableColumn_row("price", i), QStringLiteral("Not priced"));
    }

    press("cmdImportThisResult");
    EXPECT_EQ(alerts.last().message, QStringLiteral("There is no valid product to import."));
    EXPECT_EQ(window->result(), 0) << "the window stays open";
    EXPECT_TRUE(storedRows().isEmpty());
}

TEST_F(ImportIDWindowImportTest, AFailedFeeEstimateLeavesItsProductOutOfTheImport) {
    pricing.feePreview = true;
    open(1);
    add({"0306406152", "B0SBX00001"});
    fx.sandbox.failNext(100, 500, QStringLiteral("/products/fees/v0/items/B0SBX00001"));
    process();
    fx.sandbox.clearFaults();

    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(alerts.last().message.startsWith(QStringLiteral("The fee estimate could not be fetched for B0SBX00001:\n")))
        << alerts.last().message.toStdString();
    const QList<OVProductDetails> records = window->records();
    EXPECT_TRUE(records[0].priceError.isEmpty());
    EXPECT_EQ(window->tableView_viewForTableColumn_row("price", 0), QString::asprintf("%.2f", double(records[0].price)));
    EXPECT_FALSE(records[1].priceError.isEmpty());
    EXPECT_EQ(window->tableView_viewForTableColumn_row("price", 1), QStringLiteral("Not priced"));

    press("cmdImportThisResult");
    EXPECT_EQ(alerts.count(), 2u);
    EXPECT_EQ(alerts.last().message,
              QStringLiteral("These products could not be priced and are not imported: B0SBX00001"));
    EXPECT_EQ(window->result(), QDialog::Accepted);
    const QList<ScanListObject*> rows = storedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->productID(), QStringLiteral("0306406152"));
}

// An estimate answered 200 whose result failed (its status, an Error, no
// result) is that product's failure as a failed call is: shown with the
// product, marked, left out of the import; never priced from fees of 0.
TEST_F(ImportIDWindowImportTest, AFeeEstimateThatFailedInsideASuccessfulReplyLeavesItsProductOut) {
    pricing.feePreview = true;
    struct Case {
        const char* name;
        QByteArray body;
        QString shown;
    };
    const std::vector<Case> cases = {
        {"ClientError with its Error",
         R"({"payload": {"FeesEstimateResult": {"Status": "ClientError", "Error": {"Type": "Sender",
             "Code": "InvalidParameterValue", "Message": "There is an client-side error.", "Detail": []}}}})",
         QStringLiteral("ERROR: The marketplace could not estimate the fees (ClientError): There is an client-side error.")},
        {"ServiceError", R"({"payload": {"FeesEstimateResult": {"Status": "ServiceError"}}})",
         QStringLiteral("ERROR: The marketplace could not estimate the fees (ServiceError)")},
        {"no result", R"({"payload": {}})", QStringLiteral("ERROR: The marketplace sent a reply that could not be read")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t alertsBefore = alerts.count();
        open(1);
        add({"0306406152", "B0SBX00001"});
        fx.sandbox.answerNext(1, 200, c.body, QStringLiteral("/products/fees/v0/items/B0SBX00001"));
        process();
        EXPECT_EQ(fx.sandbox.pendingFaults(), 0);
        fx.sandbox.clearFaults();

        ASSERT_EQ(alerts.count(), alertsBefore + 1);
        EXPECT_EQ(alerts.last().message, QStringLiteral("The fee estimate could not be fetched for B0SBX00001:\n") + c.shown);
        const QList<OVProductDetails> records = window->records();
        EXPECT_TRUE(records[0].priceError.isEmpty());
        EXPECT_EQ(records[1].priceError, c.shown);
        EXPECT_EQ(window->tableView_viewForTableColumn_row("price", 1), QStringLiteral("Not priced"));

        press("cmdImportThisResult");
        EXPECT_EQ(alerts.last().message,
                  QStringLiteral("These products could not be priced and are not imported: B0SBX00001"));
        QStringList imported;
        for (const ScanListObject* row : storedRows()) imported << row->productID();
        EXPECT_FALSE(imported.contains(QStringLiteral("B0SBX00001")));
    }
}

}  // namespace
