// The list-file reader over real files in the test's data folder, and the
// import into the real store.
#include "app/AppDelegate.h"
#include "app/Settings.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "importexport/ImportExportFunctions.h"
#include "support/ScriptedAlerts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// Names 27 columns in the order in which ownLine() lists its fields, so a column added, dropped or
// moved here has to change there too. Quantity is the 9th, Condition the 11th and Max the 13th;
// the tests that cut a line short count on these places.
const QString kOwnHeader = QStringLiteral(
    "#\tMSKU\tTitle\tCost Per Unit\tRank\tProduct ID\tProduct Type\tPrice\tQuantity\tTax Code\tCondition\tMin\tMax"
    "\tNote\tSupplier\tDate Purchased\tID\tFNSKU\tMarkup\tFee\tProfit\tListing Mode\tTicket Number\tList Price"
    "\tCountry of Origin\tWeight\tExp. Date");

class ListFileReader : public ::testing::Test {
protected:
    // The file is closed and its bytes flushed when `f` goes out of scope on return, so the reader
    // that opens the path next sees the whole content. A second call with the default name
    // replaces list.txt, because of Truncate, and earlier content is gone.
    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("list.txt")) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    // Text goes to disk as UTF-8; a test that needs other bytes passes a QByteArray to the
    // overload above.
    QString write(const QString& text) { return write(text.toUtf8()); }

    // For files whose header must be accepted. A refused file fails the expectation here and gives
    // an empty list, so callers assert the size before they index into it.
    QList<OrvantaProduct> read(const QString& text) {
        const auto records = ImportExportFunctions().importFile(write(text));
        EXPECT_TRUE(records.has_value());
        return records.value_or(QList<OrvantaProduct>());
    }

    // Holds the files write() makes and is removed with the fixture, so no list file passes from
    // one test to the next.
    QTemporaryDir dir;
    // Records the alerts raised during a test. The count only grows, so loops compare it with the
    // value taken before their own step.
    ScriptedAlerts alerts;
};

// A line of the program's own layout.
QString ownLine(const QString& sku, const QString& productId, const QString& condition, const QString& qty = "1") {
    // 27 fields, matching kOwnHeader one for one. Only SKU, product id, condition and quantity
    // vary; Min and Max are filled, so the settings' fallbacks play no part in lines built here.
    return QStringList{"1",  sku,  "Title", "1.00", "100", productId, "1",   "9.99", qty,
                       "",   condition, "5.00", "19.99", "", "", "", "", "", "0.0", "0.0", "0.0",
                       "Bulk", "", "", "US", "0.5", ""}
        .join('\t');
}

}  // namespace

