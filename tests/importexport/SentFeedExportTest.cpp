// The export window of a sent feed over real files: the feed's list file in
// the test's data folder read back with the list-file reader, the three
// exports written through the save panel and read back byte for byte (the
// listing file also through the reader again).
#include "app/AppDelegate.h"
#include "app/Settings.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "importexport/ImportExportFunctions.h"
#include "importexport/OVTrackingSheet.h"
#include "importexport/SentFeedFiles.h"
#include "importexport/frmExport.h"
#include "platform/FileDialogs.h"
#include "platform/Paths.h"
#include "scanlist/ListFileWriter.h"
#include "support/NoCountTexts.h"
#include "support/ScriptedAlerts.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// These 27 column names serve both as the heading of the input lists and as the expected heading
// of the exported listing. The text ends without a line break on purpose: the break belongs in
// front of each row, so a listing with no rows must equal this text exactly.
const QString kListHeader = QStringLiteral(
    "#\tMSKU\tTitle\tCost Per Unit\tRank\tProduct ID\tProduct Type\tPrice\tQuantity\tTax Code\tCondition\tMin\tMax"
    "\tNote\tSupplier\tDate Purchased\tID\tFNSKU\tMarkup\tFee\tProfit\tListing Mode\tTicket Number\tList Price"
    "\tCountry of Origin\tWeight\tExp. Date");

// Fifteen columns, and unlike the listing heading this one carries its own line break, because
// each tracking row ends with one too. A sheet without rows is therefore the heading and its
// break.
const QString kTrackingHeader = QStringLiteral(
    "MSKU\tSource\tDate Code\tASIN\tCost Per Book\tList Price Per Book\tSales Rank\tQuantity\tCondition\tNotes"
    "\tDate Listed\tTotal Ship Cost\tShip Cost Per Book\tTotal Cost\tTotal List Price\n");

// Two products as the main screen sends them: condition numbers, an
// ISBN-13 and an EAN, a carriage return inside the title and the note; the
// second line ends before its listing mode, so it has none.
const QString kTwoProducts =
    kListHeader + QStringLiteral("\n") +
    QStringLiteral("1\tSKU-A\tBirds of\rthe World \u00e9\t2.50\t12345\t9780306406157\t2\t19.99\t2\tA_GEN_TAX\t3\t5.00"
                   "\t29.99\tLight\rwear\tAcme Books\t03/02/2026\tID-7\tX00TEST001\t0.50\t3.51\t5.23\tDetailed\tTK-1"
                   "\t24.95\tCN\t0.5\t12/31/2027") +
    QStringLiteral("\n") +
    QStringLiteral("2\tSKU-B\u00e9\tGarden Tools\t1.00\t\t4006381333931\t4\t9.99\t3\t\t11\t\t\t\t\t\t\t\t0.0\t0.0\t0.0");

// Each test runs one path: sentList() writes the input, open() loads it into a window, and
// exportThrough() queues the save panel's answer, clicks and reads the file back. The input lies
// in the data folder and the exports in dir, so a look into dir shows only what the exports wrote.
// The windows are locals of the tests and are gone before these members are destroyed.
class SentFeedExport : public ::testing::Test {
protected:
    // QFile creates no missing folders, so without this step sentList() could not open its file on
    // a fresh data folder.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(Paths::dataFolder())); }

    // Writes a sent-list file into the data folder under the name.
    static QString sentList(const QString& name, const QString& text) {
        // The full path is used only for writing. The bare name is returned because setFeed()
        // takes the name and the window finds the file itself.
        QFile file(Utilities::BuildSentFile(name));
        // Opened without the Text flag, so the carriage returns and line breaks of the test text
        // reach the disk unchanged on every platform. The check is an EXPECT because the ASSERT
        // macros need a function that returns void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        return name;
    }

    // The window of a feed, loaded as the listing manager shows it.
    std::unique_ptr<frmExport> open(const QString& listfile, const QString& batchid = QStringLiteral("50123-XY")) {
        auto window = std::make_unique<frmExport>();
        // The feed is set before the window is shown, so a test that gets the window back can
        // check its products, its buttons and any alert from loading at once.
        window->setFeed(listfile, batchid);
        window->show();
        return window;
    }

    // A failed ASSERT in here leaves only this helper, and the calling test goes on.
    static void press(frmExport& window, const char* name) {
        QPushButton* button = window.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        // click() does nothing on a disabled button, so without this check a disabled export would
        // surface only later, as a missing file or alert.
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
    }

