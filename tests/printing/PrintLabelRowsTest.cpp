// The Print Labels rows without a window: the search's folding, the sort
// keys, and the label list of rows in scope.
#include "printing/PrintLabelRows.h"
#include "printing/SearchText.h"
#include "support/NoCountTexts.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

PrintLabelRow labelRow(const char* sku, const char* name, const char* units = "1", quint32 qty = 1,
                       const char* fnsku = "X0") {
    return std::make_shared<PrintLabelDataObject>(PrintLabelDataObject::initData_asin_fnsku_name_condition_units_printqty(
        QString::fromUtf8(sku), QString(), QString::fromUtf8(fnsku), QString::fromUtf8(name), QStringLiteral("New"),
        QString::fromUtf8(units), qty));
}

QStringList skusShown(const PrintLabelRows& rows) {
    QStringList skus;
    for (const PrintLabelRow& r : rows.filteredData) skus << r->sku;
    return skus;
}

}  // namespace

TEST(PrintLabelRows, SearchFoldsLetterCaseAndDiacritics) {
    EXPECT_EQ(SearchText::fold(QStringLiteral("Café Ångström")), "cafe angstrom");
    EXPECT_EQ(SearchText::fold(QStringLiteral("SBX-Bulk")), "sbx-bulk");
    PrintLabelRows rows;
    rows.full_products = {labelRow("A-1", "Crème brûlée torch"), labelRow("b-2", "Creme Brulee Set"),
                          labelRow("C-3", "Kettle"), labelRow("KÉT-4", "Mug")};
    struct Case {
        const char* text;
        QStringList shown;
    };
    for (const Case& c : {Case{"creme brulee", {"A-1", "b-2"}}, Case{"  BRÛLÉE ", {"A-1", "b-2"}},
                          Case{"ket", {"C-3", "KÉT-4"}}, Case{"B-2", {"b-2"}}, Case{"", {"A-1", "b-2", "C-3", "KÉT-4"}},
                          Case{"   ", {"A-1", "b-2", "C-3", "KÉT-4"}}, Case{"nothing", {}}}) {
        SCOPED_TRACE(c.text);
        rows.filter(QString::fromUtf8(c.text));
        EXPECT_EQ(skusShown(rows), c.shown);
    }
    // A name completed after the search's first look is found by its new text.
    rows.full_products[2]->name = QStringLiteral("Fjordlys Mug");
    rows.filter(QStringLiteral("fjord"));
    EXPECT_EQ(skusShown(rows), QStringList{"C-3"});
}

TEST(PrintLabelRows, SortingTakesEveryRowInNaturalOrderAndKeepsTiesInLoadOrder) {
    PrintLabelRows rows;
    rows.full_products = {labelRow("SBX-10", "b", "12"), labelRow("SBX-2", "B", "3"), labelRow("sbx-1", "a", "-1"),
                          labelRow("SBX-02", "c", "3")};
    rows.filter(QStringLiteral("nothing"));
    rows.sortBy(PrintLabelColumn::Sku, true);
    EXPECT_EQ(skusShown(rows), (QStringList{"sbx-1", "SBX-2", "SBX-02", "SBX-10"}));
    rows.sortBy(PrintLabelColumn::Units, false);
    EXPECT_EQ(skusShown(rows), (QStringList{"SBX-10", "SBX-2", "SBX-02", "sbx-1"}));
    rows.sortBy(PrintLabelColumn::ProductName, true);
    EXPECT_EQ(skusShown(rows), (QStringList{"sbx-1", "SBX-10", "SBX-2", "SBX-02"}));
    rows.sortBy(PrintLabelColumn::Row, false);
    EXPECT_EQ(skusShown(rows), (QStringList{"SBX-02", "sbx-1", "SBX-2", "SBX-10"}));
    EXPECT_EQ(rows.cellText(0, PrintLabelColumn::Row), "1");
}