TEST_F(ListFileReader, TheProgramsOwnLayoutFillsEveryField) {
    // The money fields differ (2.50, 9.99, 5.00, 19.99, 24.95), so a value taken from a
    // neighbouring column shows up as a wrong field. The title holds a letter outside ASCII to
    // check the decoding as well.
    const QString line = QStringList{"1",          "SKU-1",      "Birds é", "2.50",      "12345",   "B00TEST123",
                                     "1",          "9.99",       "3",       "A_GEN_TAX", "3",       "5.00",
                                     "19.99",      "Light wear", "Acme",    "03/02/2026", "ID-7",   "X00TEST001",
                                     "0.50",       "3.51",       "5.23",    "Detailed",  "TK-1",    "24.95",
                                     "CN",         "1.25 lb",    "12/31/2027"}
                             .join('\t');
    const auto records = read(kOwnHeader + "\n" + line);
    ASSERT_EQ(records.size(), 1);
    const OrvantaProduct& p = records.first();
    EXPECT_EQ(p.rowno, 2u);
    EXPECT_EQ(p.mSKU, "SKU-1");
    EXPECT_EQ(p.title, "Birds é");
    EXPECT_EQ(p.pricePerUnit, "2.50");
    EXPECT_EQ(p.rank, "12345");
    EXPECT_EQ(p.productType, "1");
    // Derived from the type code, not read from a column: 1 gives ASIN. The condition works the
    // same way below, where 3 gives UsedGood.
    EXPECT_EQ(p.productTypeMessage, "ASIN");
    EXPECT_EQ(p.productID, "B00TEST123");
    EXPECT_EQ(p.priceTotal, "9.99");
    EXPECT_EQ(p.quantity, "3");
    EXPECT_EQ(p.taxCode, "A_GEN_TAX");
    EXPECT_EQ(p.condition, "3");
    EXPECT_EQ(p.conditionMessage, "UsedGood");
    EXPECT_EQ(p.min, "5.00");
    EXPECT_EQ(p.max, "19.99");
    EXPECT_EQ(p.note, "Light wear");
    // The layout has no column for this field. Comparing with "" accepts a null string as well as
    // an empty one.
    EXPECT_EQ(p.fulFillBy, "");
    EXPECT_EQ(p.supplier, "Acme");
    EXPECT_EQ(p.datepurchased, "03/02/2026");
    EXPECT_EQ(p.yourid, "ID-7");
    EXPECT_EQ(p.fnsku, "X00TEST001");
    EXPECT_EQ(p.listmode, "Detailed");
    EXPECT_EQ(p.markup, "0.50");
    EXPECT_EQ(p.fee, "3.51");
    EXPECT_EQ(p.profit, "5.23");
    EXPECT_EQ(p.ticket_number, "TK-1");
    EXPECT_EQ(p.listprice, "24.95");
    EXPECT_EQ(p.countryoforigin, "CN");
    // The number is taken from the front of the text, and the unit after it does not spoil it:
    // "1.25 lb" gives 1.25.
    EXPECT_FLOAT_EQ(p.weight, 1.25f);
    EXPECT_EQ(p.expdate, "12/31/2027");
    EXPECT_FALSE(p.isreplist);
    EXPECT_FALSE(p.isdiscard);
    // isNull() is stricter than comparing with "": it holds only while a field has not been given
    // even an empty text. These four have no column in the layout.
    EXPECT_TRUE(p.fbafee.isNull() && p.mffee.isNull() && p.feepreview.isNull() && p.publisher.isNull());
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(ListFileReader, MissingColumnsAreNamedInOneMessage) {
    struct Case {
        const char* header;
        const char* message;
    };
    // A missing MSKU is named without a line break in front, and the other names bring their own,
    // so a message starts with "\n" when the MSKU was found. Names are matched closely: "Product
    // Id" is not recognised although "productid" is, and "MSKU " with a trailing space counts as
    // missing.
    const std::vector<Case> cases = {
        {"sku\tProduct Id\tproducttype\tid\tcondition", "\nProduct ID is missing"},
        {"MSKU \tProduct ID\tproducttype\tid\tcondition", "MSKU is missing"},
        {"sku\tproducttype\tid", "\nProduct ID is missing\nCondition is missing"},
        {"Title", "MSKU is missing\nProduct ID is missing\nProduct Type is missing\nID is missing\nCondition is missing"},
    };
    for (const Case& c : cases) {
        // Alerts pile up over the loop, so each case is measured from here. The assertion on the
        // count also has to pass before last() is read.
        const size_t before = alerts.count();
        const auto records = ImportExportFunctions().importFile(write(QString::fromUtf8(c.header) + "\nx\ty\tz\tw\tv"));
        // A header that lacks needed columns gives no value at all, which callers can tell from a
        // readable file with no records.
        EXPECT_FALSE(records.has_value()) << c.header;
        ASSERT_EQ(alerts.count(), before + 1) << c.header;
        EXPECT_EQ(alerts.last().message, QString::fromUtf8(c.message)) << c.header;
        EXPECT_EQ(alerts.last().windowTitle, "Error");
        EXPECT_TRUE(alerts.last().warning);
    }
}

TEST_F(ListFileReader, LineEndsEncodingsAndEmptyFiles) {
    // Two records, so a line end that is not recognised changes the count: the lines would run
    // together.
    const QString body = ownLine("A", "B00000000A", "11") + "\n" + ownLine("B", "B00000000B", "1");
    struct Case {
        const char* name;
        QByteArray bytes;
        qsizetype records;
    };
    QString crlfHeader = kOwnHeader;
    // The same content with different line ends and encodings. Line feed, carriage return, the
    // pair of both and U+2028 each end a line, and blank lines add no record. The header-only and
    // empty files count as read, with zero records. The bytes FF FE at the end of one case cannot
    // occur in UTF-8, so they force the other decoding even though the rest is plain UTF-8.
    const std::vector<Case> cases = {
        {"line feed at the end", (kOwnHeader + "\n" + body + "\n").toUtf8(), 2},
        {"carriage returns only", QString(kOwnHeader + "\n" + body).replace('\n', '\r').toUtf8(), 2},
        {"carriage return line feed", QString(kOwnHeader + "\n" + body + "\n").replace("\n", "\r\n").toUtf8(), 2},
        {"line separators", QString(kOwnHeader + QChar(0x2028) + ownLine("A", "B00000000A", "11")).toUtf8(), 1},
        {"header only", (kOwnHeader + "\n").toUtf8(), 0},
        {"empty", QByteArray(), 0},
        // Not UTF-8: read in the Windows code page a spreadsheet writes.
        {"not UTF-8", (kOwnHeader + "\n" + body).toUtf8() + QByteArray("\xff\xfe", 2), 2},
        {"blank lines", (kOwnHeader + "\n\n" + body + "\n\n").toUtf8(), 2},
    };
    for (const Case& c : cases) {
        const auto records = ImportExportFunctions().importFile(write(c.bytes));
        // Stops before the list is used if the file was refused, and names the case.
        ASSERT_TRUE(records.has_value()) << c.name;
        EXPECT_EQ(records->size(), c.records) << c.name;
    }
    EXPECT_EQ(alerts.count(), 0u);
    // A file that cannot be opened gives no value, unlike the empty file above, which gives an
    // empty list.
    EXPECT_FALSE(ImportExportFunctions().importFile(dir.filePath("missing.txt")).has_value());
}

TEST_F(ListFileReader, CarriageReturnLineFeedFilesKeepTheirLastColumn) {
    // Condition last: still found; expiry date last: still read.
    const QString conditionLast =
        "MSKU\tProduct ID\tProduct Type\tID\tCondition\r\nA\tB00000000A\t1\t\t3\r\nB\tB00000000B\t1\t\t1\r\n";
    // Were the carriage return left on the line, the last header cell would read "Condition" plus
    // that character, the column would count as missing and the file would be refused.
    auto records = read(conditionLast);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].conditionMessage, "UsedGood");
    EXPECT_EQ(records[1].condition, "1");

    const QString expiryLast =
        "MSKU\tProduct ID\tProduct Type\tID\tCondition\tExp. Date\r\nA\tB00000000A\t1\t\t3\t12/31/2027\r\n";
    records = read(expiryLast);
    ASSERT_EQ(records.size(), 1);
    // The same risk on the data side: a carriage return kept in the last field would make the date
    // differ from the text expected here.
    EXPECT_EQ(records[0].expdate, "12/31/2027");
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(ListFileReader, FieldRulesAndSettingsFallbacks) {
    // These three settings stand in for the cost, minimum and maximum when the file has no such
    // columns, as the header below does not. The loop at the end of the test checks them on all
    // four records.
    Settings::shared().setValue("pricePerUnit", "1.75");
    Settings::shared().setValue("minPrice", "4.00");
    Settings::shared().setValue("maxPrice", "40.00");
    // Short lower-case names are accepted too: "sku" for MSKU, "productid" for Product ID and
    // "qty" for Quantity.
    const QString header = "sku\tproductid\tproducttype\tid\tcondition\tqty\tWeight";
    const auto records = read(header + "\n" +
                              "A\t9780446675536\t2\t9790000000001\t11\t2.00\t2,5\n"
                              "B\t12345678901\t3\t1234567\t9\t\t\n"
                              "C\t1234567\t4\tB00ASIN001\tUsedGood\t\t.5\n"
                              "D\tB00ASIN001\t7\t\tCollectibleGood\t12\tabc");
    // The records are indexed below in file order, so the count must be right first.
    ASSERT_EQ(records.size(), 4);
    // ISBN-13 of the 978 range -> ISBN-10; a 979 code stays whole.
    EXPECT_EQ(records[0].productID, "0446675539");
    // The ID column goes through the same barcode rules as the product id, which is why 1234567 in
    // record B comes back as 0001234567.
    EXPECT_EQ(records[0].yourid, "9790000000001");
    // A whole number written with decimals is stored without them: "2.00" becomes "2". An empty
    // quantity becomes "0", as records B and C show.
    EXPECT_EQ(records[0].quantity, "2");
    EXPECT_FLOAT_EQ(records[0].weight, 2.0f);  // C locale: the comma ends the number
    EXPECT_EQ(records[0].conditionMessage, "New");
    EXPECT_EQ(records[0].productTypeMessage, "ISBN");
    // Eleven digits are taken as a 12-digit code that lost its leading zero, so one zero is put in
    // front. Seven digits are filled up to ten instead.
    EXPECT_EQ(records[1].productID, "012345678901");
    EXPECT_EQ(records[1].yourid, "0001234567");
    EXPECT_EQ(records[1].quantity, "0");
    EXPECT_EQ(records[1].conditionMessage, "New");  // a number nobody knows
    EXPECT_EQ(records[1].productTypeMessage, "UPC");
    EXPECT_EQ(records[2].productID, "0001234567");
    EXPECT_EQ(records[2].yourid, "B00ASIN001");
    EXPECT_EQ(records[2].quantity, "0");
    EXPECT_EQ(records[2].condition, "3");  // a condition name reads back as its number
    EXPECT_EQ(records[2].conditionMessage, "UsedGood");
    EXPECT_EQ(records[2].productTypeMessage, "EAN");
    EXPECT_FLOAT_EQ(records[2].weight, 0.5f);
    EXPECT_EQ(records[3].quantity, "12");
    EXPECT_EQ(records[3].conditionMessage, "CollectibleGood");
    // The type code 7 is not one of the codes 1 to 4 used above, and it falls back to ASIN, much
    // as the unknown condition 9 falls back to New.
    EXPECT_EQ(records[3].productTypeMessage, "ASIN");
    // Text that does not start with a number gives weight 0 and does not refuse the line.
    EXPECT_FLOAT_EQ(records[3].weight, 0.0f);
    for (const OrvantaProduct& p : records) {
        EXPECT_EQ(p.pricePerUnit, "1.75");
        EXPECT_EQ(p.min, "4.00");
        EXPECT_EQ(p.max, "40.00");
        EXPECT_EQ(p.title, "");
        // Defaults for columns the header does not have: the mode is Bulk and the three amounts
        // are "0.0", while title and country stay empty.
        EXPECT_EQ(p.listmode, "Bulk");
        EXPECT_EQ(p.markup, "0.0");
        EXPECT_EQ(p.fee, "0.0");
        EXPECT_EQ(p.profit, "0.0");
        EXPECT_EQ(p.countryoforigin, "");
    }
}