    // Exports through the named button into the test folder; the bytes.
    QByteArray exportThrough(frmExport& window, const char* button, const QString& fileName) {
        const QString path = dir.filePath(fileName);
        // The answer has to be queued before the click, since the click opens the save panel and
        // writes the file before it returns. The name should end in .txt: the export appends that
        // ending when it is missing, and the read below would then look for the wrong file.
        files.answer(path);
        press(window, button);
        QFile file(path);
        // If the file is missing the test is marked failed and an empty array comes back, so the
        // comparison in the caller fails as well.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
        return file.readAll();
    }

    bool doneShown() const {
        // The count comes first so that last() is not asked for on an empty list. Only the newest
        // alert is looked at, so errors shown earlier in a test do not matter here.
        return alerts.count() > 0 && alerts.last().message == "DONE" && alerts.last().windowTitle == "OK" &&
               !alerts.last().warning;
    }

    QTemporaryDir dir;
    ScriptedAlerts alerts;
    ScriptedFileDialogs files;
};

// Builds a product without going through the list reader, so quantities and prices the reader
// might refuse can be tried directly. The condition is fixed, which is why UsedGood stands in each
// expected tracking line.
OrvantaProduct product(const char* sku, const char* quantity, const char* cost, const char* listPrice) {
    OrvantaProduct p;
    p.mSKU = QString::fromUtf8(sku);
    p.quantity = QString::fromUtf8(quantity);
    p.pricePerUnit = QString::fromUtf8(cost);
    p.listprice = QString::fromUtf8(listPrice);
    p.conditionMessage = QStringLiteral("UsedGood");
    return p;
}

}  // namespace

// Row one shows the changes between list and listing: the carriage returns vanish, 9780306406157
// becomes the ISBN-10 0306406152, condition 3 becomes UsedGood and weight 0.5 becomes 0.50. In row
// two condition 11 becomes New, and the missing listing mode is written as Bulk.
TEST_F(SentFeedExport, TheListingFileOfTwoProductsByteForByte) {
    auto window = open(sentList("sent-two.txt", kTwoProducts));
    ASSERT_EQ(window->products().size(), 2);
    const QByteArray bytes = exportThrough(*window, "cmdExportDefault", "listing.txt");
    const QString expected =
        kListHeader + QStringLiteral("\n") +
        QStringLiteral("1\tSKU-A\tBirds ofthe World \u00e9\t2.50\t12345\t0306406152\t2\t19.99\t2\tA_GEN_TAX\tUsedGood"
                       "\t5.00\t29.99\tLightwear\tAcme Books\t03/02/2026\tID-7\tX00TEST001\t0.50\t3.51\t5.23\tDetailed"
                       "\tTK-1\t24.95\tCN\t0.50\t12/31/2027") +
        QStringLiteral("\n") +
        // The second line stopped before its listing mode: the columns read
        // after it (markup, fee, profit and on) stay empty.
        QStringLiteral("2\tSKU-B\u00e9\tGarden Tools\t1.00\t\t4006381333931\t4\t9.99\t3\t\tNew\t\t\t\t\t\t\t\t\t\t"
                       "\tBulk\t\t\t\t0.00\t");
    EXPECT_EQ(bytes, expected.toUtf8());
    // Line breaks stand between rows and not after them, so a last row with an empty final column
    // ends in a tab.
    EXPECT_FALSE(bytes.endsWith('\n'));
    EXPECT_TRUE(doneShown());
}