TEST(PrintLabelRows, TheLabelListRepeatsEachRowByItsQuantity) {
    PrintLabelRows rows;
    rows.full_products = {labelRow("A", "Alpha", "1", 2, "X0A"), labelRow("B", "Beta", "1", 0, "X0B"),
                          labelRow("C", "Gamma", "1", 3, "X0C")};
    rows.showAll();
    EXPECT_TRUE(rows.hasDataToPrint(rows.allShownRows()));
    EXPECT_FALSE(rows.hasDataToPrint({1}));
    EXPECT_FALSE(rows.hasDataToPrint({}));
    const LabelList labels = rows.labels(rows.allShownRows());
    QStringList codes;
    for (qint64 i = 0; i < labels.count(); ++i) codes << labels.at(i).barcode;
    EXPECT_EQ(codes, (QStringList{"X0A", "X0A", "X0C", "X0C", "X0C"}));
    EXPECT_EQ(labels.at(0), BarcodeData::InitWithData_productname_ProductCondition_warehouse(
                                QStringLiteral("X0A"), QStringLiteral("Alpha"), QStringLiteral("New"), QStringLiteral("")));
    EXPECT_FALSE(labels.at(0).warehouse.isNull());

    // A row's labels are counted, not made one by one: the largest quantity
    // on every row is one entry each, labels beyond any int's range.
    for (const PrintLabelRow& row : rows.full_products) row->printqty = std::numeric_limits<quint32>::max();
    const LabelList most = rows.labels(rows.allShownRows());
    EXPECT_EQ(most.count(), 3 * qint64(std::numeric_limits<quint32>::max()));
    EXPECT_EQ(most.at(most.count() - 1).barcode, "X0C");
    EXPECT_EQ(most.at(qint64(std::numeric_limits<quint32>::max())).barcode, "X0B");
}

// Runs of the largest counts add up without wrapping: the list holds at the
// largest count, never below what it held.
TEST(PrintLabelRows, TheLabelListsCountNeverOverflows) {
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    const BarcodeData a = BarcodeData::InitWithData_productname_ProductCondition_warehouse(
        QStringLiteral("X0A"), QStringLiteral("Alpha"), QStringLiteral("New"), QStringLiteral(""));
    const BarcodeData b = BarcodeData::InitWithData_productname_ProductCondition_warehouse(
        QStringLiteral("X0B"), QStringLiteral("Beta"), QStringLiteral("New"), QStringLiteral(""));
    LabelList labels;
    labels.append(a, largest - 1);
    labels.append(b, largest);
    labels.append(a, 5);
    EXPECT_EQ(labels.count(), largest);
    EXPECT_EQ(labels.at(0).barcode, "X0A");
    EXPECT_EQ(labels.at(largest - 2).barcode, "X0A");
    EXPECT_EQ(labels.at(largest - 1).barcode, "X0B");
}

// "= units" reads each row's units as a count of labels: a row whose units
// are no count keeps its quantity and the first such row's refusal is
// answered; never its leading digits, a wrapped or a held count.
TEST(PrintLabelRows, UnitsThatAreNoCountLeaveTheRowsQuantity) {
    // The row's units, and the labels the row then takes: its own 9 when
    // the units are no count.
    const auto cases = nocount::cases(std::numeric_limits<quint32>::max(), quint32(9),
                                      {
                                          {" 7 ", "", 7},
                                          {"4294967295", "", 4294967295u},
                                      });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        PrintLabelRows rows;
        rows.full_products = {labelRow("A", "Alpha", "2", 9), labelRow("B", "Beta", qPrintable(c.text), 9)};
        rows.showAll();
        EXPECT_EQ(rows.setQuantitiesToUnits(), c.refusal);
        EXPECT_EQ(rows.full_products[0]->printqty, 2u);  // the other rows take their units
        EXPECT_EQ(rows.full_products[1]->printqty, c.result);
    }
}