TEST_F(ListFileReader, ShortAndIncompleteLinesAreRefusedWithTheirReasons) {
    // Own layout: a line cut before its Quantity column is refused whole.
    QStringList cut = ownLine("CUT", "B00000000C", "2", "4").split('\t').mid(0, 8);
    const QString header = kOwnHeader;
    ImportExportFunctions::ImportReport report;
    const auto taken = ImportExportFunctions().importFile(write(header + "\n" + cut.join('\t') + "\n" +
                                                               ownLine("", "B00000000D", "1") + "\n" +  // no SKU
                                                               ownLine("E", "", "1") + "\n" +  // no product id
                                                               ownLine("F", "B00000000F", "") + "\n" +  // no condition
                                                               "G\tonly two" + "\n" +  // past the product id
                                                               "\t\t\n" +             // blank: passed over
                                                               ownLine("H", "B00000000H", "11")),
                                                         &report);
    ASSERT_TRUE(taken.has_value());
    const QList<OrvantaProduct>& records = *taken;
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].mSKU, "H");
    EXPECT_EQ(records[0].rowno, 8u);
    QStringList refused;
    for (const auto& line : report.refused) refused << QStringLiteral("%1: %2").arg(line.number).arg(line.text);
    EXPECT_EQ(refused, (QStringList{QString::fromUtf8("2: the line ends before its column \u201CQuantity\u201D (it has 8 fields)"),
                                    "3: it has no MSKU", "4: it has no product id", "5: it has no condition",
                                    QString::fromUtf8("6: the line ends before its column \u201CProduct ID\u201D (it has 2 fields)")}));
    EXPECT_EQ(report.encoding, "UTF-8");
    EXPECT_TRUE(report.nothingRead.isEmpty());

    // A line that ends after the columns a row needs keeps what comes
    // before its end; the later fields stay empty.
    const QStringList later = ownLine("LATE", "B00000000L", "2", "4").split('\t').mid(0, 12);
    // The same report object is passed again while it still holds five refused lines, so the empty
    // list checked below also shows that a read starts its report afresh.
    const auto kept = ImportExportFunctions().importFile(write(header + "\n" + later.join('\t')), &report);
    ASSERT_TRUE(kept.has_value());
    ASSERT_EQ(kept->size(), 1);
    const OrvantaProduct& p = kept->first();
    EXPECT_EQ(p.mSKU, "LATE");
    EXPECT_EQ(p.quantity, "4");
    EXPECT_EQ(p.conditionMessage, "UsedVeryGood");
    EXPECT_EQ(p.min, "5.00");
    // The line ends after Min, its 12th field. Max stays null: the settings' fallback is for a
    // column the header lacks, not for a line that stops early.
    EXPECT_TRUE(p.max.isNull());
    EXPECT_TRUE(p.note.isNull());
    EXPECT_TRUE(p.expdate.isNull());
    EXPECT_EQ(p.weight, 0.0f);
    EXPECT_TRUE(report.refused.isEmpty());

    // Only the country of origin may be missing from a line: the filling goes on.
    const auto more = read("MSKU\tProduct ID\tProduct Type\tID\tCondition\tExp. Date\tCountry of Origin\n"
                           "A\tB00000000A\t1\tI\t3\t01/01/2030");
    // The header names seven columns and the line has six, so the country lies past its end while
    // the expiry date before it is still read.
    ASSERT_EQ(more.size(), 1);
    EXPECT_EQ(more[0].countryoforigin, "");
    EXPECT_EQ(more[0].expdate, "01/01/2030");
}