TEST_F(SentFeedExport, TheListingFileReadsBackAsTheSameRows) {
    auto window = open(sentList("sent-two.txt", kTwoProducts));
    const QByteArray first = exportThrough(*window, "cmdExportDefault", "listing.txt");
    // The exported listing goes through the list reader, which has to turn the condition names
    // back into their numbers and accept the ISBN-10 where the sent list had an ISBN-13.
    const auto again = ImportExportFunctions().importFile(dir.filePath("listing.txt"));
    ASSERT_TRUE(again.has_value());
    ASSERT_EQ(again->size(), 2);
    // A reference into the window's own list, so the window has to stay alive through the loop.
    // Its product IDs are already converted: the first is 0306406152 and not the ISBN-13 of the
    // sent list.
    const QList<OrvantaProduct>& was = window->products();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const OrvantaProduct& a = was.at(i);
        const OrvantaProduct& b = again->at(i);
        EXPECT_EQ(b.mSKU, a.mSKU);
        EXPECT_EQ(b.productID, a.productID);
        EXPECT_EQ(b.productType, a.productType);
        EXPECT_EQ(b.condition, a.condition);
        EXPECT_EQ(b.conditionMessage, a.conditionMessage);
        EXPECT_EQ(b.quantity, a.quantity);
        EXPECT_EQ(b.pricePerUnit, a.pricePerUnit);
        EXPECT_EQ(b.priceTotal, a.priceTotal);
        EXPECT_EQ(b.min, a.min);
        EXPECT_EQ(b.max, a.max);
        EXPECT_EQ(b.fnsku, a.fnsku);
        EXPECT_EQ(b.listprice, a.listprice);
        // The weight is a number and not a text like the other fields, so 0.5 written as 0.50
        // still compares equal.
        EXPECT_FLOAT_EQ(b.weight, a.weight);
    }
    // The conditions by name, the ISBN-10 and the EAN as they were.
    EXPECT_EQ(again->at(0).condition, "3");
    EXPECT_EQ(again->at(0).conditionMessage, "UsedGood");
    EXPECT_EQ(again->at(0).productID, "0306406152");
    EXPECT_EQ(again->at(1).condition, "11");
    EXPECT_EQ(again->at(1).productID, "4006381333931");
    // Exported again from what it reads, the file is the same.
    EXPECT_EQ(SentFeedFiles::listingFileText(*again).toUtf8(), first);
}

// The input comes from the main screen's own writer instead of a text typed into the test. Stored
// rows pass through writer, reader, export and reader again, so a column that the writer and the
// reader place differently shows up as a changed SKU, ID or condition.
TEST_F(SentFeedExport, TheMainScreensSentListGoesOutAndComesBackWithItsConditions) {
    // Declared first so that it is destroyed last: the context and the rows taken from it are
    // needed until the list text has been built.
    AppDelegate app;
    StoreContext* context = app.managedObjectContext();
    struct Row {
        const char* sku;
        const char* productId;
        const char* conditionMessage;
    };
    // An ISBN-13 starting with 979 has no ISBN-10 form, so R-2 must come back with all 13 digits,
    // unlike the 978 number in the other tests.
    const std::vector<Row> stored = {{"R-1", "4006381333931", "New"},
                                     {"R-2", "9791032705285", "UsedVeryGood"},
                                     {"R-3", "B00TEST123", "CollectibleLikeNew"}};
    QList<ScanListObject*> rows;
    for (const Row& r : stored) {
        auto* row = context->insertNewObject<ScanListObject>();
        row->setMSKU(QString::fromLatin1(r.sku));
        row->setProductID(QString::fromLatin1(r.productId));
        row->setProductType(QStringLiteral("4"));
        row->setConditionMessage(QString::fromLatin1(r.conditionMessage));
        row->setQuantity(QStringLiteral("1"));
        rows.append(row);
    }
    auto window = open(sentList("sent-main.txt", ListFileWriter::listFileText(rows)));
    ASSERT_EQ(window->products().size(), 3);
    exportThrough(*window, "cmdExportDefault", "listing.txt");
    const auto back = ImportExportFunctions().importFile(dir.filePath("listing.txt"));
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back->at(i).mSKU, QString::fromLatin1(stored[size_t(i)].sku));
        EXPECT_EQ(back->at(i).productID, QString::fromLatin1(stored[size_t(i)].productId));
        EXPECT_EQ(back->at(i).conditionMessage, QString::fromLatin1(stored[size_t(i)].conditionMessage));
    }
}

TEST_F(SentFeedExport, TheTrackingSheetOfTwoProductsByteForByte) {
    auto window = open(sentList("sent-two.txt", kTwoProducts));
    // Shipping is filled in before the export. Spread over 2 + 3 = 5 units, 10 gives 2.00 per
    // book, so the rows carry 4.00 and 6.00. The goods cost 2 × 2.50 = 5.00 and 3 × 1.00 = 3.00,
    // and the list prices come to 2 × 24.95 = 49.90 and, with none given, 0.00.
    window->findChild<QLineEdit*>("txtTotalShippingCost")->setText("10");
    const QByteArray bytes = exportThrough(*window, "cmdExportTracking", "tracking.txt");
    const QString expected = kTrackingHeader +
                             QStringLiteral("SKU-A\tAcme Books\t\t0306406152\t2.50\t24.95\t12345\t2\tUsedGood\tLightwear"
                                            "\t03/02/2026\t4.00\t2.00\t5.00\t49.90\n") +
                             QStringLiteral("SKU-B\u00e9\t\t\t4006381333931\t1.00\t0.00\t\t3\tNew\t\t\t6.00\t2.00\t3.00"
                                            "\t0.00\n");
    EXPECT_EQ(bytes, expected.toUtf8());
    EXPECT_TRUE(doneShown());
}

TEST_F(SentFeedExport, ShippingIsSpreadOverEveryUnit) {
    struct Case {
        const char* shipping;
        std::vector<const char*> quantities;
        std::vector<const char*> perBook;
        std::vector<const char*> totals;
    };
    // The amount is divided by the sum of all quantities, and each row then takes its share by its
    // own quantity. For $1,234.50 over 2 and 3 units that is 1234.50 / 5 = 246.90 per book, so
    // 493.80 and 740.70. With -3 and 5 the divisor is 5, not 2, and the first row is charged
    // nothing.
    const std::vector<Case> cases = {
        {"10", {"2", "3"}, {"2.00", "2.00"}, {"4.00", "6.00"}},
        {"$1,234.50", {"2", "3"}, {"246.90", "246.90"}, {"493.80", "740.70"}},
        // A comma is always a thousands separator: 1,50 is 150.
        {"1,50", {"2", "3"}, {"30.00", "30.00"}, {"60.00", "90.00"}},
        {"\u20ac20", {"4", "1"}, {"4.00", "4.00"}, {"16.00", "4.00"}},
        {"", {"2", "3"}, {"0.00", "0.00"}, {"0.00", "0.00"}},
        // No unit at all: nothing to spread over.
        {"10", {"0", "0"}, {"0.00", "0.00"}, {"0.00", "0.00"}},
        // A negative count is no units.
        {"10", {"-3", "5"}, {"2.00", "2.00"}, {"0.00", "10.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shipping);
        QList<OrvantaProduct> products;
        for (const char* q : c.quantities) products.append(product("S", q, "1.00", "9.99"));
        // Shipping is typed by the user, so it is read as currency, with signs and thousands
        // separators accepted. The product prices in the next test are read more strictly.
        const float shipping = Utilities::currency2Float(QString::fromUtf8(c.shipping));
        const QList<OVTrackingSheet> rows = OVTrackingSheet::rowsFor(products, shipping);
        ASSERT_EQ(rows.size(), qsizetype(c.quantities.size()));
        for (size_t i = 0; i < c.quantities.size(); ++i) {
            // The closing line break is cut off before splitting, otherwise it would stick to the
            // last field. split() keeps empty fields, so blank columns still count towards the
            // fifteen.
            const QStringList fields = rows.at(qsizetype(i)).line().chopped(1).split('\t');
            ASSERT_EQ(fields.size(), 15);
            // Counted from zero, the row's total shipping is field 11 and the share per book is
            // field 12, so the total stands in front of the share it is made from.
            EXPECT_EQ(fields.at(12), QString::fromLatin1(c.perBook[i])) << i;
            EXPECT_EQ(fields.at(11), QString::fromLatin1(c.totals[i])) << i;
        }
    }
}

TEST_F(SentFeedExport, TrackingRowsReadNumbersPlainly) {
    struct Case {
        const char* quantity;
        const char* cost;
        const char* listPrice;
        const char* line;
    };
    // Totals are worked out from the unrounded price: 1.005 is printed as 1.00, yet two of them
    // cost 2.01 and not 2.00. A price that is no plain number counts as zero, and the row is still
    // written with its quantity.
    const std::vector<Case> cases = {
        {"2", "2.50", "9.99", "S\t\t\t\t2.50\t9.99\t\t2\tUsedGood\t\t\t0.00\t0.00\t5.00\t19.98\n"},
        // A currency sign in front is no number.
        {"3", "$2.50", "$9.99", "S\t\t\t\t0.00\t0.00\t\t3\tUsedGood\t\t\t0.00\t0.00\t0.00\t0.00\n"},
        // (A quantity reaches the sheet as a count: the list reader refuses any other.)
        {"2", "1.005", "abc", "S\t\t\t\t1.00\t0.00\t\t2\tUsedGood\t\t\t0.00\t0.00\t2.01\t0.00\n"},
        {"", "", "", "S\t\t\t\t0.00\t0.00\t\t0\tUsedGood\t\t\t0.00\t0.00\t0.00\t0.00\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cost);
        const OVTrackingSheet row = OVTrackingSheet::fromProduct(product("S", c.quantity, c.cost, c.listPrice));
        EXPECT_EQ(row.datecode, "");
        EXPECT_EQ(row.line(), QString::fromLatin1(c.line));
    }
}

TEST_F(SentFeedExport, TheManifestIsUtf8OnEveryMarketplace) {
    // Set before the window opens, so that loading and exporting both run under the German
    // marketplace. The encoding must not follow that setting.
    Settings::shared().setValue("marketplaceIndex", "AMAZON.DE");
    auto window = open(sentList("sent-two.txt", kTwoProducts));
    window->findChild<QComboBox*>("cboDefaultPrep")->setCurrentText("Seller");
    const QByteArray bytes = exportThrough(*window, "cmdExportSend2Amazon", "manifest.txt");
    const QString expected = QStringLiteral(
        "Default prep owner\tSeller\nDefault labeling owner\tAmazon\n\n"
        "\t\tOptional\t\t\tOptional: Use only for case-packed SKUs\t\t\t\t\t\n"
        "Merchant SKU\tQuantity\tPrep owner\tLabeling owner\tExpiration date (MM/DD/YYYY)\tUnits per box"
        "\tNumber of boxes\tBox length (in)\tBox width (in)\tBox height (in)\tBox weight (lb)\n"
        "SKU-A\t2\nSKU-B\u00e9\t3\n");
    EXPECT_EQ(bytes, expected.toUtf8());
    // In UTF-8 the é takes the two bytes C3 A9, where Latin-1 would have the single byte E9.
    EXPECT_TRUE(bytes.contains("SKU-B\xc3\xa9"));
    EXPECT_TRUE(doneShown());
}

// Units are read as counts, never as the leading digits of a text or held
// at a bound: a text that is no count counts no unit.
TEST_F(SentFeedExport, ManifestUnitsAreReadAsCounts) {
    // Blanks around a count are ignored, so " 7 " gives 7. The largest signed 32-bit number comes
    // through whole, while 2.9 and "4 units" give 0 and not 2 or 4.
    const std::vector<std::pair<const char*, quint64>> cases = {
        {"12", 12}, {" 7 ", 7}, {"2147483647", 2147483647}, {"2.9", 0}, {"4 units", 0}};
    for (const auto& [text, units] : cases) EXPECT_EQ(SentFeedFiles::unitCount(QString::fromLatin1(text)), units) << text;
    for (const nocount::NoCount& n : nocount::texts()) {
        EXPECT_EQ(SentFeedFiles::unitCount(n.text), 0u) << n.text.toStdString();
    }
    QList<OrvantaProduct> products{product("P\tQ", "12", "", "")};
    // A tab left inside the SKU would push the units into the next column, so P, tab, Q is written
    // as PQ.
    EXPECT_TRUE(SentFeedFiles::manifestText(products, "Amazon", "Amazon").endsWith("PQ\t12\n"));
}

TEST_F(SentFeedExport, FileNamesTakeTheBatchIdUpToItsFirstDash) {
    struct Case {
        const char* batchId;
        const char* part;
    };
    // The cut is made at the first dash, so 50123-XY-7 gives 50123. An ID that starts with a dash,
    // or is empty, leaves nothing, and the suggested name is then listing_.txt.
    const std::vector<Case> cases = {{"50123-XY-7", "50123"}, {"50123", "50123"}, {"-AB", ""}, {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.batchId);
        auto window = open(sentList("sent-two.txt", kTwoProducts), QString::fromLatin1(c.batchId));
        EXPECT_EQ(window->getBatchId(), QString::fromLatin1(c.part));
        // The recorded requests pile up over the cases, so each case looks only at the three
        // entries after this position. They stand in the order the buttons were pressed.
        const size_t before = files.requests().size();
        for (const char* button : {"cmdExportDefault", "cmdExportTracking", "cmdExportSend2Amazon"}) {
            files.answer("");  // cancelled
            press(*window, button);
        }
        const std::vector<FileDialogRequest> asked = files.requests();
        ASSERT_EQ(asked.size(), before + 3);
        const QString part = QString::fromLatin1(c.part);
        EXPECT_EQ(asked[before].fileName, "listing_" + part + ".txt");
        EXPECT_EQ(asked[before + 1].fileName, "tracking_" + part + ".txt");
        EXPECT_EQ(asked[before + 2].fileName, "SendToAmazon_" + part + ".txt");
        for (size_t i = before; i < asked.size(); ++i) {
            EXPECT_EQ(asked[i].kind, FileDialogRequest::Kind::SaveFile);
            EXPECT_TRUE(asked[i].filter.contains("*.txt"));
        }
    }
    // Cancelled panels write nothing and say nothing.
    EXPECT_EQ(alerts.count(), 0u);
    // The sent list was written to the data folder, so any file found here could only come from an
    // export that ignored the cancel.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(SentFeedExport, AFailedWriteShowsItsErrorAndNoDone) {
    auto window = open(sentList("sent-two.txt", kTwoProducts));
    // A regular file where the folder should be: nothing can be written.
    QFile blocker(dir.filePath("blocker"));
    // A path below a regular file cannot be opened on any platform, whatever rights the test runs
    // with, so no permissions need changing.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    for (const char* button : {"cmdExportDefault", "cmdExportTracking", "cmdExportSend2Amazon"}) {
        SCOPED_TRACE(button);
        // Each button must add exactly one alert, the error. Counting from here keeps the alerts
        // of the earlier buttons out of the check.
        const size_t before = alerts.count();
        files.answer(dir.filePath("blocker/out.txt"));
        press(*window, button);
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_EQ(alerts.last().windowTitle, "Error");
        EXPECT_TRUE(alerts.last().warning);
        EXPECT_TRUE(alerts.last().message.contains("out.txt"));
        EXPECT_FALSE(alerts.anyMessageContains("DONE"));
    }
    // A name without the "txt" type gets it; the window stays open.
    files.answer(dir.filePath("plain"));
    // The same window exports successfully after three failures, so a failed write must not leave
    // it closed or its buttons disabled.
    press(*window, "cmdExportDefault");
    EXPECT_TRUE(QFile::exists(dir.filePath("plain.txt")));
    EXPECT_TRUE(doneShown());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(SentFeedExport, AMissingListFileLeavesNothingToExport) {
    // No file is written under this name. The alert quotes the bare name, not the full path in the
    // data folder.
    auto window = open(QStringLiteral("sent-gone.txt"));
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "File not found: sent-gone.txt");
    EXPECT_EQ(alerts.last().windowTitle, "Invalid");
    EXPECT_TRUE(alerts.last().warning);
    for (const char* name : {"cmdExportDefault", "cmdExportTracking", "cmdExportSend2Amazon"}) {
        EXPECT_FALSE(window->findChild<QPushButton*>(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(window->findChild<QPushButton*>("cmdClose")->isEnabled());
    // Owners start as "Amazon".
    EXPECT_EQ(window->findChild<QComboBox*>("cboDefaultPrep")->currentText(), "Amazon");
    EXPECT_EQ(window->findChild<QComboBox*>("cboDefaultLabelingOwner")->currentText(), "Amazon");
    window->findChild<QPushButton*>("cmdClose")->click();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(SentFeedExport, AListFileTheReaderRefusesExportsHeadingsOnly) {
    // A list file that is there but unreadable is treated differently from a missing one: the
    // title is Error, and the export buttons stay enabled, which press() checks on each export
    // below.
    auto window = open(sentList("sent-bad.txt", QStringLiteral("MSKU\tTitle\nA\tB")));
    // Checked before the exports, because each finished export adds an alert of its own.
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_TRUE(window->products().isEmpty());
    EXPECT_EQ(exportThrough(*window, "cmdExportDefault", "l.txt"), kListHeader.toUtf8());
    EXPECT_EQ(exportThrough(*window, "cmdExportTracking", "t.txt"), kTrackingHeader.toUtf8());
    EXPECT_TRUE(exportThrough(*window, "cmdExportSend2Amazon", "m.txt").endsWith("Box weight (lb)\n"));
}

TEST_F(SentFeedExport, CleanStringDropsLineBreaksAndTabsOnly) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"a\tb\rc\nd", "abcd"}, {"  keep  blanks ", "  keep  blanks "}, {QString(), ""}, {"", ""}, {"\r\n\t", ""}};
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(frmExport::cleanString(in), out);
        // Qt treats a null QString as equal to an empty one, so the comparison above would accept
        // a null result. This line demands an empty text that is not null, also for null input.
        EXPECT_FALSE(frmExport::cleanString(in).isNull());
    }
}