TEST(FixBarcode, PaddingConversionAndIdempotence) {
    // To turn an ISBN-13 into an ISBN-10, the three-digit prefix and the old check digit are
    // dropped and a new one is worked out with weights 10 down to 2. For 044667553 the sum is 222,
    // 222 mod 11 is 2, and 11 - 2 gives 9. For 123456789 the sum is 210, the remainder is 1, and
    // the resulting 10 is written as X. The hyphen goes before the length is judged, so
    // "978-044667553" counts as 12 digits, not 13.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"9780446675536", "0446675539"},  // ISBN-13 -> ISBN-10
        {"2901234567890", "123456789X"},  // the 290 range too
        {"9791234567896", "9791234567896"},  // 979: kept
        {"4006381333931", "4006381333931"},  // an EAN: kept
        {"978-044667553", "978044667553"},   // cleaned to 12: kept
        {"12345678901", "012345678901"},
        {"1234567", "0001234567"},
        {"12345678", "0012345678"},
        {"123456789", "0123456789"},
        {"B00TEST123", "B00TEST123"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        const QString once = ImportExportFunctions::FixBarcode(QString::fromLatin1(in));
        EXPECT_EQ(once, QString::fromLatin1(out)) << in;
        // A code that has already been fixed must come through unchanged, or a second pass would
        // alter it: 012345678901 is not padded again and 0446675539 is not converted again.
        EXPECT_EQ(ImportExportFunctions::FixBarcode(once), once) << in;
    }
}

namespace {

// Adds the application with its store to the file fixture, for tests that check what an import
// leaves saved rather than what the reader returns.
class ListFileImport : public ListFileReader {
protected:
    StoreContext* context() { return app.managedObjectContext(); }
    // The row is only inserted; the test saves the context itself. Its SKU is "OLD-" and the row
    // number, so a file line has to carry that same SKU to be added to it.
    ScanListObject* addRow(quint32 rowno, const char* productId, const char* condition, const char* qty) {
        auto* row = context()->insertNewObject<ScanListObject>();
        row->setRowno(rowno);
        row->setProductID(productId);
        row->setConditionMessage(condition);
        row->setQuantity(qty);
        row->setMSKU(QStringLiteral("OLD-%1").arg(rowno));
        return row;
    }
    // Sorted by row number, so an index follows the order of the list: with rows 1 to 14, all[10]
    // is row 11.
    QList<ScanListObject*> stored() {
        return context()->fetchObjects<ScanListObject>(FetchRequest().sortedBy("rowno"));
    }
    AppDelegate app;
};

}  // namespace

TEST_F(ListFileImport, NewRowsFollowTheHighestRowAndMatchesAddTheFilesQuantity) {
    QList<ScanListObject*> rows;
    // Ten rows of another product come first, so the matching row is neither the first one nor on
    // a one-digit number. Comparing the numbers as text would take 9 as the highest.
    for (quint32 i = 1; i <= 10; ++i) rows.append(addRow(i, "B0000000XX", "UsedGood", "2"));
    rows.append(addRow(11, "B00000000A", "UsedGood", "2"));
    ASSERT_TRUE(context()->save());
    // Switches on adding a line to a stored row; the row also has to be in the list handed to the
    // import.
    Settings::shared().setValue("addexistingsku", "1");

    const QString path = write(kOwnHeader + "\n" + ownLine("OLD-11", "B00000000A", "3", "5") + "\n" +
                               ownLine("N1", "B00000000N", "3") + "\n" + ownLine("N2", "B00000000A", "1") + "\n" +
                               ownLine("N3", "B00000000M", "11"));
    // OLD-11 meets row 11 in SKU, product and condition and is added to it. N2 has the same
    // product but another SKU and condition, so it becomes a row. The three new rows are numbered
    // 12, 13 and 14 in file order.
    ASSERT_TRUE(ImportExportFunctions().importFile_currentList(path, &rows));
    // Drops the objects in memory, so the checks below see what was really saved.
    context()->reset();
    const QList<ScanListObject*> all = stored();
    ASSERT_EQ(all.size(), 14);
    EXPECT_EQ(all[10]->quantity(), "7");  // 2 and the file's 5
    EXPECT_EQ(all[10]->mSKU(), "OLD-11");
    EXPECT_EQ(all[11]->mSKU(), "N1");
    EXPECT_EQ(all[11]->rowno(), 12u);
    EXPECT_EQ(all[12]->mSKU(), "N2");
    EXPECT_EQ(all[13]->mSKU(), "N3");
    EXPECT_EQ(all[13]->rowno(), 14u);
}

// A line added to a row whose own stored quantity is no count is refused
// with its reason; the row keeps what it holds.
TEST_F(ListFileImport, ARowWhoseQuantityIsNoCountTakesNoLine) {
    // Trailing letters, a negative number, one too large, a fraction and no text at all: five ways
    // in which a stored quantity is not a whole number from 0 to 2147483647.
    const char* const held[] = {"12abc", "-1", "99999999999999999999", "3.5", ""};
    // Pads the number to two digits, so row 1 gets B000000001, a ten-character id of its own.
    const auto productId = [](quint32 rowno) { return QStringLiteral("B0000000%1").arg(rowno, 2, 10, QLatin1Char('0')); };
    QList<ScanListObject*> rows;
    quint32 rowno = 0;
    for (const char* quantity : held) {
        ++rowno;
        // The buffer from qPrintable() lives until the end of this statement, which is long enough
        // because addRow() takes the text over before it returns.
        rows.append(addRow(rowno, qPrintable(productId(rowno)), "UsedGood", quantity));
    }
    ++rowno;
    // The counterpart of the five above: spaces around a number do not stop it from being a count.
    rows.append(addRow(rowno, qPrintable(productId(rowno)), "UsedGood", " 7 "));
    ASSERT_TRUE(context()->save());
    Settings::shared().setValue("addexistingsku", "1");
    QString text = kOwnHeader;
    for (quint32 i = 1; i <= rowno; ++i) text += "\n" + ownLine(QStringLiteral("OLD-%1").arg(i), productId(i), "3", "5");
    // The import still succeeds: five lines are refused, but the sixth is added to its row.
    ASSERT_TRUE(ImportExportFunctions().importFile_currentList(write(text), &rows));
    for (quint32 i = 1; i < rowno; ++i) {
        SCOPED_TRACE(held[i - 1]);
        EXPECT_TRUE(alerts.anyMessageContains(
            QStringLiteral("Line %1: the row it adds to holds the quantity \u201C%2\u201D, which is not a whole number "
                           "from 0 to 2147483647")
                .arg(i + 1)
                .arg(QLatin1String(held[i - 1]))));
    }
    context()->reset();
    const QList<ScanListObject*> all = stored();
    // The refused lines must not turn up as new rows either, so the count stays at the six rows
    // inserted.
    ASSERT_EQ(all.size(), int(rowno));
    for (quint32 i = 1; i < rowno; ++i) EXPECT_EQ(all[int(i) - 1]->quantity(), QLatin1String(held[i - 1]));
    EXPECT_EQ(all.last()->quantity(), "12");  // " 7 " and the file's 5
}

TEST_F(ListFileImport, WithTheSettingOffOrNoRowsEveryRecordIsARow) {
    QList<ScanListObject*> rows{addRow(1, "B00000000A", "UsedGood", "2")};
    ASSERT_TRUE(context()->save());
    const QString path = write(kOwnHeader + "\n" + ownLine("A", "B00000000A", "3", "5"));
    // Rows are handed over, but the setting has not been switched on, so the line becomes row 2
    // and row 1 keeps its quantity.
    ASSERT_TRUE(ImportExportFunctions().importFile_currentList(path, &rows));
    Settings::shared().setValue("addexistingsku", "1");
    // Now the setting is on, but without rows there is nothing to add to. The line becomes row 3
    // although row 2 carries the same SKU.
    ASSERT_TRUE(ImportExportFunctions().importFile_currentList(path, nullptr));
    context()->reset();
    const QList<ScanListObject*> all = stored();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0]->quantity(), "2");
    EXPECT_EQ(all[1]->quantity(), "5");
    EXPECT_EQ(all[2]->rowno(), 3u);
}

TEST_F(ListFileImport, NothingReadNothingSaved) {
    // importFile() returns an empty list without an alert for such a file; the import into the
    // list treats it as a failure and tells the user.
    EXPECT_FALSE(ImportExportFunctions().importFile_currentList(write(kOwnHeader + "\n"), nullptr));
    EXPECT_FALSE(ImportExportFunctions().importFile_currentList(dir.filePath("none.txt"), nullptr));
    // The header has only the SKU column, so it fails the check for needed columns before the line
    // "A" matters.
    EXPECT_FALSE(ImportExportFunctions().importFile_currentList(write(QStringLiteral("sku\nA")), nullptr));
    EXPECT_TRUE(stored().isEmpty());
    // Each says why: the header alone, the file missing, the missing columns
    // (shown once, by the header check).
    const auto shown = alerts.shown();
    // Exactly one alert for each of the three calls, in the order of the calls.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].request.message, "Nothing was imported from list.txt: the file holds its header line only.");
    EXPECT_TRUE(shown[1].request.message.startsWith("Nothing was imported from none.txt: the file cannot be read"))
        << shown[1].request.message.toStdString();
    EXPECT_EQ(shown[2].request.windowTitle, "Error");
}
